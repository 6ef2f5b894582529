#pragma once
// A read-only text grid addressed as the windows think of it: row 0 is the
// heading row, the items start at row 1, and Row is the current row (1 while
// the user has picked none). The user may resize columns and select ranges;
// only the current row counts.
#include <QTableWidget>

#include <string>
#include <vector>

class TStringGrid : public QTableWidget {
    Q_OBJECT
public:
    TStringGrid(int ColCount, QWidget *Parent = nullptr);

    // Rows including the heading row; never fewer than 2.
    int RowCount() const { return rowCount() + 1; }
    void SetRowCount(int Rows);
    std::string Cell(int Col, int Row) const;
    void SetCell(int Col, int Row, const std::string &Text);
    int Row() const;
    void SetRow(int Row);
    // Width of column Col: Fraction of the grid's width, to the nearest pixel.
    void SetColFraction(int Col, double Fraction);
    // While the grid is shown: the columns fill its width, each at least as
    // wide as its heading and its texts, the rest shared out as the
    // fractions share it; only when the texts need more does the grid scroll
    // sideways. Runs again whenever the grid changes size.
    void FitColumns();

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    std::vector<double> Fractions;
};
