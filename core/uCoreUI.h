#pragma once
// What the core asks of the user interface. The core never includes widget
// code: the main window fills this interface and installs itself in CoreUI,
// tests install a fake. While CoreUI is empty the core shows nothing.
//
// New needs of the core (the message pane, the run-time windows, dialogs)
// become further operations here, each filled by the window that owns them.
#include <string>

class TCanvas;

class TCoreUI {
public:
    virtual ~TCoreUI() = default;

    // The main window's caption.
    virtual void SetMainCaption(const std::string &Caption) = 0;
    // An error the user must see: the text of a failed operation, shown the
    // way the toolkit shows an error that nobody caught (a dialog with OK).
    virtual void ShowError(const std::string &Text) = 0;
    // A notice in a plain message box with OK (file problems, confirmations);
    // returns when the user has closed it.
    virtual void ShowMessage(const std::string &Text) = 0;
    // The canvas of the main window's diagram image, on which every diagram
    // the project creates draws; none draws nothing.
    virtual TCanvas *DiagramCanvas() = 0;
    // Appends one line to the main window's message pane: the run trace.
    virtual void AddMessage(const std::string &Text) = 0;
};

extern TCoreUI *CoreUI;

// One line of the run trace; nothing while no user interface is installed.
void AddTraceLine(const std::string &Text);
