#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FakeCoreUI.h"
#include "UserBaseFixture.h"
#include "fMain.h"
#include "uAppAuth.h"
#include "uDataFiles.h"
#include "uUserBase.h"

namespace fs = std::filesystem;

namespace {

const char *const TechPassword = "Tech-1a";
const char *const NewTechPassword = "Tech-2b";

// Two copies of the program over one data folder: this process is a copy
// started before the other changes anything, the other copy runs in a child
// process of its own, from its start to its exit.
class UserBaseCopiesTest : public TUserBaseFixture {
protected:
    void SetUp() override
    {
        TUserBaseFixture::SetUp();
        StartUserBase(nullptr);
        ASSERT_TRUE(Base().AddUser("Tech", TechPassword, "", "operator"));
        FreeUserBase();
    }
    // Runs Change on a user base of its own in a child process; false when it failed there.
    static bool InOtherCopy(const std::function<bool(TUserBase &)> &Change)
    {
        std::fflush(nullptr);
        const pid_t Child = ::fork();
        if (Child == 0) {
            bool Done = false;
            try {
                TUserBase Other(nullptr);
                Done = Change(Other);
            } catch (...) {
            }
            ::_exit(Done ? 0 : 1);
        }
        int Status = 0;
        return Child > 0 && ::waitpid(Child, &Status, 0) == Child && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
    }
    static int32_t Tech(TUserBase &B) { return B.IndexOfLogin("Tech"); }
    // The record of the login as the accounts file holds it, none when it holds no such account.
    const TUserRecord *Stored(const std::string &Login)
    {
        Records.clear();
        const TBytes Bytes = ReadFileBytes(Dir + "udb");
        for (size_t Pos = 0; Pos + UserRecordSize <= Bytes.size(); Pos += UserRecordSize)
            Records.push_back(UserRecordFromBytes(Bytes.data() + Pos));
        for (const TUserRecord &R : Records)
            if (R.Login == Login) return &R;
        return nullptr;
    }
    std::vector<TUserRecord> Records;
};

// A change of the other copy, and what a login of this copy then gets with
// the old and the new password of the account.
struct TOtherChange {
    const char *Name;
    std::function<bool(TUserBase &)> Make;
    TCheckUserResult WithOldPassword, WithNewPassword;
};

const std::vector<TOtherChange> &OtherChanges()
{
    static const std::vector<TOtherChange> Changes = {
        {"password change", [](TUserBase &B) { return B.ChangePassword(B.IndexOfLogin("Tech"), NewTechPassword); },
         curPswdFail, curValid},
        {"password reset", [](TUserBase &B) { return B.ResetPassword(B.IndexOfLogin("Tech"), NewTechPassword); },
         curPswdFail, curNotActive},
        {"block",
         [](TUserBase &B) {
             B.UserAt(B.IndexOfLogin("Tech"))->SetBlocked(true);
             return B.WriteAccounts();
         },
         curBlocked, curPswdFail},
        {"deletion", [](TUserBase &B) { return B.DeleteUser(B.IndexOfLogin("Tech")); }, curLoginFail, curLoginFail},
        {"policy save",
         [](TUserBase &B) {
             B.Policy().SetFailLimit(9);
             return B.WritePolicy();
         },
         curValid, curPswdFail},
    };
    return Changes;
}

} // namespace

TEST_F(UserBaseCopiesTest, AChangeOfTheOtherCopySurvivesThisCopysExitLoginAndChangeOfAnotherAccount)
{
    struct TOwnAction {
        const char *Name;
        std::function<void(TUserBase &)> Run;
    };
    const std::vector<TOwnAction> OwnActions = {
        {"exit", [](TUserBase &) {}},
        {"login", [](TUserBase &B) { EXPECT_EQ(B.Login("Engineer", "6095"), curValid); }},
        {"change of another account",
         [](TUserBase &B) { EXPECT_TRUE(B.ChangePassword(B.IndexOfLogin("Engineer"), "Eng-2x")); }},
    };
    const TBytes Start = ReadFileBytes(Dir + "udb"), StartPolicy = ReadFileBytes(Dir + "pp");
    for (const TOtherChange &Change : OtherChanges())
        for (const TOwnAction &Own : OwnActions) {
            SCOPED_TRACE(std::string(Change.Name) + ", then this copy's " + Own.Name);
            WriteFileAtomic(Dir + "udb", Start);
            WriteFileAtomic(Dir + "pp", StartPolicy);
            StartUserBase(nullptr);
            ASSERT_TRUE(InOtherCopy(Change.Make));
            const TUserRecord *Left = Stored("Tech");
            const TUserRecord Tech = Left ? *Left : TUserRecord{};
            const bool TechLeft = Left != nullptr;
            const int32_t FailLimit = TPswdPolicy(Dir).FailLimit();

            Own.Run(Base());
            const TUserRecord Engineer = Base().UserByLogin("Engineer")->GetRec();
            FreeUserBase();

            const TUserRecord *Found = Stored("Tech");
            ASSERT_EQ(Found != nullptr, TechLeft);
            if (Found) {
                EXPECT_TRUE(UserRecordsEqual(*Found, Tech));
            }
            EXPECT_EQ(TPswdPolicy(Dir).FailLimit(), FailLimit);
            // This copy's own change is there as well.
            ASSERT_NE(Stored("Engineer"), nullptr);
            EXPECT_TRUE(UserRecordsEqual(*Stored("Engineer"), Engineer));
        }
}

TEST_F(UserBaseCopiesTest, ALoginAfterTheOtherCopysChangeIsCheckedAgainstTheChangedAccount)
{
    const TBytes Start = ReadFileBytes(Dir + "udb"), StartPolicy = ReadFileBytes(Dir + "pp");
    for (const TOtherChange &Change : OtherChanges()) {
        SCOPED_TRACE(Change.Name);
        FreeUserBase();
        WriteFileAtomic(Dir + "udb", Start);
        WriteFileAtomic(Dir + "pp", StartPolicy);
        StartUserBase(nullptr);
        ASSERT_TRUE(InOtherCopy(Change.Make));
        EXPECT_EQ(Base().Login("Tech", TechPassword), Change.WithOldPassword);
        EXPECT_EQ(Base().Login("Tech", NewTechPassword), Change.WithNewPassword);
        EXPECT_EQ(Base().Policy().FailLimit(), std::string(Change.Name) == "policy save" ? 9 : 5);
        // The copy still knows its own accounts and logs them in.
        EXPECT_EQ(Base().Login("Engineer", "6095"), curValid);
        EXPECT_TRUE(Base().CurrentUser() && Base().CurrentUser()->GetLogin() == "Engineer");
    }
}

TEST_F(UserBaseCopiesTest, TheUserLoggedInStaysLoggedInWhileTheOtherCopyLeavesHisAccountAlone)
{
    StartUserBase(nullptr);
    ASSERT_EQ(Base().Login("Engineer", "6095"), curValid);
    // Another account changes: he stays, on his own account.
    ASSERT_TRUE(InOtherCopy(OtherChanges()[0].Make));
    Base().RereadChanged();
    ASSERT_NE(Base().CurrentUser(), nullptr);
    EXPECT_EQ(Base().CurrentUser()->GetLogin(), "Engineer");
    // His account blocked in the other copy: he is logged out here.
    ASSERT_TRUE(InOtherCopy([](TUserBase &B) {
        B.UserByLogin("Engineer")->SetBlocked(true);
        return B.WriteAccounts();
    }));
    Base().RereadChanged();
    EXPECT_EQ(Base().CurrentUser(), nullptr);
}

TEST_F(UserBaseCopiesTest, TwoCopiesAddingAccountsKeepBoth)
{
    StartUserBase(nullptr);
    ASSERT_TRUE(InOtherCopy([](TUserBase &B) { return B.AddUser("FromOther", "Other-1a", "", "operator"); }));
    ASSERT_TRUE(Base().AddUser("FromThis", "This-1a", "", "operator"));
    // The other copy's account, written with this copy's, logs in here.
    EXPECT_EQ(Base().Login("FromOther", "Other-1a"), curValid);
    FreeUserBase();
    EXPECT_NE(Stored("FromOther"), nullptr);
    EXPECT_NE(Stored("FromThis"), nullptr);
    EXPECT_NE(Stored("Tech"), nullptr);
}

TEST_F(UserBaseCopiesTest, AnAccountWhoseLoginTheOtherCopyMadeMeanwhileIsNotSavedAndSaysSo)
{
    TFakeCoreUI UI;
    StartUserBase(nullptr);
    ASSERT_TRUE(InOtherCopy([](TUserBase &B) { return B.AddUser("Same", "Other-1a", "", "operator"); }));
    const TBytes Accounts = ReadFileBytes(Dir + "udb");
    // Made here under a login this copy has not seen taken yet.
    EXPECT_FALSE(Base().AddUser("Same", "This-1a", "", "operator"));
    ASSERT_EQ(UI.Messages.size(), 1u);
    EXPECT_EQ(UI.Messages[0].rfind("Изменение не сохранено: ", 0), 0u) << UI.Messages[0];
    EXPECT_NE(UI.Messages[0].find("Same"), std::string::npos) << UI.Messages[0];
    EXPECT_EQ(ReadFileBytes(Dir + "udb"), Accounts);
    // The other copy's account is the one that logs in, here too.
    EXPECT_EQ(Base().Login("Same", "This-1a"), curPswdFail);
    EXPECT_EQ(Base().Login("Same", "Other-1a"), curValid);
}

TEST_F(UserBaseCopiesTest, ACopyWhoseChangesAreAllOnDiskWritesNothingAtExit)
{
    const auto FileNumber = [this](const char *Name) {
        struct stat St {};
        return ::stat((Dir + Name).c_str(), &St) == 0 ? St.st_ino : 0;
    };
    const char *const Names[] = {"udb", "udbh", "pp", "pph", "rols", "rolsao", "rolsgo", "rolsar", "rolsh"};
    StartUserBase(nullptr);
    Base().Login("Engineer", "6095");
    // Each write replaces a file by a new one: none may come at the exit.
    std::vector<ino_t> Before;
    for (const char *Name : Names) Before.push_back(FileNumber(Name));
    FreeUserBase();
    for (size_t K = 0; K < std::size(Names); ++K) EXPECT_EQ(FileNumber(Names[K]), Before[K]) << Names[K];
}

TEST_F(UserBaseCopiesTest, AChangeWaitsForTheOtherCopysLockAndIsRefusedWhenItDoesNotEnd)
{
    TFakeCoreUI UI;
    StartUserBase(nullptr);
    const int Saved = TDataFolderLock::WaitMs;
    TDataFolderLock::WaitMs = 200;
    // Another copy holds the lock all the while.
    const int Fd = ::open((Dir + TDataFolderLock::FileName).c_str(), O_RDWR);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(::flock(Fd, LOCK_EX), 0);
    const TBytes Accounts = ReadFileBytes(Dir + "udb");
    const TUserRecord Before = Account(Tech(Base())).GetRec();
    EXPECT_FALSE(Base().DeleteUser(Tech(Base())));
    ASSERT_EQ(UI.Messages.size(), 1u);
    EXPECT_EQ(UI.Messages[0].rfind("Изменение не сохранено: база пользователей занята другой копией программы", 0), 0u)
        << UI.Messages[0];
    EXPECT_EQ(ReadFileBytes(Dir + "udb"), Accounts);
    // Nothing lost: the account is still here, and the deletion is made once the lock is free.
    ASSERT_NE(Tech(Base()), -1);
    EXPECT_TRUE(UserRecordsEqual(Account(Tech(Base())).GetRec(), Before));
    ::flock(Fd, LOCK_UN);
    EXPECT_TRUE(Base().DeleteUser(Tech(Base())));
    EXPECT_EQ(Stored("Tech"), nullptr);
    ::close(Fd);
    TDataFolderLock::WaitMs = Saved;
    EXPECT_EQ(fs::status(Dir + TDataFolderLock::FileName).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(UserBaseCopiesTest, AChangeToAReadOnlyFolderIsNotSavedAndOnlyATighteningOneHolds)
{
    // Run as a user other than root, whom no folder mode stops.
    const uid_t Nobody = 65534;
    for (const auto &Entry : fs::recursive_directory_iterator(Root)) ::chown(Entry.path().c_str(), Nobody, Nobody);
    ::chown(Root.c_str(), Nobody, Nobody);
    std::fflush(nullptr);
    const pid_t Child = ::fork();
    if (Child == 0) {
        if (::geteuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) ::_exit(2);
        int Failures = 0;
        const auto Expect = [&](bool Ok, const char *What) {
            if (!Ok) {
                std::fprintf(stderr, "failed: %s\n", What);
                ++Failures;
            }
        };
        {
            TFakeCoreUI UI;
            StartUserBase(nullptr);
            const TBytes Accounts = ReadFileBytes(Dir + "udb");
            ::chmod(Dir.c_str(), 0500);
            const int32_t I = Tech(Base());
            // A new password that cannot be saved does not work, here either.
            Expect(!Base().ChangePassword(I, NewTechPassword), "the change is refused");
            Expect(UI.Messages.size() == 1 &&
                       UI.Messages[0].rfind("Изменение не сохранено: ", 0) == 0 &&
                       UI.Messages[0].find("нет прав на запись в папку") != std::string::npos,
                   "the message says why, in Russian");
            Expect(Base().Login("Tech", NewTechPassword) == curPswdFail, "the new password does not log in");
            // Wrong passwords block the account in this copy all the same.
            for (int K = 0; K < 5; ++K) Base().Login("Tech", "guess");
            Expect(Base().Login("Tech", TechPassword) == curTempBlocked, "wrong passwords block");
            // An unblock that cannot be saved does not unblock.
            Base().UserAt(I)->SetBlocked(true);
            const TUserRecord Blocked = Base().UserAt(I)->GetRec();
            Base().UserAt(I)->SetBlocked(false);
            if (!Base().WriteAccounts()) Base().TakeBack(I, Blocked);
            Expect(Base().UserAt(I)->IsBlocked(), "an unblock not saved is taken back");
            Expect(ReadFileBytes(Dir + "udb") == Accounts, "the file is as it was");
            FreeUserBase();
            ::chmod(Dir.c_str(), 0700);
        }
        ::_exit(Failures == 0 ? 0 : 1);
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0);
}
