/*
 * Tests the role deletion dialog FormDelRole. Each test checks which roles open it, how its two
 * radio choices behave (delete the role's accounts, or move them to a role picked in
 * CBChangeRole), and what Apply does. Open queues one modal action and calls ShowFor with the
 * index of the role found by tag. Results are checked after ShowFor returns, through result(), the
 * role model and RolesOfAccounts. The first expectations show that the accounts start with one
 * operator and one engineer account.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "AccessWindowsFixture.h"
#include "fDelRole.h"

namespace {

// Helpers shared by the role deletion tests.
class RoleDeletionTest : public TAccessWindowsFixture {
protected:
    // Opens the dialog for the role tagged Tag; Act is what the administrator does.
    void Open(const std::string &Tag, std::function<void()> Act)
    {
        // Replaces any queued action; the QDialog argument is ignored because Act reaches the
        // dialog through D().
        Dialogs.Modals = {[Act](QDialog &) { Act(); }};
        FormDelRole->ShowFor(Base().RoleModel().IndexOfRoleTag(Tag));
    }
    static TFormDelRole &D() { return *FormDelRole; }
    // Role tags listed in account order, so comparisons check order as well as content.
    std::vector<std::string> RolesOfAccounts() const
    {
        std::vector<std::string> Tags;
        for (int32_t I = 0; I < UserBase->UserCount(); ++I)
            Tags.push_back(UserBase->RoleTagByID(static_cast<uint32_t>(UserBase->UserAt(I)->RoleID())));
        return Tags;
    }
};

} // namespace

TEST_F(RoleDeletionTest, AdministratorAndSystemUserRolesOpenNothingAndKeepTheirAccounts)
{
    AddAdministrator("admin", "Adm1n!pass", "");
    AddSysUser("sys", "Sys1!pass", "");
    for (const char *Tag : {"Administrator", "SysUser"}) {
        // These roles must open no dialog, which the check on Dialogs.Shown below confirms.
        FormDelRole->ShowFor(Base().RoleModel().IndexOfRoleTag(Tag));
        // DeleteRole refuses both roles, with or without a target role.
        EXPECT_FALSE(Base().DeleteRole(Tag, ""));
        EXPECT_FALSE(Base().DeleteRole(Tag, "operator"));
    }
    // Out-of-range indexes on both sides also open nothing.
    FormDelRole->ShowFor(-1);
    FormDelRole->ShowFor(Base().RoleCount());
    EXPECT_TRUE(Dialogs.Shown.empty());
    // The accounts kept their roles, in creation order.
    EXPECT_EQ(RolesOfAccounts(), (std::vector<std::string>{"operator", "engineer", "Administrator", "SysUser"}));
}

TEST_F(RoleDeletionTest, AccountsMoveToTheOtherOrdinaryRole)
{
    // A second operator account, so the move covers more than one account.
    AddUser("op2", "p", "", "operator");
    Open("operator", [] {
        EXPECT_EQ(D().windowTitle().toStdString(), "Удаление роли \"operator\"");
        EXPECT_EQ(D().LabelInfo->text().toStdString(),
                  "При удалении роли выполнить следующую операцию для пользователей с удаляемой ролью:");
        EXPECT_EQ(D().RBDelUser->text().toStdString(), "Удалить пользователей с ролью \"operator\"");
        EXPECT_EQ(D().RBChangeRole->text().toStdString(), "Установить новую роль");
        EXPECT_FALSE(D().CBChangeRole->isEditable());
        // The combo lists only the other ordinary role, never the role being deleted.
        ASSERT_EQ(D().CBChangeRole->count(), 1);
        EXPECT_EQ(D().CBChangeRole->currentText().toStdString(), "engineer");
        // Each entry carries the role ID as its data.
        EXPECT_EQ(D().CBChangeRole->currentData().toUInt(), RoleEngineer);
        EXPECT_TRUE(D().RBChangeRole->isChecked() && D().RBChangeRole->isEnabled());
        EXPECT_FALSE(D().RBDelUser->isChecked());
        // Each radio button on its own panel; the handlers keep them apart.
        EXPECT_NE(D().RBDelUser->parentWidget(), D().RBChangeRole->parentWidget());
        D().RBDelUser->click();
        EXPECT_FALSE(D().RBChangeRole->isChecked());
        D().RBChangeRole->click();
        EXPECT_FALSE(D().RBDelUser->isChecked());
        D().ButtonApply->click();
    });
    EXPECT_EQ(D().result(), QDialog::Accepted);
    EXPECT_EQ(Base().RoleModel().IndexOfRoleTag("operator"), -1);
    // Both former operator accounts now carry engineer.
    EXPECT_EQ(RolesOfAccounts(), (std::vector<std::string>{"engineer", "engineer", "engineer"}));
}

TEST_F(RoleDeletionTest, DeletingUsersAndTheLastOrdinaryRole)
{
    AddRole("shift", "смена");
    AddUser("s1", "p", "", "shift");
    // Choosing deletion deletes the role's accounts.
    Open("operator", [] {
        // Both engineer and shift are offered as targets.
        EXPECT_EQ(D().CBChangeRole->count(), 2);
        D().RBDelUser->click();
        D().ButtonApply->click();
    });
    // The operator account is gone; the others are untouched.
    EXPECT_EQ(RolesOfAccounts(), (std::vector<std::string>{"engineer", "shift"}));

    // Cancel changes nothing.
    Open("shift", [] { D().ButtonCancel->click(); });
    EXPECT_EQ(RolesOfAccounts(), (std::vector<std::string>{"engineer", "shift"}));

    // Moving with no role selected is refused: nothing is deleted.
    Open("shift", [] {
        // Index -1 leaves no role selected.
        D().CBChangeRole->setCurrentIndex(-1);
        D().ButtonApply->click();
        EXPECT_TRUE(D().isVisible() || D().result() != QDialog::Accepted);
    });
    // The refusal shows this message, and the role and its accounts stay.
    EXPECT_EQ(Dialogs.Shown.back(), "message: Не выбрана новая роль для пользователей!");
    EXPECT_EQ(RolesOfAccounts(), (std::vector<std::string>{"engineer", "shift"}));
    EXPECT_NE(Base().RoleModel().IndexOfRoleTag("shift"), -1);

    // Now only engineer is offered and it is preselected, so Apply moves the shift account.
    Open("shift", [] { D().ButtonApply->click(); });
    EXPECT_EQ(RolesOfAccounts(), (std::vector<std::string>{"engineer", "engineer"}));

    // The only ordinary role left: only deleting its accounts is offered.
    Open("engineer", [] {
        // With no other ordinary role, moving is disabled and deletion is forced.
        EXPECT_EQ(D().CBChangeRole->count(), 0);
        EXPECT_TRUE(D().RBDelUser->isChecked());
        EXPECT_FALSE(D().RBChangeRole->isChecked());
        EXPECT_FALSE(D().RBChangeRole->isEnabled());
        EXPECT_FALSE(D().CBChangeRole->isEnabled());
        D().ButtonApply->click();
    });
    // Both engineer accounts were deleted along with the role.
    EXPECT_EQ(Base().UserCount(), 0);
    EXPECT_EQ(Base().RoleModel().IndexOfRoleTag("engineer"), -1);
}

TEST_F(RoleDeletionTest, TheTwoChoicesStayExclusiveAndOnlyDeletionDeletesAccounts)
{
    // A second click on the chosen choice keeps it chosen; Apply then moves.
    Open("operator", [] {
        D().RBChangeRole->click();
        EXPECT_TRUE(D().RBChangeRole->isChecked());
        EXPECT_FALSE(D().RBDelUser->isChecked());
        D().RBDelUser->click();
        // A second click on the checked choice must not uncheck it.
        D().RBDelUser->click();
        EXPECT_TRUE(D().RBDelUser->isChecked());
        EXPECT_FALSE(D().RBChangeRole->isChecked());
        D().RBChangeRole->click();
        EXPECT_TRUE(D().RBChangeRole->isChecked());
        EXPECT_FALSE(D().RBDelUser->isChecked());
        D().ButtonApply->click();
    });
    EXPECT_EQ(D().result(), QDialog::Accepted);
    EXPECT_EQ(RolesOfAccounts(), (std::vector<std::string>{"engineer", "engineer"}));
}

TEST_F(RoleDeletionTest, WithNeitherChoiceCheckedApplyDoesNothing)
{
    Open("operator", [] {
        // Only code can uncheck both; Apply must still not take it for deletion.
        ASSERT_NE(D().RBDelUser->group(), nullptr);
        EXPECT_EQ(D().RBDelUser->group(), D().RBChangeRole->group());
        // Exclusivity is turned off so that both choices can be unchecked, then restored
        // afterwards.
        D().RBDelUser->group()->setExclusive(false);
        D().RBDelUser->setChecked(false);
        D().RBChangeRole->setChecked(false);
        D().ButtonApply->click();
        D().RBDelUser->group()->setExclusive(true);
    });
    // Neither choice checked: Apply neither accepts nor deletes.
    EXPECT_NE(D().result(), QDialog::Accepted);
    EXPECT_NE(Base().RoleModel().IndexOfRoleTag("operator"), -1);
    EXPECT_EQ(RolesOfAccounts(), (std::vector<std::string>{"operator", "engineer"}));
}

TEST_F(RoleDeletionTest, AccountsMoveToTheRoleTheChosenEntryCarries)
{
    // Entries whose text names another role, or no role once it has been
    // through the toolkit's text: the entry's role ID decides.
    const struct {
        const char *Name;
        std::function<std::string(const std::string &Deleted)> TargetTag;
    } Cases[] = {
        {"the tag of another role", [](const std::string &) { return "engineer"; }},
        {"the tag of the deleted role, which stands first", [](const std::string &Deleted) { return Deleted; }},
        {"a tag that is no valid UTF-8", [](const std::string &Deleted) { return Deleted + "\xff"; }},
    };
    int N = 0;
    for (const auto &C : Cases) {
        // A numeric suffix keeps tags unique across cases.
        const std::string Suffix = std::to_string(++N);
        const uint32_t Deleted = AddRole("night" + Suffix, "ночная смена");
        const uint32_t Target = AddRole("shift" + Suffix, "смена");
        AddUser("a" + Suffix, "p", "", "night" + Suffix);
        AddUser("b" + Suffix, "p", "", "night" + Suffix);
        const int32_t Before = Base().UserCount();
        // Only the target's tag is changed, so the combo text misleads while its data ID stays
        // correct.
        Base().RoleAt(Base().RoleModel().IndexOfRoleID(Target))->SetTag(C.TargetTag("night" + Suffix));
        Dialogs.Modals = {[Target](QDialog &) {
            // Selected by data, not text.
            D().CBChangeRole->setCurrentIndex(D().CBChangeRole->findData(Target));
            ASSERT_GE(D().CBChangeRole->currentIndex(), 0);
            D().ButtonApply->click();
        }};
        FormDelRole->ShowFor(Base().RoleModel().IndexOfRoleID(Deleted));
        EXPECT_EQ(Base().RoleModel().IndexOfRoleID(Deleted), -1) << C.Name;
        // No account was deleted.
        ASSERT_EQ(Base().UserCount(), Before) << C.Name;
        // The two accounts added last, a and b, must carry the target role ID.
        for (int32_t I = Before - 2; I < Before; ++I)
            EXPECT_EQ(static_cast<uint32_t>(Account(I).RoleID()), Target) << C.Name;
    }
}
