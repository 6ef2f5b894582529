#pragma once
// The account editor of the administration panel: creates an account, or
// edits the role, validity, permanent block and temporary block of one, and
// sets a temporary password that the user must change at the next login (for
// the administrator logged in, a password of his own).
#include <QDialog>

#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDTPicker;
class TRadioGroup;

enum class TFormEditUserMode { cfmAddUser, cfmEditUser };

class TFormAddEditUser : public QDialog {
    Q_OBJECT
public:
    explicit TFormAddEditUser(QWidget *Parent = nullptr);
    ~TFormAddEditUser() override;

    // Prepares the dialog for Mode and the account at Index (-1 to create one)
    // and shows it modally; gives the modal result.
    int ShowFor(TFormEditUserMode AMode, int32_t Index);
    int ShowEdit(int32_t Index) { return ShowFor(TFormEditUserMode::cfmEditUser, Index); }
    int ShowAdd() { return ShowFor(TFormEditUserMode::cfmAddUser, -1); }
    void SetControlsEnabled(bool Enabled);
    void ClearFields();
    void FillFields();
    // Every ordinary role, and the role IncludeID whatever its type, in role order.
    void FillRoleCombo(uint32_t IncludeID);
    bool ValidateAdd();
    bool Validate();

    // ---- Handlers
    void RadioGroupUseAccExpiredClick();
    void CheckGroupBlockItemClick(int Index);
    void ButtonTempPasswordClick();
    void ButtonApplyClick();

    TFormEditUserMode Mode() const { return FMode; }
    int32_t UserIndex() const { return FUserIndex; }
    bool TempPasswordSet() const { return FTempPasswordSet; }
    // The ID the selected role entry carries, 0 for none.
    uint32_t SelectedRoleID() const;

    QGroupBox *GroupBoxAuthParams;
    QLabel *LabelLogin, *LabelComment, *LabelRole;
    QLineEdit *EditLogin, *EditComment;
    QPushButton *ButtonTempPassword, *ButtonApply, *ButtonCancel;
    QComboBox *ComboBoxRole;
    TRadioGroup *RadioGroupUseAccExpired;
    TDTPicker *DTPickerAccExpiredDT, *DTPickerTempBlock;
    QGroupBox *CheckGroupBlock;
    QCheckBox *CheckGroupBlockItem[2];

private:
    // The account logged in keeps its way into the administration panel.
    bool ValidateOwnAccount();
    // The login as the account will hold it.
    std::string LoginToStore() const;
    // False, with the reason shown, when the user base refused the account.
    bool ApplyAdd();
    void ApplyEdit();
    // Validity and blocks as chosen.
    void ApplyChoices(int32_t Index) const;

    int32_t FUserIndex = -1;
    TFormEditUserMode FMode = TFormEditUserMode::cfmEditUser;
    bool FTempPasswordSet = false;
    // The checked temporary password of an account being created.
    std::string FTempPassword;
};

extern TFormAddEditUser *FormAddEditUser;
