// The project-settings dialog with its editors: the grids, the list commands
// through the editors and the deletion questions, OK and Cancel, the colour
// and the log buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "FakeDialogs.h"
#include "PlainText.h"
#include "fGlobal.h"
#include "fLink.h"
#include "fLog1.h"
#include "fServer.h"
#include "fVar.h"
#include "uConn.h"
#include "uFormKit.h"
#include "uKDSCore.h"
#include "uLink.h"
#include "uLogFiles.h"
#include "uRadioGroup.h"
#include "uStringGrid.h"

namespace {

// Reads a row cell by cell, column 0 first, so it can be compared with a vector of strings. Row 0
// is the heading.
std::vector<std::string> RowOf(const TStringGrid *Grid, int Row)
{
    std::vector<std::string> cells;
    for (int c = 0; c < Grid->columnCount(); ++c)
        cells.push_back(Grid->Cell(c, Row));
    return cells;
}

// The settings dialog and its editors as the program creates them, over a
// fresh project; the user's part is played through the fake dialogs.
class SettingsDialog : public ::testing::Test {
protected:
    // The editors are given FormGlobal as parent. The destructor deletes only FormLog1 and
    // FormGlobal.
    SettingsDialog()
    {
        InitProject();
        FormGlobal = new TFormGlobal;
        FormVar = new TFormVar(FormGlobal);
        FormServer = new TFormServer(FormGlobal);
        FormLink = new TFormLink(FormGlobal);
        FormLog1 = new TFormLog1;
    }
    ~SettingsDialog() override
    {
        // FormLog1 is deleted first, and the project is freed once the windows are gone. The
        // background colour is put back because Panel4Click changes that global.
        delete FormLog1;
        delete FormGlobal;
        FreeProject();
        ColorFon = SavedColor;
    }

    // The user presses the OK or the Cancel of the next modal window.
    void ThenOK(QDialog &Editor)
    {
        // Queued for the fake dialogs. The next modal window shown must be Editor, which is then
        // accepted as its OK button would do. A failed ASSERT leaves only this handler.
        dialogs.Modals.push_back([&Editor](QDialog &Shown) {
            ASSERT_EQ(&Shown, &Editor);
            Editor.accept();
        });
    }
    // An empty handler lets the modal window return without acceptance. The tests take this as
    // Cancel.
    void ThenCancel() { dialogs.Modals.push_back([](QDialog &) {}); }

    TFakeDialogs dialogs;
    // A reference to the global FormGlobal pointer, so form follows it if the pointer is replaced.
    TFormGlobal *&form = FormGlobal;
    // Taken when the fixture is built, before any test body can change ColorFon.
    const TColor SavedColor = ColorFon;
};

} // namespace

TEST_F(SettingsDialog, GridsShowHeadingsAndThreeBlankRowsWhenEmpty)
{
    FillSettingsDialog();
    const std::pair<TStringGrid *, std::vector<std::string>> grids[] = {
        {form->StringGrid3, {"Имя", "Тип", "Нач.", "Комментарий"}},
        {form->StringGrid1, {"Название", "Протокол", "Сервер"}},
        {form->StringGrid2, {"Переменная", "Направление", "Сервер", "Адрес тэга", "Значение"}},
    };
    for (const auto &[grid, heading] : grids) {
        EXPECT_EQ(RowOf(grid, 0), heading);
        // An empty grid still shows its heading and three blank rows, four rows in all.
        ASSERT_EQ(grid->RowCount(), 4);
        for (int r = 1; r <= 3; ++r)
            EXPECT_EQ(RowOf(grid, r), std::vector<std::string>(heading.size()));
    }
    EXPECT_EQ(form->StringGrid3->columnWidth(0), 122); // 0.2 of 609, to the nearest pixel
    EXPECT_EQ(form->StringGrid3->columnWidth(1), 30);  // 30.45
}

TEST_F(SettingsDialog, ShownGridsFillTheirWidthWithHeadingsWhole)
{
    // One variable, one server and one link, each with texts longer than their headings, so the
    // content sets the column widths.
    AddVariable("Давление_на_входе", 0, "Давление на входе насоса", 1);
    AddServerUA("S1", "opc.tcp://127.0.0.1:4840", 500);
    AddLink("S1", "Давление_на_входе", "ns=1;s=W_Int32", ld_ToVar);
    FillSettingsDialog();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    // For each column, the width must be at least the heading's size hint. When TextsFit is set,
    // it must also be at least each cell's text width plus 6. The columns together must span
    // exactly the viewport width.
    auto check = [](TStringGrid *Grid, bool TextsFit, const char *Name) {
        int total = 0;
        for (int c = 0; c < Grid->columnCount(); ++c) {
            EXPECT_GE(Grid->columnWidth(c), Grid->horizontalHeader()->sectionSizeHint(c)) << Name << c;
            for (int r = 1; TextsFit && r < Grid->RowCount(); ++r) {
                const int text = Grid->fontMetrics().horizontalAdvance(QString::fromStdString(Grid->Cell(c, r)));
                EXPECT_GE(Grid->columnWidth(c), text + 6) << Name << c;
            }
            total += Grid->columnWidth(c);
        }
        EXPECT_EQ(total, Grid->viewport()->width()) << Name;
    };
    // processEvents lets the page change and its layout take effect before the widths are read.
    for (auto [page, grid] : {std::pair{TFormGlobal::pgVariables, form->StringGrid3}, {TFormGlobal::pgServers, form->StringGrid1},
                             {TFormGlobal::pgLinks, form->StringGrid2}}) {
        form->PageControl1->setCurrentIndex(page);
        QApplication::processEvents();
        check(grid, true, "fits ");
    }
    // Texts too long for the grid: the widest are cut, the headings are not.
    AddLink("S1", "Давление_на_входе", "ns=1;s=" + std::string(300, 'W'), ld_ToVar);
    // Only the link grid is refilled. The check then runs with TextsFit false: the long address
    // may be cut, but the headings and the total width must still hold.
    FillLinkGrid();
    check(form->StringGrid2, false, "long ");
    form->hide();
}

TEST_F(SettingsDialog, AddingTheDefaultsOfEachEditorFillsItsGrid)
{
    // Each ThenOK is queued before its button is pressed, so the modal editor opened by the click
    // is accepted with its defaults.
    ThenOK(*FormVar);
    form->BitBtn9Click();
    ThenOK(*FormServer);
    form->BitBtn3Click();
    // Added directly before the link is added, so the link editor's variable list holds two
    // entries while a stays chosen.
    AddVariable("b", 1, "", 2);
    ThenOK(*FormLink);
    form->BitBtn6Click();

    EXPECT_EQ(form->StringGrid3->RowCount(), 2);
    EXPECT_EQ(RowOf(form->StringGrid3, 1), (std::vector<std::string>{"a", "R", "0", "Переменная"}));
    EXPECT_EQ(RowOf(form->StringGrid1, 1), (std::vector<std::string>{"server", "DA", "Server.OPC.1"}));
    ASSERT_EQ(ServerCount, 1);
    // IP, port and period are not grid columns, so they are read from the server itself.
    EXPECT_EQ(Servers[0]->IP, "192.168.0.1");
    EXPECT_EQ(Servers[0]->Port, 88);
    EXPECT_EQ(Servers[0]->Period, 500);
    // The link editor offers the first server and the first variable.
    EXPECT_EQ(RowOf(form->StringGrid2, 1),
              (std::vector<std::string>{"a", "<- (в перем.)", "server", "Tag1", "-"}));
    EXPECT_EQ(FormLink->ComboBox2->count(), 2);
}

TEST_F(SettingsDialog, EditingAVariableKeepsAnUntouchedValueExactly)
{
    AddVariable("e", 0, "число", 27182);
    FillSettingsDialog();
    ThenOK(*FormVar);
    form->BitBtn10Click();
    // The editor shows 27182 in short form as 2.718E4. Because OK changes nothing, the stored
    // value must stay 27182 rather than be read back from that text.
    EXPECT_EQ(FormVar->Edit2->text().toStdString(), "2.718E4");
    EXPECT_EQ(Vars[0]->Value, 27182);

    dialogs.Modals.push_back([](QDialog &) {
        FormVar->Edit1->setText("f");
        FormVar->Edit2->setText("5");
        FormVar->ComboBox1->setCurrentIndex(2);
        FormVar->BitBtn1Click();
    });
    // Double-clicking the variable grid opens the same editor. The handler plays the user
    // renaming, setting value and type, and pressing OK.
    form->StringGrid3DblClick();
    EXPECT_EQ(Vars[0]->Name, "f");
    EXPECT_EQ(Vars[0]->Value, 5);
    // Combo index 2 is stored as VarType 2 and shown as B in the grid.
    EXPECT_EQ(Vars[0]->VarType, 2);
    EXPECT_EQ(RowOf(form->StringGrid3, 1), (std::vector<std::string>{"f", "B", "5", "число"}));
}

TEST_F(SettingsDialog, ATypeOutsideTheListIsShownAndKeptAsTheFirstType)
{
    // Type codes a file may hold that the list does not offer.
    for (const int32_t stored : {7, -3, 5}) {
        SCOPED_TRACE(stored);
        AddVariable("v", stored, "", 1);
        FillSettingsDialog();
        ThenCancel();
        form->BitBtn10Click();
        EXPECT_EQ(FormVar->ComboBox1->currentIndex(), 0);
        EXPECT_EQ(Vars[0]->VarType, stored); // Cancel changes nothing

        // OK on the unchanged editor stores its index 0, so the type becomes 0 and the grid shows
        // R.
        ThenOK(*FormVar);
        form->BitBtn10Click();
        EXPECT_EQ(Vars[0]->VarType, 0);
        EXPECT_EQ(RowOf(form->StringGrid3, 1)[1], "R");

        // "Добавить" right after: the editor still shows the first type.
        Vars[0]->VarType = stored;
        // A cancelled edit of an out-of-list type leaves the combo at index 0. The add that
        // follows starts from there, so w gets type 0.
        ThenCancel();
        form->BitBtn10Click();
        dialogs.Modals.push_back([](QDialog &) {
            FormVar->Edit1->setText("w");
            FormVar->BitBtn1Click();
        });
        form->BitBtn9Click();
        ASSERT_EQ(VarCount, 2);
        EXPECT_EQ(Vars[1]->VarType, 0);
        // Deleted from the end, so index 0 still names the first variable. The next code then
        // starts from an empty list.
        DeleteVariable(1);
        DeleteVariable(0);
    }
}

TEST_F(SettingsDialog, ARefusedEditorInputChangesNothing)
{
    AddVariable("e", 0, "", 1);
    FillSettingsDialog();
    dialogs.Modals.push_back([](QDialog &) {
        FormVar->Edit1->setText("g");
        FormVar->Edit2->setText("e5");
        // The exception leaves BitBtn1Click inside the handler, so the editor is not accepted and
        // the name and value stay as they were.
        EXPECT_THROW(FormVar->BitBtn1Click(), EConvertError);
    });
    form->BitBtn10Click();
    EXPECT_EQ(Vars[0]->Name, "e");
    EXPECT_EQ(Vars[0]->Value, 1);

    // Adding right after editing offers the edited variable's name: refused.
    dialogs.Modals.push_back([](QDialog &) {
        // The value is set first so that it parses. The only thing left to refuse the entry is the
        // clash with the name e.
        FormVar->Edit2->setText("1");
        FormVar->Edit1->setText("e");
        FormVar->BitBtn1Click();
    });
    form->BitBtn9Click();
    EXPECT_EQ(dialogs.Shown.back(), "retry: Переменная с таким именем уже существует!");
    EXPECT_EQ(VarCount, 1);
}

TEST_F(SettingsDialog, ServersByProtocol)
{
    FillSettingsDialog();
    // Each call queues a handler that fills in name, address and protocol item and presses OK. It
    // then opens the add editor with BitBtn3Click.
    auto add = [&](int Item) {
        dialogs.Modals.push_back([Item](QDialog &) {
            FormServer->Edit1->setText(QString("s%1").arg(Item));
            FormServer->Edit2->setText("opc.tcp://127.0.0.1:4840");
            FormServer->RadioGroupProtocol->SetItemIndex(Item);
            FormServer->BitBtn1Click();
        });
        form->BitBtn3Click();
    };
    add(1);
    add(-1); // no protocol: nothing is added
    add(0);
    // Of the three adds, item -1 gave no server. Two remain: UA in row 1, DA in row 2.
    ASSERT_EQ(ServerCount, 2);
    EXPECT_EQ(RowOf(form->StringGrid1, 1), (std::vector<std::string>{"s1", "UA", "opc.tcp://127.0.0.1:4840"}));
    EXPECT_EQ(RowOf(form->StringGrid1, 2)[1], "DA");

    // The editor opened for the OPC UA entry shows IP and port disabled.
    form->StringGrid1->SetRow(1);
    dialogs.Modals.push_back([](QDialog &) {
        EXPECT_EQ(FormServer->RadioGroupProtocol->ItemIndex(), 1);
        EXPECT_FALSE(FormServer->Edit3->isEnabled());
        EXPECT_FALSE(FormServer->Edit4->isEnabled());
        FormServer->Edit5->setText("250");
        // Unlike adding, an edit with no protocol item is saved. The period change is kept, and
        // Protocol becomes ptNone, shown as -.
        FormServer->RadioGroupProtocol->SetItemIndex(-1);
        FormServer->BitBtn1Click();
    });
    form->BitBtn4Click();
    EXPECT_EQ(Servers[0]->Period, 250);
    EXPECT_EQ(Servers[0]->Protocol, ptNone);
    EXPECT_EQ(RowOf(form->StringGrid1, 1)[1], "-");
}

TEST_F(SettingsDialog, LinkDirectionFollowsThePicture)
{
    // An ld_Internal link naming server srv and variable x, neither of which is in the lists. Its
    // direction shows as -.
    AddLink("srv", "x", "ns=1;i=2", ld_Internal);
    FillSettingsDialog();
    EXPECT_EQ(RowOf(form->StringGrid2, 1)[1], "-");

    // An internal link keeps the picture of the editor's last use...
    FormLink->SetDirectionPicture(TFormLink::PicToOPC);
    ThenOK(*FormLink);
    form->BitBtn7Click();
    EXPECT_EQ(Links[0]->Dir, ld_ToOPC);
    // The editor still shows the link's own server and variable, although neither is in its lists.
    EXPECT_EQ(FormLink->ComboBox1->currentText().toStdString(), "srv");
    EXPECT_EQ(FormLink->ComboBox2->currentText().toStdString(), "x");

    // ...and each press of the direction button turns it round.
    dialogs.Modals.push_back([](QDialog &) {
        // One press turns PicToOPC into PicToVar, so the edited link becomes ld_ToVar with the new
        // tag.
        FormLink->BitBtn1Click();
        FormLink->Edit2->setText("ns=1;s=Level");
        FormLink->BitBtn2Click();
    });
    form->StringGrid2DblClick();
    EXPECT_EQ(Links[0]->Dir, ld_ToVar);
    EXPECT_EQ(RowOf(form->StringGrid2, 1), (std::vector<std::string>{"x", "<- (в перем.)", "srv", "ns=1;s=Level", "-"}));

    dialogs.Modals.push_back([](QDialog &) {
        FormLink->BitBtn1Click();
        FormLink->BitBtn2Click();
    });
    form->BitBtn6Click(); // a new link always starts from tag to variable
    ASSERT_EQ(LinkCount, 2);
    // One press from that starting picture gives ld_ToOPC.
    EXPECT_EQ(Links[1]->Dir, ld_ToOPC);
    EXPECT_EQ(LinkDirText(ld_ToOPC), "-> (в тэг)");
}

TEST_F(SettingsDialog, DeletionAsksFirst)
{
    AddVariable("v", 0, "", 0);
    AddServerUA("s", "opc.tcp://127.0.0.1:4840", 500);
    AddLink("s", "v", "ns=1;i=1", ld_ToVar);
    FillSettingsDialog();
    // For each list: its delete button, the global holding its count, and the question the first
    // press must ask.
    struct TList {
        QPushButton *Delete;
        const int32_t *Count;
        const char *Question;
    };
    const TList lists[] = {
        {form->BitBtn11, &VarCount, "question: Удалить переменную v?"},
        {form->BitBtn5, &ServerCount, "question: Удалить сервер s?"},
        {form->BitBtn8, &LinkCount, "question: Удалить связь для v?"},
    };
    for (const TList &l : lists) {
        // Answering no keeps the entry, and the next press, answered yes, removes it.
        dialogs.Answers = {false};
        l.Delete->click();
        EXPECT_EQ(dialogs.Shown.back(), l.Question);
        EXPECT_EQ(*l.Count, 1);
        dialogs.Answers = {true};
        l.Delete->click();
        EXPECT_EQ(*l.Count, 0);
        // A blank row of the empty list: no question, nothing happens.
        const size_t shown = dialogs.Shown.size();
        l.Delete->click();
        EXPECT_EQ(dialogs.Shown.size(), shown);
    }
    // Deleting a variable or a server leaves the links that name them.
    EXPECT_EQ(RowOf(form->StringGrid3, 1), std::vector<std::string>(4));
    // The emptied variable grid goes back to its three blank rows.
    EXPECT_EQ(form->StringGrid3->RowCount(), 4);
}

TEST_F(SettingsDialog, EditAndDeleteOnBlankRowsDoNothing)
{
    FillSettingsDialog();
    // Row 2 is blank because the grids are empty. None of the edit buttons may raise a dialog for
    // it.
    form->StringGrid3->SetRow(2);
    form->BitBtn10Click();
    form->BitBtn4Click();
    form->BitBtn7Click();
    EXPECT_TRUE(dialogs.Shown.empty());
}

TEST_F(SettingsDialog, OKAppliesThePagesCancelOnlyWhatActedAtOnce)
{
    FillSettingsDialog();
    EXPECT_EQ(form->Edit4->text().toStdString(), "acts.log");
    EXPECT_EQ(form->Label5->text().toStdString(), "Файл проекта не указан");

    // Cancel: the typed title is dropped, the colour chosen stays.
    dialogs.Modals.push_back([](QDialog &) {
        FormGlobal->Edit2->setText("Другой");
        FormGlobal->BitBtn2Click();
    });
    // Panel4Click applies the colour at once, before the dialog is shown, so Cancel cannot take it
    // back.
    dialogs.Colors = {0x00FF00};
    form->Panel4Click();
    // ShowOnPage opens the dialog modally, and BitBtn2Click inside the handler cancels it. The
    // page index then reads 4.
    EXPECT_EQ(form->ShowOnPage(TFormGlobal::pgVariables), QDialog::Rejected);
    EXPECT_EQ(form->PageControl1->currentIndex(), 4);
    EXPECT_EQ(ProjectName, "Проект");
    EXPECT_EQ(ColorFon, 0x00FF00);
    // Label9 shows the colour in decimal, so 0x00FF00 reads 65280.
    EXPECT_EQ(form->Label9->text().toStdString(), "65280");

    dialogs.Modals.push_back([](QDialog &) {
        TFormGlobal &f = *FormGlobal;
        f.Edit1->setText("250");
        f.Edit2->setText("Насосная");
        f.Edit3->setText("Пуск насоса");
        f.Edit6->setText("Иванов");
        f.Edit7->setText("Пуск");
        f.Edit8->setText("Первая страница");
        f.CheckBox1->setChecked(true);
        f.CheckBox2->setChecked(true);
        f.CheckBox3->setChecked(false);
        f.Edit5->setText("events.txt");
        // BitBtn1Click is the dialog's OK, which applies every page to the project globals.
        f.BitBtn1Click();
    });
    FillSettingsDialog();
    EXPECT_EQ(form->ShowOnPage(TFormGlobal::pgTitle), QDialog::Accepted);
    EXPECT_EQ(BlockDelay, 250);
    EXPECT_EQ(ProjectName, "Насосная");
    EXPECT_EQ(ProjectComment, "Пуск насоса");
    EXPECT_EQ(ProjectAuthor, "Иванов");
    EXPECT_EQ(CurDiagram->Name, "Пуск");
    EXPECT_EQ(CurDiagram->Comment, "Первая страница");
    EXPECT_EQ(AddDateToLogName, 1);
    EXPECT_TRUE(ActsLogOn);
    EXPECT_FALSE(EventsLogOn);
    EXPECT_EQ(ActsLogName, "\\acts"); // a bare name lies in the project folder
    EXPECT_EQ(ActsLogExt, "log");
    // Each log field is split at the dot into name and extension, and a bare name gains a leading
    // backslash.
    EXPECT_EQ(EventsLogName, "\\events");
    EXPECT_EQ(EventsLogExt, "txt");
    EXPECT_EQ(form->Panel4->Color(), 0x00FF00);

    FillSettingsDialog();
    // Filled again, the field joins the stored name and extension back together, backslash
    // included.
    EXPECT_EQ(form->Edit4->text().toStdString(), "\\acts.log");
}

TEST_F(SettingsDialog, ADelayThatIsNoNumberAppliesNothing)
{
    FillSettingsDialog();
    // e5 does not parse, so BitBtn1Click throws before applying anything. The typed title is lost
    // as well, and BlockDelay keeps its default of 1000.
    form->Edit1->setText("e5");
    form->Edit2->setText("Другой");
    EXPECT_THROW(form->BitBtn1Click(), EConvertError);
    EXPECT_EQ(ProjectName, "Проект");
    EXPECT_EQ(BlockDelay, 1000);
}

TEST_F(SettingsDialog, LogButtons)
{
    FillSettingsDialog();
    // "Просмотр" takes the name at once, even when the dialog is then cancelled.
    form->Edit4->setText("act.txt");
    form->Button1Click();
    EXPECT_EQ(ActsLogName, "\\act");
    EXPECT_EQ(ActsLogExt, "txt");
    // With no such file in the project folder, the view reports it missing by its bare name.
    EXPECT_EQ(dialogs.Shown.back(), "message: Отсутствует файл act.txt");

    // "..." in another folder: the log is written there.
    dialogs.Files = {"/var/tmp/logs/day.log"};
    form->Button4Click();
    EXPECT_EQ(form->Edit5->text().toStdString(), "/var/tmp/logs/day.log");
    EXPECT_EQ(LogFileName(EventsLogName, EventsLogExt), "/var/tmp/logs/day.log");
    // Applying the dialog keeps the full path rather than treating it as a bare name.
    ApplySettingsDialog();
    EXPECT_EQ(LogFileName(EventsLogName, EventsLogExt), "/var/tmp/logs/day.log");

    // Cancelled: nothing changes.
    dialogs.Files = {""};
    form->Button2Click();
    EXPECT_EQ(form->Edit4->text().toStdString(), "act.txt");
}

TEST_F(SettingsDialog, ViewShowsTodaysLogOfTheProjectFolder)
{
    // Named by process id, so test programs running at the same time do not share the folder.
    const auto dir = std::filesystem::temp_directory_path() / ("settings-view-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    ProjectDir = dir.string();
    AddDateToLogName = 1;
    // With AddDateToLogName set, the log read is act with the date code from DateCode inserted
    // before .txt. The undated act.txt must not be the one read.
    std::ofstream(dir / ("act" + DateCode(-1, 0, 0) + ".txt")) << "10:00 Start Program\n";
    std::ofstream(dir / "act.txt") << "an older day\n";
    FillSettingsDialog();
    form->Edit4->setText("act.txt");
    form->Button1Click();
    EXPECT_EQ(FormLog1->windowTitle().toStdString(), "Журнал действий оператора");
    EXPECT_EQ(FormLog1->Memo1->toPlainText().toStdString(), "10:00 Start Program\n");
    EXPECT_TRUE(FormLog1->isVisible());

    form->Edit5->setText("events.log");
    form->Button3Click();
    // The events log is looked up the same way, and the message names its dated full path.
    EXPECT_EQ(dialogs.Shown.back(),
              "message: Отсутствует файл " + (dir / ("events" + DateCode(-1, 0, 0) + ".log")).string());
    std::filesystem::remove_all(dir);
}

TEST_F(SettingsDialog, ViewOpensTheLogAboveTheOpenDialogAndUsable)
{
    const auto dir = std::filesystem::temp_directory_path() / ("settings-above-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    ProjectDir = dir.string();
    // Here the name is not dated, so act.txt itself is the log shown.
    AddDateToLogName = 0;
    std::ofstream(dir / "act.txt") << "10:00 Start Program\n";
    FillSettingsDialog();
    form->Edit4->setText("act.txt");
    bool checked = false;
    // exec blocks in its own event loop, so the checks run from a zero timer inside that loop
    // while the dialog is modal.
    QTimer::singleShot(0, form, [&] {
        // The inner lambda lets a failed ASSERT return from the checks alone, so the reject after
        // it still runs.
        [&] {
            ASSERT_EQ(QApplication::activeModalWidget(), form);
            form->Button1->click();
            ASSERT_TRUE(FormLog1->isVisible());
            ASSERT_TRUE(QTest::qWaitForWindowExposed(FormLog1));
            // Owned by the dialog, which keeps it above, on top as the dialog is.
            EXPECT_EQ(FormLog1->windowHandle()->transientParent(), form->windowHandle());
            EXPECT_TRUE(FormLog1->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            // Keys reach it through the window system while the dialog is open.
            FormLog1->Memo1->setFocus();
            FormLog1->Memo1->moveCursor(QTextCursor::End);
            // The key is sent through the window handle, as the window system delivers it. The
            // added x shows that the log window takes input despite the modal dialog.
            QTest::keyClick(FormLog1->windowHandle(), Qt::Key_X);
            EXPECT_EQ(FormLog1->Memo1->toPlainText().toStdString(), "10:00 Start Program\nx");
            checked = true;
        }();
        // Closed whatever failed above, or the test would wait for ever.
        form->reject();
    });
    form->exec();
    // Set only at the end of the checks, so it proves the timer's body ran through.
    EXPECT_TRUE(checked);
    // The dialog closed: the window stays open beside the others, no longer on top.
    EXPECT_TRUE(FormLog1->isVisible());
    EXPECT_EQ(FormLog1->parentWidget(), nullptr);
    EXPECT_FALSE(FormLog1->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    std::filesystem::remove_all(dir);
}

TEST_F(SettingsDialog, AProjectFileNameWithMarkupIsShownAsTyped)
{
    // Saved and restored right after filling, so the names with tags reach only the labels.
    const std::string SavedName = ProjectFileName, SavedDir = ProjectDir;
    ProjectFileName = "/tmp/<b>boss</b>.kds";
    ProjectDir = "/tmp/<i>work</i>/";
    FillSettingsDialog();
    ProjectFileName = SavedName;
    ProjectDir = SavedDir;
    EXPECT_EQ(form->Label5->text().toStdString(), "Файл проекта: /tmp/<b>boss</b>.kds");
    EXPECT_EQ(form->Label6->text().toStdString(), "Папка проекта: /tmp/<i>work</i>/");
    // LabelsTakenForMarkup must find no label of the dialog, so the tags appear as typed.
    EXPECT_TRUE(LabelsTakenForMarkup(*form).empty());
}
