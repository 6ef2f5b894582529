#pragma once
// A data folder of its own and a clock moved by hand for each test of the
// user base; the user base, the windows maker and the clock are put back
// afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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
    // Exit, and start again on the same files as the main window does.
    void Restart(TLoginControl *Label = nullptr)
    {
        FreeUserBase();
        StartUserBase(Label);
    }

    std::string Root, Dir, PreviousDir;
    TDateTime Clock = 0;
};
