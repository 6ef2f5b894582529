#pragma once
// The message, question and file dialogs of the windows, behind one seam so
// that tests answer them without a person. The windows never open a
// QMessageBox or a QFileDialog themselves.
#include <cstdint>
#include <exception>
#include <string>

#include "uCanvas.h"

class QDialog;
class QWidget;

class TDialogs {
public:
    virtual ~TDialogs() = default;

    // A plain message box with OK.
    virtual void ShowMessage(const std::string &Text);
    // A warning with OK and Cancel; true for OK.
    virtual bool ConfirmWarning(const std::string &Text);
    // A question (or, when Warning, a warning) with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string &Text, bool Warning);
    // An error with a single OK button.
    virtual void ShowErrorBox(const std::string &Text);
    // An error with a single Retry button (invalid input that keeps a dialog open).
    virtual void ShowRetryError(const std::string &Text);
    // The toolkit's error dialog for an error nobody caught: true to go on,
    // false to end the program at once.
    virtual bool ShowUncaughtError(const std::string &Text);
    // The same dialog without waiting for it: the windows stay usable while it
    // is open, and it stands beside its owner rather than over it.
    virtual void ReportError(const std::string &Text);
    // The open and save dialogs; false on Cancel, else Name is the chosen file.
    virtual bool ChooseOpenFile(std::string &Name);
    virtual bool ChooseSaveFile(std::string &Name);
    // The colour dialog starting on Color (0x00BBGGRR); false on Cancel, else
    // Color is the chosen one.
    virtual bool ChooseColor(int32_t &Color);
    // Shows a window modally and gives its modal result (QDialog::Accepted for OK).
    virtual int ShowModal(QDialog &Window);
    // The open dialog for a picture, offering the image formats the program
    // can read; false on Cancel.
    virtual bool ChoosePictureFile(std::string &Name);
    // The font dialog with a colour beside the font, starting on Font; false
    // on Cancel. Name "default", size 0 and colour clDefault stand for the
    // toolkit's defaults and stay as they are unless the user changes them.
    virtual bool ChooseFont(TFont &Font);
};

class QColor;
class QFont;

// The stored 0x00BBGGRR form of a toolkit colour.
TColor QColorToStored(const QColor &Color);
// The toolkit's font of a stored font; the stored defaults give the
// application's font.
QFont StoredToQFont(const TFont &Font);

// The window a dialog opened now belongs to: the modal dialog in use, else
// the topmost run-time window shown (it stays on top, so a box of any other
// window would open under it), else the active window.
QWidget *DialogOwner();

// The dialogs in force: the real ones unless a test installed others.
TDialogs &Dialogs();
// Installs other dialogs (nullptr brings the real ones back); the caller keeps ownership.
void SetDialogs(TDialogs *Replacement);

// Runs an action of a handler or a timer; an error that escapes it is shown in
// the toolkit's error dialog, after which the program goes on or ends at once.
template <class F>
void Guarded(F &&Action);

void ShowUncaught(const char *Text);

template <class F>
void Guarded(F &&Action)
{
    try {
        Action();
    } catch (const std::exception &e) {
        ShowUncaught(e.what());
    } catch (...) {
        ShowUncaught("Unknown error");
    }
}
