/*
 * Tests the account editor FormAddEditUser in its edit and add modes. Open pushes the test's
 * actions to the front of Dialogs.Modals, so they run in the editor itself. Handlers queued behind
 * them, usually TypeTempPassword, serve the temporary-password dialog that ButtonTempPassword
 * opens, and ShowFor returns the editor's result. Outcomes are read from the accounts in the user
 * base and the messages shown. Two tests also read the stored files, once across every state a
 * crash could leave and once under a size limit that makes saving fail.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "AccessWindowsFixture.h"
#include "DiskWatch.h"
#include "FakeCoreUI.h"
#include "FileSizeLimit.h"
#include "fDTPicker.h"
#include "fUserEdit.h"
#include "uRadioGroup.h"

namespace {

class UserEditorTest : public TAccessWindowsFixture {
protected:
    // Opens the editor; Act is what the administrator does in it. Gives the result.
    int Open(TFormEditUserMode Mode, int32_t Index, std::function<void()> Act)
    {
        // push_front rather than assignment keeps the handlers a test queued beforehand, which
        // then serve the dialogs opened from the editor.
        Dialogs.Modals.push_front([Act](QDialog &) { Act(); });
        return FormAddEditUser->ShowFor(Mode, Index);
    }
    int Edit(int32_t Index, std::function<void()> Act) { return Open(TFormEditUserMode::cfmEditUser, Index, Act); }
    int Add(std::function<void()> Act) { return Open(TFormEditUserMode::cfmAddUser, -1, Act); }
    static TFormAddEditUser &E() { return *FormAddEditUser; }
    static std::vector<std::string> RoleEntries()
    {
        std::vector<std::string> Tags;
        for (int I = 0; I < E().ComboBoxRole->count(); ++I) Tags.push_back(E().ComboBoxRole->itemText(I).toStdString());
        return Tags;
    }
    // findText gives -1 for a tag that is not listed, and setCurrentIndex(-1) leaves no role
    // selected.
    static void SelectRole(const char *Tag) { E().ComboBoxRole->setCurrentIndex(E().ComboBoxRole->findText(Tag)); }
    // The password dialog's part when the temporary password is set.
    static std::function<void(QDialog &)> TypeTempPassword(const char *Password)
    {
        // Only the new password is typed, twice; no old password is entered when a temporary one
        // is set.
        return [Password](QDialog &) {
            FormChangePswd->EditNewPswd1->setText(Password);
            FormChangePswd->EditNewPswd2->setText(Password);
            FormChangePswd->ButtonSave->click();
        };
    }
    std::vector<std::string> Messages() const { return Dialogs.ShownOf("message"); }
};

} // namespace

TEST_F(UserEditorTest, EditModeShowsTheAccountAndKeepsAnUnusedExpiry)
{
    const int32_t Admin = AddAdministrator("admin", "Adm1n!pass", "главный");
    // With expiry unused, the editor shows radio item 0 and a disabled picker holding the far
    // date, and Apply must keep the stored far date.
    Account(UserOperator).SetUseAccExpired(false);
    const int Result = Edit(UserOperator, [] {
        EXPECT_EQ(E().windowTitle().toStdString(), "Редактировать учетную запись");
        EXPECT_EQ(E().EditLogin->text().toStdString(), "Operator");
        EXPECT_TRUE(E().EditLogin->isReadOnly());
        EXPECT_EQ(RoleEntries(), (std::vector<std::string>{"operator", "engineer"}));
        EXPECT_EQ(E().ComboBoxRole->currentText().toStdString(), "operator");
        EXPECT_EQ(E().SelectedRoleID(), RoleOperator);
        EXPECT_EQ(E().RadioGroupUseAccExpired->ItemIndex(), 0);
        EXPECT_FALSE(E().DTPickerAccExpiredDT->isEnabled());
        EXPECT_EQ(E().DTPickerAccExpiredDT->text().toStdString(), "01.01.9999 00:00:00");
        EXPECT_FALSE(E().CheckGroupBlockItem[0]->isChecked());
        EXPECT_FALSE(E().CheckGroupBlockItem[1]->isChecked());
        // Enabled until the block item is clicked, empty while there is no block.
        EXPECT_TRUE(E().DTPickerTempBlock->isEnabled());
        EXPECT_EQ(E().DTPickerTempBlock->text().toStdString(), "00.00.0000 00:00");
        E().ButtonApply->click();
    });
    EXPECT_EQ(Result, QDialog::Accepted);
    EXPECT_FALSE(Account(UserOperator).UseAccExpired());
    EXPECT_DOUBLE_EQ(Account(UserOperator).GetRec().AccExpiry, EncodeDateTime(9999, 1, 1));
    EXPECT_EQ(Account(UserOperator).GetStatusText(), "Активная");

    // The account's own role is offered whatever its type.
    E().EditComment->setText("из прошлого раза");
    Edit(Admin, [] {
        // Administrator is offered only for an account that already has it; Operator's list above
        // lacks it.
        EXPECT_EQ(RoleEntries(), (std::vector<std::string>{"Administrator", "operator", "engineer"}));
        EXPECT_EQ(E().ComboBoxRole->currentText().toStdString(), "Administrator");
        // The comment is not shown in edit mode, not even one typed before.
        EXPECT_EQ(E().EditComment->text().toStdString(), "");
        E().ButtonApply->click();
    });
    // The stored comment stays as created, so in edit mode it is neither shown nor overwritten.
    EXPECT_EQ(Account(Admin).GetComment(), "главный");
}

TEST_F(UserEditorTest, ExpiryBlocksAndRoleAreApplied)
{
    Edit(UserOperator, [] {
        // Radio item 1 turns the expiry on and enables the picker.
        E().RadioGroupUseAccExpired->Item(1)->click();
        EXPECT_TRUE(E().DTPickerAccExpiredDT->isEnabled());
        E().DTPickerAccExpiredDT->setDateTime(QDateTime(QDate(2026, 3, 20), QTime(12, 0, 0)));
        E().CheckGroupBlockItem[0]->click();
        SelectRole("engineer");
        E().ButtonApply->click();
    });
    TUser &Operator = Account(UserOperator);
    EXPECT_TRUE(Operator.UseAccExpired());
    EXPECT_DOUBLE_EQ(Operator.GetAccExpiry(), EncodeDateTime(2026, 3, 20, 12));
    EXPECT_TRUE(Operator.IsBlocked());
    EXPECT_EQ(static_cast<uint32_t>(Operator.RoleID()), RoleEngineer);
    // The status text now reports the block.
    EXPECT_EQ(Operator.GetStatusText(), "Заблокирована");

    // Unticking the block clears it; with no role selected the role stays.
    Edit(UserOperator, [] {
        EXPECT_TRUE(E().CheckGroupBlockItem[0]->isChecked());
        EXPECT_EQ(E().RadioGroupUseAccExpired->ItemIndex(), 1);
        EXPECT_TRUE(E().DTPickerAccExpiredDT->isEnabled());
        E().CheckGroupBlockItem[0]->click();
        // Index -1 leaves no role selected; Apply then keeps Engineer, set by the first edit.
        E().ComboBoxRole->setCurrentIndex(-1);
        E().ButtonApply->click();
    });
    EXPECT_DOUBLE_EQ(Operator.BlockedTime(), 0);
    EXPECT_EQ(static_cast<uint32_t>(Operator.RoleID()), RoleEngineer);
    EXPECT_EQ(Operator.GetStatusText(), "Активная");
    // Once the chosen moment has passed the account has expired.
    AdvanceSec(7 * 86400);
    EXPECT_EQ(Operator.GetStatusText(), "Истекла");
}

TEST_F(UserEditorTest, TemporaryBlockKeptLiftedAndSet)
{
    // A temporary block until 11:00, an hour after the clock, must show as ticked with that moment
    // in the picker.
    Account(UserEngineer).SetTempBlockUntil(EncodeDateTime(2026, 3, 14, 11));
    Edit(UserEngineer, [] {
        EXPECT_TRUE(E().CheckGroupBlockItem[1]->isChecked());
        EXPECT_TRUE(E().DTPickerTempBlock->isEnabled());
        EXPECT_EQ(E().DTPickerTempBlock->text().toStdString(), "14.03.2026 11:00:00");
        E().ButtonApply->click();
    });
    EXPECT_DOUBLE_EQ(Account(UserEngineer).TempBlockUntil(), EncodeDateTime(2026, 3, 14, 11));
    Edit(UserEngineer, [] {
        // Unticking disables the picker, and Apply then stores 0, lifting the block.
        E().CheckGroupBlockItem[1]->click();
        EXPECT_FALSE(E().DTPickerTempBlock->isEnabled());
        E().ButtonApply->click();
    });
    EXPECT_DOUBLE_EQ(Account(UserEngineer).TempBlockUntil(), 0);
    EXPECT_FALSE(Account(UserEngineer).IsTempBlocked());
    // Ticked on an empty picker: the policy's block from now.
    Edit(UserEngineer, [] {
        E().CheckGroupBlockItem[1]->click();
        EXPECT_TRUE(E().DTPickerTempBlock->isEnabled());
        // The clock at 10:00:00 plus the policy's 300 s gives 10:05:00.
        EXPECT_EQ(E().DTPickerTempBlock->text().toStdString(), "14.03.2026 10:05:00");
        E().ButtonApply->click();
    });
    EXPECT_TRUE(Account(UserEngineer).IsTempBlocked());
    // Cancel changes nothing.
    const TUserRecord Before = Account(UserEngineer).GetRec();
    const int Result = Edit(UserEngineer, [] {
        // The permanent block is ticked here, then discarded by Cancel.
        E().CheckGroupBlockItem[0]->click();
        E().ButtonCancel->click();
    });
    EXPECT_EQ(Result, QDialog::Rejected);
    // The whole stored record, compared with the copy taken before the edit, must be unchanged.
    EXPECT_TRUE(UserRecordsEqual(Before, Account(UserEngineer).GetRec()));
}

TEST_F(UserEditorTest, FailedEditCheckKeepsTheDialogOpenAndTheAccount)
{
    // An earlier account with the same login in other letter case.
    Account(UserEngineer).SetLogin("operator");
    Account(UserEngineer).UpdateSecurityHash();
    const TUserRecord Before = Account(UserEngineer).GetRec();
    // Operator and operator now both exist, differing only in letter case, so applying any edit to
    // the second must fail the duplicate-login check.
    const int Result = Edit(UserEngineer, [] {
        E().CheckGroupBlockItem[0]->click();
        E().ButtonApply->click();
        EXPECT_TRUE(E().CheckGroupBlockItem[0]->isChecked()); // what was chosen stays
    });
    EXPECT_EQ(Result, QDialog::Rejected);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Учетная запись c таким логином уже существует."});
    EXPECT_TRUE(UserRecordsEqual(Before, Account(UserEngineer).GetRec()));
    // The "c" is the Latin letter.
    EXPECT_EQ(Messages()[0].substr(std::string("Учетная запись ").size(), 2), "c ");
}

TEST_F(UserEditorTest, TemporaryPasswordOfAnExistingAccountIsStoredAtOnce)
{
    // The first handler clicks ButtonTempPassword inside the editor, and the second serves the
    // password dialog it opens; Apply is never pressed.
    Dialogs.Modals = {[](QDialog &) { E().ButtonTempPassword->click(); }, TypeTempPassword("Tmp1!pass")};
    FormAddEditUser->ShowEdit(UserOperator);
    EXPECT_TRUE(E().TempPasswordSet());
    EXPECT_EQ(Base().Login("Operator", "Tmp1!pass"), curNotActive);
    // 432000 s is five days: the activation deadline runs from the clock when the temporary
    // password was saved.
    EXPECT_DOUBLE_EQ(Account(UserOperator).ActivationDeadline(), NowPlusSeconds(432000));
}

TEST_F(UserEditorTest, AddModeChecksEachFieldAndKeepsWhatWasTyped)
{
    // A login of blanks counts as none, and duplicates are found ignoring case and surrounding
    // blanks. Each case makes only one check fail, so exactly one message is expected.
    const struct {
        const char *Login;
        const char *Role;
        bool Password;
        const char *Message;
    } Cases[] = {{"  ", "engineer", true, "Не указан логин учетной записи!"},
                 {"OPERATOR", "engineer", true, "Учетная запись c таким логином уже существует."},
                 {" operator ", "engineer", true, "Учетная запись c таким логином уже существует."},
                 {"petrov", nullptr, true, "Не выбрана роль учетной записи!"},
                 {"petrov", "engineer", false, "Не установлен временный пароль учетной записи!"}};
    for (const auto &C : Cases) {
        Dialogs.Shown.clear();
        Dialogs.Modals = {[&C](QDialog &) {
            EXPECT_EQ(E().windowTitle().toStdString(), "Создать учетную запись");
            EXPECT_FALSE(E().EditLogin->isReadOnly());
            EXPECT_EQ(E().EditLogin->text().toStdString(), "");
            EXPECT_EQ(RoleEntries(), (std::vector<std::string>{"operator", "engineer"}));
            EXPECT_EQ(E().ComboBoxRole->currentIndex(), -1);
            E().EditLogin->setText(C.Login);
            if (C.Role) SelectRole(C.Role);
            if (C.Password) E().ButtonTempPassword->click();
            E().ButtonApply->click();
            EXPECT_EQ(E().EditLogin->text().toStdString(), C.Login);
        }};
        // Only cases that press ButtonTempPassword queue a handler for the password dialog, so the
        // queue matches the modals that open.
        if (C.Password) Dialogs.Modals.push_back(TypeTempPassword("Petr0v!pw"));
        EXPECT_EQ(FormAddEditUser->ShowAdd(), QDialog::Rejected) << C.Message;
        EXPECT_EQ(Messages(), std::vector<std::string>{C.Message});
        // The fixture's two accounts remain; no refused add creates one.
        EXPECT_EQ(Base().UserCount(), 2);
    }
}

TEST_F(UserEditorTest, AddModeCreatesAnAccountThatMustChangeItsPassword)
{
    Dialogs.Modals = {[](QDialog &) {
                          // Add mode starts with no temporary block and an expiry one year ahead
                          // of the clock, disabled until radio item 1 is chosen.
                          EXPECT_EQ(E().DTPickerTempBlock->text().toStdString(), "00.00.0000 00:00");
                          EXPECT_EQ(E().DTPickerAccExpiredDT->text().toStdString(), "14.03.2027 10:00:00");
                          EXPECT_FALSE(E().DTPickerAccExpiredDT->isEnabled());
                          E().EditLogin->setText(" petrov ");
                          E().EditComment->setText("сменный инженер");
                          SelectRole("engineer");
                          // This click opens the password dialog at once, served by the second
                          // handler, so TempPasswordSet is already true on the next line.
                          E().ButtonTempPassword->click();
                          EXPECT_TRUE(E().TempPasswordSet());
                          E().RadioGroupUseAccExpired->Item(1)->click();
                          E().ButtonApply->click();
                      },
                      [](QDialog &) {
                          // The password dialog names the account being created.
                          EXPECT_EQ(FormChangePswd->windowTitle().toStdString(), "Установить временный пароль");
                          // The login shown is " petrov " with its blanks trimmed.
                          EXPECT_EQ(FormChangePswd->EditLogin->text().toStdString(), "petrov");
                          TypeTempPassword("Petr0v!pw")(*FormChangePswd);
                      }};
    EXPECT_EQ(FormAddEditUser->ShowAdd(), QDialog::Accepted);
    ASSERT_EQ(Base().UserCount(), 3);
    const TUser &New = *Base().UserAt(2);
    EXPECT_EQ(New.GetLogin(), "petrov");
    EXPECT_EQ(New.GetComment(), "сменный инженер");
    EXPECT_EQ(static_cast<uint32_t>(New.RoleID()), RoleEngineer);
    EXPECT_TRUE(New.UseAccExpired());
    EXPECT_DOUBLE_EQ(New.GetAccExpiry(), EncodeDateTime(2027, 3, 14, 10));
    // The activation deadline is the clock plus 432000 s, five days.
    EXPECT_DOUBLE_EQ(New.ActivationDeadline(), NowPlusSeconds(432000));
    EXPECT_EQ(New.GetStatusText(), "Неактивная");
    EXPECT_EQ(Base().Login("petrov", "Petr0v!pw"), curNotActive);
    // The password was handed back, never stored for another account.
    EXPECT_EQ(Base().Login("Operator", "5870"), curValid);

    // A password dialog cancelled leaves the password unset.
    Dialogs.Modals = {[](QDialog &) {
        // No handler is queued for the password dialog, so nothing is saved in it; the editor then
        // closes without Apply, and nothing is added.
        E().ButtonTempPassword->click();
        EXPECT_FALSE(E().TempPasswordSet());
    }};
    FormAddEditUser->ShowAdd();
    EXPECT_EQ(Base().UserCount(), 3);
}

TEST_F(UserEditorTest, AnAccountMadeReachesTheDiskOnlyWithItsChoices)
{
    std::vector<std::string> States;
    {
        // Watch's Copies hold the folder states the add passes through; StartOnEach below starts
        // the program on each of them as if it had stopped there.
        const DiskWatch::TFolderStates Watch(Dir, Root);
        Dialogs.Modals = {[](QDialog &) {
                              E().EditLogin->setText("petrov");
                              SelectRole("engineer");
                              E().ButtonTempPassword->click();
                              // The permanent block is ticked on the new account, so every stored
                              // state that holds the account must show the block.
                              E().CheckGroupBlockItem[0]->click();
                              E().ButtonApply->click();
                          },
                          TypeTempPassword("Petr0v!pw")};
        ASSERT_EQ(FormAddEditUser->ShowAdd(), QDialog::Accepted);
        States = Watch.Copies;
    }
    // After a crash anywhere, the account is not there, or blocked and bound
    // to change its temporary password, as the administrator chose.
    int Made = 0;
    StartOnEach(States, [&] {
        const TUser *New = Base().UserByLogin("petrov");
        if (!New) return;
        ++Made;
        EXPECT_TRUE(New->IsBlocked());
        EXPECT_DOUBLE_EQ(New->ActivationDeadline(), NowPlusSeconds(432000));
        EXPECT_EQ(Base().Login("petrov", "Petr0v!pw"), curBlocked);
    });
    // At least one state must hold the account, so the checks in the loop really ran.
    EXPECT_GT(Made, 0);
}

TEST_F(UserEditorTest, AddModeChecksTheLoginAsItWillBeStored)
{
    // Cut to the login's 30 bytes a blank ends the typed login; stored without
    // it, the login is one that exists.
    const std::string Existing(29, 'a');
    AddUser(Existing, "p", "", "engineer");
    Dialogs.Modals = {[&Existing](QDialog &) {
                          E().EditLogin->setText(QString::fromStdString(Existing + " b"));
                          SelectRole("engineer");
                          E().ButtonTempPassword->click();
                          E().ButtonApply->click();
                          EXPECT_EQ(E().EditLogin->text().toStdString(), Existing + " b");
                      },
                      TypeTempPassword("Petr0v!pw")};
    EXPECT_EQ(FormAddEditUser->ShowAdd(), QDialog::Rejected);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Учетная запись c таким логином уже существует."});
    // Three accounts: the fixture's two and the one AddUser made.
    EXPECT_EQ(Base().UserCount(), 3);
}

TEST_F(UserEditorTest, AnAddTheUserBaseRefusesKeepsTheDialogOpen)
{
    Dialogs.Modals = {[this](QDialog &) {
                          E().EditLogin->setText("petrov");
                          SelectRole("engineer");
                          E().ButtonTempPassword->click();
                          // The role goes while the dialog is open.
                          Base().RoleModel().DeleteRole(Base().RoleModel().IndexOfRoleTag("engineer"));
                          E().ButtonApply->click();
                          EXPECT_EQ(E().EditLogin->text().toStdString(), "petrov");
                      },
                      TypeTempPassword("Petr0v!pw")};
    EXPECT_EQ(FormAddEditUser->ShowAdd(), QDialog::Rejected);
    EXPECT_EQ(Base().UserCount(), 2);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Учетная запись не создана: выбранной роли больше нет."});
}

TEST_F(UserEditorTest, AnAccountThatCannotBeSavedIsSaidSoAndTheDialogStaysForAnotherTry)
{
    TFakeCoreUI UI; // file errors reach the user through the program's own message box
    const TBytes Accounts = ReadFileBytes(Dir + "udb");
    // NotSaved checks that exactly one message was shown and that it starts with the not-saved
    // prefix (rfind at 0 is a prefix test). It then clears the list for the next check.
    const auto NotSaved = [&UI] {
        const bool Said = UI.Messages.size() == 1 && UI.Messages[0].rfind("Изменение не сохранено: ", 0) == 0;
        UI.Messages.clear();
        return Said;
    };
    // A new account not saved is not made.
    Dialogs.Modals = {[&](QDialog &Window) {
                          E().EditLogin->setText("petrov");
                          SelectRole("engineer");
                          E().ButtonTempPassword->click();
                          {
                              const TFileSizeLimit FullDisk(100); // no record fits
                              E().ButtonApply->click();
                          }
                          EXPECT_TRUE(NotSaved());
                          EXPECT_NE(Window.result(), QDialog::Accepted);
                          EXPECT_EQ(Base().UserCount(), 2);
                          // The accounts file must be byte for byte as read before the failed
                          // save.
                          EXPECT_EQ(ReadFileBytes(Dir + "udb"), Accounts);
                          EXPECT_EQ(E().EditLogin->text().toStdString(), "petrov");
                          // With room again, the same press makes it.
                          E().ButtonApply->click();
                      },
                      TypeTempPassword("Petr0v!pw")};
    EXPECT_EQ(FormAddEditUser->ShowAdd(), QDialog::Accepted);
    EXPECT_EQ(Base().UserCount(), 3);
    // An edit not saved is taken back, but for a block, which holds.
    const int Result = Edit(UserOperator, [&] {
        E().EditComment->setText("новый");
        E().CheckGroupBlockItem[0]->setChecked(true);
        // The limit lasts to the end of the handler, so the Cancel below also runs under it.
        const TFileSizeLimit FullDisk(100);
        E().ButtonApply->click();
        EXPECT_TRUE(NotSaved());
        E().ButtonCancel->click();
    });
    EXPECT_NE(Result, QDialog::Accepted);
    // The comment is read from the stored record, which the failed save left as it was.
    EXPECT_EQ(Account(UserOperator).GetRec().Comment, "");
    EXPECT_TRUE(Account(UserOperator).IsBlocked());
}
