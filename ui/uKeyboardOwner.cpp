#include "uKeyboardOwner.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWindow>

#ifdef DEVAVEZ_XCB
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "fMain.h"
#include "uRunWindow.h"

namespace {

// The toolkit calls the program inactive only a moment after the desktop
// gave the keyboard to another program: a window appearing meanwhile would
// take it from there. Where the desktop is X, its own answer counts.
#ifdef DEVAVEZ_XCB
// The toolkit's own connection to X, none off X.
xcb_connection_t *XConnection()
{
    auto *X11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return X11 ? X11->connection() : nullptr;
}

bool XFocusWithAnotherProgram(bool &Known)
{
    Known = false;
    xcb_connection_t *Connection = XConnection();
    if (!Connection)
        return false;
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> Reply(
        xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr), &free);
    if (!Reply)
        return false;
    Known = true;
    // None, the pointer's window or the root: the keyboard fell back from a
    // window that went away, one of this program's often; no other program
    // has it.
    const xcb_window_t Focus = Reply->focus;
    if (Focus == XCB_NONE || Focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    for (auto Roots = xcb_setup_roots_iterator(xcb_get_setup(Connection)); Roots.rem; xcb_screen_next(&Roots))
        if (Roots.data->root == Focus)
            return false;
    for (const QWindow *Window : QGuiApplication::allWindows())
        if (Window->handle() && Window->winId() == Focus)
            return false;
    return true;
}

xcb_atom_t Atom(xcb_connection_t *Connection, const char *Name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> Reply(
        xcb_intern_atom_reply(Connection, xcb_intern_atom(Connection, false, uint16_t(strlen(Name)), Name), nullptr),
        &free);
    return Reply ? Reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A request to the window manager, as the desktop's standard has it: sent
// to the root window on the toolkit's connection, after the window's mapping,
// it reaches the manager once the window is its own. False when it could not
// be sent.
bool XAskWindowManager(const QWidget &Window, const char *Request, std::initializer_list<uint32_t> Data)
{
    xcb_connection_t *Connection = XConnection();
    const xcb_atom_t Type = Connection ? Atom(Connection, Request) : xcb_atom_t(XCB_ATOM_NONE);
    const xcb_screen_t *Screen = Connection ? xcb_setup_roots_iterator(xcb_get_setup(Connection)).data : nullptr;
    if (Type == XCB_ATOM_NONE || !Screen)
        return false;
    xcb_client_message_event_t Event{};
    Event.response_type = XCB_CLIENT_MESSAGE;
    Event.format = 32;
    Event.window = xcb_window_t(Window.winId());
    Event.type = Type;
    std::copy(Data.begin(), Data.end(), Event.data.data32);
    xcb_send_event(Connection, false, Screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&Event));
    xcb_flush(Connection);
    return true;
}

const uint32_t FromAnApplication = 1;

bool XAskForAttention(const QWidget &Window)
{
    xcb_connection_t *Connection = XConnection();
    const xcb_atom_t Attention =
        Connection ? Atom(Connection, "_NET_WM_STATE_DEMANDS_ATTENTION") : xcb_atom_t(XCB_ATOM_NONE);
    const uint32_t Add = 1;
    return Attention != XCB_ATOM_NONE &&
           XAskWindowManager(Window, "_NET_WM_STATE", {Add, Attention, 0, FromAnApplication});
}

// Asked with the time of the operator's last input to the program, not the
// toolkit's latest time: a manager that prevents focus stealing then refuses
// it once he has gone to another program meanwhile, and has the window ask
// for attention instead.
bool XActivate(const QWidget &Window, uint32_t LastInput)
{
    if (LastInput == 0)
        return false;
    const QWidget *Current = QApplication::activeWindow();
    return XAskWindowManager(Window, "_NET_ACTIVE_WINDOW",
                             {FromAnApplication, LastInput, Current ? uint32_t(Current->winId()) : 0});
}
#endif

// The server's time of the operator's last key or click in the program.
uint32_t LastInputTime = 0;

} // namespace

void TKeyboardOwner::Activate(QWidget &Window)
{
#ifdef DEVAVEZ_XCB
    if (XActivate(Window, LastInputTime))
        return;
#endif
    Window.activateWindow();
}

// The toolkit asks for none while it takes the program for active, which it
// learns a moment late, or while the main window is: a window shown right
// after the operator left would ask for nothing.
void TKeyboardOwner::AskForAttention(QWidget &Window)
{
#ifdef DEVAVEZ_XCB
    if (XAskForAttention(Window))
        return;
#endif
    QApplication::alert(&Window);
}

TKeyboardElsewhere KeyboardWithAnotherProgram = [] {
#ifdef DEVAVEZ_XCB
    bool Known = false;
    const bool Elsewhere = XFocusWithAnotherProgram(Known);
    if (Known)
        return Elsewhere;
#endif
    return QGuiApplication::applicationState() != Qt::ApplicationActive;
};

bool IsProgramsDialog(const QWidget &Window)
{
    return Window.isWindow() && qobject_cast<const QDialog *>(&Window) && !qobject_cast<const TToolWindow *>(&Window);
}

void THeldKeys::Released(int Key, uint64_t Timestamp)
{
    LastReleased = Key;
    LastReleaseTime = Timestamp;
}

// Events the program makes itself carry no time: a press of the same key
// after such a release is one of its own, not the keyboard's.
bool THeldKeys::Pressed(int Key, uint64_t Timestamp, bool FlaggedRepeat, QWidget *Window)
{
    const bool Fresh = !FlaggedRepeat && !(Timestamp != 0 && Key == LastReleased && Timestamp == LastReleaseTime);
    if (Fresh)
        FirstPressedIn[Key] = Window;
    return Fresh;
}

QWidget *THeldKeys::PressedIn(int Key) const
{
    const auto It = FirstPressedIn.find(Key);
    return It == FirstPressedIn.end() ? nullptr : It->second.data();
}

namespace {

QPointer<TKeyboardOwner> Owner;

bool IsAnswerKey(int Key) { return Key == Qt::Key_Return || Key == Qt::Key_Enter || Key == Qt::Key_Space; }

// Marks a dialog kept above the run-time windows for one showing: shown
// again with none open, it is an ordinary window.
const char *const KeptAbove = "devavezKeptAboveRunWindows";

void SetStaysOnTop(QWidget &Window, bool On)
{
    Window.overrideWindowFlags(On ? Window.windowFlags() | Qt::WindowStaysOnTopHint
                                  : Window.windowFlags() & ~Qt::WindowStaysOnTopHint);
    if (QWindow *Handle = Window.windowHandle())
        Handle->setFlags(Window.windowFlags());
}

// In the layer of the run-time windows, which stay on top: below them, it
// could not be seen.
void KeepAbove(QWidget &Dialog)
{
    if (Dialog.windowFlags() & Qt::WindowStaysOnTopHint)
        return;
    Dialog.setProperty(KeptAbove, true);
    SetStaysOnTop(Dialog, true);
}

void KeepAboveNoLonger(QWidget &Dialog)
{
    if (!Dialog.property(KeptAbove).toBool())
        return;
    Dialog.setProperty(KeptAbove, false);
    SetStaysOnTop(Dialog, false);
}

} // namespace

void TKeyboardOwner::Install()
{
    if (Owner || !qApp)
        return;
    Owner = new TKeyboardOwner(qApp);
    qApp->installEventFilter(Owner);
}

bool TKeyboardOwner::ProgramHasTheKeyboard() { return !KeyboardWithAnotherProgram(); }

bool TKeyboardOwner::DialogHasTheKeyboard()
{
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return true;
    const QWidget *Active = QApplication::activeWindow();
    return (Active && Active->isVisible() && IsProgramsDialog(*Active)) || OpenDialog();
}

// A report the program opens beside a window (a failed read) is no dialog
// the operator opened: it leaves the keyboard where it is.
QWidget *TKeyboardOwner::OpenDialog()
{
    auto opened = [](const QWidget *Window) {
        return Window && Window->isVisible() && IsProgramsDialog(*Window) &&
               !(qobject_cast<const QMessageBox *>(Window) && !Window->isModal());
    };
    if (QWidget *Active = QApplication::activeWindow(); opened(Active))
        return Active;
    for (QWidget *Window : QApplication::topLevelWidgets())
        if (opened(Window))
            return Window;
    return nullptr;
}

// Activated is the window the desktop activated, none when a dialog closed:
// that one had the keyboard, whatever window the desktop activates next,
// and the waiting window takes it back. A run-time window the operator
// activates keeps the keyboard, a dialog open or not: what he types next is
// meant for it.
void TKeyboardOwner::Reconsider(QWidget *Activated, bool DialogClosed)
{
    if (!ProgramHasTheKeyboard() || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    TRunWindowBase *Top = TRunWindowBase::Topmost();
    if (!Top)
        return;
    if (auto *Run = qobject_cast<TRunWindowBase *>(Activated)) {
        if (Run->WaitsForOperator)
            Run->TakeKeyboard();
        return;
    }
    if (Activated && IsProgramsDialog(*Activated))
        return;
    if (QWidget *Dialog = OpenDialog()) {
        if (QApplication::activeWindow() != Dialog) {
            Dialog->activateWindow();
            Dialog->raise();
        }
        return;
    }
    if (DialogClosed || QApplication::activeWindow() != Top || Top->WaitsForOperator)
        Top->TakeKeyboard();
}

// Queued: it activates another window, which is no business of an
// activation or a hiding under way.
void TKeyboardOwner::ReconsiderLater(QWidget *Activated, bool DialogClosed)
{
    QMetaObject::invokeMethod(
        this, [Window = QPointer<QWidget>(Activated), DialogClosed] { Reconsider(Window.data(), DialogClosed); },
        Qt::QueuedConnection);
}

// Activated first and hidden after, so that the desktop never has to choose
// where the keyboard goes: it would give it to another program as readily
// as to the main window. The desktop is asked too: a window whose countdown
// runs out just as the operator goes to another program is still the active
// one for the toolkit, which has not yet heard of the switch.
void TKeyboardOwner::HandOn(const TRunWindowBase &Answered)
{
    if (QApplication::activeWindow() != &Answered || !ProgramHasTheKeyboard())
        return;
    if (TRunWindowBase *Next = TRunWindowBase::Topmost(&Answered))
        Next->TakeKeyboard();
    else if (FormMain && FormMain->isVisible())
        FormMain->activateWindow();
}

void TKeyboardOwner::KeepDialogsAbove()
{
    for (QWidget *Window : QApplication::topLevelWidgets())
        if (Window->isVisible() && IsProgramsDialog(*Window)) {
            KeepAbove(*Window);
            Window->raise();
        }
}

bool TKeyboardOwner::eventFilter(QObject *Watched, QEvent *Event)
{
    if (!Watched->isWidgetType())
        return false;
    auto *Widget = static_cast<QWidget *>(Watched);
    switch (Event->type()) {
    case QEvent::KeyRelease: {
        const auto *Key = static_cast<QKeyEvent *>(Event);
        Keys.Released(Key->key(), Key->timestamp());
        return false;
    }
    case QEvent::MouseButtonPress:
        if (const auto Time = static_cast<QInputEvent *>(Event)->timestamp())
            LastInputTime = uint32_t(Time);
        return false;
    case QEvent::KeyPress: {
        const auto *Key = static_cast<QKeyEvent *>(Event);
        if (Key->timestamp())
            LastInputTime = uint32_t(Key->timestamp());
        QWidget *Window = Widget->window();
        const bool Fresh = Keys.Pressed(Key->key(), Key->timestamp(), Key->isAutoRepeat(), Window);
        if (Fresh || !qobject_cast<TRunWindowBase *>(Window))
            return false;
        // Held down: never an answer, and nothing for a window it was not
        // pressed in.
        return IsAnswerKey(Key->key()) || Keys.PressedIn(Key->key()) != Window;
    }
    case QEvent::Show:
        // Once shown: changed while it is being shown, the toolkit would
        // make the window anew on X, under another id.
        if (IsProgramsDialog(*Widget) && TRunWindowBase::Topmost())
            QMetaObject::invokeMethod(
                Widget,
                [Widget] {
                    if (Widget->isVisible())
                        KeepAbove(*Widget);
                },
                Qt::QueuedConnection);
        return false;
    case QEvent::Hide:
        if (Widget->isWindow() && (IsProgramsDialog(*Widget) || Widget == QApplication::activePopupWidget() ||
                                   Widget->windowType() == Qt::Popup)) {
            KeepAboveNoLonger(*Widget);
            ReconsiderLater(nullptr, true);
        }
        return false;
    case QEvent::WindowActivate:
        if (Widget->isWindow())
            ReconsiderLater(Widget, false);
        return false;
    default:
        return false;
    }
}
