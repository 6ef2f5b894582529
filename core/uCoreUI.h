#pragma once
// What the core asks of the user interface. The core never includes widget
// code: the main window fills this interface and installs itself in CoreUI,
// tests install a fake. While CoreUI is empty the core shows nothing.
//
// New needs of the core (the message pane, the run-time windows, dialogs)
// become further operations here, each filled by the window that owns them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "uCanvas.h"

// The run-time windows through which a run talks to the operator.
enum TRunWindow { rwInput, rwOutput, rwMessage, rwTimer };

// Icons of the message window.
constexpr int32_t miAlarm = 0, miSystem = 1, miShutoff = 2, miValve = 3;

// One row of the input window.
struct TInputRow {
    std::string Name;
    std::string Value; // as text
    std::string Comment;
};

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
    // A new picture control on the diagram image, for one picture block,
    // showing nothing yet; none shows no picture.
    virtual std::unique_ptr<TPictureControl> NewPictureControl() { return nullptr; }

    // The run-time windows. A block fills one, then shows it; the window
    // keeps what it was given until it is filled again, and resumes the run
    // that it was shown for when the operator is done.
    //
    // The input window's rows, replacing all rows but the headings.
    virtual void FillInputWindow(const std::vector<TInputRow> &Rows) = 0;
    // The output window's lines, replacing its text.
    virtual void FillOutputWindow(const std::vector<std::string> &Lines) = 0;
    // Blanks the message window's countdown and sets its icon, caption and text.
    virtual void PrepareMessageWindow(int32_t Icon, const std::string &Caption,
                                      const std::vector<std::string> &Lines) = 0;
    // Starts the message window's countdown; at its end the window closes.
    virtual void StartMessageCountdown(int32_t Seconds) = 0;
    // Starts the message window's feedback wait: each time the countdown
    // runs out the tag is read, and the wait ends when it shows Value.
    virtual void StartFeedbackWait(const std::string &Server, const std::string &Tag, const std::string &Value,
                                   int32_t Seconds) = 0;
    // Sets the delay window's countdown text.
    virtual void SetTimerLabel(const std::string &Text) = 0;
    // Starts the delay window's countdown; at its end the window closes.
    virtual void StartTimerCountdown(int32_t Seconds) = 0;
    // Shows a window, without waiting, for the run in progress.
    virtual void ShowRunWindow(TRunWindow Window) = 0;
    // Closes every run-time window unanswered, those waiting to appear
    // included, and stops their countdowns: the run they were shown for has
    // gone with its project.
    virtual void CloseRunWindows() = 0;
    // The system beep.
    virtual void Beep() = 0;
};

extern TCoreUI *CoreUI;

// One line of the run trace; nothing while no user interface is installed.
void AddTraceLine(const std::string &Text);
