#include "uStringGrid.h"

#include <QHeaderView>

#include <algorithm>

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
    for (int c = 0; c < ColCount; ++c)
        setHorizontalHeaderItem(c, new QTableWidgetItem);
    setCurrentCell(0, 0);
}

void TStringGrid::SetRowCount(int Rows)
{
    const int row = Row();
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

int TStringGrid::Row() const { return currentRow() < 0 ? 1 : currentRow() + 1; }

void TStringGrid::SetRow(int Row) { setCurrentCell(Row - 1, std::max(currentColumn(), 0)); }

void TStringGrid::SetColFraction(int Col, double Fraction)
{
    setColumnWidth(Col, int(RoundValue(width() * Fraction)));
}
