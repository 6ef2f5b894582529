/*
 * Records each call the core makes on its user interface into public fields that the test reads
 * afterwards, and shows nothing. The constructor makes this object the core's CoreUI and the
 * destructor restores the one it replaced, so fakes nest only when destroyed in reverse order of
 * creation. Message and Timer keep the last state of the two countdown windows; each start of a
 * countdown resets Elapsed to 0.
 */
#include "FakeCoreUI.h"

TFakeCoreUI::TFakeCoreUI() : Previous(CoreUI) { CoreUI = this; }

TFakeCoreUI::~TFakeCoreUI() { CoreUI = Previous; }

void TFakeCoreUI::SetMainCaption(const std::string &Caption_) { Caption = Caption_; }

void TFakeCoreUI::ShowError(const std::string &Text) { Errors.push_back(Text); }

void TFakeCoreUI::ShowMessage(const std::string &Text) { Messages.push_back(Text); }

TCanvas *TFakeCoreUI::DiagramCanvas() { return Canvas; }
void TFakeCoreUI::AddMessage(const std::string &Text) { Trace.push_back(Text); }

std::unique_ptr<TPictureControl> TFakeCoreUI::NewPictureControl()
{
    // With MakePicture unset the core receives a null control.
    return MakePicture ? MakePicture() : nullptr;
}

void TFakeCoreUI::FillInputWindow(const std::vector<TInputRow> &Rows) { InputRows = Rows; }

void TFakeCoreUI::FillOutputWindow(const std::vector<std::string> &Lines) { OutputLines = Lines; }

void TFakeCoreUI::PrepareMessageWindow(int32_t Icon, const std::string &Caption, const std::vector<std::string> &Lines)
{
    // Clearing Label drops whatever the previous message window held, including the initial
    // "Осталось", so each prepared window starts without a label.
    Message.Label.clear();
    Message.Icon = Icon;
    Message.Caption = Caption;
    Message.Lines = Lines;
}

void TFakeCoreUI::StartMessageCountdown(int32_t Seconds)
{
    Message.Counting = true;
    // Cleared so that a feedback wait started earlier does not carry over; the Feedback fields
    // keep their old texts.
    Message.WaitFeedback = false;
    Message.Elapsed = 0;
    Message.Seconds = Seconds;
}

void TFakeCoreUI::StartFeedbackWait(const std::string &Server, const std::string &Tag, const std::string &Value,
                                    int32_t Seconds)
{
    Message.Counting = true;
    Message.WaitFeedback = true;
    Message.FeedbackServer = Server;
    Message.FeedbackTag = Tag;
    Message.FeedbackValue = Value;
    Message.Elapsed = 0;
    Message.Seconds = Seconds;
}

void TFakeCoreUI::SetTimerLabel(const std::string &Text) { Timer.Label = Text; }

void TFakeCoreUI::StartTimerCountdown(int32_t Seconds)
{
    Timer.Counting = true;
    Timer.Elapsed = 0;
    Timer.Seconds = Seconds;
}

void TFakeCoreUI::ShowRunWindow(TRunWindow Window) { Shown.push_back(Window); }

void TFakeCoreUI::CloseRunWindows()
{
    ++RunWindowsClosed;
    // Both countdowns stop, but their other fields stay, so the test can still read what was
    // shown.
    Message.Counting = Message.WaitFeedback = false;
    Timer.Counting = false;
}

void TFakeCoreUI::Beep() { ++Beeps; }
