/*
 * Drives the main window through its buttons, menu actions, mouse and key events, and checks what
 * it leaves in the global project state: the current diagram and its blocks, the variables, the
 * project's file and folder, the settings and the user base. Each test builds its own TFormMain,
 * which sets that state up and frees it when it is destroyed. Most tests also declare a
 * TFakeDialogs, which answers message boxes, file dialogs and modal windows from Answers, Files
 * and Modals, and records each one in Shown as "kind: text". Globals a test sets itself, such as
 * ProjectFile, ColorFon and FormGlobal, are reset before it ends, and files go to temporary
 * folders named after the process id and removed afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>
#include <QLabel>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTabBar>
#include <QTimer>
#include <QStatusBar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <QtTest/QTest>
#include <algorithm>
#include <vector>

#include "FakeDialogs.h"
#include "TestDiagram.h"
#include "fBlocs.h"
#include "fGlobal.h"
#include "fHelp.h"
#include "fMain.h"
#include "fProps.h"
#include "fVid.h"
#include "uImageWidget.h"
#include "uQtCanvas.h"
#include "uBDiag.h"
#include "uKDSCore.h"
#include "uProjectFile.h"
#include "uLogFiles.h"
#include "uRunEngine.h"
#include "uTextHelpers.h"
#include "uAppAuth.h"
#include "uDataFiles.h"

TEST(FormMain, StartUpState)
{
    TFormMain form;
    // The trailing blanks of the version text are part of what is compared.
    EXPECT_EQ(form.StatusPanel1->text().toStdString(), "Версия: 1.11121      ");
    EXPECT_EQ(form.Panel2->text().toStdString(), "   Сообщения");
    EXPECT_EQ(form.Label1->text().toStdString(), "Войти");
    EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
    EXPECT_EQ(form.BitBtn7->toolTip().toStdString(), "Запуск");
    EXPECT_EQ(form.BitBtn1->text().toStdString(), "Блоки");
}

TEST(FormMain, TheToolBarStaysHiddenAndTheTabKeepsItsWidth)
{
    TFormMain form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The window's context menu (on the menu bar) offers no way to show the tool bar.
    std::unique_ptr<QMenu> menu(form.createPopupMenu());
    // createPopupMenu may return null when the window has nothing to toggle, and that passes as
    // well.
    if (menu) {
        for (QAction *action : menu->actions())
            EXPECT_NE(action, form.ToolBar1->toggleViewAction()) << action->text().toStdString();
    }
    EXPECT_FALSE(form.ToolBar1->isVisible());
    // The diagram tab is as wide as its name, not the whole bar.
    const int bar = form.TabControl1->width();
    // Half the bar is the bound: a tab stretched over the whole bar fails, and any tab sized to
    // its name passes. For example, a bar 780 wide allows a tab narrower than 390.
    EXPECT_LT(form.TabControl1->tabRect(0).width(), bar / 2) << bar;
}

TEST(FormMain, AddMessageAppendsLines)
{
    TFormMain form;
    form.AddMessage("RUN");
    form.AddMessage("Start");
    // Messages are joined by one newline, with none after the last, so two messages read back as
    // "RUN\nStart".
    EXPECT_EQ(form.Memo1->toPlainText().toStdString(), "RUN\nStart");
    // Entering the image replaces the status text with the hint about DEL and double-click.
    form.ImageMainMouseEnter();
    EXPECT_EQ(form.StatusPanel0->text().toStdString(), "Удаление объектов кнопкой DEL, настройка - DblClick");
}

TEST(FormMain, CloseAsksAndFreesTheProjectOnlyOnOK)
{
    TFakeDialogs dialogs;
    TFormMain form;
    form.show();
    AddVariable("x", 0, "", 1);
    // The first confirmation is refused, so close() returns false and the variable and the running
    // step timer survive. The second is accepted, and both are gone.
    dialogs.Answers = {false};
    EXPECT_FALSE(form.close());
    EXPECT_EQ(dialogs.Shown.back(), "warning: Закрыть программу?");
    EXPECT_EQ(VarCount, 1);
    EXPECT_TRUE(form.StepTimer->isActive());
    dialogs.Answers = {true};
    EXPECT_TRUE(form.close());
    EXPECT_EQ(VarCount, 0);
    EXPECT_FALSE(form.StepTimer->isActive());
}

TEST(FormMain, NewProjectOnlyAfterOK)
{
    TFakeDialogs dialogs;
    TFormMain form;
    AddVariable("x", 0, "", 1);
    dialogs.Answers = {false};
    // Refused, so VarCount stays 1. The question text is checked only after the accepted press, as
    // the last dialog shown.
    form.BitBtn4Click();
    EXPECT_EQ(VarCount, 1);
    dialogs.Answers = {true};
    form.BitBtn4Click();
    EXPECT_EQ(dialogs.Shown.back(), "warning: Создать новую программу? Текущая будет удалена!");
    EXPECT_EQ(VarCount, 0);
}

TEST(FormMain, MouseMovesABlockAndDeleteRemovesIt)
{
    TFakeDialogs dialogs;
    TFormMain form;
    form.resize(800, 600);
    form.show();
    QApplication::processEvents();
    CurDiagram->AddObject(100, 100, 31, "Вычисления");
    CurDiagram->Redraw();
    TBDiagObject &block = *CurDiagram->Objects.back();
    // The press lands at the block's centre, inside it whatever its size.
    const int cx = block.X + block.Width / 2, cy = block.Y + block.Height / 2;
    QTest::mouseMove(form.ImageMain, QPoint(cx, cy));
    QTest::mousePress(form.ImageMain, Qt::LeftButton, Qt::NoModifier, QPoint(cx, cy));
    // A move of (50, 40) from the press point takes the block from (100, 100) to (150, 140).
    QTest::mouseMove(form.ImageMain, QPoint(cx + 50, cy + 40));
    QTest::mouseRelease(form.ImageMain, Qt::LeftButton, Qt::NoModifier, QPoint(cx + 50, cy + 40));
    EXPECT_EQ(block.X, 150);
    EXPECT_EQ(block.Y, 140);

    // Leaving the image swaps the hint for a count of blocks and links.
    form.ImageMainMouseLeave();
    EXPECT_EQ(form.StatusPanel0->text().toStdString(), "Блоков: 1, связей: 0");

    // Selected by the last press; the Delete key pressed anywhere in the window deletes it.
    block.State = 2;
    form.ImageMain->setFocus();
    QTest::keyClick(form.ImageMain, Qt::Key_Delete);
    EXPECT_EQ(CurDiagram->ObjectCount, 0);
}

// Every key reaches the diagram, but only Delete deletes: the diagram's code of
// a key comes from a table, and a key without a code there is passed as none.
// Any key still ends a paused run and drops the block under the pointer,
// while a block chosen by a band stays chosen.
TEST(FormMain, OnlyTheDeleteKeyDeletesTheSelection)
{
    TFakeDialogs dialogs;
    TFormMain form;
    form.resize(800, 600);
    form.show();
    QApplication::processEvents();
    // Two linked blocks: deleting either would also drop the link, so LinkCount is a second
    // witness that nothing was deleted.
    TBDiagObject &selected = AddTestBlock(*CurDiagram, 31);
    TBDiagObject &hovered = AddTestBlock(*CurDiagram, 31);
    // Moved to the right so the pointer can rest over hovered alone.
    hovered.X = 300;
    hovered.UpdateGeometry();
    AddTestLink(*CurDiagram, 0, 1, 1);
    const QPoint overHovered(hovered.X + hovered.Width / 2, hovered.Y + hovered.Height / 2);
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
    // Every value of Qt::Key, plus the 0x400 range and two keypad keys, so no key Qt names and
    // none typed on a Russian layout is missed.
    const QMetaEnum qtKeys = QMetaEnum::fromType<Qt::Key>();
    for (int i = 0; i < qtKeys.keyCount(); ++i)
        keys.emplace_back(qtKeys.value(i), Qt::NoModifier);
    for (int c = 0x400; c < 0x500; ++c) // the letters of a Russian keyboard layout
        keys.emplace_back(c, Qt::NoModifier);
    keys.emplace_back(Qt::Key_Period, Qt::KeypadModifier); // the keypad's decimal point
    keys.emplace_back(Qt::Key_Comma, Qt::KeypadModifier);
    for (const auto &[key, modifiers] : keys) {
        // Delete is tried on its own after the loop, and Key_unknown is skipped.
        if (key == Qt::Key_Delete || key == Qt::Key_unknown)
            continue;
        // valueToKey gives null for codes that are not Qt::Key values, and those are traced by
        // number.
        SCOPED_TRACE(qtKeys.valueToKey(key) ? qtKeys.valueToKey(key) : std::to_string(key).c_str());
        // Selected again on each pass, so a deselection caused by one key shows up in that key's
        // pass alone.
        selected.State = 2;
        const auto press = [&] {
            form.ImageMain->setFocus(); // Tab moves it on
            // A raw QKeyEvent carries the modifier exactly as given, which is how the keypad flag
            // reaches the period and the comma.
            QKeyEvent event(QEvent::KeyPress, key, modifiers);
            QApplication::sendEvent(form.ImageMain, &event);
        };
        // Setting esPaused by hand stands for a paused run, which any key must end.
        CurDiagram->EditState = esPaused;
        press();
        EXPECT_EQ(CurDiagram->EditState, esStopped); // the paused run is over
        // Hovering the second block must put the diagram in edit state 1 with that block at State
        // 2. These are preconditions, so ASSERT stops the test if they fail.
        QTest::mouseMove(form.ImageMain, overHovered);
        ASSERT_EQ(CurDiagram->EditState, 1);
        ASSERT_EQ(hovered.State, 2);
        // A second press of the same key must drop the hover, setting EditState and hovered.State
        // to 0, while the band's choice keeps State 2.
        press();
        EXPECT_EQ(CurDiagram->EditState, 0);
        EXPECT_EQ(hovered.State, 0); // no longer followed, no longer shown selected
        EXPECT_EQ(selected.State, 2);
        ASSERT_EQ(CurDiagram->ObjectCount, 2);
        ASSERT_EQ(CurDiagram->LinkCount, 1);
        // The pointer goes to the far corner of the image, away from both blocks, before the next
        // key.
        QTest::mouseMove(form.ImageMain, QPoint(form.ImageMain->width() - 2, form.ImageMain->height() - 2));
    }
    // In the message pane as well.
    form.Memo1->setFocus();
    // Typing 3.5, period included, into the pane must leave the still selected block in place.
    QTest::keyClicks(form.Memo1, "3.5");
    EXPECT_EQ(CurDiagram->ObjectCount, 2);

    form.ImageMain->setFocus();
    QTest::keyClick(form.ImageMain, Qt::Key_Delete);
    EXPECT_EQ(CurDiagram->ObjectCount, 1); // the selected block with its link
    EXPECT_EQ(CurDiagram->LinkCount, 0);
    // The remaining block is selected by hand, so Delete with the keypad flag is shown to delete
    // as well.
    CurDiagram->Objects.front()->State = 2;
    form.ImageMain->setFocus();
    QTest::keyClick(form.ImageMain, Qt::Key_Delete, Qt::KeypadModifier);
    EXPECT_EQ(CurDiagram->ObjectCount, 0);
}

// The block under the pointer is drawn selected, and Delete takes what is
// drawn selected wherever in the window it is typed. Once the pointer has
// left the diagram (for the message pane here), that block is drawn normal
// again, and Delete typed there takes only what a band chose.
TEST(FormMain, DeleteTypedAfterThePointerLeftTheDiagramTakesOnlyABandsChoice)
{
    TFakeDialogs dialogs;
    TFormMain form;
    form.resize(800, 600);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TBDiagObject &chosen = AddTestBlock(*CurDiagram, 31);
    TBDiagObject &hovered = AddTestBlock(*CurDiagram, 31);
    // Placed apart: chosen near the top left, where the band dragged from (5, 5) to (80, 80)
    // chooses it, and hovered at (200, 200), outside the band.
    chosen.X = chosen.Y = 20;
    hovered.X = hovered.Y = 200;
    for (TBDiagObject *block : {&chosen, &hovered})
        block->UpdateGeometry();
    CurDiagram->Redraw();
    QTest::mouseMove(form.ImageMain, QPoint(5, 5));
    QTest::mousePress(form.ImageMain, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseMove(form.ImageMain, QPoint(80, 80));
    QTest::mouseRelease(form.ImageMain, Qt::LeftButton, Qt::NoModifier, QPoint(80, 80));
    form.ImageMain->setFocus();
    QTest::keyClick(form.ImageMain, Qt::Key_Escape); // the band's choice stays
    ASSERT_EQ(chosen.State, 2);
    const QPoint over(hovered.X + hovered.Width / 2, hovered.Y + hovered.Height / 2);
    QTest::mouseMove(form.ImageMain, over);
    ASSERT_EQ(hovered.State, 2);
    const QPoint handle(over.x(), hovered.Y - 2); // outside the block, inside its top handle
    // The background is ColorFon as the image stores it, so a handle pixel that differs from it
    // shows the hover mark is drawn.
    const QRgb background = ColorToQColor(ColorFon).rgb();
    ASSERT_NE(form.ImageMain->Source()->pixel(handle), background);

    // Moving into the message pane's viewport is what leaves the diagram. The checks below expect
    // the hover dropped, the handle painted over with the background, and the band's choice kept.
    QTest::mouseMove(form.Memo1->viewport(), QPoint(20, 20));
    EXPECT_EQ(hovered.State, 0);
    EXPECT_EQ(CurDiagram->EditState, 0);
    EXPECT_EQ(form.ImageMain->Source()->pixel(handle), background);
    EXPECT_EQ(chosen.State, 2);
    form.Memo1->setFocus();
    // Delete typed in the pane must take only chosen, leaving hovered as the single object.
    QTest::keyClick(form.Memo1, Qt::Key_Delete);
    ASSERT_EQ(CurDiagram->ObjectCount, 1);
    EXPECT_EQ(CurDiagram->Objects[0].get(), &hovered);
}

TEST(FormMain, RunCommandsWriteStampsLogLinesAndTheTrace)
{
    TFakeDialogs dialogs;
    TFormMain form;
    // The process id in the folder name keeps runs of the tests in separate processes apart.
    const auto dir = std::filesystem::temp_directory_path() / ("devavez_fmain_run_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ProjectDir = dir.string();
    ActsLogName = "\\acts"; // in the project folder
    // With logging on, each of the three commands writes a line to acts.log.
    ActsLogOn = true;

    form.BitBtn7Click(); // an empty diagram: refused, but stamped and logged
    EXPECT_EQ(dialogs.Shown.back(), "error: Нет программы");
    // BitBtn8 and BitBtn9 are pressed with no run going; the pane below shows what each adds.
    form.BitBtn8Click();
    form.BitBtn9Click();

    // Expected: a line ending in a colon for the first two commands, then the line DateCode(-1,
    // -1, -1), then another ending in a colon.
    const QStringList lines = form.Memo1->toPlainText().split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith(':'));
    EXPECT_TRUE(lines[1].endsWith(':'));
    EXPECT_EQ(lines[2].toStdString(), DateCode(-1, -1, -1));
    EXPECT_TRUE(lines[3].endsWith(':'));

    std::ifstream log(dir / "acts.log");
    std::vector<std::string> logged;
    for (std::string line; std::getline(log, line);)
        logged.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(logged, (std::vector<std::string>{"Program", "Program", "Program"}));
    // The log is closed before its folder is removed, and logging turned off so later tests write
    // nothing there.
    ActsLogFile.Close();
    ActsLogOn = false;
    std::filesystem::remove_all(dir);
}

// A click on a button of the top bar leaves the keyboard where it was, as on a
// tool bar: a blank or Enter typed in the main window afterwards, meant for a
// run-time window that has just closed, presses none of them (a run started
// again, the project emptied, a file dialog opened). The commands stay with
// the mouse and the menus.
TEST(FormMain, NoKeyTypedInTheMainWindowPressesATopBarButton)
{
    TFakeDialogs dialogs;
    TFormMain form;
    form.show();
    QApplication::setActiveWindow(&form);
    const QList<QPushButton *> buttons = form.Panel3->findChildren<QPushButton *>();
    // Ten push buttons are expected on Panel3; a change in that count fails here, before the loop.
    ASSERT_EQ(buttons.size(), 10);
    for (QPushButton *button : buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        dialogs.Answers = {false}; // "Создать" keeps the project
        QTest::mouseClick(button, Qt::LeftButton);
        // A copy of Shown taken after the click, so only dialogs caused by the keys can differ
        // from it.
        const std::vector<std::string> shown = dialogs.Shown;
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, key);
        EXPECT_EQ(dialogs.Shown, shown);
    }
    EXPECT_EQ(dialogs.ShownOf("error"), std::vector<std::string>{"Нет программы"}); // "Запуск", clicked once
}

TEST(FormMain, SaveAsNewOpenRoundTrip)
{
    TFakeDialogs dialogs;
    TFormMain form;
    const auto dir = std::filesystem::temp_directory_path() / ("devavez_fmain_files_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string plan = (dir / "plan").string();

    CurDiagram->AddObject(40, 60, 21, "Условие");
    CurDiagram->Name = "Главная схема";
    AddVariable("x", 0, "", 2.5);
    // The accepting answer lets New below empty the project.
    dialogs.Answers = {true};

    // Save with no project file asks for a name; ".json" is added.
    dialogs.Files = {plan};
    form.MenuItem4Click();
    EXPECT_EQ(dialogs.Shown.back(), "message: Проект " + plan + ".json сохранен");
    ASSERT_TRUE(std::filesystem::exists(plan + ".json"));

    form.BitBtn4Click(); // New
    EXPECT_EQ(CurDiagram->ObjectCount, 0);

    // A name ending in .bak is refused as the wrong type, and nothing of it is loaded.
    dialogs.Files = {plan + ".json.bak"};
    form.BitBtn10Click();
    EXPECT_EQ(dialogs.Shown.back(), "message: Выбран неверный тип файла!");
    EXPECT_EQ(CurDiagram->ObjectCount, 0);
    EXPECT_EQ(ProjectFile, ""); // a refused file is not adopted

    // The extension is matched regardless of case. ProjectFile keeps the name as chosen, and
    // ProjectDir and ProjectFileName are derived from it.
    dialogs.Files = {plan + ".JSON"};
    std::filesystem::rename(plan + ".json", plan + ".JSON");
    form.BitBtn10Click();
    ASSERT_EQ(CurDiagram->ObjectCount, 1);
    EXPECT_EQ(CurDiagram->Objects[0]->Kind, 21);
    EXPECT_EQ(GetVariableValue("x"), 2.5);
    EXPECT_EQ(ProjectFile, plan + ".JSON");
    EXPECT_EQ(ProjectDir, dir.string());
    EXPECT_EQ(ProjectFileName, "plan");
    // One tab, named after the Name the diagram was saved with.
    ASSERT_EQ(form.TabControl1->count(), 1);
    EXPECT_EQ(form.TabControl1->tabText(0).toStdString(), "Главная схема");

    // Save after Open writes to the opened file, with its extension made ".json".
    dialogs.Shown.clear();
    form.MenuItem4Click();
    EXPECT_EQ(dialogs.Shown.back(), "message: Проект " + plan + ".json сохранен");
    std::filesystem::remove_all(dir);
}

TEST(FormMain, TheProjectsFileIsTheFileWritten)
{
    TFakeDialogs dialogs;
    TFormMain form;
    const auto dir = std::filesystem::temp_directory_path() / ("devavez_fmain_saveas_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string plan = (dir / "plan").string();

    // Save as "plan" writes plan.json, and plan.json is the project's file.
    dialogs.Files = {plan};
    form.BitBtn5Click();
    ASSERT_TRUE(std::filesystem::exists(plan + ".json"));
    EXPECT_EQ(ProjectFile, plan + ".json");
    EXPECT_EQ(ProjectDir, dir.string());
    EXPECT_EQ(ProjectFileName, "plan");
    // The window title ends with the project's file name in parentheses.
    EXPECT_TRUE(form.windowTitle().endsWith(" (plan)")) << form.windowTitle().toStdString();

    // The next Save writes there without asking.
    dialogs.Shown.clear();
    form.MenuItem4Click();
    EXPECT_EQ(dialogs.Shown, (std::vector<std::string>{"message: Проект " + plan + ".json сохранен"}));

    // "plan.txt" is written as plan.json as well.
    dialogs.Files = {plan + ".txt"};
    form.BitBtn5Click();
    EXPECT_EQ(ProjectFile, plan + ".json");
    EXPECT_FALSE(std::filesystem::exists(plan + ".txt"));

    // Nothing written: the project keeps its file.
    dialogs.Files = {(dir / "missing" / "other").string()};
    form.BitBtn5Click();
    EXPECT_EQ(dialogs.Shown.back(), "message: Ошибка при сохранении проекта!");
    EXPECT_EQ(ProjectFile, plan + ".json");
    EXPECT_EQ(ProjectFileName, "plan");
    std::filesystem::remove_all(dir);
    // The project's file, name and folder are globals, so they are cleared for later tests.
    ProjectFile.clear();
    ProjectFileName.clear();
    ProjectDir.clear();
}

// The save dialog asks about the name typed, but "plan" and "plan.txt" are
// written as plan.json: a plan.json that is there is replaced only when the
// user says so, and "No" writes nothing and keeps the project's file.
TEST(FormMain, SaveAsAsksBeforeReplacingAFileTheDialogDidNotAskAbout)
{
    TFakeDialogs dialogs;
    TFormMain form;
    const auto dir = std::filesystem::temp_directory_path() / ("devavez_fmain_replace_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string plan = (dir / "plan").string();
    // The question names plan.json, the file about to be replaced, not the name typed.
    const std::string question = "warning-yes-no: Файл \"plan.json\" уже существует. Заменить?";
    // Reads a whole file; each case compares the result with the marker text to tell whether
    // plan.json was replaced.
    const auto contents = [](const std::string &File) {
        std::ifstream in(File);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Typed is the name the save dialog returns, Answer the reply to a replace question, Asked
    // whether that question must come, and Replaced whether plan.json must be overwritten.
    struct Case {
        std::string Typed;
        bool Answer;
        bool Asked, Replaced;
    };
    // The name without suffix and the .txt name are each tried with both answers; both must ask,
    // and the answer decides.
    const Case cases[] = {
        {plan, false, true, false},          {plan + ".txt", false, true, false},
        {plan + ".txt", true, true, true},   {plan, true, true, true},
        {plan + ".json", true, false, true}, // the dialog asked about this one itself
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Typed + (c.Answer ? " yes" : " no"));
        // Each case first saves to first.json, so the project's file is known and is not
        // plan.json.
        dialogs.Files = {(dir / "first.json").string()};
        form.BitBtn5Click();
        ASSERT_EQ(ProjectFile, (dir / "first.json").string());
        { std::ofstream(plan + ".json") << "another file"; }
        dialogs.Shown.clear();
        dialogs.Files = {c.Typed};
        dialogs.Answers = {c.Answer};
        form.BitBtn5Click();
        EXPECT_EQ(!dialogs.ShownOf("warning-yes-no").empty(), c.Asked);
        if (c.Asked) {
            // When the question comes, the save dialog comes before it, opened on the project's
            // current file.
            EXPECT_EQ(dialogs.Shown.front(), "save: " + (dir / "first.json").string());
            EXPECT_EQ(dialogs.Shown.at(1), question);
        }
        EXPECT_EQ(contents(plan + ".json") != "another file", c.Replaced);
        EXPECT_EQ(ProjectFile, c.Replaced ? plan + ".json" : (dir / "first.json").string());
        EXPECT_EQ(ProjectFileName, c.Replaced ? "plan" : "first");
        if (!c.Replaced) {
            EXPECT_EQ(dialogs.Shown.size(), 2u); // nothing saved, nothing reported
        }
        // Whatever was typed, neither plan.txt nor a bare plan is ever written.
        EXPECT_FALSE(std::filesystem::exists(plan + ".txt"));
        EXPECT_FALSE(std::filesystem::exists(plan));
    }
    // A file that is not there yet is written without a question.
    dialogs.Shown.clear();
    // new.txt is written as new.json, and with no new.json there yet, no question is shown.
    dialogs.Files = {(dir / "new.txt").string()};
    form.BitBtn5Click();
    EXPECT_TRUE(dialogs.ShownOf("warning-yes-no").empty());
    EXPECT_EQ(ProjectFile, (dir / "new.json").string());

    // Save of a project opened as "plan.JSON" writes plan.json, another file.
    std::filesystem::copy_file(dir / "new.json", plan + ".JSON");
    { std::ofstream(plan + ".json") << "another file"; }
    dialogs.Files = {plan + ".JSON"};
    form.BitBtn10Click();
    ASSERT_EQ(ProjectFile, plan + ".JSON");
    // Saving the opened plan.JSON writes plan.json, which is a different file, so Save asks. "No"
    // keeps plan.JSON as the project's file, and "Yes" moves it to plan.json.
    for (const bool Answer : {false, true}) {
        dialogs.Shown.clear();
        dialogs.Answers = {Answer};
        form.MenuItem4Click();
        ASSERT_EQ(dialogs.ShownOf("warning-yes-no").size(), 1u);
        EXPECT_EQ(dialogs.Shown.front(), question);
        EXPECT_EQ(contents(plan + ".json") != "another file", Answer);
        EXPECT_EQ(ProjectFile, Answer ? plan + ".json" : plan + ".JSON");
    }
    std::filesystem::remove_all(dir);
    ProjectFile.clear();
    ProjectFileName.clear();
    ProjectDir.clear();
}

TEST(FormMain, ADiagramRunsWithItsTraceInTheMessagePane)
{
    TFakeDialogs dialogs;
    TFormMain form;
    AddVariable("x", 0, "", 1);
    AddTestChain(*CurDiagram, 31, {"x = x + 1"});
    // BlockDelay of 100 and at most 20 ticks bound the run; the loop stops as soon as EditState is
    // back to 0.
    BlockDelay = 100;
    form.BitBtn7Click();
    for (int tick = 0; tick < 20 && CurDiagram->EditState != 0; ++tick)
        ProjectTick();
    EXPECT_EQ(CurDiagram->EditState, 0);
    // x starts at 1 and the one block adds 1, which gives 2.
    EXPECT_EQ(GetVariableValue("x"), 2);
    QStringList lines = form.Memo1->toPlainText().split('\n');
    lines.removeFirst(); // the time stamp
    EXPECT_EQ(lines.join(',').toStdString(), "RUN,Action,Start,STOP");
    EXPECT_TRUE(dialogs.Shown.empty());
}

TEST(FormMain, SettingsOpenOnTheirPagesAndOKApplies)
{
    TFakeDialogs dialogs;
    TFormMain form;
    // The settings dialog lives on the stack and is published through the global FormGlobal.
    // FormGlobal is set back to null at the end, because the dialog dies with the test.
    TFormGlobal settings(&form);
    FormGlobal = &settings;
    ProjectName = "Котельная";
    // A pointer to the command's member function and the page the settings dialog must open on.
    struct Case {
        void (TFormMain::*Command)();
        int Page;
    };
    const Case cases[] = {{&TFormMain::BitBtn6Click, TFormGlobal::pgVariables},
                          {&TFormMain::BitBtn11Click, TFormGlobal::pgLinks},
                          {&TFormMain::ImageMainDblClick, TFormGlobal::pgDiagram}};
    for (const Case &c : cases) {
        int shownPage = -1;
        std::string shownName;
        // The hook runs while the dialog is shown, recording its page and its project name field
        // at that moment.
        dialogs.Modals.push_back([&](QDialog &) {
            shownPage = settings.PageControl1->currentIndex();
            shownName = settings.Edit2->text().toStdString();
        });
        // With no block selected, the double-click opens the project settings rather than a
        // block's properties.
        CurDiagram->SelObject = -1;
        (form.*c.Command)();
        EXPECT_EQ(shownPage, c.Page);
        EXPECT_EQ(shownName, "Котельная"); // filled from the project first
    }

    // While paused a double-click does nothing.
    CurDiagram->EditState = 31;
    const size_t before = dialogs.Shown.size();
    form.ImageMainDblClick();
    EXPECT_EQ(dialogs.Shown.size(), before);
    CurDiagram->EditState = 0;

    // This hook types a new name and presses OK, which must copy it to ProjectName.
    dialogs.Modals.push_back([&](QDialog &) {
        settings.Edit2->setText("Насосная");
        settings.BitBtn1Click();
    });
    form.BitBtn6Click();
    EXPECT_EQ(ProjectName, "Насосная");
    FormGlobal = nullptr;
}

TEST(FormMain, DoubleClickOnASelectedBlockOpensItsProperties)
{
    TFakeDialogs dialogs;
    TFormMain form;
    CreateFormProps(&form);
    CurDiagram->AddObject(100, 100, 31, "Вычисления");
    // With block 0 selected, the double-click opens FormProps. The hook checks that dialog and
    // reads the block's text while it is shown.
    CurDiagram->SelObject = 0;
    std::string shownCaption;
    dialogs.Modals.push_back([&](QDialog &window) {
        EXPECT_EQ(&window, FormProps);
        shownCaption = CurDiagram->Objects[0]->Text;
    });
    form.ImageMainDblClick();
    EXPECT_EQ(shownCaption, "Вычисления");
    // Once the properties window closes, the edit state is back to 0.
    EXPECT_EQ(CurDiagram->EditState, 0);
}

namespace {

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    // Installs itself as the widget's event filter; Qt removes the filter when this object is
    // destroyed, so it may go before the widget.
    explicit TPaintCounter(QWidget *Widget) { Widget->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint)
            ++Paints;
        // Returning false passes every event, paints included, on to the widget.
        return false;
    }
};

// Runs a test in a folder of its own, as the current directory, where the
// settings file is looked for.
class TCurrentFolder {
public:
    explicit TCurrentFolder(const std::string &Name)
        : Dir(std::filesystem::temp_directory_path() / (Name + "_" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        std::filesystem::current_path(Dir);
    }
    ~TCurrentFolder()
    {
        // Leaves the folder before removing it.
        std::filesystem::current_path(Saved);
        std::filesystem::remove_all(Dir);
    }
    // Declared before Dir, so it is initialised first, capturing the working directory before the
    // constructor body changes it.
    const std::filesystem::path Saved = std::filesystem::current_path();
    const std::filesystem::path Dir;
};

} // namespace

TEST(FormMain, BlocksAddedFromThePaletteOrTheMenuReachTheScreenAtOnce)
{
    TFakeDialogs dialogs;
    TFormMain form;
    TFormBlocs palette(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::processEvents();
    // Counting starts after the form is exposed and pending events are handled, so only paints
    // that follow the command are counted.
    TPaintCounter counter(form.ImageMain);
    palette.Button("BitBtn1")->click();
    QApplication::processEvents();
    EXPECT_GT(counter.Paints, 0);
    counter.Paints = 0;
    // The menu action must repaint the image on its own as well.
    form.findChild<QAction *>("MenuItem21")->trigger();
    QApplication::processEvents();
    EXPECT_GT(counter.Paints, 0);
}

TEST(FormMain, TheTabsBlankOrRestoreThePicture)
{
    TFakeDialogs dialogs;
    TFormMain form;
    form.resize(800, 600);
    form.show();
    QApplication::processEvents();
    CurDiagram->AddObject(20, 20, 31, "Вычисления");
    CurDiagram->Redraw();
    const TBDiagObject &block = *CurDiagram->Objects.back();
    // A point 3 pixels inside the block's left edge, at half its height, lies on the block's
    // drawing.
    const QPoint inside(block.X + 3, block.Y + block.Height / 2);
    const QRgb background = ColorToQColor(ColorFon).rgb();
    auto pixel = [&] { return form.ImageMain->Source()->pixel(inside); };
    ASSERT_NE(pixel(), background);

    // Switching to another tab blanks the picture but keeps CurDiagram; switching back draws the
    // same diagram again.
    TBDiag *shown = CurDiagram;
    form.TabControl1->addTab("Вторая");
    form.TabControl1->setCurrentIndex(1);
    EXPECT_EQ(pixel(), background);
    form.TabControl1->setCurrentIndex(0);
    EXPECT_NE(pixel(), background);
    EXPECT_EQ(CurDiagram, shown);
}

// A blank tab hides the current diagram: what the pointer and the keys do
// there must not reach the diagram unseen. Back on its tab, it is edited again.
TEST(FormMain, TheDiagramTakesNoEditsWhileATabBlanksIt)
{
    TFakeDialogs dialogs;
    TFormMain form;
    CreateFormProps(&form);
    form.resize(800, 600);
    form.show();
    QApplication::processEvents();
    form.TabControl1->addTab("Вторая");
    form.TabControl1->addTab("Третья");
    // Two linked blocks, so a deletion on a blank tab would show in ObjectCount or in LinkCount.
    TBDiagObject &block = AddTestBlock(*CurDiagram, 31);
    AddTestBlock(*CurDiagram, 31);
    AddTestLink(*CurDiagram, 0, 1, 1);
    block.X = block.Y = 100;
    CurDiagram->Redraw();
    const QPoint inside(block.X + block.Width / 2, block.Y + block.Height / 2);
    const QRgb background = ColorToQColor(ColorFon).rgb();
    // The picture counts as blank when the block's centre shows the background colour.
    auto blank = [&] { return form.ImageMain->Source()->pixel(inside) == background; };
    auto clickAndDelete = [&] {
        QTest::mouseMove(form.ImageMain, inside);
        QTest::mouseClick(form.ImageMain, Qt::LeftButton, Qt::NoModifier, inside);
        form.ImageMain->setFocus();
        QTest::keyClick(form.ImageMain, Qt::Key_Delete);
    };
    auto drag = [&] {
        QTest::mouseMove(form.ImageMain, inside);
        QTest::mousePress(form.ImageMain, Qt::LeftButton, Qt::NoModifier, inside);
        QTest::mouseMove(form.ImageMain, inside + QPoint(60, 40));
        QTest::mouseRelease(form.ImageMain, Qt::LeftButton, Qt::NoModifier, inside + QPoint(60, 40));
    };
    auto doubleClick = [&] {
        // With SelObject 0, a double-click would open the block's properties, which must not
        // happen on a blank tab.
        CurDiagram->SelObject = 0;
        QTest::mouseDClick(form.ImageMain, Qt::LeftButton, Qt::NoModifier, inside);
    };
    // Each edit is tried on both blank tabs. After each one, the blocks, the link, the position
    // and the state must be unchanged, no dialog shown, and the picture still blank.
    const std::pair<const char *, std::function<void()>> edits[] = {
        {"click and Delete", clickAndDelete}, {"drag", drag}, {"double-click", doubleClick},
        {"resize", [&] {
             form.resize(form.width() + 20, form.height() + 20);
             QApplication::processEvents();
         }}};
    for (int tab : {1, 2}) { // tab 2 after tab 1 leaves the picture blank
        form.TabControl1->setCurrentIndex(tab);
        ASSERT_TRUE(blank());
        for (const auto &[name, edit] : edits) {
            SCOPED_TRACE(std::string(name) + " on tab " + std::to_string(tab));
            dialogs.Shown.clear();
            edit();
            ASSERT_EQ(CurDiagram->ObjectCount, 2);
            EXPECT_EQ(CurDiagram->LinkCount, 1);
            EXPECT_EQ(block.X, 100);
            EXPECT_EQ(block.Y, 100);
            EXPECT_EQ(block.State, 0);
            EXPECT_TRUE(dialogs.Shown.empty());
            EXPECT_TRUE(blank());
        }
    }

    // A block from the palette or the menu goes to the diagram, unseen; a new
    // background keeps the picture blank.
    AddBlockToCurrentDiagram(bkLabel, "Label");
    const TColor savedFon = ColorFon;
    // A new background fills the whole blank picture, the probe point included; the old colour is
    // then put back, and the picture counts as blank again.
    ApplyBackgroundColor(0xEEEEEE);
    EXPECT_EQ(CurDiagram->ObjectCount, 3);
    EXPECT_EQ(form.ImageMain->Source()->pixel(inside), ColorToQColor(0xEEEEEE).rgb());
    ApplyBackgroundColor(savedFon);
    EXPECT_TRUE(blank());

    form.TabControl1->setCurrentIndex(0);
    EXPECT_FALSE(blank());
    // Back on its own tab, the same drag moves the block by (60, 40), to (160, 140).
    drag();
    EXPECT_EQ(block.X, 160);
    EXPECT_EQ(block.Y, 140);
    form.TabControl1->setCurrentIndex(2); // from the diagram's own tab: the picture stays, and so do edits
    EXPECT_NE(form.ImageMain->Source()->pixel(inside + QPoint(60, 40)), background);
    QTest::mouseMove(form.ImageMain, inside + QPoint(60, 40));
    // The click selects the moved block, and Delete takes it with the link, leaving 2 objects: the
    // other block and the one added while blank.
    QTest::mouseClick(form.ImageMain, Qt::LeftButton, Qt::NoModifier, inside + QPoint(60, 40));
    form.ImageMain->setFocus();
    QTest::keyClick(form.ImageMain, Qt::Key_Delete);
    EXPECT_EQ(CurDiagram->ObjectCount, 2);
    EXPECT_EQ(CurDiagram->LinkCount, 0);
}

namespace {

// Four distinct colours; each is indexed by 2 for the lower half plus 1 for the right half.
const QRgb Quarters[4] = {qRgb(255, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 255), qRgb(250, 200, 0)};

// A picture of four coloured quarters (top left, top right, bottom left,
// bottom right), saved as PNG.
std::string QuarteredPicture(const std::filesystem::path &File, int W, int H)
{
    QImage picture(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            picture.setPixel(x, y, Quarters[(y >= H / 2) * 2 + (x >= W / 2)]);
    picture.save(QString::fromStdString(File.string()));
    return File.string();
}

// The pictures shown over the diagram image.
std::vector<QWidget *> ShownPictures(const TFormMain &Form)
{
    // Keeps the visible widgets under the image that have no children of their own, skipping the
    // one named PictureLayer, so each picture counts once.
    std::vector<QWidget *> shown;
    for (QWidget *w : Form.ImageMain->findChildren<QWidget *>())
        if (w->isVisible() && w->findChildren<QWidget *>().isEmpty() && w->objectName() != "PictureLayer")
            shown.push_back(w);
    return shown;
}

QRect PlaceOnImage(const TFormMain &Form, const QWidget &Picture)
{
    // The widget's top left mapped into image coordinates, so it can be compared with block
    // positions.
    return QRect(Picture.mapTo(Form.ImageMain, QPoint(0, 0)), Picture.size());
}

class TTempFolder {
public:
    explicit TTempFolder(const std::string &Name)
        : Dir(std::filesystem::temp_directory_path() / (Name + "_" + std::to_string(getpid())))
    {
        // Removes any folder left by an earlier run with the same process id before creating it.
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
    }
    ~TTempFolder() { std::filesystem::remove_all(Dir); }
    const std::filesystem::path Dir;
};

} // namespace

// The picture fills its block as far as its proportions allow, at the top
// left: smaller pictures are enlarged, larger ones reduced, whole.
TEST(FormMain, APictureIsDrawnWholeScaledToItsBlock)
{
    TFakeDialogs dialogs;
    TTempFolder folder("devavez_fmain_pictures");
    const std::string wide = QuarteredPicture(folder.Dir / "wide.png", 120, 80);
    const std::string small = QuarteredPicture(folder.Dir / "small.png", 20, 10);
    TFormMain form;
    form.resize(900, 700);
    form.show();
    QApplication::processEvents();
    CurDiagram->AddObject(100, 100, bkPicture, "Картинка");
    TBDiagObject &block = *CurDiagram->Objects.back();
    ASSERT_NE(block.Image, nullptr);
    struct Case {
        const std::string &File;
        int Width, Height;
        QSize Drawn;
    };
    // For wide (120 x 80) in 90 x 90, the scale is min(90/120, 90/80) = 0.75, giving 90 x 60; in
    // 300 x 100 it is min(2.5, 1.25) = 1.25, giving 150 x 100. For small (20 x 10), the scale is 5
    // in 100 x 100, giving 100 x 50, and 2 in 40 x 200, giving 40 x 20.
    const Case cases[] = {
        {wide, 90, 90, {90, 60}}, {wide, 300, 100, {150, 100}}, {small, 100, 100, {100, 50}}, {small, 40, 200, {40, 20}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.File + " in " + std::to_string(c.Width) + " x " + std::to_string(c.Height));
        block.Width = c.Width;
        block.Height = c.Height;
        ASSERT_TRUE(block.Image->LoadFromFile(c.File));
        CurDiagram->Redraw();
        QApplication::processEvents();
        const std::vector<QWidget *> shown = ShownPictures(form);
        ASSERT_EQ(shown.size(), 1u);
        // The picture widget covers the whole block rectangle, even where the drawn picture is
        // smaller.
        EXPECT_EQ(PlaceOnImage(form, *shown[0]), QRect(100, 100, c.Width, c.Height));
        const QImage drawn = shown[0]->grab().toImage();
        ASSERT_EQ(drawn.size(), QSize(c.Width, c.Height));
        // The probes sit 2 or 3 pixels inside each corner of the drawn area, away from the edges
        // where scaling blends colours.
        const int r = c.Drawn.width() - 3, b = c.Drawn.height() - 3;
        EXPECT_EQ(drawn.pixel(2, 2), Quarters[0]);
        EXPECT_EQ(drawn.pixel(r, 2), Quarters[1]);
        EXPECT_EQ(drawn.pixel(2, b), Quarters[2]);
        EXPECT_EQ(drawn.pixel(r, b), Quarters[3]);
        // Just past the drawn width or height, no quarter colour may appear. A probe outside the
        // block is skipped: for 90 x 60 in 90 x 90, x = 91 is outside, and only (2, 61) is
        // checked.
        for (const QPoint beyond : {QPoint(c.Drawn.width() + 1, 2), QPoint(2, c.Drawn.height() + 1)}) {
            if (beyond.x() >= c.Width || beyond.y() >= c.Height)
                continue;
            for (QRgb quarter : Quarters)
                EXPECT_NE(drawn.pixel(beyond), quarter);
        }
    }
}

// A picture is part of its block: it goes when the block goes, with the
// project, and every picture block shows its own.
TEST(FormMain, PicturesGoWithTheirBlocksAndProjects)
{
    TFakeDialogs dialogs;
    TTempFolder folder("devavez_fmain_picture_projects");
    const std::string picture = QuarteredPicture(folder.Dir / "p.png", 40, 40);
    // empty.json is saved before any block is added, so it opens later as a project with none.
    const std::string empty = (folder.Dir / "empty.json").string(), pictured = (folder.Dir / "pictured.json").string();
    TFormMain form;
    form.resize(900, 700);
    form.show();
    QApplication::processEvents();
    ASSERT_TRUE(SaveProject(empty));
    auto addPicture = [&](int X, int Y) {
        CurDiagram->AddObject(X, Y, bkPicture, "Картинка");
        TBDiagObject &block = *CurDiagram->Objects.back();
        EXPECT_TRUE(block.Image && block.Image->LoadFromFile(picture));
        CurDiagram->Redraw();
        QApplication::processEvents();
    };
    auto shownAt = [&] {
        std::vector<QPoint> at;
        for (QWidget *w : ShownPictures(form))
            at.push_back(PlaceOnImage(form, *w).topLeft());
        // Sorted by x, so the order of the child widgets does not matter.
        std::sort(at.begin(), at.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
        return at;
    };

    addPicture(10, 10);
    addPicture(200, 10);
    EXPECT_EQ(shownAt(), (std::vector<QPoint>{{10, 10}, {200, 10}}));
    form.TabControl1->addTab("Вторая"); // a tab that blanks the diagram blanks its pictures
    form.TabControl1->setCurrentIndex(1);
    EXPECT_TRUE(shownAt().empty());
    form.TabControl1->setCurrentIndex(0);
    EXPECT_EQ(shownAt().size(), 2u);
    // State 2 marks the first picture for DeleteSelected, and its picture widget must go with it.
    CurDiagram->Objects[0]->State = 2;
    CurDiagram->DeleteSelected();
    CurDiagram->Redraw();
    EXPECT_EQ(shownAt(), (std::vector<QPoint>{{200, 10}}));

    dialogs.Files = {empty};
    form.BitBtn10Click(); // another project
    EXPECT_TRUE(shownAt().empty());

    addPicture(30, 30);
    ASSERT_TRUE(SaveProject(pictured));
    dialogs.Answers = {true};
    form.BitBtn4Click(); // "Создать"
    EXPECT_TRUE(shownAt().empty());

    // A picture block read from a file comes without its picture (the file
    // does not hold it), and shows the one it is given, scaled to it.
    dialogs.Files = {pictured};
    form.BitBtn10Click();
    QApplication::processEvents();
    EXPECT_TRUE(shownAt().empty());
    ASSERT_EQ(CurDiagram->ObjectCount, 1);
    TBDiagObject &loaded = *CurDiagram->Objects[0];
    ASSERT_NE(loaded.Image, nullptr);
    ASSERT_TRUE(loaded.Image->LoadFromFile(picture));
    CurDiagram->Redraw();
    QApplication::processEvents();
    const std::vector<QWidget *> shown = ShownPictures(form);
    ASSERT_EQ(shown.size(), 1u);
    // The picture widget covers the loaded block's rectangle, 100 x 100 at (30, 30).
    EXPECT_EQ(PlaceOnImage(form, *shown[0]), QRect(30, 30, 100, 100));
}

// Blocks drawn and not saved stay on screen when the file chosen next cannot
// be opened, with the caption, the tabs and the project's file (none, so Save
// still asks for a name); the user is told why.
TEST(FormMain, AFileThatCannotBeOpenedLeavesTheWorkOnScreen)
{
    TFakeDialogs dialogs;
    TTempFolder folder("devavez_fmain_open_refused");
    TFormMain form;
    form.resize(800, 600);
    form.show();
    QApplication::processEvents();
    const std::string whole = (folder.Dir / "whole.json").string();
    // whole.json is a valid save; half of it becomes the broken file.
    ASSERT_TRUE(SaveProject(whole));
    std::string saved;
    {
        std::ifstream in(whole, std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::ofstream(folder.Dir / "half.json", std::ios::binary) << saved.substr(0, saved.size() / 2);
    // other.json is well formed but names another program in its Program field.
    std::ofstream(folder.Dir / "other.json", std::ios::binary) << "{ \"Program\" : \"Other\", \"Name\" : \"X\" }\n";

    for (int i = 0; i < 3; ++i)
        CurDiagram->AddObject(20 + 150 * i, 40, 31, "Вычисления");
    CurDiagram->Redraw();
    // The three blocks' addresses and a trailing null stand for the work on screen; Object(3) must
    // stay null, so no block is added either.
    const std::vector<TBDiagObject *> blocks = {CurDiagram->Object(0), CurDiagram->Object(1), CurDiagram->Object(2),
                                                nullptr};
    const QString caption = form.windowTitle();
    const QImage picture = *form.ImageMain->Source();
    const struct {
        const char *File;
        std::string Shown; // what the user is told, or only its kind when it is the file's error
    } cases[] = {
        {"half.json", "uncaught: "},
        {"other.json", "message: Этот файл не для Vorn KDS, а для Other!"},
        {"gone.json", "message: Файл не найден!"},
    };
    for (const auto &c : cases) {
        dialogs.Shown.clear();
        dialogs.Files = {(folder.Dir / c.File).string()};
        // The button itself is clicked, so the command runs through its signal.
        form.BitBtn10->click();
        QApplication::processEvents();
        ASSERT_EQ(dialogs.Shown.size(), 2u) << c.File; // the open dialog, then why
        // rfind at position 0 tests that the message starts with the expected text; for the broken
        // file, only the kind "uncaught" is fixed.
        EXPECT_EQ(dialogs.Shown[1].rfind(c.Shown, 0), 0u) << c.File << ": " << dialogs.Shown[1];
        EXPECT_EQ(std::vector<TBDiagObject *>(
                      {CurDiagram->Object(0), CurDiagram->Object(1), CurDiagram->Object(2), CurDiagram->Object(3)}),
                  blocks)
            << c.File;
        EXPECT_EQ(form.windowTitle(), caption) << c.File;
        ASSERT_EQ(form.TabControl1->count(), 1) << c.File;
        EXPECT_EQ(form.TabControl1->tabText(0).toStdString(), "Главная") << c.File;
        EXPECT_EQ(ProjectFile, "") << c.File;
        // The image is compared pixel for pixel with the one taken before, so the picture on
        // screen must be unchanged.
        EXPECT_TRUE(*form.ImageMain->Source() == picture) << c.File;
    }
}

TEST(FormMain, StatusBarDoubleClickShowsTheAboutWindow)
{
    TFakeDialogs dialogs;
    TFormMain form;
    // FormHelp is the global the double-click shows; it is created here and deleted at the end.
    FormHelp = new TFormHelp(&form);
    form.show();
    QApplication::processEvents();
    QTest::mouseDClick(form.StatusPanel0, Qt::LeftButton);
    ASSERT_FALSE(dialogs.Shown.empty());
    EXPECT_EQ(dialogs.Shown.back(), "modal: О программе");
    delete FormHelp;
}

TEST(FormMain, ClosingDuringARunEndsItWithoutASavePrompt)
{
    TFakeDialogs dialogs;
    TFormMain form;
    form.show();
    AddVariable("x", 0, "", 1);
    AddTestChain(*CurDiagram, 31, {"x = x + 1"});
    form.BitBtn7Click();
    // The run is started but not ticked, so it is still going when the close is asked.
    ASSERT_EQ(CurDiagram->EditState, 30);
    dialogs.Shown.clear();
    dialogs.Answers = {true};
    EXPECT_TRUE(form.close());
    // The close question is the only dialog; no save prompt follows it.
    EXPECT_EQ(dialogs.Shown, (std::vector<std::string>{"warning: Закрыть программу?"}));
    EXPECT_FALSE(form.StepTimer->isActive());
    EXPECT_EQ(VarCount, 0);
}

TEST(FormMain, WithTheSettingsFileTheWindowOpensMaximisedAndShowsTheTitlePageOnce)
{
    TFakeDialogs dialogs;
    // Made current before the form is built, so the form's construction finds devavez.ini there.
    TCurrentFolder folder("devavez_fmain_ini");
    std::ofstream(folder.Dir / "devavez.ini") << "ColorFon=255\n";
    TFormMain form;
    TFormGlobal settings(&form);
    FormGlobal = &settings;
    // IniFound is 1 once a settings file has been read.
    EXPECT_EQ(IniFound, 1);
    EXPECT_EQ(ColorFon, 255);
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);

    int shownPage = -1;
    dialogs.Modals.push_back([&](QDialog &) {
        shownPage = settings.PageControl1->currentIndex();
        settings.BitBtn1Click();
    });
    ProjectName = "Котельная";
    // The first activation opens the settings on the title page, where the hook presses OK.
    form.FormActivate();
    EXPECT_EQ(shownPage, TFormGlobal::pgTitle);
    EXPECT_EQ(ProjectName, "Проект"); // the dialog's own texts, not the project's
    // The dialog's OK sets BlockDelay to 500 and IniFound to 0, and with IniFound at 0 a second
    // activation shows nothing.
    EXPECT_EQ(BlockDelay, 500);
    EXPECT_EQ(IniFound, 0);
    const size_t shown = dialogs.Shown.size();
    form.FormActivate();
    EXPECT_EQ(dialogs.Shown.size(), shown);
    FormGlobal = nullptr;
    // ColorFon is a global read from the file, so it is put back to white for later tests.
    ColorFon = 0xFFFFFF;
}

TEST(FormMain, ASettingsFileValueThatIsNoNumberIsReportedAndTheStartUpGoesOn)
{
    TFakeDialogs dialogs;
    TCurrentFolder folder("devavez_fmain_badini");
    // 1e- is not a number, so reading fails there after ColorFon=255 has been taken.
    std::ofstream(folder.Dir / "devavez.ini") << "ColorFon=255\nColorMarked=1e-\n";
    TFormMain form;
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].rfind("message: ", 0), 0u);
    EXPECT_EQ(ColorFon, 255); // the colours read before the bad value
    ColorFon = 0xFFFFFF;
    EXPECT_EQ(IniFound, 0);
    // With the bad file, the start-up goes on as if no settings were found: IniFound is 0, the
    // window is not maximised, and the diagram is empty.
    EXPECT_FALSE(form.windowState() & Qt::WindowMaximized);
    ASSERT_NE(CurDiagram, nullptr);
    EXPECT_EQ(CurDiagram->ObjectCount, 0);
}

TEST(FormMain, StartUpRegistersTheBuiltInAccountsAndExitWritesThem)
{
    {
        // The form lives in an inner scope, so the state after its destruction can be checked.
        TFormMain form;
        ASSERT_NE(UserBase, nullptr);
        EXPECT_EQ(UserBase->UserAt(UserOperator)->GetLogin(), "Operator");
        EXPECT_EQ(UserBase->UserAt(UserEngineer)->GetLogin(), "Engineer");
        EXPECT_EQ(UserBase->RoleTagByID(RoleOperator), "operator");
        EXPECT_EQ(UserBase->RoleTagByID(RoleEngineer), "engineer");
        EXPECT_EQ(UserBase->LastUserLogin(), "Operator");
        // No user is logged in at start: the index is -1 and IsOperator is false.
        EXPECT_EQ(UserBase->CurUserIndex(), -1);
        EXPECT_FALSE(IsOperator());
    }
    EXPECT_EQ(UserBase, nullptr);
    // Once the form is gone, the user file holds exactly two records, one for each built-in
    // account.
    EXPECT_EQ(ReadFileBytes(UserDataDir() + "udb").size(), 2 * UserRecordSize);
}

TEST(FormMain, UnreadableUserDatabaseIsReportedAndTheProgramRunsWithoutLogins)
{
    TFakeDialogs dialogs;
    ForceDirectories(UserDataDir());
    // Five zero bytes in pp make the user database unreadable at start-up.
    WriteFileAtomic(UserDataDir() + "pp", TBytes(5, 0));
    {
        TFormMain form;
        EXPECT_EQ(UserBase, nullptr);
        ASSERT_EQ(dialogs.Shown.size(), 1u);
        EXPECT_EQ(dialogs.Shown[0].rfind("uncaught: ", 0), 0u) << dialogs.Shown[0];
        // The login label shows "Вход" here, not the "Войти" of a normal start.
        EXPECT_EQ(form.Label1->text().toStdString(), "Вход");
        EXPECT_NE(CurDiagram, nullptr);
    }
    // The unreadable file is left as it was at exit, not overwritten.
    EXPECT_EQ(ReadFileBytes(UserDataDir() + "pp"), TBytes(5, 0));
    std::filesystem::remove(UserDataDir() + "pp");
}
