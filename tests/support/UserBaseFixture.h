#pragma once
// A data folder of its own and a clock moved by hand for each test of the
// user base; the user base, the windows maker and the clock are put back
// afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fMain.h"
#include "uAppAuth.h"
#include "uDataFiles.h"
#include "uUserBase.h"

class TUserBaseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char Template[] = "/tmp/userbase-XXXXXX";
        Root = mkdtemp(Template);
        Dir = Root + "/data/";
        PreviousDir = UserDataDir();
        SetUserDataDir(Dir);
        Clock = EncodeDateTime(2026, 3, 14, 10, 0, 0);
        SetNowSource([this] { return Clock; });
    }
    void TearDown() override
    {
        FreeUserBase();
        SetAccessWindowsMaker({});
        SetNowSource({});
        SetUserDataDir(PreviousDir);
        std::filesystem::remove_all(Root);
    }

    TUserBase &Base() { return *UserBase; }
    TUser &Account(int32_t Index) { return *Base().UserAt(Index); }
    void AdvanceSec(double Seconds) { Clock += Seconds / 86400.0; }
    // A text file of the data folder.
    void WriteDataFile(const std::string &Name, const std::string &Text) const
    {
        ForceDirectories(Dir);
        WriteFileAtomic(Dir + Name, Text);
    }
    // The accounts as the accounts file holds them now: all a crash would leave.
    std::vector<TUserRecord> StoredAccounts() const
    {
        std::vector<TUserRecord> Accounts;
        const std::string Path = UserBase->UserDir() + "udb";
        if (!FileExists(Path)) return Accounts;
        const TBytes Bytes = ReadFileBytes(Path);
        for (size_t Pos = 0; Pos + UserRecordSize <= Bytes.size(); Pos += UserRecordSize)
            Accounts.push_back(UserRecordFromBytes(Bytes.data() + Pos));
        return Accounts;
    }
    // The accounts file holds every account exactly as the user base does.
    ::testing::AssertionResult StoredAsInMemory() const
    {
        const std::vector<TUserRecord> Stored = StoredAccounts();
        if (Stored.size() != static_cast<size_t>(UserBase->UserCount()))
            return ::testing::AssertionFailure()
                   << Stored.size() << " accounts stored, " << UserBase->UserCount() << " in memory";
        for (size_t I = 0; I < Stored.size(); ++I)
            if (!UserRecordsEqual(Stored[I], UserBase->UserAt(static_cast<int32_t>(I))->GetRec()))
                return ::testing::AssertionFailure() << "account " << I << " differs from its stored record";
        return ::testing::AssertionSuccess();
    }
    // What the program finds in each folder: the user base is started on
    // each in turn, without windows, and Look runs on it.
    void StartOnEach(const std::vector<std::string> &Folders, const std::function<void()> &Look)
    {
        FreeUserBase();
        SetAccessWindowsMaker({});
        for (const std::string &Folder : Folders) {
            SCOPED_TRACE(Folder);
            SetUserDataDir(Folder);
            StartUserBase(nullptr);
            Look();
            FreeUserBase();
        }
    }
    // Exit, and start again on the same files as the main window does.
    void Restart(TLoginControl *Label = nullptr)
    {
        FreeUserBase();
        StartUserBase(Label);
    }

    std::string Root, Dir, PreviousDir;
    TDateTime Clock = 0;
};
