/*
 * Drives the block properties dialog through fake dialogs, a fake core UI and a recording canvas,
 * and checks how each block kind's fields are filled from the stored block and written back to it.
 * The Props fixture builds a project with variables a=2 and b=5 and adds blocks to the current
 * diagram. Edit queues a callback that runs when ShowObjectProps opens the form, so each test acts
 * as the user and ends by pressing OK or Cancel. Assertions made after Edit read the block, the
 * fake dialog log Dialogs.Shown and the global FormProps, which stays alive after the dialog
 * closes. ListPages lets one loop cover every page that is built from a memo, an optional variable
 * combo and copy or add buttons.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "FakeCoreUI.h"
#include "FakeDialogs.h"
#include "FakePicture.h"
#include "PlainText.h"
#include "RecordingCanvas.h"
#include "fProps.h"
#include "uBDiag.h"
#include "uKDSCore.h"
#include "uLogFiles.h"

namespace {

using Lines = std::vector<std::string>;

// Reads a widget's visible text as a std::string, so expectations can compare against UTF-8
// literals directly.
std::string Text(const QLineEdit *e) { return e->text().toStdString(); }
std::string Text(const QComboBox *c) { return c->currentText().toStdString(); }
std::string Text(const QPlainTextEdit *m) { return m->toPlainText().toStdString(); }

// Every test starts from a fresh project and frees it afterwards, so blocks, variables and
// diagrams never leak from one test into the next.
class Props : public ::testing::Test {
protected:
    // Dialogs both scripts the dialogs that open and records them. Queued Colors, Files and Fonts
    // are the user's answers, and Shown logs every dialog in order as a tagged string.
    TFakeDialogs Dialogs;
    TFakeCoreUI CoreSide;
    // The fake core UI draws into Canvas, so a test can check through Canvas.Calls that nothing
    // was redrawn.
    TRecordingCanvas Canvas;

    void SetUp() override
    {
        // The canvas must be attached before InitProject so that any drawing the project triggers
        // is recorded.
        CoreSide.Canvas = &Canvas;
        InitProject();
        // These two variables fill every variable combo with two entries, a first and b second,
        // and give the script check its starting values 2 and 5.
        AddVariable("a", 0, "", 2);
        AddVariable("b", 0, "", 5);
    }
    void TearDown() override { FreeProject(); }

    // Places a new block of Kind at (1,1) in the current diagram. Objects holds pointer-like
    // elements, so the returned reference stays valid when later Add calls grow the list, and
    // tests rely on this when they keep several blocks at once.
    TBDiagObject &Add(int32_t Kind, const std::string &Caption = "")
    {
        CurDiagram->AddObject(1, 1, Kind, Caption);
        return *CurDiagram->Objects.back();
    }
    // The index that ShowObjectProps expects for the block just added.
    int32_t LastIndex() const { return CurDiagram->ObjectCount - 1; }

    // Opens the dialog for block Index and lets Act work on it as the user;
    // Act ends by pressing a button. A dialog that OK did not close (a field
    // refused) counts as cancelled afterwards.
    void Edit(int32_t Index, const std::function<void(TFormProps &)> &Act)
    {
        // The queued callback ignores the QDialog it is handed and works on the global FormProps.
        // If no dialog opens, Act never runs.
        Dialogs.Modals.push_back([Act](QDialog &) { Act(*FormProps); });
        ShowObjectProps(Index);
        // Clearing the queue keeps a callback that was not used from answering the next test's
        // dialog.
        Dialogs.Modals.clear();
    }
    // BitBtn1 is the dialog's OK button and BitBtn2 its Cancel button.
    static void PressOK(TFormProps &F) { F.BitBtn1->click(); }
    static void PressCancel(TFormProps &F) { F.BitBtn2->click(); }
};

// The list pages: a page memo written to IntStr, the displayed text to
// VisStr, an add button that adds a variable once and a copy button.
struct ListPage {
    // The block kind whose dialog opens on Page of PageControl1.
    int32_t Kind;
    int Page;
    // The members are pointers to members of TFormProps, so one table row can address the widgets
    // of whichever form instance is open.
    QPlainTextEdit *TFormProps::*Memo;
    QComboBox *TFormProps::*Combo;      // none for the script page
    QPushButton *TFormProps::*AddButton; // none where the page has none
    QPushButton *TFormProps::*Copy;
    const char *Heading; // of the copy, none when it adds none
};

// The rows cover seven block kinds. Only the kinds with an AddButton also have a Heading, and that
// heading becomes the first displayed line after a copy.
const ListPage ListPages[] = {
    {bkCondition, 2, &TFormProps::Memo7, &TFormProps::ComboBox3, nullptr, &TFormProps::BitBtn12, nullptr},
    {bkCalculation, 1, &TFormProps::Memo2, nullptr, nullptr, &TFormProps::BitBtn14, nullptr},
    {bkInput, 3, &TFormProps::Memo5, &TFormProps::ComboBox1, &TFormProps::BitBtn3, &TFormProps::BitBtn13, "Ввод"},
    {bkOutput, 6, &TFormProps::Memo6, &TFormProps::ComboBox2, &TFormProps::BitBtn4, &TFormProps::BitBtn8, "Вывод"},
    {bkOpcInput, 8, &TFormProps::Memo8, &TFormProps::ComboBox4, &TFormProps::BitBtn6, &TFormProps::BitBtn10,
     "OPC Ввод"},
    {bkOpcOutput, 9, &TFormProps::Memo9, &TFormProps::ComboBox5, &TFormProps::BitBtn7, &TFormProps::BitBtn11,
     "OPC Вывод"},
    {bkMessage, 7, &TFormProps::Memo4, nullptr, nullptr, &TFormProps::BitBtn9, nullptr},
};

TEST_F(Props, ListPagesFillAndWriteBack)
{
    // For each kind, the test stores two internal lines, opens the dialog, adds "a" as a third
    // line, copies, and expects both IntStr and VisStr to end with the three lines.
    for (const ListPage &p : ListPages) {
        SCOPED_TRACE(p.Kind);
        TBDiagObject &block = Add(p.Kind, "Блок");
        block.IntStr = {"x = 1", "y"};
        // Emptying VisStr makes the dialog fall back to showing the caption in Memo1.
        block.VisStr = {};
        Edit(LastIndex(), [&](TFormProps &F) {
            EXPECT_EQ(F.PageControl1->currentIndex(), p.Page);
            // The tab bar is hidden, so the page is chosen by the block kind alone and the user
            // cannot switch pages.
            EXPECT_TRUE(F.PageControl1->tabBar()->isHidden());
            EXPECT_FALSE(F.Memo1->isHidden());
            // Without visible lines the caption is shown.
            EXPECT_EQ(MemoLines(F.Memo1), Lines{"Блок"});
            EXPECT_EQ(MemoLines(F.*p.Memo), (Lines{"x = 1", "y"}));
            if (p.Combo) {
                EXPECT_EQ((F.*p.Combo)->count(), 2);
                // The combo starts on the first variable, so the add button inserts "a".
                EXPECT_EQ(Text(F.*p.Combo), "a");
            }
            if (p.AddButton) {
                (F.*p.AddButton)->click();
                (F.*p.AddButton)->click(); // the variable is already there
            } else {
                // Pages without an add button get the same third line typed in directly, so the
                // expectations below hold for every row.
                SetMemoLines(F.*p.Memo, {"x = 1", "y", "a"});
            }
            (F.*p.Copy)->click();
            PressOK(F);
        });
        // The second add click left no duplicate, so IntStr holds exactly three lines.
        EXPECT_EQ(block.IntStr, (Lines{"x = 1", "y", "a"}));
        Lines shown = {"x = 1", "y", "a"};
        if (p.Heading)
            shown.insert(shown.begin(), p.Heading);
        EXPECT_EQ(block.VisStr, shown);
    }
}

TEST_F(Props, CopyButtonsLeaveTheDisplayedTextAloneForAnEmptyMemo)
{
    // BitBtn13 is the Input page's copy button; its memo Memo5 starts empty because IntStr is
    // empty.
    TBDiagObject &block = Add(bkInput, "Ввод");
    block.VisStr = {"Старый", "текст"};
    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_EQ(MemoLines(F.Memo1), (Lines{"Старый", "текст"}));
        F.BitBtn13->click();
        PressOK(F);
    });
    // Copying an empty memo does not overwrite the displayed text, and OK still writes the empty
    // memo back as an empty IntStr.
    EXPECT_EQ(block.VisStr, (Lines{"Старый", "текст"}));
    EXPECT_TRUE(block.IntStr.empty());
}

TEST_F(Props, AddButtonWithoutVariablesAddsOneEmptyLineOnce)
{
    // With no variables in the project, the output page's combo is empty.
    ClearProject();
    AddDiagrams(1);
    CurDiagram = Diagrams[0].get();
    TBDiagObject &block = Add(bkOutput, "Вывод");
    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_EQ(F.ComboBox2->count(), 0);
        F.BitBtn4->click();
        F.BitBtn4->click();
        PressOK(F);
    });
    // Adding from an empty combo inserts one empty line. The second click finds that line already
    // present and adds nothing.
    EXPECT_EQ(block.IntStr, Lines{""});
}

TEST_F(Props, ConditionAddAppendsToTheCaretLine)
{
    // BitBtn5 adds the combo's current choice to the condition memo at the caret line instead of
    // on a line of its own.
    TBDiagObject &block = Add(bkCondition, "Условие");
    block.IntStr = {"a>", "b<3"};
    Edit(LastIndex(), [](TFormProps &F) {
        F.Memo7->setTextCursor(QTextCursor(F.Memo7->document()->findBlockByNumber(0)));
        F.ComboBox3->setCurrentIndex(1);
        F.BitBtn5->click();
        // After clearing, the first click finds no caret line and creates the line "b". The second
        // click appends to that line, which gives "bb".
        F.Memo7->clear();
        F.BitBtn5->click(); // no line holds the caret: a new line
        F.BitBtn5->click();
        PressOK(F);
    });
    EXPECT_EQ(block.IntStr, (Lines{"bb"}));

    block.IntStr = {"a>", "b<3"};
    Edit(LastIndex(), [](TFormProps &F) {
        F.Memo7->setTextCursor(QTextCursor(F.Memo7->document()->findBlockByNumber(0)));
        F.ComboBox3->setCurrentIndex(1);
        F.BitBtn5->click();
        PressOK(F);
    });
    // Appended to the caret line, "a>" becomes "a>b" and the second line is left unchanged.
    EXPECT_EQ(block.IntStr, (Lines{"a>b", "b<3"}));
}

TEST_F(Props, StartEndAndGoTo)
{
    // RadioButton1, 2 and 3 switch between Start, End and GoTo. Choosing a kind replaces the
    // caption in Memo1, and OK changes block.Kind itself.
    TBDiagObject &block = Add(bkStart, "Пуск");
    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_EQ(F.PageControl1->currentIndex(), 0);
        EXPECT_TRUE(F.RadioButton1->isChecked());
        EXPECT_EQ(MemoLines(F.Memo1), Lines{"Пуск"});
        F.RadioButton2->click();
        EXPECT_EQ(MemoLines(F.Memo1), Lines{"Конец"});
        PressOK(F);
    });
    EXPECT_EQ(block.Kind, bkEnd);
    EXPECT_EQ(block.Text, "Конец");

    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_TRUE(F.RadioButton2->isChecked());
        // The GoTo field already holds "GoTo" while the block is still an End block.
        EXPECT_EQ(Text(F.Edit5), "GoTo");
        F.RadioButton3->click();
        EXPECT_TRUE(MemoLines(F.Memo1).empty());
        F.Edit5->setText("GoTo 7");
        PressOK(F);
    });
    EXPECT_EQ(block.Kind, bkGoTo);
    EXPECT_EQ(block.Text, "GoTo 7");

    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_EQ(Text(F.Edit5), "GoTo 7");
        F.RadioButton1->click();
        // Only the first memo line becomes the Start block's Text; the second line is dropped.
        F.Memo1->setPlainText("Старт\nвторая строка");
        PressOK(F);
    });
    EXPECT_EQ(block.Kind, bkStart);
    EXPECT_EQ(block.Text, "Старт");
}

TEST_F(Props, OpeningAStartBlockAfterAnEndBlockKeepsItsOwnCaption)
{
    // Opening the End block first leaves the form holding an End caption. The second opening must
    // still show the Start block's own caption.
    Add(bkEnd, "Стоп");
    TBDiagObject &start = Add(bkStart, "Пуск");
    Edit(0, PressCancel);
    Edit(1, [](TFormProps &F) {
        EXPECT_TRUE(F.RadioButton1->isChecked());
        EXPECT_EQ(MemoLines(F.Memo1), Lines{"Пуск"});
        // Clicking the radio button that is already checked does not put the default caption back.
        F.RadioButton1->click(); // already selected: no new caption
        EXPECT_EQ(MemoLines(F.Memo1), Lines{"Пуск"});
        PressOK(F);
    });
    EXPECT_EQ(start.Text, "Пуск");
    EXPECT_EQ(start.Kind, bkStart);
}

TEST_F(Props, CommonFieldsAndCancel)
{
    TBDiagObject &block = Add(bkCalculation, "Счёт");
    // State, Color, the document link and the Active choice go through the common fields. Cancel
    // must undo every one of them except State, which ends at 0 anyway.
    block.State = 6;
    block.Active = 2;
    block.IntStr = {"a = 1"};
    Dialogs.Colors = {0x123456};
    // Queued answers: the colour dialog returns 0x123456 and the file dialog returns this path.
    Dialogs.Files = {"/data/doc.pdf"};
    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_EQ(Text(F.Edit3), "100");
        EXPECT_EQ(Text(F.Edit4), "50");
        EXPECT_EQ(F.ComboBox10->currentIndex(), 2);
        EXPECT_EQ(F.Label44->text().toStdString(), "ссылки нет");
        // Clicking Panel2 opens the colour dialog and Button5 opens the file dialog. Label44 shows
        // the chosen document at once.
        F.Panel2->OnClick();
        F.Button5->click();
        EXPECT_EQ(F.Label44->text().toStdString(), "/data/doc.pdf");
        F.ComboBox10->setCurrentIndex(3);
        F.Memo2->setPlainText("b = 2");
        PressCancel(F);
    });
    // State is 0 after the dialog even though it was cancelled.
    EXPECT_EQ(block.State, 0);
    EXPECT_EQ(block.Color, ColorDefault);
    EXPECT_EQ(block.Active, 2);
    EXPECT_EQ(block.URLpath, "");
    EXPECT_EQ(block.URLext, "");
    EXPECT_EQ(block.IntStr, Lines{"a = 1"});
    // The cancelled choice stays in the dialog until the next opening.
    EXPECT_EQ(DocPath, "/data/doc");

    Dialogs.Colors = {0x654321};
    Dialogs.Files = {"/data/plan.odt"};
    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_EQ(F.Label44->text().toStdString(), "ссылки нет");
        // Edit1 and Edit3 are typed into, yet X stays 1 and Width stays 100, so OK does not write
        // these fields back.
        F.Edit1->setText("500");
        F.Edit3->setText("7");
        F.Panel2->OnClick();
        F.Button5->click();
        F.ComboBox10->setCurrentIndex(1);
        PressOK(F);
    });
    // Shown lists the property dialog, then the colour and file dialogs of the first opening, then
    // the second opening. Index 4 is the second colour dialog, which starts on 1193046, the
    // decimal form of 0x123456 chosen before Cancel.
    EXPECT_EQ(Dialogs.Shown[1], "colour: 0");
    EXPECT_EQ(Dialogs.Shown[4], "colour: 1193046"); // the colour dialog starts on the last choice
    EXPECT_EQ(block.Color, 0x654321);
    EXPECT_EQ(block.Active, 1);
    // The chosen file is split at its last dot into URLpath and URLext.
    EXPECT_EQ(block.URLpath, "/data/plan");
    EXPECT_EQ(block.URLext, "odt");
    EXPECT_EQ(block.X, 1);
    EXPECT_EQ(block.Width, 100);

    std::vector<std::string> started;
    // Replaces the process launcher with a recorder. It is reset to nullptr below so that later
    // tests cannot call a lambda whose captured local is gone.
    StartDetached = [&](const std::vector<std::string> &Args) { started = Args; };
    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_EQ(F.Label44->text().toStdString(), "/data/plan.odt");
        F.Label44->OnClick();
        PressCancel(F);
    });
    StartDetached = nullptr;
    // Clicking the link label opens the stored document with xdg-open even when the dialog is then
    // cancelled.
    EXPECT_EQ(started, (Lines{"xdg-open", "/data/plan.odt"}));
}

TEST_F(Props, NoDialogForAnIndexThatNamesNoBlock)
{
    Add(bkStart, "Пуск");
    // One block exists, so index 0 is the only valid one. -1, 1 and 5 all fall outside the list.
    for (int32_t index : {-1, 1, 5}) {
        Canvas.Calls.clear();
        bool shown = false;
        Edit(index, [&](TFormProps &) { shown = true; });
        EXPECT_FALSE(shown);
        // The selection still moves to the given index although no dialog opens and nothing is
        // drawn.
        EXPECT_EQ(CurDiagram->SelObject, index);
        EXPECT_TRUE(Canvas.Calls.empty());
    }
}

TEST_F(Props, MessageBlock)
{
    TBDiagObject &block = Add(bkMessage, "Сообщение");
    // Typ2 0 shows as RadioButton5 and RadioButton4 stands for 1. CheckBox1 carries UseSound and
    // CheckBox2 carries UseDelay.
    block.Typ2 = 0;
    block.Delay = 30;
    block.UseSound = true;
    block.IntStr = {"Авария насоса"};
    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_TRUE(F.RadioButton5->isChecked());
        EXPECT_TRUE(F.CheckBox1->isChecked());
        EXPECT_FALSE(F.CheckBox2->isChecked());
        EXPECT_EQ(Text(F.Edit6), "30");
        F.RadioButton4->click();
        F.CheckBox1->setChecked(false);
        F.CheckBox2->setChecked(true);
        F.Edit6->setText("45");
        PressOK(F);
    });
    EXPECT_EQ(block.Typ2, 1);
    EXPECT_FALSE(block.UseSound);
    EXPECT_TRUE(block.UseDelay);
    // The delay is read from Edit6 as a number, so "45" is stored as 45.
    EXPECT_EQ(block.Delay, 45);
}

TEST_F(Props, NumberFieldsAreCheckedBeforeAnythingIsWritten)
{
    struct Case {
        int32_t Kind;
        QLineEdit *TFormProps::*Field;
        const char *Name;
    };
    // Each kind's number field, with the label that the retry message must quote.
    const Case cases[] = {
        {bkDelay, &TFormProps::Edit8, "Задержка на, сек"},
        {bkMessage, &TFormProps::Edit6, "Ожидать подтверждения, сек"},
        {bkValveFeedback, &TFormProps::Edit11, "Период опроса, сек"},
        {bkCase, &TFormProps::Edit18, "Количество выходов (уровней)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Kind);
        TBDiagObject &block = Add(c.Kind, "Блок");
        const Lines intStr = block.IntStr;
        Dialogs.Shown.clear();
        Edit(LastIndex(), [&](TFormProps &F) {
            F.Memo1->setPlainText("новый текст");
            // The colour and caption are changed too, so the test can show that a bad number stops
            // every write and not just the number's own.
            F.Panel2Color = 0x111111;
            (F.*c.Field)->setText("e5"); // no number even after cleaning
            PressOK(F);
            // A refused field keeps the dialog open, so Edit treats the opening as cancelled
            // afterwards.
            EXPECT_NE(F.result(), QDialog::Accepted); // kept open
        });
        // Shown holds exactly two entries: the property dialog and one retry message that starts
        // with the field's quoted name.
        ASSERT_EQ(Dialogs.Shown.size(), 2u);
        EXPECT_EQ(Dialogs.Shown[1].rfind(std::string("retry: Поле \"") + c.Name + "\"", 0), 0u) << Dialogs.Shown[1];
        EXPECT_EQ(block.Color, ColorDefault);
        // 10 is the default delay of a new block. It is unchanged here even for kinds whose delay
        // field was not the bad one.
        EXPECT_EQ(block.Delay, 10);
        EXPECT_EQ(block.IntStr, intStr);
        EXPECT_TRUE(block.VisStr.empty() || block.VisStr != Lines{"новый текст"});
    }
}

TEST_F(Props, DelayBlockShowsItsSeconds)
{
    // The delay page hides Memo1, and the displayed text is rebuilt from the seconds as "<n> c".
    TBDiagObject &block = Add(bkDelay, "10 c");
    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_EQ(F.PageControl1->currentIndex(), 10);
        EXPECT_TRUE(F.Memo1->isHidden());
        EXPECT_EQ(Text(F.Edit8), "10");
        F.Edit8->setText("15");
        PressOK(F);
    });
    EXPECT_EQ(block.Delay, 15);
    EXPECT_EQ(block.VisStr, Lines{"15 c"});
}

TEST_F(Props, CaseConnectorsFollowTheWidth)
{
    struct Case {
        int32_t Width;
        std::vector<int32_t> DX;
    };
    // Connector offsets are whole multiples of one step taken from the width. For width 90 with
    // three exits the step is 22, which gives 22, 44 and 66 rather than 45 for the middle exit.
    const Case cases[] = {{80, {20, 40, 60}}, {100, {25, 50, 75}}, {90, {22, 44, 66}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Width);
        TBDiagObject &block = Add(bkCase, "Case");
        block.Width = c.Width;
        // Stored as the selector variable, the exit count, then one level per exit. Only two
        // levels are given for three exits, so the third row starts empty.
        block.IntStr = {"a", "2", "7", "8"};
        Edit(LastIndex(), [](TFormProps &F) {
            EXPECT_EQ(F.PageControl1->currentIndex(), 15);
            EXPECT_EQ(Text(F.ComboBox9), "a");
            EXPECT_EQ(Text(F.Edit18), "2");
            // The grid has a header row and one row per exit. Row 2 shows exit number 2 with level
            // "8".
            EXPECT_EQ(F.StringGrid1->rowCount(), 3);
            EXPECT_EQ(F.StringGrid1->item(0, 1)->text().toStdString(), "Уровень");
            EXPECT_EQ(F.StringGrid1->item(2, 0)->text().toStdString(), "2");
            EXPECT_EQ(F.StringGrid1->item(2, 1)->text().toStdString(), "8");
            EXPECT_FALSE(F.CheckBox4->isChecked());
            F.Edit18->setText("3");
            // Edit18Exit resizes the grid to the new count. The fourth row is then overwritten by
            // "иначе" when CheckBox4 is ticked.
            F.Edit18Exit();
            F.StringGrid1->item(3, 1)->setText("9");
            F.CheckBox4->setChecked(true);
            EXPECT_EQ(F.StringGrid1->item(3, 1)->text().toStdString(), "иначе");
            PressOK(F);
        });
        // IntStr now holds the variable, the new count 3, and four levels, the last being "иначе"
        // from the otherwise check box.
        EXPECT_EQ(block.IntStr, (Lines{"a", "3", "7", "8", "иначе"}));
        // One connector per exit plus connector 0, which uses different anchors from the exit
        // connectors.
        ASSERT_EQ(block.ConnectorCount, 4);
        ASSERT_EQ(block.Connectors.size(), 4u);
        EXPECT_EQ(block.Connectors[0].VerticalAnchor, 2);
        EXPECT_EQ(block.Connectors[0].HorizontalAnchor, 1);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(block.Connectors[i].VerticalAnchor, 3);
            EXPECT_EQ(block.Connectors[i].HorizontalAnchor, 0);
            EXPECT_EQ(block.Connectors[i].DX, c.DX[i - 1]);
            // The exit connector's X is the block's X plus its offset.
            EXPECT_EQ(block.Connectors[i].X, block.X + c.DX[i - 1]);
        }
    }
}

TEST_F(Props, CaseOtherwiseMovesWithTheNumberOfExits)
{
    TBDiagObject &block = Add(bkCase, "Case");
    // The last level "иначе" ticks CheckBox4 on opening.
    block.IntStr = {"b", "2", "1", "иначе"};
    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_TRUE(F.CheckBox4->isChecked());
        F.Edit18->setText("4");
        F.Edit18Exit();
        // Growing from two exits to four moves "иначе" to the new last row and leaves the rows in
        // between empty.
        EXPECT_EQ(F.StringGrid1->rowCount(), 5);
        EXPECT_EQ(F.StringGrid1->item(2, 1)->text().toStdString(), "");
        EXPECT_EQ(F.StringGrid1->item(4, 1)->text().toStdString(), "иначе");
        F.StringGrid1->item(2, 1)->setText("2");
        F.StringGrid1->item(3, 1)->setText("3");
        PressOK(F);
    });
    // The count 4 is written, then four levels: the old "1", the two typed levels and "иначе".
    // ConnectorCount is 5, one more than the exit count.
    EXPECT_EQ(block.IntStr, (Lines{"b", "4", "1", "2", "3", "иначе"}));
    EXPECT_EQ(block.ConnectorCount, 5);
}

TEST_F(Props, CaseBelowTwoExitsOrTooManyChangesNothing)
{
    // "abc" cleans to 0; "e5" is no number at all.
    for (const char *n : {"1", "0", "-3", "abc", "e5", "7", "100000000"}) {
        SCOPED_TRACE(n);
        TBDiagObject &block = Add(bkCase, "Case");
        // A hand-set offset that would be lost if the connectors were rebuilt.
        block.Connectors[2].DX = 33;
        Dialogs.Shown.clear();
        Edit(LastIndex(), [&](TFormProps &F) {
            F.Edit18->setText(n);
            F.Edit18Exit();
            EXPECT_LE(F.StringGrid1->rowCount(), 6);
            PressOK(F);
        });
        // A new Case block's default lines are kept whatever the count typed.
        EXPECT_EQ(block.IntStr, (Lines{"a", "3", "0", "1", "2"}));
        EXPECT_EQ(block.ConnectorCount, 4);
        EXPECT_EQ(block.Connectors[2].DX, 33);
        const bool refused = std::string(n) == "e5" || std::string(n) == "7" || std::string(n) == "100000000";
        EXPECT_EQ(Dialogs.Shown.size(), refused ? 2u : 1u); // the dialog, the refusal
    }
    // The exit limit grows with the width, from 5 at width 80 to 6 at width 90, and is 0 for a
    // width of 10.
    EXPECT_EQ(CaseExitLimit(80), 5);
    EXPECT_EQ(CaseExitLimit(90), 6);
    EXPECT_EQ(CaseExitLimit(10), 0);
}

TEST_F(Props, ACaseBlockFromAFileHoldsNoMoreExitsThanTheWidestDiagramShows)
{
    // A damaged file: a width no diagram shows and a count to match it.
    TBDiagObject &block = Add(bkCase, "Case");
    // A width this large would allow more exits than MaxCaseExits, so the grid is capped on
    // opening.
    block.Width = 1'000'000;
    block.IntStr = {"a", "50000", "0", "1"};
    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_EQ(F.StringGrid1->rowCount(), MaxCaseExits + 1);
        F.Edit18->setText("40000");
        F.Edit18Exit();
        EXPECT_EQ(F.StringGrid1->rowCount(), MaxCaseExits + 1);
        // The refusal leaves the grid at the cap, and typing the cap itself is then accepted.
        PressOK(F); // refused: 40000 exits
        EXPECT_EQ(F.StringGrid1->rowCount(), MaxCaseExits + 1);
        F.Edit18->setText(QString::number(MaxCaseExits));
        F.Edit18Exit();
        PressOK(F);
    });
    // The count line and the variable line come before the MaxCaseExits level lines.
    EXPECT_EQ(block.IntStr.size(), size_t(MaxCaseExits) + 2);
    EXPECT_EQ(block.ConnectorCount, MaxCaseExits + 1);
    ASSERT_EQ(Dialogs.Shown.size(), 2u); // the dialog, the refusal
    // The refusal message names the highest count that would be accepted.
    EXPECT_NE(Dialogs.Shown[1].find(std::to_string(MaxCaseExits)), std::string::npos) << Dialogs.Shown[1];
}

TEST_F(Props, BlocksWithTooFewLinesOpenWithEmptyFields)
{
    TBDiagObject &kase = Add(bkCase, "Case");
    // Three exits are stored but only one level, so rows 2 and 3 of the grid open empty.
    kase.IntStr = {"a", "3", "5"};
    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_EQ(F.StringGrid1->rowCount(), 4);
        EXPECT_EQ(F.StringGrid1->item(1, 1)->text().toStdString(), "5");
        EXPECT_EQ(F.StringGrid1->item(3, 1)->text().toStdString(), "");
        PressOK(F);
    });
    // OK pads IntStr with empty levels up to the exit count.
    EXPECT_EQ(kase.IntStr, (Lines{"a", "3", "5", "", ""}));

    TBDiagObject &valve = Add(bkValveFeedback, "Клапан");
    valve.IntStr = {"srv", "T1"};
    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_EQ(Text(F.ComboBox6), "srv");
        EXPECT_EQ(Text(F.Edit9), "");
        F.Edit10->setText("0");
        PressOK(F);
    });
    // The valve lines missing from storage are written back as empty strings, apart from the one
    // the test typed.
    EXPECT_EQ(valve.IntStr, (Lines{"srv", "T1", "", "", "0"}));

    TBDiagObject &label = Add(bkLabel, "Надпись");
    label.IntStr = {"Надпись", "Arial"};
    Edit(LastIndex(), PressOK);
    // The label's missing size and colour lines are filled from the dialog's font fields.
    EXPECT_EQ(label.IntStr, (Lines{"Надпись", "Arial", "0", "536870912"}));

    TBDiagObject &indi = Add(bkIndicator, "XXXX.X");
    indi.IntStr.clear();
    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_EQ(Text(F.ComboBox8), "");
        PressOK(F);
    });
    // An indicator with no stored lines still writes all five of its lines.
    EXPECT_EQ(indi.IntStr.size(), 5u);
}

TEST_F(Props, AStoredLineThatIsNoNumberKeepsTheDialogShut)
{
    TBDiagObject &kase = Add(bkCase, "Case");
    // "e5" in the count line cannot be read as a number, so opening fails before any dialog is
    // shown.
    kase.IntStr = {"a", "e5", "1"};
    Canvas.Calls.clear();
    bool shown = false;
    Edit(LastIndex(), [&](TFormProps &) { shown = true; });
    EXPECT_FALSE(shown);
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    // The failure is reported once through the fake's "uncaught: " entry, the stored lines stay as
    // they were, and nothing is drawn.
    EXPECT_EQ(Dialogs.Shown[0].rfind("uncaught: ", 0), 0u) << Dialogs.Shown[0];
    EXPECT_EQ(kase.IntStr, (Lines{"a", "e5", "1"}));
    EXPECT_TRUE(Canvas.Calls.empty());
}

TEST_F(Props, ValveBlocks)
{
    // The project's single server fills ComboBox6, yet the new block's stored server name "server"
    // is shown until another entry is picked.
    AddServerUA("pump", "opc.tcp://127.0.0.1:4840", 1000);
    TBDiagObject &valve = Add(bkShutOffValve, "SV");
    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_EQ(F.PageControl1->currentIndex(), 11);
        EXPECT_EQ(F.ComboBox6->count(), 1);
        EXPECT_EQ(Text(F.ComboBox6), "server");
        EXPECT_EQ(Text(F.Edit13), "Tag2");
        EXPECT_EQ(Text(F.Edit11), "10");
        EXPECT_FALSE(F.Edit13->isHidden());
        F.ComboBox6->setCurrentIndex(0);
        F.Edit12->setText("Cmd");
        F.Edit9->setText("0");
        F.Edit13->setText("Fb");
        F.Edit10->setText("0");
        // For the feedback valve Edit11 is the polling period, which is stored in Delay.
        F.Edit11->setText("3");
        F.Memo1->setPlainText("Клапан 1");
        PressOK(F);
    });
    EXPECT_EQ(valve.IntStr, (Lines{"pump", "Cmd", "0", "Fb", "0"}));
    EXPECT_EQ(valve.Delay, 3);
    EXPECT_EQ(valve.VisStr, Lines{"Клапан 1"});

    TBDiagObject &plain = Add(bkValveNoFeedback, "Клапан б/о");
    plain.IntStr = {"s"};
    Edit(LastIndex(), [](TFormProps &F) {
        // Without feedback the feedback tag field and its label are hidden, IntStr has three
        // lines, and the period field is neither checked nor written.
        EXPECT_TRUE(F.Edit13->isHidden());
        EXPECT_TRUE(F.Label25->isHidden());
        F.Edit12->setText("Cmd2");
        F.Edit11->setText("not checked here");
        PressOK(F);
    });
    EXPECT_EQ(plain.IntStr, (Lines{"s", "Cmd2", ""}));
    EXPECT_EQ(plain.Delay, 10);
}

TEST_F(Props, ValveTagFieldsShowATypicalTagAddressWhole)
{
    Add(bkValveFeedback, "Клапан");
    Edit(LastIndex(), [](TFormProps &F) {
        F.show();
        // Font metrics and widget widths only settle once the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
        for (QLineEdit *tag : {F.Edit12, F.Edit13}) {
            tag->setText("ns=1;s=W_Int32");
            const int text = tag->fontMetrics().horizontalAdvance(tag->text());
            // The 8 pixels allow for the line edit's frame and margins.
            EXPECT_GE(tag->contentsRect().width() - 8, text);
        }
        // The form is hidden again before Cancel so the next test opens it the normal way.
        F.hide();
        PressCancel(F);
    });
}

TEST_F(Props, FontsKeepTheirStoredDefaults)
{
    TBDiagObject &indi = Add(bkIndicator, "XXXX.X");
    const Lines defaults = indi.IntStr;
    // A new indicator stores the variable, font name, size, colour and a flag in that order.
    ASSERT_EQ(defaults, (Lines{"a", "default", "0", "536870912", "true"}));
    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_EQ(F.PageControl1->currentIndex(), 14);
        EXPECT_TRUE(F.CheckBox3->isChecked());
        // Pressing OK with nothing changed must write back exactly the stored defaults.
        PressOK(F);
    });
    EXPECT_EQ(indi.IntStr, defaults);

    TFont chosen;
    chosen.Name = "Sans";
    chosen.Size = 14;
    chosen.Color = 255;
    Dialogs.Fonts = {chosen};
    Edit(LastIndex(), [](TFormProps &F) {
        // Button3 opens the font dialog, which starts on the stored font. The chosen font replaces
        // name, size and colour, and CheckBox3 is written as "false".
        F.Button3->click();
        F.CheckBox3->setChecked(false);
        F.ComboBox8->setCurrentIndex(1);
        PressOK(F);
    });
    EXPECT_EQ(Dialogs.Shown.back(), "font: default 0 536870912");
    EXPECT_EQ(indi.IntStr, (Lines{"b", "Sans", "14", "255", "false"}));

    TBDiagObject &label = Add(bkLabel, "Label");
    label.IntStr = {"Заголовок", "Serif", "20", "65280"};
    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_EQ(F.PageControl1->currentIndex(), 12);
        // Memo1 shows the label's caption. After OK, its first line becomes both Text and the
        // first IntStr line.
        EXPECT_EQ(MemoLines(F.Memo1), Lines{"Label"});
        F.Button4->click(); // cancelled: the font stays
        F.Memo1->setPlainText("Новая\nстрока");
        PressOK(F);
    });
    // The font dialog still opened with the stored label font before it was cancelled.
    EXPECT_EQ(Dialogs.Shown.back(), "font: Serif 20 65280");
    EXPECT_EQ(label.Text, "Новая");
    EXPECT_EQ(label.IntStr, (Lines{"Новая", "Serif", "20", "65280"}));
}

TEST_F(Props, LampColoursAndLevels)
{
    TBDiagObject &lamp = Add(bkLamp, "Light");
    const Lines defaults = lamp.IntStr;
    // An unchanged lamp writes back its default lines.
    Edit(LastIndex(), PressOK);
    EXPECT_EQ(lamp.IntStr, defaults);

    Dialogs.Colors = {0x0000AA, 0x00BB00};
    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_EQ(Text(F.Edit16), "-1");
        // Panel4 takes the first queued colour and Panel8 the second. They are stored in decimal,
        // as 170 for 0x0000AA and 47872 for 0x00BB00, at positions 1 and 9.
        F.Panel4->OnClick();
        F.Panel8->OnClick();
        F.Edit15->setText("2");
        // The lamp variable is taken from the combo's edit text, so typing "b" stores "b" as the
        // first line.
        F.ComboBox7->setEditText("b");
        PressOK(F);
    });
    EXPECT_EQ(lamp.IntStr,
              (Lines{"b", "170", "10", "65535", "2", "65280", "-1", "1674448", "-10", "47872"}));
}

TEST_F(Props, LampPanelsShowWhatOKWrites)
{
    // Recreating the form leaves its colour panels in their initial state instead of holding
    // colours from an earlier lamp.
    CreateFormProps(nullptr); // panels no lamp has filled yet
    TBDiagObject &lamp = Add(bkLamp, "Light");
    const Lines defaults = lamp.IntStr;
    // With only the variable stored, the panels show default colours, and OK must write exactly
    // those defaults.
    lamp.IntStr = {"a"};
    Edit(LastIndex(), [](TFormProps &F) {
        // The captions stay readable on the dark colours.
        EXPECT_EQ(F.Panel8->palette().color(QPalette::WindowText), QColor(Qt::white));
        EXPECT_EQ(F.Panel5->palette().color(QPalette::WindowText), QColor(Qt::black));
        PressOK(F);
    });
    EXPECT_EQ(lamp.IntStr, defaults);
}

TEST_F(Props, CommentFrames)
{
    TBDiagObject &comment = Add(bkComment, "Комментарий");
    // Typ2 7 matches none of the frame radio buttons. OK leaves such a value alone.
    comment.Typ2 = 7;
    comment.VisStr = {"строка 1", "строка 2"};
    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_TRUE(F.Memo1->isHidden());
        EXPECT_FALSE(F.RadioButton6->isChecked() || F.RadioButton7->isChecked() || F.RadioButton8->isChecked());
        EXPECT_EQ(MemoLines(F.Memo10), (Lines{"строка 1", "строка 2"}));
        PressOK(F);
    });
    EXPECT_EQ(comment.Typ2, 7);
    Edit(LastIndex(), [](TFormProps &F) {
        F.RadioButton8->click();
        F.Memo10->setPlainText("одна");
        PressOK(F);
    });
    // RadioButton8 stands for frame type 2. The comment text lives in Memo10 and is stored in
    // VisStr.
    EXPECT_EQ(comment.Typ2, 2);
    EXPECT_EQ(comment.VisStr, Lines{"одна"});
}

TEST_F(Props, SubProgramMakesANewDiagram)
{
    TBDiagObject &sub = Add(bkSubProgram, "SubProgram");
    sub.IntStr = {"x"};
    const int32_t before = DiagCount;
    Edit(LastIndex(), [](TFormProps &F) {
        // Button6 creates a diagram named by Edit19 and links it to the block. It is enabled only
        // while no diagram is linked.
        EXPECT_TRUE(F.Button6->isEnabled());
        F.Edit19->setText("Насос 1");
        F.Button6->click();
        PressOK(F);
    });
    EXPECT_EQ(DiagCount, before + 1);
    // Saved and opened again, the diagram must carry the name its tab shows.
    EXPECT_EQ(Diagrams.back()->Name, "Насос 1");
    // After the new diagram is made, SpecialInt is -1 and the block's script lines are cleared,
    // while the caption becomes the displayed text.
    EXPECT_EQ(sub.SpecialInt, -1);
    EXPECT_TRUE(sub.IntStr.empty());
    EXPECT_EQ(sub.VisStr, Lines{"SubProgram"});

    // A block that already names a diagram gets a disabled button with a linked caption.
    sub.SpecialInt = 2;
    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_FALSE(F.Button6->isEnabled());
        EXPECT_EQ(F.Button6->text().toStdString(), "Привязана диаграмма");
        PressCancel(F);
    });
}

TEST_F(Props, PictureBlockLoadsAnExistingFile)
{
    QTemporaryDir dir;
    const std::string good = QDir(dir.path()).filePath("p.png").toStdString();
    const std::string bad = QDir(dir.path()).filePath("bad.png").toStdString();
    QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(good));
    // A file with a .png name whose content is not a picture.
    FILE *f = std::fopen(bad.c_str(), "w");
    std::fputs("no picture", f);
    std::fclose(f);

    TBDiagObject &block = Add(bkPicture, "Картинка");
    block.Image = std::make_unique<TFakePicture>();
    TFakePicture &picture = static_cast<TFakePicture &>(*block.Image);
    // A read succeeds only when Qt can decode the file. Loaded records the files the picture was
    // asked to load.
    picture.Reads = [](const std::string &File) { return !QImage(QString::fromStdString(File)).isNull(); };
    Dialogs.Files = {good};
    Edit(LastIndex(), [](TFormProps &F) {
        EXPECT_TRUE(F.Memo1->isHidden());
        EXPECT_EQ(Text(F.Edit7), "Картинка");
        F.Button1->click();
        PressOK(F);
    });
    // Button1's file choice goes into Edit7, and OK stores it as Text and loads it.
    EXPECT_EQ(block.Text, good);
    EXPECT_EQ(picture.Loaded, Lines{good});
    EXPECT_TRUE(Dialogs.Shown.back().rfind("picture: ", 0) == 0);

    // Text takes the typed name even when loading fails. The missing file is never handed to the
    // picture, and only the unreadable file produces an error.
    for (const std::string &name : {bad, std::string("/no/such/file.png")}) {
        Edit(LastIndex(), [&](TFormProps &F) {
            F.Edit7->setText(QString::fromStdString(name));
            PressOK(F);
        });
        EXPECT_EQ(block.Text, name);
    }
    EXPECT_EQ(picture.Loaded, (Lines{good, bad}));
    const std::string error = "error: Не удалось прочитать картинку \"" + bad + "\"";
    // The unreadable file is reported once, not once for each opening.
    EXPECT_EQ(std::count(Dialogs.Shown.begin(), Dialogs.Shown.end(), error), 1);
}

TEST_F(Props, ScriptCheckShowsValuesBeforeAndAfter)
{
    TBDiagObject &block = Add(bkCalculation, "Счёт");
    Edit(LastIndex(), [](TFormProps &F) {
        F.Memo3->setPlainText("старое");
        F.Memo2->clear();
        // With an empty script the check leaves the result memo untouched.
        F.Button2->click(); // nothing to check
        EXPECT_EQ(Text(F.Memo3), "старое");
        F.Memo2->setPlainText("c = a * 10\nb = c + 1");
        F.Button2->click();
        PressCancel(F);
    });
    // Names are listed in order of first use. Project variables get a leading underscore and a new
    // name starts at 0: c=a*10 gives 20 and b=c+1 gives 21.
    EXPECT_EQ(MemoLines(FormProps->Memo3), (Lines{"ДО:", "c=0", "_a=2", "_b=5", "ПОСЛЕ:", "c=20", "_a=2", "_b=21",
                                                   "Проверено 2 строк. Успешно!"}));
    // The check runs on copies, so the project's b is still 5 and Cancel stores no script.
    EXPECT_EQ(GetVariableValue("b"), 5);
    EXPECT_TRUE(block.IntStr.empty());
}

TEST_F(Props, ScriptCheckListsRussianNamesAsWritten)
{
    AddVariable("уровень", 0, "", 10);
    AddVariable("Т1", 0, "", 5);
    Add(bkCalculation, "Счёт");
    Edit(LastIndex(), [](TFormProps &F) {
        F.Memo2->setPlainText("уровень = уровень + 1\nx = Т1 * 2");
        F.Button2->click();
        PressCancel(F);
    });
    // Cyrillic names come out unchanged. уровень and Т1 are project variables and get the
    // underscore, while x is new.
    EXPECT_EQ(MemoLines(FormProps->Memo3),
              (Lines{"ДО:", "_уровень=10", "x=0", "_Т1=5", "ПОСЛЕ:", "_уровень=11", "x=10", "_Т1=5",
                     "Проверено 2 строк. Успешно!"}));
    EXPECT_EQ(GetVariableValue("уровень"), 10);
}

TEST_F(Props, ScriptCheckEndsWithTheCompilersReportOfMistakes)
{
    Add(bkCalculation, "Счёт");
    const struct {
        const char *Source;
        const char *Report;
    } cases[] = {
        {"b =", " Строка 0: Нет выражения |Проверено 1 строк. Есть ошибки!"},
        {"a = 1\nb =\nc = 2", " Строка 1: Нет выражения |Проверено 3 строк. Есть ошибки!"},
    };
    for (const auto &c : cases) {
        Edit(LastIndex(), [&](TFormProps &F) {
            F.Memo2->setPlainText(QString::fromUtf8(c.Source));
            F.Button2->click();
            PressCancel(F);
        });
        const Lines shown = MemoLines(FormProps->Memo3);
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown.back(), c.Report) << c.Source;
        // A failing script still prints the values after the check.
        EXPECT_NE(std::find(shown.begin(), shown.end(), "ПОСЛЕ:"), shown.end()) << c.Source;
    }
}

TEST_F(Props, MemoLinesRoundTrip)
{
    QPlainTextEdit memo;
    // An empty list and a single empty line must stay distinct, and so must trailing or leading
    // empty lines.
    for (const Lines &lines : {Lines{}, Lines{""}, Lines{"a"}, Lines{"a", ""}, Lines{"", "b"}, Lines{"a", "b"}}) {
        SetMemoLines(&memo, lines);
        EXPECT_EQ(MemoLines(&memo), lines);
    }
    memo.setPlainText("typed\n");
    // A trailing newline the user typed does not add an empty last line.
    EXPECT_EQ(MemoLines(&memo), Lines{"typed"});
}

TEST_F(Props, ACaptionAndADocumentWithMarkupAreShownAsTyped)
{
    TBDiagObject &block = Add(bkMessage, "<b>boss</b>");
    block.URLpath = "/data/<i>plan</i>";
    block.URLext = "pdf";
    Edit(LastIndex(), [](TFormProps &F) {
        // Label44 shows the link as plain text joined with its extension. No label on the form is
        // taken as rich text.
        EXPECT_EQ(F.Label44->text().toStdString(), "/data/<i>plan</i>.pdf");
        EXPECT_TRUE(LabelsTakenForMarkup(F).empty());
        PressCancel(F);
    });
}

} // namespace
