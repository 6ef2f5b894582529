#pragma once
// The login dialog: a login and a password, one attempt per "Войти" or Enter,
// and a coloured line that explains the outcome. It also carries the user
// menu that opens under the main window's login label.
#include <QDialog>

#include <string>

#include "uCanvas.h"
#include "uUserBase.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
struct TPasswordChangeTexts;

class TFormAuth : public QDialog {
    Q_OBJECT
public:
    explicit TFormAuth(QWidget *Parent = nullptr);
    ~TFormAuth() override;

    void SetMode(TFormAuthMode AMode);
    // Sets the mode, then shows the dialog modally; OK after a login.
    int ShowMode(TFormAuthMode AMode);
    int ShowLogin() { return ShowMode(TFormAuthMode::cfmLoginUser); }
    int ShowChange() { return ShowMode(TFormAuthMode::cfmChange); }
    int ShowAdmin() { return ShowMode(TFormAuthMode::cfmLoginAdmin); }
    TFormAuthMode Mode() const { return FMode; }

    // Each showing starts with fresh edits and the prompt.
    void FormShow();
    // One login attempt with what the edits hold.
    void TryLogin();

    QLabel *LabelLogin, *LabelPassword, *LabelLoginInfo;
    QLineEdit *EditLogin, *EditPassword;
    QPushButton *ButtonApply, *ButtonCancel;
    QMenu *PopupAuth;
    QAction *MenuItemChange, *MenuItemPswdReset, *MenuItemLogout;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ShowInfo(const std::string &Text, TColor Color);
    void ChangePasswordFirst(int32_t Index, const TPasswordChangeTexts &Texts);

    TFormAuthMode FMode = TFormAuthMode::cfmLoginUser;
};

extern TFormAuth *FormAuth;

// The colours of the information line.
constexpr TColor clLoginFailed = 0x0000FF; // red
constexpr TColor clLoginDone = 0x008000;   // green
