/*
 * Implements the project settings dialog, with eight tabs: title, view, files, run, the variable,
 * server and link lists, and the current diagram. FillSettingsDialog copies the global project
 * state into the widgets. ApplySettingsDialog copies it back, and runs only from OK. The three
 * list pages change the global Vars, Servers and Links directly through modal editors and refill
 * their grids after each command, so those changes stay whichever button closes the dialog. Each
 * grid shows its count clipped to the size of its vector. The constructor builds the pages, then
 * connects the handlers, then writes the grid headings; handlers and headings need the widgets to
 * exist.
 */
#include "fGlobal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "fInstruc.h"
#include "fLink.h"
#include "fServer.h"
#include "fVar.h"
#include "fVid.h"
#include "uDialogs.h"
#include "uFormKit.h"
#include "uKDSCore.h"
#include "uLogFiles.h"
#include "uRadioGroup.h"
#include "uStringGrid.h"

// The destructor clears this when it points at the dialog being destroyed.
TFormGlobal *FormGlobal = nullptr;

namespace {

// The grids' width when the dialog is made; their columns are fractions of it.
constexpr int GridWidth = 609;

QLineEdit *NewEdit(const char *Text, QWidget *Parent)
{
    return new QLineEdit(QString::fromUtf8(Text), Parent);
}

QLabel *NewLabel(const char *Text, QWidget *Parent) { return PlainLabel(QString::fromUtf8(Text), Parent); }

// Heading and blank rows, or one row per item made by Row(item index, grid row).
template <class F>
void FillGrid(TStringGrid *Grid, int32_t Count, F &&Row)
{
    // Row 0 is the heading, so Count items need Count + 1 rows: with 2 items the grid has 3 rows,
    // and the items sit in rows 1 and 2.
    if (Count > 0) {
        Grid->SetRowCount(Count + 1);
        for (int32_t i = 0; i < Count; ++i)
            Row(i, i + 1);
    } else {
        // An empty list still shows three rows; clearing them removes text left from an earlier
        // fill.
        Grid->SetRowCount(4);
        for (int r = 1; r <= 3; ++r)
            for (int c = 0; c < Grid->columnCount(); ++c)
                Grid->SetCell(c, r, "");
    }
    // Fits the columns after the rows are set.
    Grid->FitColumns();
}

// How many items of a list a grid may show: the count, never past the list.
int32_t Shown(int32_t Count, std::size_t Size) { return std::min<int64_t>(std::max(Count, 0), int64_t(Size)); }

// The item a command of a grid acts on: its current row; -1 when that row
// shows no item.
int32_t CurrentItem(const TStringGrid *Grid, int32_t Count, std::size_t Size)
{
    // Row r shows item r - 1 because row 0 is the heading; InList decides whether that index
    // counts as an item.
    const int32_t i = Grid->Row() - 1;
    return InList(i, Count, Size) ? i : -1;
}

void FillNames(QComboBox *Box, const std::vector<std::string> &Names, bool SelectFirst)
{
    // Read before clear(), which empties the edit text.
    const QString typed = Box->currentText();
    Box->clear();
    for (const std::string &n : Names)
        Box->addItem(Q(n));
    // The text typed last stays when there is nothing to pick.
    if (SelectFirst && !Names.empty())
        Box->setCurrentIndex(0);
    else
        Box->setEditText(typed);
}

std::vector<std::string> ServerNames()
{
    std::vector<std::string> names;
    // Bounded by Shown: ServerCount 5 with 3 servers gives 3 names, and a negative count gives
    // none.
    for (int32_t i = 0; i < Shown(ServerCount, Servers.size()); ++i)
        names.push_back(Servers[i]->Name);
    return names;
}

std::vector<std::string> VariableNames()
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < Shown(VarCount, Vars.size()); ++i)
        names.push_back(Vars[i]->Name);
    return names;
}

void PrepareLinkEditor(bool SelectFirst)
{
    // The first box lists servers and the second lists variables.
    FillNames(FormLink->ComboBox1, ServerNames(), SelectFirst);
    FillNames(FormLink->ComboBox2, VariableNames(), SelectFirst);
}

// Any picture other than PicToVar maps to ld_ToOPC.
TLinkDir LinkDirOfPicture(int Picture) { return Picture == TFormLink::PicToVar ? ld_ToVar : ld_ToOPC; }

// Accepted counts as OK; any other result does not.
bool ShownWithOK(QDialog &Editor) { return Dialogs().ShowModal(Editor) == QDialog::Accepted; }

} // namespace

std::string LinkDirText(uint8_t Dir)
{
    // Any value other than the two directions shows as "-".
    switch (Dir) {
    case ld_ToOPC:
        return "-> (в тэг)";
    case ld_ToVar:
        return "<- (в перем.)";
    default:
        return "-";
    }
}

void FillVarGrid()
{
    // Cell order matches the four headings set in FormCreate.
    FillGrid(FormGlobal->StringGrid3, Shown(VarCount, Vars.size()), [](int32_t i, int r) {
        const TVar &v = *Vars[i];
        TStringGrid *g = FormGlobal->StringGrid3;
        g->SetCell(0, r, v.Name);
        g->SetCell(1, r, VariableTypeLetter(v.VarType));
        g->SetCell(2, r, FloatText(v.Value));
        g->SetCell(3, r, v.Comment);
    });
}

void FillServerGrid()
{
    // Cell order matches the three server headings.
    FillGrid(FormGlobal->StringGrid1, Shown(ServerCount, Servers.size()), [](int32_t i, int r) {
        const TServerProp &s = *Servers[i];
        TStringGrid *g = FormGlobal->StringGrid1;
        g->SetCell(0, r, s.Name);
        g->SetCell(1, r, ProtocolToStr(s.Protocol));
        g->SetCell(2, r, s.URL);
    });
}

void FillLinkGrid()
{
    // Cell order matches the five link headings.
    FillGrid(FormGlobal->StringGrid2, Shown(LinkCount, Links.size()), [](int32_t i, int r) {
        const TLink &l = *Links[i];
        TStringGrid *g = FormGlobal->StringGrid2;
        g->SetCell(0, r, l.VarName);
        g->SetCell(1, r, LinkDirText(l.Dir));
        g->SetCell(2, r, l.ServerName);
        g->SetCell(3, r, l.Tag);
        g->SetCell(4, r, l.Value);
    });
}

void FillSettingsDialog()
{
    // Needs FormGlobal to exist.
    TFormGlobal &f = *FormGlobal;
    f.Edit1->setText(Q(IntText(BlockDelay)));
    f.Edit2->setText(Q(ProjectName));
    f.Edit3->setText(Q(ProjectComment));
    f.Edit6->setText(Q(ProjectAuthor));
    // Without a current diagram its two fields keep whatever text they had before.
    if (CurDiagram) {
        f.Edit7->setText(Q(CurDiagram->Name));
        f.Edit8->setText(Q(CurDiagram->Comment));
    }
    // The log's name and extension are shown joined by a dot, e.g. "act" and "txt" show as
    // "act.txt".
    f.Edit4->setText(Q(ActsLogName + "." + ActsLogExt));
    f.CheckBox2->setChecked(ActsLogOn);
    f.Edit5->setText(Q(EventsLogName + "." + EventsLogExt));
    f.CheckBox3->setChecked(EventsLogOn);
    // Only the value 1 ticks the box.
    f.CheckBox1->setChecked(AddDateToLogName == 1);
    if (!ProjectFileName.empty()) {
        f.Label5->setText(Q("Файл проекта: " + ProjectFileName));
        f.Label6->setText(Q("Папка проекта: " + ProjectDir));
    } else {
        f.Label5->setText("Файл проекта не указан");
        f.Label6->setText("Папка проекта: текущая");
    }
    // The panel shows the background colour, and the label shows its number.
    f.Panel4->SetColor(ColorFon);
    f.Label9->setText(Q(IntText(ColorFon)));
    FillVarGrid();
    FillServerGrid();
    FillLinkGrid();
}

// Writes back only the simple fields; the lists and the colour were already changed by their own
// commands.
void ApplySettingsDialog()
{
    TFormGlobal &f = *FormGlobal;
    BlockDelay = TextToInt(S(f.Edit1->text()));
    ProjectName = S(f.Edit2->text());
    ProjectComment = S(f.Edit3->text());
    ProjectAuthor = S(f.Edit6->text());
    // Diagram fields are dropped when there is no current diagram.
    if (CurDiagram) {
        CurDiagram->Name = S(f.Edit7->text());
        CurDiagram->Comment = S(f.Edit8->text());
    }
    // Under the platform's path rule: a bare name lies in the project folder,
    // a name with a folder stays in that folder.
    MakeRelativeLink(S(f.Edit4->text()), ActsLogName, ActsLogExt);
    MakeRelativeLink(S(f.Edit5->text()), EventsLogName, EventsLogExt);
    // Stored as 1 or 0 to match the test in FillSettingsDialog.
    AddDateToLogName = f.CheckBox1->isChecked() ? 1 : 0;
    ActsLogOn = f.CheckBox2->isChecked();
    EventsLogOn = f.CheckBox3->isChecked();
    f.Panel4->SetColor(ColorFon);
    // The main caption is redrawn after the project name may have changed.
    UpdateMainCaption();
}

TFormGlobal::TFormGlobal(QWidget *Parent) : QDialog(Parent)
{
    PrepareForm(this, "FormGlobal", "Настройки проекта", 625, 340, fsOnTop);
    auto *column = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    // Narrower tabs than the style's own: all eight fit the dialog's width.
    PageControl1->setStyleSheet("QTabBar::tab { padding: 4px 6px; margin-right: 1px; border: 1px solid #b8b8b8;"
                                " border-bottom: none; background: #ececec; }"
                                " QTabBar::tab:selected { background: white; }");
    // Tab indexes run in this order, 0 to 7; ShowOnPage takes one of them.
    PageControl1->addTab(CreateTitlePage(), "Заголовок");
    PageControl1->addTab(CreateViewPage(), "Вид");
    PageControl1->addTab(CreateFilesPage(), "Файлы");
    PageControl1->addTab(CreateRunPage(), "Исполнение");
    // The column counts 4, 3 and 5 must match the heading tables in FormCreate.
    PageControl1->addTab(CreateListPage(Panel3, BitBtn9, BitBtn10, BitBtn11, StringGrid3, 4), "Переменные");
    PageControl1->addTab(CreateListPage(Panel1, BitBtn3, BitBtn4, BitBtn5, StringGrid1, 3), "Серверы");
    PageControl1->addTab(CreateListPage(Panel2, BitBtn6, BitBtn7, BitBtn8, StringGrid2, 5), "Связи");
    PageControl1->addTab(CreateDiagramPage(), "Диаграмма");
    column->addWidget(PageControl1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn1 = new QPushButton("OK", this);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton("Отмена", this);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    column->addLayout(buttons);

    // Both calls read the widget pointers set by the page builders, so they must come after the
    // pages are built.
    ConnectHandlers();
    FormCreate();
}

TFormGlobal::~TFormGlobal()
{
    // Another instance may hold the global by now; only a pointer to this instance is cleared.
    if (FormGlobal == this)
        FormGlobal = nullptr;
}

QWidget *TFormGlobal::CreateTitlePage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    Label3 = NewLabel("Название", page);
    Edit2 = NewEdit("Проект", page);
    Label4 = NewLabel("Комментарий", page);
    Edit3 = NewEdit("", page);
    Edit3->setPlaceholderText("Комментарии к проекту");
    Label10 = NewLabel("Автор(ы)", page);
    Edit6 = NewEdit("Н/д", page);
    grid->addWidget(Label3, 0, 0);
    grid->addWidget(Edit2, 0, 1);
    grid->addWidget(Label4, 1, 0);
    grid->addWidget(Edit3, 1, 1);
    grid->addWidget(Label10, 2, 0);
    grid->addWidget(Edit6, 2, 1);
    grid->setRowStretch(3, 1);
    return page;
}

QWidget *TFormGlobal::CreateViewPage()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *group = new QGroupBox(" Настройки основного окна ", page);
    auto *row = new QHBoxLayout(group);
    // White with the label "White" until FillSettingsDialog puts in the project's colour and its
    // number.
    Panel4 = new TColorPanel("Цвет фона", 0xFFFFFF, group);
    Label9 = NewLabel("White", group);
    row->addWidget(Panel4);
    row->addWidget(Label9);
    row->addStretch(1);
    column->addWidget(group);
    column->addStretch(1);
    return page;
}

QWidget *TFormGlobal::CreateFilesPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    Label5 = NewLabel("Файл проекта: не указан", page);
    Label6 = NewLabel("Папка проекта: текущая", page);
    CheckBox2 = new QCheckBox("Журнал действий оператора", page);
    Edit4 = NewEdit("act.txt", page);
    Button1 = new QPushButton("Просмотр", page);
    Button2 = new QPushButton("...", page);
    CheckBox3 = new QCheckBox("Журнал событий", page);
    Edit5 = NewEdit("log.txt", page);
    Button3 = new QPushButton("Просмотр", page);
    Button4 = new QPushButton("...", page);
    // The two choose buttons are narrow because they show only "...".
    for (QPushButton *choose : {Button2, Button4})
        choose->setFixedWidth(32);
    CheckBox1 = new QCheckBox("Добавлять к названиям журналов дату ГГММДД", page);
    // Ticked until FillSettingsDialog sets the box from AddDateToLogName.
    CheckBox1->setChecked(true);
    grid->addWidget(Label5, 0, 0, 1, 4);
    grid->addWidget(Label6, 1, 0, 1, 4);
    grid->addWidget(CheckBox2, 2, 0);
    grid->addWidget(Edit4, 2, 1);
    grid->addWidget(Button1, 2, 2);
    grid->addWidget(Button2, 2, 3);
    grid->addWidget(CheckBox3, 3, 0);
    grid->addWidget(Edit5, 3, 1);
    grid->addWidget(Button3, 3, 2);
    grid->addWidget(Button4, 3, 3);
    grid->addWidget(CheckBox1, 4, 0, 1, 4);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget *TFormGlobal::CreateRunPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    Label1 = NewLabel("Задержка перед выполнением блоков", page);
    Edit1 = NewEdit("500", page);
    Label2 = NewLabel("мс", page);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Label2, 0, 2);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return page;
}

// Stores each new widget through the reference parameters, so one builder serves all three list
// pages. The grid takes the page's spare height below the row of buttons.
QWidget *TFormGlobal::CreateListPage(QWidget *&Panel, QPushButton *&Add, QPushButton *&Edit, QPushButton *&Del,
                                     TStringGrid *&Grid, int Columns)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    Panel = new QWidget(page);
    auto *row = new QHBoxLayout(Panel);
    row->setContentsMargins(0, 0, 0, 0);
    Add = new QPushButton("Добавить", Panel);
    Edit = new QPushButton("Редактировать", Panel);
    Del = new QPushButton("Удалить", Panel);
    row->addWidget(Add);
    row->addWidget(Edit);
    row->addWidget(Del);
    row->addStretch(1);
    Grid = new TStringGrid(Columns, page);
    column->addWidget(Panel);
    column->addWidget(Grid, 1);
    return page;
}

QWidget *TFormGlobal::CreateDiagramPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    Label7 = NewLabel("Настройки текущей диаграммы", page);
    Label8 = NewLabel("Название", page);
    Edit7 = NewEdit("Главная", page);
    Label11 = NewLabel("Комментарий", page);
    Edit8 = NewEdit("Комментарии к диаграмме", page);
    grid->addWidget(Label7, 0, 0, 1, 2);
    grid->addWidget(Label8, 1, 0);
    grid->addWidget(Edit7, 1, 1);
    grid->addWidget(Label11, 2, 0);
    grid->addWidget(Edit8, 2, 1);
    grid->setRowStretch(3, 1);
    return page;
}

void TFormGlobal::ConnectHandlers()
{
    const std::pair<QPushButton *, void (TFormGlobal::*)()> clicks[] = {
        {BitBtn1, &TFormGlobal::BitBtn1Click},   {BitBtn2, &TFormGlobal::BitBtn2Click},
        {BitBtn9, &TFormGlobal::BitBtn9Click},   {BitBtn10, &TFormGlobal::BitBtn10Click},
        {BitBtn11, &TFormGlobal::BitBtn11Click}, {BitBtn3, &TFormGlobal::BitBtn3Click},
        {BitBtn4, &TFormGlobal::BitBtn4Click},   {BitBtn5, &TFormGlobal::BitBtn5Click},
        {BitBtn6, &TFormGlobal::BitBtn6Click},   {BitBtn7, &TFormGlobal::BitBtn7Click},
        {BitBtn8, &TFormGlobal::BitBtn8Click},   {Panel4, &TFormGlobal::Panel4Click},
        {Button1, &TFormGlobal::Button1Click},   {Button2, &TFormGlobal::Button2Click},
        {Button3, &TFormGlobal::Button3Click},   {Button4, &TFormGlobal::Button4Click},
    };
    // Every click runs its handler inside Guarded.
    for (auto [button, handler] : clicks)
        connect(button, &QPushButton::clicked, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    const std::pair<TStringGrid *, void (TFormGlobal::*)()> doubleClicks[] = {
        {StringGrid3, &TFormGlobal::StringGrid3DblClick},
        {StringGrid1, &TFormGlobal::StringGrid1DblClick},
        {StringGrid2, &TFormGlobal::StringGrid2DblClick},
    };
    for (auto [grid, handler] : doubleClicks)
        connect(grid, &QTableWidget::cellDoubleClicked, this,
                [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
}

void TFormGlobal::FormCreate()
{
    // Each grid's fractions add up to 1: 0.2 + 0.05 + 0.1 + 0.65 for variables, and five times 0.2
    // for links.
    const std::pair<const char *, double> vars[] = {{"Имя", 0.2}, {"Тип", 0.05}, {"Нач.", 0.1}, {"Комментарий", 0.65}};
    const std::pair<const char *, double> servers[] = {{"Название", 0.2}, {"Протокол", 0.1}, {"Сервер", 0.7}};
    const std::pair<const char *, double> links[] = {
        {"Переменная", 0.2}, {"Направление", 0.2}, {"Сервер", 0.2}, {"Адрес тэга", 0.2}, {"Значение", 0.2}};
    auto heading = [](TStringGrid *Grid, auto &Columns) {
        // Sets the width first, so the column fractions apply to GridWidth.
        Grid->resize(GridWidth, Grid->height());
        int c = 0;
        for (auto [text, fraction] : Columns) {
            Grid->SetCell(c, 0, text);
            Grid->SetColFraction(c++, fraction);
        }
    };
    heading(StringGrid3, vars);
    heading(StringGrid1, servers);
    heading(StringGrid2, links);
}

int TFormGlobal::ShowOnPage(int Page)
{
    // Chooses the tab before the dialog opens, then returns the dialog's modal result.
    PageControl1->setCurrentIndex(Page);
    return Dialogs().ShowModal(*this);
}

void TFormGlobal::BitBtn1Click()
{
    // Applies the settings before accept(), so they are stored when the dialog closes.
    ApplySettingsDialog();
    accept();
}

void TFormGlobal::BitBtn2Click() { reject(); }

void TFormGlobal::BitBtn9Click()
{
    // Set before the editor opens, so the add is told apart from the edit below, which sets it
    // false.
    VarAdding = true;
    // Adds only on OK; the grid is refilled either way.
    if (ShownWithOK(*FormVar))
        AddVariable(S(FormVar->Edit1->text()), FormVar->ChosenType(), S(FormVar->Edit3->text()),
                    TextToFloat(S(FormVar->Edit2->text())));
    FillVarGrid();
}

void TFormGlobal::BitBtn10Click()
{
    VarAdding = false;
    int32_t i = CurrentItem(StringGrid3, VarCount, Vars.size());
    if (i < 0)
        return;
    // If FloatText shows 3.14159 as "3.142" and the user leaves it, the value stays 3.14159 and is
    // not cut to 3.142.
    const std::string shownValue = FloatText(Vars[i]->Value);
    FormVar->Edit1->setText(Q(Vars[i]->Name));
    FormVar->Edit2->setText(Q(shownValue));
    FormVar->Edit3->setText(Q(Vars[i]->Comment));
    FormVar->ShowType(Vars[i]->VarType);
    const bool ok = ShownWithOK(*FormVar);
    // The index is read again after the modal editor closes. If the current row no longer shows an
    // item, the edit is dropped.
    i = CurrentItem(StringGrid3, VarCount, Vars.size());
    if (ok && i >= 0) {
        TVar &v = *Vars[i];
        // The editor shows 4 significant digits: an untouched value keeps all of them.
        const std::string text = S(FormVar->Edit2->text());
        const double value = text == shownValue ? v.Value : TextToFloat(text);
        v.Name = S(FormVar->Edit1->text());
        v.Value = value;
        v.Comment = S(FormVar->Edit3->text());
        v.VarType = FormVar->ChosenType();
    }
    FillVarGrid();
}

void TFormGlobal::BitBtn11Click()
{
    const int32_t i = CurrentItem(StringGrid3, VarCount, Vars.size());
    // Does nothing when no row is chosen or the answer is no; the question defaults to no.
    if (i < 0 || !Dialogs().AskYesNo("Удалить переменную " + Vars[i]->Name + "?", false))
        return;
    DeleteVariable(i);
    FillVarGrid();
}

void TFormGlobal::BitBtn3Click()
{
    // Cancel adds nothing.
    if (!ShownWithOK(*FormServer))
        return;
    const std::string name = S(FormServer->Edit1->text()), url = S(FormServer->Edit2->text());
    const int32_t period = TextToInt(S(FormServer->Edit5->text()));
    // Protocol choice 0 adds an OPC DA server with address and port, and 1 adds an OPC UA server.
    // With no choice nothing is added and the grid is not refilled.
    switch (FormServer->RadioGroupProtocol->ItemIndex()) {
    case 0:
        AddServerDA(name, url, S(FormServer->Edit3->text()), TextToInt(S(FormServer->Edit4->text())), period);
        break;
    case 1:
        AddServerUA(name, url, period);
        break;
    default:
        return;
    }
    FillServerGrid();
}

void TFormGlobal::BitBtn4Click()
{
    int32_t i = CurrentItem(StringGrid1, ServerCount, Servers.size());
    if (i < 0)
        return;
    const TServerProp &s = *Servers[i];
    FormServer->Edit1->setText(Q(s.Name));
    FormServer->Edit2->setText(Q(s.URL));
    FormServer->Edit3->setText(Q(s.IP));
    FormServer->Edit4->setText(Q(IntText(s.Port)));
    FormServer->Edit5->setText(Q(IntText(s.Period)));
    // A protocol other than DA or UA shows no choice (-1).
    FormServer->RadioGroupProtocol->SetItemIndex(s.Protocol == ptOPCDA ? 0 : s.Protocol == ptOPCUA ? 1 : -1);
    const bool ok = ShownWithOK(*FormServer);
    // Checked again after the editor closes, as in the variable edit.
    i = CurrentItem(StringGrid1, ServerCount, Servers.size());
    if (ok && i >= 0) {
        const int32_t port = TextToInt(S(FormServer->Edit4->text()));
        const int32_t period = TextToInt(S(FormServer->Edit5->text()));
        TServerProp &e = *Servers[i];
        e.Name = S(FormServer->Edit1->text());
        e.URL = S(FormServer->Edit2->text());
        e.IP = S(FormServer->Edit3->text());
        e.Port = port;
        e.Period = period;
        const int item = FormServer->RadioGroupProtocol->ItemIndex();
        // No choice saves ptNone.
        e.Protocol = item == 0 ? ptOPCDA : item == 1 ? ptOPCUA : ptNone;
    }
    FillServerGrid();
}

void TFormGlobal::BitBtn5Click()
{
    const int32_t i = CurrentItem(StringGrid1, ServerCount, Servers.size());
    if (i < 0 || !Dialogs().AskYesNo("Удалить сервер " + Servers[i]->Name + "?", false))
        return;
    DeleteServer(i);
    FillServerGrid();
}

void TFormGlobal::BitBtn6Click()
{
    // A new link starts with the to-variable picture and with the first server and variable
    // picked.
    FormLink->SetDirectionPicture(TFormLink::PicToVar);
    PrepareLinkEditor(true);
    if (!ShownWithOK(*FormLink))
        return;
    AddLink(S(FormLink->ComboBox1->currentText()), S(FormLink->ComboBox2->currentText()), S(FormLink->Edit2->text()),
            LinkDirOfPicture(FormLink->DirectionPicture()));
    FillLinkGrid();
}

void TFormGlobal::BitBtn7Click()
{
    int32_t i = CurrentItem(StringGrid2, LinkCount, Links.size());
    if (i < 0)
        return;
    // The lists are filled first because filling clears each box. The link's own names are then
    // typed over them.
    PrepareLinkEditor(false);
    const TLink &l = *Links[i];
    FormLink->ComboBox1->setEditText(Q(l.ServerName));
    FormLink->Edit2->setText(Q(l.Tag));
    FormLink->ComboBox2->setEditText(Q(l.VarName));
    // Any other direction keeps the picture left from the editor's last use.
    if (l.Dir == ld_ToOPC)
        FormLink->SetDirectionPicture(TFormLink::PicToOPC);
    else if (l.Dir == ld_ToVar)
        FormLink->SetDirectionPicture(TFormLink::PicToVar);
    const bool ok = ShownWithOK(*FormLink);
    // The edit is dropped if the current row no longer shows a link after the editor closes.
    i = CurrentItem(StringGrid2, LinkCount, Links.size());
    if (ok && i >= 0) {
        TLink &e = *Links[i];
        e.ServerName = S(FormLink->ComboBox1->currentText());
        e.Tag = S(FormLink->Edit2->text());
        e.VarName = S(FormLink->ComboBox2->currentText());
        // Any picture other than PicToVar saves ld_ToOPC.
        e.Dir = LinkDirOfPicture(FormLink->DirectionPicture());
    }
    FillLinkGrid();
}

void TFormGlobal::BitBtn8Click()
{
    const int32_t i = CurrentItem(StringGrid2, LinkCount, Links.size());
    if (i < 0 || !Dialogs().AskYesNo("Удалить связь для " + Links[i]->VarName + "?", false))
        return;
    DeleteLink(i);
    FillLinkGrid();
}

void TFormGlobal::Panel4Click()
{
    // Cancelling the colour dialog changes nothing.
    if (!Dialogs().ChooseColor(ColorDialog1))
        return;
    ApplyBackgroundColor(ColorDialog1);
    // Both the panel and the number are refreshed from ColorFon after the new colour is applied.
    Panel4->SetColor(ColorFon);
    Label9->setText(Q(IntText(ColorFon)));
}

void TFormGlobal::ViewLog(QLineEdit *Field, std::string &Name, std::string &Ext, void (*View)())
{
    // The field's text is stored before viewing, so the viewer opens the file named there even
    // before OK.
    MakeRelativeLink(S(Field->text()), Name, Ext);
    View();
}

void TFormGlobal::ChooseLog(QLineEdit *Field, std::string &Name, std::string &Ext)
{
    // Cancel or an empty name leaves the field and the stored name as they were.
    if (!Dialogs().ChooseSaveFile(SaveDialog1) || SaveDialog1.empty())
        return;
    MakeRelativeLink(SaveDialog1, Name, Ext);
    // Shows the name as MakeRelativeLink split it, with name and extension joined by a dot.
    Field->setText(Q(Name + "." + Ext));
}

// Buttons 1 and 3 view the actions log and the events log; buttons 2 and 4 choose their files.
void TFormGlobal::Button1Click() { ViewLog(Edit4, ActsLogName, ActsLogExt, ViewActsLog); }
void TFormGlobal::Button2Click() { ChooseLog(Edit4, ActsLogName, ActsLogExt); }
void TFormGlobal::Button3Click() { ViewLog(Edit5, EventsLogName, EventsLogExt, ViewEventsLog); }
void TFormGlobal::Button4Click() { ChooseLog(Edit5, EventsLogName, EventsLogExt); }
