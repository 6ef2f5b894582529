/*
 * Forwards the core's requests to the main window and the run-time forms. Each call checks its
 * form for null, so a call made before that form exists does nothing. Errors and messages go
 * through Dialogs(), and run-time windows are chosen by enum and shown with ShowForRun. Canvas and
 * Pictures are set from outside, and each new picture control gets Pictures as the parent of its
 * view.
 */
#include "uMainUI.h"

#include <QApplication>

#include "fInput.h"
#include "fMain.h"
#include "fMessage.h"
#include "fOutput.h"
#include "fTimer.h"
#include "uDialogs.h"
#include "uQtCanvas.h"

void TMainUI::SetMainCaption(const std::string &Caption)
{
    if (FormMain)
        FormMain->setWindowTitle(QString::fromStdString(Caption));
}

void TMainUI::ShowError(const std::string &Text) { Dialogs().ShowErrorBox(Text); }
void TMainUI::ShowMessage(const std::string &Text) { Dialogs().ShowMessage(Text); }
// The :: reaches the global AddMessage; without it the call would resolve to this method and
// recurse.
void TMainUI::AddMessage(const std::string &Text) { ::AddMessage(Text); }

std::unique_ptr<TPictureControl> TMainUI::NewPictureControl()
{
    // With Pictures still null the control makes no view, and its bounds and fitting calls then
    // change nothing.
    return std::make_unique<TQtPictureControl>(Pictures);
}

// The windows exist from start-up on; before that there is nothing to fill.
void TMainUI::FillInputWindow(const std::vector<TInputRow> &Rows)
{
    if (FormInput)
        FormInput->SetRows(Rows);
}

void TMainUI::FillOutputWindow(const std::vector<std::string> &Lines)
{
    if (FormOutput)
        FormOutput->SetLines(Lines);
}

void TMainUI::PrepareMessageWindow(int32_t Icon, const std::string &Caption, const std::vector<std::string> &Lines)
{
    if (FormMessage)
        FormMessage->Prepare(Icon, Caption, Lines);
}

void TMainUI::StartMessageCountdown(int32_t Seconds)
{
    if (FormMessage)
        FormMessage->StartCountdown(Seconds);
}

void TMainUI::StartFeedbackWait(const std::string &Server, const std::string &Tag, const std::string &Value,
                                int32_t Seconds)
{
    if (FormMessage)
        FormMessage->StartFeedbackWait(Server, Tag, Value, Seconds);
}

void TMainUI::SetTimerLabel(const std::string &Text)
{
    // Unlike the other forms, the label text is set directly on the form's Label1.
    if (FormTimer)
        FormTimer->Label1->setText(QString::fromStdString(Text));
}

void TMainUI::StartTimerCountdown(int32_t Seconds)
{
    if (FormTimer)
        FormTimer->StartCountdown(Seconds);
}

void TMainUI::ShowRunWindow(TRunWindow Window)
{
    TRunWindowBase *Form = nullptr;
    // A value outside the four cases leaves Form null, so nothing is shown.
    switch (Window) {
    case rwInput: Form = FormInput; break;
    case rwOutput: Form = FormOutput; break;
    case rwMessage: Form = FormMessage; break;
    case rwTimer: Form = FormTimer; break;
    }
    if (Form)
        Form->ShowForRun();
}

void TMainUI::CloseRunWindows() { TRunWindowBase::CloseUnanswered(); }

void TMainUI::Beep() { QApplication::beep(); }
