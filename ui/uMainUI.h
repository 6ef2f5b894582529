#pragma once
// The user interface's side of what the core asks: the main window's caption
// and errors in the toolkit's error dialog, the run-time windows.
#include "uCoreUI.h"

class QWidget;

class TMainUI : public TCoreUI {
public:
    void SetMainCaption(const std::string &Caption) override;
    void ShowError(const std::string &Text) override;
    void ShowMessage(const std::string &Text) override;
    TCanvas *DiagramCanvas() override { return Canvas; }
    std::unique_ptr<TPictureControl> NewPictureControl() override;
    void AddMessage(const std::string &Text) override;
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

    // The canvas over the main window's diagram image, once there is one.
    TCanvas *Canvas = nullptr;
    // Where picture blocks show their pictures: over the diagram image.
    QWidget *Pictures = nullptr;
};
