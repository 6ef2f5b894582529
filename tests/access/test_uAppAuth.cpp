/*
 * Exercises the access module's free functions against the global UserBase they share, with
 * TUserBaseFixture around each test. Every routine raises one fixed message while no base exists
 * or after it is freed, and a second create keeps the first base. Over-long tags and descriptions
 * are refused before anything is stored. Roles, accounts and built-in accounts are added, matched
 * by login, and kept across a free and a re-create of the base.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UserBaseFixture.h"
#include "uAppAuth.h"

namespace {

using AppAuthTest = TUserBaseFixture;

// The message an action raises, empty when it raises none.
std::string RaisedBy(const std::function<void()> &Action)
{
    try {
        Action();
    } catch (const std::exception &E) {
        return E.what();
    }
    // An empty result stands for success, so cases that should pass and cases that should raise
    // share one comparison.
    return {};
}

// This text is compared whole, so any change to it fails every routine in the first test.
const std::string NoBase = "База пользователей не создана! Контроль доступа не возможен.";

} // namespace

TEST_F(AppAuthTest, EveryRoutineNeedsTheUserBase)
{
    // The arguments need not name anything that exists: each call is expected to raise the
    // missing-base message, which shows that check comes before any other.
    const std::vector<std::pair<const char *, std::function<void()>>> Routines = {
        {"AddRole", [] { AddRole("r", "d"); }},
        {"AddUser", [] { AddUser("l", "p", "c", "r"); }},
        {"AddUserByRoleID", [] { AddUserByRoleID("l", "p", "c", 1); }},
        {"AddSysUser", [] { AddSysUser("l", "p", "c"); }},
        {"AddAdministrator", [] { AddAdministrator("l", "p", "c"); }},
        {"AddBuiltInUser", [] { AddBuiltInUser("l", "p", "c", "r"); }},
        {"SetLastUser", [] { SetLastUser(0); }},
        {"AddAccessGroup", [] { AddAccessGroup("g", "d"); }},
        {"AddAccessObj", [] { AddAccessObj("o", "d", "g"); }},
        {"GrantAccess", [] { GrantAccess("o", "r"); }},
        {"GrantAccessByID", [] { GrantAccessByID(1, 1); }},
        {"ShowLogin", [] { ShowLogin(); }},
        {"HasAccess", [] { HasAccess("o"); }},
        {"NoAccess", [] { NoAccess("o"); }},
        {"HasRole", [] { HasRole({1}); }},
        {"NotHasRole", [] { NotHasRole({1}); }},
        {"IsCurrentUser", [] { IsCurrentUser({0}); }},
        {"IsNotCurrentUser", [] { IsNotCurrentUser({0}); }},
        {"OperatorPassword", [] { OperatorPassword(); }},
        {"EngineerPassword", [] { EngineerPassword(); }},
    };
    // Round 0 starts with no base ever made; round 1 follows a create and free, so FreeUserBase
    // must leave the routines refusing again.
    for (int Round = 0; Round < 2; ++Round) {
        // Before the user base is created, and again after it is freed.
        for (const auto &[Name, Call] : Routines) EXPECT_EQ(RaisedBy(Call), NoBase) << Name;
        CreateUserBase(nullptr);
        FreeUserBase();
    }
    FreeUserBase(); // a second free does nothing
    EXPECT_EQ(UserBase, nullptr);
}

TEST_F(AppAuthTest, CreatingTwiceKeepsTheFirstUserBase)
{
    CreateUserBase(nullptr);
    TUserBase *First = UserBase;
    // The second call leaves UserBase pointing at the object the first call made.
    CreateUserBase(nullptr);
    EXPECT_EQ(UserBase, First);
}

TEST_F(AppAuthTest, TextsOverTheirLimitsAreRefusedBeforeAnythingIsRegistered)
{
    CreateUserBase(nullptr);
    // Twenty-five two-byte UTF-8 letters make 50 bytes, so this tag sits exactly at the limit and
    // passes like Tag50: the limit counts bytes, not characters.
    const std::string Tag50(50, 't'), Tag51(51, 't'), Cyr25 = [] {
        std::string S;
        for (int I = 0; I < 25; ++I) S += "ж";
        return S;
    }();
    const std::string TagMsg = "Длина тэга не должна превышать 50";
    const std::string DescrMsg = "Длина описания не должна превышать 255";
    const struct {
        const char *What;
        std::function<void()> Call;
        std::string Message;
    } Cases[] = {
        {"tag of 50 bytes", [&] { AddRole(Tag50, ""); }, ""},
        {"Cyrillic tag of 50 bytes", [&] { AddRole(Cyr25, ""); }, ""},
        {"tag of 51 bytes", [&] { AddRole(Tag51, ""); }, TagMsg},
        {"tag first", [&] { AddRole(std::string(60, 't'), std::string(300, 'd')); }, TagMsg},
        {"role description of 256 bytes", [&] { AddRole("r", std::string(256, 'd')); }, DescrMsg},
        {"comment of 256 bytes", [&] { AddUser("l", "p", std::string(256, 'c'), "r"); }, DescrMsg},
        {"comment by role ID", [&] { AddUserByRoleID("l", "p", std::string(256, 'c'), 1); }, DescrMsg},
        {"system user's comment", [&] { AddSysUser("l", "p", std::string(256, 'c')); }, DescrMsg},
        {"group name", [&] { AddAccessGroup(Tag51, ""); }, TagMsg},
        {"group description", [&] { AddAccessGroup("g", std::string(256, 'd')); }, DescrMsg},
        {"access objects are not measured", [&] { AddAccessObj(std::string(300, 'o'), std::string(300, 'd'), ""); }, ""},
    };
    // A case with an empty message must not raise; the What text names any case that fails.
    for (const auto &C : Cases) EXPECT_EQ(RaisedBy(C.Call), C.Message) << C.What;
    // None of the refused calls registered anything: no role "r", no 60-byte role, no user and no
    // group under the 51-byte name.
    EXPECT_EQ(UserBase->RoleModel().IndexOfRoleTag("r"), -1);
    EXPECT_EQ(UserBase->RoleModel().IndexOfRoleTag(std::string(60, 't')), -1);
    EXPECT_EQ(UserBase->UserCount(), 0);
    EXPECT_EQ(UserBase->RoleModel().IndexOfGroupName(Tag51), -1);
}

TEST_F(AppAuthTest, AccountsAndRoles)
{
    CreateUserBase(nullptr);
    const uint32_t Op = AddRole("operator", "роль оператора");
    // A second AddRole with a known tag returns the ID the role already has instead of making a
    // new role.
    EXPECT_EQ(AddRole("operator", "other"), Op);
    // A login of 40 bytes is kept, cut to 30.
    EXPECT_EQ(AddUser(std::string(40, 'L'), "p", "", "operator"), 0);
    EXPECT_EQ(UserBase->UserAt(0)->GetLogin(), std::string(30, 'L'));
    // An unknown role tag gives -1 and adds no user, which is why the next account gets index 1.
    EXPECT_EQ(AddUser("x", "p", "", "nobody"), -1);
    EXPECT_EQ(AddUserByRoleID("y", "p", "", Op), 1);
    // A login that differs only in case returns 1, the index of "y", rather than a new index.
    EXPECT_EQ(AddUserByRoleID("Y", "q", "", Op), 1);
    EXPECT_EQ(AddUserByRoleID("z", "p", "", 999), -1);
    AddAccessObj("o", "", "");
    // GrantAccessByID returns true for the ID of an object that exists and false for an unknown
    // one.
    EXPECT_TRUE(GrantAccessByID(UserBase->RoleModel().ObjIDByTag("o"), Op));
    EXPECT_FALSE(GrantAccessByID(999, Op));
    SetLastUser(1);
    EXPECT_EQ(UserBase->LastUserLogin(), "y");
    EXPECT_EQ(OperatorPassword(), "5870");
    EXPECT_EQ(EngineerPassword(), "6095");
}

TEST_F(AppAuthTest, BuiltInAccountsOnlyIntoANewUserDatabase)
{
    CreateUserBase(nullptr);
    AddRole("operator", "");
    EXPECT_EQ(AddBuiltInUser("Operator", "5870", "", "operator"), 0);
    EXPECT_EQ(AddBuiltInUser(" OPERATOR ", "other", "", "operator"), 0); // the existing one, unchanged
    // The password given in the first call still logs in.
    EXPECT_EQ(UserBase->Login("Operator", "5870"), curValid);
    UserBase->DeleteUser(0);
    FreeUserBase();

    // The accounts file exists now, empty: the deleted account stays deleted.
    CreateUserBase(nullptr);
    // The refusal here is -1 rather than an exception, and the user count confirms that nothing
    // was added.
    EXPECT_EQ(AddBuiltInUser("Operator", "5870", "", "operator"), -1);
    EXPECT_EQ(UserBase->UserCount(), 0);
    // The description limit is checked before that refusal, so an over-long comment still raises
    // instead of returning -1.
    EXPECT_EQ(RaisedBy([] { AddBuiltInUser("Operator", "5870", std::string(256, 'c'), "operator"); }),
              "Длина описания не должна превышать 255");
    // An account added otherwise is found by its login.
    AddUser("Operator", "new", "", "operator");
    // The lower-case login finds the account AddUser made and returns its index 0 without touching
    // its password, so the built-in password fails.
    EXPECT_EQ(AddBuiltInUser("operator", "5870", "", "operator"), 0);
    EXPECT_EQ(UserBase->Login("Operator", "5870"), curPswdFail);
}
