#pragma once
// What the four run-time windows share: a tool window (uToolWindow.h) that
// is centred on the main window when shown; the blue "Ссылка" label that
// opens the running block's document; and the way a window ends its wait.
#include <QLabel>
#include <QPointer>

#include <cstdint>
#include <functional>

#include "uKeyboardOwner.h"
#include "uToolWindow.h"

class QPushButton;

// The run-time windows' clock, in milliseconds; tests drive it.
using TMillisecondClock = std::function<int64_t()>;
extern TMillisecondClock RunWindowClock;

// A label that reports a click, drawn as a link.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    TLinkLabel(const QString &Text, QWidget *Parent);

signals:
    void clicked();

protected:
    // A click is a press and a release on the label: a release alone (the
    // press went to no one) is none.
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    bool Pressed = false;
};

class TRunWindowBase : public TToolWindow {
    Q_OBJECT
public:
    explicit TRunWindowBase(QWidget *Parent = nullptr);
    ~TRunWindowBase() override;

    // Shows the window for the run in progress: a new showing, the one the
    // run now waits for. While a modal window is open (a question the run
    // went on behind), the window appears when it has closed: it could not
    // be used before, and over the modal window it would hide it.
    void ShowForRun();
    // Ends the wait: one step after the block delay is asked for, when the run
    // still waits for this showing, and the window hides. A window the run
    // has meanwhile moved past only hides.
    void ResumeRun();

    // The run-time window shown last or activated last that is still
    // visible, Except aside; none while all are hidden. Boxes opened
    // meanwhile belong to it.
    static TRunWindowBase *Topmost(const TRunWindowBase *Except = nullptr);
    // Hides every run-time window, those waiting to appear included: the
    // program ends with its main window, whatever its run waits for.
    static void HideAll();
    // Hides every run-time window as HideAll does, their countdowns stopped
    // first: the run they were shown for is gone with its project, and
    // nothing of theirs may reach the next one.
    static void CloseUnanswered();

    friend class TKeyboardOwner;

protected:
    // The message and delay windows' countdowns. A countdown belongs to the
    // showing it was started for (the one that follows when the window is not
    // shown yet): when it runs out after the window was shown again without a
    // countdown of its own, it ends quietly, and the newer showing keeps
    // waiting for its operator.
    void BeginCountdown();
    void ResumeAfterCountdown();
    // The countdown of the message window runs (feedback wait included).
    virtual bool CountdownRunning() const { return false; }
    // Stops the window's countdown, if any, without ending a wait.
    virtual void StopCountdown() {}
    // Shown for the run but not yet seen: a modal window is open. The
    // countdowns start once the window appears.
    bool WaitsToAppear() const { return Pending; }
    // The run, running or paused, still waits for this showing.
    bool RunWaitsForThisShowing() const;
    // The control that takes the keyboard when the window appears: "Далее",
    // else the window itself.
    virtual void FocusFirstControl();
    // "Ссылка" and "Далее" (the default button); a click runs Action, and an
    // error that escapes it is shown in the error dialog. For the toolkit's
    // double-click interval after the window appears they take no click and
    // no key, and the window takes no Enter: the second click of a
    // double-click on the window before, or a second Enter, would answer this
    // one unread.
    template <class F>
    TLinkLabel *MakeLinkLabel(F Action);
    template <class F>
    QPushButton *MakeNextButton(F Action);
    // Body over a row with the link at the left and the button at the right.
    void LayOut(QWidget *Body, QWidget *Link, QWidget *Button);
    // The control takes no click and no key while the window has only just
    // appeared.
    void TakeNoEarlyInput(QWidget *Control);

    bool event(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    // The window manager's close leaves open a window that only "Далее" can
    // end the wait of.
    void closeEvent(QCloseEvent *Event) override;

private:
    QPushButton *NewNextButton();
    bool JustAppeared() const;
    // The clock's time from which a window taking the keyboard now takes input.
    static int64_t KeyboardTakenAt();
    bool CountdownEndsThisShowing() const;
    void BringToTop();
    // Shows the window now, or once no modal window is open.
    void AppearWhenFree();
    void AppearOnceModalClosed();
    void Appear();
    void StopWaitingForModal();
    // Focus on the first control, the window active, and the double-click
    // interval counted from now. Who calls it is decided by TKeyboardOwner.
    void TakeKeyboard();

    bool Pending = false;          // shown for the run, waiting for the modal window to close
    QPointer<QWidget> ModalWindow; // the modal window it waits for

    bool WaitsForOperator = false; // appeared while another program had the keyboard

    uint64_t Showing = 0;
    uint64_t CountingFor = 0;

    QPushButton *NextButton = nullptr;
    int64_t AnswersFrom = INT64_MIN; // RunWindowClock's time from which input is taken
};

#include <QPushButton>

#include "uDialogs.h"

template <class F>
TLinkLabel *TRunWindowBase::MakeLinkLabel(F Action)
{
    auto *Label = new TLinkLabel("Ссылка", this);
    TakeNoEarlyInput(Label);
    connect(Label, &TLinkLabel::clicked, this, [Action] { Guarded(Action); });
    return Label;
}

template <class F>
QPushButton *TRunWindowBase::MakeNextButton(F Action)
{
    QPushButton *Button = NewNextButton();
    connect(Button, &QPushButton::clicked, this, [Action] { Guarded(Action); });
    return Button;
}
