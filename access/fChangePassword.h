#pragma once
// The password dialog: an administrator sets a temporary password that the
// user must change at the next login, or a user changes a password. While the
// new password is typed, the policy's rules it breaks turn red; a password
// that meets them can be generated.
#include <QDialog>

#include <string>
#include <vector>

#include "uUserBase.h"

class QFontMetrics;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

class TFormChangePswd : public QDialog {
    Q_OBJECT
public:
    explicit TFormChangePswd(QWidget *Parent = nullptr);
    ~TFormChangePswd() override;

    // The dialog for the account at Index; OK after a saved password.
    int ShowFor(int32_t Index, TFormChngPswdMode AMode);
    int ShowReset(int32_t Index) { return ShowFor(Index, TFormChngPswdMode::cfmReset); }
    int ShowChange(int32_t Index) { return ShowFor(Index, TFormChngPswdMode::cfmChange); }
    // The temporary password of an account still being created under Login:
    // checked as in a reset, then handed back in Password instead of stored.
    int ShowResetNew(const std::string &Login, std::string &Password);
    void SetMode(TFormChngPswdMode AMode);
    void ClearEdits();
    void FillLogin();
    TFormChngPswdMode Mode() const { return FMode; }
    int32_t UserIndex() const { return FUserIndex; }

    void FormShow();
    void EditNewPswd1Change();
    void BitBtn1Click();
    void BitBtnGenPswdClick();
    void ButtonSaveClick();
    void ButtonCancelClick() { reject(); }
    // Escape cancels like the button.
    void reject() override;

    QWidget *PanelMain, *PanelLogin, *PanelOldPswd, *PanelNewPswd1, *PanelGenPswd, *PanelNewPswd2, *PanelPswdRules,
        *PanelBottomBtn;
    QLabel *LabelLogin, *LabelOldPswd, *LabelNewPswd1, *LabelGenPswd, *LabelNewPswd2, *LabelPswdPolicyRule;
    QLineEdit *EditLogin, *EditOldPswd, *EditNewPswd1, *EditNewPswd2;
    QPushButton *BitBtn1, *BitBtnGenPswd, *ButtonSave, *ButtonCancel;
    QSpinBox *SpinEditGenPswd;
    // One label per rule line of the policy, in line order.
    std::vector<QLabel *> RuleLabels;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildRuleLabels();
    void ColourRules();
    // False, with the reason shown, when the new password may not be stored.
    bool NewPasswordAccepted(const std::string &Password);
    // The check of the current password typed; curValid when none is asked.
    TCheckUserResult CheckCurrentPassword();
    // False, with the reason shown, when the check refused the current
    // password; the dialog closes when the account is blocked.
    bool CurrentPasswordAccepted(TCheckUserResult Check);

    int32_t FUserIndex = -1;
    TFormChngPswdMode FMode = TFormChngPswdMode::cfmChange;
    bool FHandBack = false;
    std::string FHandedPassword;
};

extern TFormChangePswd *FormChangePswd;

// Line as it stands when it fits Width on Metrics; otherwise broken after its
// first ": " and wrapped so that no line is wider than Width.
QString WrapLine(const QString &Line, const QFontMetrics &Metrics, int Width);
