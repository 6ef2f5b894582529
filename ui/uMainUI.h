#pragma once
// The user interface's side of what the core asks: the main window's caption
// and errors in the toolkit's error dialog.
#include "uCoreUI.h"

class TMainUI : public TCoreUI {
public:
    void SetMainCaption(const std::string &Caption) override;
    void ShowError(const std::string &Text) override;
    void ShowMessage(const std::string &Text) override;
    TCanvas *DiagramCanvas() override { return Canvas; }
    void AddMessage(const std::string &Text) override;

    // The canvas over the main window's diagram image, once there is one.
    TCanvas *Canvas = nullptr;
};
