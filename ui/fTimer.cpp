/*
 * Runs a one-second timer for the window's whole life; each tick advances a countdown that
 * StartCountdown arms, and once the count passes Seconds the countdown is cleared and the run
 * resumes.
 */
#include "fTimer.h"

#include <QTimer>
#include <QVBoxLayout>

#include "uDialogs.h"
#include "uFormKit.h"
#include "uTextHelpers.h"

TFormTimer *FormTimer = nullptr;

TFormTimer::TFormTimer(QWidget *Parent) : TRunWindowBase(Parent)
{
    setObjectName("FormTimer");
    setWindowTitle("Отсчет времени");
    setFixedSize(273, 67);
    Label1 = PlainLabel("Осталось", this);
    auto *Column = new QVBoxLayout(this);
    Column->addWidget(Label1, 0, Qt::AlignCenter);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Guarded([this] { Timer1Timer(); }); });
    Timer1->start();
    FormCreate();
}

void TFormTimer::StartCountdown(int32_t ASeconds)
{
    BeginCountdown();
    Counting = true;
    Elapsed = 0;
    Seconds = ASeconds;
}

// The delay is counted from the moment the operator sees it.
void TFormTimer::Timer1Timer()
{
    if (!Counting || WaitsToAppear())
        return;
    ++Elapsed;
    Label1->setText(QString::fromStdString("Осталось " + IntText(Seconds - Elapsed) + " сек"));
    // With Seconds 3, the first three ticks show 2, 1 and 0 and return here; the fourth tick, with
    // Elapsed 4, gets past and ends the countdown.
    if (Elapsed <= Seconds)
        return;
    // Counting is cleared before the run resumes, so later ticks do nothing until StartCountdown
    // arms the countdown again.
    StopCountdown();
    ResumeAfterCountdown();
}

void TFormTimer::StopCountdown()
{
    Counting = false;
    Seconds = 0;
    Elapsed = 0;
}
