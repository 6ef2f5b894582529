#include "uRunWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <vector>

#include "fMain.h"
#include "uDialogs.h"
#include "uFormKit.h"
#include "uKDSCore.h"
#include "uRunEngine.h"

TMillisecondClock RunWindowClock = [] {
    using namespace std::chrono;
    return int64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
};

TLinkLabel::TLinkLabel(const QString &Text, QWidget *Parent) : QLabel(Text, Parent)
{
    setTextFormat(Qt::PlainText);
    setStyleSheet("color: blue; text-decoration: underline;");
    setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::mousePressEvent(QMouseEvent *Event)
{
    Pressed = Event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(Event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *Event)
{
    const bool Click = Pressed && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
    Pressed = false;
    if (Click)
        emit clicked();
    QLabel::mouseReleaseEvent(Event);
}

namespace {

// The run-time windows in the order they were last shown or activated, the
// topmost last; those never shown at the bottom.
std::vector<TRunWindowBase *> &StackOrder()
{
    static std::vector<TRunWindowBase *> Order;
    return Order;
}

// A countdown started before its window is shown belongs to the next showing.
constexpr uint64_t NextShowing = UINT64_MAX;

// What begins a click or a key on a control; a release completes only what
// its press began.
bool IsInput(const QEvent &Event)
{
    switch (Event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        return true;
    default:
        return false;
    }
}

bool IsEnter(int Key) { return Key == Qt::Key_Return || Key == Qt::Key_Enter; }

} // namespace

TRunWindowBase::TRunWindowBase(QWidget *Parent) : TToolWindow(Parent)
{
    StackOrder().insert(StackOrder().begin(), this);
    TKeyboardOwner::Install();
}

// Hidden while still a run-time window: hidden by the toolkit's destruction,
// as a plain dialog by then, it would pass for a dialog of the program closing.
TRunWindowBase::~TRunWindowBase()
{
    hide();
    std::erase(StackOrder(), this);
}

TRunWindowBase *TRunWindowBase::Topmost(const TRunWindowBase *Except)
{
    const auto &Order = StackOrder();
    for (auto It = Order.rbegin(); It != Order.rend(); ++It)
        if ((*It)->isVisible() && *It != Except)
            return *It;
    return nullptr;
}

// One left open would refuse the toolkit's closing of every window, which
// then keeps the program running without its main window.
void TRunWindowBase::HideAll()
{
    for (TRunWindowBase *Window : StackOrder()) {
        Window->Pending = false;
        Window->StopWaitingForModal();
        Window->hide();
    }
}

// A countdown left running would end the wait of nothing, and a feedback
// wait would read its tag from a server entry of the next project.
void TRunWindowBase::CloseUnanswered()
{
    for (TRunWindowBase *Window : StackOrder())
        Window->StopCountdown();
    HideAll();
}

void TRunWindowBase::BringToTop()
{
    std::erase(StackOrder(), this);
    StackOrder().push_back(this);
}

// Activated by the desktop (the operator clicked it), the window takes the
// keyboard as much as when it takes it itself: the click that brought it
// forward, or a second one, is no answer.
bool TRunWindowBase::event(QEvent *Event)
{
    if (Event->type() == QEvent::WindowActivate) {
        BringToTop();
        AnswersFrom = std::max(AnswersFrom, KeyboardTakenAt());
    }
    return TToolWindow::event(Event);
}

int64_t TRunWindowBase::KeyboardTakenAt()
{
    return RunWindowClock() + QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

void TRunWindowBase::ShowForRun()
{
    Showing = BeginShowing();
    if (CountingFor == NextShowing)
        CountingFor = Showing;
    Pending = true;
    AppearWhenFree();
}

void TRunWindowBase::AppearWhenFree()
{
    if (!Pending)
        return;
    StopWaitingForModal();
    if (QWidget *Modal = QApplication::activeModalWidget()) {
        ModalWindow = Modal;
        Modal->installEventFilter(this);
        return;
    }
    Pending = false;
    Appear();
}

void TRunWindowBase::StopWaitingForModal()
{
    if (ModalWindow)
        ModalWindow->removeEventFilter(this);
    ModalWindow = nullptr;
}

// Once the modal window has closed, another may be open (the one it was
// opened over): the window waits for that one in turn. The other objects
// watched are the window's own controls.
bool TRunWindowBase::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ModalWindow) {
        if (Event->type() == QEvent::Hide)
            QMetaObject::invokeMethod(this, [this] { AppearOnceModalClosed(); }, Qt::QueuedConnection);
    } else if (IsInput(*Event) && JustAppeared()) {
        return true;
    }
    return TToolWindow::eventFilter(Watched, Event);
}

void TRunWindowBase::TakeNoEarlyInput(QWidget *Control) { Control->installEventFilter(this); }

// A window that waits for the operator to come back has not been seen: what
// reaches it meanwhile was meant for something else.
bool TRunWindowBase::JustAppeared() const { return WaitsForOperator || RunWindowClock() < AnswersFrom; }

// Enter presses the default button, which the key would reach unseen. A key
// held down never gets here (TKeyboardOwner).
void TRunWindowBase::keyPressEvent(QKeyEvent *Event)
{
    if (IsEnter(Event->key()) && JustAppeared()) {
        Event->accept();
        return;
    }
    TToolWindow::keyPressEvent(Event);
}

// The title bar's close button and Alt+F4 hide the window only when something
// else ends the wait: its own countdown, or nothing at all for the delay
// window, which has no button. Hidden while only "Далее" could end it, the
// window would leave the run waiting on nothing.
void TRunWindowBase::closeEvent(QCloseEvent *Event)
{
    if (NextButton && !(CountdownRunning() && CountdownEndsThisShowing())) {
        Event->ignore();
        return;
    }
    TToolWindow::closeEvent(Event);
}

// The question answered may have closed the main window ("Закрыть
// программу?"): the window then stays unshown. Shown now, it would stand
// alone for a run that is freed, and keep the program from ending.
void TRunWindowBase::AppearOnceModalClosed()
{
    if (FormMain && !FormMain->isVisible()) {
        Pending = false;
        StopWaitingForModal();
        return;
    }
    AppearWhenFree();
}

// Placed by its client area, so that it does not shift between showings; a
// window widened for its contents stays on the screen. The keyboard is taken
// where TKeyboardOwner gives it: what the operator types in another program
// or in a dialog of this one is meant for that. The window then asks for
// attention as the desktop offers; shown while another program has the
// keyboard, it takes nothing until the operator is back.
void TRunWindowBase::Appear()
{
    if (FormMain)
        CentreOn(*this, *FormMain);
    WaitsForOperator = !TKeyboardOwner::ProgramHasTheKeyboard();
    const bool TakesIt = !WaitsForOperator && !TKeyboardOwner::DialogHasTheKeyboard();
    setAttribute(Qt::WA_ShowWithoutActivating, !TakesIt);
    show();
    BringToTop();
    if (TakesIt) {
        raise();
        TakeKeyboard();
    } else {
        TKeyboardOwner::KeepDialogsAbove();
        TKeyboardOwner::AskForAttention(*this);
    }
}

// Shown modelessly, the window would leave the keyboard where it was: a
// number typed for it would be lost, and a blank would press a button of the
// main window. A dialog of the program shown stays above it.
void TRunWindowBase::TakeKeyboard()
{
    WaitsForOperator = false;
    FocusFirstControl();
    TKeyboardOwner::Activate(*this);
    TKeyboardOwner::KeepDialogsAbove();
    AnswersFrom = KeyboardTakenAt();
}

// Enter presses "Далее" from any control; with "Далее" focused a blank does
// too, both held back for the double-click interval like a click.
void TRunWindowBase::FocusFirstControl()
{
    if (NextButton)
        NextButton->setFocus(Qt::ActiveWindowFocusReason);
    else
        setFocus(Qt::ActiveWindowFocusReason);
}

void TRunWindowBase::ResumeRun()
{
    if (EndShowing(Showing) && StepFlag)
        StepFlag->Set(11);
    // A countdown that ran out while the window still waited to appear.
    Pending = false;
    StopWaitingForModal();
    TKeyboardOwner::HandOn(*this);
    hide();
}

void TRunWindowBase::BeginCountdown() { CountingFor = NextShowing; }

bool TRunWindowBase::RunWaitsForThisShowing() const { return RunWaitsFor(Showing); }

bool TRunWindowBase::CountdownEndsThisShowing() const
{
    return CountingFor == Showing || CountingFor == NextShowing;
}

void TRunWindowBase::ResumeAfterCountdown()
{
    if (CountdownEndsThisShowing())
        ResumeRun();
}

QPushButton *TRunWindowBase::NewNextButton()
{
    NextButton = new QPushButton("Далее", this);
    NextButton->setDefault(true);
    NextButton->setAutoDefault(true);
    TakeNoEarlyInput(NextButton);
    return NextButton;
}

void TRunWindowBase::LayOut(QWidget *Body, QWidget *Link, QWidget *Button)
{
    auto *Column = new QVBoxLayout(this);
    Column->addWidget(Body, 1);
    auto *Row = new QHBoxLayout;
    Row->addWidget(Link);
    Row->addStretch(1);
    Row->addWidget(Button);
    Column->addLayout(Row);
}
