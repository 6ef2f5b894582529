/*
 * Presents a QTableWidget with 1-based rows, where row 0 is the horizontal header and item rows
 * start at 1, so Cell, SetCell, Row and SetRow shift indices by one. SetColFraction records a
 * per-column fraction of the grid's width and applies it at once. FitColumns, run on every show
 * and resize, computes each column's minimum width with NeededWidths and then shares the leftover
 * viewport width by those fractions.
 */
#include "uStringGrid.h"

#include <QHeaderView>

#include <algorithm>
#include <numeric>

#include "uFormKit.h"
#include "uTextHelpers.h"

TStringGrid::TStringGrid(int ColCount, QWidget *Parent) : QTableWidget(1, ColCount, Parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    // Header items are created up front because SetCell dereferences horizontalHeaderItem for row
    // 0 without a null check.
    for (int c = 0; c < ColCount; ++c)
        setHorizontalHeaderItem(c, new QTableWidgetItem);
    setCurrentCell(0, 0);
}

void TStringGrid::SetRowCount(int Rows)
{
    const int row = Row();
    // At least one item row always remains: Rows 0 or 1 gives one item row, and Rows 5 gives four.
    setRowCount(std::max(Rows, 2) - 1);
    // As a grid that shrinks below its current row, the last row becomes current.
    SetRow(std::min(row, RowCount() - 1));
}

std::string TStringGrid::Cell(int Col, int Row) const
{
    const QTableWidgetItem *cell = Row == 0 ? horizontalHeaderItem(Col) : item(Row - 1, Col);
    return cell ? S(cell->text()) : std::string();
}

void TStringGrid::SetCell(int Col, int Row, const std::string &Text)
{
    if (Row == 0) {
        horizontalHeaderItem(Col)->setText(Q(Text));
        return;
    }
    if (QTableWidgetItem *cell = item(Row - 1, Col))
        cell->setText(Q(Text));
    else
        setItem(Row - 1, Col, new QTableWidgetItem(Q(Text)));
}

// When no cell is current, currentRow() is -1, so row 1 is reported.
int TStringGrid::Row() const { return currentRow() < 0 ? 1 : currentRow() + 1; }

void TStringGrid::SetRow(int Row) { setCurrentCell(Row - 1, std::max(currentColumn(), 0)); }

void TStringGrid::SetColFraction(int Col, double Fraction)
{
    // Columns with no fraction yet are padded with 0 and get no share in FitColumns.
    if (Col >= int(Fractions.size()))
        Fractions.resize(Col + 1, 0);
    Fractions[Col] = Fraction;
    setColumnWidth(Col, int(RoundValue(width() * Fraction)));
}

namespace {

int Sum(const std::vector<int> &Widths) { return std::accumulate(Widths.begin(), Widths.end(), 0); }

// Each column as wide as its heading and its texts; when that is more than
// Room, the widest texts are cut down to one common width, never below their
// headings, so that the headings stay whole.
std::vector<int> NeededWidths(const std::vector<int> &Headings, const std::vector<int> &Texts, int Room)
{
    std::vector<int> need(Texts.size());
    auto capped = [&](int Cap) {
        for (size_t c = 0; c < need.size(); ++c)
            need[c] = std::max(Headings[c], std::min(Texts[c], Cap));
        return Sum(need);
    };
    int low = 0, high = std::max(*std::max_element(Texts.begin(), Texts.end()), 0);
    if (capped(high) <= Room)
        return need;
    while (low < high) {
        // Binary search for the largest cap whose total fits; the +1 rounds up so that low = cap
        // always moves, e.g. low 0 and high 1 try cap 1.
        const int cap = (low + high + 1) / 2;
        if (capped(cap) <= Room)
            low = cap;
        else
            high = cap - 1;
    }
    // The last probe may have failed, so need is rebuilt for the cap found; if even cap 0 is too
    // wide, need is just the headings and the grid scrolls.
    capped(low);
    return need;
}

} // namespace

void TStringGrid::FitColumns()
{
    const int cols = columnCount();
    // A hidden grid is skipped; showEvent runs this again once it is shown.
    if (!isVisible() || cols == 0)
        return;
    const int room = viewport()->width();
    std::vector<int> headings(cols), texts(cols);
    for (int c = 0; c < cols; ++c) {
        headings[c] = horizontalHeader()->sectionSizeHint(c);
        texts[c] = std::max(headings[c], sizeHintForColumn(c));
    }
    const std::vector<int> need = NeededWidths(headings, texts, room);
    // The room left is shared out as the fractions share it beyond each
    // column's need; where no column has any to spare, all share alike.
    std::vector<double> slack(cols);
    for (int c = 0; c < cols; ++c) {
        const double fraction = c < int(Fractions.size()) ? Fractions[c] : 0;
        // Example: room 400, fraction 0.5 and need 150 give slack 50.
        slack[c] = std::max(room * fraction - need[c], 0.0);
    }
    double shares = std::accumulate(slack.begin(), slack.end(), 0.0);
    if (shares <= 0) {
        std::fill(slack.begin(), slack.end(), 1.0);
        shares = cols;
    }
    const int extra = std::max(room - Sum(need), 0);
    int given = 0;
    for (int c = 0; c < cols; ++c) {
        // The last column takes the rounding remainder, so the widths sum to the room exactly:
        // extra 10 over three equal shares gives 3, 3 and 4.
        const int more = c == cols - 1 ? extra - given : int(extra * slack[c] / shares);
        given += more;
        setColumnWidth(c, need[c] + more);
    }
}

void TStringGrid::resizeEvent(QResizeEvent *Event)
{
    QTableWidget::resizeEvent(Event);
    FitColumns();
}

void TStringGrid::showEvent(QShowEvent *Event)
{
    QTableWidget::showEvent(Event);
    FitColumns();
}
