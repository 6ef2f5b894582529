#include "uRunWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <vector>

#include "fMain.h"
#include "uDialogs.h"
#include "uKDSCore.h"
#include "uRunEngine.h"

TLinkLabel::TLinkLabel(const QString &Text, QWidget *Parent) : QLabel(Text, Parent)
{
    setTextFormat(Qt::PlainText);
    setStyleSheet("color: blue; text-decoration: underline;");
    setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(Event);
}

namespace {

// The run-time windows in the order they were last shown or activated, the
// topmost last.
std::vector<TRunWindowBase *> &StackOrder()
{
    static std::vector<TRunWindowBase *> Order;
    return Order;
}

// A countdown started before its window is shown belongs to the next showing.
constexpr uint64_t NextShowing = UINT64_MAX;

} // namespace

TRunWindowBase::TRunWindowBase(QWidget *Parent) : TToolWindow(Parent) {}

TRunWindowBase::~TRunWindowBase() { std::erase(StackOrder(), this); }

TRunWindowBase *TRunWindowBase::Topmost()
{
    const auto &Order = StackOrder();
    for (auto It = Order.rbegin(); It != Order.rend(); ++It)
        if ((*It)->isVisible())
            return *It;
    return nullptr;
}

void TRunWindowBase::BringToTop()
{
    std::erase(StackOrder(), this);
    StackOrder().push_back(this);
}

bool TRunWindowBase::event(QEvent *Event)
{
    if (Event->type() == QEvent::WindowActivate)
        BringToTop();
    return TToolWindow::event(Event);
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
// opened over): the window waits for that one in turn.
bool TRunWindowBase::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ModalWindow && Event->type() == QEvent::Hide)
        QMetaObject::invokeMethod(this, [this] { AppearOnceModalClosed(); }, Qt::QueuedConnection);
    return TToolWindow::eventFilter(Watched, Event);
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

void TRunWindowBase::Appear()
{
    if (FormMain) {
        QRect Frame = frameGeometry();
        Frame.moveCenter(FormMain->frameGeometry().center());
        move(Frame.topLeft());
    }
    show();
    raise();
    BringToTop();
}

void TRunWindowBase::ResumeRun()
{
    if (EndShowing(Showing) && StepFlag)
        StepFlag->Set(11);
    // A countdown that ran out while the window still waited to appear.
    Pending = false;
    StopWaitingForModal();
    hide();
}

void TRunWindowBase::BeginCountdown() { CountingFor = NextShowing; }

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
