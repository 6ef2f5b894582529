#pragma once
// The grids of the administration panel: a title row whose titles may break
// into several lines, text columns, columns of image buttons and columns of
// check boxes, addressed as the panel thinks of them (row 0 is the title row,
// the items start at row 1). No cell is edited in place; what a click does is
// left to the grid's handlers.
#include <QTableWidget>

#include <functional>
#include <string>

enum class TGridColumnKind { Text, Button, Check };

// The image a button cell shows: an index into the grid's images, -1 for none.
struct TGridButtonImage {
    int Index = -1;
    bool Greyed = false;
};

class TAdminGrid : public QTableWidget {
    Q_OBJECT
public:
    TAdminGrid(int ColCount, QWidget *Parent = nullptr);

    // Title is shown centred; "\r\n" in it breaks the line.
    void SetColumn(int Col, const std::string &Title, TGridColumnKind Kind, int Width);
    TGridColumnKind ColumnKind(int Col) const;
    void SetTitleHeight(int Pixels);
    void SetImages(std::vector<QPixmap> Images) { FImages = std::move(Images); }
    const std::vector<QPixmap> &Images() const { return FImages; }

    // Rows including the title row.
    int RowCount() const { return rowCount() + 1; }
    void SetRowCount(int Rows);
    std::string Cell(int Col, int Row) const;
    void SetCell(int Col, int Row, const std::string &Text);
    // The value of a check-box cell: "1" checked, "0" unchecked.
    static const char *const CheckedValue;
    static const char *const UncheckedValue;
    // The cell under a point of the viewport; false off the cells.
    bool CellAt(const QPoint &Pos, int &Col, int &Row) const;
    // Where the cell lies on the viewport.
    QRect CellRect(int Col, int Row) const;

    // The image of a button cell of an item row (drawing).
    std::function<TGridButtonImage(int Col, int Row)> OnButtonImage;
    // A click released on a button cell of an item row.
    std::function<void(int Col, int Row)> OnButtonClick;
    // Any mouse button pressed on an item cell.
    std::function<void(Qt::MouseButton Button, int Col, int Row)> OnMouseDown;
    // Whether a cell may become selected; none may without one.
    std::function<bool(int Col, int Row)> OnSelectCell;

protected:
    void mousePressEvent(QMouseEvent *Event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &Index,
                                                         const QEvent *Event = nullptr) const override;

private:
    std::vector<TGridColumnKind> Kinds;
    std::vector<QPixmap> FImages;
};
