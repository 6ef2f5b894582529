#include "fInput.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "uDialogs.h"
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

// The operator's text as a number: taken only when the whole of it, blanks
// around it aside, is one number, with "." or "," whatever the locale. The
// tolerant reading would keep the digits of a typing slip ("1/2" as 12, "5%"
// as 5), and a later block would write that other number to the plant.
bool ReadWholeNumber(const std::string &Text, double &Value)
{
    const size_t First = Text.find_first_not_of(" \t");
    if (First == std::string::npos)
        return false;
    std::string Number = Text.substr(First, Text.find_last_not_of(" \t") - First + 1);
    if (!IsPlainNumber(Number, ".,"))
        return false;
    std::replace(Number.begin(), Number.end(), ',', '.');
    const char *Begin = Number.data() + (Number[0] == '+'); // from_chars reads no plus sign
    const char *End = Number.data() + Number.size();
    const auto [Stop, Error] = std::from_chars(Begin, End, Value);
    return Error == std::errc() && Stop == End;
}

double OperatorValue(const std::string &Name, const std::string &Text)
{
    double Value = 0;
    if (!ReadWholeNumber(Text, Value))
        throw EConvertError("Значение \"" + Text + "\" переменной \"" + Name + "\" не является числом.");
    return Value;
}

// The text a value cell showed when the row was filled.
constexpr int ShownText = Qt::UserRole;

// The cell shows the value rounded to a few digits: a row left as it was
// keeps its variable's exact value (a NaN or an infinity included).
bool Edited(const QTableWidget &Grid, int Row)
{
    const QTableWidgetItem *Item = Grid.item(Row, 1);
    return !Item || Item->text() != Item->data(ShownText).toString();
}

// Enter reaches the window also while a value is being typed, the value typed
// kept first: the window presses its default button "Далее" (or holds the key
// back while it has only just appeared). Left to the grid, the first Enter
// would only end the edit, and the operator who typed a value and Enter would
// find the run still waiting.
class TEnterToWindow : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    bool eventFilter(QObject *Editor, QEvent *Event) override
    {
        if (Event->type() == QEvent::KeyPress) {
            const int Key = static_cast<QKeyEvent *>(Event)->key();
            if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
                auto *Widget = static_cast<QWidget *>(Editor);
                emit commitData(Widget);
                emit closeEditor(Widget);
                QCoreApplication::sendEvent(Widget->window(), Event);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(Editor, Event);
    }
};

} // namespace

TFormInput::TFormInput(QWidget *Parent) : TRunWindowBase(Parent)
{
    setObjectName("FormInput");
    setWindowTitle("Ввод");
    // Its first size is the smallest; it widens with the names it shows.
    setMinimumSize(313, 153);
    resize(minimumSize());
    StringGrid1 = new QTableWidget(0, 3, this);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setWordWrap(false);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(80);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    BitBtn1 = MakeNextButton([this] { BitBtn1Click(); });
    Label1 = MakeLinkLabel([this] { Label1Click(); });
    StringGrid1->setItemDelegate(new TEnterToWindow(StringGrid1));
    LayOut(StringGrid1, Label1, BitBtn1);
    // The grid has the keyboard when the window appears: a blank meant for
    // the window before it would replace the first value.
    TakeNoEarlyInput(StringGrid1);
    FormCreate();
}

void TFormInput::FormCreate()
{
    StringGrid1->setHorizontalHeaderLabels({"Переменная", "Значение", "Комментарий"});
    for (int C = 0; C < StringGrid1->columnCount(); ++C)
        StringGrid1->setColumnWidth(C, HeadingWidth(C));
}

// No narrower than the default width, nor than the heading.
int TFormInput::HeadingWidth(int Column) const
{
    const QHeaderView *Header = StringGrid1->horizontalHeader();
    return std::max(Header->defaultSectionSize(), Header->sectionSizeHint(Column));
}

// Names that differ only at their ends must both show whole: the name column
// fits the longest, and the window widens to show every column, up to the
// screen's width; past that the grid scrolls sideways. Room is kept for the
// vertical scroll bar that many rows bring.
void TFormInput::FitWidthToNames()
{
    StringGrid1->resizeColumnToContents(0);
    StringGrid1->setColumnWidth(0, std::max(StringGrid1->columnWidth(0), HeadingWidth(0)));
    const QMargins Margins = layout()->contentsMargins();
    const int Needed = Margins.left() + StringGrid1->horizontalHeader()->length() +
                       2 * StringGrid1->frameWidth() +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, StringGrid1) + Margins.right();
    const int Decoration = frameGeometry().width() - width();
    const int Room = screen()->availableGeometry().width() - Decoration;
    resize(std::max(minimumWidth(), std::min(Needed, Room)), height());
}

void TFormInput::SetRows(const std::vector<TInputRow> &Rows)
{
    StringGrid1->setRowCount(0);
    StringGrid1->setRowCount(int(Rows.size()));
    for (int R = 0; R < int(Rows.size()); ++R) {
        auto *Name = new QTableWidgetItem(QString::fromStdString(Rows[R].Name));
        Name->setFlags(Name->flags() & ~Qt::ItemIsEditable);
        Name->setToolTip(Name->text());
        StringGrid1->setItem(R, 0, Name);
        auto *Value = new QTableWidgetItem(QString::fromStdString(Rows[R].Value));
        Value->setData(ShownText, Value->text());
        StringGrid1->setItem(R, 1, Value);
        StringGrid1->setItem(R, 2, new QTableWidgetItem(QString::fromStdString(Rows[R].Comment)));
    }
    FitWidthToNames();
}

// A number typed at once edits the first value.
void TFormInput::FocusFirstControl()
{
    StringGrid1->setCurrentCell(0, 1);
    StringGrid1->setFocus(Qt::ActiveWindowFocusReason);
}

void TFormInput::BitBtn1Click()
{
    // Converted first, stored after: a value that is no number must not leave
    // the rows above it stored and the rows below it not. A refusal is the
    // operator's slip, not a failure of the program: an error box with OK.
    std::vector<std::pair<std::string, double>> Values;
    for (int R = 0; R < StringGrid1->rowCount(); ++R) {
        const std::string Name = CellText(*StringGrid1, R, 0);
        if (!VariableExists(Name) || !Edited(*StringGrid1, R))
            continue;
        try {
            Values.emplace_back(Name, OperatorValue(Name, CellText(*StringGrid1, R, 1)));
        } catch (const EConvertError &E) {
            StringGrid1->setCurrentCell(R, 1);
            Dialogs().ShowErrorBox(E.what());
            return;
        }
    }
    for (const auto &[Name, Value] : Values)
        SetVariableValue(Name, Value);
    ResumeRun();
}

void TFormInput::Label1Click() { OpenCurrentBlockDocument(); }
