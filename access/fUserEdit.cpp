/*
 * Builds and runs the modal dialog that creates an account or edits one in the global UserBase.
 * ShowFor stores the mode and account index and resets the temporary-password state. It then fills
 * the controls, with defaults through ClearFields or from the stored account through FillFields,
 * and runs the dialog. Signals wired in the constructor enable the date pickers and open the
 * password dialog. Apply runs Validate, then ApplyAdd or ApplyEdit inside one TOneWrite batch,
 * writes the accounts, and rolls back when the batch fails. FTempPassword holds a new account's
 * password only until ShowFor clears it after the dialog closes.
 */
#include "fUserEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "fAccessKit.h"
#include "fChangePassword.h"
#include "fDTPicker.h"
#include "uAppAuth.h"
#include "uDialogs.h"
#include "uFormKit.h"
#include "uRadioGroup.h"

// The one shared instance; the destructor resets it to null when this instance goes away, so it
// never points at a destroyed dialog.
TFormAddEditUser *FormAddEditUser = nullptr;

namespace {

// The "c" of "c таким" is the Latin letter.
const char *const LoginExists = "Учетная запись c таким логином уже существует.";

// Puts Picker at the lower right corner of Box.
void AddPickerBelow(QGroupBox *Box, TDTPicker *Picker)
{
    // The cast assumes Box's layout is a QGridLayout.
    auto *grid = static_cast<QGridLayout *>(Box->layout());
    // rowCount() is one past the last row in use, so the picker gets a new row spanning every
    // column, right-aligned; with the two checkbox rows 0 and 1 it lands on row 2.
    grid->addWidget(Picker, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignRight);
}

} // namespace

TFormAddEditUser::TFormAddEditUser(QWidget *Parent) : QDialog(Parent)
{
    PrepareForm(this, "FormAddEditUser", "Редактировать учетную запись", 393, 408, fsOnTop | fsNoBorderIcons);
    auto *column = new QVBoxLayout(this);

    GroupBoxAuthParams = new QGroupBox("Параметры идентификации и аутентификации пользователя", this);
    auto *auth = new QGridLayout(GroupBoxAuthParams);
    LabelLogin = PlainLabel("Логин");
    EditLogin = new QLineEdit;
    LabelComment = PlainLabel("Комментарий");
    EditComment = new QLineEdit;
    auth->addWidget(LabelLogin, 0, 0);
    auth->addWidget(EditLogin, 0, 1);
    auth->addWidget(LabelComment, 1, 0);
    auth->addWidget(EditComment, 1, 1);
    ButtonTempPassword = new QPushButton("Установить временный пароль");
    ButtonTempPassword->setFixedSize(240, 44);
    // Without auto-default the button does not become the dialog's default when focused, so Enter
    // in a field does not open the password dialog.
    ButtonTempPassword->setAutoDefault(false);
    ButtonTempPassword->setToolTip("Пользователь должен сменить пароль при входе");
    auth->addWidget(ButtonTempPassword, 2, 0, 1, 2, Qt::AlignHCenter);
    column->addWidget(GroupBoxAuthParams);

    auto *roleRow = new QHBoxLayout;
    LabelRole = PlainLabel("Роль");
    ComboBoxRole = new QComboBox;
    ComboBoxRole->setFixedWidth(160);
    roleRow->addWidget(LabelRole);
    roleRow->addWidget(ComboBoxRole);
    roleRow->addStretch(1);
    column->addLayout(roleRow);

    RadioGroupUseAccExpired =
        new TRadioGroup({"Бессрочная учетная запись", "Дата и время истечения срока"}, 1, this);
    RadioGroupUseAccExpired->setTitle("Срок действия учетной записи");
    DTPickerAccExpiredDT = new TDTPicker;
    AddPickerBelow(RadioGroupUseAccExpired, DTPickerAccExpiredDT);
    column->addWidget(RadioGroupUseAccExpired);

    CheckGroupBlock = new QGroupBox("Блокировка учетной записи", this);
    auto *blocks = new QGridLayout(CheckGroupBlock);
    CheckGroupBlockItem[0] = new QCheckBox("Постоянная блокировка");
    CheckGroupBlockItem[1] = new QCheckBox("Временная блокировка");
    blocks->addWidget(CheckGroupBlockItem[0], 0, 0);
    blocks->addWidget(CheckGroupBlockItem[1], 1, 0);
    DTPickerTempBlock = new TDTPicker;
    AddPickerBelow(CheckGroupBlock, DTPickerTempBlock);
    column->addWidget(CheckGroupBlock);
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonApply = AddDialogButton(buttons, "Применить");
    ButtonCancel = AddDialogButton(buttons, "Отмена");
    column->addLayout(buttons);

    // Item index 1 is the expiry-date choice, and the handler enables the picker only for it.
    RadioGroupUseAccExpired->OnClick = [this] { RadioGroupUseAccExpiredClick(); };
    // i is captured by value so each checkbox reports its own slot: 0 for the permanent block, 1
    // for the temporary one.
    for (int i = 0; i < 2; ++i)
        connect(CheckGroupBlockItem[i], &QCheckBox::clicked, this, [this, i] { CheckGroupBlockItemClick(i); });
    connect(ButtonTempPassword, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonTempPasswordClick(); }); });
    connect(ButtonApply, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonApplyClick(); }); });
    // Cancel rejects without touching UserBase, so nothing typed is stored.
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormAddEditUser::~TFormAddEditUser()
{
    // Clears the global only when it points at this instance; another dialog registered there is
    // left alone.
    if (FormAddEditUser == this)
        FormAddEditUser = nullptr;
}

int TFormAddEditUser::ShowFor(TFormEditUserMode AMode, int32_t Index)
{
    // All per-showing state is reset before filling, so a password set for an earlier account is
    // never applied to this one.
    FUserIndex = Index;
    FMode = AMode;
    FTempPasswordSet = false;
    FTempPassword.clear();
    // Re-enables any controls that a caller turned off with SetControlsEnabled(false) before an
    // earlier showing.
    SetControlsEnabled(true);
    const bool adding = AMode == TFormEditUserMode::cfmAddUser;
    setWindowTitle(adding ? "Создать учетную запись" : "Редактировать учетную запись");
    // Only an account being created takes a login and a comment.
    EditLogin->setReadOnly(!adding);
    EditComment->setReadOnly(!adding);
    // FillFields leaves the controls as they were when FUserIndex names no user.
    if (adding)
        ClearFields();
    else
        FillFields();
    // Blocks until accept after a saved Apply, or reject; the password is cleared afterwards so it
    // does not outlive the dialog.
    const int result = Dialogs().ShowModal(*this);
    FTempPassword.clear();
    return result;
}

void TFormAddEditUser::SetControlsEnabled(bool Enabled)
{
    // EditComment and the block checkboxes are not in this list and stay enabled whatever Enabled
    // is.
    for (QWidget *control : std::initializer_list<QWidget *>{EditLogin, ComboBoxRole, RadioGroupUseAccExpired,
                                                              DTPickerAccExpiredDT, DTPickerTempBlock})
        control->setEnabled(Enabled);
}

void TFormAddEditUser::ClearFields()
{
    EditLogin->clear();
    EditComment->clear();
    // With IncludeID 0 only IsUser() roles are listed. Index -1 then leaves none chosen, so
    // SelectedRoleID gives 0 and ValidateAdd asks for a role.
    FillRoleCombo(0);
    ComboBoxRole->setCurrentIndex(-1);
    // The default expiry is now plus one year. It stays disabled until the second radio item is
    // chosen.
    DTPickerAccExpiredDT->setDateTime(DateTimeToQ(NowPlusSeconds(0)).addYears(1));
    RadioGroupUseAccExpired->SetItemIndex(0);
    DTPickerAccExpiredDT->setEnabled(false);
    CheckGroupBlockItem[0]->setChecked(false);
    CheckGroupBlockItem[1]->setChecked(false);
    // An empty temporary-block picker lets CheckGroupBlockItemClick fill in the policy default
    // when the box is ticked.
    DTPickerTempBlock->SetEmpty();
    DTPickerTempBlock->setEnabled(false);
}

void TFormAddEditUser::FillFields()
{
    // A missing user base or an index with no user leaves the controls as they were.
    const TUser *user = UserBase ? UserBase->UserAt(FUserIndex) : nullptr;
    if (!user)
        return;
    EditLogin->setText(QString::fromStdString(user->GetLogin()));
    // The comment is not shown for editing; no comment of another use stays either.
    EditComment->clear();
    // The account's own role is listed even when it is not an ordinary role, so findData can
    // select it for an administrator's account too.
    FillRoleCombo(static_cast<uint32_t>(user->RoleID()));
    ComboBoxRole->setCurrentIndex(ComboBoxRole->findData(static_cast<uint32_t>(user->RoleID())));
    DTPickerAccExpiredDT->SetValue(user->GetAccExpiry());
    RadioGroupUseAccExpired->SetItemIndex(user->UseAccExpired() ? 1 : 0);
    CheckGroupBlockItem[0]->setChecked(user->IsBlocked());
    CheckGroupBlockItem[1]->setChecked(user->IsTempBlocked());
    // Without a temporary block the picker is emptied, so ticking the box later starts from the
    // policy duration.
    if (user->IsTempBlocked())
        DTPickerTempBlock->SetValue(user->TempBlockUntil());
    else
        DTPickerTempBlock->SetEmpty();
}

void TFormAddEditUser::FillRoleCombo(uint32_t IncludeID)
{
    // The combo is rebuilt each time; every entry carries the role ID as item data, which
    // SelectedRoleID reads back.
    ComboBoxRole->clear();
    if (!UserBase)
        return;
    for (int32_t i = 0; i < UserBase->RoleCount(); ++i) {
        const TRole *role = UserBase->RoleAt(i);
        // Ordinary roles always appear; any other role appears only when it is IncludeID.
        if (role->IsUser() || role->ID() == IncludeID)
            ComboBoxRole->addItem(QString::fromStdString(role->Tag()), role->ID());
    }
}

uint32_t TFormAddEditUser::SelectedRoleID() const
{
    // currentIndex -1 means no entry is chosen and yields 0; otherwise the role ID stored as the
    // entry's data.
    return ComboBoxRole->currentIndex() < 0 ? 0 : ComboBoxRole->currentData().toUInt();
}

// The same form of the login feeds ValidateAdd's duplicate check, the password dialog and
// ApplyAdd, so they compare and store one spelling.
std::string TFormAddEditUser::LoginToStore() const { return StoredLogin(EditLogin->text().toStdString()); }

// ---- Reactions ------------------------------------------------------------------------

void TFormAddEditUser::RadioGroupUseAccExpiredClick()
{
    // With item 0 the picker is disabled, yet ApplyChoices still stores its value, next to a false
    // UseAccExpired.
    DTPickerAccExpiredDT->setEnabled(RadioGroupUseAccExpired->ItemIndex() == 1);
}

void TFormAddEditUser::CheckGroupBlockItemClick(int Index)
{
    // The permanent block needs no date, so only the temporary checkbox reacts.
    if (Index != 1)
        return;
    const bool ticked = CheckGroupBlockItem[1]->isChecked();
    DTPickerTempBlock->setEnabled(ticked);
    // A block chosen on an empty picker starts as long as the policy's.
    if (ticked && DTPickerTempBlock->IsEmpty() && UserBase)
        DTPickerTempBlock->SetValue(NowPlusSeconds(UserBase->Policy().TempBlockSec()));
}

void TFormAddEditUser::ButtonTempPasswordClick()
{
    // Without the password dialog nothing happens and FTempPasswordSet keeps its value.
    if (!FormChangePswd)
        return;
    if (FMode == TFormEditUserMode::cfmEditUser) {
        // The administrator logged in sets a password of his own, as from his
        // row of the panel.
        if (IsLoggedInAccount(FUserIndex)) {
            FormChangePswd->ShowChange(FUserIndex);
            // Wrong current passwords that blocked the account logged him
            // out: the editor, and the panel after it, serve him no longer.
            if (!IsLoggedInAccount(FUserIndex))
                reject();
            return;
        }
        // For another account ShowReset gets only the index; this dialog records just the flag,
        // with no password text.
        if (FormChangePswd->ShowReset(FUserIndex) == QDialog::Accepted)
            FTempPasswordSet = true;
        return;
    }
    // A new account has no index yet. The dialog gets the login as it will be stored and returns
    // the chosen password, and FTempPassword keeps it until ApplyAdd passes it to AddUserByRoleID.
    std::string password;
    if (FormChangePswd->ShowResetNew(LoginToStore(), password) == QDialog::Accepted) {
        FTempPassword = password;
        FTempPasswordSet = true;
    }
}

// ---- Checks and applying ------------------------------------------------------------------

bool TFormAddEditUser::ValidateAdd()
{
    // Checks run in order and only the first fault is shown: an empty login with no role chosen
    // reports just the missing login.
    const std::string login = LoginToStore();
    const char *fault = nullptr;
    if (login.empty())
        fault = "Не указан логин учетной записи!";
    else if (UserBase->IndexOfLogin(login) != -1)
        fault = LoginExists;
    else if (SelectedRoleID() == 0)
        fault = "Не выбрана роль учетной записи!";
    else if (!FTempPasswordSet)
        fault = "Не установлен временный пароль учетной записи!";
    if (fault)
        Dialogs().ShowMessage(fault);
    return !fault;
}

bool TFormAddEditUser::Validate()
{
    if (FMode == TFormEditUserMode::cfmAddUser)
        return ValidateAdd();
    // Passes only when the typed login maps to the edited account itself; any other result, -1
    // included, stops Apply with the login message.
    if (UserBase->IndexOfLogin(EditLogin->text().toStdString()) != FUserIndex) {
        Dialogs().ShowMessage(LoginExists);
        return false;
    }
    return ValidateOwnAccount();
}

bool TFormAddEditUser::ValidateOwnAccount()
{
    // Blocking, role and expiry limits protect only the account that is logged in; any other
    // account may be changed freely.
    if (!IsLoggedInAccount(FUserIndex))
        return true;
    // A temporary block counts only when it ends after now, so a ticked box with a past date does
    // not count as locking the administrator out.
    const bool blocked = CheckGroupBlockItem[0]->isChecked() ||
                         (CheckGroupBlockItem[1]->isChecked() && DTPickerTempBlock->Value() > Now());
    const uint32_t role = SelectedRoleID();
    const TRoleModel &roles = UserBase->RoleModel();
    // Role 0 keeps the current role in ApplyEdit and so cannot lose the panel; any other choice
    // must be an administrator or system-user role.
    const bool losesPanel = role != 0 && !roles.IsAdminRole(role) && !roles.IsSysUserRole(role);
    const bool expires = ExpiryShutsOutLoggedInAccount(FUserIndex, RadioGroupUseAccExpired->ItemIndex() == 1,
                                                       DTPickerAccExpiredDT->Value());
    // Faults are taken in the order block, role, expiry, and only the first is shown.
    const char *fault = blocked ? OwnAccountNotBlocked
                        : losesPanel ? OwnAccountKeepsAdminRole
                        : expires    ? OwnAccountExpiresTooSoon
                                     : nullptr;
    if (fault)
        Dialogs().ShowMessage(fault);
    return !fault;
}

void TFormAddEditUser::ButtonApplyClick()
{
    // A failed check keeps what the administrator typed.
    if (!UserBase || !Validate())
        return;
    {
        // An account is made with its choices in one write: no state between,
        // such as the new account active and unblocked, ever reaches the disk.
        TUserBase::TOneWrite once(*UserBase);
        // The user count from before the add is kept for ForgetUnsavedAccount when the write
        // fails.
        const int32_t count = UserBase->UserCount();
        // A copy of the edited account's record from before any change, used by TakeBack only in
        // edit mode.
        TUserRecord before;
        if (const TUser *user = UserBase->UserAt(FUserIndex))
            before = user->GetRec();
        if (FMode == TFormEditUserMode::cfmAddUser) {
            // A refused add leaves before WriteAccounts and the dialog stays open.
            if (!ApplyAdd())
                return;
        } else {
            ApplyEdit();
        }
        UserBase->WriteAccounts();
        // What could not be saved is taken back, but for a block; the dialog
        // keeps what was typed for another try, and the user has been told why.
        if (!once.Finish()) {
            if (FMode == TFormEditUserMode::cfmAddUser)
                UserBase->ForgetUnsavedAccount(count);
            else
                UserBase->TakeBack(FUserIndex, before);
            return;
        }
    }
    // accept is reached only after Finish succeeded, so ShowFor returns Accepted only for a change
    // that was saved.
    accept();
}

bool TFormAddEditUser::ApplyAdd()
{
    int32_t index = -1;
    // On refusal, index gives the cause: an existing account means the login was taken after
    // ValidateAdd, and -1 means the chosen role is gone.
    if (!UserBase->AddUserByRoleID(LoginToStore(), FTempPassword, EditComment->text().toStdString(), SelectedRoleID(),
                                   index)) {
        // Refused although the checks passed: said, and what was typed stays.
        Dialogs().ShowMessage(index != -1 ? LoginExists : "Учетная запись не создана: выбранной роли больше нет.");
        return false;
    }
    // The new user must change the temporary password at the first login.
    UserBase->StartActivation(index);
    // Expiry and block choices are set after StartActivation, inside the same batch as the
    // creation.
    ApplyChoices(index);
    return true;
}

void TFormAddEditUser::ApplyEdit()
{
    TUser *user = UserBase->UserAt(FUserIndex);
    if (!user)
        return;
    // In edit mode the login field is read-only, so this writes back the login that FillFields
    // loaded.
    user->SetLogin(EditLogin->text().toStdString());
    ApplyChoices(FUserIndex);
    // With no entry selected the account keeps its role.
    if (const uint32_t role = SelectedRoleID())
        user->SetRoleID(static_cast<int32_t>(role));
    // Runs after every field change of this edit, role included.
    user->UpdateSecurityHash();
}

void TFormAddEditUser::ApplyChoices(int32_t Index) const
{
    // Index must name an existing user, since the pointer is not tested: ApplyAdd passes the index
    // just created, and ApplyEdit passes one it has already checked.
    TUser *user = UserBase->UserAt(Index);
    user->SetAccExpiry(DTPickerAccExpiredDT->Value());
    // The expiry date is stored even when the account is set never to expire; the flag is stored
    // separately.
    user->SetUseAccExpired(RadioGroupUseAccExpired->ItemIndex() == 1);
    user->SetBlocked(CheckGroupBlockItem[0]->isChecked());
    // An unticked temporary block stores 0 as its end time, whatever the picker shows.
    user->SetTempBlockUntil(CheckGroupBlockItem[1]->isChecked() ? DTPickerTempBlock->Value() : 0);
}
