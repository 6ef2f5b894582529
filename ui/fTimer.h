#pragma once
// The delay window: counts down the seconds of a delay block and then lets
// the run go on. It has no button.
#include "uRunWindow.h"

class QTimer;

class TFormTimer : public TRunWindowBase {
    Q_OBJECT
public:
    explicit TFormTimer(QWidget *Parent = nullptr);

    void FormCreate() {}
    // The one-second tick; it runs whether the window is shown or not.
    void Timer1Timer();

    void StartCountdown(int32_t ASeconds);

    QLabel *Label1 = nullptr;
    QTimer *Timer1 = nullptr;

    bool Counting = false;
    int32_t Seconds = 0;
    int32_t Elapsed = 0;

protected:
    void StopCountdown() override;
};

extern TFormTimer *FormTimer;
