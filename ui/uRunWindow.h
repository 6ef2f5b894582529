#pragma once
// What the four run-time windows share: a modeless tool window that stays on
// top, is centred on the main window when shown and keeps out of the task
// bar; the blue "Ссылка" label that opens the running block's document; and
// the way a window ends its wait.
#include <QDialog>
#include <QLabel>

#include <cstdint>

class QPushButton;

// A label that reports a click, drawn as a link.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    TLinkLabel(const QString &Text, QWidget *Parent);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *Event) override;
};

class TRunWindowBase : public QDialog {
    Q_OBJECT
public:
    explicit TRunWindowBase(QWidget *Parent = nullptr);

    // Shows the window for the run in progress; only that run is resumed by it.
    void ShowForRun();
    // Ends the wait: one step after the block delay is asked for, when the run
    // that opened the window is still the current one, and the window hides.
    void ResumeRun();

    // The run the window was last shown for.
    uint64_t OpenedBy = 0;

protected:
    // The message and delay windows' countdowns. A countdown belongs to the
    // run it was started for: when it runs out after the window was shown
    // again for a newer run (which started no countdown of its own), it ends
    // quietly, and that run keeps waiting for its operator.
    void BeginCountdown();
    void ResumeAfterCountdown();
    // "Ссылка" and "Далее" (the default button); a click runs Action, and an
    // error that escapes it is shown in the error dialog.
    template <class F>
    TLinkLabel *MakeLinkLabel(F Action);
    template <class F>
    QPushButton *MakeNextButton(F Action);
    // Body over a row with the link at the left and the button at the right.
    void LayOut(QWidget *Body, QWidget *Link, QWidget *Button);

private:
    QPushButton *NewNextButton();

    uint64_t CountingFor = 0;
};

#include <QPushButton>

#include "uDialogs.h"

template <class F>
TLinkLabel *TRunWindowBase::MakeLinkLabel(F Action)
{
    auto *Label = new TLinkLabel("Ссылка", this);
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
