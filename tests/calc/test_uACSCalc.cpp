/*
 * Checks how SaveASRData and LoadASRData move the global ASRData record to and from .tdt files. It
 * covers the exact 544-byte default image, the extension that saving adds, and byte-exact round
 * trips. It also covers what short, missing, linked, folder and protected targets do. The fixture
 * gives each test a fresh folder and a record reset to defaults, because every call reads or
 * writes that one shared record. Failed loads must leave the record untouched, and failed saves
 * must leave the old file in place.
 */
#include "FileSizeLimit.h"
#include "uACSCalc.h"

#include "uTextHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

class TdtFiles : public ::testing::Test {
protected:
    fs::path Dir;

    void SetUp() override
    {
        const auto *Info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep runs and tests apart; remove_all clears whatever a
        // crashed earlier run left under the same name.
        Dir = fs::temp_directory_path() / ("tdt-" + std::to_string(getpid()) + "-" + Info->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        // Zeroing the record before applying the defaults gives every test the same starting
        // bytes, which the byte-exact checks rely on.
        ASRData = TASRdata{};
        SetASRDefaults();
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string PathOf(const std::string &Name) const { return (Dir / Name).string(); }

    static Bytes ReadFile(const std::string &Path)
    {
        std::ifstream In(Path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(In), {});
    }
    static void WriteFile(const std::string &Path, const Bytes &Data)
    {
        std::ofstream Out(Path, std::ios::binary);
        Out.write(reinterpret_cast<const char *>(Data.data()), static_cast<std::streamsize>(Data.size()));
    }
    static double DoubleAt(const Bytes &Data, std::size_t Offset)
    {
        double V;
        std::memcpy(&V, Data.data() + Offset, sizeof V);
        return V;
    }
    static int32_t IntAt(const Bytes &Data, std::size_t Offset)
    {
        int32_t V;
        std::memcpy(&V, Data.data() + Offset, sizeof V);
        return V;
    }
    static Bytes Memory() // the current set-up as bytes
    {
        // Copies the raw bytes, padding included, so two snapshots match only if every byte of the
        // record does.
        Bytes B(ASRRecordSize);
        std::memcpy(B.data(), &ASRData, ASRRecordSize);
        return B;
    }
};

} // namespace

// Pins the default file image: 544 bytes, a name followed by zeros up to byte 63, bytes at 240,
// 241 and 296, 32-bit integers at 456 to 464 and doubles at the listed offsets.
TEST_F(TdtFiles, DefaultRecordBytes)
{
    SaveASRData(PathOf("plant"));
    const Bytes F = ReadFile(PathOf("plant.tdt"));
    ASSERT_EQ(F.size(), 544u);
    const Bytes Name = {0xD0, 0xE0, 0xF1, 0xF7, 0xE5, 0xF2, 0x00};
    EXPECT_TRUE(std::equal(Name.begin(), Name.end(), F.begin()));
    for (std::size_t i = 6; i < 64; ++i)
        EXPECT_EQ(F[i], 0) << i;
    EXPECT_EQ(F[240], 3);
    EXPECT_EQ(F[241], 0);
    EXPECT_EQ(F[296], 1);
    // Offset 460 holds Points (the round-trip test reads it back there), so the default is 20
    // points.
    EXPECT_EQ(IntAt(F, 456), 21);
    EXPECT_EQ(IntAt(F, 460), 20);
    EXPECT_EQ(IntAt(F, 464), 0);

    struct Field {
        std::size_t Offset;
        double Value;
    };
    const Field Fields[] = {
        {64, 1},      {72, 3},      {80, 5},     {88, 1},      {96, 0},     {152, 1},   {160, 0},
        {248, 2.8},   {256, 0.5},   {264, 0.1},  {272, 0.4},   {280, 1.5},  {288, 0},   {304, 0},
        {320, 0},     {328, 0.1},   {336, 0},    {344, 1},     {352, 1},    {360, 1},   {368, 0},
        {448, 0},     {472, -2},    {480, -1.5}, {488, 1.5},   {496, 2},    {504, -10}, {512, 10},
        {520, 0.4},   {528, -0.4},  {536, 0},
    };
    for (const Field &Fd : Fields)
        EXPECT_EQ(DoubleAt(F, Fd.Offset), Fd.Value) << "offset " << Fd.Offset;
}

TEST_F(TdtFiles, ExtensionIsAddedUnlessExactlyTdt)
{
    struct Case {
        const char *Given, *Written;
    };
    // Only an exact lowercase .tdt ending is kept as it is: c.TDT becomes c.TDT.tdt and d.tdtx
    // becomes d.tdtx.tdt.
    const Case Cases[] = {{"a", "a.tdt"}, {"b.tdt", "b.tdt"}, {"c.TDT", "c.TDT.tdt"}, {"d.tdtx", "d.tdtx.tdt"}};
    for (const Case &C : Cases) {
        SaveASRData(PathOf(C.Given));
        EXPECT_TRUE(fs::exists(PathOf(C.Written))) << C.Given;
    }
    EXPECT_FALSE(fs::exists(PathOf("c.TDT")));
    // Four saves leave exactly four files, so no save leaves a temporary or unsuffixed file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 4);
}

// Byte i holds (i * 37 + 11) mod 256, so byte 1 is 48. Any padding that a field-by-field copy
// would lose therefore shows up as a mismatch.
TEST_F(TdtFiles, LoadAndSaveKeepEveryByteIncludingPadding)
{
    Bytes Original(544);
    for (std::size_t i = 0; i < Original.size(); ++i)
        Original[i] = static_cast<unsigned char>(i * 37 + 11);
    WriteFile(PathOf("odd.tdt"), Original);
    LoadASRData(PathOf("odd.tdt"));
    EXPECT_EQ(Memory(), Original);
    EXPECT_EQ(ASRData.Plant.DenOrder, Original[240]);
    EXPECT_EQ(ASRData.Points, IntAt(Original, 460));
    SaveASRData(PathOf("copy"));
    EXPECT_EQ(ReadFile(PathOf("copy.tdt")), Original);
}

TEST_F(TdtFiles, ChangedSetUpRoundTrips)
{
    ASRData.Plant.Gain = -3.25;
    ASRData.Points = 150;
    ASRData.ControllerKind = 5;
    ASRData.InitState[10] = 7.5;
    SaveASRData(PathOf("x.tdt"));
    const Bytes Saved = Memory();
    SetASRDefaults();
    LoadASRData(PathOf("x.tdt"));
    EXPECT_EQ(Memory(), Saved);
    EXPECT_EQ(ASRData.Plant.Gain, -3.25);
    EXPECT_EQ(ASRData.InitState[10], 7.5);
}

TEST_F(TdtFiles, LongerFileLoadsItsFirstRecord)
{
    SaveASRData(PathOf("long"));
    Bytes F = ReadFile(PathOf("long.tdt"));
    F[460] = 99;
    F.resize(700, 0xAB);
    WriteFile(PathOf("long.tdt"), F);
    // Only the first 544 bytes are read. The 156 trailing 0xAB bytes are ignored, so Q2 keeps its
    // saved 0 while Points takes the patched 99.
    LoadASRData(PathOf("long.tdt"));
    EXPECT_EQ(ASRData.Points, 99);
    EXPECT_EQ(ASRData.Q2, 0);
}

TEST_F(TdtFiles, ShortFileRaisesAndChangesNothing)
{
    // 300 bytes cannot hold a 544-byte record, so loading raises EInOutError.
    WriteFile(PathOf("short.tdt"), Bytes(300, 0xFF));
    const Bytes Before = Memory();
    try {
        LoadASRData(PathOf("short.tdt"));
        FAIL() << "no error raised";
    } catch (const EInOutError &E) {
        EXPECT_STREQ(E.what(), "Read past end of file");
    }
    EXPECT_EQ(Memory(), Before);

    WriteFile(PathOf("empty.tdt"), {});
    EXPECT_THROW(LoadASRData(PathOf("empty.tdt")), EInOutError);
    EXPECT_EQ(Memory(), Before);
}

TEST_F(TdtFiles, MissingFileChangesNothingAndNameIsUsedUnchanged)
{
    const Bytes Before = Memory();
    // A missing file is no error; loading returns and leaves the record as it was.
    EXPECT_NO_THROW(LoadASRData(PathOf("nothing.tdt")));
    SaveASRData(PathOf("plant"));
    ASRData.Points = 1;
    EXPECT_NO_THROW(LoadASRData(PathOf("plant"))); // no ".tdt" is added on loading
    // Only plant.tdt exists, so loading plant found nothing and Points keeps 1; setting it to 20
    // below restores the default before the comparison.
    EXPECT_EQ(ASRData.Points, 1);
    ASRData.Points = 20;
    EXPECT_EQ(Memory(), Before);
}

TEST_F(TdtFiles, LinkIsFollowed)
{
    ASRData.Points = 77;
    SaveASRData(PathOf("target"));
    fs::create_symlink(PathOf("target.tdt"), PathOf("link.tdt"));
    SetASRDefaults();
    LoadASRData(PathOf("link.tdt"));
    EXPECT_EQ(ASRData.Points, 77);
}

TEST_F(TdtFiles, FailedSaveRaisesAndKeepsTheOldFile)
{
    SaveASRData(PathOf("keep"));
    const Bytes Old = ReadFile(PathOf("keep.tdt"));
    ASRData.Points = 5;
    {
        TFileSizeLimit DiskFull(100); // the disk fills up while the record is written
        EXPECT_THROW(SaveASRData(PathOf("keep")), EInOutError);
    }
    // The DiskFull limit ended with the block above. The old bytes must still be there, so a
    // failed save never truncates or partly overwrites the existing file.
    EXPECT_EQ(ReadFile(PathOf("keep.tdt")), Old);

    fs::create_directories(PathOf("sub.tdt/inside"));
    EXPECT_THROW(SaveASRData(PathOf("sub")), EInOutError); // a folder is not replaced
    EXPECT_TRUE(fs::exists(PathOf("sub.tdt/inside")));

    EXPECT_THROW(SaveASRData(PathOf("no/such/folder/x")), EInOutError);
    EXPECT_FALSE(fs::exists(PathOf("no")));
    // Nothing is left behind but the two the test made.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2);
}

TEST_F(TdtFiles, NameAsLongAsTheFileSystemAllowsIsSaved)
{
    // The six Cyrillic letters take two UTF-8 bytes each, so the name is 12 + 239 + 4 = 255 bytes.
    // It already ends in .tdt, so nothing is appended.
    const std::string Name = "Расчет" + std::string(239, 'p') + ".tdt";
    ASSERT_EQ(Name.size(), 255u);
    SaveASRData(PathOf(Name));
    EXPECT_EQ(ReadFile(PathOf(Name)).size(), 544u);
}

TEST_F(TdtFiles, FilesBesideTheTargetAreNotTouched)
{
    // A stray plant.tdt.tmp must keep its three bytes, and the folder ends up holding only it and
    // plant.tdt.
    WriteFile(PathOf("plant.tdt.tmp"), {1, 2, 3});
    SaveASRData(PathOf("plant"));
    EXPECT_EQ(ReadFile(PathOf("plant.tdt.tmp")), (Bytes{1, 2, 3}));
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2);
}

TEST_F(TdtFiles, ReplacedFileKeepsItsAccessRights)
{
    SaveASRData(PathOf("private"));
    fs::permissions(PathOf("private.tdt"), fs::perms::owner_read | fs::perms::owner_write);
    // Resaving must carry the narrowed owner-only rights over to the replaced file.
    SaveASRData(PathOf("private"));
    EXPECT_EQ(fs::status(PathOf("private.tdt")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(TdtFiles, FolderIsNoRecord)
{
    // Unlike a missing file, a folder under the record's name is an error, and the record stays
    // unchanged.
    fs::create_directory(PathOf("folder.tdt"));
    const Bytes Before = Memory();
    EXPECT_THROW(LoadASRData(PathOf("folder.tdt")), EInOutError);
    EXPECT_EQ(Memory(), Before);
}

TEST_F(TdtFiles, SaveThroughALinkReplacesTheFileBehindIt)
{
    SaveASRData(PathOf("shared"));
    // Saving under mine must keep the link as a link and write Points 33 into shared.tdt behind
    // it.
    fs::create_symlink(PathOf("shared.tdt"), PathOf("mine.tdt"));
    ASRData.Points = 33;
    SaveASRData(PathOf("mine"));
    EXPECT_TRUE(fs::is_symlink(PathOf("mine.tdt")));
    EXPECT_EQ(IntAt(ReadFile(PathOf("shared.tdt")), 460), 33);
}

TEST_F(TdtFiles, WriteProtectedFileIsNotReplaced)
{
    SaveASRData(PathOf("locked"));
    const Bytes Old = ReadFile(PathOf("locked.tdt"));
    // The file is read-only for all while the folder stays writable, so only the file's own rights
    // can stop the save.
    fs::permissions(PathOf("locked.tdt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(Dir, fs::perms::all); // the folder itself stays writable
    ASRData.Points = 5;
    // The superuser may write any file: the save is tried as an ordinary user.
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        // Exit code 2 marks that the ids could not be dropped. The group is changed first because
        // after setuid the process may no longer be allowed to change it.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        // _exit skips the test framework's cleanup in the child. Exit code 0 means EInOutError was
        // raised, and 1 means the save succeeded.
        try {
            SaveASRData(PathOf("locked"));
        } catch (const EInOutError &) {
            _exit(0);
        }
        _exit(1);
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0) << "1: the save went through";
    EXPECT_EQ(ReadFile(PathOf("locked.tdt")), Old);
    EXPECT_FALSE(fs::exists(PathOf("locked.tdt.tmp")));
}
