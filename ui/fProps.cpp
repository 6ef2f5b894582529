/*
 * A modal properties dialog that edits one diagram block. ShowObjectProps runs the whole sequence:
 * it selects the block, creates the dialog if needed, calls Fill under an error guard, sets
 * Editing, shows the dialog modally, clears Editing and calls WriteBack only when OK accepted the
 * dialog. Fill copies the block's fields into one shared set of widgets and switches a tab widget
 * with a hidden tab bar to the page for the block's kind. OK runs Validate on the numeric fields
 * first. The document link is kept in DocPath and DocExt, which Fill, Button5Click and WriteBack
 * all read or replace.
 */
#include "fProps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

#include "fMain.h"
#include "uBDiag.h"
#include "uDialogs.h"
#include "uFormKit.h"
#include "uImageWidget.h"
#include "uKDSCore.h"
#include "uLogFiles.h"
#include "uQtCanvas.h"
#include "uScript.h"
#include "uTextHelpers.h"

// The single dialog instance; it is set to null when the widget is destroyed, so the functions
// below test it before use.
TFormProps *FormProps = nullptr;
// The link being edited, as path and extension. Fill loads them from the block, Button5Click
// replaces them and WriteBack stores them, so a cancelled choice lasts only until the next Fill.
std::string DocPath;
std::string DocExt;

namespace {

// The level text that marks the last case exit as the "otherwise" exit. FillCase ticks CheckBox4
// only on an exact match, so a level typed with other spacing or letter case does not count.
const char *const Otherwise = "иначе";

// How the displayed-text memo is prepared for a kind: its visible lines,
// its caption, or hidden.
enum TMemoMode { mmTextLines, mmCaption, mmHidden };

// Maps a block kind to the tab index of its page in PageControl1 and to how the displayed-text
// memo is prepared.
struct TKindPage {
    int32_t Kind;
    int Page;
    TMemoMode Memo;
};

// Page numbers are tab indices in the order CreatePages adds the pages: for example 15 is the Case
// page, the sixteenth one added. Inserting a page shifts every later index. The three start kinds
// share page 0, and the three valve kinds share page 11.
const TKindPage KindPages[] = {
    {bkStart, 0, mmCaption},        {bkEnd, 0, mmCaption},           {bkGoTo, 0, mmCaption},
    {bkCondition, 2, mmTextLines},  {bkCase, 15, mmCaption},         {bkCalculation, 1, mmTextLines},
    {bkSubProgram, 17, mmTextLines}, {bkInput, 3, mmTextLines},      {bkOutput, 6, mmTextLines},
    {bkOpcInput, 8, mmTextLines},   {bkOpcOutput, 9, mmTextLines},   {bkMessage, 7, mmTextLines},
    {bkPicture, 4, mmHidden},       {bkComment, 5, mmHidden},        {bkLabel, 12, mmCaption},
    {bkLamp, 13, mmHidden},         {bkIndicator, 14, mmHidden},     {bkDelay, 10, mmHidden},
    {bkAlarmClock, 16, mmCaption},  {bkShutOffValve, 11, mmTextLines}, {bkValveFeedback, 11, mmTextLines},
    {bkValveNoFeedback, 11, mmTextLines},
};

// Linear search that returns the first entry for Kind. A kind that is not listed gives nullptr,
// and Fill then stops after the common fields.
const TKindPage *FindKindPage(int32_t Kind)
{
    for (const TKindPage &k : KindPages)
        if (k.Kind == Kind)
            return &k;
    return nullptr;
}

// Line i of a block's list; a missing line reads as empty.
std::string Line(const std::vector<std::string> &Lines, size_t i) { return i < Lines.size() ? Lines[i] : ""; }

// The number on line i; a missing line gives Default, a line that is no
// number raises the conversion error.
int32_t LineInt(const std::vector<std::string> &Lines, size_t i, int32_t Default)
{
    return i < Lines.size() ? TextToInt(Lines[i]) : Default;
}

std::string FirstLine(const QPlainTextEdit *Memo)
{
    const std::vector<std::string> lines = MemoLines(Memo);
    return lines.empty() ? "" : lines.front();
}

// Refills the variable list; picking item 0 also puts the first name in the edit text, which
// callers that restore a stored name then overwrite with setEditText.
void FillVarNames(QComboBox *Combo)
{
    Combo->clear();
    // Capped at the smaller of VarCount and the list size, so a count larger than the list never
    // indexes past its end.
    const int32_t n = std::min<int32_t>(VarCount, int32_t(Vars.size()));
    for (int32_t i = 0; i < n; ++i)
        Combo->addItem(Q(Vars[i]->Name));
    if (n > 0)
        Combo->setCurrentIndex(0);
}

// Colours a swatch through the Window role. This only shows because NewPanel turns on
// autoFillBackground.
void PaintPanel(QLabel *Panel, TColor Color)
{
    QPalette p = Panel->palette();
    const QColor fill = ColorToQColor(Color);
    // Lightness runs from 0 to 255, so 128 is the midpoint where the caption switches between
    // white and black.
    p.setColor(QPalette::Window, fill);
    // The caption stays readable on dark colours (the lamp's dark blue).
    p.setColor(QPalette::WindowText, fill.lightness() < 128 ? Qt::white : Qt::black);
    Panel->setPalette(p);
}

// Shows a sample in the stored font and in that font's own colour.
void ShowFont(QLabel *Sample, const TFont &Font)
{
    Sample->setFont(StoredToQFont(Font));
    QPalette p = Sample->palette();
    p.setColor(QPalette::WindowText, TextQColor(Font.Color));
    Sample->setPalette(p);
}

// The stored font of lines 1 to 3 of a label or indicator block.
TFont FontOfLines(const std::vector<std::string> &Lines)
{
    TFont f;
    f.Name = Line(Lines, 1);
    f.Size = LineInt(Lines, 2, f.Size);
    f.Color = LineInt(Lines, 3, f.Color);
    return f;
}

std::vector<std::string> FontLines(const TFont &Font)
{
    return {Font.Name, IntText(Font.Size), IntText(Font.Color)};
}

QLabel *NewLabel(const char *Text, QWidget *Parent) { return PlainLabel(Q(Text), Parent); }

// A Width of 0 leaves the edit's width to the layout.
QLineEdit *NewEdit(const char *Text, QWidget *Parent, int Width = 0)
{
    auto *e = new QLineEdit(Q(Text), Parent);
    if (Width > 0)
        e->setFixedWidth(Width);
    return e;
}

// Editable, so a name that is not in the list can be typed; currentText then returns the typed
// text, and WriteBack stores that.
QComboBox *NewCombo(const char *Text, QWidget *Parent)
{
    auto *c = new QComboBox(Parent);
    c->setEditable(true);
    c->setEditText(Q(Text));
    return c;
}

QPushButton *NewCopyButton(QWidget *Parent)
{
    auto *b = new QPushButton(Parent->style()->standardIcon(QStyle::SP_ArrowUp), "", Parent);
    b->setToolTip("Скопировать текст в отображаемый");
    b->setFixedWidth(32);
    return b;
}

QPushButton *NewAddButton(QWidget *Parent)
{
    auto *b = new QPushButton(Parent->style()->standardIcon(QStyle::SP_ArrowBack), "", Parent);
    b->setFixedWidth(32);
    return b;
}

// A clickable colour swatch. Its OnClick is set in ConnectHandlers and runs from
// TClickLabel::mouseReleaseEvent.
TClickLabel *NewPanel(const char *Text, QWidget *Parent)
{
    auto *p = new TClickLabel(Q(Text), Parent);
    p->setTextFormat(Qt::PlainText);
    p->setAutoFillBackground(true);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Raised);
    p->setAlignment(Qt::AlignCenter);
    p->setMinimumHeight(24);
    p->setCursor(Qt::PointingHandCursor);
    return p;
}

TBDiagObject *SelectedBlock()
{
    // With no current diagram this gives nullptr; otherwise it gives what the diagram's Object
    // returns for its selected index, and callers test that for null.
    return CurDiagram ? CurDiagram->Object(CurDiagram->SelObject) : nullptr;
}

void ShowTextLinesOf(const TBDiagObject &Block)
{
    // A block with no visible lines shows its Text as a single line. Both widgets are shown again
    // because HideBlockText may have hidden them for the previous block.
    SetMemoLines(FormProps->Memo1, Block.VisStr.empty() ? std::vector<std::string>{Block.Text} : Block.VisStr);
    FormProps->Memo1->show();
    FormProps->Label1->show();
}

void ShowCaptionOf(const TBDiagObject &Block)
{
    // Only the block's Text is shown; its VisStr is ignored for these kinds.
    SetMemoLines(FormProps->Memo1, {Block.Text});
    FormProps->Memo1->show();
    FormProps->Label1->show();
}

// Runs a handler; an error that escapes it goes to the error dialog instead
// of through the toolkit's event loop.
template <class F>
auto Handler(TFormProps *Form, F Method)
{
    // Form and the member pointer are captured by value, so the handler stays valid after
    // ConnectHandlers returns.
    return [Form, Method] { Guarded([&] { (Form->*Method)(); }); };
}

} // namespace

void TClickLabel::mouseReleaseEvent(QMouseEvent *Event)
{
    QLabel::mouseReleaseEvent(Event);
    // A click counts only when the left button is released inside the label, so pressing and
    // dragging off cancels it; an empty OnClick is skipped.
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) && OnClick)
        OnClick();
}

std::vector<std::string> MemoLines(const QPlainTextEdit *Memo)
{
    // Every line ends with a line break, the last one optionally, as in a
    // text file: "a\n" is one line, "\n" one empty line.
    const std::string text = S(Memo->toPlainText());
    // Traced: "a\nb" gives {"a", "b"}; "a\n\n" gives "a" at 0..1, then "" at 2..2, then start
    // reaches the size 3, so {"a", ""}. An empty text gives no lines.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void SetMemoLines(QPlainTextEdit *Memo, const std::vector<std::string> &Lines)
{
    // The reverse of MemoLines, so stored lines survive a round trip. {"a", ""} becomes "a\n\n",
    // which reads back as {"a", ""}; {""} becomes "\n", which is one empty line.
    std::string text;
    for (size_t i = 0; i < Lines.size(); ++i)
        text += (i ? "\n" : "") + Lines[i];
    // A last line that is empty needs its own line break to be a line at all.
    if (!Lines.empty() && Lines.back().empty())
        text += "\n";
    Memo->setPlainText(Q(text));
}

// ---------------------------------------------------------------------------
// Construction

TFormProps::TFormProps(QWidget *Parent) : QDialog(Parent)
{
    setObjectName("FormProps");
    setWindowTitle("Свойства");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(472, 466);
    CentreWhenShown(this);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    // The create calls set every widget pointer that ConnectHandlers reads, so they must run
    // first.
    CreateCommonPart();
    ConnectHandlers();
}

void TFormProps::CreateCommonPart()
{
    // Top row: displayed-text memo and block rectangle. Middle: the page for the kind. Then the
    // run mode. Bottom: the link, the attach button, OK and Cancel.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    auto *top = new QHBoxLayout;
    auto *text = new QVBoxLayout;
    Label1 = NewLabel("Отображаемый текст", this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setFixedHeight(56);
    text->addWidget(Label1);
    text->addWidget(Memo1);
    top->addLayout(text, 1);

    Panel1 = new QWidget(this);
    auto *geometry = new QGridLayout(Panel1);
    geometry->setContentsMargins(0, 0, 0, 0);
    Edit1 = NewEdit("", Panel1, 44);
    Edit2 = NewEdit("", Panel1, 44);
    Edit3 = NewEdit("", Panel1, 44);
    Edit4 = NewEdit("", Panel1, 44);
    // The rectangle is only shown: the editor moves and resizes blocks.
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4})
        e->setReadOnly(true);
    geometry->addWidget(NewLabel("x", Panel1), 0, 0);
    geometry->addWidget(Edit1, 0, 1);
    geometry->addWidget(NewLabel("y", Panel1), 1, 0);
    geometry->addWidget(Edit2, 1, 1);
    geometry->addWidget(NewLabel("Ширина", Panel1), 0, 2);
    geometry->addWidget(Edit3, 0, 3);
    geometry->addWidget(NewLabel("Высота", Panel1), 1, 2);
    geometry->addWidget(Edit4, 1, 3);
    Panel2 = NewPanel("Цвет", Panel1);
    geometry->addWidget(Panel2, 2, 0, 1, 4);
    top->addWidget(Panel1);
    layout->addLayout(top);

    PageControl1 = new QTabWidget(this);
    // With the tab bar hidden the user cannot switch to another kind's page; only Fill picks the
    // page.
    PageControl1->tabBar()->hide();
    CreatePages();
    layout->addWidget(PageControl1, 1);

    auto *mode = new QHBoxLayout;
    Label43 = NewLabel("При достижении данного блока", this);
    ComboBox10 = new QComboBox(this);
    // The item index is stored as Block.Active, so the order of these four entries gives the
    // stored values 0 to 3.
    ComboBox10->addItems({"выполнить и идти дальше", "пропустить этот блок", "поставить программу на паузу",
                          "остановить программу"});
    mode->addWidget(Label43);
    mode->addWidget(ComboBox10, 1);
    layout->addLayout(mode);

    auto *bottom = new QHBoxLayout;
    Label44 = new TClickLabel("ссылки нет", this);
    Label44->setTextFormat(Qt::PlainText);
    Label44->setStyleSheet("color: blue; text-decoration: underline;");
    Label44->setCursor(Qt::PointingHandCursor);
    Button5 = new QPushButton("Привязать документ...", this);
    BitBtn1 = new QPushButton("OK", this);
    // As the default button, Enter presses OK, which still goes through Validate.
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton("Отмена", this);
    bottom->addWidget(Label44, 1);
    bottom->addWidget(Button5);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    layout->addLayout(bottom);
}

QWidget *TFormProps::AddPage(const char *Caption)
{
    auto *page = new QWidget(PageControl1);
    PageControl1->addTab(page, Q(Caption));
    return page;
}

// The call order fixes the tab indices that KindPages uses. The Alarm page is left empty. Each
// CreateListPage call binds its out-parameters to a different set of members.
void TFormProps::CreatePages()
{
    CreateStartPage();
    CreateActionPage();
    CreateListPage("If", "Условия (в колонку)", "Добавление переменной в условия", Memo7, ComboBox3, BitBtn5,
                   BitBtn12);
    CreateListPage("Input", "Запрашиваемые значения для переменных", "Добавление переменной в список", Memo5,
                   ComboBox1, BitBtn3, BitBtn13);
    CreatePicturePage();
    CreateMemoPage();
    CreateListPage("Output", "Вывод переменных", "Добавление переменной в список", Memo6, ComboBox2, BitBtn4,
                   BitBtn8);
    CreateMessagePage();
    CreateListPage("OPCi", "Запрашиваемые значения для переменных", "Добавление переменной в список", Memo8,
                   ComboBox4, BitBtn6, BitBtn10);
    CreateListPage("OPCo", "Вывод переменных по ОРС", "Добавление переменной в список", Memo9, ComboBox5, BitBtn7,
                   BitBtn11);
    CreateTimerPage();
    CreateValvePage();
    CreateLabelPage();
    CreateLightPage();
    CreateIndiPage();
    CreateCasePage();
    AddPage("Alarm");
    CreateSubPage();
}

void TFormProps::CreateStartPage()
{
    QWidget *page = AddPage("Start");
    auto *l = new QVBoxLayout(page);
    RadioButton1 = new QRadioButton("Начало программы", page);
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton("Конец программы", page);
    RadioButton3 = new QRadioButton("Переход", page);
    Edit5 = NewEdit("GoTo 1", page);
    // The radio buttons share the page as parent and are auto-exclusive, so exactly one of the
    // three start kinds is selected for WriteStart.
    for (QWidget *w : std::initializer_list<QWidget *>{RadioButton1, RadioButton2, RadioButton3, Edit5})
        l->addWidget(w);
    l->addStretch();
}

void TFormProps::CreateActionPage()
{
    QWidget *page = AddPage("Action");
    auto *l = new QHBoxLayout(page);
    Splitter1 = new QSplitter(Qt::Horizontal, page);
    Memo2 = new QPlainTextEdit(Splitter1);
    Memo2->setToolTip("Здесь можно описывать действия в виде скрипта");
    Panel3 = new QWidget(Splitter1);
    auto *right = new QVBoxLayout(Panel3);
    right->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    BitBtn14 = NewCopyButton(Panel3);
    Button2 = new QPushButton("Проверка", Panel3);
    buttons->addWidget(BitBtn14);
    buttons->addWidget(Button2);
    right->addLayout(buttons);
    Memo3 = new QPlainTextEdit(Panel3);
    Memo3->setToolTip("Здась отображаются все используемые переменные и их значения");
    right->addWidget(Memo3, 1);
    // The script memo gets two parts of the width and the check column one part.
    Splitter1->setStretchFactor(0, 2);
    Splitter1->setStretchFactor(1, 1);
    l->addWidget(Splitter1);
}

void TFormProps::CreateListPage(const char *Caption, const char *Heading, const char *AddHeading,
                                QPlainTextEdit *&Memo, QComboBox *&Combo, QPushButton *&Add, QPushButton *&Copy)
{
    // The widget parameters are pointer references, so each call fills the members passed in by
    // CreatePages. Layout: heading and copy button, the memo across both columns, then the add
    // heading, the combo and the add button.
    QWidget *page = AddPage(Caption);
    auto *l = new QGridLayout(page);
    Memo = new QPlainTextEdit(page);
    Combo = NewCombo("", page);
    Add = NewAddButton(page);
    Copy = NewCopyButton(page);
    l->addWidget(NewLabel(Heading, page), 0, 0);
    l->addWidget(Copy, 0, 1);
    l->addWidget(Memo, 1, 0, 1, 2);
    l->addWidget(NewLabel(AddHeading, page), 2, 0, 1, 2);
    l->addWidget(Combo, 3, 0);
    l->addWidget(Add, 3, 1);
}

void TFormProps::CreatePicturePage()
{
    QWidget *page = AddPage("Picture");
    auto *l = new QGridLayout(page);
    Edit7 = NewEdit("", page);
    Button1 = new QPushButton("...", page);
    l->addWidget(NewLabel("Картинка", page), 0, 0, 1, 2);
    l->addWidget(Edit7, 1, 0);
    l->addWidget(Button1, 1, 1);
    l->setRowStretch(2, 1);
}

void TFormProps::CreateMemoPage()
{
    QWidget *page = AddPage("Memo");
    auto *l = new QGridLayout(page);
    RadioButton6 = new QRadioButton("без рамки", page);
    RadioButton7 = new QRadioButton("со скобкой", page);
    RadioButton7->setChecked(true);
    RadioButton8 = new QRadioButton("в рамке", page);
    Memo10 = new QPlainTextEdit(page);
    l->addWidget(NewLabel("Оформление:", page), 0, 0);
    l->addWidget(RadioButton6, 0, 1);
    l->addWidget(RadioButton7, 0, 2);
    l->addWidget(RadioButton8, 0, 3);
    l->addWidget(Memo10, 1, 0, 1, 4);
}

void TFormProps::CreateMessagePage()
{
    QWidget *page = AddPage("Message");
    auto *l = new QGridLayout(page);
    Memo4 = new QPlainTextEdit(page);
    RadioButton4 = new QRadioButton("Аварийное", page);
    RadioButton4->setChecked(true);
    RadioButton5 = new QRadioButton("Системное", page);
    CheckBox1 = new QCheckBox("Звуковой сигнал", page);
    CheckBox2 = new QCheckBox("Ожидать подтверждения", page);
    // The wait in seconds; Validate requires a whole number before OK.
    Edit6 = NewEdit("10", page, 50);
    BitBtn9 = NewCopyButton(page);
    auto *right = new QVBoxLayout;
    right->addWidget(BitBtn9);
    for (QWidget *w : std::initializer_list<QWidget *>{NewLabel("Тип сообщения", page), RadioButton4, RadioButton5,
                                                        CheckBox1, CheckBox2})
        right->addWidget(w);
    auto *wait = new QHBoxLayout;
    wait->addWidget(Edit6);
    wait->addWidget(NewLabel("сек", page));
    wait->addStretch();
    right->addLayout(wait);
    right->addStretch();
    l->addWidget(Memo4, 0, 0);
    l->addLayout(right, 0, 1);
    l->setColumnStretch(0, 1);
}

void TFormProps::CreateTimerPage()
{
    QWidget *page = AddPage("Timer");
    auto *l = new QHBoxLayout(page);
    Edit8 = NewEdit("00", page, 60);
    l->addWidget(NewLabel("Задержка на", page));
    l->addWidget(Edit8);
    l->addWidget(NewLabel("сек", page));
    l->addStretch();
}

void TFormProps::CreateValvePage()
{
    QWidget *page = AddPage("Klapan");
    auto *l = new QGridLayout(page);
    ComboBox6 = NewCombo("server", page);
    Edit12 = NewEdit("Tag1", page);
    // Command value, feedback value and poll period; FillValve hides the feedback row and the
    // period for a valve without feedback.
    Edit9 = NewEdit("1", page, 60);
    Edit13 = NewEdit("Tag2", page);
    Edit10 = NewEdit("1", page, 60);
    Edit11 = NewEdit("10", page, 60);
    // A tag field shows a typical tag address whole.
    for (QLineEdit *tag : {Edit12, Edit13})
        tag->setMinimumWidth(tag->fontMetrics().horizontalAdvance("ns=1;s=W_Int32") + 24);
    Label25 = NewLabel("Ожидание ответа:", page);
    Label30 = NewLabel("Тэг", page);
    Label26 = NewLabel("станет равен", page);
    Label27 = NewLabel("Период опроса", page);
    Label28 = NewLabel("сек", page);
    l->addWidget(NewLabel("Операции с клапаном (открытие / закрытие)", page), 0, 0, 1, 4);
    l->addWidget(NewLabel("Сервер", page), 1, 0);
    l->addWidget(ComboBox6, 1, 1, 1, 3);
    l->addWidget(NewLabel("Команда", page), 2, 0, 1, 4);
    l->addWidget(NewLabel("Тэгу", page), 3, 0);
    l->addWidget(Edit12, 3, 1);
    l->addWidget(NewLabel("передать значение", page), 3, 2);
    l->addWidget(Edit9, 3, 3);
    l->addWidget(Label25, 4, 0, 1, 4);
    l->addWidget(Label30, 5, 0);
    l->addWidget(Edit13, 5, 1);
    l->addWidget(Label26, 5, 2);
    l->addWidget(Edit10, 5, 3);
    l->addWidget(Label27, 6, 0);
    l->addWidget(Edit11, 6, 1);
    l->addWidget(Label28, 6, 2);
    l->setRowStretch(7, 1);
    l->setColumnStretch(1, 1);
}

void TFormProps::CreateLabelPage()
{
    QWidget *page = AddPage("Label");
    auto *l = new QVBoxLayout(page);
    Button4 = new QPushButton("Шрифт", page);
    Label41 = NewLabel("Пример надписи", page);
    l->addWidget(Button4, 0, Qt::AlignLeft);
    l->addWidget(Label41);
    l->addStretch();
}

void TFormProps::CreateLightPage()
{
    QWidget *page = AddPage("Light");
    auto *l = new QGridLayout(page);
    ComboBox7 = NewCombo("a", page);
    Edit14 = NewEdit("10", page, 60);
    Edit15 = NewEdit("1", page, 60);
    Edit16 = NewEdit("-1", page, 60);
    Edit17 = NewEdit("-10", page, 60);
    Panel4 = NewPanel("> HH", page);
    Panel5 = NewPanel("H..HH", page);
    Panel6 = NewPanel("", page);
    Panel7 = NewPanel("L..LL", page);
    Panel8 = NewPanel("> LL", page);
    // Until a lamp is opened the panels show the colours of a new lamp.
    ShowLampColors(FindBlockKind(bkLamp)->IntStr);
    l->addWidget(NewLabel("Переменная", page), 0, 0);
    l->addWidget(ComboBox7, 0, 1, 1, 2);
    l->addWidget(NewLabel("Уровни:", page), 1, 0);
    // Colour bands and the thresholds between them, from the top down.
    const char *const names[] = {"HH =", "H =", "L =", "LL ="};
    QLineEdit *const edits[] = {Edit14, Edit15, Edit16, Edit17};
    TClickLabel *const panels[] = {Panel4, Panel5, Panel6, Panel7, Panel8};
    // Bands go in rows 2, 4, 6, 8 and 10 and thresholds in rows 3, 5, 7 and 9. For i = 0 Panel4
    // lands in row 2 and "HH =" in row 3, and i = 4 places only the last panel. Each threshold
    // therefore sits between the two bands it separates.
    for (int i = 0; i < 5; ++i) {
        l->addWidget(panels[i], 2 + 2 * i, 2);
        if (i < 4) {
            l->addWidget(NewLabel(names[i], page), 3 + 2 * i, 0);
            l->addWidget(edits[i], 3 + 2 * i, 1);
        }
    }
    l->setRowStretch(12, 1);
}

void TFormProps::CreateIndiPage()
{
    QWidget *page = AddPage("Indi");
    auto *l = new QGridLayout(page);
    ComboBox8 = NewCombo("a", page);
    Button3 = new QPushButton("Шрифт", page);
    Label40 = NewLabel("Пример: 25.4", page);
    CheckBox3 = new QCheckBox("С рамкой", page);
    CheckBox3->setChecked(true);
    l->addWidget(NewLabel("Переменная", page), 0, 0);
    l->addWidget(ComboBox8, 0, 1);
    l->addWidget(Button3, 1, 0, Qt::AlignLeft);
    l->addWidget(Label40, 1, 1);
    l->addWidget(CheckBox3, 2, 0, 1, 2);
    l->setRowStretch(3, 1);
}

void TFormProps::CreateCasePage()
{
    QWidget *page = AddPage("Case");
    auto *l = new QGridLayout(page);
    ComboBox9 = NewCombo("a", page);
    Edit18 = NewEdit("13", page, 60);
    CheckBox4 = new QCheckBox("Последний выход = ИНАЧЕ", page);
    CheckBox4->setChecked(true);
    StringGrid1 = new QTableWidget(1, 2, page);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setColumnWidth(0, 80);
    StringGrid1->setColumnWidth(1, 80);
    StringGrid1->verticalHeader()->setDefaultSectionSize(19);
    // Both columns stay in view; only a long list scrolls, downwards.
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Width of two 80-pixel columns, plus the frame on both sides, plus the vertical scroll bar,
    // which is always on and so always takes room.
    StringGrid1->setFixedWidth(2 * 80 + 2 * StringGrid1->frameWidth() +
                               StringGrid1->verticalScrollBar()->sizeHint().width());
    // Only the header row at first; FillCase and Edit18Exit add the exit rows.
    SetGridRows(1);
    l->addWidget(NewLabel("Переменная", page), 0, 0);
    l->addWidget(ComboBox9, 0, 1);
    l->addWidget(NewLabel("Количество выходов (уровней)", page), 1, 0, 1, 2);
    l->addWidget(Edit18, 2, 0);
    l->addWidget(CheckBox4, 3, 0, 1, 2);
    l->addWidget(StringGrid1, 0, 2, 5, 1);
    l->setRowStretch(4, 1);
}

void TFormProps::CreateSubPage()
{
    QWidget *page = AddPage("Sub");
    auto *l = new QVBoxLayout(page);
    Button6 = new QPushButton("Создать новую диаграмму", page);
    Edit19 = NewEdit("Sub", page);
    l->addWidget(Button6, 0, Qt::AlignLeft);
    l->addWidget(Edit19);
    l->addStretch();
}

void TFormProps::ConnectHandlers()
{
    using F = TFormProps;
    // Each method runs through Handler, so an error raised in a click goes to the error dialog.
    const std::pair<QPushButton *, void (F::*)()> buttons[] = {
        {BitBtn1, &F::BitBtn1Click},   {BitBtn2, &F::BitBtn2Click},   {BitBtn14, &F::BitBtn14Click},
        {BitBtn12, &F::BitBtn12Click}, {BitBtn13, &F::BitBtn13Click}, {BitBtn8, &F::BitBtn8Click},
        {BitBtn10, &F::BitBtn10Click}, {BitBtn11, &F::BitBtn11Click}, {BitBtn9, &F::BitBtn9Click},
        {BitBtn3, &F::BitBtn3Click},   {BitBtn4, &F::BitBtn4Click},   {BitBtn6, &F::BitBtn6Click},
        {BitBtn7, &F::BitBtn7Click},   {BitBtn5, &F::BitBtn5Click},   {Button1, &F::Button1Click},
        {Button2, &F::Button2Click},   {Button3, &F::Button3Click},   {Button4, &F::Button4Click},
        {Button5, &F::Button5Click},   {Button6, &F::Button6Click},
    };
    for (const auto &[button, method] : buttons)
        connect(button, &QPushButton::clicked, this, Handler(this, method));
    const std::pair<QRadioButton *, void (F::*)()> radios[] = {
        {RadioButton1, &F::RadioButton1Click},
        {RadioButton2, &F::RadioButton2Click},
        {RadioButton3, &F::RadioButton3Click},
    };
    // Only a button that becomes selected replaces the caption: a click on
    // the button already selected leaves the text the user typed.
    for (const auto &[radio, method] : radios)
        connect(radio, &QRadioButton::toggled, this, [this, method](bool Checked) {
            // toggled also fires with false on the button that loses the selection; only the newly
            // selected button's handler runs.
            if (Checked)
                Handler(this, method)();
        });
    const std::pair<TClickLabel *, void (F::*)()> panels[] = {
        {Label44, &F::Label44Click}, {Panel2, &F::Panel2Click}, {Panel4, &F::Panel4Click},
        {Panel5, &F::Panel5Click},   {Panel6, &F::Panel6Click}, {Panel7, &F::Panel7Click},
        {Panel8, &F::Panel8Click},
    };
    // The swatches and the link label are labels without a clicked signal, so their handler is set
    // as OnClick.
    for (const auto &[panel, method] : panels)
        panel->OnClick = Handler(this, method);
    // toggled also fires when FillCase calls setChecked, so filling the page runs CheckBox4Change
    // as well.
    connect(CheckBox4, &QCheckBox::toggled, this, Handler(this, &F::CheckBox4Change));
    // Runs when Enter is pressed or the field loses focus after an edit, resizing the grid to the
    // new number of exits.
    connect(Edit18, &QLineEdit::editingFinished, this, Handler(this, &F::Edit18Exit));
}

// ---------------------------------------------------------------------------
// Filling

void TFormProps::Fill(TBDiagObject &Block)
{
    // The rectangle is shown read-only; WriteBack never reads it back.
    Edit1->setText(Q(IntText(Block.X)));
    Edit2->setText(Q(IntText(Block.Y)));
    Edit3->setText(Q(IntText(Block.Width)));
    Edit4->setText(Q(IntText(Block.Height)));
    Panel2Color = Block.Color;
    PaintPanel(Panel2, Panel2Color);
    // A stored mode outside the four items leaves the combo blank, and WriteBack then keeps the
    // block's Active as it was.
    ComboBox10->setCurrentIndex(Block.Active >= 0 && Block.Active < ComboBox10->count() ? Block.Active : -1);
    // Gives start and end blocks a default jump text; FillPage overwrites it for a GoTo block.
    Edit5->setText("GoTo");
    DocPath = Block.URLpath;
    DocExt = Block.URLext;
    Label44->setText(DocPath.empty() ? "ссылки нет" : Q(DocPath + "." + DocExt));
    // Hidden again on each opening, so the tab bar never appears.
    PageControl1->tabBar()->hide();

    const TKindPage *kind = FindKindPage(Block.Kind);
    // For an unlisted kind the memo and the page stay as the previous block left them.
    if (!kind)
        return;
    switch (kind->Memo) {
    case mmTextLines:
        ShowTextLinesOf(Block);
        break;
    case mmCaption:
        ShowCaptionOf(Block);
        break;
    case mmHidden:
        HideBlockText();
        break;
    }
    // The page is filled before it is made current, so it never shows with the previous block's
    // values.
    FillPage(Block);
    PageControl1->setCurrentIndex(kind->Page);
}

// Selects a radio button without running its click handler: filling the
// dialog must show the block's own caption, not the handler's.
void TFormProps::SelectSilently(QRadioButton *Button)
{
    // This blocks only this button's signals. The button it replaces still emits toggled(false),
    // which the connection in ConnectHandlers ignores.
    const QSignalBlocker block(Button);
    Button->setChecked(true);
}

void TFormProps::FillPage(TBDiagObject &Block)
{
    // Only the page of this block's kind is refilled; other pages keep whatever the last block of
    // their kind left there.
    switch (Block.Kind) {
    case bkStart:
        SelectSilently(RadioButton1);
        break;
    case bkEnd:
        SelectSilently(RadioButton2);
        break;
    case bkGoTo:
        SelectSilently(RadioButton3);
        Edit5->setText(Q(Block.Text));
        break;
    case bkCondition:
        SetMemoLines(Memo7, Block.IntStr);
        FillVarNames(ComboBox3);
        break;
    case bkCase:
        FillCase(Block);
        break;
    case bkCalculation:
        SetMemoLines(Memo2, Block.IntStr);
        break;
    case bkSubProgram:
        // With SpecialInt -1 the button offers to create a diagram and is enabled; any other value
        // shows the bound text and disables it.
        Button6->setText(Block.SpecialInt == -1 ? "Создать новую диаграмму" : "Привязана диаграмма");
        Button6->setEnabled(Block.SpecialInt == -1);
        break;
    case bkInput:
        SetMemoLines(Memo5, Block.IntStr);
        FillVarNames(ComboBox1);
        break;
    case bkOutput:
        SetMemoLines(Memo6, Block.IntStr);
        FillVarNames(ComboBox2);
        break;
    case bkOpcInput:
        SetMemoLines(Memo8, Block.IntStr);
        FillVarNames(ComboBox4);
        break;
    case bkOpcOutput:
        SetMemoLines(Memo9, Block.IntStr);
        FillVarNames(ComboBox5);
        break;
    // Typ2 1 selects the alarm type and any other value selects system. These radios have no
    // handlers, so they need no silent selection.
    case bkMessage:
        (Block.Typ2 == 1 ? RadioButton4 : RadioButton5)->setChecked(true);
        CheckBox1->setChecked(Block.UseSound);
        CheckBox2->setChecked(Block.UseDelay);
        Edit6->setText(Q(IntText(Block.Delay)));
        SetMemoLines(Memo4, Block.IntStr);
        break;
    case bkPicture:
        Edit7->setText(Q(Block.Text));
        break;
    case bkComment: {
        // Auto-exclusion is turned off while unchecking because an exclusive group will not let
        // its checked button be unchecked. A Typ2 outside 0 to 2 leaves none of the three checked,
        // and WriteBack then keeps the block's Typ2.
        QRadioButton *const frames[] = {RadioButton6, RadioButton7, RadioButton8};
        for (QRadioButton *r : frames) {
            r->setAutoExclusive(false);
            r->setChecked(false);
            r->setAutoExclusive(true);
        }
        if (Block.Typ2 >= 0 && Block.Typ2 <= 2)
            frames[Block.Typ2]->setChecked(true);
        SetMemoLines(Memo10, Block.VisStr);
        break;
    }
    case bkLabel:
        FillLabel(Block);
        break;
    case bkLamp:
        FillLight(Block);
        break;
    case bkIndicator:
        FillIndi(Block);
        break;
    case bkDelay:
        Edit8->setText(Q(IntText(Block.Delay)));
        break;
    case bkShutOffValve:
    case bkValveFeedback:
    case bkValveNoFeedback:
        FillValve(Block);
        break;
    default:
        break;
    }
}

void TFormProps::FillValve(const TBDiagObject &Block)
{
    // The server list is capped at the smaller of ServerCount and the list size, as in
    // FillVarNames.
    ComboBox6->clear();
    const int32_t n = std::min<int32_t>(ServerCount, int32_t(Servers.size()));
    for (int32_t i = 0; i < n; ++i)
        ComboBox6->addItem(Q(Servers[i]->Name));
    // No server is selected, so the edit text stays empty unless the block has stored lines.
    ComboBox6->setCurrentIndex(-1);
    const bool feedback = Block.Kind != bkValveNoFeedback;
    // Lines: 0 server, 1 command tag, 2 command value, 3 feedback tag, 4 feedback value; Delay
    // holds the poll period. With no lines, the tag and value fields keep the previous valve's
    // text or their defaults.
    if (!Block.IntStr.empty()) {
        ComboBox6->setEditText(Q(Line(Block.IntStr, 0)));
        Edit12->setText(Q(Line(Block.IntStr, 1)));
        Edit9->setText(Q(Line(Block.IntStr, 2)));
        if (feedback) {
            Edit13->setText(Q(Line(Block.IntStr, 3)));
            Edit10->setText(Q(Line(Block.IntStr, 4)));
            Edit11->setText(Q(IntText(Block.Delay)));
        }
    }
    // The same flag decides which fields WriteValve stores, so hidden fields are never written.
    for (QWidget *w : std::initializer_list<QWidget *>{Label25, Label26, Label27, Label28, Label30, Edit10, Edit11,
                                                        Edit13})
        w->setVisible(feedback);
}

void TFormProps::FillLabel(const TBDiagObject &Block)
{
    // At least two lines are needed (caption and font name); otherwise the sample and font stay as
    // the previous label left them. DialogFont is seeded so the font dialog starts from this
    // block's font.
    if (Block.IntStr.size() <= 1)
        return;
    Label41Font = FontOfLines(Block.IntStr);
    DialogFont = Label41Font;
    ShowFont(Label41, Label41Font);
}

void TFormProps::FillLight(const TBDiagObject &Block)
{
    FillVarNames(ComboBox7);
    // Needs 10 lines: 0 variable, 1, 3, 5, 7, 9 colours and 2, 4, 6, 8 thresholds. With fewer, the
    // panels and thresholds keep the previous values; only the variable list is refilled.
    if (Block.IntStr.size() <= 9)
        return;
    ComboBox7->setEditText(Q(Block.IntStr[0]));
    ShowLampColors(Block.IntStr);
    QLineEdit *const edits[] = {Edit14, Edit15, Edit16, Edit17};
    for (size_t i = 0; i < 4; ++i)
        edits[i]->setText(Q(Block.IntStr[2 + 2 * i]));
}

void TFormProps::ShowLampColors(const std::vector<std::string> &Lines)
{
    TClickLabel *const panels[] = {Panel4, Panel5, Panel6, Panel7, Panel8};
    for (size_t i = 0; i < LampColors.size(); ++i) {
        LampColors[i] = TextToInt(Lines[1 + 2 * i]);
        PaintPanel(panels[i], LampColors[i]);
    }
}

void TFormProps::FillIndi(const TBDiagObject &Block)
{
    FillVarNames(ComboBox8);
    ComboBox8->setEditText(Q(Line(Block.IntStr, 0)));
    if (Block.IntStr.size() <= 4)
        return;
    Label40Font = FontOfLines(Block.IntStr);
    DialogFont = Label40Font;
    ShowFont(Label40, Label40Font);
    CheckBox3->setChecked(TextToBool(Block.IntStr[4]));
}

void TFormProps::FillCase(const TBDiagObject &Block)
{
    FillVarNames(ComboBox9);
    // Unticked first: its handler clears the grid's last row, and the final setChecked below gives
    // the box its state for this block.
    CheckBox4->setChecked(false);
    ComboBox9->setEditText(Q(Line(Block.IntStr, 0)));
    Edit18->setText(Q(Line(Block.IntStr, 1)));
    // Every stored level a diagram's block can hold is shown, even when this
    // block is too narrow for them now; a number of exits beyond that (from a
    // damaged file, whatever its width says) does not make a grid of that size.
    const int32_t stored = int32_t(std::min<size_t>(Block.IntStr.size(), size_t(MaxCaseExits) + 2)) - 2;
    const int32_t n = std::clamp(LineInt(Block.IntStr, 1, 0), 0, std::max(CaseExitLimit(Block.Width), stored));
    // One extra row for the header.
    SetGridRows(n + 1);
    for (int32_t i = 1; i <= n; ++i)
        SetLevel(i, Line(Block.IntStr, size_t(i) + 1));
    // Ticked only when the last exit's level already reads as the otherwise text; with no exits it
    // stays unticked.
    CheckBox4->setChecked(n > 0 && Level(n) == Otherwise);
}

// ---------------------------------------------------------------------------
// The case grid

void TFormProps::SetGridRows(int32_t Rows)
{
    // The count before resizing tells which rows are new. Only new rows get items, so levels
    // already typed in existing rows survive; shrinking drops the rows past the end.
    const int32_t old = StringGrid1->rowCount();
    // Never fewer than one row, so the header row always exists.
    StringGrid1->setRowCount(std::max(Rows, 1));
    // Header and number cells are only enabled, not selectable or editable, and use the button
    // colour to look like fixed cells.
    auto fixed = [this](int32_t Row, int Column, const QString &Text) {
        auto *item = new QTableWidgetItem(Text);
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(palette().color(QPalette::Button));
        StringGrid1->setItem(Row, Column, item);
    };
    fixed(0, 0, "Выход");
    fixed(0, 1, "Уровень");
    // Example: growing from 3 rows to 5 numbers rows 3 and 4 and gives them empty levels; rows 1
    // and 2 are left as they were.
    for (int32_t row = std::max(old, 1); row < StringGrid1->rowCount(); ++row) {
        fixed(row, 0, Q(IntText(row)));
        StringGrid1->setItem(row, 1, new QTableWidgetItem);
    }
}

void TFormProps::SetLevel(int32_t Row, const std::string &Text)
{
    // Row 0 is the header; it and rows past the end are ignored.
    if (Row >= 1 && Row < StringGrid1->rowCount())
        StringGrid1->item(Row, 1)->setText(Q(Text));
}

std::string TFormProps::Level(int32_t Row) const
{
    // A missing item reads as empty.
    const QTableWidgetItem *item = StringGrid1->item(Row, 1);
    return item ? S(item->text()) : "";
}

void TFormProps::CheckBox4Change()
{
    // The last row gets the otherwise text when ticked and is emptied when unticked, which
    // discards whatever was typed there.
    SetLevel(StringGrid1->rowCount() - 1, CheckBox4->isChecked() ? Otherwise : "");
}

void TFormProps::Edit18Exit()
{
    // A non-number is ignored here; OK reports it through Validate.
    int32_t m = 0;
    try {
        m = TextToInt(S(Edit18->text()));
    } catch (const EConvertError &) {
        return; // OK names the field
    }
    // While the dialog is open Editing is the block; otherwise the selected block gives the width
    // limit.
    const TBDiagObject *block = Editing ? Editing : SelectedBlock();
    // Zero or fewer exits, or more than the block's width holds, leaves the grid unchanged; with
    // no block only the lower bound is checked.
    if (m <= 0 || (block && m > CaseExitLimit(block->Width)))
        return;
    // The old last exit row, which holds the otherwise text while the box is ticked.
    const int32_t lastRow = StringGrid1->rowCount() - 1;
    SetGridRows(m + 1);
    for (int32_t row = 1; row <= m; ++row)
        StringGrid1->item(row, 0)->setText(Q(IntText(row)));
    // Example: 3 exits ticked, with row 3 holding the otherwise text, changed to 5: row 3 is
    // emptied and row 5 gets the text. Changed to 2: row 2 gets the text, overwriting its level,
    // and row 3 is dropped.
    if (CheckBox4->isChecked()) {
        if (m > lastRow)
            SetLevel(lastRow, "");
        SetLevel(m, Otherwise);
    }
}

// ---------------------------------------------------------------------------
// Writing back

bool TFormProps::Validate(const TBDiagObject &Block)
{
    // The fields each kind needs as whole numbers. A valve without feedback has no poll period, so
    // nothing is checked for it.
    std::vector<std::pair<QLineEdit *, const char *>> fields;
    switch (Block.Kind) {
    case bkMessage:
        fields.push_back({Edit6, "Ожидать подтверждения, сек"});
        break;
    case bkDelay:
        fields.push_back({Edit8, "Задержка на, сек"});
        break;
    case bkShutOffValve:
    case bkValveFeedback:
        fields.push_back({Edit11, "Период опроса, сек"});
        break;
    case bkCase:
        fields.push_back({Edit18, "Количество выходов (уровней)"});
        break;
    default:
        break;
    }
    // The first field that fails shows a retry error and gets focus; false keeps the dialog open.
    for (const auto &[edit, name] : fields) {
        try {
            TextToInt(S(edit->text()));
        } catch (const EConvertError &e) {
            Dialogs().ShowRetryError(std::string("Поле \"") + name + "\": " + e.what());
            edit->setFocus();
            return false;
        }
    }
    // This runs only after the count has passed the number check above, so TextToInt here does not
    // fail.
    if (Block.Kind == bkCase) {
        const int32_t n = TextToInt(S(Edit18->text()));
        const int32_t limit = CaseExitLimit(Block.Width);
        // Example: a limit of 4 and a count of 6 reports "не более 4". A count below 2 passes
        // here, and WriteCase then leaves the case data unchanged. A negative limit is shown as 0.
        if (n >= 2 && n > limit) {
            Dialogs().ShowRetryError("Поле \"Количество выходов (уровней)\": блок такой ширины вмещает не более " +
                                     IntText(std::max(limit, 0)) + " выходов");
            Edit18->setFocus();
            return false;
        }
    }
    return true;
}

void TFormProps::WriteBack(TBDiagObject &Block)
{
    // The colour, link and mode are written for every kind, including kinds that have no page of
    // their own.
    Block.Color = Panel2Color;
    Block.URLpath = DocPath;
    Block.URLext = DocExt;
    // A blank mode combo, from an out-of-range stored value, keeps the block's Active.
    if (ComboBox10->currentIndex() >= 0)
        Block.Active = ComboBox10->currentIndex();

    switch (Block.Kind) {
    case bkStart:
    case bkEnd:
    case bkGoTo:
        WriteStart(Block);
        break;
    case bkCondition:
        // The visible lines come from the shared memo, and the stored lines from the kind's own
        // page.
        Block.VisStr = MemoLines(Memo1);
        Block.IntStr = MemoLines(Memo7);
        break;
    case bkCase:
        WriteCase(Block);
        break;
    case bkCalculation:
        Block.VisStr = MemoLines(Memo1);
        Block.IntStr = MemoLines(Memo2);
        break;
    case bkSubProgram:
        Block.VisStr = MemoLines(Memo1);
        Block.IntStr.clear();
        break;
    case bkInput:
        Block.VisStr = MemoLines(Memo1);
        Block.IntStr = MemoLines(Memo5);
        break;
    case bkOutput:
        Block.VisStr = MemoLines(Memo1);
        Block.IntStr = MemoLines(Memo6);
        break;
    case bkOpcInput:
        Block.VisStr = MemoLines(Memo1);
        Block.IntStr = MemoLines(Memo8);
        break;
    case bkOpcOutput:
        Block.VisStr = MemoLines(Memo1);
        Block.IntStr = MemoLines(Memo9);
        break;
    case bkMessage:
        // Stored as 1 or 0, matching FillPage's test for 1.
        Block.Typ2 = RadioButton4->isChecked() ? 1 : 0;
        Block.UseSound = CheckBox1->isChecked();
        Block.UseDelay = CheckBox2->isChecked();
        Block.Delay = TextToInt(S(Edit6->text()));
        Block.VisStr = MemoLines(Memo1);
        Block.IntStr = MemoLines(Memo4);
        break;
    case bkPicture:
        WritePicture(Block);
        break;
    case bkComment:
        // With no frame checked, as FillPage leaves it for an out-of-range Typ2, Typ2 keeps its
        // old value.
        if (RadioButton6->isChecked())
            Block.Typ2 = 0;
        else if (RadioButton7->isChecked())
            Block.Typ2 = 1;
        else if (RadioButton8->isChecked())
            Block.Typ2 = 2;
        Block.VisStr = MemoLines(Memo10);
        break;
    case bkLabel: {
        // Only the first line of the memo becomes the caption. The stored lines are that caption
        // followed by the three font lines that FillLabel reads back.
        Block.Text = FirstLine(Memo1);
        Block.IntStr = {Block.Text};
        const std::vector<std::string> font = FontLines(Label41Font);
        Block.IntStr.insert(Block.IntStr.end(), font.begin(), font.end());
        break;
    }
    case bkLamp:
        // Ten lines in the order FillLight reads them: the variable, then each colour followed by
        // the threshold below it, ending with the last colour.
        Block.IntStr = {S(ComboBox7->currentText()), IntText(LampColors[0]), S(Edit14->text()),
                        IntText(LampColors[1]),       S(Edit15->text()),    IntText(LampColors[2]),
                        S(Edit16->text()),            IntText(LampColors[3]), S(Edit17->text()),
                        IntText(LampColors[4])};
        break;
    case bkIndicator: {
        // Five lines in the order FillIndi reads them: variable, three font lines, frame flag.
        Block.IntStr = {S(ComboBox8->currentText())};
        const std::vector<std::string> font = FontLines(Label40Font);
        Block.IntStr.insert(Block.IntStr.end(), font.begin(), font.end());
        Block.IntStr.push_back(BoolToText(CheckBox3->isChecked()));
        break;
    }
    case bkDelay:
        Block.Delay = TextToInt(S(Edit8->text()));
        // The visible text is derived from the delay, so 15 gives "15 c".
        Block.VisStr = {IntText(Block.Delay) + " c"};
        break;
    case bkShutOffValve:
    case bkValveFeedback:
    case bkValveNoFeedback:
        WriteValve(Block);
        break;
    default:
        break;
    }
}

void TFormProps::WriteStart(TBDiagObject &Block)
{
    // The selected radio button may change the block's kind between start, end and jump. All three
    // use page 0, so the block still opens on the same page.
    if (RadioButton1->isChecked()) {
        Block.Kind = bkStart;
        Block.Text = FirstLine(Memo1);
    } else if (RadioButton2->isChecked()) {
        Block.Kind = bkEnd;
        Block.Text = FirstLine(Memo1);
    } else if (RadioButton3->isChecked()) {
        Block.Kind = bkGoTo;
        Block.Text = S(Edit5->text());
    }
}

void TFormProps::WriteValve(TBDiagObject &Block)
{
    Block.VisStr = MemoLines(Memo1);
    const bool feedback = Block.Kind != bkValveNoFeedback;
    const size_t replaced = feedback ? 5 : 3;
    // Growing first keeps the index assignments below within range.
    if (Block.IntStr.size() < replaced)
        Block.IntStr.resize(replaced);
    Block.IntStr[0] = S(ComboBox6->currentText());
    Block.IntStr[1] = S(Edit12->text());
    Block.IntStr[2] = S(Edit9->text());
    if (feedback) {
        Block.IntStr[3] = S(Edit13->text());
        Block.IntStr[4] = S(Edit10->text());
        Block.Delay = TextToInt(S(Edit11->text()));
    }
}

void TFormProps::WriteCase(TBDiagObject &Block)
{
    // Validate has already passed this number, so it does not fail here.
    const int32_t n = TextToInt(S(Edit18->text()));
    // Below two exits, or more than the width holds, the case data and exits stay as they were.
    if (n < 2 || n > CaseExitLimit(Block.Width))
        return;
    // Makes sure rows 1 to n exist before Level reads them.
    SetGridRows(n + 1);
    Block.IntStr = {S(ComboBox9->currentText()), S(Edit18->text())};
    for (int32_t row = 1; row <= n; ++row)
        Block.IntStr.push_back(Level(row));
    // Example: 3 exits ticked give {variable, "3", L1, L2, otherwise}, so index n + 1 = 4 is the
    // last level.
    if (CheckBox4->isChecked())
        Block.IntStr[size_t(n) + 1] = Otherwise;

    // The exits are set only after the lines are rebuilt with the same count.
    Block.SetCaseExits(n);
}

void TFormProps::WritePicture(TBDiagObject &Block)
{
    // The path is stored even when no picture is loaded from it.
    Block.Text = S(Edit7->text());
    // Loads only for a block with an image and a path that names an existing file; otherwise the
    // current image stays.
    if (!Block.Image || !QFileInfo(Edit7->text()).isFile())
        return;
    if (!Block.Image->LoadFromFile(Block.Text))
        Dialogs().ShowErrorBox("Не удалось прочитать картинку \"" + Block.Text + "\"");
}

// ---------------------------------------------------------------------------
// Buttons

void TFormProps::BitBtn1Click()
{
    // Without Editing, meaning the dialog was opened outside ShowObjectProps, OK accepts with no
    // checks.
    if (!Editing || Validate(*Editing))
        accept();
}

void TFormProps::BitBtn2Click() { reject(); }

// These replace the displayed text with the new kind's default caption; a jump starts with an
// empty one.
void TFormProps::RadioButton1Click() { SetMemoLines(Memo1, {"Начало"}); }
void TFormProps::RadioButton2Click() { SetMemoLines(Memo1, {"Конец"}); }
void TFormProps::RadioButton3Click() { Memo1->clear(); }

// Copies a page's lines to the displayed memo, after an optional heading. Example: input lines
// {"a", "b"} become {"Ввод", "a", "b"}.
void TFormProps::CopyToDisplayed(QPlainTextEdit *Memo, const char *Heading)
{
    const std::vector<std::string> lines = MemoLines(Memo);
    // An empty source leaves the displayed text as it is.
    if (lines.empty())
        return;
    std::vector<std::string> shown;
    if (Heading)
        shown.push_back(Heading);
    shown.insert(shown.end(), lines.begin(), lines.end());
    SetMemoLines(Memo1, shown);
}

void TFormProps::BitBtn14Click() { CopyToDisplayed(Memo2, nullptr); }
void TFormProps::BitBtn12Click() { CopyToDisplayed(Memo7, nullptr); }
void TFormProps::BitBtn13Click() { CopyToDisplayed(Memo5, "Ввод"); }
void TFormProps::BitBtn8Click() { CopyToDisplayed(Memo6, "Вывод"); }
void TFormProps::BitBtn10Click() { CopyToDisplayed(Memo8, "OPC Ввод"); }
void TFormProps::BitBtn11Click() { CopyToDisplayed(Memo9, "OPC Вывод"); }
void TFormProps::BitBtn9Click() { CopyToDisplayed(Memo4, nullptr); }

void TFormProps::AddOnce(QComboBox *Combo, QPlainTextEdit *Memo)
{
    // The combo's text is used as typed, even when it is not in the list.
    const std::string name = S(Combo->currentText());
    std::vector<std::string> lines = MemoLines(Memo);
    // A name already present as a whole line is not added again; an empty name adds one empty line
    // unless the memo already has one.
    if (std::find(lines.begin(), lines.end(), name) != lines.end())
        return;
    lines.push_back(name);
    SetMemoLines(Memo, lines);
}

void TFormProps::BitBtn3Click() { AddOnce(ComboBox1, Memo5); }
void TFormProps::BitBtn4Click() { AddOnce(ComboBox2, Memo6); }
void TFormProps::BitBtn6Click() { AddOnce(ComboBox4, Memo8); }
void TFormProps::BitBtn7Click() { AddOnce(ComboBox5, Memo9); }

void TFormProps::BitBtn5Click()
{
    // Appends the variable name to the end of the line holding the cursor, or adds it as a new
    // line when the cursor is past the last line, as in an empty memo.
    std::vector<std::string> lines = MemoLines(Memo7);
    // The cursor's block number is read before the text is replaced, because setPlainText moves
    // the cursor.
    const size_t row = size_t(Memo7->textCursor().blockNumber());
    const std::string name = S(ComboBox3->currentText());
    if (row < lines.size())
        lines[row] += name;
    else
        lines.push_back(name);
    SetMemoLines(Memo7, lines);
    // The list is never empty after the step above, so the index is valid; the cursor ends after
    // the inserted name.
    QTextCursor cursor(Memo7->document()->findBlockByNumber(int(std::min(row, lines.size() - 1))));
    cursor.movePosition(QTextCursor::EndOfBlock);
    Memo7->setTextCursor(cursor);
}

void TFormProps::Button1Click()
{
    // The current path is passed in so the file dialog can start from it; the field changes only
    // when a file is chosen.
    std::string name = S(Edit7->text());
    if (Dialogs().ChoosePictureFile(name))
        Edit7->setText(Q(name));
}

void TFormProps::ChooseFontFor(QLabel *Sample, TFont &Font)
{
    // The font dialog starts from the last font chosen or filled, shared by the label and
    // indicator pages. Cancelling changes nothing.
    TFont chosen = DialogFont;
    if (!Dialogs().ChooseFont(chosen))
        return;
    DialogFont = chosen;
    Font = chosen;
    ShowFont(Sample, Font);
}

void TFormProps::Button4Click() { ChooseFontFor(Label41, Label41Font); }
void TFormProps::Button3Click() { ChooseFontFor(Label40, Label40Font); }

void TFormProps::ChoosePanelColor(TClickLabel *Panel, TColor &Color)
{
    // The colour dialog starts from the last colour chosen on any swatch; the swatch and its
    // stored colour change only on a choice.
    TColor chosen = LastColor;
    if (!Dialogs().ChooseColor(chosen))
        return;
    LastColor = chosen;
    Color = chosen;
    PaintPanel(Panel, Color);
}

void TFormProps::Panel2Click() { ChoosePanelColor(Panel2, Panel2Color); }
void TFormProps::Panel4Click() { ChoosePanelColor(Panel4, LampColors[0]); }
void TFormProps::Panel5Click() { ChoosePanelColor(Panel5, LampColors[1]); }
void TFormProps::Panel6Click() { ChoosePanelColor(Panel6, LampColors[2]); }
void TFormProps::Panel7Click() { ChoosePanelColor(Panel7, LampColors[3]); }
void TFormProps::Panel8Click() { ChoosePanelColor(Panel8, LampColors[4]); }

void TFormProps::Button5Click()
{
    // The new link is kept in DocPath and DocExt and reaches the block only if OK is pressed.
    std::string name;
    if (!Dialogs().ChooseOpenFile(name) || name.empty())
        return;
    // Splits the chosen file into the path and extension that the label and Label44Click use.
    MakeRelativeLink(name, DocPath, DocExt);
    Label44->setText(Q(DocPath + "." + DocExt));
}

void TFormProps::Label44Click()
{
    // Without a link the label does nothing.
    if (!DocPath.empty())
        OpenDocumentLink(DocPath, DocExt);
}

void TFormProps::Button6Click()
{
    // The name goes to the last diagram in Diagrams after one is added. The block's SpecialInt is
    // not changed here.
    AddDiagrams(1);
    // The diagram is saved under its own name, which must be the tab's.
    Diagrams.back()->Name = S(Edit19->text());
    // The tab is added only when the main form and its tab control exist.
    if (FormMain && FormMain->TabControl1)
        FormMain->TabControl1->addTab(Edit19->text());
}

void TFormProps::Button2Click()
{
    const std::vector<std::string> source = MemoLines(Memo2);
    // With no program variables or an empty script there is nothing to run, and the check memo
    // stays as it was.
    if (VarCount == 0 || Vars.empty() || source.empty())
        return;
    TScript local;
    // The global script is reused when there is one; otherwise a local one serves this run only.
    TScript &script = Script ? *Script : local;
    script.LoadFromMemo(source);
    script.Compile();
    const int32_t vars = std::min<int32_t>(VarCount, int32_t(Vars.size()));
    // Binds each script variable, from index 1, to the program variable with the same name and
    // copies its current value in.
    for (int32_t v = 0; v < vars; ++v)
        for (int32_t i = 1; i <= script.VarCount && size_t(i) < script.Vars.size(); ++i)
            if (script.Vars[i].Name == Vars[v]->Name) {
                script.Vars[i].VarIndex = v;
                script.Vars[i].Value = Vars[v]->Value;
            }
    std::vector<std::string> shown{"ДО:"};
    auto listVars = [&] {
        for (int32_t i = 1; i <= script.VarCount && size_t(i) < script.Vars.size(); ++i) {
            const TScriptVar &var = script.Vars[i];
            // An underscore marks each variable whose VarIndex is not -1, which the binding loop
            // sets for names found among the program's variables.
            shown.push_back((var.VarIndex != -1 ? "_" : "") + var.Name + "=" + FloatText(var.Value));
        }
    };
    listVars();
    // The values before the run are shown first, so they stay visible if Execute raises an error.
    SetMemoLines(Memo3, shown);
    script.Execute();
    shown.push_back("ПОСЛЕ:");
    listVars();
    // The compiler's own verdict, with the lines of its mistakes.
    shown.push_back(script.Message);
    SetMemoLines(Memo3, shown);
}

// ---------------------------------------------------------------------------
// Opening

void ShowBlockTextLines()
{
    // Does nothing without a selected block or a dialog.
    if (const TBDiagObject *block = SelectedBlock(); block && FormProps)
        ShowTextLinesOf(*block);
}

void ShowBlockCaption()
{
    if (const TBDiagObject *block = SelectedBlock(); block && FormProps)
        ShowCaptionOf(*block);
}

// Used for kinds whose displayed text is not edited here; ShowTextLinesOf and ShowCaptionOf show
// the widgets again.
void HideBlockText()
{
    if (!FormProps)
        return;
    FormProps->Memo1->hide();
    FormProps->Label1->hide();
}

void CreateFormProps(QWidget *Owner)
{
    // Deleting emits destroyed, which sets FormProps to null before the new dialog is assigned.
    delete FormProps;
    FormProps = new TFormProps(Owner);
    // The owner may take it along when it goes; without one it goes with the
    // application.
    QObject::connect(FormProps, &QObject::destroyed, [] { FormProps = nullptr; });
    // The shutdown routine is registered once. It deletes whatever dialog exists at that time,
    // which is null if the owner already destroyed it.
    static bool cleanupAdded = false;
    if (!cleanupAdded) {
        qAddPostRoutine([] { delete FormProps; });
        cleanupAdded = true;
    }
}

void ShowObjectProps(int32_t Index)
{
    // With no current diagram nothing is selected or opened.
    if (!CurDiagram)
        return;
    // The selection changes even when the index gives no block.
    CurDiagram->SelObject = Index;
    TBDiagObject *block = CurDiagram->Object(Index);
    if (!block)
        return;
    block->State = 0;
    // The main form becomes the owner, so the dialog goes with it.
    if (!FormProps)
        CreateFormProps(FormMain);
    // A block whose stored lines cannot be shown (a number that is no number)
    // is reported and not edited.
    bool filled = false;
    Guarded([&] {
        FormProps->Fill(*block);
        filled = true;
    });
    if (!filled)
        return;
    // Set only for the modal run; Validate and Edit18Exit use it and it is cleared straight after.
    FormProps->Editing = block;
    const bool ok = Dialogs().ShowModal(*FormProps) == QDialog::Accepted;
    FormProps->Editing = nullptr;
    if (ok)
        FormProps->WriteBack(*block);
    // Redraws after both OK and Cancel.
    CurDiagram->Redraw();
    if (FormMain && FormMain->ImageMain)
        FormMain->ImageMain->update();
}
