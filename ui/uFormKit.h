#pragma once
// What the small windows share: the text crossing between the logic's UTF-8
// strings and Qt, and the look every dialog of the program has.
#include <QPushButton>
#include <QString>

#include <cstdint>
#include <string>

class QDialog;
class QLabel;
class QWidget;

inline QString Q(const std::string &Text) { return QString::fromStdString(Text); }
inline std::string S(const QString &Text) { return Text.toStdString(); }

// Window flags of a dialog window of the program.
enum TFormStyle : unsigned {
    fsOnTop = 1,      // stays above the program's other windows
    fsFixedSize = 2,  // the user cannot resize it
    fsNoBorderIcons = 4, // no close button: only its own buttons close it
};

// Caption, a white face, the client size and the style flags. A dialog with
// an owner stays out of the task bar and opens centred on it, at one place
// at every showing (CentreWhenShown).
void PrepareForm(QDialog *Form, const char *Name, const char *Caption, int Width, int Height, unsigned Style);

// Centres Window's client area on Owner's frame, kept on Owner's screen with
// room for a frame like Owner's around it.
void CentreOn(QWidget &Window, const QWidget &Owner);
// Centres Form on its owner (on the screen when it has none) by CentreOn at
// every showing for which the program has not placed it itself.
void CentreWhenShown(QDialog *Form);

// A label that shows its text as typed: a text from a user, a file or a server
// is never taken for markup.
QLabel *PlainLabel(const QString &Text = {}, QWidget *Parent = nullptr);

// A panel that shows a colour (0x00BBGGRR) behind its caption and reports clicks.
class TColorPanel : public QPushButton {
    Q_OBJECT
public:
    TColorPanel(const char *Caption, int32_t Color, QWidget *Parent = nullptr);
    int32_t Color() const { return Shown; }
    void SetColor(int32_t Color);

private:
    int32_t Shown = 0;
};
