/*
 * Tests the log files and file helpers. It checks how LogFileName builds a log path, that
 * LogAction and LogEvent write time-stamped lines only while their switches are on, that a log
 * keeps its file name until CloseLogs, and that a failed open is reported once until
 * ResetLogReports. It also checks how entries cut short by a full disk leave later entries on
 * their own lines, how the settings file is read, how document links are made relative to
 * ProjectDir and back, and how documents and detached programs are started without a shell. Each
 * test gets a fresh temporary folder as ProjectDir, and TearDown closes the logs before it removes
 * the folder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "AsAnotherUser.h"
#include "FakeCoreUI.h"
#include "FileSizeLimit.h"
#include "uBDiag.h"
#include "uKDSCore.h"
#include "uLogFiles.h"
#include "uTextHelpers.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const std::string &FileName)
{
    std::ifstream In(FileName, std::ios::binary);
    // The bytes are read unchanged, so the test can check the last one for the trailing newline.
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

std::vector<std::string> ReadLines(const std::string &FileName)
{
    // getline drops each '\n'. A file that is missing or cannot be read gives an empty vector,
    // which the size checks then catch.
    std::ifstream In(FileName);
    std::vector<std::string> Lines;
    for (std::string Line; std::getline(In, Line);)
        Lines.push_back(Line);
    return Lines;
}

// The message after the time stamp of a log line.
std::string AfterStamp(const std::string &Line)
{
    // The stamp length is measured from a fresh DateTimeStamp, which assumes stamps always have
    // the same length. A line shorter than the stamp yields "".
    const size_t StampLength = DateTimeStamp().size();
    return Line.size() < StampLength ? "" : Line.substr(StampLength);
}

class LogFiles : public ::testing::Test {
protected:
    TFakeCoreUI UI;
    std::string Dir;

    void SetUp() override
    {
        InitProject();
        // mkdtemp rewrites the X's in place, so the template must be a writable array and not a
        // string literal.
        char Template[] = "/tmp/logfilesXXXXXX";
        Dir = mkdtemp(Template);
        // Log names that start with a backslash resolve into this folder, so every test writes
        // only inside it.
        ProjectDir = Dir;
    }
    void TearDown() override
    {
        // The logs are closed before the folder is removed, and the reports are reset so that the
        // next test sees a failed open reported again.
        CloseLogs();
        ResetLogReports();
        FreeProject();
        fs::remove_all(Dir);
    }
};

} // namespace

TEST_F(LogFiles, LogNamesLieInTheProjectFolderOnlyWhenTheyBeginWithABackslash)
{
    // This is the date code that the test expects LogFileName to insert before the extension when
    // AddDateToLogName is 1.
    const std::string Today = DateCode(-1, 0, 0);
    const struct {
        std::string Folder, Name, Ext;
        int32_t AddDate;
        std::string Expected;
    } Cases[] = {
        {"/p", "acts", "log", 0, "acts.log"},
        {"/p", "\\acts", "log", 0, "/p/acts.log"},
        {"/p", "\\acts", "log", 1, "/p/acts" + Today + ".log"},
        {"/p", "/var/log/acts", "txt", 1, "/var/log/acts" + Today + ".txt"},
        {"/p/", "\\acts", "log", 0, "/p/acts.log"},
        {"", "\\acts", "log", 0, "acts.log"},
        {"/p", "\\logs/acts", "", 0, "/p/logs/acts"},
        {"/p", "", "log", 0, ".log"},
    };
    // The cases show the rules. A leading backslash puts the name in ProjectDir, and a trailing
    // slash there is not doubled. Other names stay as written. An empty folder leaves the bare
    // name, an empty extension adds no dot, and an empty name still gives ".log".
    for (const auto &C : Cases) {
        ProjectDir = C.Folder;
        AddDateToLogName = C.AddDate;
        EXPECT_EQ(LogFileName(C.Name, C.Ext), C.Expected) << C.Folder << " " << C.Name;
    }
}

TEST_F(LogFiles, LinesGoToTheLogOnlyWhileItsSwitchIsOn)
{
    ActsLogName = "\\acts";
    EventsLogName = "\\events";
    // These two calls come before the switches are turned on, so neither file gets a line from
    // them.
    LogAction("Start Program");
    LogEvent("ignored");
    ActsLogOn = true;
    EventsLogOn = true;
    LogAction("Start Program");
    LogAction("Pause Program");
    LogEvent("Something");

    const auto Acts = ReadLines(Dir + "/acts.log");
    ASSERT_EQ(Acts.size(), 2u);
    // Action lines carry a space after the stamp, while event lines below carry a colon and a
    // space.
    EXPECT_EQ(AfterStamp(Acts[0]), " Start Program");
    EXPECT_EQ(AfterStamp(Acts[1]), " Pause Program");
    const auto Events = ReadLines(Dir + "/events.log");
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(AfterStamp(Events[0]), ": Something");
    EXPECT_TRUE(UI.Errors.empty());
}

TEST_F(LogFiles, TheFileNameIsFixedUntilTheLogsAreClosed)
{
    ActsLogOn = true;
    ActsLogName = "\\first";
    LogAction("one");
    ActsLogName = "\\second";
    // The acts log stays open under the name it was opened with, so "two" goes into first.log even
    // though ActsLogName has changed.
    LogAction("two");
    EXPECT_EQ(ReadLines(Dir + "/first.log").size(), 2u);

    // An empty result means that closing succeeded, and Mode 0 marks the log as closed. The next
    // write then opens second.log.
    EXPECT_EQ(CloseLogs(), "");
    EXPECT_EQ(ActsLogFile.Mode, 0);
    LogAction("three");
    EXPECT_EQ(ReadLines(Dir + "/second.log").size(), 1u);
    // Appending keeps what the file held.
    CloseLogs();
    ActsLogName = "\\first";
    LogAction("four");
    // Reopening first.log appends to it: two earlier lines plus "four" give three.
    EXPECT_EQ(ReadLines(Dir + "/first.log").size(), 3u);
}

TEST_F(LogFiles, AFileThatCannotBeOpenedIsReportedOnceAndTriedAgain)
{
    ActsLogOn = true;
    ActsLogName = "\\missing/acts";
    LogAction("Start Program");
    // Two writes to a log whose folder is missing give a single error, which names the full path
    // that LogFileName resolved.
    LogAction("Program Stopped");
    ASSERT_EQ(UI.Errors.size(), 1u);
    EXPECT_NE(UI.Errors[0].find(Dir + "/missing/acts.log"), std::string::npos) << UI.Errors[0];
    EXPECT_EQ(CloseLogs(), "");
    // Resetting the reports allows the same failure to be reported again on the next run.
    ResetLogReports();

    // Next run: reported again while the folder is missing ...
    LogAction("Start Program");
    EXPECT_EQ(UI.Errors.size(), 2u);
    // ... and written as soon as it exists, without waiting for a run's end.
    fs::create_directory(Dir + "/missing");
    LogAction("Stop Program");
    EXPECT_EQ(UI.Errors.size(), 2u);
    const auto Lines = ReadLines(Dir + "/missing/acts.log");
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(AfterStamp(Lines[0]), " Stop Program");
}

namespace {

// Runs Write here, or in a child process under a user who may write the log
// but not read it; what Write gives back.
bool WrittenBy(bool WriteOnly, const std::string &Log, const std::function<bool()> &Write)
{
    // Without WriteOnly, Write runs in this process and its result is returned directly.
    if (!WriteOnly)
        return Write();
    const uid_t User = 1234;
    // The folder and the log are handed to that user and the log is made write-only (mode 0200),
    // so the writer cannot read back what the file already holds. If any of these calls fails, the
    // result is false and the expectation fails.
    if (::chown(FolderOf(Log).c_str(), User, User) != 0 || ::chown(Log.c_str(), User, User) != 0 ||
        ::chmod(Log.c_str(), 0200) != 0)
        return false;
    return SucceedsAs(User, User, {}, Write);
}

} // namespace

// An entry is a whole line or none: what a full disk cut off an entry stays a
// line of its own, and the next entry, once there is room, starts on the next
// line, whether this program or another copy writing the same log cut it.
TEST_F(LogFiles, AnEntryCutShortLeavesTheNextEntryOnALineOfItsOwn)
{
    const std::string Log = Dir + "/acts.log";
    const std::string OtherCopys = "12/13/26 16:08:57 B line 5"; // another copy's entry, cut short
    const struct {
        const char *What;
        bool WriteOnly;             // the writer may write the log but not read it
        std::optional<rlim_t> Room; // what the disk takes of the entry that fills it; none: it never fills
        std::string Fragment;       // written by another copy after the first entry
        size_t CutLength;           // what is left of a cut entry, as a line of its own; 0 for none
    } Cases[] = {
        {"cut midway", false, 6, "", 6},
        {"nothing written", false, 0, "", 0},
        {"another copy's line cut short", false, std::nullopt, OtherCopys, OtherCopys.size()},
        {"cut midway, the log write-only", true, 6, "", 6},
    };
    ActsLogOn = true;
    ActsLogName = "\\acts";
    for (const auto &C : Cases) {
        // Cases that need another user are skipped unless the test runs as root.
        if (C.WriteOnly && ::geteuid() != 0)
            continue; // taking another user's part takes root
        CloseLogs();
        ResetLogReports();
        UI.Errors.clear();
        // Each case starts from an empty log and a closed acts log, so a fresh open happens inside
        // Write.
        std::ofstream(Log, std::ios::trunc) << "";
        EXPECT_TRUE(WrittenBy(C.WriteOnly, Log, [&] {
            LogAction("Start Program");
            // This stands for another writer appending to the same file: an entry without its
            // newline, or nothing at all.
            std::ofstream(Log, std::ios::app) << C.Fragment;
            if (C.Room) {
                // The log may grow only to its present size plus Room while DiskFull lives. With
                // Room 6, "Pause Program" leaves a 6-byte fragment and "Stop Program" gets
                // nothing; with Room 0, nothing of either entry is written.
                TFileSizeLimit DiskFull(static_cast<rlim_t>(fs::file_size(Log)) + *C.Room);
                LogAction("Pause Program");
                LogAction("Stop Program");
            }
            // This is counted before the last write, so it shows that both failed entries together
            // raised one error, or none when the disk never fills.
            const bool ReportedOnce = UI.Errors.size() == (C.Room ? 1u : 0u);
            // With the limit gone, this entry must begin on a new line after any fragment, whether
            // this process or the other copy left it.
            LogAction("Start Program");
            CloseLogs();
            return ReportedOnce;
        })) << C.What << ": a full disk is reported once";
        ::chmod(Log.c_str(), 0600);
        const auto Lines = ReadLines(Log);
        // A fragment adds one line between the two "Start Program" entries. Case "cut midway"
        // expects 3 lines with a middle line of 6 characters; case "nothing written" expects 2.
        const size_t Expected = C.CutLength ? 3 : 2;
        EXPECT_EQ(Lines.size(), Expected) << C.What;
        if (Lines.size() != Expected)
            continue;
        EXPECT_EQ(AfterStamp(Lines.front()), " Start Program") << C.What;
        if (C.CutLength) {
            EXPECT_EQ(Lines[1].size(), C.CutLength) << C.What;
        }
        EXPECT_EQ(AfterStamp(Lines.back()), " Start Program") << C.What;
        EXPECT_EQ(ReadBytes(Log).back(), '\n') << C.What;
    }
}

TEST_F(LogFiles, SettingsFileSetsTheTwoColoursByExactKeys)
{
    const int32_t Fon = ColorFon, Marked = ColorMarked;
    const std::string Ini = Dir + "/devavez.ini";
    const struct {
        std::string Text;
        int32_t Fon, Marked;
    } Cases[] = {
        {"ColorFon=255\n", 255, Marked},
        {"ColorFon = 255\n", Fon, Marked},
        {"colorfon=255\nColorMarked=65280\r\n", Fon, 65280},
        {"ColorFon=1\nother line\nColorFon=2\n", 2, Marked},
        {"ColorFon=\nColorMarked\n=5\n", Fon, Marked},
        {"", Fon, Marked},
    };
    // The cases show that keys match only in exact case with no spaces around '='. A CRLF line end
    // is accepted, the last assignment of a key wins, an empty value or a missing '=' is ignored,
    // and IniFound is 1 whenever the file exists.
    for (const auto &C : Cases) {
        ColorFon = Fon;
        ColorMarked = Marked;
        IniFound = 0;
        std::ofstream(Ini) << C.Text;
        ReadIniFile(Ini);
        EXPECT_EQ(ColorFon, C.Fon) << C.Text;
        EXPECT_EQ(ColorMarked, C.Marked) << C.Text;
        EXPECT_EQ(IniFound, 1) << C.Text;
    }
    // The colours are global, so they are put back for later tests.
    ColorFon = Fon;
    ColorMarked = Marked;
}

TEST_F(LogFiles, SettingsFileMissingOrWithABadValue)
{
    const int32_t Fon = ColorFon;
    IniFound = 0;
    // A missing file changes nothing and leaves IniFound at 0.
    ReadIniFile(Dir + "/devavez.ini");
    EXPECT_EQ(IniFound, 0);

    std::ofstream(Dir + "/devavez.ini") << "ColorFon=255\nColorMarked=1e-\n";
    // "1e-" does not convert, so the exception escapes. ColorFon has already taken 255 from the
    // line before it, and IniFound is not set.
    EXPECT_THROW(ReadIniFile(Dir + "/devavez.ini"), EConvertError);
    EXPECT_EQ(ColorFon, 255);
    EXPECT_EQ(IniFound, 0);
    ColorFon = Fon;
}

TEST_F(LogFiles, DocumentLinksAreRelativeToTheProjectFolderOnlyAtItsStart)
{
    const struct {
        std::string Folder, Path, LinkPath, LinkExt, Absolute;
    } Cases[] = {
        {"/home/u/proj", "/home/u/proj/manual.pdf", "\\manual", "pdf", "/home/u/proj/manual.pdf"},
        {"/home/u/proj", "/HOME/U/Proj/docs/plan.v2.odt", "\\docs/plan.v2", "odt", "/home/u/proj/docs/plan.v2.odt"},
        {"/home/u/proj", "/home/u/project2/a.txt", "/home/u/project2/a", "txt", "/home/u/project2/a.txt"},
        {"/home/u/proj", "/data/home/u/proj/a.txt", "/data/home/u/proj/a", "txt", "/data/home/u/proj/a.txt"},
        {"/p", "C:\\docs\\m.pdf", "C:\\docs\\m", "pdf", "C:\\docs\\m.pdf"},
        {"/p", "m.pdf", "\\m", "pdf", "/p/m.pdf"},
        {"/p", "/p/README", "\\README", "", "/p/README"},
        {"/p", "/p/v1.2/notes", "\\v1.2/notes", "", "/p/v1.2/notes"},
        {"", "/home/u/a.txt", "/home/u/a", "txt", "/home/u/a.txt"},
    };
    // The cases show the rules. The project folder is recognised only at the start of the path,
    // ignoring case, and only up to a separator, so "/home/u/project2" stays absolute. The
    // extension is what follows the last dot after the last slash. A bare relative name is taken
    // as project-relative. MakeAbsoluteLink rebuilds the path with ProjectDir as it is spelt.
    for (const auto &C : Cases) {
        ProjectDir = C.Folder;
        std::string LinkPath, LinkExt;
        MakeRelativeLink(C.Path, LinkPath, LinkExt);
        EXPECT_EQ(LinkPath, C.LinkPath) << C.Path;
        EXPECT_EQ(LinkExt, C.LinkExt) << C.Path;
        EXPECT_EQ(MakeAbsoluteLink(LinkPath, LinkExt), C.Absolute) << C.Path;
    }
}

TEST_F(LogFiles, BlockDocumentsOpenWithXdgOpenAndOneArgument)
{
    std::vector<std::vector<std::string>> Started;
    const TStartDetached Saved = StartDetached;
    // StartDetached is replaced by a recorder, so no program is really started and each argument
    // list can be compared.
    StartDetached = [&Started](const std::vector<std::string> &Args) { Started.push_back(Args); };

    ProjectDir = "/p";
    CurDiagram->AddObject(1, 1, bkCalculation, "");
    CurDiagram->AddObject(1, 1, bkCalculation, "");
    CurDiagram->AddObject(1, 1, bkCalculation, "");
    CurDiagram->Object(1)->URLpath = "\\docs/my manual; rm x";
    CurDiagram->Object(1)->URLext = "pdf";
    CurDiagram->Object(2)->URLpath = "-rf";
    CurDiagram->Object(2)->URLext = "txt";

    // Object 0 has no document, and -1 and 7 are outside the object list, so none of these three
    // starts anything.
    OpenBlockDocument(0);
    OpenBlockDocument(-1);
    OpenBlockDocument(7);
    EXPECT_TRUE(Started.empty());
    OpenBlockDocument(1);
    // The whole path, spaces and ';' included, is passed as one argument. The "-rf" link has no
    // leading backslash and gets "./" in front, so it cannot be read as an option.
    OpenBlockDocument(2);
    CurDiagram->SelObject = 1;
    // The selected object, index 1, is opened a second time through the selection.
    OpenCurrentBlockDocument();
    // The real starter is restored before the checks, so a failing expectation cannot leave the
    // recorder in place for later tests.
    StartDetached = Saved;

    const std::vector<std::vector<std::string>> Expected = {
        {"xdg-open", "/p/docs/my manual; rm x.pdf"},
        {"xdg-open", "./-rf.txt"},
        {"xdg-open", "/p/docs/my manual; rm x.pdf"},
    };
    EXPECT_EQ(Started, Expected);
}

TEST_F(LogFiles, DetachedProcessGetsItsArgumentsWithoutAShell)
{
    const std::string Target = Dir + "/a; touch b";
    // The target name contains "; touch b". If a shell parsed the arguments, a file "b" would
    // appear in the working folder; run directly, touch creates exactly this one name.
    StartDetachedProcess({"touch", Target});
    // The program runs on by itself; wait for its effect, bounded.
    for (int I = 0; I < 500 && !fs::exists(Target); ++I)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(Target));
    EXPECT_FALSE(fs::exists("b"));
    StartDetachedProcess({"/nonexistent/program"}); // fails quietly
}
