/*
 * Builds and drives the main window: a top bar of command buttons, the diagram image with its tab
 * bar, a message pane, a status bar, menus and a hidden tool bar. The constructor creates the
 * widgets. ConnectCommands then wires the buttons, tool actions and menu items, found by object
 * name or text, to shared handlers run inside Guarded. FormCreate reads the settings and builds
 * the canvas and core UI, then starts the project, logs, user base and a 100 ms step timer. Mouse
 * and key events reach the current diagram only while the tab bar has not blanked the picture.
 * Closing stops the timer before the project is freed.
 */
#include "fMain.h"

#include <QCloseEvent>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "fBlocs.h"
#include "fGlobal.h"
#include "fHelp.h"
#include "fProps.h"
#include "fInstruc.h"
#include "fVid.h"
#include "uAppAuth.h"
#include "uFormKit.h"
#include "uBDiag.h"
#include "uDialogs.h"
#include "uImageWidget.h"
#include "uLoginLabel.h"
#include "uKDSCore.h"
#include "uLogFiles.h"
#include "uProjectFile.h"
#include "uRunEngine.h"
#include "uRunWindow.h"
#include "uMainUI.h"
#include "uQtCanvas.h"
#include "uTextHelpers.h"

TFormMain *FormMain = nullptr;
// Ids of the two built-in users; -1 until StartUserBase registers them.
int32_t UserOperator = -1, UserEngineer = -1;
// Role ids returned by AddRole; 0 until StartUserBase runs. IsOperator tests RoleOperator.
uint32_t RoleOperator = 0, RoleEngineer = 0;

void StartUserBase(TLoginControl *LoginControl)
{
    CreateUserBase(LoginControl);
    // The registrations of the start reach the files together, once.
    const TUserBase::TOneWrite once(*UserBase);
    // The roles are added before the users that name them by their role text.
    RoleOperator = AddRole("operator", "роль оператора");
    RoleEngineer = AddRole("engineer", "роль инженера");
    UserOperator = AddBuiltInUser("Operator", OperatorPassword(), "", "operator");
    UserEngineer = AddBuiltInUser("Engineer", EngineerPassword(), "", "engineer");
    // The operator is preset as the last user.
    SetLastUser(UserOperator);
}

bool IsOperator() { return HasRole({RoleOperator}); }

std::string GetVersionText() { return "1." + IntText(1) + IntText(11) + IntText(21); }

// Free function for code outside the window. It does nothing while no main window exists.
void AddMessage(const std::string &Text)
{
    if (FormMain)
        FormMain->AddMessage(Text);
}

// With the main window present, the window chooses between redraw and a blank canvas; without it,
// the current diagram redraws itself.
void RepaintCurrentDiagram()
{
    if (FormMain)
        FormMain->RepaintDiagram();
    else if (CurDiagram)
        CurDiagram->Redraw();
}

TFormMain::TFormMain(QWidget *Parent) : QMainWindow(Parent)
{
    // The window's global is its own from the start, as the start-up below
    // already reaches the window through it.
    FormMain = this;
    setObjectName("FormMain");
    setWindowTitle("Vorn KDS");
    resize(622, 575);
    // Centred on the primary screen's available area; with no screen, the default position stays.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    setStyleSheet("TFormMain { background: white; }");

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    // Order matters. Panel3 and Splitter1 must exist before the column takes them, and the menus
    // and tool bar must exist before ConnectCommands looks up their actions. FormCreate comes last
    // because it uses ImageMain and the status labels.
    CreateTopBar();
    CreateClientArea();
    column->addWidget(Panel3);
    column->addWidget(Splitter1, 1);
    CreateStatusBar();
    CreateMenus();
    CreateToolBar();
    ConnectCommands();
    FormCreate();
}

TFormMain::~TFormMain()
{
    FormDestroy();
    if (FormMain == this)
        FormMain = nullptr;
}

void TFormMain::ConnectCommands()
{
    // Wraps a member handler in Guarded, the same way the tool and menu actions below are wrapped.
    auto command = [this](QPushButton *Button, void (TFormMain::*Handler)()) {
        connect(Button, &QPushButton::clicked, this, [this, Handler] { Guarded([this, Handler] { (this->*Handler)(); }); });
    };
    command(BitBtn4, &TFormMain::BitBtn4Click);
    command(BitBtn1, &TFormMain::BitBtn1Click);
    command(BitBtn6, &TFormMain::BitBtn6Click);
    command(BitBtn11, &TFormMain::BitBtn11Click);
    command(BitBtn12, &TFormMain::BitBtn12Click);
    command(BitBtn10, &TFormMain::BitBtn10Click);
    // BitBtn5 is the top bar's Save button, so it runs plain Save (MenuItem4Click), which becomes
    // Save As only for a project without a file.
    command(BitBtn5, &TFormMain::MenuItem4Click);
    command(BitBtn7, &TFormMain::BitBtn7Click);
    command(BitBtn8, &TFormMain::BitBtn8Click);
    command(BitBtn9, &TFormMain::BitBtn9Click);
    const std::pair<const char *, void (TFormMain::*)()> projectItems[] = {
        {"Пуск", &TFormMain::BitBtn7Click}, {"Пауза", &TFormMain::BitBtn8Click}, {"Стоп", &TFormMain::BitBtn9Click},
        {"Переменные", &TFormMain::BitBtn6Click}, {"Связи / Интеграция", &TFormMain::BitBtn11Click}};
    const std::pair<const char *, void (TFormMain::*)()> toolButtons[] = {
        {"ToolButton1", &TFormMain::BitBtn4Click}, {"ToolButton2", &TFormMain::BitBtn10Click},
        {"ToolButton3", &TFormMain::MenuItem4Click}, {"ToolButton5", &TFormMain::BitBtn6Click},
        {"ToolButton6", &TFormMain::BitBtn11Click}, {"ToolButton7", &TFormMain::BitBtn1Click},
        {"ToolButton13", &TFormMain::BitBtn12Click},
        {"ToolButton9", &TFormMain::BitBtn7Click}, {"ToolButton10", &TFormMain::BitBtn8Click},
        {"ToolButton11", &TFormMain::BitBtn9Click}};
    // Actions are looked up by object name among the tool bar's children. A name that is not found
    // is skipped without notice.
    for (const auto &[name, handler] : toolButtons)
        if (QAction *action = ToolBar1->findChild<QAction *>(name))
            connect(action, &QAction::triggered, this, [this, h = handler] { Guarded([this, h] { (this->*h)(); }); });
    const std::pair<const char *, void (TFormMain::*)()> fileItems[] = {
        {"Создать", &TFormMain::BitBtn4Click}, {"Загрузить", &TFormMain::BitBtn10Click},
        {"Сохранить", &TFormMain::MenuItem4Click}, {"Сохранить как", &TFormMain::BitBtn5Click}};
    // File and project items are matched by their displayed text. Renaming an item in CreateMenus
    // without changing these tables leaves that item without a handler.
    for (QAction *action : MenuFile->actions())
        for (const auto &[text, handler] : fileItems)
            if (action->text() == QString::fromUtf8(text))
                connect(action, &QAction::triggered, this, [this, h = handler] { Guarded([this, h] { (this->*h)(); }); });
    for (QAction *action : MenuProject->actions())
        for (const auto &[text, handler] : projectItems)
            if (action->text() == QString::fromUtf8(text))
                connect(action, &QAction::triggered, this, [this, h = handler] { Guarded([this, h] { (this->*h)(); }); });
}

void TFormMain::BitBtn10Click()
{
    // The open dialog starts at the current project file.
    std::string chosen = ProjectFile;
    if (!Dialogs().ChooseOpenFile(chosen))
        return;
    // The last five characters, lower-cased, must be ".json". For example, "Plan.JSON" passes. A
    // name shorter than five characters is compared whole and refused.
    std::string ext = chosen.size() >= 5 ? chosen.substr(chosen.size() - 5) : chosen;
    for (char &c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".json") {
        Dialogs().ShowMessage("Выбран неверный тип файла!");
        return;
    }
    // The chosen file becomes the project's file only when it loads; a file
    // refused leaves the project, its caption and its tabs as they were.
    if (!LoadProject(chosen))
        return;
    // Splits ProjectFile into its directory and base name; the extension is discarded.
    std::string name, unusedExt;
    SplitFileName(ProjectFile, ProjectDir, name, unusedExt);
    ProjectFileName = name;
    UpdateMainCaption();
    // A project with no diagrams gets one, which becomes the current diagram.
    if (DiagCount < 1) {
        AddDiagrams(1);
        CurDiagram = Diagrams[0].get();
    }
    // The tabs are rebuilt from the diagrams' names. The loop stops at the smaller of DiagCount
    // and Diagrams.size().
    while (TabControl1->count() > 0)
        TabControl1->removeTab(0);
    for (int32_t i = 0; i < DiagCount && std::size_t(i) < Diagrams.size(); ++i)
        TabControl1->addTab(QString::fromStdString(Diagrams[static_cast<std::size_t>(i)]->Name));
    ImageMain->update();
}

namespace {

// The file written has ".json" added or put in place of another extension:
// when that is not the file named (the one the save dialog asked about, or
// the project's file) and it is there, the user says whether it is replaced.
bool MayWriteProjectFile(const std::string &Named)
{
    // As the rule above says, "plan.txt" would be written as "plan.json". The user is asked only
    // when that differs from the name given and the file exists.
    const std::string Target = ProjectSaveName(Named);
    // The error_code overload: a path that cannot be checked counts as absent instead of throwing.
    std::error_code Error;
    if (Target == Named || !std::filesystem::exists(Target, Error))
        return true;
    const std::string Name = std::filesystem::path(Target).filename().string();
    // Only the file name, not the full path, appears in the question.
    return Dialogs().AskYesNo("Файл \"" + Name + "\" уже существует. Заменить?", true);
}

} // namespace

void TFormMain::MenuItem4Click()
{
    // A project never saved has no file, so Save turns into Save As.
    if (ProjectFile.empty()) {
        BitBtn5Click();
        return;
    }
    if (MayWriteProjectFile(ProjectFile))
        SaveProjectAs(ProjectFile);
}

void TFormMain::BitBtn5Click()
{
    std::string chosen = ProjectFile;
    // Cancel in the save dialog, or No to replacing the file, writes nothing.
    if (!Dialogs().ChooseSaveFile(chosen) || !MayWriteProjectFile(chosen))
        return;
    SaveProjectAs(chosen);
}

// The caption, the settings and the next Save name the file on disk, not
// the name typed; a failed save keeps the file the project had.
void TFormMain::SaveProjectAs(const std::string &FileName)
{
    if (SaveProject(FileName)) {
        ProjectFile = ProjectSaveName(FileName);
        std::string name, unusedExt;
        SplitFileName(ProjectFile, ProjectDir, name, unusedExt);
        ProjectFileName = name;
    }
    // The caption is refreshed whether or not the save succeeded.
    UpdateMainCaption();
}

void TFormMain::BitBtn7Click()
{
    // Each run command writes a time-stamped line to the message pane and an entry in the action
    // log before it acts on the run.
    AddMessage(DateTimeStamp() + ":");
    LogAction("Start Program");
    RunProgram();
}

void TFormMain::BitBtn8Click()
{
    AddMessage(DateTimeStamp() + ":");
    AddMessage(DateCode(-1, -1, -1));
    LogAction("Pause Program");
    PauseProgram();
}

void TFormMain::BitBtn9Click()
{
    AddMessage(DateTimeStamp() + ":");
    LogAction("Stop Program");
    StopProgram();
}

void TFormMain::ImageMainDblClick()
{
    // Does nothing while no diagram is current or the picture is blanked.
    if (!DiagramShown())
        return;
    if (CurDiagram->EditState == esRunning) {
        // The document of the block under the last mouse position.
        OpenBlockDocument(CurDiagram->FindObjectAt(-1, -1));
        return;
    }
    // While the run is paused, a double-click does nothing.
    if (CurDiagram->EditState == esPaused)
        return;
    // With no block selected, the settings open on the diagram page, refilled from the project
    // first.
    if (CurDiagram->SelObject == -1) {
        if (!FormGlobal)
            return;
        FillSettingsDialog();
        FormGlobal->ShowOnPage(TFormGlobal::pgDiagram);
        return;
    }
    // The editor goes back to idle first and names the selected block.
    ShowObjectProps(CurDiagram->CancelEdit());
}

// Allows every time; BitBtn6Click asks it before opening the dialog.
bool CanOpenSettings() { return true; }

void TFormMain::BitBtn6Click()
{
    if (!CanOpenSettings() || !FormGlobal)
        return;
    // The dialog is refilled on each opening, so fields cancelled earlier do not linger.
    FillSettingsDialog();
    FormGlobal->ShowOnPage(TFormGlobal::pgVariables);
}

void TFormMain::BitBtn11Click()
{
    if (!FormGlobal)
        return;
    FillSettingsDialog();
    FormGlobal->ShowOnPage(TFormGlobal::pgLinks);
}

void TFormMain::BitBtn12Click()
{
    // The chooser is modeless, so show() returns at once.
    if (FormViewLogs)
        FormViewLogs->show();
}

void TFormMain::MenuItem47Click()
{
    if (FormHelp)
        Dialogs().ShowModal(*FormHelp);
}

void TFormMain::MenuItem50Click()
{
    if (!FormVid)
        return;
    // The colour is saved first. Any result other than Accepted restores it with
    // ApplyBackgroundColor.
    const TColor saved = ColorFon;
    FormVid->Panel1->SetColor(ColorFon);
    if (Dialogs().ShowModal(*FormVid) != QDialog::Accepted)
        ApplyBackgroundColor(saved);
}

void TFormMain::FormActivate()
{
    // Only an IniFound of exactly 1 opens the title page.
    if (IniFound != 1 || !FormGlobal)
        return;
    // Cleared first: the dialog's own activations must not show it again.
    IniFound = 0;
    FormGlobal->ShowOnPage(TFormGlobal::pgTitle);
}

void TFormMain::BitBtn1Click()
{
    if (FormBlocs)
        FormBlocs->show();
}

// Goes through closeEvent, so the close is confirmed first.
void TFormMain::MenuItem6Click() { close(); }

QPushButton *TFormMain::AddBarButton(const char *Name, const char *Hint, int Icon)
{
    // Buttons are appended in call order to Panel3's row layout, which must be set before the
    // first call.
    auto *button = new QPushButton(Panel3);
    button->setObjectName(Name);
    button->setToolTip(QString::fromUtf8(Hint));
    // Icon is a QStyle::StandardPixmap passed as an int.
    button->setIcon(style()->standardIcon(static_cast<QStyle::StandardPixmap>(Icon)));
    button->setFixedHeight(34);
    // As a tool bar's buttons: a click leaves the keyboard where it was. A
    // button that kept it would take a blank typed for a run-time window that
    // has just closed as a click ("Запуск" restarts the run, "Создать" asks to
    // empty the project). The commands are the mouse's and the menus'.
    button->setFocusPolicy(Qt::NoFocus);
    Panel3->layout()->addWidget(button);
    return button;
}

void TFormMain::CreateTopBar()
{
    Panel3 = new QWidget(this);
    Panel3->setObjectName("Panel3");
    Panel3->setFixedHeight(42);
    auto *row = new QHBoxLayout(Panel3);
    row->setContentsMargins(4, 4, 4, 4);
    BitBtn4 = AddBarButton("BitBtn4", "Создать новый проект", QStyle::SP_FileIcon);
    BitBtn10 = AddBarButton("BitBtn10", "Загрузить", QStyle::SP_DialogOpenButton);
    BitBtn5 = AddBarButton("BitBtn5", "Сохранить", QStyle::SP_DialogSaveButton);
    BitBtn6 = AddBarButton("BitBtn6", "Настройки", QStyle::SP_FileDialogDetailedView);
    BitBtn11 = AddBarButton("BitBtn11", "Списки серверов и связей (интеграция с РСУ)", QStyle::SP_DriveNetIcon);
    BitBtn1 = AddBarButton("BitBtn1", "Палитра блоков", QStyle::SP_FileDialogListView);
    BitBtn1->setText("Блоки");
    BitBtn7 = AddBarButton("BitBtn7", "Запуск", QStyle::SP_MediaPlay);
    BitBtn8 = AddBarButton("BitBtn8", "Пауза", QStyle::SP_MediaPause);
    BitBtn9 = AddBarButton("BitBtn9", "Останов", QStyle::SP_MediaStop);
    BitBtn12 = AddBarButton("BitBtn12", "Просмотр журналов", QStyle::SP_FileDialogContentsView);
    // The stretch pushes the login label to the right end of the bar.
    row->addStretch(1);
    Label1 = new QLabel("Вход", Panel3);
    Label1->setObjectName("Label1");
    row->addWidget(Label1);
}

void TFormMain::CreateClientArea()
{
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");

    Panel1 = new QWidget(Splitter1);
    Panel1->setObjectName("Panel1");
    auto *area = new QVBoxLayout(Panel1);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    ImageMain = new TImageWidget(Panel1);
    ImageMain->setObjectName("ImageMain");
    // The mouse handlers run without Guarded, unlike the resize and double-click handlers.
    ImageMain->OnMouseEnter = [this] { ImageMainMouseEnter(); };
    ImageMain->OnMouseLeave = [this] { ImageMainMouseLeave(); };
    ImageMain->OnMouseDown = [this](int X, int Y) { ImageMainMouseDown(X, Y); };
    ImageMain->OnMouseMove = [this](int X, int Y) { ImageMainMouseMove(X, Y); };
    ImageMain->OnMouseUp = [this](int X, int Y) { ImageMainMouseUp(X, Y); };
    ImageMain->OnResize = [this] { Guarded([this] { FormResize(); }); };
    ImageMain->OnDblClick = [this] { Guarded([this] { ImageMainDblClick(); }); };
    area->addWidget(ImageMain, 1);
    // The pictures are part of the diagram: the pointer passes through them.
    PictureLayer = new QWidget(ImageMain);
    PictureLayer->setObjectName("PictureLayer");
    PictureLayer->setAttribute(Qt::WA_TransparentForMouseEvents);
    TabControl1 = new QTabBar(Panel1);
    TabControl1->setObjectName("TabControl1");
    TabControl1->setShape(QTabBar::RoundedSouth);
    // Each tab as wide as its name, however wide the bar.
    TabControl1->setExpanding(false);
    // Tab 0 shows the diagram and tab 1 blanks it (see TabControl1Change). Loading a project
    // replaces these tabs with diagram names.
    TabControl1->addTab("Главная");
    connect(TabControl1, &QTabBar::currentChanged, this, [this] { Guarded([this] { TabControl1Change(); }); });
    area->addWidget(TabControl1);

    PanelMain = new QWidget(Splitter1);
    PanelMain->setObjectName("PanelMain");
    auto *pane = new QVBoxLayout(PanelMain);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->setSpacing(0);
    Panel2 = new QLabel("   Сообщения", PanelMain);
    Panel2->setObjectName("Panel2");
    pane->addWidget(Panel2);
    Memo1 = new QPlainTextEdit(PanelMain);
    Memo1->setObjectName("Memo1");
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The run trace is read, selected and copied, never typed into.
    Memo1->setReadOnly(true);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pane->addWidget(Memo1, 1);

    Splitter1->addWidget(Panel1);
    Splitter1->addWidget(PanelMain);
    // The diagram side takes all resizing and the message pane keeps its width. The first split,
    // 486 + 136 = 622, equals the window's starting width.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({486, 136});
}

void TFormMain::CreateStatusBar()
{
    auto *bar = new QStatusBar(this);
    bar->setObjectName("StatusBar1");
    StatusPanel0 = new QLabel(bar);
    StatusPanel0->setObjectName("StatusPanel0");
    // The hint panel is 400 px wide; the version panel takes the rest, right-aligned.
    StatusPanel0->setFixedWidth(400);
    StatusPanel1 = new QLabel(bar);
    StatusPanel1->setObjectName("StatusPanel1");
    StatusPanel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(StatusPanel0);
    bar->addWidget(StatusPanel1, 1);
    setStatusBar(bar);
}

void TFormMain::CreateMenus()
{
    MenuFile = menuBar()->addMenu("Файл");
    // The object names equal the texts; ConnectCommands matches these items by text.
    for (const char *item : {"Создать", "Загрузить", "Сохранить", "Сохранить как"})
        MenuFile->addAction(QString::fromUtf8(item))->setObjectName(QString::fromUtf8(item));
    MenuFile->addSeparator();
    // Exit goes through close(), so closeEvent asks for confirmation.
    connect(MenuFile->addAction("Выход"), &QAction::triggered, this, [this] { MenuItem6Click(); });

    MenuProject = menuBar()->addMenu("Проект");
    for (const char *item : {"Пуск", "Пауза", "Стоп"})
        MenuProject->addAction(QString::fromUtf8(item));
    MenuProject->addSeparator();
    MenuProject->addAction("Переменные");
    MenuProject->addAction("Связи / Интеграция");

    MenuBlocks = menuBar()->addMenu("Блоки");
    CreateBlockMenu();
    MenuAbout = menuBar()->addMenu("О программе");
    MenuAbout->addSeparator();
    connect(MenuAbout->addAction("Информация"), &QAction::triggered, this,
            [this] { Guarded([this] { MenuItem47Click(); }); });
}

namespace {

struct BlockMenuItem {
    const char *Name; // the handler's component, e.g. "MenuItem15"
    const char *Text;
    // Block kind passed to AddBlockToCurrentDiagram.
    int Kind;         // 0: an item without a command
    // The caption the new block starts with.
    const char *BlockCaption;
};

struct BlockSubmenu {
    const char *Text;
    std::vector<BlockMenuItem> Items;
};

const std::vector<BlockSubmenu> &BlockMenu()
{
    // Built once, on the first call. Items with Kind 0 appear in the menu but run nothing.
    static const std::vector<BlockSubmenu> menu = {
        {"Основные",
         {{"MenuItem15", "Начало программы", 11, "Начало"},
          {"MenuItem16", "Ввод с клавиатуры", 41, "Ввод"},
          {"MenuItem17", "Вывод на экран", 42, "Вывод"},
          {"MenuItem18", "Действие (скрипт)", 31, "Вычисления"},
          {"MenuItem19", "Условие", 21, "Условие"},
          {"MenuItem20", "Сообщение", 45, "Сообщение"},
          {"MenuItem49", "Ссылка (GoTo)", 13, "GoTo"},
          {"MenuItem21", "Конец программы", 12, "Конец"}}},
        {"Таймеры", {{"MenuItem35", "Задержка", 61, "10 c"}, {"", "Таймер", 0, ""}}},
        {"Аннотация", {{"", "Текст / Комментарий", 0, ""}, {"", "Картинка", 0, ""}, {"", "Подпрограмма", 0, ""}}},
        {"ОРС связи", {{"", "Ввод по ОРС", 0, ""}, {"", "Вывод по ОРС", 0, ""}}},
        {"Файлы", {{"", "Запись в файл", 0, ""}, {"", "Чтение из файла", 0, ""}}},
        {"Вычисления", {{"", "Скрипт", 0, ""}, {"", "Логика", 0, ""}}},
        {"Ввод",
         {{"", "Ввод с клавиатуры", 0, ""}, {"", "Кнопка", 0, ""}, {"", "Ввод по ОРС", 0, ""},
          {"", "Ввод из файла", 0, ""}}},
        {"Вывод", {{"", "Вывод на экран", 0, ""}, {"", "Вывод по ОРС", 0, ""}, {"", "Вывод в файл", 0, ""}}},
    };
    return menu;
}

} // namespace

void TFormMain::CreateBlockMenu()
{
    for (const BlockSubmenu &sub : BlockMenu()) {
        QMenu *menu = MenuBlocks->addMenu(QString::fromUtf8(sub.Text));
        for (const BlockMenuItem &item : sub.Items) {
            QAction *action = menu->addAction(QString::fromUtf8(item.Text));
            // A Kind 0 item is shown, but left unnamed and unconnected.
            if (item.Kind == 0)
                continue;
            action->setObjectName(item.Name);
            // Kind and caption are copied into the lambda. The caption points into the static
            // table, which lives as long as the program.
            const int kind = item.Kind;
            const char *caption = item.BlockCaption;
            connect(action, &QAction::triggered, this,
                    [kind, caption] { Guarded([&] { AddBlockToCurrentDiagram(kind, caption); }); });
        }
    }
}

void TFormMain::CreateToolBar()
{
    // Hidden: its buttons repeat commands of the top bar and share their
    // handlers. It stays out of the window's tool-bar area, whose context
    // menu would offer to show it.
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    const std::pair<const char *, const char *> buttons[] = {
        {"ToolButton1", "Создать"}, {"ToolButton2", "Загрузить"}, {"ToolButton3", "Сохранить"}, {"", ""},
        {"ToolButton5", "Настройки"}, {"ToolButton6", "Связи"}, {"ToolButton7", "Блоки"}, {"", ""},
        {"ToolButton9", "Старт"}, {"ToolButton10", "Пауза"}, {"ToolButton11", "Стоп"}, {"", ""},
        {"ToolButton13", "Просмотр журналов"}};
    for (const auto &[name, hint] : buttons) {
        // An empty name marks a separator in the table.
        if (!*name) {
            ToolBar1->addSeparator();
            continue;
        }
        QAction *action = ToolBar1->addAction(QString::fromUtf8(hint));
        action->setObjectName(name);
        action->setToolTip(QString::fromUtf8(hint));
    }
    ToolBar1->hide();
}

void TFormMain::AddMessage(const std::string &Text)
{
    Memo1->appendPlainText(QString::fromStdString(Text));
}

void TFormMain::FormCreate()
{
    // The trailing blanks keep the text off the bar's right edge.
    StatusPanel1->setText(QString::fromStdString("Версия: " + GetVersionText() + "      "));
    try {
        ReadIniFile();
    } catch (const std::exception &e) {
        // The start-up goes on with the colours read so far.
        IniFound = 0;
        Dialogs().ShowMessage(e.what());
    }
    // The core UI, canvas and picture layer are wired before InitProject. The canvas is at least 1
    // by 1, because ImageMain may still have no size before layout.
    CoreSide = std::make_unique<TMainUI>();
    CoreUI = CoreSide.get();
    Canvas = std::make_unique<TQtCanvas>(std::max(ImageMain->width(), 1), std::max(ImageMain->height(), 1));
    Canvas->SetCursorWidget(ImageMain);
    CoreSide->Canvas = Canvas.get();
    // ImageMain paints from the canvas image it gets through Source on each paint.
    ImageMain->Source = [this] { return &Canvas->Image(); };
    CoreSide->Pictures = PictureLayer;
    InitProject();
    ActsLogFile.Init();
    EventsLogFile.Init();
    // An IniFound of 1 maximises the window. The same value makes FormActivate open the settings
    // on the title page.
    if (IniFound == 1)
        setWindowState(windowState() | Qt::WindowMaximized);
    // A user database that cannot be read is reported; the program then runs
    // without logins.
    LoginLabel = std::make_unique<TLoginLabel>(Label1);
    Guarded([this] { StartUserBase(LoginLabel.get()); });
    StepTimer = new QTimer(this);
    // ProjectTick runs every 100 ms until FormCloseQuery stops the timer.
    StepTimer->setInterval(100);
    connect(StepTimer, &QTimer::timeout, this, [] { Guarded(ProjectTick); });
    StepTimer->start();
    // Key preview: the window sees every key pressed in any of its controls.
    qApp->installEventFilter(this);
}

bool TFormMain::FormCloseQuery()
{
    // No to the question keeps the program running with nothing freed.
    if (!Dialogs().ConfirmWarning("Закрыть программу?"))
        return false;
    // Nothing may reach the project once it is freed: the tick stops first.
    // The run's windows go with it, whatever they wait for: the program ends
    // with this window.
    StepTimer->stop();
    FreeProject();
    TRunWindowBase::HideAll();
    return true;
}

void TFormMain::FormDestroy()
{
    FreeUserBase();
    // The project's diagrams draw on this window's image: none may outlive it.
    if (Canvas && CoreSide && CoreSide->Canvas == Canvas.get())
        FreeProject();
    qApp->removeEventFilter(this);
    // CoreUI is cleared only while it still points at this window's core side.
    if (CoreUI == CoreSide.get())
        CoreUI = nullptr;
}

void TFormMain::closeEvent(QCloseEvent *Event)
{
    // Stays false unless FormCloseQuery returns true, so the window stays open otherwise.
    bool close = false;
    Guarded([&] { close = FormCloseQuery(); });
    if (close)
        Event->accept();
    else
        Event->ignore();
}

void TFormMain::BitBtn4Click()
{
    if (Dialogs().ConfirmWarning("Создать новую программу? Текущая будет удалена!"))
        NewProject();
}

void TFormMain::ImageMainMouseEnter()
{
    StatusPanel0->setText("Удаление объектов кнопкой DEL, настройка - DblClick");
}

void TFormMain::ImageMainMouseLeave()
{
    if (!CurDiagram)
        return;
    if (DiagramShown())
        CurDiagram->MouseLeave();
    // The editing hint is replaced by the current diagram's counts, for example "Блоков: 5,
    // связей: 4".
    StatusPanel0->setText(QString::fromStdString("Блоков: " + IntText(CurDiagram->ObjectCount) +
                                                 ", связей: " + IntText(CurDiagram->LinkCount)));
}

void TFormMain::ImageMainMouseDown(int X, int Y)
{
    if (DiagramShown())
        CurDiagram->MouseDown(X, Y);
}

void TFormMain::ImageMainMouseMove(int X, int Y)
{
    if (DiagramShown())
        CurDiagram->MouseMove(X, Y);
}

void TFormMain::ImageMainMouseUp(int X, int Y)
{
    if (DiagramShown())
        CurDiagram->MouseUp(X, Y);
}

void TFormMain::FormKeyDown(int Key)
{
    // Key is already the diagram's code from DiagramKeyCode: 0 for keys the table lacks.
    if (DiagramShown())
        CurDiagram->KeyDown(static_cast<uint16_t>(Key));
}

void TFormMain::TabControl1Change()
{
    // The tabs only blank or restore the picture; the current diagram stays.
    if (TabControl1->currentIndex() == 1)
        PictureBlanked = true;
    else if (TabControl1->currentIndex() == 0)
        PictureBlanked = false;
    else
        return;
    PictureLayer->setVisible(!PictureBlanked);
    RepaintDiagram();
    ImageMain->update();
}

bool TFormMain::DiagramShown() const { return CurDiagram && !PictureBlanked; }

void TFormMain::RepaintDiagram()
{
    if (!CurDiagram)
        return;
    // When blanked, the canvas is cleared instead of redrawn.
    if (PictureBlanked)
        CurDiagram->ClearCanvas();
    else
        CurDiagram->Redraw();
}

void TFormMain::FormResize()
{
    // The picture layer always covers the whole image. Before FormCreate there is no canvas to
    // resize.
    PictureLayer->setGeometry(ImageMain->rect());
    if (!Canvas)
        return;
    Canvas->SetSize(std::max(ImageMain->width(), 1), std::max(ImageMain->height(), 1));
    RepaintDiagram();
}

void TFormMain::StatusBar1DblClick() { MenuItem47Click(); }

namespace {

// The diagram's code of a Qt key: this program's own key code, by table;
// 0 (none) for every key the table lacks. Qt's own codes must never reach the
// diagram: Key_Period is 46 there, the Delete code.
struct TKeyCodeRange {
    int FirstQtKey;
    int LastQtKey;
    uint16_t FirstCode;
};

// Worked examples: Key_C is Key_A + 2, so it maps to 65 + 2 = 67. Key_F5 maps to 112 + 4 = 116.
// Key_Period is in no range and gives 0. Each range relies on Qt's codes being consecutive within
// it.
constexpr TKeyCodeRange KeyCodes[] = {
    {Qt::Key_Backspace, Qt::Key_Backspace, 8},
    {Qt::Key_Tab, Qt::Key_Tab, 9},
    {Qt::Key_Backtab, Qt::Key_Backtab, 9},
    {Qt::Key_Return, Qt::Key_Return, 13},
    {Qt::Key_Enter, Qt::Key_Enter, 13},
    {Qt::Key_Shift, Qt::Key_Shift, 16},
    {Qt::Key_Control, Qt::Key_Control, 17},
    {Qt::Key_Alt, Qt::Key_Alt, 18},
    {Qt::Key_Pause, Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, Qt::Key_Escape, 27},
    {Qt::Key_Space, Qt::Key_Space, 32},
    {Qt::Key_PageUp, Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, Qt::Key_PageDown, 34},
    {Qt::Key_End, Qt::Key_End, 35},
    {Qt::Key_Home, Qt::Key_Home, 36},
    {Qt::Key_Left, Qt::Key_Left, 37},
    {Qt::Key_Up, Qt::Key_Up, 38},
    {Qt::Key_Right, Qt::Key_Right, 39},
    {Qt::Key_Down, Qt::Key_Down, 40},
    {Qt::Key_Print, Qt::Key_Print, 44},
    {Qt::Key_Insert, Qt::Key_Insert, 45},
    {Qt::Key_Delete, Qt::Key_Delete, 46},
    {Qt::Key_0, Qt::Key_9, 48},
    {Qt::Key_A, Qt::Key_Z, 65},
    {Qt::Key_Meta, Qt::Key_Meta, 91},
    {Qt::Key_Menu, Qt::Key_Menu, 93},
    {Qt::Key_F1, Qt::Key_F24, 112},
    {Qt::Key_NumLock, Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, Qt::Key_ScrollLock, 145},
};

// The first range containing the key wins. The code is FirstCode plus the key's offset from
// FirstQtKey.
uint16_t DiagramKeyCode(int QtKey)
{
    for (const TKeyCodeRange &Range : KeyCodes)
        if (QtKey >= Range.FirstQtKey && QtKey <= Range.LastQtKey)
            return uint16_t(Range.FirstCode + (QtKey - Range.FirstQtKey));
    return 0;
}

} // namespace

bool TFormMain::eventFilter(QObject *Watched, QEvent *Event)
{
    auto *target = qobject_cast<QWidget *>(Watched);
    // A double-click anywhere in the status bar opens the about window and is consumed.
    if (Event->type() == QEvent::MouseButtonDblClick && target &&
        (target == statusBar() || statusBar()->isAncestorOf(target))) {
        Guarded([this] { StatusBar1DblClick(); });
        return true;
    }
    if (Event->type() == QEvent::KeyPress) {
        auto *widget = qobject_cast<QWidget *>(Watched);
        // Only keys of this window and its controls, seen once (at the focus widget).
        if (widget && widget->window() == this && widget == QApplication::focusWidget()) {
            const int key = DiagramKeyCode(static_cast<QKeyEvent *>(Event)->key());
            Guarded([&] { FormKeyDown(key); });
            // The image is repainted after every key, whatever the diagram did with it.
            ImageMain->update();
        }
    }
    // Key presses are passed on, so the focused control still receives them.
    return QMainWindow::eventFilter(Watched, Event);
}

void TFormMain::changeEvent(QEvent *Event)
{
    QMainWindow::changeEvent(Event);
    // Checked on each activation of the main window. FormActivate clears IniFound, so the title
    // page opens once.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow())
        Guarded([this] { FormActivate(); });
}
