/*
 * A QTableWidget whose coordinates are shifted by one: row 0 stands for the horizontal header,
 * which keeps the raw title under Qt::UserRole, and item row n is table row n-1. A delegate paints
 * Button columns as a raised bevel with a pixmap picked by OnButtonImage, paints Check columns as
 * a style check box driven by the cell text, and leaves Text columns to the toolkit. Clicks,
 * presses and selection requests are passed to std::function handlers in these shifted
 * coordinates. While OnSelectCell is unset, no cell can become selected.
 */
#include "fAdminGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

// Check cells store these strings as text; the delegate compares with "1" exactly, so any other
// text, an empty one included, draws unchecked.
const char *const TAdminGrid::CheckedValue = "1";
const char *const TAdminGrid::UncheckedValue = "0";

namespace {

constexpr int DefaultRowHeight = 24;

// Draws the button and check-box cells; text cells as the toolkit does.
class TAdminGridDelegate : public QStyledItemDelegate {
public:
    explicit TAdminGridDelegate(TAdminGrid *Grid) : QStyledItemDelegate(Grid), Grid(Grid) {}

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        switch (Grid->ColumnKind(Index.column())) {
        case TGridColumnKind::Button:
            // Row + 1 turns the model row into the grid's item row.
            PaintButton(Painter, Option.rect, Index.column(), Index.row() + 1);
            break;
        case TGridColumnKind::Check:
            PaintCheck(Painter, Option.rect, Index.data().toString() == TAdminGrid::CheckedValue);
            break;
        case TGridColumnKind::Text:
            QStyledItemDelegate::paint(Painter, Option, Index);
            break;
        }
    }

private:
    void PaintButton(QPainter *Painter, const QRect &Rect, int Col, int Row) const
    {
        QStyleOptionButton button;
        button.rect = Rect.adjusted(1, 1, -1, -1);
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        QStyle *style = Grid->style();
        style->drawControl(QStyle::CE_PushButtonBevel, &button, Painter, Grid);
        // With no handler, the default image has index -1 and only the bevel is drawn.
        const TGridButtonImage image = Grid->OnButtonImage ? Grid->OnButtonImage(Col, Row) : TGridButtonImage{};
        const auto &images = Grid->Images();
        // An index outside the image list leaves the bare bevel; e.g. index 7 with the seven
        // images of the panel draws nothing.
        if (image.Index < 0 || image.Index >= int(images.size()))
            return;
        QPixmap pixmap = images[size_t(image.Index)];
        if (image.Greyed) {
            QStyleOption option;
            option.palette = Grid->palette();
            // The style's disabled-icon rendering greys the picture.
            pixmap = style->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
        }
        // The logical size keeps the picture centred at its own size on scaled screens.
        const QSize size = pixmap.deviceIndependentSize().toSize();
        Painter->drawPixmap(QRect(Rect.center() - QPoint(size.width() / 2, size.height() / 2), size), pixmap);
    }

    void PaintCheck(QPainter *Painter, const QRect &Rect, bool Checked) const
    {
        QStyleOptionButton box;
        box.state = QStyle::State_Enabled | (Checked ? QStyle::State_On : QStyle::State_Off);
        QStyle *style = Grid->style();
        // The indicator takes the style's own check-box size and is centred in the cell.
        const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth), style->pixelMetric(QStyle::PM_IndicatorHeight));
        box.rect = QRect(Rect.center() - QPoint(size.width() / 2, size.height() / 2), size);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, Painter, Grid);
    }

    TAdminGrid *Grid;
};

} // namespace

TAdminGrid::TAdminGrid(int ColCount, QWidget *Parent)
    : QTableWidget(0, ColCount, Parent), Kinds(size_t(ColCount), TGridColumnKind::Text)
{
    setItemDelegate(new TAdminGridDelegate(this));
    // Cells are never edited in place and the grid never takes keyboard focus; only the mouse
    // handlers act on it.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(false);
    verticalHeader()->hide();
    // Every item row is 24 pixels and cannot be resized; the access panels size themselves from
    // this default.
    verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Titles are not clickable, so a click on the header neither sorts nor selects.
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    for (int c = 0; c < ColCount; ++c)
        setHorizontalHeaderItem(c, new QTableWidgetItem);
    SetTitleHeight(DefaultRowHeight);
    // cellClicked fires after a press and release on the same cell; only Button columns reach
    // OnButtonClick, with the row shifted by one.
    connect(this, &QTableWidget::cellClicked, this, [this](int Row, int Col) {
        if (ColumnKind(Col) == TGridColumnKind::Button && OnButtonClick)
            OnButtonClick(Col, Row + 1);
    });
}

void TAdminGrid::SetColumn(int Col, const std::string &Title, TGridColumnKind Kind, int Width)
{
    // at() throws std::out_of_range for a column the constructor did not make.
    Kinds.at(size_t(Col)) = Kind;
    QTableWidgetItem *title = horizontalHeaderItem(Col);
    // Cell(Col, 0) returns this raw title, "\r\n" included; the shown text breaks only on "\n".
    title->setData(Qt::UserRole, QString::fromStdString(Title));
    title->setText(QString::fromStdString(Title).replace("\r\n", "\n"));
    title->setTextAlignment(Qt::AlignCenter);
    // Wide enough for the title to be read whole.
    const QFontMetrics metrics(horizontalHeader()->font());
    for (const QString &line : title->text().split('\n'))
        Width = std::max(Width, metrics.horizontalAdvance(line) + 12);
    setColumnWidth(Col, Width);
}

TGridColumnKind TAdminGrid::ColumnKind(int Col) const
{
    // A column outside the grid counts as Text.
    return Col >= 0 && Col < int(Kinds.size()) ? Kinds[size_t(Col)] : TGridColumnKind::Text;
}

void TAdminGrid::SetTitleHeight(int Pixels) { horizontalHeader()->setFixedHeight(Pixels); }

void TAdminGrid::SetRowCount(int Rows)
{
    const int first = rowCount();
    // Rows includes the title row: SetRowCount(4) keeps 3 table rows, and 0 or 1 leaves none.
    setRowCount(std::max(Rows, 1) - 1);
    // Only rows added here get fresh centred items; rows that remain keep their items and text,
    // and surplus rows are dropped.
    for (int r = first; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c) {
            auto *cell = new QTableWidgetItem;
            cell->setTextAlignment(Qt::AlignCenter);
            setItem(r, c, cell);
        }
}

std::string TAdminGrid::Cell(int Col, int Row) const
{
    // Row 0 reads back the raw title stored under UserRole.
    if (Row == 0) {
        const QTableWidgetItem *title = horizontalHeaderItem(Col);
        return title ? title->data(Qt::UserRole).toString().toStdString() : std::string();
    }
    const QTableWidgetItem *cell = item(Row - 1, Col);
    return cell ? cell->text().toStdString() : std::string();
}

void TAdminGrid::SetCell(int Col, int Row, const std::string &Text)
{
    // Row 0 and rows without an item are ignored, so titles change only through SetColumn.
    if (QTableWidgetItem *cell = Row > 0 ? item(Row - 1, Col) : nullptr)
        cell->setText(QString::fromStdString(Text));
}

bool TAdminGrid::CellAt(const QPoint &Pos, int &Col, int &Row) const
{
    const QModelIndex index = indexAt(Pos);
    if (!index.isValid())
        return false;
    Col = index.column();
    // Shift from the model row to the grid's item row.
    Row = index.row() + 1;
    return true;
}

// Row 0 yields model row -1, an invalid index, so the result is an empty rectangle.
QRect TAdminGrid::CellRect(int Col, int Row) const { return visualRect(model()->index(Row - 1, Col)); }

void TAdminGrid::mousePressEvent(QMouseEvent *Event)
{
    int col = 0, row = 0;
    // The handler runs before the base class handles the press, and so before any selection change
    // or cellClicked.
    if (OnMouseDown && CellAt(Event->position().toPoint(), col, row))
        OnMouseDown(Event->button(), col, row);
    QTableWidget::mousePressEvent(Event);
}

QItemSelectionModel::SelectionFlags TAdminGrid::selectionCommand(const QModelIndex &Index, const QEvent *Event) const
{
    // The base class asks this for every selection change, keyboard ones included; NoUpdate
    // refuses the change, and a missing handler refuses every one.
    if (!Index.isValid() || !OnSelectCell || !OnSelectCell(Index.column(), Index.row() + 1))
        return QItemSelectionModel::NoUpdate;
    return QTableWidget::selectionCommand(Index, Event);
}
