#pragma once
// A user interface for the core's tests: records what the core shows.
// While it exists it is the core's CoreUI; the one before comes back after.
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

    std::string Caption;              // the last caption set
    std::vector<std::string> Errors;  // every error shown, in order
    std::vector<std::string> Messages; // every plain message shown, in order
    TCanvas *Canvas = nullptr;        // what new diagrams draw on
    std::vector<std::string> Trace;    // the message pane, line by line

private:
    TCoreUI *Previous;
};
