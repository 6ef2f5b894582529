#pragma once
// A user interface for the core's tests: records what the core shows.
// While it exists it is the core's CoreUI; the one before comes back after.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "uCoreUI.h"

class TFakeCoreUI : public TCoreUI {
public:
    TFakeCoreUI();
    ~TFakeCoreUI() override;
    TFakeCoreUI(const TFakeCoreUI &) = delete;
    TFakeCoreUI &operator=(const TFakeCoreUI &) = delete;

    void SetMainCaption(const std::string &Caption) override;
    void ShowError(const std::string &Text) override;
    void ShowMessage(const std::string &Text) override;
    TCanvas *DiagramCanvas() override;
    void AddMessage(const std::string &Text) override;
    std::unique_ptr<TPictureControl> NewPictureControl() override;
    void FillInputWindow(const std::vector<TInputRow> &Rows) override;
    void FillOutputWindow(const std::vector<std::string> &Lines) override;
    void PrepareMessageWindow(int32_t Icon, const std::string &Caption,
                              const std::vector<std::string> &Lines) override;
    void StartMessageCountdown(int32_t Seconds) override;
    void StartFeedbackWait(const std::string &Server, const std::string &Tag, const std::string &Value,
                           int32_t Seconds) override;
    void SetTimerLabel(const std::string &Text) override;
    void StartTimerCountdown(int32_t Seconds) override;
    void ShowRunWindow(TRunWindow Window) override;
    void CloseRunWindows() override;
    void Beep() override;

    std::string Caption;              // the last caption set
    std::vector<std::string> Errors;  // every error shown, in order
    std::vector<std::string> Messages; // every plain message shown, in order
    TCanvas *Canvas = nullptr;        // what new diagrams draw on
    // Makes the picture blocks' controls; none while empty.
    std::function<std::unique_ptr<TPictureControl>()> MakePicture;
    std::vector<std::string> Trace;    // the message pane, line by line

    // The run-time windows as the core left them.
    std::vector<TInputRow> InputRows;
    std::vector<std::string> OutputLines;
    struct {
        int32_t Icon = -1;
        std::string Caption, Label = "Осталось";
        std::vector<std::string> Lines;
        bool Counting = false, WaitFeedback = false;
        int32_t Seconds = 0, Elapsed = 0;
        std::string FeedbackServer, FeedbackTag, FeedbackValue;
    } Message;
    struct {
        std::string Label = "Осталось";
        bool Counting = false;
        int32_t Seconds = 0, Elapsed = 0;
    } Timer;
    std::vector<TRunWindow> Shown; // every window shown, in order
    int32_t RunWindowsClosed = 0;  // how often every window was closed unanswered
    int32_t Beeps = 0;

private:
    TCoreUI *Previous;
};
