#include "fInput.h"

#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>
#include <string>
#include <utility>

#include "uKDSCore.h"
#include "uLogFiles.h"
#include "uTextHelpers.h"

TFormInput *FormInput = nullptr;

namespace {

std::string CellText(const QTableWidget &Grid, int Row, int Column)
{
    const QTableWidgetItem *Item = Grid.item(Row, Column);
    return Item ? Item->text().toStdString() : std::string();
}

// The operator's value of a variable. A text without a digit is refused like
// one that cannot be converted: the tolerant reading would take it as 0, and a
// later block would write that 0 to the plant.
double OperatorValue(const std::string &Name, const std::string &Text)
{
    const std::string Refusal = "Значение \"" + Text + "\" переменной \"" + Name + "\" не является числом.";
    if (std::none_of(Text.begin(), Text.end(), IsDigitChar))
        throw EConvertError(Refusal);
    try {
        return TextToFloat(Text);
    } catch (const EConvertError &) {
        throw EConvertError(Refusal);
    }
}

} // namespace

TFormInput::TFormInput(QWidget *Parent) : TRunWindowBase(Parent)
{
    setObjectName("FormInput");
    setWindowTitle("Ввод");
    setFixedSize(313, 153);
    StringGrid1 = new QTableWidget(0, 3, this);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setWordWrap(false);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(80);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    BitBtn1 = MakeNextButton([this] { BitBtn1Click(); });
    Label1 = MakeLinkLabel([this] { Label1Click(); });
    LayOut(StringGrid1, Label1, BitBtn1);
    FormCreate();
}

void TFormInput::FormCreate()
{
    StringGrid1->setHorizontalHeaderLabels({"Переменная", "Значение", "Комментарий"});
    // No narrower than the default width, nor than the heading.
    QHeaderView *Header = StringGrid1->horizontalHeader();
    for (int C = 0; C < StringGrid1->columnCount(); ++C)
        StringGrid1->setColumnWidth(C, std::max(Header->defaultSectionSize(), Header->sectionSizeHint(C)));
}

void TFormInput::SetRows(const std::vector<TInputRow> &Rows)
{
    StringGrid1->setRowCount(0);
    StringGrid1->setRowCount(int(Rows.size()));
    for (int R = 0; R < int(Rows.size()); ++R) {
        auto *Name = new QTableWidgetItem(QString::fromStdString(Rows[R].Name));
        Name->setFlags(Name->flags() & ~Qt::ItemIsEditable);
        StringGrid1->setItem(R, 0, Name);
        StringGrid1->setItem(R, 1, new QTableWidgetItem(QString::fromStdString(Rows[R].Value)));
        StringGrid1->setItem(R, 2, new QTableWidgetItem(QString::fromStdString(Rows[R].Comment)));
    }
}

void TFormInput::BitBtn1Click()
{
    // Converted first, stored after: a value that is no number must not leave
    // the rows above it stored and the rows below it not.
    std::vector<std::pair<std::string, double>> Values;
    for (int R = 0; R < StringGrid1->rowCount(); ++R) {
        const std::string Name = CellText(*StringGrid1, R, 0);
        if (!VariableExists(Name))
            continue;
        try {
            Values.emplace_back(Name, OperatorValue(Name, CellText(*StringGrid1, R, 1)));
        } catch (const EConvertError &) {
            StringGrid1->setCurrentCell(R, 1);
            throw;
        }
    }
    for (const auto &[Name, Value] : Values)
        SetVariableValue(Name, Value);
    ResumeRun();
}

void TFormInput::Label1Click() { OpenCurrentBlockDocument(); }
