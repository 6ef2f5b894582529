#pragma once
// The main window: the diagram image, the diagram tabs, the message pane of
// the run trace, the command buttons and menus, the status bar and the login
// label. Its creation performs the start-up of the system.
#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <string>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTabBar;
class QToolBar;
class QTimer;
class QToolButton;
class TMainUI;
class TQtCanvas;
class TImageWidget;
class TLoginControl;
class TLoginLabel;

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMain(QWidget *Parent = nullptr);
    ~TFormMain() override;

    // Appends one line to the message pane.
    void AddMessage(const std::string &Text);

    // Handlers of the window.
    void FormCreate();
    bool FormCloseQuery();
    void FormDestroy();
    void ImageMainMouseDown(int X, int Y);
    void ImageMainMouseMove(int X, int Y);
    void ImageMainMouseUp(int X, int Y);
    void ImageMainMouseEnter();
    void ImageMainMouseLeave();
    void FormKeyDown(int Key);
    void TabControl1Change();
    void FormResize();
    void StatusBar1DblClick();
    // The current diagram, or the blank a tab asked for.
    void RepaintDiagram();

    // Commands.
    void BitBtn4Click();
    void BitBtn1Click();
    void BitBtn6Click();
    void BitBtn11Click();
    void BitBtn12Click();
    void MenuItem47Click();
    void MenuItem50Click();
    void ImageMainResize() {}
    void MenuItem2Click() {}
    void MenuItem11Click() {}
    void FormActivate();
    void BitBtn10Click();
    void MenuItem4Click();
    void BitBtn5Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn9Click();
    void ImageMainDblClick();
    void MenuItem6Click();

    // Components, under the names the handlers use.
    QWidget *Panel3 = nullptr;
    QPushButton *BitBtn4 = nullptr, *BitBtn10 = nullptr, *BitBtn5 = nullptr, *BitBtn6 = nullptr,
                *BitBtn11 = nullptr, *BitBtn1 = nullptr, *BitBtn7 = nullptr, *BitBtn8 = nullptr,
                *BitBtn9 = nullptr, *BitBtn12 = nullptr;
    QLabel *Label1 = nullptr;
    QWidget *Panel1 = nullptr;
    TImageWidget *ImageMain = nullptr;
    QWidget *PictureLayer = nullptr; // over ImageMain: the picture blocks' pictures
    QTabBar *TabControl1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QSplitter *Splitter1 = nullptr;
    QWidget *PanelMain = nullptr;
    QLabel *Panel2 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QLabel *StatusPanel0 = nullptr, *StatusPanel1 = nullptr;
    QMenu *MenuFile = nullptr, *MenuProject = nullptr, *MenuBlocks = nullptr, *MenuAbout = nullptr;

    // Drives the step scheduler every 100 ms for as long as the program runs.
    QTimer *StepTimer = nullptr;

protected:
    void changeEvent(QEvent *Event) override;
    void closeEvent(QCloseEvent *) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void CreateTopBar();
    void CreateClientArea();
    void CreateStatusBar();
    void CreateMenus();
    void CreateBlockMenu();
    void CreateToolBar();
    QPushButton *AddBarButton(const char *Name, const char *Hint, int Icon);
    void ConnectCommands();
    // Saves the project under FileName with its extension made ".json"; the
    // file written becomes the project's file.
    void SaveProjectAs(const std::string &FileName);
    // Whether the current diagram is on screen, and so takes the pointer and
    // the keys: not while a tab has blanked the picture.
    bool DiagramShown() const;

    std::unique_ptr<TMainUI> CoreSide;
    std::unique_ptr<TQtCanvas> Canvas;         // the diagram image every diagram draws on
    std::unique_ptr<TLoginLabel> LoginLabel;   // Label1 as the user base sees it
    bool PictureBlanked = false;               // by a tab other than the diagram's own
};

extern TFormMain *FormMain;

// The built-in accounts and their roles, registered at every start.
extern int32_t UserOperator, UserEngineer;
extern uint32_t RoleOperator, RoleEngineer;
// The user-base steps of the start-up: the user base on LoginControl, the
// built-in roles and accounts (an account that exists keeps its password; a
// user database that has an accounts file gets no new ones, so a deleted one
// stays deleted), and "Operator" offered at the first login.
void StartUserBase(TLoginControl *LoginControl);
// Whether the logged-in user holds the operator role.
bool IsOperator();

// Whether the settings command may open the dialog: always.
bool CanOpenSettings();

// The version text "1.11121".
std::string GetVersionText();
// The run trace's line in the message pane (nothing while there is no main window).
void AddMessage(const std::string &Text);
// Repaints the current diagram where the main window shows it; while a tab
// blanks it there, the picture stays blank.
void RepaintCurrentDiagram();
