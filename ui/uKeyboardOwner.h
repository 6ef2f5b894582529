#pragma once
// Who has the keyboard while a run waits for its operator, decided in one
// place. The rule:
// - While a run-time window waits and the program has the keyboard, it goes
//   to the topmost waiting run-time window, whichever window of the program
//   the desktop activated, except while a dialog of the program is open (a
//   modal one, a menu, a dialog the operator opened): that one has it and
//   stays above the run-time windows. A run-time window the operator clicks
//   takes it all the same.
// - An answer keeps the keyboard in the program: the next waiting window
//   takes it, else the main window.
// - A window that appears while another program has the keyboard leaves it
//   there, asks for attention and takes nothing until the operator is back.
// - A key answers only when freshly pressed; a key held down reaches no
//   run-time window but the one it was first pressed in, and Enter or a
//   blank held there answers nothing more.
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>

class QKeyEvent;
class QWidget;
class TRunWindowBase;

// Whether another program has the keyboard, the desktop being asked at that
// moment; tests stand in for it.
using TKeyboardElsewhere = std::function<bool()>;
extern TKeyboardElsewhere KeyboardWithAnotherProgram;

// The last release of a key and what a press of it means, as X reports a
// key held down: a release and a press with the same timestamp, the
// toolkit's repeat flag set only when it saw both at once.
class THeldKeys {
public:
    void Released(int Key, uint64_t Timestamp);
    // True for a fresh press, false for one the keyboard repeats.
    bool Pressed(int Key, uint64_t Timestamp, bool FlaggedRepeat, QWidget *Window);
    // The window a key held down was first pressed in; none once released
    // for good or never pressed.
    QWidget *PressedIn(int Key) const;

private:
    int LastReleased = 0;
    uint64_t LastReleaseTime = 0;
    std::map<int, QPointer<QWidget>> FirstPressedIn;
};

class TKeyboardOwner : public QObject {
public:
    // Watches every window of the program; once, at the first run-time window.
    static void Install();

    static bool ProgramHasTheKeyboard();
    // A modal window, a menu, or a dialog of the program that is open.
    static bool DialogHasTheKeyboard();
    static bool RunWindowMayTakeIt() { return ProgramHasTheKeyboard() && !DialogHasTheKeyboard(); }
    // Before the answered window hides: the keyboard it had goes to the next
    // waiting run-time window, else the main window, never to another program.
    static void HandOn(const TRunWindowBase &Answered);
    // The program's dialogs shown go above a run-time window that took the
    // keyboard or appeared.
    static void KeepDialogsAbove();
    // Asks the desktop to give the window the keyboard, as the operator's
    // last input to the program would.
    static void Activate(QWidget &Window);
    // The window asks for attention as the desktop offers, whatever the
    // toolkit takes to be active.
    static void AskForAttention(QWidget &Window);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    using QObject::QObject;
    // The topmost waiting run-time window takes the keyboard where the rule
    // gives it to it.
    static void Reconsider(QWidget *Activated, bool DialogClosed);
    void ReconsiderLater(QWidget *Activated, bool DialogClosed);
    // A dialog of the program the operator opened that is still open.
    static QWidget *OpenDialog();

    THeldKeys Keys;
};

// A top-level dialog of the program other than the run-time windows and the
// palette.
bool IsProgramsDialog(const QWidget &Window);
