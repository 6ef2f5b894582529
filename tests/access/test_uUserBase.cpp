/*
 * Drives TUserBase, through its methods and the global helpers around it, against files in a
 * temporary data folder. The tests cover what is stored and when, how logins, wrong passwords and
 * lockouts are counted, and how the login label and windows respond. The fixture starts, restarts
 * and frees the user base and moves a test clock that every block and deadline is measured
 * against. TFakeWindows and TFakeLabel stand in for the user interface: the windows log each
 * request as text and run a scripted action, and the label keeps its caption and lets the test
 * fire its click handler. Most tests start from the built-in Operator and Engineer accounts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include <sys/stat.h>

#include "DiskWatch.h"
#include "FakeCoreUI.h"
#include "UserBaseFixture.h"
#include "fMain.h"
#include "uAppAuth.h"
#include "uDataFiles.h"
#include "uUserBase.h"

namespace fs = std::filesystem;

namespace {

std::string ModeName(TFormAuthMode Mode)
{
    // Short names keep the expected call logs readable.
    switch (Mode) {
    case TFormAuthMode::cfmLoginUser: return "login";
    case TFormAuthMode::cfmLoginAdmin: return "admin";
    case TFormAuthMode::cfmChange: return "change";
    }
    // Any value outside the three cases gives an empty name.
    return {};
}

// Windows that do what the test scripts and note what was asked of them.
class TFakeWindows : public TAccessWindows {
public:
    void ShowLogin(TFormAuthMode Mode) override
    {
        Calls.push_back("login dialog: " + ModeName(Mode));
        // Lets a test act as the dialog would, usually by logging someone in; with no script set,
        // nothing happens.
        if (OnLogin) OnLogin();
    }
    void PopupUserMenu(int X, int Y) override
    {
        Calls.push_back("menu at " + std::to_string(X) + "," + std::to_string(Y));
        if (OnMenu) OnMenu();
    }
    bool ShowChangePassword(int32_t Index, TFormChngPswdMode Mode) override
    {
        Calls.push_back("password dialog: " + std::to_string(Index) +
                        (Mode == TFormChngPswdMode::cfmChange ? " change" : " reset"));
        // Always reports success; only the index and the mode are recorded.
        return true;
    }
    void ShowAdminPanel() override
    {
        // Records whoever is logged in when the panel opens, or an empty login when nobody is, so
        // tests can see that the panel follows an administrator's login.
        Calls.push_back("admin panel: " + (UserBase->CurrentUser() ? UserBase->CurrentUser()->GetLogin() : ""));
    }

    std::vector<std::string> Calls;
    std::function<void()> OnLogin, OnMenu;
};

class TFakeLabel : public TLoginControl {
public:
    void SetCaption(const std::string &Text) override { Caption = Text; }
    void SetOnClick(std::function<void()> Handler) override { OnClick = std::move(Handler); }
    void ScreenBottomLeft(int &X, int &Y) const override
    {
        // A fixed corner; the user menu is expected 180 pixels to the left, at 320,42.
        X = 500;
        Y = 42;
    }
    // A std::function that was never set or has been cleared throws bad_function_call here.
    void Click() { OnClick(); }

    // This differs from the base's "Войти", so tests can tell that the base set the caption.
    std::string Caption = "Вход";
    std::function<void()> OnClick;
};

bool Contains(const TBytes &B, const std::string &Text)
{
    return std::search(B.begin(), B.end(), Text.begin(), Text.end()) != B.end();
}

// A record of "udb" holding Login and nothing else.
TBytes RecordOf(const std::string &Login, int32_t RoleID)
{
    // The role ID goes into the record unchecked, and the password "x" gives the record a
    // password.
    TUser U(RoleID);
    U.SetLogin(Login);
    U.SetPassword("x");
    return UserRecordToBytes(U.GetRec());
}

class UserBaseTest : public TUserBaseFixture {
protected:
    void InstallWindows()
    {
        // The user base calls the maker and keeps the returned object; the raw pointer lets the
        // test script and read it while the base lives.
        SetAccessWindowsMaker([this](TUserBase &) {
            auto W = std::make_unique<TFakeWindows>();
            Windows = W.get();
            return W;
        });
    }
    std::string Udb() const { return Dir + "udb"; }

    // Stays null until the user base calls the maker.
    TFakeWindows *Windows = nullptr;
    TFakeLabel Label; // outlives the user base, as the main window's label does
};

} // namespace

// ---- Files -------------------------------------------------------------------------

TEST_F(UserBaseTest, FirstStartWritesTheBuiltInAccountsHashed)
{
    // No label is attached here.
    StartUserBase(nullptr);
    EXPECT_EQ(UserOperator, 0);
    EXPECT_EQ(UserEngineer, 1);
    EXPECT_EQ(Base().LastUserLogin(), "Operator");
    EXPECT_EQ(Base().CurUserIndex(), -1);
    // On disk at once, not only at exit.
    EXPECT_EQ(ReadFileBytes(Udb()).size(), 2 * UserRecordSize);
    FreeUserBase();

    const TBytes Udb = ReadFileBytes(this->Udb());
    EXPECT_EQ(Udb.size(), 2 * UserRecordSize);
    // Neither built-in password appears in the stored records as plain text.
    EXPECT_FALSE(Contains(Udb, "5870"));
    EXPECT_FALSE(Contains(Udb, "6095"));
    // The udbh file holds a single empty line.
    EXPECT_EQ(ReadFileBytes(Dir + "udbh"), TBytes{'\n'});
    EXPECT_TRUE(FileExists(Dir + "pp"));
    EXPECT_TRUE(FileExists(Dir + "rolsh"));

    // The next start finds them where they were and keeps a changed password.
    StartUserBase(nullptr);
    EXPECT_EQ(Base().Login("Operator", "5870"), curValid);
    // Index 0 is Operator.
    ASSERT_TRUE(Base().ChangePassword(0, "Qwerty1!"));
    Restart();
    EXPECT_EQ(UserOperator, 0);
    EXPECT_EQ(UserEngineer, 1);
    EXPECT_EQ(Base().UserCount(), 2);
    // The old password fails after the restart, so the change was stored.
    EXPECT_EQ(Base().Login("Operator", "5870"), curPswdFail);
    EXPECT_EQ(Base().Login("Operator", "Qwerty1!"), curValid);
}

TEST_F(UserBaseTest, AFirstStartCutShortAnywhereEndsAsAWholeOne)
{
    std::vector<std::string> States;
    {
        // Copies holds the folder as it was after each write made during the start.
        const DiskWatch::TFolderStates Watch(Dir, Root);
        StartUserBase(nullptr);
        States = Watch.Copies;
    }
    ASSERT_FALSE(States.empty());
    // What a crash after any file of the start leaves, started on again.
    StartOnEach(States, [this] {
        ASSERT_EQ(Base().UserCount(), 2);
        EXPECT_EQ(Base().RoleTagByID(static_cast<uint32_t>(Account(UserOperator).RoleID())), "operator");
        EXPECT_EQ(Base().RoleTagByID(static_cast<uint32_t>(Account(UserEngineer).RoleID())), "engineer");
        EXPECT_EQ(Base().Login("Operator", "5870"), curValid);
        EXPECT_EQ(Base().Login("Engineer", "6095"), curValid);
        // And the roles are a whole set from now on: a role change is kept.
        Base().AddUserRole("later", "");
        // A role survives a restart only if the full role set was written.
        Restart();
        EXPECT_NE(Base().RoleModel().IndexOfRoleTag("later"), -1);
    });
}

TEST_F(UserBaseTest, BuiltInPasswordsComeFromTheConfiguration)
{
    // The value is everything after the first '=', so "op=1 " is kept and then trimmed at login.
    // An empty EngineerPassword gives the account an empty password.
    WriteDataFile("udbconfig.ini", "OperatorPassword=op=1 \nEngineerPassword=\n");
    StartUserBase(nullptr);
    EXPECT_EQ(Base().UserDir(), Dir);
    // Blanks around a password are dropped as at every login.
    EXPECT_EQ(Base().Login("Operator", "op=1"), curValid);
    EXPECT_EQ(Base().Login("Engineer", ""), curValid);
    // The built-in password applies only when the setting is absent.
    EXPECT_EQ(Base().Login("Engineer", "6095"), curPswdFail);
    // Once the accounts exist, the setting no longer matters.
    WriteDataFile("udbconfig.ini", "");
    // The accounts already exist, so the emptied configuration changes nothing.
    Restart();
    EXPECT_EQ(Base().Login("Operator", "op=1"), curValid);
}

TEST_F(UserBaseTest, RecordsLoadWholeAndSkipEmptyLogins)
{
    ForceDirectories(Dir);
    {
        CreateUserBase(nullptr);
        AddRole("operator", "");
        FreeUserBase();
    }
    TBytes File;
    // Four records: the one with an empty login is skipped, and role 77, which no role has, still
    // loads.
    for (const TBytes &R : {RecordOf("a", 3), RecordOf("", 3), RecordOf("b", 77), RecordOf("c", 3)})
        File.insert(File.end(), R.begin(), R.end());
    // 100 bytes, less than a whole record, are ignored.
    File.insert(File.end(), 100, 0x55); // a short tail
    WriteFileAtomic(Udb(), File);
    CreateUserBase(nullptr);
    ASSERT_EQ(Base().UserCount(), 3);
    EXPECT_EQ(Base().UserAt(0)->GetLogin(), "a");
    EXPECT_EQ(Base().UserAt(2)->GetLogin(), "c");
    // Nonsensical values load as they are.
    EXPECT_EQ(Base().UserAt(1)->RoleID(), 77);
    FreeUserBase();
    // Freeing writes back only the three loaded accounts; the skipped record and the tail are
    // gone.
    EXPECT_EQ(ReadFileBytes(Udb()).size(), 3 * UserRecordSize);
}

TEST_F(UserBaseTest, ConfigurationFormsPlaceTheAccountsFile)
{
    const std::string Other = Root + "/u/";
    struct Case {
        std::string Config;
        std::string Expected; // the folder of "udb"
    } Cases[] = {
        {"Dir=" + Other + "\n", Other},
        {"Dir=" + Root + "/acc", Root + "/acc"},          // a prefix, nothing added
        {"dir=" + Other + "\n", Dir},                     // the key's case counts
        {" Dir=" + Other + "\n", Dir},                    // nothing is trimmed
        {"Dir\nOther=1\n", Dir},                          // no "Dir" line: the data folder
        {"Dir=/nowhere/\r\nDir=" + Other + "\r\n", Other}, // the last line wins
    };
    // Each case starts from an empty Root, writes the configuration, checks where udb lands, and
    // checks that a second start reads the accounts back from there.
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Config);
        fs::remove_all(Root);
        WriteDataFile("udbconfig.ini", C.Config);
        StartUserBase(nullptr);
        EXPECT_EQ(Base().UserDir(), C.Expected);
        FreeUserBase();
        EXPECT_EQ(ReadFileBytes(C.Expected + "udb").size(), 2 * UserRecordSize);
        // udbh stays in the data folder whatever Dir says.
        EXPECT_TRUE(FileExists(Dir + "udbh"));
        // The next start reads them back from there.
        StartUserBase(nullptr);
        EXPECT_EQ(Base().UserCount(), 2);
        FreeUserBase();
    }
}

TEST_F(UserBaseTest, DeletedAccountsStayDeleted)
{
    StartUserBase(nullptr);
    // The restart makes the accounts come from the file before they are deleted.
    Restart();
    Base().DeleteUser(1);
    Base().DeleteUser(0);
    FreeUserBase();
    // Deleting the last account leaves an empty udb rather than removing it.
    EXPECT_TRUE(ReadFileBytes(Udb()).empty());
    CreateUserBase(nullptr);
    // An empty file loads as zero accounts; the built-in ones are not added back.
    EXPECT_EQ(Base().UserCount(), 0);
    FreeUserBase();
    // With no accounts and no file, nothing is written.
    fs::remove(Udb());
    fs::remove(Dir + "udbh");
    CreateUserBase(nullptr);
    FreeUserBase();
    // With no accounts and no files, freeing writes nothing at all.
    EXPECT_FALSE(FileExists(Udb()));
    EXPECT_FALSE(FileExists(Dir + "udbh"));
}

TEST_F(UserBaseTest, BuiltInAccountsGoOnlyIntoANewUserDatabase)
{
    StartUserBase(nullptr);
    // Deletes Operator, the built-in account at index 0.
    Base().DeleteUser(UserOperator);
    Restart();
    // A deleted built-in account does not come back with its initial password.
    EXPECT_EQ(Base().UserCount(), 1);
    // Engineer moves down to index 0, and UserOperator becomes -1.
    EXPECT_EQ(UserOperator, -1);
    EXPECT_EQ(UserEngineer, 0);
    EXPECT_EQ(Base().Login("Operator", "5870"), curLoginFail);
    // The last user had been Operator and is forgotten with it.
    EXPECT_EQ(Base().LastUserLogin(), "");
    // Nor do both after every account was deleted: the empty file keeps them deleted.
    Base().DeleteUser(0);
    Restart();
    EXPECT_EQ(Base().UserCount(), 0);
    EXPECT_EQ(UserEngineer, -1);
    // The built-in roles come back, giving nobody access.
    EXPECT_NE(Base().RoleModel().IndexOfRoleTag("operator"), -1);
    // Without the accounts file the user database is new again.
    FreeUserBase();
    // Without the accounts file the next start adds both built-in accounts again.
    fs::remove(Udb());
    StartUserBase(nullptr);
    EXPECT_EQ(Base().UserCount(), 2);
    EXPECT_EQ(Base().Login("Operator", "5870"), curValid);
}

TEST_F(UserBaseTest, EveryAccountChangeIsOnDiskAtOnce)
{
    StartUserBase(nullptr);
    const struct {
        const char *What;
        std::function<void()> Change;
    } Changes[] = {
        {"wrong password", [&] { Base().Login("Operator", "bad"); }},
        {"login", [&] { Base().Login("Operator", "5870"); }},
        {"lockout", [&] { for (int I = 0; I < 5; ++I) Base().Login("Engineer", "bad"); }},
        {"wrong current password", [&] { Base().CheckCurrentPassword(0, "bad"); }},
        {"password change", [&] { Base().ChangePassword(0, "Qwerty1!"); }},
        {"reset", [&] { Base().ResetPassword(1, "Temp1!pw"); }},
        {"new account", [&] { Base().AddUser("new", "p", "", "operator"); }},
        {"activation", [&] { Base().StartActivation(2); }},
        {"role moved", [&] { Base().DeleteRole("operator", "engineer"); }},
        {"deleted account", [&] { Base().DeleteUser(2); }},
    };
    for (const auto &C : Changes) {
        SCOPED_TRACE(C.What);
        AdvanceSec(1); // every stamp differs from the one before
        C.Change();
        // After every change the stored records match memory, and udbh stays a single empty line.
        EXPECT_TRUE(StoredAsInMemory());
        EXPECT_EQ(ReadFileBytes(Dir + "udbh"), TBytes{'\n'});
    }
    // The lockout is on disk: after a crash the account is still blocked.
    EXPECT_DOUBLE_EQ(StoredAccounts().at(1).TempBlockUntil, Account(1).TempBlockUntil());
    EXPECT_GT(Account(1).TempBlockUntil(), Clock);

    // So are the roles, whenever they change.
    const auto StoredRoles = [this] { return ReadFileBytes(Dir + "rols"); };
    // "operator" is already gone because the "role moved" step deleted it. The new role "extra"
    // appears in the stored role file at once.
    Base().AddUserRole("extra", "");
    EXPECT_TRUE(Contains(StoredRoles(), "extra"));
    EXPECT_FALSE(Contains(StoredRoles(), "operator"));
    // Deleting "extra" with an empty target removes it from the stored file.
    EXPECT_TRUE(Base().DeleteRole("extra", ""));
    EXPECT_FALSE(Contains(StoredRoles(), "extra"));
}

TEST_F(UserBaseTest, FilesAreReadableByTheirOwnerOnly)
{
    const char *const Names[] = {"udb", "udbh", "pp", "pph", "rols", "rolsao", "rolsgo", "rolsar", "rolsh"};
    // Only the permission bits are compared.
    const auto ModeOf = [this](const char *Name) { return fs::status(Dir + Name).permissions() & fs::perms::all; };
    const mode_t PreviousMask = umask(0); // would let every new file be read by anyone
    StartUserBase(nullptr);
    FreeUserBase();
    // Each file is readable and writable by its owner only, even with a umask of 0.
    for (const char *Name : Names) EXPECT_EQ(ModeOf(Name), fs::perms::owner_read | fs::perms::owner_write) << Name;
    EXPECT_EQ(ModeOf(""), fs::perms::owner_all); // the data folder it made

    // Older files readable by all, and a temporary file an interrupted write left, are replaced.
    for (const char *Name : Names) fs::permissions(Dir + Name, fs::perms::all);
    // A stale temporary file beside udb, as an interrupted write would leave it, made readable by
    // all.
    WriteFileAtomic(Udb() + ".tmp", "stale");
    fs::permissions(Udb() + ".tmp", fs::perms::all);
    StartUserBase(nullptr);
    // A wrong password changes the account, which forces udb to be written.
    Base().Login("Operator", "bad");
    FreeUserBase();
    // The previous umask is restored before the checks.
    umask(PreviousMask);
    for (const char *Name : Names) EXPECT_EQ(ModeOf(Name), fs::perms::owner_read | fs::perms::owner_write) << Name;
    // The save that followed removed the stale temporary file.
    EXPECT_FALSE(fs::exists(Udb() + ".tmp"));
}

TEST_F(UserBaseTest, FilesThatFailToLoadAreNotWrittenOver)
{
    StartUserBase(nullptr);
    FreeUserBase();
    const TBytes Accounts = ReadFileBytes(Udb());
    const TBytes Roles = ReadFileBytes(Dir + "rols");
    // Ten bytes are too few for a policy record, so loading fails.
    WriteFileAtomic(Dir + "pp", TBytes(10, 1)); // shorter than a policy
    EXPECT_THROW(CreateUserBase(nullptr), EInOutError);
    // After the failed creation there is no user base, and AddRole raises EAccessError.
    EXPECT_EQ(UserBase, nullptr);
    EXPECT_THROW(AddRole("x", ""), EAccessError);
    FreeUserBase();
    // None of the files was rewritten, including the bad one.
    EXPECT_EQ(ReadFileBytes(Udb()), Accounts);
    EXPECT_EQ(ReadFileBytes(Dir + "rols"), Roles);
    EXPECT_EQ(ReadFileBytes(Dir + "pp"), TBytes(10, 1));
}

TEST_F(UserBaseTest, EveryFileIsAttemptedAtExitAndEachFailureNamed)
{
    TFakeCoreUI UI;
    ForceDirectories(Dir);
    // A regular file named "blocker" makes the configured folder for udb impossible to create.
    WriteFileAtomic(Root + "/blocker", TBytes{1});
    WriteDataFile("udbconfig.ini", "Dir=" + Root + "/blocker/\n");
    // A directory in the place of rolsao cannot be replaced by a file.
    fs::create_directory(Dir + "rolsao"); // no file can replace it
    StartUserBase(nullptr);
    UI.Messages.clear(); // the writes of the start-up have failed as well
    FreeUserBase();
    // Exactly two failures are reported at exit, udb first and then rolsao, while every other file
    // is still written.
    ASSERT_EQ(UI.Messages.size(), 2u);
    EXPECT_NE(UI.Messages[0].find(Root + "/blocker/udb"), std::string::npos) << UI.Messages[0];
    EXPECT_NE(UI.Messages[1].find(Dir + "rolsao"), std::string::npos) << UI.Messages[1];
    // The policy was saved all the same.
    EXPECT_TRUE(FileExists(Dir + "pp"));
}

TEST_F(UserBaseTest, SaveUserReplacesOneRecord)
{
    StartUserBase(nullptr);
    FreeUserBase();
    // A second start, so both records come from the file.
    StartUserBase(nullptr);
    Base().UserAt(1)->SetComment("changed");
    Base().SaveUser(1);
    // Index 5 is outside the list, so the file is unchanged.
    Base().SaveUser(5); // outside the list: nothing
    const TBytes Udb = ReadFileBytes(this->Udb());
    ASSERT_EQ(Udb.size(), 2 * UserRecordSize);
    // Only the second record changes; the first keeps its empty comment.
    EXPECT_EQ(UserRecordFromBytes(Udb.data() + UserRecordSize).Comment, "changed");
    EXPECT_EQ(UserRecordFromBytes(Udb.data()).Comment, "");
}

// After an empty record was skipped, account 1 is the file's third record:
// saving it must not overwrite another account.
TEST_F(UserBaseTest, SaveUserAfterASkippedRecordKeepsEveryAccount)
{
    ForceDirectories(Dir);
    CreateUserBase(nullptr);
    AddRole("operator", "");
    FreeUserBase();
    // The middle record has an empty login and is skipped on load, so account 1 is "b", the file's
    // third record.
    TBytes File;
    for (const TBytes &R : {RecordOf("a", 3), RecordOf("", 3), RecordOf("b", 3)})
        File.insert(File.end(), R.begin(), R.end());
    WriteFileAtomic(Udb(), File);
    CreateUserBase(nullptr);
    Base().UserAt(1)->SetComment("changed");
    Base().SaveUser(1);
    const TBytes Udb = ReadFileBytes(this->Udb());
    // After the save the file holds two records, "a" unchanged and "b" carrying the new comment.
    ASSERT_EQ(Udb.size(), 2 * UserRecordSize);
    EXPECT_EQ(UserRecordFromBytes(Udb.data()).Login, "a");
    EXPECT_EQ(UserRecordFromBytes(Udb.data() + UserRecordSize).Login, "b");
    EXPECT_EQ(UserRecordFromBytes(Udb.data() + UserRecordSize).Comment, "changed");
}

TEST_F(UserBaseTest, ResetForgetsTheLastUserWithTheAccounts)
{
    StartUserBase(nullptr);
    ASSERT_EQ(Base().Login("Engineer", "6095"), curValid);
    // Reset drops the accounts and the last user together.
    Base().Reset();
    EXPECT_EQ(Base().LastUserIndex(), -1);
    for (const char *L : {"x", "y"}) Base().AddUser(L, "p", "", "operator");
    // Accounts added afterwards do not become the last user.
    EXPECT_EQ(Base().LastUserLogin(), ""); // not the new account "y"
}

TEST_F(UserBaseTest, SaveConfigKeepsTheFolderAndGivenPasswords)
{
    WriteDataFile("udbconfig.ini", "Dir=" + Root + "/u/\nEngineerPassword=e\nJunk=1\n");
    CreateUserBase(nullptr);
    // Only the known keys are written back, with the values as they were read; "Junk" is dropped.
    Base().SaveConfig();
    EXPECT_EQ(ReadTextLines(Dir + "udbconfig.ini"),
              (std::vector<std::string>{"Dir=" + Root + "/u/", "EngineerPassword=e"}));
}

// ---- Accounts ----------------------------------------------------------------------

TEST_F(UserBaseTest, AddingAccounts)
{
    StartUserBase(nullptr);
    int32_t Index = 7;
    // The login is trimmed and matched without regard to case, so it finds Operator at index 0 and
    // the call returns false.
    EXPECT_FALSE(Base().AddUser("  operator ", "p", "", "engineer", Index));
    EXPECT_EQ(Index, 0); // the existing account, unchanged
    // An unknown role tag refuses the account and sets Index to -1.
    EXPECT_FALSE(Base().AddUser("new", "p", "", "nobody", Index));
    EXPECT_EQ(Index, -1);
    // The login and password are trimmed, but the comment is kept as given.
    EXPECT_TRUE(Base().AddUser("\t new \n", " p ", " c ", "engineer", Index));
    EXPECT_EQ(Index, 2);
    EXPECT_EQ(Base().UserAt(2)->GetLogin(), "new");
    EXPECT_EQ(Base().UserAt(2)->GetComment(), " c ");
    EXPECT_EQ(Base().UserAt(2)->GetStatusText(), "Активная");
    EXPECT_EQ(Base().Login("new", "p"), curValid);
    // The new index is returned. A system user is not subject to account expiry; an administrator
    // is.
    EXPECT_EQ(AddSysUser("sys", "s", ""), 3);
    EXPECT_FALSE(Base().UserAt(3)->UseAccExpired());
    EXPECT_EQ(AddAdministrator("adm", "a", ""), 4);
    EXPECT_TRUE(Base().UserAt(4)->UseAccExpired());
    // "NEW" clashes with "new" regardless of case, so a number is appended.
    EXPECT_EQ(Base().UniqueLogin("NEW"), "NEW1");
    EXPECT_EQ(Base().UniqueLogin("fresh"), "fresh");
}

TEST_F(UserBaseTest, DeletingAnAccountKeepsTheCurrentAndLastOnTheirAccounts)
{
    struct Case {
        int32_t Cur, Last, Deleted, CurAfter, LastAfter;
    } Cases[] = {{3, 4, 2, 2, 3}, {3, 4, 3, -1, 3}, {3, 4, 4, 3, -1}, {2, 3, 4, 2, 3}, {3, 4, 9, 3, 4}};
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Deleted);
        FreeUserBase();
        // Each case starts from a new user database.
        fs::remove(Udb());
        StartUserBase(nullptr);
        for (const char *L : {"a", "b", "c"}) Base().AddUser(L, "p", "", "operator");
        ASSERT_EQ(Base().Login(Base().UserAt(C.Cur)->GetLogin(), "p"), curValid);
        // Set after the login, so the last user is the one the case names.
        Base().SetLastUser(C.Last);
        Base().DeleteUser(C.Deleted);
        EXPECT_EQ(Base().CurUserIndex(), C.CurAfter);
        EXPECT_EQ(Base().LastUserIndex(), C.LastAfter);
    }
}

TEST_F(UserBaseTest, PasswordChangeAndReset)
{
    StartUserBase(nullptr);
    EXPECT_FALSE(Base().ChangePassword(0, "5870")); // the history (depth 1) refuses it
    // Index 9 names no account.
    EXPECT_FALSE(Base().ChangePassword(9, "x"));
    // The current password is trimmed as at login, and an unknown index reports curLoginFail.
    EXPECT_EQ(Base().CheckCurrentPassword(0, " 5870 "), curValid);
    EXPECT_EQ(Base().CheckCurrentPassword(0, "5871"), curPswdFail);
    EXPECT_EQ(Base().CheckCurrentPassword(9, "5870"), curLoginFail);

    ASSERT_TRUE(Base().ResetPassword(0, "temp"));
    // 432000 seconds, five days from now, to change the temporary password.
    EXPECT_DOUBLE_EQ(Base().UserAt(0)->ActivationDeadline(), NowPlusSeconds(432000));
    // A temporary password logs in only as not active.
    EXPECT_EQ(Base().Login("Operator", "temp"), curNotActive);
    // Changing it makes the account active.
    ASSERT_TRUE(Base().ChangePassword(0, "mine"));
    EXPECT_EQ(Base().Login("Operator", "mine"), curValid);

    // A temporary password without a lifetime must still be changed, but never too late.
    Base().Policy().SetTempPswdValiditySec(0);
    ASSERT_TRUE(Base().ResetPassword(1, "temp"));
    // A lifetime of 0 gives the far date rather than now.
    EXPECT_DOUBLE_EQ(Base().UserAt(1)->ActivationDeadline(), EncodeDateTime(9999, 1, 1));
    // Ten years later the password still has to be changed, and it has not expired.
    AdvanceSec(10 * 365 * 86400.0);
    EXPECT_EQ(Base().Login("Engineer", "temp"), curNotActive);
}

// ---- Login -------------------------------------------------------------------------

TEST_F(UserBaseTest, LoginMatchesTheFirstAccountAndTrims)
{
    StartUserBase(nullptr);
    Base().AddUser("Оператор", "п", "", "operator");
    struct Case {
        const char *Login, *Password;
        TCheckUserResult Result;
        int32_t Cur;
    } Cases[] = {
        {" Operator ", "\t5870 ", curValid, 0}, {"OPERATOR", "5870", curValid, 0}, {"operator", "5870", curValid, 0},
        {"Operator", "5871", curPswdFail, -1},  {"Operator", "5870x", curPswdFail, -1},
        {"Operato", "5870", curLoginFail, -1},   {"Оператор", "п", curValid, 2},     {"ОПЕРАТОР", "п", curLoginFail, -1},
        {"", "", curLoginFail, -1},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(std::string(C.Login) + "/" + C.Password);
        Base().Logout();
        EXPECT_EQ(Base().Login(C.Login, C.Password), C.Result);
        EXPECT_EQ(Base().CurUserIndex(), C.Cur);
        if (C.Cur >= 0) {
            // A successful login stamps LastLogin with the test clock.
            EXPECT_DOUBLE_EQ(Base().CurrentUser()->LastLogin(), Clock);
        }
    }
}

TEST_F(UserBaseTest, FirstOfTwoLoginsInOtherCaseDecides)
{
    StartUserBase(nullptr);
    Base().AddUser("Mixed", "one", "", "operator");
    FreeUserBase();
    // Only a file can hold such a twin: the user base refuses to add one.
    TBytes File = ReadFileBytes(Udb());
    // The twin has role 3 and the password "two".
    TUser Twin(3);
    Twin.SetLogin("MIXED");
    Twin.SetPassword("two");
    const TBytes Rec = UserRecordToBytes(Twin.GetRec());
    File.insert(File.end(), Rec.begin(), Rec.end());
    WriteFileAtomic(Udb(), File);
    StartUserBase(nullptr);
    ASSERT_EQ(Base().UserCount(), 4);
    // Only the first match in file order, "Mixed" at index 2, is checked. "two" fails against it,
    // and the twin is never tried, so its count stays 0.
    EXPECT_EQ(Base().Login("mixed", "two"), curPswdFail);
    EXPECT_EQ(Base().UserAt(3)->FailCount(), 0);
    EXPECT_EQ(Base().Login("mIxEd", "one"), curValid);
    EXPECT_EQ(Base().CurUserIndex(), 2);
}

TEST_F(UserBaseTest, NoAccountNoLogin)
{
    CreateUserBase(nullptr);
    EXPECT_EQ(Base().Login("Operator", "5870"), curLoginFail);
}

TEST_F(UserBaseTest, FailLimitBlocksAndEveryWrongPasswordRenewsTheBlock)
{
    StartUserBase(nullptr);
    TUser &Op = *Base().UserAt(0);
    // Four wrong passwords stay below the limit of five.
    for (int I = 1; I <= 4; ++I) EXPECT_EQ(Base().Login("Operator", "bad"), curPswdFail);
    EXPECT_FALSE(Op.IsTempBlocked());
    EXPECT_EQ(Base().Login("Operator", "bad"), curPswdFail); // the fifth
    // The block lasts 300 seconds from the fifth failure.
    EXPECT_DOUBLE_EQ(Op.TempBlockUntil(), NowPlusSeconds(300));
    EXPECT_EQ(Base().Login("Operator", "5870"), curTempBlocked);
    EXPECT_DOUBLE_EQ(Op.TempBlockUntil(), NowPlusSeconds(300)); // the right one renews nothing

    // Sixty seconds on, the sixth wrong password renews the block to 300 seconds from now.
    AdvanceSec(60);
    EXPECT_EQ(Base().Login("Operator", "bad"), curTempBlocked); // the sixth, told nothing more
    EXPECT_DOUBLE_EQ(Op.TempBlockUntil(), NowPlusSeconds(300));
    // The count keeps rising past the limit.
    EXPECT_EQ(Op.FailCount(), 6);

    // Still blocked one second before the renewed end; at the end itself the right password is
    // taken and the count is cleared.
    AdvanceSec(299);
    EXPECT_EQ(Base().Login("Operator", "5870"), curTempBlocked);
    AdvanceSec(1);
    EXPECT_EQ(Base().Login("Operator", "5870"), curValid);
    EXPECT_EQ(Op.FailCount(), 0);
}

TEST_F(UserBaseTest, LongestDurationsEndAtTheFarDate)
{
    StartUserBase(nullptr);
    // Durations of INT64_MAX seconds end at the far date.
    Base().Policy().SetTempBlockSec(INT64_MAX);
    Base().Policy().SetTempPswdValiditySec(INT64_MAX);
    const TDateTime Far = EncodeDateTime(9999, 1, 1);
    for (int I = 0; I < 5; ++I) Base().Login("Operator", "bad");
    EXPECT_DOUBLE_EQ(Account(0).TempBlockUntil(), Far);
    EXPECT_EQ(Base().Login("Operator", "5870"), curTempBlocked);
    ASSERT_TRUE(Base().ResetPassword(1, "temp"));
    EXPECT_DOUBLE_EQ(Account(1).ActivationDeadline(), Far);
    // A hundred years on, the account is still blocked and the password still has to be changed.
    AdvanceSec(100 * 365 * 86400.0);
    EXPECT_EQ(Base().Login("Engineer", "temp"), curNotActive);
}

TEST_F(UserBaseTest, WrongPasswordsHoldAnAdministratorForADayAtMost)
{
    StartUserBase(nullptr);
    const int32_t Admin = AddAdministrator("admin", "Adm1n!pass", "");
    // One wrong password blocks.
    Base().Policy().SetFailLimit(1);
    Base().Policy().SetTempBlockSec(999999999999); // some 32,000 years
    const double Day = 86400;
    // At the login and as the current password of the password dialog alike.
    const struct {
        const char *Where;
        std::function<TCheckUserResult()> Wrong;
        TCheckUserResult Told;
    } Ways[] = {{"login", [&] { return Base().Login("admin", "bad"); }, curPswdFail},
                {"current password", [&] { return Base().CheckCurrentPassword(Admin, "bad"); }, curTempBlocked}};
    for (const auto &W : Ways) {
        SCOPED_TRACE(W.Where);
        EXPECT_EQ(W.Wrong(), W.Told);
        // The block is limited to one day from the failure.
        EXPECT_DOUBLE_EQ(Account(Admin).TempBlockUntil(), NowPlusSeconds(Day));
        EXPECT_TRUE(StoredAsInMemory());
        // One second before the day ends the account is still blocked; a second after, it logs in.
        AdvanceSec(Day - 1);
        EXPECT_EQ(Base().Login("admin", "Adm1n!pass"), curTempBlocked);
        AdvanceSec(2);
        EXPECT_EQ(Base().Login("admin", "Adm1n!pass"), curValid);
        Base().Logout();
    }
    // Every other account as the policy says.
    EXPECT_EQ(Base().Login("Operator", "bad"), curPswdFail);
    // Accounts other than the administrator get the policy's full duration.
    EXPECT_DOUBLE_EQ(Account(0).TempBlockUntil(), NowPlusSeconds(999999999999));
    // A block shorter than a day holds the administrator as long as anyone.
    Base().Policy().SetTempBlockSec(300);
    EXPECT_EQ(Base().Login("admin", "bad"), curPswdFail);
    // A block shorter than a day is kept as the policy says.
    EXPECT_DOUBLE_EQ(Account(Admin).TempBlockUntil(), NowPlusSeconds(300));
}

TEST_F(UserBaseTest, WrongPasswordsNeverShortenABlock)
{
    StartUserBase(nullptr);
    // A week set by an administrator stays a week.
    const TDateTime Week = NowPlusSeconds(7 * 86400);
    // A block set directly; six wrong passwords all report curTempBlocked and leave its end
    // unchanged.
    Account(0).SetTempBlockUntil(Week);
    for (int I = 0; I < 6; ++I) EXPECT_EQ(Base().Login("Operator", "bad"), curTempBlocked);
    EXPECT_DOUBLE_EQ(Account(0).TempBlockUntil(), Week);
    // A block ending sooner than the policy's lasts the policy's time from the failure.
    Account(1).SetTempBlockUntil(NowPlusSeconds(10));
    for (int I = 0; I < 5; ++I) Base().Login("Engineer", "bad");
    EXPECT_DOUBLE_EQ(Account(1).TempBlockUntil(), NowPlusSeconds(300));
}

TEST_F(UserBaseTest, AFailCountAtItsLargestStillBlocks)
{
    StartUserBase(nullptr);
    TUserRecord Rec = Account(0).GetRec();
    // The fail count at INT32_MAX; one more failure must not wrap around.
    Rec.FailCount = INT32_MAX;
    Account(0).SetRec(Rec);
    EXPECT_EQ(Base().Login("Operator", "bad"), curPswdFail);
    EXPECT_EQ(Base().Login("Operator", "5870"), curTempBlocked);
    // The policy's block still applies.
    EXPECT_DOUBLE_EQ(Account(0).TempBlockUntil(), NowPlusSeconds(300));

    // The right password is no failure, whatever else keeps the account from
    // logging in: a password to be changed leaves it unblocked.
    Base().StartActivation(1);
    Rec = Account(1).GetRec();
    Rec.FailCount = INT32_MAX;
    Account(1).SetRec(Rec);
    // The right password with a pending password change gives curNotActive, and the account is not
    // blocked despite the count.
    EXPECT_EQ(Base().Login("Engineer", "6095"), curNotActive);
    EXPECT_FALSE(Account(1).IsTempBlocked());
    EXPECT_EQ(Base().CheckCurrentPassword(1, "6095"), curNotActive);
    EXPECT_FALSE(Account(1).IsTempBlocked());
}

TEST_F(UserBaseTest, ADamagedRecordKeepsTheFailLimit)
{
    const struct {
        const char *What;
        std::function<void(TUserRecord &)> Damage;
    } Cases[] = {
        {"block end no number", [](TUserRecord &R) { R.TempBlockUntil = std::nan(""); }},
        {"negative fail count", [](TUserRecord &R) { R.FailCount = -1000; }},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.What);
        fs::remove_all(Root);
        StartUserBase(nullptr);
        TUserRecord Rec = Account(0).GetRec();
        C.Damage(Rec);
        Account(0).SetRec(Rec);
        Restart(); // as stored
        for (int I = 1; I <= 5; ++I) EXPECT_EQ(Base().Login("Operator", "bad"), curPswdFail) << I;
        EXPECT_DOUBLE_EQ(Account(0).TempBlockUntil(), NowPlusSeconds(300));
        EXPECT_EQ(Base().Login("Operator", "5870"), curTempBlocked);
        FreeUserBase();
    }
}

TEST_F(UserBaseTest, WrongCurrentPasswordsCountAsFailedLogins)
{
    InstallWindows();
    StartUserBase(&Label);
    ASSERT_EQ(Base().Login("Operator", "5870"), curValid);
    // The caption now shows Operator, so the later logout can be seen on the label.
    Base().UpdateCaption();
    for (int I = 1; I <= 4; ++I) {
        EXPECT_EQ(Base().CheckCurrentPassword(0, "bad"), curPswdFail);
        // Each wrong current password adds one to the count.
        EXPECT_EQ(Account(0).FailCount(), I);
    }
    EXPECT_EQ(Base().CurUserIndex(), 0);
    // The fifth blocks as at a login, and the account is logged out.
    EXPECT_EQ(Base().CheckCurrentPassword(0, "bad"), curTempBlocked);
    EXPECT_DOUBLE_EQ(Account(0).TempBlockUntil(), NowPlusSeconds(300));
    EXPECT_EQ(Base().CurUserIndex(), -1);
    // The label falls back to the login prompt when the account is logged out.
    EXPECT_EQ(Label.Caption, "Войти");
    // During the block no password is taken, here or at the login.
    EXPECT_EQ(Base().CheckCurrentPassword(0, "5870"), curTempBlocked);
    EXPECT_EQ(Base().Login("Operator", "5870"), curTempBlocked);

    // Another account's block leaves the logged-in user as he is.
    ASSERT_EQ(Base().Login("Engineer", "6095"), curValid);
    // A block end of 0 clears account 0's block so it can be counted again while Engineer is
    // logged in.
    Account(0).SetTempBlockUntil(0);
    for (int I = 0; I < 5; ++I) Base().CheckCurrentPassword(0, "bad");
    EXPECT_TRUE(Account(0).IsTempBlocked());
    // Engineer stays logged in.
    EXPECT_EQ(Base().CurUserIndex(), 1);
    // Once the block has ended, the right password clears the count, as a login does.
    AdvanceSec(301);
    EXPECT_EQ(Base().CheckCurrentPassword(0, "5870"), curValid);
    EXPECT_EQ(Account(0).FailCount(), 0);
}

TEST_F(UserBaseTest, FailLimitZeroNeverBlocks)
{
    StartUserBase(nullptr);
    Base().Policy().SetFailLimit(0);
    for (int I = 0; I < 12; ++I) EXPECT_EQ(Base().Login("Engineer", "bad"), curPswdFail);
    // The count grows with no limit.
    EXPECT_EQ(Base().UserAt(1)->FailCount(), 12);
    EXPECT_EQ(Base().Login("Engineer", "6095"), curValid);
}

TEST_F(UserBaseTest, FailedAttemptKeepsWhoeverWasLoggedIn)
{
    StartUserBase(nullptr);
    ASSERT_EQ(Base().Login("Operator", "5870"), curValid);
    EXPECT_EQ(Base().Login("Engineer", "bad"), curPswdFail);
    EXPECT_EQ(Base().CurUserIndex(), 0);
    EXPECT_TRUE(Base().IsCurrentLogin("Operator"));
    // IsCurrentLogin is case-sensitive, unlike Login.
    EXPECT_FALSE(Base().IsCurrentLogin("operator"));
}

TEST_F(UserBaseTest, LastUserNeverNamesAnAdministrator)
{
    StartUserBase(nullptr);
    const int32_t Admin = AddAdministrator("adm", "a", "");
    const int32_t Sys = AddSysUser("sys", "s", "");
    for (int32_t I : {Admin, Sys, 9, -1}) {
        // Setting 0 first shows that each later value clears the last user. Administrators, system
        // users, out-of-range indexes and -1 are all refused.
        Base().SetLastUser(0);
        Base().SetLastUser(I);
        EXPECT_EQ(Base().LastUserIndex(), -1) << I;
    }
    Base().SetLastUser(1);
    EXPECT_EQ(Base().LastUserLogin(), "Engineer");
}

// ---- The label and the windows ----------------------------------------------------

TEST_F(UserBaseTest, LabelNamesTheUserAndItsClickLogsInAndOut)
{
    InstallWindows();
    StartUserBase(&Label);
    EXPECT_EQ(Label.Caption, "Войти");
    ASSERT_NE(Windows, nullptr);

    // Nobody logged in: the login dialog.
    Windows->OnLogin = [this] { Base().Login(Base().LastUserLogin(), "5870"); };
    Label.Click();
    EXPECT_EQ(Windows->Calls, std::vector<std::string>{"login dialog: login"});
    EXPECT_EQ(Label.Caption, "Operator");

    // Logged in: the user menu 180 pixels left of the label's lower left corner.
    Windows->Calls.clear();
    // With someone logged in, a click opens the menu at 500-180,42.
    Windows->OnMenu = [this] { Base().OnMenuChangePassword(); };
    Label.Click();
    // Changing the user reopens the login dialog in change mode, and the script logs in Engineer.
    Windows->OnMenu = [this] {
        Windows->OnLogin = [this] { Base().Login("Engineer", "6095"); };
        Base().OnMenuChangeUser();
    };
    Label.Click();
    EXPECT_EQ(Label.Caption, "Engineer");
    Windows->OnMenu = [this] { Base().OnMenuLogout(); };
    Label.Click();
    EXPECT_EQ(Label.Caption, "Войти");
    EXPECT_EQ(Windows->Calls, (std::vector<std::string>{"menu at 320,42", "password dialog: 0 change", "menu at 320,42",
                                                        "login dialog: change", "menu at 320,42"}));
    // Logging out keeps Engineer as the last user.
    EXPECT_EQ(Base().LastUserLogin(), "Engineer");

    // Freeing the user base detaches the label.
    FreeUserBase();
    // Freeing the base clears the label's click handler.
    EXPECT_FALSE(Label.OnClick);
}

TEST_F(UserBaseTest, AdministratorGetsThePanelAndIsLoggedOutAfterIt)
{
    InstallWindows();
    StartUserBase(&Label);
    AddAdministrator("adm", "a", "");
    AddSysUser("sys", "s", "");
    for (const char *Login : {"adm", "sys"}) {
        Windows->Calls.clear();
        // The password is chosen by the first letter of the login.
        Windows->OnLogin = [this, Login] { Base().Login(Login, Login[0] == 'a' ? "a" : "s"); };
        Label.Click();
        EXPECT_EQ(Windows->Calls, (std::vector<std::string>{"login dialog: login", std::string("admin panel: ") + Login}));
        // After the panel, the account is logged out and not kept as the last user.
        EXPECT_EQ(Base().CurUserIndex(), -1);
        EXPECT_EQ(Base().LastUserLogin(), "");
        EXPECT_EQ(Label.Caption, "Войти");
    }
    // ShowLogin takes the same way whoever is logged in.
    Windows->Calls.clear();
    Windows->OnLogin = [this] { Base().Login("adm", "a"); };
    // The global ShowLogin takes the same path as the click.
    ShowLogin();
    EXPECT_EQ(Windows->Calls, (std::vector<std::string>{"login dialog: login", "admin panel: adm"}));
    EXPECT_EQ(Label.Caption, "Войти");
}

TEST_F(UserBaseTest, WithoutWindowsAClickShowsNothing)
{
    StartUserBase(&Label);
    // No windows maker is installed in this test, so the click opens nothing and nobody logs in.
    Label.Click();
    EXPECT_EQ(Base().CurUserIndex(), -1);
    EXPECT_EQ(Label.Caption, "Войти");
}

// ---- Roles -------------------------------------------------------------------------

TEST_F(UserBaseTest, DeletingARoleMovesOrDeletesItsAccounts)
{
    StartUserBase(nullptr);
    Base().AddUser("op2", "p", "", "operator");
    // Both operator accounts move to engineer.
    EXPECT_TRUE(Base().DeleteRole("operator", "engineer"));
    ASSERT_EQ(Base().UserCount(), 3);
    for (int32_t I = 0; I < 3; ++I) EXPECT_EQ(Base().RoleTagByID(Base().UserAt(I)->RoleID()), "engineer");

    // A new tag that names the same role deletes the accounts with it.
    const uint32_t Tmp = Base().AddUserRole("tmp", "");
    Base().AddUserByRoleID("t1", "p", "", Tmp);
    Base().AddUserByRoleID("t2", "p", "", Tmp);
    // Naming the role's own tag as the target deletes its two accounts with it, so the count is
    // back to 3.
    EXPECT_TRUE(Base().DeleteRoleAt(Base().RoleModel().IndexOfRoleTag("tmp"), "tmp"));
    EXPECT_EQ(Base().UserCount(), 3);
    EXPECT_EQ(Base().RoleModel().IndexOfRoleTag("tmp"), -1);
    // An index outside the list is refused.
    EXPECT_FALSE(Base().DeleteRoleAt(99, ""));
}

TEST_F(UserBaseTest, DeletingARoleByTheNewRolesIDNeverDeletesAccountsMeantToMove)
{
    StartUserBase(nullptr);
    const int32_t Operator = Base().RoleModel().IndexOfRoleTag("operator");
    const uint32_t OperatorID = Base().RoleAt(Operator)->ID();
    // The role itself, or an ID that no role has: nothing changes.
    for (uint32_t NoTarget : {OperatorID, 999u}) {
        // Moving to the role itself or to an unknown ID is refused, and the role and accounts are
        // left as they were.
        EXPECT_FALSE(Base().DeleteRoleAtMovingTo(Operator, NoTarget));
        EXPECT_EQ(Base().UserCount(), 2);
        EXPECT_EQ(Base().RoleModel().IndexOfRoleTag("operator"), Operator);
    }
    EXPECT_TRUE(Base().DeleteRoleAtMovingTo(Operator, RoleEngineer));
    ASSERT_EQ(Base().UserCount(), 2);
    EXPECT_EQ(static_cast<uint32_t>(Base().UserAt(0)->RoleID()), RoleEngineer);
    // 0 deletes the accounts with the role.
    EXPECT_TRUE(Base().DeleteRoleAtMovingTo(Base().RoleModel().IndexOfRoleTag("engineer"), 0));
    // Moving to 0 deleted both accounts along with the engineer role.
    EXPECT_EQ(Base().UserCount(), 0);
}

TEST_F(UserBaseTest, DefaultRolesAndChecksOfTheLoggedInUser)
{
    StartUserBase(nullptr);
    // The default roles and the base group come first.
    EXPECT_EQ(Base().RoleAt(0)->Tag(), "SysUser");
    EXPECT_EQ(Base().RoleAt(1)->Tag(), "Administrator");
    EXPECT_EQ(Base().GroupAt(0)->Descr(), "Базовая группа объектов доступа");
    // With nobody logged in, the role checks see no role.
    EXPECT_FALSE(IsOperator());
    EXPECT_TRUE(NotHasRole({RoleOperator}));
    ASSERT_EQ(Base().Login("Operator", "5870"), curValid);
    EXPECT_TRUE(IsOperator());
    // An empty list matches nobody.
    EXPECT_FALSE(HasRole({}));
    EXPECT_TRUE(HasRole({RoleEngineer, RoleOperator}));
    EXPECT_TRUE(Base().CurrentUserHasRole("operator"));
    EXPECT_FALSE(Base().CurrentUserHasRole("nobody"));
    EXPECT_TRUE(IsCurrentUser({UserOperator}));
    EXPECT_TRUE(IsNotCurrentUser({UserEngineer}));
    EXPECT_FALSE(IsCurrentUser({}));

    // A group and an object in it; the object has no grant yet.
    AddAccessGroup("g", "group");
    AddAccessObj("obj", "object", "g");
    EXPECT_TRUE(NoAccess("obj"));
    GrantAccess("obj", "operator");
    EXPECT_TRUE(HasAccess("obj"));
    // Revoking through the base removes the grant again.
    Base().RevokeAccess("obj", "operator");
    EXPECT_FALSE(HasAccess("obj"));
}
