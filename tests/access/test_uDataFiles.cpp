#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "DiskWatch.h"
#include "uDataFiles.h"

namespace fs = std::filesystem;

namespace {

class DataFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char Template[] = "/tmp/datafiles-XXXXXX";
        Root = mkdtemp(Template);
    }
    void TearDown() override
    {
        DiskWatch::AfterRename = nullptr;
        DiskWatch::BeforeSync = nullptr;
        fs::remove_all(Root);
    }
    static fs::perms ModeOf(const std::string &Path) { return fs::status(Path).permissions() & fs::perms::all; }

    std::string Root;
};

} // namespace

TEST_F(DataFilesTest, AReplacedFileIsOnDiskWithItsFolderAfterTheRename)
{
    const std::string Dir = Root + "/data/";
    ForceDirectories(Dir);
    std::vector<std::string> Calls;
    DiskWatch::AfterRename = [&](const std::string &To) { Calls.push_back("rename " + To); };
    DiskWatch::BeforeSync = [&](const std::string &Path) {
        Calls.push_back("sync " + Path);
        return 0;
    };
    WriteFileAtomic(Dir + "udb", "accounts");
    const std::string Canonical = fs::canonical(Dir).string();
    EXPECT_EQ(Calls, (std::vector<std::string>{"sync " + Canonical + "/udb.tmp", "rename " + Dir + "udb",
                                               "sync " + Canonical}));

    // A folder that cannot be put on disk is a write that failed, and says so.
    DiskWatch::BeforeSync = [&](const std::string &Path) { return Path == Canonical ? EIO : 0; };
    try {
        WriteFileAtomic(Dir + "udb", "accounts 2");
        ADD_FAILURE() << "no error raised";
    } catch (const EInOutError &E) {
        EXPECT_NE(std::string(E.what()).find(Dir + "udb"), std::string::npos) << E.what();
    }
}

TEST_F(DataFilesTest, AFolderMadeIsOnDiskWithTheFolderThatHoldsIt)
{
    const std::string Canonical = fs::canonical(Root).string();
    std::vector<std::string> Synced;
    DiskWatch::BeforeSync = [&](const std::string &Path) {
        Synced.push_back(Path);
        return 0;
    };
    // Each folder made, parents included, is an entry of the folder above it.
    ForceDirectories(Root + "/a/b/data/");
    EXPECT_EQ(Synced, (std::vector<std::string>{Canonical, Canonical + "/a", Canonical + "/a/b"}));
    // Folders that exist are left as they are.
    Synced.clear();
    ForceDirectories(Root + "/a/b/data/");
    EXPECT_TRUE(Synced.empty());

    // A folder that cannot be put on disk is not made, and the file in it is not saved.
    DiskWatch::BeforeSync = [&](const std::string &Path) { return Path == Canonical ? EIO : 0; };
    EXPECT_THROW(ForceDirectories(Root + "/c/"), EInOutError);
    EXPECT_FALSE(EnsureFolderFor(Root + "/d/udb"));
    EXPECT_FALSE(fs::exists(Root + "/c"));
    EXPECT_FALSE(fs::exists(Root + "/d"));
    // Of the folders made in one go, those on disk stay; the one that is not goes.
    DiskWatch::BeforeSync = [&](const std::string &Path) { return Path == Canonical + "/e" ? EIO : 0; };
    EXPECT_FALSE(EnsureFolderFor(Root + "/e/f/udb"));
    EXPECT_TRUE(fs::exists(Root + "/e"));
    EXPECT_FALSE(fs::exists(Root + "/e/f"));

    // A later try makes each again and puts it on disk before the file is saved in it.
    Synced.clear();
    DiskWatch::BeforeSync = [&](const std::string &Path) {
        Synced.push_back(Path);
        return 0;
    };
    EXPECT_TRUE(EnsureFolderFor(Root + "/d/udb"));
    EXPECT_TRUE(EnsureFolderFor(Root + "/e/f/udb"));
    EXPECT_EQ(Synced, (std::vector<std::string>{Canonical, Canonical + "/e"}));
}

TEST_F(DataFilesTest, FoldersMadeAreTheOwnersOnlyWhateverTheMask)
{
    const fs::perms Owner = fs::perms::owner_all;
    // An existing folder keeps its mode.
    const std::string Existing = Root + "/existing";
    fs::create_directory(Existing);
    fs::permissions(Existing, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    const fs::perms ExistingMode = ModeOf(Existing);
    for (const mode_t Mask : {mode_t(0), mode_t(022), mode_t(0700)}) {
        SCOPED_TRACE(Mask);
        const std::string Made = Existing + "/m" + std::to_string(Mask);
        const mode_t Previous = umask(Mask);
        ForceDirectories(Made + "/inner/data/");
        umask(Previous);
        for (const std::string &Folder : {Made, Made + "/inner", Made + "/inner/data"})
            EXPECT_EQ(ModeOf(Folder), Owner) << Folder;
        EXPECT_EQ(ModeOf(Existing), ExistingMode);
    }
    // The file of a missing folder gets it the same way.
    const mode_t Previous = umask(0);
    ASSERT_TRUE(EnsureFolderFor(Root + "/fresh/udb"));
    umask(Previous);
    EXPECT_EQ(ModeOf(Root + "/fresh"), Owner);
}
