#pragma once
// The administration panel: the accounts with buttons to edit, reset the
// password of, block, temporarily block and delete each; the password policy
// with all its values; the roles with buttons to block and delete them; and
// the access objects by group with the roles granted each. The user base shows
// it while an administrator or system user is logged in.
#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "fAdminGrid.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QToolBar;
class QToolButton;

// The pictures of the button cells, 19 by 19 pixels.
enum TUserMngImage { imgEdit, imgPswdReset, imgBlocked, imgNotBlocked, imgNoTempBlock, imgTempBlock, imgDelete };
std::vector<QPixmap> UserMngImages();

class TFormAdminPanel : public QDialog {
    Q_OBJECT
public:
    explicit TFormAdminPanel(QWidget *Parent = nullptr);
    ~TFormAdminPanel() override;

    // Reloads every page and shows the panel until it is closed.
    void ShowPanel();
    void LoadPolicy();
    void FillUsers();
    void FillRoles();
    void BuildAccessPanels();
    // Seconds as months, days, hours, minutes and seconds, years in front.
    static std::string FormatDuration(int64_t Seconds);

    // ---- Handlers
    TGridButtonImage StringGridUsersDrawCell(int Col, int Row) const;
    void StringGridUsersButtonClick(int Col, int Row);
    void StringGridUsersMouseDown(Qt::MouseButton Button, int Col, int Row);
    static bool StringGridSelectCell(int Col, int Row);
    void ToolButton1Click();
    TGridButtonImage StringGridRoleDrawCell(int Col, int Row) const;
    void StringGridRoleButtonClick(int Col, int Row);
    void SEValueChange(QSpinBox *Edit);
    void SEDurationExpiredChange();
    void SEActivationExpiredChange();
    void SETempBlockDurationChange();
    void ButtonSaveClick();
    void ButtonDefUpperCaseClick();
    void ButtonDefLowerCaseClick();
    void ButtonDefDigitClick();
    void ButtonDefSpecSymbClick();

    QTabWidget *PageControlAdmin;
    QWidget *TabUsers, *TabPswdPolicy, *TabRoles, *TabAccess, *TabSettings;
    QToolBar *ToolBar1;
    QToolButton *ToolButton1;
    TAdminGrid *StringGridUsers, *StringGridRole;
    QSpinBox *SENoRepeatCount, *SEMinPswdLen, *SEPswdFailCount, *SERepeatCharSequence;
    QDoubleSpinBox *SEDurationExpired, *SEActivationExpired, *SETempBlockDuration;
    QLabel *LabelDurationExpiredStr, *LabelActivationExpiredHint, *LabelTempBlockDurationStr;
    QCheckBox *CheckBoxCyrillic, *CheckBoxSpecSymb1st;
    QLineEdit *EditUpperCaseMask, *EditLwCMask, *EditDigitMask, *EditSpecSymbMask;
    QComboBox *CBRuleUpC, *CBRuleLwC, *CBRuleDig, *CBRuleSpec;
    QSpinBox *SEUpC, *SELwC, *SEDig, *SESpec;
    QPushButton *ButtonDefUpperCase, *ButtonDefLowerCase, *ButtonDefDigit, *ButtonDefSpecSymb, *ButtonSave;
    QScrollArea *ScrollBoxAccess;

private:
    void MakeUsersPage();
    void MakePolicyPage();
    void MakeRolesPage();
    void MakeAccessPage();
    void FillUserRow(int32_t Index);
    void AddAccessPanel(int32_t GroupIndex);
    // Raises a negative duration to 0 and shows it in Hint, or ZeroText for 0.
    static void ShowDuration(QDoubleSpinBox *Edit, QLabel *Hint, const char *ZeroText);

    QWidget *AccessHolder;
};

extern TFormAdminPanel *FormAdminPanel;
