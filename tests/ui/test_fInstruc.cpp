// The log chooser and the text window.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "FakeDialogs.h"
#include "fInstruc.h"
#include "fLog1.h"
#include "uKDSCore.h"

namespace {

// Gives each test a project whose acts and events log names point into a temporary folder of its
// own, a global TFormLog1 text window and a shown TFormViewLogs chooser, and removes all three
// afterwards. The tests press the chooser's three buttons: the first two open the acts and events
// logs from the project folder, and the third opens whichever file the dialogs hand back. Each
// outcome is read from the dialogs' record, the text window's title and contents, and which of the
// two windows is visible. InitProject runs before the log window is made, and FreeProject after it
// is deleted.
class LogChooser : public ::testing::Test {
protected:
    LogChooser()
    {
        InitProject();
        FormLog1 = new TFormLog1;
        std::filesystem::create_directories(Dir);
        ProjectDir = Dir.string();
        // With ProjectDir set to Dir and the extension "log", "\acts" is looked for as
        // Dir/acts.log, the path the first message names.
        ActsLogName = "\\acts";
        ActsLogExt = "log";
        EventsLogName = "\\events";
        EventsLogExt = "log";
        // Zero keeps the date out of the log names, so the expected file names stay fixed.
        AddDateToLogName = 0;
        chooser.show();
    }
    ~LogChooser() override
    {
        delete FormLog1;
        FreeProject();
        std::filesystem::remove_all(Dir);
    }

    const std::filesystem::path Dir =
        std::filesystem::temp_directory_path() / ("settings-logs-" + std::to_string(getpid()));
    TFakeDialogs dialogs;
    TFormViewLogs chooser;
};

} // namespace

TEST_F(LogChooser, LogButtonsShowTheLogOrReportItMissing)
{
    chooser.Button1Click();
    EXPECT_EQ(dialogs.Shown.back(), "message: Отсутствует файл " + (Dir / "acts.log").string());
    EXPECT_FALSE(FormLog1->isVisible());
    EXPECT_FALSE(chooser.isVisible());

    // events.log is written only now, so the first click meets a missing file and the second finds
    // one.
    std::ofstream(Dir / "events.log") << "line 1\nline 2\n";
    chooser.show();
    chooser.Button2Click();
    EXPECT_EQ(FormLog1->windowTitle().toStdString(), "Журнал событий");
    EXPECT_EQ(FormLog1->Memo1->toPlainText().toStdString(), "line 1\nline 2\n");
    EXPECT_TRUE(FormLog1->isVisible());
    EXPECT_FALSE(chooser.isVisible());
}

TEST_F(LogChooser, AnyFileCanBeChosen)
{
    const std::string missing = (Dir / "none.txt").string();
    dialogs.Files = {missing};
    chooser.Button3Click();
    EXPECT_EQ(dialogs.Shown.back(), "message: Файл " + missing + " не найден");
    EXPECT_TRUE(chooser.isVisible());

    const std::string notes = (Dir / "notes.txt").string();
    std::ofstream(notes) << "Текст";
    dialogs.Files = {notes};
    chooser.Button3Click();
    EXPECT_EQ(FormLog1->windowTitle().toStdString(), "Файл " + notes);
    EXPECT_EQ(FormLog1->Memo1->toPlainText().toStdString(), "Текст");
    EXPECT_FALSE(chooser.isVisible());

    chooser.show();
    // An empty file name still closes the chooser.
    dialogs.Files = {""};
    chooser.Button3Click();
    EXPECT_FALSE(chooser.isVisible());
}
