#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FakeDialogs.h"
#include "PlainText.h"
#include "OPCUA.h"
#include "TestDiagram.h"
#include "TestLocale.h"
#include "TestOpcUaServer.h"
#include "fInput.h"
#include "fMain.h"
#include "fMessage.h"
#include "fOutput.h"
#include "fTimer.h"
#include "uBDiag.h"
#include "uConn.h"
#include "uImageWidget.h"
#include "uKDSCore.h"
#include "uLogFiles.h"
#include "uProjectFile.h"
#include "uRunEngine.h"
#include "uToolWindow.h"

using Lines = std::vector<std::string>;

namespace {

std::string Text(const QLabel *L) { return L->text().toStdString(); }

// The title bar's close button and Alt+F4 reach a window as the window
// system's close; true when the window accepted it.
bool CloseFromTheWindowManager(QWidget &Window) { return Window.windowHandle()->close(); }

// The main window with the four run-time windows, as the program has them,
// and a diagram: start -> one block -> end, one step per tick.
class RunWindows : public ::testing::Test {
public:
    TFakeDialogs Dialogs;
    TFormMain Main;
    TFormInput Input;
    TFormOutput Output;
    TFormMessage Message;
    TFormTimer Timer;
    TBDiag *D = nullptr;

    const TMillisecondClock SavedClock = RunWindowClock;
    const TKeyboardElsewhere SavedKeyboardCheck = KeyboardWithAnotherProgram;
    const TStartDetached SavedStartDetached = StartDetached;
    const int SavedDoubleClickInterval = QGuiApplication::styleHints()->mouseDoubleClickInterval();

    void SetUp() override
    {
        FormMain = &Main;
        FormInput = &Input;
        FormOutput = &Output;
        FormMessage = &Message;
        FormTimer = &Timer;
        D = CurDiagram;
        BlockDelay = 100;
        // The program has the keyboard, whatever window the offscreen
        // platform happens to have left active.
        KeyboardWithAnotherProgram = [] { return false; };
    }
    void TearDown() override
    {
        FreeProject();
        FormMain = nullptr;
        FormInput = nullptr;
        FormOutput = nullptr;
        FormMessage = nullptr;
        FormTimer = nullptr;
        RunWindowClock = SavedClock;
        KeyboardWithAnotherProgram = SavedKeyboardCheck;
        StartDetached = SavedStartDetached;
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(SavedDoubleClickInterval);
    }

    TBDiagObject &Block(int32_t Kind, const Lines &IntStr = {}) { return AddTestBlock(*D, Kind, IntStr); }
    void Connect(int32_t From, int32_t FromConnector, int32_t To) { AddTestLink(*D, From, FromConnector, To); }
    // start -> Kind -> end; gives the middle block.
    TBDiagObject &Chain(int32_t Kind, const Lines &IntStr = {}) { return AddTestChain(*D, Kind, IntStr); }
    void Ticks(int N)
    {
        for (int I = 0; I < N; ++I)
            ProjectTick();
    }
    Lines Trace() const
    {
        Lines L;
        const QString All = Main.Memo1->toPlainText();
        if (!All.isEmpty())
            for (const QString &Line : All.split('\n'))
                L.push_back(Line.toStdString());
        return L;
    }
    // The run goes on to its end within a few ticks, or stays where it waits.
    bool RunEnds()
    {
        Ticks(10);
        return D->EditState == esStopped && Trace().back() == "STOP";
    }
    // The run-time windows' clock stands at Now, which the test moves, and
    // the double-click interval is 250 ms.
    int64_t Now = 1000;
    void UseTestClock()
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(250);
        RunWindowClock = [this] { return Now; };
    }
    // Every block leads on to the next by its connector 1.
    void LinkInARow()
    {
        for (int32_t I = 0; I + 1 < D->ObjectsInUse(); ++I)
            Connect(I, 1, I + 1);
    }
    // The input window (one row, "a") has just taken the keyboard, the
    // double-click interval counted from Now: Enter at its end is held back,
    // then "5" and Enter store 5 and answer it.
    void ExpectInputTookTheKeyboardNow()
    {
        EXPECT_EQ(QApplication::activeWindow(), &Input);
        ASSERT_EQ(QApplication::focusWidget(), Input.StringGrid1);
        Now += 249;
        QTest::keyClick(Input.StringGrid1, Qt::Key_Return);
        EXPECT_TRUE(Input.isVisible());
        Now += 1;
        QTest::keyClicks(QApplication::focusWidget(), "5");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(Input.isVisible());
        EXPECT_EQ(GetVariableValue("a"), 5);
    }
    void SetCell(int Row, int Column, const char *Value)
    {
        Input.StringGrid1->item(Row, Column)->setText(QString::fromUtf8(Value));
    }
};

} // namespace

TEST_F(RunWindows, WindowsAreCreatedHiddenWithTheirTexts)
{
    EXPECT_FALSE(Input.isVisible());
    EXPECT_EQ(Input.windowTitle().toStdString(), "Ввод");
    ASSERT_EQ(Input.StringGrid1->columnCount(), 3);
    EXPECT_EQ(Input.StringGrid1->horizontalHeaderItem(0)->text().toStdString(), "Переменная");
    EXPECT_EQ(Input.StringGrid1->horizontalHeaderItem(1)->text().toStdString(), "Значение");
    EXPECT_EQ(Input.StringGrid1->horizontalHeaderItem(2)->text().toStdString(), "Комментарий");
    EXPECT_EQ(Output.windowTitle().toStdString(), "Вывод");
    EXPECT_EQ(Timer.windowTitle().toStdString(), "Отсчет времени");
    for (QPushButton *B : {Input.BitBtn1, Output.BitBtn1, Message.BitBtn1}) {
        EXPECT_EQ(B->text().toStdString(), "Далее");
        EXPECT_TRUE(B->isDefault());
    }
    for (QLabel *L : {(QLabel *)Input.Label1, (QLabel *)Output.Label1, (QLabel *)Message.Label2})
        EXPECT_EQ(Text(L), "Ссылка");
    EXPECT_EQ(Text(Message.Label1), "Осталось");
    EXPECT_EQ(Text(Timer.Label1), "Осталось");
    EXPECT_TRUE(Message.Timer1->isActive());
    EXPECT_TRUE(Timer.Timer1->isActive());
    EXPECT_EQ(Message.Timer1->interval(), 1000);
    EXPECT_FALSE(Message.Counting || Timer.Counting || Message.WaitFeedback);
    for (QWidget *W : {(QWidget *)&Input, (QWidget *)&Output, (QWidget *)&Message, (QWidget *)&Timer}) {
        EXPECT_TRUE(W->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_FALSE(W->isModal());
    }
}

TEST_F(RunWindows, InputWindowStoresEveryRowOnNextAndTheRunGoesOn)
{
    AddVariable("a", 0, "", 1.5);
    AddVariable("b", 0, "", 2);
    AddVariable("c", 0, "", 3);
    Chain(bkInput, {"a", "b", "c"});
    RunProgram();
    Ticks(1);
    ASSERT_TRUE(Input.isVisible());
    ASSERT_EQ(Input.StringGrid1->rowCount(), 3);
    EXPECT_EQ(Input.StringGrid1->item(0, 0)->text().toStdString(), "a");
    EXPECT_EQ(Input.StringGrid1->item(0, 1)->text().toStdString(), "1.5");
    EXPECT_EQ(Input.StringGrid1->item(0, 2)->text().toStdString(), "No Comment");
    EXPECT_FALSE(Input.StringGrid1->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(Input.StringGrid1->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(RunEnds()); // waits for the operator

    SetCell(0, 1, "42.5");
    SetCell(1, 1, " 7 ");
    SetCell(2, 1, "-1e2");
    Input.BitBtn1->click();
    EXPECT_EQ(GetVariableValue("a"), 42.5);
    EXPECT_EQ(GetVariableValue("b"), 7);
    EXPECT_EQ(GetVariableValue("c"), -100);
    EXPECT_FALSE(Input.isVisible());
    EXPECT_TRUE(RunEnds());
    EXPECT_EQ(Trace(), (Lines{"RUN", "Input", "Start", "STOP"}));

    // A later block cuts the grid back before adding its rows.
    FormInput->SetRows({{"z", "1", "No Comment"}});
    EXPECT_EQ(Input.StringGrid1->rowCount(), 1);
}

// A value that is not one whole number is refused, however it fails: a text
// without a digit, or a typing slip whose digits the tolerant reading would
// join into another number that a later block would write to the plant. The
// refusal is an error box with OK alone, not the box of an unhandled error.
TEST_F(RunWindows, InputWindowStoresNothingWhileARowIsNoNumber)
{
    AddVariable("a", 0, "", 1);
    AddVariable("b", 0, "", 2);
    Chain(bkInput, {"a", "b"});
    RunProgram();
    Ticks(1);
    for (const char *Refused : {"E5", "abc", "-", ".", "", "  ", "--", "-,", "1/2", "1-2", "0.5.1", "2 5",
                                "\u22125", "12abc", "5%", "12.5 kg", "3e", "1e+", "1,5,", "+-1", "1e5e2", "0x10",
                                "inf", "nan", "1e999"}) {
        SCOPED_TRACE(Refused);
        Dialogs.Shown.clear();
        SetCell(0, 1, "5");
        SetCell(1, 1, Refused);
        Input.BitBtn1->click();
        EXPECT_EQ(Dialogs.Shown, (Lines{std::string("error: Значение \"") + Refused +
                                        "\" переменной \"b\" не является числом."}));
        EXPECT_EQ(GetVariableValue("a"), 1);
        EXPECT_EQ(GetVariableValue("b"), 2);
        EXPECT_TRUE(Input.isVisible());
        EXPECT_EQ(Input.StringGrid1->currentRow(), 1);
        EXPECT_FALSE(RunEnds());
    }

    SetCell(1, 1, "6");
    Input.BitBtn1->click();
    EXPECT_EQ(GetVariableValue("a"), 5);
    EXPECT_EQ(GetVariableValue("b"), 6);
    EXPECT_TRUE(RunEnds());
}

// A whole number is taken, blanks around it aside, with "." or "," whatever
// the locale, a sign and an exponent.
TEST_F(RunWindows, InputWindowTakesAWholeNumber)
{
    AddVariable("a", 0, "", 1);
    const std::pair<const char *, double> Taken[] = {
        {"-0,5", -0.5}, {"-0.5", -0.5}, {"1e5", 1e5},  {" 3.75 ", 3.75}, {"+2", 2},
        {"1,5E-3", 1.5e-3}, {"\t7\t", 7}, {".5", 0.5}, {"5.", 5}, {"2e+3", 2000}, {"007", 7}};
    for (const auto &[Text, Value] : Taken) {
        SCOPED_TRACE(Text);
        FormInput->SetRows({{"a", "1", "No Comment"}});
        SetCell(0, 1, Text);
        Input.BitBtn1->click();
        EXPECT_TRUE(Dialogs.Shown.empty());
        EXPECT_DOUBLE_EQ(GetVariableValue("a"), Value);
    }
}

// The cell shows a value with 4 significant digits: a row the operator left
// as it was keeps the variable's exact value, also one no text turns back into.
TEST_F(RunWindows, NextKeepsTheExactValueOfRowsNobodyChanged)
{
    AddVariable("a", 0, "", 12345.6);
    AddVariable("b", 0, "", std::nan(""));
    AddVariable("c", 0, "", -HUGE_VAL);
    AddVariable("d", 0, "", 0.123456);
    AddVariable("e", 0, "", 1);
    Chain(bkInput, {"a", "b", "c", "d", "e"});
    RunProgram();
    Ticks(1);
    ASSERT_TRUE(Input.isVisible());
    const std::string Shown = Input.StringGrid1->item(3, 1)->text().toStdString();
    SetCell(3, 1, "9");
    SetCell(3, 1, Shown.c_str()); // typed over with what it showed
    SetCell(4, 1, "2");
    Input.BitBtn1->click();
    EXPECT_TRUE(Dialogs.Shown.empty());
    EXPECT_EQ(GetVariableValue("a"), 12345.6);
    EXPECT_TRUE(std::isnan(GetVariableValue("b")));
    EXPECT_EQ(GetVariableValue("c"), -HUGE_VAL);
    EXPECT_EQ(GetVariableValue("d"), 0.123456);
    EXPECT_EQ(GetVariableValue("e"), 2);
    EXPECT_TRUE(RunEnds());
}

TEST_F(RunWindows, OutputWindowShowsValuesAndNextChangesNothing)
{
    AddVariable("a", 0, "", 567.891);
    Chain(bkOutput, {"a", "none"});
    RunProgram();
    Ticks(1);
    ASSERT_TRUE(Output.isVisible());
    EXPECT_EQ(Output.Memo1->toPlainText().toStdString(), "a = 567.9");
    EXPECT_FALSE(RunEnds());
    Output.Memo1->setPlainText("a = 1");
    Output.BitBtn1->click();
    EXPECT_EQ(GetVariableValue("a"), 567.891);
    EXPECT_FALSE(Output.isVisible());
    EXPECT_TRUE(RunEnds());
}

// The operator reads and types values with the decimal separator of the
// locale in force (the suite runs this under ru_RU.UTF-8 too).
TEST_F(RunWindows, LocaleSeparatorInTheInputAndOutputWindows)
{
    const QString Sep(QChar::fromLatin1(SeparatorInForce()));
    if (RussianLocaleInForce()) {
        EXPECT_EQ(Sep, ",");
    }
    AddVariable("a", 0, "", 1.5);
    Block(bkStart);
    Block(bkInput, {"a"});
    Block(bkOutput, {"a"});
    Block(bkEnd);
    Connect(0, 1, 1);
    Connect(1, 1, 2);
    Connect(2, 1, 3);
    RunProgram();
    Ticks(1);
    ASSERT_TRUE(Input.isVisible());
    EXPECT_EQ(Input.StringGrid1->item(0, 1)->text(), "1" + Sep + "5");
    SetCell(0, 1, ("567" + Sep + "891").toUtf8().constData());
    Input.BitBtn1->click();
    EXPECT_EQ(GetVariableValue("a"), 567.891);
    Ticks(2);
    ASSERT_TRUE(Output.isVisible());
    EXPECT_EQ(Output.Memo1->toPlainText(), "a = 567" + Sep + "9");
}

// Escape would hide a window the run waits for, leaving it with no step
// pending: in the run-time windows it does nothing, whichever control has the
// focus, also after it has ended a cell edit.
TEST_F(RunWindows, EscapeLeavesEveryRunTimeWindowOpenAndTheRunWaiting)
{
    AddVariable("a", 0, "", 1);
    Block(bkStart);
    Block(bkInput, {"a"});
    Block(bkOutput, {"a"});
    TBDiagObject &M = Block(bkMessage, {"Check the valve"});
    M.UseDelay = false;
    Block(bkEnd);
    LinkInARow();
    RunProgram();
    const std::vector<std::pair<TRunWindowBase *, QWidget *>> Waits = {
        {&Input, Input.StringGrid1}, {&Output, Output.Memo1}, {&Message, Message.Memo1}};
    for (const auto &[Window, Focus] : Waits) {
        SCOPED_TRACE(Window->objectName().toStdString());
        Ticks(2);
        ASSERT_TRUE(Window->isVisible());
        QApplication::setActiveWindow(Window);
        Focus->setFocus();
        if (Window == &Input) {
            Input.StringGrid1->setCurrentCell(0, 1);
            Input.StringGrid1->editItem(Input.StringGrid1->item(0, 1));
            QApplication::processEvents();
            ASSERT_NE(QApplication::focusWidget(), Input.StringGrid1); // the cell editor
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Focus, Qt::Key_Escape);
        QTest::keyClick(Window, Qt::Key_Escape);
        EXPECT_TRUE(Window->isVisible());
        Ticks(3);
        EXPECT_EQ(D->EditState, esRunning);
        EXPECT_TRUE(Window->isVisible());
        qobject_cast<QPushButton *>(Window->findChild<QPushButton *>())->click();
        EXPECT_FALSE(Window->isVisible());
    }
    EXPECT_TRUE(RunEnds());

    Timer.ShowForRun();
    QTest::keyClick(&Timer, Qt::Key_Escape);
    EXPECT_TRUE(Timer.isVisible());
}

// An operator double-clicks "Далее" and the next window appears under the
// pointer within the double-click time: the second click, or a second Enter,
// must not answer it unread. For the toolkit's double-click interval after a
// window appears its controls take no click and no key, and it takes no Enter;
// then it answers as before. Each showing counts from its own appearance.
TEST_F(RunWindows, ARunWindowTakesNoClickNorEnterWithinTheDoubleClickIntervalAfterItAppears)
{
    UseTestClock();
    std::vector<std::vector<std::string>> Opened;
    StartDetached = [&](const std::vector<std::string> &Args) { Opened.push_back(Args); };
    AddVariable("a", 0, "", 1);
    Block(bkStart);
    for (int32_t Kind : {bkInput, bkInput, bkOutput, bkMessage}) {
        TBDiagObject &B = Block(Kind, {"a"});
        B.UseDelay = false;
        B.URLpath = "/docs/pump";
    }
    Block(bkEnd);
    LinkInARow();
    const struct {
        TRunWindowBase *Window;
        QPushButton *Next;
        TLinkLabel *Link;
        QWidget *Focus;
        bool EnterAnswers; // else a click on "Далее"
    } Waits[] = {{&Input, Input.BitBtn1, Input.Label1, Input.StringGrid1, true},
                 {&Input, Input.BitBtn1, Input.Label1, Input.StringGrid1, false},
                 {&Output, Output.BitBtn1, Output.Label1, &Output, true},
                 {&Message, Message.BitBtn1, Message.Label2, &Message, false}};
    RunProgram();
    for (const auto &W : Waits) {
        SCOPED_TRACE(W.Window->objectName().toStdString() + " at " + std::to_string(Now));
        Ticks(2);
        ASSERT_TRUE(W.Window->isVisible());
        const int64_t Appeared = Now;
        const Lines Before = Trace();
        for (int64_t Later : {0, 100, 249}) {
            Now = Appeared + Later;
            QTest::mouseClick(W.Next, Qt::LeftButton);
            QTest::mouseDClick(W.Next, Qt::LeftButton);
            QTest::mouseClick(W.Link, Qt::LeftButton);
            for (Qt::Key Key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
                QTest::keyClick(W.Next, Key);
            for (Qt::Key Key : {Qt::Key_Return, Qt::Key_Enter}) {
                QTest::keyClick(W.Focus, Key);
                QTest::keyClick(W.Window, Key);
            }
            EXPECT_TRUE(W.Window->isVisible()) << Later;
        }
        Ticks(3);
        EXPECT_EQ(Trace(), Before);
        EXPECT_TRUE(Opened.empty());

        Now = Appeared + 250;
        QTest::mouseClick(W.Link, Qt::LeftButton);
        EXPECT_EQ(Opened.size(), 1u);
        Opened.clear();
        if (W.EnterAnswers)
            QTest::keyClick(W.Focus, Qt::Key_Return);
        else
            QTest::mouseClick(W.Next, Qt::LeftButton);
        EXPECT_FALSE(W.Window->isVisible());
    }
    EXPECT_TRUE(RunEnds());

    // On the program's own clock the interval runs out as well.
    RunWindowClock = SavedClock;
    Output.SetLines({"a = 1"});
    Output.ShowForRun();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QTest::mouseClick(Output.BitBtn1, Qt::LeftButton);
            return !Output.isVisible();
        },
        10000));
}

// The title bar's close button and Alt+F4 would hide a window whose "Далее"
// alone ends the run's wait, and the run would wait on nothing: the window
// stays open and waiting, as it does for Escape. A window whose own countdown
// ends the wait is hidden, and the countdown resumes the run.
TEST_F(RunWindows, TheWindowManagersCloseHidesOnlyAWindowWhoseCountdownEndsTheWait)
{
    AddVariable("a", 0, "", 1);
    Block(bkStart);
    Block(bkInput, {"a"});
    Block(bkOutput, {"a"});
    Block(bkMessage, {"Check the valve"}).UseDelay = false;
    Block(bkEnd);
    LinkInARow();
    RunProgram();
    const std::pair<TRunWindowBase *, QPushButton *> Waits[] = {
        {&Input, Input.BitBtn1}, {&Output, Output.BitBtn1}, {&Message, Message.BitBtn1}};
    for (const auto &[Window, Next] : Waits) {
        SCOPED_TRACE(Window->objectName().toStdString());
        Ticks(2);
        ASSERT_TRUE(Window->isVisible());
        const Lines Before = Trace();
        EXPECT_FALSE(CloseFromTheWindowManager(*Window));
        EXPECT_TRUE(Window->isVisible());
        Ticks(3);
        EXPECT_EQ(Trace(), Before);
        EXPECT_EQ(D->EditState, esRunning);
        Next->click();
    }
    EXPECT_TRUE(RunEnds());

    const struct {
        int32_t Kind;
        TRunWindowBase *Window;
        std::function<void()> Tick;
    } Countdowns[] = {{bkMessage, &Message, [this] { Message.Timer1Timer(); }},
                      {bkDelay, &Timer, [this] { Timer.Timer1Timer(); }}};
    for (const auto &C : Countdowns) {
        D->Clear();
        TBDiagObject &B = Chain(C.Kind, {"Wait"});
        B.UseDelay = true;
        B.Delay = 1;
        RunProgram();
        Ticks(1);
        ASSERT_TRUE(C.Window->isVisible()) << C.Kind;
        EXPECT_TRUE(CloseFromTheWindowManager(*C.Window)) << C.Kind;
        EXPECT_FALSE(C.Window->isVisible()) << C.Kind;
        EXPECT_FALSE(RunEnds()) << C.Kind;
        C.Tick();
        C.Tick();
        EXPECT_TRUE(RunEnds()) << C.Kind;
    }

    // A countdown left running by a stopped run does not end the wait of the
    // message window shown again without one: that window stays.
    D->Clear();
    TBDiagObject &M = Chain(bkMessage, {"Wait"});
    M.UseDelay = true;
    M.Delay = 5;
    RunProgram();
    Ticks(1);
    StopProgram();
    M.UseDelay = false;
    RunProgram();
    Ticks(1);
    ASSERT_TRUE(Message.Counting);
    EXPECT_FALSE(CloseFromTheWindowManager(Message));
    EXPECT_TRUE(Message.isVisible());
    Message.BitBtn1->click();
    EXPECT_TRUE(RunEnds());
}

TEST_F(RunWindows, MessageCountdownTicksDownAndResumes)
{
    TBDiagObject &M = Chain(bkMessage, {"Pump 1", "is running"});
    M.UseDelay = true;
    M.Delay = 2;
    M.Typ2 = 0;
    RunProgram();
    Ticks(1);
    ASSERT_TRUE(Message.isVisible());
    EXPECT_EQ(Message.windowTitle().toStdString(), "Системное сообщение");
    EXPECT_EQ(Message.Memo1->toPlainText().toStdString(), "Pump 1\nis running");
    EXPECT_EQ(Text(Message.Label1), "");
    EXPECT_TRUE(Message.Counting);
    EXPECT_EQ(Message.Seconds, 2);

    for (const char *Label : {"Осталось 2 сек", "Осталось 1 сек"}) {
        Message.Timer1Timer();
        EXPECT_EQ(Text(Message.Label1), Label);
        EXPECT_TRUE(Message.isVisible());
        EXPECT_FALSE(RunEnds());
    }
    Message.Timer1Timer();
    EXPECT_EQ(Text(Message.Label1), "Осталось 0 сек");
    EXPECT_FALSE(Message.isVisible());
    EXPECT_FALSE(Message.Counting);
    EXPECT_EQ(Message.Seconds, 0);
    EXPECT_EQ(Message.Elapsed, 0);
    EXPECT_TRUE(RunEnds());

    // Without a countdown the ticks change nothing.
    Message.Timer1Timer();
    EXPECT_EQ(Text(Message.Label1), "Осталось 0 сек");
}

TEST_F(RunWindows, MessageWithoutCountdownWaitsForNext)
{
    TBDiagObject &M = Chain(bkMessage, {"Check the valve"});
    M.UseDelay = true;
    M.Delay = 0;
    RunProgram();
    Ticks(1);
    EXPECT_EQ(Message.windowTitle().toStdString(), "Аварийное сообщение");
    for (int I = 0; I < 5; ++I)
        Message.Timer1Timer();
    EXPECT_EQ(Text(Message.Label1), "");
    EXPECT_FALSE(RunEnds());
    Message.BitBtn1->click();
    EXPECT_FALSE(Message.isVisible());
    EXPECT_TRUE(RunEnds());
}

TEST_F(RunWindows, FeedbackWaitReadsTheTagWhenTheCountdownRunsOut)
{
    // The wait is the run's: the window is shown for it.
    Chain(bkMessage, {"Open"}).UseDelay = false;
    RunProgram();
    Ticks(1);
    ASSERT_TRUE(Message.isVisible());
    // A server name that no entry has reads as an empty text.
    Message.StartFeedbackWait("nowhere", "ns=1;s=Valve", "1", 1);
    Message.Timer1Timer();
    EXPECT_EQ(Text(Message.Label1), "Осталось 1 сек");
    Message.Timer1Timer(); // runs out: reads "", not "1", and counts again
    EXPECT_TRUE(Message.Counting);
    EXPECT_EQ(Message.Elapsed, 0);
    Message.Timer1Timer();
    EXPECT_EQ(Text(Message.Label1), "Осталось 1 сек");

    // With a delay of 0 or below the tag is read at every tick; the countdown shows 0.
    for (int32_t Delay : {0, -2}) {
        Message.StartFeedbackWait("nowhere", "ns=1;s=Valve", "1", Delay);
        for (int I = 0; I < 3; ++I) {
            Message.Timer1Timer();
            EXPECT_EQ(Text(Message.Label1), "Осталось 0 сек") << Delay;
            EXPECT_EQ(Message.Elapsed, 0) << Delay; // read, differed, counts again
            EXPECT_TRUE(Message.Counting) << Delay;
        }
    }

    // An expected empty text matches at once; "Далее" during a wait ends it too.
    Message.StartFeedbackWait("nowhere", "ns=1;s=Valve", "", 0);
    Message.Timer1Timer();
    EXPECT_FALSE(Message.Counting);
    EXPECT_FALSE(Message.WaitFeedback);
    Message.StartFeedbackWait("nowhere", "ns=1;s=Valve", "1", 0);
    Message.BitBtn1Click();
    EXPECT_FALSE(Message.Counting);
}

TEST_F(RunWindows, AFailingFeedbackReadIsReportedOncePerWaitAndNeverResumes)
{
    AddServerDA("DA1", "Server.1", "127.0.0.1", 0, 1000); // no OPC DA here: every read fails
    TBDiagObject &M = Chain(bkMessage, {"Open"});
    M.UseDelay = false;
    RunProgram();
    Ticks(1);
    Message.StartFeedbackWait("DA1", "Tag1", "1", 0);
    for (int I = 0; I < 4; ++I)
        Message.Timer1Timer(); // reads, fails, and reads again at every tick
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].rfind("report: ", 0), 0u) << Dialogs.Shown[0];
    // Below the error's own text, where the valve's feedback was read.
    EXPECT_NE(Dialogs.Shown[0].find("\nСервер \"DA1\" (Server.1, 127.0.0.1), тег \"Tag1\""), std::string::npos)
        << Dialogs.Shown[0];
    EXPECT_EQ(Text(Message.Label1), "Осталось 0 сек, ошибка чтения");
    EXPECT_TRUE(Message.Counting);
    EXPECT_TRUE(Message.isVisible());
    EXPECT_FALSE(RunEnds());

    // A new wait reports its own first failure.
    Message.StartFeedbackWait("DA1", "Tag1", "1", 0);
    Message.Timer1Timer();
    Message.Timer1Timer();
    EXPECT_EQ(Dialogs.Shown.size(), 2u);
    Message.BitBtn1->click();
    EXPECT_TRUE(RunEnds());
}

TEST_F(RunWindows, NextWorksWhileTheReportOfAFailedReadIsOpenBesideTheWindow)
{
    TDialogs Real;
    SetDialogs(&Real);
    AddServerDA("DA1", "Server.1", "127.0.0.1", 0, 1000);
    Chain(bkMessage, {"Open"}).UseDelay = false;
    RunProgram();
    Ticks(1);
    Message.StartFeedbackWait("DA1", "Tag1", "1", 0);
    Message.Timer1Timer();
    auto *Report = Message.findChild<QMessageBox *>();
    ASSERT_NE(Report, nullptr);
    EXPECT_TRUE(Report->isVisible());
    EXPECT_EQ(Report->parentWidget(), &Message);
    EXPECT_FALSE(Report->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(Report->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(Report->frameGeometry().intersects(Message.frameGeometry()));

    Message.Timer1Timer(); // fails again: no second report
    EXPECT_EQ(Message.findChildren<QMessageBox *>().size(), 1);
    Message.BitBtn1->click();
    EXPECT_TRUE(RunEnds());
    Report->close();
    SetDialogs(&Dialogs);
}

// A feedback read fails while the operator has a modal dialog open (the file
// dialog of Open, a question): the report belongs to the valve's window and
// stays once that dialog has closed and gone. Owned by the dialog, it would
// go with it unread, and a wait reports its failure only once.
TEST_F(RunWindows, TheReportOfAFailedReadOutlivesADialogOpenMeanwhile)
{
    TDialogs Real;
    SetDialogs(&Real);
    AddServerDA("DA1", "Server.1", "127.0.0.1", 0, 1000); // no OPC DA here: every read fails
    Chain(bkMessage, {"Open"}).UseDelay = false;
    RunProgram();
    Ticks(1);
    ASSERT_TRUE(Message.isVisible());
    QPointer<QMessageBox> Report;
    {
        auto Dialog = std::make_unique<QDialog>(DialogOwner());
        Dialog->setWindowModality(Qt::ApplicationModal);
        Dialog->show();
        ASSERT_EQ(QApplication::activeModalWidget(), Dialog.get());
        Message.StartFeedbackWait("DA1", "Tag1", "1", 0);
        Message.Timer1Timer();
        for (QWidget *W : QApplication::topLevelWidgets())
            if (auto *Box = qobject_cast<QMessageBox *>(W); Box && Box->isVisible())
                Report = Box;
        ASSERT_NE(Report, nullptr);
        Dialog->hide();
    }
    ASSERT_NE(Report, nullptr);
    EXPECT_TRUE(Report->isVisible());
    EXPECT_EQ(Report->parentWidget(), &Message);
    Message.Timer1Timer(); // fails again: no second report
    EXPECT_EQ(Message.findChildren<QMessageBox *>().size(), 1);
    Report->close();
    QApplication::processEvents();
    StopProgram();
    SetDialogs(&Dialogs);
}

TEST_F(RunWindows, BoxesOpenedWhileARunWindowIsShownBelongToTheTopmostOne)
{
    TDialogs Real;
    EXPECT_NE(DialogOwner(), (QWidget *)&Message);
    TestOpcUaServer Server;
    AddServerUA("S1", Server.Url(), 500);
    AddVariable("a", 0, "", 1);
    const std::string Feedback = "ns=2;i=" + std::to_string(TestOpcUaServer::NumericId(UA_TYPES_INT32));
    Chain(bkValveFeedback, {"S1", "ns=2;s=Int32", "1", Feedback, "1"}).Delay = 1;
    RunProgram();
    Ticks(2);
    ASSERT_TRUE(Message.isVisible());
    EXPECT_EQ(DialogOwner(), &Message);

    // A real error box: above the valve window, owned by it.
    bool Checked = false;
    QTimer::singleShot(0, [&] {
        auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(Box, nullptr);
        EXPECT_EQ(Box->parentWidget(), &Message);
        EXPECT_TRUE(Box->windowFlags() & Qt::WindowStaysOnTopHint);
        Checked = true;
        Box->close();
    });
    Real.ShowErrorBox("Проверка");
    EXPECT_TRUE(Checked);

    // The window shown last is the topmost; hidden windows own nothing.
    FormInput->SetRows({{"a", "1", "No Comment"}});
    Input.ShowForRun();
    EXPECT_EQ(DialogOwner(), &Input);
    Input.hide();
    EXPECT_EQ(DialogOwner(), &Message);
    StopProgram();
    Message.hide();
    EXPECT_NE(DialogOwner(), (QWidget *)&Message);
}

// The run goes on behind a question. A run-time window it opens meanwhile,
// on top and centred on the main window, would cover the question exactly:
// it appears once the question is answered.
TEST_F(RunWindows, ARunWindowOpenedBehindAQuestionAppearsOnceItIsAnswered)
{
    TDialogs Real;
    SetDialogs(&Real);
    Main.show();
    AddVariable("a", 0, "", 1);
    Chain(bkInput, {"a"});
    RunProgram();
    auto whileAsking = [&](const std::function<void(QMessageBox &)> &Check) {
        bool Checked = false;
        QTimer::singleShot(0, [&] {
            auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(Box, nullptr);
            EXPECT_EQ(Box->text().toStdString(), "Закрыть программу?");
            Check(*Box);
            EXPECT_TRUE(Box->isVisible());
            EXPECT_EQ(QApplication::activeModalWidget(), Box);
            Checked = true;
            Box->button(QMessageBox::Cancel)->click();
        });
        EXPECT_FALSE(Main.close());
        EXPECT_TRUE(Checked);
        QApplication::processEvents();
    };
    whileAsking([&](QMessageBox &) {
        Ticks(1);
        EXPECT_EQ(Trace().back(), "Input");
        EXPECT_EQ(Input.StringGrid1->rowCount(), 1);
        EXPECT_FALSE(Input.isVisible());
    });
    ASSERT_TRUE(Input.isVisible());
    EXPECT_EQ(DialogOwner(), &Input);
    Input.BitBtn1->click();
    EXPECT_TRUE(RunEnds());

    // A window that waits behind the question has not been seen: its
    // countdown starts when it appears, so an alarm reached meanwhile is
    // never passed unread, nor a delay shortened.
    const struct {
        int32_t Kind;
        TRunWindowBase *Window;
        QLabel *Countdown;
        std::function<void()> Tick;
    } Countdowns[] = {{bkMessage, &Message, Message.Label1, [this] { Message.Timer1Timer(); }},
                      {bkDelay, &Timer, Timer.Label1, [this] { Timer.Timer1Timer(); }}};
    for (const auto &C : Countdowns) {
        SCOPED_TRACE(C.Window->objectName().toStdString());
        D->Clear();
        TBDiagObject &Note = Chain(C.Kind, {"Аварийное сообщение"});
        Note.UseDelay = true;
        Note.Delay = 1;
        RunProgram();
        std::string Shown;
        whileAsking([&](QMessageBox &) {
            Ticks(1);
            EXPECT_FALSE(C.Window->isVisible());
            Shown = Text(C.Countdown);
            for (int I = 0; I < 5; ++I)
                C.Tick();
            EXPECT_EQ(Text(C.Countdown), Shown);
        });
        ASSERT_TRUE(C.Window->isVisible());
        EXPECT_FALSE(RunEnds());
        C.Tick();
        EXPECT_TRUE(C.Window->isVisible());
        EXPECT_FALSE(RunEnds());
        C.Tick();
        EXPECT_FALSE(C.Window->isVisible());
        EXPECT_TRUE(RunEnds());
    }
    SetDialogs(&Dialogs);
}

// "Закрыть программу?" answered with OK while a run-time window waits behind
// it: the main window is gone, and the window stays unshown. Shown now, it
// would stand alone for a run that is freed, and keep the program from ending.
TEST_F(RunWindows, ARunWindowWaitingBehindTheCloseQuestionStaysUnshownOnceTheProgramCloses)
{
    TDialogs Real;
    SetDialogs(&Real);
    Main.show();
    AddVariable("a", 0, "", 1);
    Chain(bkInput, {"a"});
    RunProgram();
    bool Answered = false;
    QTimer::singleShot(0, [&] {
        auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(Box, nullptr);
        Ticks(1);
        EXPECT_EQ(Trace().back(), "Input");
        EXPECT_FALSE(Input.isVisible());
        Answered = true;
        Box->button(QMessageBox::Ok)->click();
    });
    EXPECT_TRUE(Main.close());
    EXPECT_TRUE(Answered);
    QApplication::processEvents();
    EXPECT_FALSE(Main.isVisible());
    EXPECT_FALSE(Input.isVisible());
    SetDialogs(&Dialogs);
}

// The program ends with its main window. The toolkit's quit closes every
// window and is cancelled by one that refuses; an input, output or message
// window that only "Далее" can end refuses the window manager's close. Closing
// the main window with OK therefore closes every run-time window, whatever it
// waits for, and leaves none that could keep the program running.
TEST_F(RunWindows, ClosingTheMainWindowClosesTheRunTimeWindowThatWaits)
{
    const std::pair<int32_t, TRunWindowBase *> Waits[] = {
        {bkInput, &Input}, {bkOutput, &Output}, {bkMessage, &Message}, {bkDelay, &Timer}};
    for (const auto &[Kind, Window] : Waits) {
        SCOPED_TRACE(Window->objectName().toStdString());
        AddVariable("a", 0, "", 1);
        TBDiagObject &B = Chain(Kind, {"a"});
        B.UseDelay = false;
        B.Delay = 0;
        Main.show();
        RunProgram();
        Ticks(2);
        ASSERT_TRUE(Window->isVisible());
        // Closed from within the message loop, as the operator closes it: the
        // loop must end. One still running long after is a program that
        // outlived its main window.
        bool Outlived = false;
        QTimer::singleShot(0, &Main, [&] { EXPECT_TRUE(Main.close()); });
        QTimer Guard;
        Guard.setSingleShot(true);
        QObject::connect(&Guard, &QTimer::timeout, [&] {
            Outlived = true;
            QApplication::exit(1);
        });
        Guard.start(10000);
        ASSERT_TRUE(QGuiApplication::quitOnLastWindowClosed());
        EXPECT_EQ(QApplication::exec(), 0);
        ASSERT_FALSE(Outlived);
        for (QWidget *W : std::initializer_list<QWidget *>{&Main, &Input, &Output, &Message, &Timer})
            EXPECT_FALSE(W->isVisible()) << W->objectName().toStdString();
        // The project went with the main window; the next case has its own.
        InitProject();
        D = CurDiagram;
        BlockDelay = 100;
    }
}

// A window shown for the operator to answer takes the keyboard when it
// appears, as a modeless window does not by itself: keys meant for it would
// reach the main window, where a blank presses the button clicked last
// ("Запуск" restarts the run). A number typed at the input window edits its
// first value; Enter at the output and message windows presses "Далее". Within
// the double-click interval after the window appears neither Enter nor a blank
// does anything, in the window or elsewhere.
TEST_F(RunWindows, ARunWindowTakesTheKeyboardWhenItAppears)
{
    UseTestClock();
    AddVariable("a", 1, "", 1);
    Block(bkStart);
    Block(bkInput, {"a"});
    Block(bkOutput, {"a"});
    Block(bkMessage, {"Check the valve"}).UseDelay = false;
    Block(bkDelay).Delay = 0;
    Block(bkEnd);
    LinkInARow();
    Main.show();
    const std::pair<TRunWindowBase *, QWidget *> Waits[] = {
        {&Input, Input.StringGrid1}, {&Output, Output.BitBtn1}, {&Message, Message.BitBtn1}, {&Timer, &Timer}};
    RunProgram();
    for (const auto &[Window, Focus] : Waits) {
        SCOPED_TRACE(Window->objectName().toStdString());
        QApplication::setActiveWindow(&Main);
        Main.Memo1->setFocus();
        Ticks(2);
        QApplication::processEvents();
        ASSERT_TRUE(Window->isVisible());
        EXPECT_EQ(QApplication::activeWindow(), Window);
        EXPECT_EQ(QApplication::focusWidget(), Focus);
        const Lines Before = Trace();
        Now += 249;
        for (Qt::Key Key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(QApplication::focusWidget(), Key);
        if (Window == &Input) {
            // A value cell opened at once (the second click of a double-click
            // lands on it): Enter in it is held back all the same.
            Input.StringGrid1->editItem(Input.StringGrid1->item(0, 1));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        Ticks(3);
        EXPECT_EQ(Trace(), Before);
        EXPECT_TRUE(Window->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), Focus);
        Now += 1;
        if (Window == &Input) {
            EXPECT_EQ(Input.StringGrid1->currentRow(), 0);
            EXPECT_EQ(Input.StringGrid1->currentColumn(), 1);
            // "5" edits the value; Enter keeps it and presses "Далее".
            QTest::keyClicks(QApplication::focusWidget(), "5");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QApplication::processEvents();
            EXPECT_EQ(Input.StringGrid1->item(0, 1)->text().toStdString(), "5");
        } else if (Window != &Timer) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        EXPECT_EQ(Window != &Timer, !Window->isVisible());
    }
    EXPECT_EQ(GetVariableValue("a"), 5);
    StopProgram();
}

// The operator starts a run with a click on "Запуск", answers an output
// window with a blank and types a second blank out of habit before the next
// window appears: it reaches the main window, whose buttons take no key. The
// run is not started again, and the next window still waits for its answer.
TEST_F(RunWindows, ABlankTypedAfterAnsweringAWindowRestartsNoRun)
{
    UseTestClock();
    AddVariable("a", 0, "", 1);
    Block(bkStart);
    Block(bkOutput, {"a"});
    Block(bkOutput, {"a"});
    Block(bkEnd);
    LinkInARow();
    Main.show();
    QApplication::setActiveWindow(&Main);
    QTest::mouseClick(Main.BitBtn7, Qt::LeftButton);
    Ticks(2);
    QApplication::processEvents();
    ASSERT_TRUE(Output.isVisible());
    Now += 1000;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_FALSE(Output.isVisible());
    // The window manager gives the keyboard back to the main window.
    QApplication::setActiveWindow(&Main);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &Main, Qt::Key_Space);
    Ticks(2);
    ASSERT_TRUE(Output.isVisible());
    const Lines L = Trace();
    EXPECT_EQ(std::count(L.begin(), L.end(), "RUN"), 1);
    EXPECT_EQ(std::count(L.begin(), L.end(), "Output"), 2);
    Output.BitBtn1->click();
    EXPECT_TRUE(RunEnds());
}

// A held or stuck Enter is repeated by the keyboard: it answers the window it
// was pressed for, and no window after it, wherever it lands in the window.
// Only a fresh press answers.
TEST_F(RunWindows, AKeyTheKeyboardRepeatsAnswersNoRunWindow)
{
    UseTestClock();
    AddVariable("a", 0, "", 1);
    Block(bkStart);
    Block(bkInput, {"a"});
    Block(bkOutput, {"a"});
    Block(bkMessage, {"Check the valve"}).UseDelay = false;
    Block(bkEnd);
    LinkInARow();
    auto repeated = [](QWidget *Target, Qt::Key Key) {
        const QString Text = Key == Qt::Key_Space ? " " : "\r";
        QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier, Text, true);
        QApplication::sendEvent(Target, &Press);
        QKeyEvent Release(QEvent::KeyRelease, Key, Qt::NoModifier, Text, true);
        QApplication::sendEvent(Target, &Release);
    };
    Main.show();
    const std::pair<TRunWindowBase *, QWidget *> Waits[] = {
        {&Input, Input.StringGrid1}, {&Output, Output.BitBtn1}, {&Message, Message.BitBtn1}};
    RunProgram();
    for (const auto &[Window, Focus] : Waits) {
        SCOPED_TRACE(Window->objectName().toStdString());
        Ticks(2);
        QApplication::processEvents();
        ASSERT_TRUE(Window->isVisible());
        ASSERT_EQ(QApplication::focusWidget(), Focus);
        Now += 1000;
        const Lines Before = Trace();
        for (Qt::Key Key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            repeated(Focus, Key);
            repeated(Window, Key);
        }
        ASSERT_TRUE(Window->isVisible());
        if (Window == &Input) {
            Input.StringGrid1->editItem(Input.StringGrid1->item(0, 1));
            repeated(QApplication::focusWidget(), Qt::Key_Return);
        }
        Ticks(3);
        EXPECT_EQ(Trace(), Before);
        ASSERT_TRUE(Window->isVisible());
        // A fresh press reaches what has the focus: the value cell left open.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(Window->isVisible());
    }
    EXPECT_TRUE(RunEnds());
}

// The run reaches an input window while the operator types in another
// program: the window appears without the keyboard and waits, taking nothing
// typed or clicked meanwhile. When he comes back to the program, whichever of
// its windows he activates, the window takes the keyboard, the double-click
// interval counted from then. The next window, shown while the program has
// the keyboard, takes it at once.
TEST_F(RunWindows, ARunWindowThatAppearsWhileAnotherProgramHasTheKeyboardWaitsForTheOperator)
{
    UseTestClock();
    bool Elsewhere = true;
    KeyboardWithAnotherProgram = [&] { return Elsewhere; };
    AddVariable("a", 0, "", 1);
    Block(bkStart);
    Block(bkInput, {"a"});
    Block(bkOutput, {"a"});
    Block(bkEnd);
    LinkInARow();
    Main.show();
    RunProgram();
    Ticks(2);
    QApplication::processEvents();
    ASSERT_TRUE(Input.isVisible());
    const Lines Before = Trace();
    Now += 5000;
    QTest::keyClicks(Input.StringGrid1, "4");
    QTest::keyClick(Input.StringGrid1, Qt::Key_Return);
    QTest::mouseClick(Input.BitBtn1, Qt::LeftButton);
    Ticks(3);
    EXPECT_EQ(Trace(), Before);
    EXPECT_TRUE(Input.isVisible());
    EXPECT_EQ(Input.StringGrid1->item(0, 1)->text().toStdString(), "1");

    Elsewhere = false;
    QApplication::setActiveWindow(&Main);
    QApplication::processEvents();
    ExpectInputTookTheKeyboardNow();

    QApplication::setActiveWindow(&Main);
    Ticks(2);
    QApplication::processEvents();
    ASSERT_TRUE(Output.isVisible());
    EXPECT_EQ(QApplication::activeWindow(), &Output);
    EXPECT_EQ(QApplication::focusWidget(), Output.BitBtn1);
    StopProgram();
}

// "Закрыть программу?" answered with Cancel while an input window waits: the
// keyboard goes back to that window, the double-click interval counted from
// then, whichever window the question was asked from.
TEST_F(RunWindows, AQuestionClosedWhileARunWindowWaitsGivesItTheKeyboardBack)
{
    TDialogs Real;
    SetDialogs(&Real);
    UseTestClock();
    AddVariable("a", 0, "", 1);
    Chain(bkInput, {"a"});
    Main.show();
    RunProgram();
    Ticks(1);
    QApplication::processEvents();
    ASSERT_TRUE(Input.isVisible());
    Now += 5000;
    QApplication::setActiveWindow(&Main);
    Main.Memo1->setFocus();
    QTimer::singleShot(0, [&] {
        auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(Box, nullptr);
        QApplication::setActiveWindow(Box);
        Box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_FALSE(Main.close());
    QApplication::processEvents();
    ExpectInputTookTheKeyboardNow();
    EXPECT_TRUE(RunEnds());
    SetDialogs(&Dialogs);
}

namespace {

// Key events as X delivers them, stamped with the server's time. A key held
// down comes as a release and a press of the same moment; the toolkit flags
// the press as a repeat only when it sees both at once, so neither carries
// the flag here.
void SendKey(QWidget *Target, QEvent::Type Type, Qt::Key Key, ulong Timestamp)
{
    const QString Text = Key == Qt::Key_Space ? " " : Key == Qt::Key_Return ? "\r" : QString(QChar(Key));
    QKeyEvent Event(Type, Key, Qt::NoModifier, Text);
    Event.setTimestamp(Timestamp);
    QApplication::sendEvent(Target, &Event);
}

// Where the keyboard is: the control with the focus, else the active window,
// else (the activation not yet through) the main window.
QWidget *KeyboardTarget()
{
    if (QWidget *Focus = QApplication::focusWidget())
        return Focus;
    return QApplication::activeWindow() ? QApplication::activeWindow() : FormMain;
}

void RepeatedByX(Qt::Key Key, ulong Timestamp)
{
    ASSERT_NE(KeyboardTarget(), nullptr);
    SendKey(KeyboardTarget(), QEvent::KeyRelease, Key, Timestamp);
    SendKey(KeyboardTarget(), QEvent::KeyPress, Key, Timestamp);
}

} // namespace

// Enter or a blank held down over a row of windows answers the window it was
// first pressed in and none after it, though X's repeats carry no repeat
// flag; a held blank leaves the next input window's value as it was, and a
// digit held from the window before types nothing into it.
TEST_F(RunWindows, AKeyHeldDownAnswersAtMostTheWindowItWasFirstPressedIn)
{
    UseTestClock();
    AddVariable("a", 0, "", 1);
    Block(bkStart);
    const std::pair<TRunWindowBase *, Qt::Key> Row[] = {
        {&Output, Qt::Key_Return}, {&Output, Qt::Key_Space},  {&Input, Qt::Key_Return},
        {&Message, Qt::Key_Return}, {&Input, Qt::Key_4},       {&Output, Qt::Key_Space}};
    for (const auto &[Window, Key] : Row)
        Block(Window == &Input ? bkInput : Window == &Output ? bkOutput : bkMessage, {"a"}).UseDelay = false;
    Block(bkEnd);
    LinkInARow();
    Main.show();
    RunProgram();
    Ticks(2);
    ulong Time = 100000;
    for (size_t I = 0; I < std::size(Row); ++I) {
        const auto &[Window, Key] = Row[I];
        SCOPED_TRACE(Window->objectName().toStdString() + " " + std::to_string(I));
        QApplication::processEvents();
        ASSERT_TRUE(Window->isVisible());
        ASSERT_EQ(QApplication::activeWindow(), Window);
        Now += 1000;
        if (Key == Qt::Key_4) {
            // Typed into the value and answered with a fresh Enter; the digit
            // stays held down.
            SendKey(KeyboardTarget(), QEvent::KeyPress, Key, Time += 100);
            SendKey(KeyboardTarget(), QEvent::KeyPress, Qt::Key_Return, Time += 100);
            SendKey(KeyboardTarget(), QEvent::KeyRelease, Qt::Key_Return, Time += 100);
            EXPECT_EQ(GetVariableValue("a"), 4);
        } else {
            SendKey(KeyboardTarget(), QEvent::KeyPress, Key, Time += 100);
        }
        for (int Repeat = 0; Repeat < 3; ++Repeat)
            RepeatedByX(Key, Time += 33);
        EXPECT_FALSE(Window->isVisible());
        const size_t TraceBefore = Trace().size();
        Ticks(2);
        QApplication::processEvents();
        if (I + 1 == std::size(Row)) {
            EXPECT_TRUE(RunEnds());
            break;
        }
        TRunWindowBase *Next = Row[I + 1].first;
        ASSERT_TRUE(Next->isVisible());
        Now += 1000;
        const Lines Shown = Trace();
        for (int Repeat = 0; Repeat < 20; ++Repeat)
            RepeatedByX(Key, Time += 33);
        Ticks(3);
        EXPECT_EQ(Trace(), Shown);
        EXPECT_EQ(Trace().size(), TraceBefore + 1);
        EXPECT_TRUE(Next->isVisible());
        if (Next == &Input) {
            EXPECT_EQ(QApplication::focusWidget(), Input.StringGrid1) << "no value cell opened";
            EXPECT_EQ(Input.StringGrid1->item(0, 1)->text(), QString::number(GetVariableValue("a")));
        }
        SendKey(KeyboardTarget(), QEvent::KeyRelease, Key, Time += 100);
    }
}

// The operator answers a window with Enter, a blank or a click: the keyboard
// stays in the program, with the main window until the next window takes it,
// never left for the desktop to give to another program.
TEST_F(RunWindows, AnAnswerLeavesTheKeyboardInTheProgram)
{
    UseTestClock();
    AddVariable("a", 0, "", 1);
    Block(bkStart);
    for (int I = 0; I < 4; ++I)
        Block(bkOutput, {"a"});
    Block(bkEnd);
    LinkInARow();
    Main.show();
    RunProgram();
    const std::pair<const char *, std::function<void()>> Answers[] = {
        {"Enter", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
        {"blank", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); }},
        {"click", [this] { QTest::mouseClick(Output.BitBtn1, Qt::LeftButton); }}};
    for (const auto &[Way, Answer] : Answers) {
        SCOPED_TRACE(Way);
        Ticks(2);
        QApplication::processEvents();
        ASSERT_TRUE(Output.isVisible());
        ASSERT_EQ(QApplication::activeWindow(), &Output);
        Now += 1000;
        Answer();
        EXPECT_FALSE(Output.isVisible());
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), &Main);
    }
    Ticks(2);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &Output);
    StopProgram();
}

// A window that had the keyboard; the operator goes to another program and
// comes back by the main window (a click on it, Alt+Tab, restoring it), by
// the palette or by the run-time window itself: the window takes the
// keyboard, the double-click interval counted from then.
TEST_F(RunWindows, BackInTheProgramTheWaitingWindowTakesTheKeyboardWhicheverWindowIsActivated)
{
    UseTestClock();
    bool Elsewhere = false;
    KeyboardWithAnotherProgram = [&] { return Elsewhere; };
    TToolWindow Palette(&Main);
    // Stands for the other program: the desktop reports the keyboard
    // elsewhere while it is active.
    QWidget Other;
    AddVariable("a", 0, "", 1);
    Chain(bkInput, {"a"});
    Main.show();
    Palette.show();
    Other.show();
    const std::pair<const char *, QWidget *> Ways[] = {
        {"main window", &Main}, {"palette", &Palette}, {"run-time window", &Input}};
    for (const auto &[Way, Activated] : Ways) {
        SCOPED_TRACE(Way);
        SetVariableValue("a", 1);
        RunProgram();
        Ticks(1);
        QApplication::processEvents();
        ASSERT_TRUE(Input.isVisible());
        ASSERT_EQ(QApplication::activeWindow(), &Input);
        Elsewhere = true;
        Other.activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), &Other);
        Now += 5000;
        Elsewhere = false;
        Activated->activateWindow();
        QApplication::processEvents();
        ExpectInputTookTheKeyboardNow();
        EXPECT_TRUE(RunEnds());
    }
}

// A dialog of the program the operator opens while a run-time window waits
// (the log chooser, the login dialog) comes above the run-time windows, which
// stay on top, and keeps the keyboard until it closes, modal or not; a
// run-time window appearing meanwhile leaves it there. Once it closes, the
// waiting window takes the keyboard, and the dialog is an ordinary window again.
TEST_F(RunWindows, ADialogOfTheProgramKeepsTheKeyboardAboveTheRunTimeWindowsUntilItCloses)
{
    UseTestClock();
    AddVariable("a", 0, "", 1);
    Block(bkStart);
    Block(bkInput, {"a"});
    Block(bkInput, {"a"});
    Block(bkEnd);
    LinkInARow();
    QDialog Chooser(&Main);
    Chooser.setWindowTitle("Выбор журнала");
    auto keptAbove = [](QWidget &Dialog) {
        return bool(Dialog.windowFlags() & Qt::WindowStaysOnTopHint) &&
               bool(Dialog.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    };
    Main.show();
    RunProgram();
    Ticks(1);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &Input);

    // Modeless, opened over the waiting window.
    Chooser.show();
    Chooser.activateWindow();
    QApplication::processEvents();
    EXPECT_TRUE(keptAbove(Chooser));
    EXPECT_EQ(QApplication::activeWindow(), &Chooser);
    // While it is open, a click on the main window gives the keyboard back
    // to it; a click on the run-time window gives it to that window.
    // The activation the program asks for in turn is handled a round later.
    auto settle = [] {
        for (int Round = 0; Round < 3; ++Round)
            QApplication::processEvents();
    };
    Main.activateWindow();
    settle();
    EXPECT_EQ(QApplication::activeWindow(), &Chooser);
    Input.activateWindow();
    settle();
    EXPECT_EQ(QApplication::activeWindow(), &Input);
    Chooser.activateWindow();
    settle();
    Now += 5000;
    Chooser.hide();
    QApplication::processEvents();
    EXPECT_FALSE(Chooser.windowFlags() & Qt::WindowStaysOnTopHint);
    ExpectInputTookTheKeyboardNow();

    // The next window appears while the dialog has the keyboard: the dialog
    // stays above it (that the window leaves the keyboard to the dialog takes
    // a desktop: the offscreen platform activates every window shown).
    SetVariableValue("a", 1);
    Chooser.show();
    Chooser.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &Chooser);
    Ticks(2);
    ASSERT_TRUE(Input.isVisible());
    EXPECT_TRUE(keptAbove(Chooser));
    Now += 5000;
    Chooser.hide();
    QApplication::processEvents();
    ExpectInputTookTheKeyboardNow();
    EXPECT_TRUE(RunEnds());

    // Modal, opened from the main window: a click on the main window while it
    // is open gives the waiting window nothing.
    TDialogs Real;
    SetDialogs(&Real);
    SetVariableValue("a", 1);
    RunProgram();
    Ticks(1);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &Input);
    QDialog Login(&Main);
    bool Checked = false;
    QTimer::singleShot(0, [&] {
        QApplication::processEvents();
        EXPECT_TRUE(keptAbove(Login));
        QApplication::setActiveWindow(&Main);
        QApplication::processEvents();
        EXPECT_NE(QApplication::activeWindow(), &Input);
        Now += 5000;
        Checked = true;
        Login.reject();
    });
    Real.ShowModal(Login);
    EXPECT_TRUE(Checked);
    QApplication::processEvents();
    ExpectInputTookTheKeyboardNow();
    StopProgram();
    SetDialogs(&Dialogs);
}

// The run trace is read, selected and copied; a click in it, Ctrl+A and a
// word, or keys held in the main window, change nothing.
TEST_F(RunWindows, TheRunTraceCanBeSelectedAndCopiedButNotChanged)
{
    Main.show();
    QApplication::setActiveWindow(&Main);
    AddVariable("a", 0, "", 1);
    Chain(bkOutput, {"a"});
    RunProgram();
    Ticks(2);
    StopProgram();
    const Lines Before = Trace();
    ASSERT_GE(Before.size(), 3u);
    QTest::mouseClick(Main.Memo1->viewport(), Qt::LeftButton);
    QTest::keyClick(Main.Memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Main.Memo1, "word");
    for (Qt::Key Key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Backspace, Qt::Key_Delete})
        QTest::keyClick(Main.Memo1, Key);
    EXPECT_EQ(Trace(), Before);
    QTest::keyClick(Main.Memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Main.Memo1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Main.Memo1->toPlainText());
}

namespace {

// The keyboard passing between programs is the desktop's: these cases need an
// X display with a window manager, and its tools to start another program
// and to click a window as the operator does. Empty when all are at hand.
std::string DesktopMissing()
{
    if (QGuiApplication::platformName() != "xcb")
        return "needs an X display with a window manager";
    for (const char *Tool : {"xev", "xdotool", "xprop"})
        if (QStandardPaths::findExecutable(Tool).isEmpty())
            return std::string(Tool) + " is not installed";
    return {};
}

// Through the window manager, as a click on the window's frame would.
bool ActivateAsTheOperator(QWidget &Window)
{
    return QProcess::execute("xdotool", {"windowactivate", "--sync", QString::number(Window.winId())}) == 0 &&
           QTest::qWaitForWindowActive(&Window);
}

bool AsksForAttention(QWidget &Window)
{
    QProcess Prop;
    Prop.start("xprop", {"-id", QString::number(Window.winId()), "_NET_WM_STATE"});
    return Prop.waitForFinished() && Prop.readAll().contains("_NET_WM_STATE_DEMANDS_ATTENTION");
}

// The cases on a desktop skip without one, and ask the desktop itself where
// the keyboard is.
class RunWindowsOnADesktop : public RunWindows {
public:
    void SetUp() override
    {
        RunWindows::SetUp();
        if (const std::string Missing = DesktopMissing(); !Missing.empty())
            GTEST_SKIP() << Missing;
        KeyboardWithAnotherProgram = SavedKeyboardCheck;
    }
};

} // namespace

// On a desktop: the input window appears while another program has the
// keyboard; that program keeps it, and the window asks for attention. A
// click on the main window brings the operator back, and the input window
// takes the keyboard.
TEST_F(RunWindowsOnADesktop, ARunWindowLeavesAnotherProgramTheKeyboardUntilTheOperatorComesBack)
{
    AddVariable("a", 0, "", 1);
    Chain(bkInput, {"a"});
    Main.show();
    ASSERT_TRUE(ActivateAsTheOperator(Main));
    QProcess Other;
    Other.start("xev", {"-geometry", "200x100+0+0"});
    ASSERT_TRUE(Other.waitForStarted());
    const bool OtherHasTheKeyboard =
        QTest::qWaitFor([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }, 10000);
    if (OtherHasTheKeyboard) {
        RunProgram();
        Ticks(1);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Input));
        EXPECT_TRUE(QTest::qWaitFor([&] { return AsksForAttention(Input); }, 10000));
        EXPECT_FALSE(Input.isActiveWindow());
        EXPECT_NE(QGuiApplication::applicationState(), Qt::ApplicationActive);

        ASSERT_TRUE(ActivateAsTheOperator(Main));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Input.isActiveWindow(); }, 10000));
        EXPECT_EQ(QApplication::focusWidget(), Input.StringGrid1);
        StopProgram();
    }
    Other.kill();
    Other.waitForFinished();
    if (!OtherHasTheKeyboard)
        GTEST_SKIP() << "the window manager gave the other program no keyboard";
}

// On a desktop: the operator clicks the main window while the input window
// waits and answers "Закрыть программу?" with Cancel; the window manager
// would give the keyboard back to the main window, and the input window takes
// it.
TEST_F(RunWindowsOnADesktop, AQuestionClosedGivesTheWaitingRunWindowTheKeyboardBack)
{
    TDialogs Real;
    SetDialogs(&Real);
    AddVariable("a", 0, "", 1);
    Chain(bkInput, {"a"});
    Main.show();
    ASSERT_TRUE(ActivateAsTheOperator(Main));
    RunProgram();
    Ticks(1);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Input));
    ASSERT_TRUE(ActivateAsTheOperator(Main));
    QTimer::singleShot(0, [&] {
        auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(Box, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(Box));
        Box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_FALSE(Main.close());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Input.isActiveWindow(); }, 10000));
    EXPECT_EQ(QApplication::focusWidget(), Input.StringGrid1);
    StopProgram();
    SetDialogs(&Dialogs);
}

namespace {

QString Xdotool(const QStringList &Args)
{
    QProcess Tool;
    Tool.start("xdotool", Args);
    Tool.waitForFinished();
    return QString::fromUtf8(Tool.readAllStandardOutput()).trimmed();
}

// The window the X server gives the keys to, asked at once.
QString XFocus() { return Xdotool({"getwindowfocus"}); }
QString XFocusName() { return Xdotool({"getwindowfocus", "getwindowname"}); }
QString Id(QWidget &Window) { return QString::number(Window.winId()); }

// Another program beside this one: xev's window, which the operator types in.
class TOtherProgram {
public:
    QProcess Process;
    QString Window;

    bool Start()
    {
        Process.start("xev", {"-name", "other-program", "-geometry", "200x100+0+0"});
        if (!Process.waitForStarted())
            return false;
        Window = Xdotool({"search", "--sync", "--name", "other-program"}).section('\n', 0, 0);
        return !Window.isEmpty();
    }
    // Through the window manager, as a click on its frame or Alt+Tab would.
    bool Activate()
    {
        Xdotool({"windowactivate", "--sync", Window});
        return QTest::qWaitFor([&] { return XFocus() == Window; }, 5000);
    }
    bool HasTheKeyboard() { return XFocus() == Window; }
    ~TOtherProgram()
    {
        Process.kill();
        Process.waitForFinished();
    }
};

// The run's ticks, as the program's timer gives them, while the test waits on
// the desktop.
class TTicking {
public:
    explicit TTicking(int Interval)
    {
        QObject::connect(&Timer, &QTimer::timeout, [] { ProjectTick(); });
        Timer.start(Interval);
    }

private:
    QTimer Timer;
};

// Busy loops beside the test, one per core, as on a loaded machine.
class TBusyMachine {
public:
    TBusyMachine()
    {
        for (int I = 0; I < 8; ++I) {
            auto &Loop = Loops.emplace_back(std::make_unique<QProcess>());
            Loop->start("sh", {"-c", "while :; do :; done"});
        }
    }
    ~TBusyMachine()
    {
        for (auto &Loop : Loops) {
            Loop->kill();
            Loop->waitForFinished();
        }
    }

private:
    std::vector<std::unique_ptr<QProcess>> Loops;
};

} // namespace

// On a busy desktop: Enter held down for 2.5 s over the first of four output
// windows answers that one only; the X server repeats it as it does for a
// held key.
TEST_F(RunWindowsOnADesktop, EnterHeldDownOverARowOfWindowsAnswersOnlyTheFirst)
{
    QProcess::execute("xset", {"r", "on"});
    AddVariable("a", 0, "", 1);
    Block(bkStart);
    for (int I = 0; I < 4; ++I)
        Block(bkOutput, {"a"});
    Block(bkEnd);
    LinkInARow();
    Main.show();
    ASSERT_TRUE(ActivateAsTheOperator(Main));
    RunProgram();
    Ticks(2);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Output));
    QTest::qWait(600);
    {
        TBusyMachine Busy;
        TTicking Ticking(20);
        Xdotool({"keydown", "Return"});
        QTest::qWait(2500);
        Xdotool({"keyup", "Return"});
        QTest::qWait(800);
    }
    const Lines L = Trace();
    EXPECT_EQ(std::count(L.begin(), L.end(), "Output"), 2);
    EXPECT_TRUE(Output.isVisible());
    EXPECT_EQ(XFocus(), Id(Output)) << XFocusName().toStdString();
    StopProgram();
}

// On a desktop, the operator in another program: an output window appears
// and asks for attention; he clicks it and answers with Enter. The keyboard
// stays in the program, and the next window takes it.
TEST_F(RunWindowsOnADesktop, AnAnswerKeepsTheKeyboardInTheProgram)
{
    AddVariable("a", 0, "", 1);
    Block(bkStart);
    Block(bkOutput, {"a"});
    Block(bkOutput, {"a"});
    Block(bkEnd);
    LinkInARow();
    Main.show();
    ASSERT_TRUE(ActivateAsTheOperator(Main));
    TOtherProgram Other;
    ASSERT_TRUE(Other.Start());
    ASSERT_TRUE(Other.Activate());
    RunProgram();
    Ticks(2);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Output));
    EXPECT_TRUE(QTest::qWaitFor([&] { return AsksForAttention(Output); }, 5000));
    EXPECT_TRUE(Other.HasTheKeyboard());
    ASSERT_TRUE(ActivateAsTheOperator(Output));
    QTest::qWait(600);
    Xdotool({"key", "Return"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Output.isVisible(); }, 5000));
    // The next window comes one block delay later; the keys are the
    // program's meanwhile, and then that window's.
    bool OtherHadIt = false;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            OtherHadIt = OtherHadIt || Other.HasTheKeyboard();
            ProjectTick();
            return Output.isVisible() && XFocus() == Id(Output);
        },
        5000))
        << XFocusName().toStdString();
    EXPECT_FALSE(OtherHadIt);
    const Lines L = Trace();
    EXPECT_EQ(std::count(L.begin(), L.end(), "Output"), 2);
    StopProgram();
}

// On a desktop: a window that had the keyboard; the operator goes to another
// program and comes back by the main window, by the run-time window, or by
// restoring the minimised main window. The run-time window has the keyboard.
TEST_F(RunWindowsOnADesktop, BackInTheProgramTheWaitingWindowHasTheKeyboard)
{
    AddVariable("a", 0, "", 1);
    Chain(bkInput, {"a"});
    Main.show();
    ASSERT_TRUE(ActivateAsTheOperator(Main));
    TOtherProgram Other;
    ASSERT_TRUE(Other.Start());
    ASSERT_TRUE(ActivateAsTheOperator(Main));
    RunProgram();
    Ticks(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return XFocus() == Id(Input); }, 5000));
    const std::pair<const char *, std::function<void()>> Ways[] = {
        {"main window", [&] { Xdotool({"windowactivate", "--sync", Id(Main)}); }},
        {"run-time window", [&] { Xdotool({"windowactivate", "--sync", Id(Input)}); }},
        {"restoring", [&] {
             Xdotool({"windowminimize", "--sync", Id(Main)});
             QTest::qWait(300);
             Xdotool({"windowactivate", "--sync", Id(Main)});
         }}};
    for (const auto &[Way, Back] : Ways) {
        SCOPED_TRACE(Way);
        ASSERT_TRUE(Other.Activate());
        QTest::qWait(300);
        Back();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return XFocus() == Id(Input) && QApplication::focusWidget() == Input.StringGrid1; }, 5000))
            << XFocusName().toStdString();
    }
    StopProgram();
}

// On a desktop: a window appears right after the operator went to another
// program, before the toolkit has heard of it: it leaves the keyboard there,
// asks for attention, and a click on "Далее" only brings the operator back.
TEST_F(RunWindowsOnADesktop, AWindowAppearingJustAfterTheOperatorLeftTakesNoKeyboard)
{
    AddVariable("a", 0, "", 1);
    Block(bkStart);
    Block(bkOutput, {"a"});
    Block(bkEnd);
    LinkInARow();
    Main.show();
    ASSERT_TRUE(ActivateAsTheOperator(Main));
    TOtherProgram Other;
    ASSERT_TRUE(Other.Start());
    ASSERT_TRUE(ActivateAsTheOperator(Main));
    RunProgram();
    Xdotool({"windowactivate", "--sync", Other.Window});
    Ticks(2); // no event handled in between
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Output));
    QTest::qWait(500);
    EXPECT_TRUE(Other.HasTheKeyboard());
    EXPECT_TRUE(AsksForAttention(Output));
    QTest::mouseClick(Output.BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(Output.isVisible());
    StopProgram();
}

// On a desktop: a dialog the operator opens while a run-time window waits
// (here the log chooser, modeless) is above the run-time window and has the
// keyboard; once it closes, the waiting window takes the keyboard back.
TEST_F(RunWindowsOnADesktop, ADialogOpenedWhileAWindowWaitsIsAboveItWithTheKeyboard)
{
    AddVariable("a", 0, "", 1);
    Chain(bkInput, {"a"});
    Main.show();
    ASSERT_TRUE(ActivateAsTheOperator(Main));
    RunProgram();
    Ticks(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return XFocus() == Id(Input); }, 5000));
    QDialog Chooser(&Main);
    Chooser.setWindowTitle("Выбор журнала");
    Chooser.resize(120, 60);
    // Clicked from the main window, as the operator opens it.
    Xdotool({"windowactivate", "--sync", Id(Main)});
    Chooser.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return XFocus() == Id(Chooser); }, 5000)) << XFocus().toStdString();
    QTest::qWait(500);
    EXPECT_EQ(XFocus(), Id(Chooser)) << XFocusName().toStdString();
    const QString Stacking = [] {
        QProcess Prop;
        Prop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
        Prop.waitForFinished();
        return QString::fromUtf8(Prop.readAll());
    }();
    auto at = [&](QWidget &W) { return Stacking.indexOf("0x" + QString::number(W.winId(), 16)); };
    EXPECT_GT(at(Chooser), at(Input)) << Stacking.toStdString();
    Chooser.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return XFocus() == Id(Input); }, 5000));
    StopProgram();
}

// On a desktop: the operator goes to another program just as the window he
// had the keyboard in ends its wait (its countdown runs out, or the
// feedback wait ends after Stop), before the toolkit has heard of the
// switch: the keyboard stays with that program.
TEST_F(RunWindowsOnADesktop, AWindowEndingJustAfterTheOperatorLeftTakesHimNoKeyboard)
{
    AddServerDA("DA1", "Server.1", "127.0.0.1", 0, 1000);
    Chain(bkMessage, {"Open"}).UseDelay = false;
    Main.show();
    TOtherProgram Other;
    ASSERT_TRUE(Other.Start());
    const std::pair<const char *, std::function<void()>> Ends[] = {
        {"countdown", [&] { Message.StartCountdown(0); }},
        {"feedback wait after Stop", [&] {
             Message.StartFeedbackWait("DA1", "Tag1", "1", 5);
             StopProgram();
         }}};
    for (const auto &[Name, Begin] : Ends) {
        SCOPED_TRACE(Name);
        ASSERT_TRUE(ActivateAsTheOperator(Main));
        RunProgram();
        Ticks(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return XFocus() == Id(Message); }, 5000)) << XFocusName().toStdString();
        Begin();
        Xdotool({"windowactivate", "--sync", Other.Window});
        Message.Timer1Timer(); // no event handled in between: the wait ends
        EXPECT_FALSE(Message.isVisible());
        QTest::qWait(500);
        EXPECT_TRUE(Other.HasTheKeyboard()) << XFocusName().toStdString();
        StopProgram();
    }
}

// On a desktop: a valve's feedback read fails and its report appears beside
// the waiting window. The operator did not open it: the keyboard stays where
// he works, with the waiting window or with a modal dialog he has open (the
// file dialog of Open: the report, blocked by it, would swallow the name he
// types), and the report is not put above that dialog.
TEST_F(RunWindowsOnADesktop, TheReportOfAFailedFeedbackReadLeavesTheKeyboardWhereItIs)
{
    TDialogs Real;
    SetDialogs(&Real);
    AddServerDA("DA1", "Server.1", "127.0.0.1", 0, 1000); // no OPC DA here: every read fails
    Chain(bkMessage, {"Open"}).UseDelay = false;
    Main.show();
    for (const bool DialogOpen : {false, true}) {
        SCOPED_TRACE(DialogOpen ? "a modal dialog open" : "the valve's window waiting");
        ASSERT_TRUE(ActivateAsTheOperator(Main));
        RunProgram();
        Ticks(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return XFocus() == Id(Message); }, 5000)) << XFocusName().toStdString();
        QDialog Dialog(DialogOwner());
        Dialog.setWindowTitle("Открыть");
        Dialog.setWindowModality(Qt::ApplicationModal);
        auto *Name = new QLineEdit(&Dialog);
        Name->resize(200, 30);
        Dialog.resize(400, 300);
        if (DialogOpen) {
            Dialog.show();
            ASSERT_TRUE(QTest::qWaitFor([&] { return XFocus() == Id(Dialog); }, 5000)) << XFocusName().toStdString();
            QTest::qWait(300);
        }
        QWidget &Working = DialogOpen ? static_cast<QWidget &>(Dialog) : Message;

        Message.StartFeedbackWait("DA1", "Tag1", "1", 0);
        Message.Timer1Timer();
        QPointer<QMessageBox> Report = Message.findChild<QMessageBox *>();
        ASSERT_NE(Report, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Report));
        QTest::qWait(500);
        EXPECT_EQ(XFocus().toStdString(), Id(Working).toStdString()) << XFocusName().toStdString();
        if (DialogOpen) {
            Xdotool({"type", "abc"});
            EXPECT_TRUE(QTest::qWaitFor([&] { return Name->text() == "abc"; }, 3000)) << Name->text().toStdString();
        }
        const QString Stacking = [] {
            QProcess Prop;
            Prop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
            Prop.waitForFinished();
            return QString::fromUtf8(Prop.readAll());
        }();
        auto at = [&](QWidget &W) { return Stacking.indexOf("0x" + QString::number(W.winId(), 16)); };
        EXPECT_GT(at(*Report), at(Message)) << Stacking.toStdString();
        if (DialogOpen) {
            EXPECT_GT(at(Dialog), at(*Report)) << Stacking.toStdString();
        }

        Report->close();
        QApplication::processEvents();
        Dialog.hide();
        StopProgram();
        Message.Counting = Message.WaitFeedback = false;
        Message.hide();
    }
    SetDialogs(&Dialogs);
}

// The value cell has the keyboard when the input window appears: a blank or a
// digit meant for the window before, held back within the double-click
// interval, opens no edit, and the value is the one shown.
TEST_F(RunWindows, AKeyHeldBackByTheInputWindowLeavesItsValueAsItWas)
{
    UseTestClock();
    AddVariable("a", 0, "", 1);
    Chain(bkInput, {"a"});
    Main.show();
    QApplication::setActiveWindow(&Main);
    RunProgram();
    Ticks(1);
    QApplication::processEvents();
    ASSERT_TRUE(Input.isVisible());
    ASSERT_EQ(QApplication::focusWidget(), Input.StringGrid1);
    Now += 249;
    QTest::keyClicks(Input.StringGrid1, " 7");
    EXPECT_EQ(QApplication::focusWidget(), Input.StringGrid1);
    Now += 1;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(Input.StringGrid1->item(0, 1)->text().toStdString(), "1");
    EXPECT_FALSE(Input.isVisible());
    EXPECT_EQ(GetVariableValue("a"), 1);
    EXPECT_TRUE(RunEnds());
}

TEST_F(RunWindows, DelayCountdownTicksDownAndResumes)
{
    TBDiagObject &T = Chain(bkDelay);
    T.Delay = 2;
    RunProgram();
    Ticks(1);
    ASSERT_TRUE(Timer.isVisible());
    EXPECT_EQ(Text(Timer.Label1), "Осталось: 0 сек.");
    for (const char *Label : {"Осталось 1 сек", "Осталось 0 сек"}) {
        Timer.Timer1Timer();
        EXPECT_EQ(Text(Timer.Label1), Label);
        EXPECT_FALSE(RunEnds());
    }
    Timer.Timer1Timer();
    EXPECT_EQ(Text(Timer.Label1), "Осталось -1 сек");
    EXPECT_FALSE(Timer.isVisible());
    EXPECT_FALSE(Timer.Counting);
    EXPECT_TRUE(RunEnds());
}

TEST_F(RunWindows, DelayWithoutSecondsWaitsUntilStop)
{
    Chain(bkDelay).Delay = 0;
    RunProgram();
    Ticks(1);
    for (int I = 0; I < 5; ++I)
        Timer.Timer1Timer();
    EXPECT_EQ(Text(Timer.Label1), "Осталось: 0 сек.");
    EXPECT_TRUE(Timer.isVisible());
    EXPECT_FALSE(RunEnds());
    StopProgram();
    EXPECT_TRUE(Timer.isVisible()); // Stop leaves the windows as they are
}

TEST_F(RunWindows, AWindowOfAStoppedRunDoesNotAdvanceANewRun)
{
    AddVariable("a", 0, "", 1);
    Block(bkStart);
    TBDiagObject &M = Block(bkMessage, {"First"});
    M.UseDelay = true;
    M.Delay = 1;
    Block(bkInput, {"a"});
    Block(bkEnd);
    Connect(0, 1, 1);
    Connect(1, 1, 2);
    Connect(2, 1, 3);

    RunProgram();
    Ticks(1);
    ASSERT_TRUE(Message.isVisible());
    StopProgram();
    // A new run that skips the message block and waits at the input window.
    D->Object(1)->Active = 1;
    RunProgram();
    Ticks(2);
    ASSERT_TRUE(Input.isVisible());
    EXPECT_EQ(Trace().back(), "Input");

    // The old countdown runs out: its window closes, the new run still waits.
    Message.Timer1Timer();
    Message.Timer1Timer();
    EXPECT_FALSE(Message.isVisible());
    EXPECT_FALSE(RunEnds());
    EXPECT_TRUE(Input.isVisible());

    Input.BitBtn1->click();
    EXPECT_TRUE(RunEnds());
}

TEST_F(RunWindows, ACountdownLeftByAStoppedRunDoesNotEndTheWaitOfANewRun)
{
    // Run 1 starts a one-second countdown and is stopped; run 2 shows the same
    // window without a countdown of its own, and the old one runs out.
    const struct {
        int32_t Kind;
        TRunWindowBase *Window;
        std::function<void(TBDiagObject &, bool)> Countdown;
        std::function<void()> Tick;
    } Cases[] = {
        {bkMessage, &Message, [](TBDiagObject &B, bool On) { B.UseDelay = On; B.Delay = 1; },
         [this] { Message.Timer1Timer(); }},
        {bkDelay, &Timer, [](TBDiagObject &B, bool On) { B.Delay = On ? 1 : 0; }, [this] { Timer.Timer1Timer(); }},
    };
    for (const auto &C : Cases) {
        D->Clear();
        TBDiagObject &B = Chain(C.Kind, {"Check"});
        C.Countdown(B, true);
        RunProgram();
        Ticks(1);
        ASSERT_TRUE(C.Window->isVisible()) << C.Kind;
        StopProgram();
        C.Countdown(B, false);
        RunProgram();
        Ticks(1);
        for (int I = 0; I < 3; ++I)
            C.Tick();
        EXPECT_TRUE(C.Window->isVisible()) << C.Kind;
        EXPECT_FALSE(RunEnds()) << C.Kind;
        EXPECT_EQ(Trace().back(), C.Kind == bkMessage ? "Message" : "Timer");
        StopProgram();
    }
    // The message window of run 2 still ends its wait with "Далее".
    D->Clear();
    Chain(bkMessage, {"Check"}).UseDelay = false;
    RunProgram();
    Ticks(1);
    Message.BitBtn1->click();
    EXPECT_TRUE(RunEnds());
}

// The engineer replaces the project while its run waits at a window, by
// "Создать" (then adding a variable a) or by "Загрузить" of a project that has
// a variable a. The window closes unanswered and its countdown stops: what the
// operator then types, "55" and Enter, and the ticks that would have ended a
// countdown reach neither the new project nor a run. "Создать" cancelled and
// a file refused leave the run waiting at its window as it was.
TEST_F(RunWindows, ReplacingTheProjectClosesTheWindowsOfItsRunUnanswered)
{
    UseTestClock();
    Main.show();
    QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    const std::string Other = Folder.filePath("other.json").toStdString();
    const std::string Foreign = Folder.filePath("foreign.json").toStdString();
    const std::string Gone = Folder.filePath("gone.json").toStdString();
    NewProject();
    AddVariable("a", 0, "", 7);
    ASSERT_TRUE(SaveProject(Other));
    std::ofstream(Foreign) << "{ \"Program\" : \"Other\", \"Name\" : \"X\" }\n";

    const struct {
        const char *Name;
        int32_t Kind;
        Lines IntStr;
        int32_t Delay; // a countdown of this many seconds; none when 0
        TRunWindowBase *Window;
    } Waits[] = {
        {"input", bkInput, {"a"}, 0, &Input},
        {"output", bkOutput, {"a"}, 0, &Output},
        {"message", bkMessage, {"Проверьте задвижку"}, 0, &Message},
        {"message with countdown", bkMessage, {"Проверьте задвижку"}, 3, &Message},
        {"feedback wait", bkShutOffValve, {"S9", "t", "1", "fb", "1"}, 3, &Message},
        {"delay", bkDelay, {}, 3, &Timer},
    };
    const TRunWindowBase *All[] = {&Input, &Output, &Message, &Timer};
    const auto NoneShown = [&] {
        return std::none_of(std::begin(All), std::end(All), [](const TRunWindowBase *W) { return W->isVisible(); });
    };
    enum { ByNew, ByOpen };
    for (const auto &W : Waits)
        for (const int How : {ByNew, ByOpen}) {
            SCOPED_TRACE(std::string(W.Name) + (How == ByNew ? ", New" : ", Open"));
            NewProject();
            D = CurDiagram;
            BlockDelay = 100;
            AddVariable("a", 0, "", 1);
            TBDiagObject &B = Chain(W.Kind, W.IntStr);
            B.UseDelay = W.Delay > 0;
            B.Delay = W.Delay;
            QApplication::setActiveWindow(&Main);
            Main.ImageMain->setFocus();
            RunProgram();
            Ticks(2);
            QApplication::processEvents();
            ASSERT_TRUE(W.Window->isVisible());
            ASSERT_EQ(QApplication::activeWindow(), W.Window);
            const bool Counting = Message.Counting || Timer.Counting;
            ASSERT_EQ(Counting, W.Delay > 0);

            if (How == ByNew) {
                Dialogs.Answers = {false};
                Main.BitBtn4Click();
            } else {
                for (const std::string &Refused : {Gone, Foreign}) {
                    Dialogs.Files = {Refused};
                    Main.BitBtn10Click();
                }
            }
            EXPECT_EQ(CurDiagram, D);
            EXPECT_EQ(D->EditState, esRunning);
            EXPECT_TRUE(W.Window->isVisible());
            EXPECT_EQ(Message.Counting || Timer.Counting, Counting);

            if (How == ByNew) {
                Dialogs.Answers = {true};
                Main.BitBtn4Click();
                AddVariable("a", 0, "", 0);
            } else {
                Dialogs.Files = {Other};
                Main.BitBtn10Click();
            }
            const double NewValue = How == ByNew ? 0 : 7;
            ASSERT_EQ(GetVariableValue("a"), NewValue);
            QApplication::processEvents();
            EXPECT_TRUE(NoneShown());
            EXPECT_FALSE(Message.Counting || Message.WaitFeedback || Timer.Counting);

            const Lines Before = Trace();
            Now += 1000;
            for (const Qt::Key Key : {Qt::Key_5, Qt::Key_5, Qt::Key_Return}) {
                QWidget *Keyboard = QApplication::focusWidget();
                QTest::keyClick(Keyboard ? Keyboard : &Main, Key);
            }
            for (int I = 0; I < 2 * W.Delay + 2; ++I) {
                Message.Timer1Timer();
                Timer.Timer1Timer();
            }
            Ticks(10);
            EXPECT_EQ(GetVariableValue("a"), NewValue);
            EXPECT_EQ(CurDiagram->EditState, esStopped);
            EXPECT_EQ(Trace(), Before);
            EXPECT_TRUE(NoneShown());
        }
}

// The run goes on while "Создать" asks its question, and reaches an input
// window, which waits behind the question. OK replaces the project: the
// window stays unshown once the question has closed.
TEST_F(RunWindows, ARunWindowWaitingBehindTheNewProjectQuestionStaysUnshown)
{
    TDialogs Real;
    SetDialogs(&Real);
    Main.show();
    AddVariable("a", 0, "", 1);
    Chain(bkInput, {"a"});
    RunProgram();
    bool Answered = false;
    QTimer::singleShot(0, [&] {
        auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(Box, nullptr);
        EXPECT_EQ(Box->text().toStdString(), "Создать новую программу? Текущая будет удалена!");
        Ticks(1);
        EXPECT_EQ(Trace().back(), "Input");
        EXPECT_FALSE(Input.isVisible());
        Answered = true;
        Box->button(QMessageBox::Ok)->click();
    });
    Main.BitBtn4Click();
    EXPECT_TRUE(Answered);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(CurDiagram->ObjectsInUse(), 0);
    EXPECT_FALSE(Input.isVisible());
    SetDialogs(&Dialogs);
}

TEST_F(RunWindows, AWindowResumesItsOwnPausedRunOnlyThroughStart)
{
    Chain(bkOutput, {}).IntStr = {"x"};
    AddVariable("x", 0, "", 1);
    RunProgram();
    Ticks(1);
    ASSERT_TRUE(Output.isVisible());
    PauseProgram();
    Output.BitBtn1->click();
    EXPECT_FALSE(RunEnds());
    EXPECT_EQ(D->EditState, esPaused);
    RunProgram();
    EXPECT_TRUE(RunEnds());
}

TEST_F(RunWindows, AWindowTheRunMovedPastClosesQuietlyWithoutMovingItAgain)
{
    // A condition leads to a message while a is 0, else to an input window or
    // a sub-program (where the run waits without a window). Start during the
    // run restarts it past the message window, which stays open: whenever its
    // wait ends after that, it must not move the run past where it now waits.
    AddVariable("a", 0, "", 0);
    for (bool Countdown : {false, true})
        for (int32_t Then : {bkInput, bkSubProgram}) {
            D->Clear();
            SetVariableValue("a", 0);
            Block(bkStart);
            Block(bkCondition, {"a=0"});
            TBDiagObject &M = Block(bkMessage, {"First"});
            M.UseDelay = Countdown;
            M.Delay = 1;
            Block(Then, {"a"});
            Block(bkEnd);
            Connect(0, 1, 1);
            Connect(1, 1, 2);
            Connect(1, 2, 3);
            Connect(2, 1, 4);
            Connect(3, 1, 4);
            RunProgram();
            Ticks(2);
            ASSERT_TRUE(Message.isVisible());
            SetVariableValue("a", 1);
            RunProgram();
            Ticks(3);
            ASSERT_EQ(D->SelObject, 3);
            const Lines Before = Trace();
            if (Countdown) {
                Message.Timer1Timer();
                Message.Timer1Timer();
            } else {
                Message.BitBtn1->click();
            }
            EXPECT_FALSE(Message.isVisible());
            Ticks(3);
            EXPECT_EQ(Trace(), Before) << Countdown << " " << Then;
            EXPECT_EQ(D->EditState, esRunning);
            StopProgram();
            Input.hide();
        }
}

// Pause and Start while a window waits for the operator: the run goes on
// waiting for that window, and only its answer, or the end of its countdown,
// moves the run on. A countdown runs through the pause, neither shortened nor
// lengthened by it.
TEST_F(RunWindows, StartAfterAPauseGoesOnWaitingForTheWindow)
{
    AddVariable("a", 0, "", 1);
    struct TCase {
        const char *Name;
        int32_t Kind;
        TRunWindowBase &Window;
        const char *TraceLine;
        int32_t Countdown;           // seconds; 0: "Далее" ends the wait
        std::function<void()> Next;  // "Далее", or the window's one-second tick
    };
    const TCase Cases[] = {
        {"input", bkInput, Input, "Input", 0, [this] { Input.BitBtn1->click(); }},
        {"output", bkOutput, Output, "Output", 0, [this] { Output.BitBtn1->click(); }},
        {"message", bkMessage, Message, "Message", 0, [this] { Message.BitBtn1->click(); }},
        {"alarm", bkMessage, Message, "Message", 3, [this] { Message.Timer1Timer(); }},
        {"delay", bkDelay, Timer, "Timer", 3, [this] { Timer.Timer1Timer(); }},
    };
    for (const TCase &C : Cases) {
        D->Clear();
        TBDiagObject &B = Chain(C.Kind, {"a"});
        B.Typ2 = 1;
        B.UseDelay = C.Countdown > 0;
        B.Delay = C.Countdown;
        RunProgram();
        Ticks(1);
        ASSERT_TRUE(C.Window.isVisible()) << C.Name;
        int SecondsCounted = 0;
        if (C.Countdown > 0) {
            C.Next();
            ++SecondsCounted;
        }
        PauseProgram();
        Ticks(3);
        if (C.Countdown > 0) {
            C.Next();
            ++SecondsCounted;
        }
        RunProgram();
        EXPECT_FALSE(RunEnds()) << C.Name;
        EXPECT_TRUE(C.Window.isVisible()) << C.Name;
        EXPECT_EQ(Trace(), (Lines{"RUN", C.TraceLine, "PAUSE", "RUN from pause"})) << C.Name;
        // A countdown of d seconds ends its wait at its (d + 1)-th tick.
        for (; SecondsCounted < C.Countdown; ++SecondsCounted)
            C.Next();
        EXPECT_FALSE(RunEnds()) << C.Name;
        EXPECT_TRUE(C.Window.isVisible()) << C.Name;
        C.Next();
        EXPECT_FALSE(C.Window.isVisible()) << C.Name;
        EXPECT_TRUE(RunEnds()) << C.Name;
        EXPECT_EQ(Trace(), (Lines{"RUN", C.TraceLine, "PAUSE", "RUN from pause", "Start", "STOP"})) << C.Name;
        Main.Memo1->clear();
    }
}

TEST_F(RunWindows, MessageAndOutputTextsAreShownFromTheirFirstCharacter)
{
    const std::string Long = "Проверьте, что задвижка З-1 открыта полностью и давление на входе насоса в норме";
    TBDiagObject &M = Chain(bkMessage, {Long});
    M.UseDelay = false;
    RunProgram();
    Ticks(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Message));
    AddVariable(Long, 0, "", 1);
    Lines Many(20, "x = 2");
    Many[0] = Long + " = 1";
    FormOutput->SetLines(Many);
    Output.ShowForRun();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Output));
    for (QPlainTextEdit *Memo : {Message.Memo1, Output.Memo1}) {
        EXPECT_EQ(Memo->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(Memo->verticalScrollBar()->value(), 0);
        EXPECT_EQ(Memo->cursorForPosition(QPoint(2, 2)).position(), 0);
    }
    EXPECT_EQ(Message.size(), QSize(312, 174));
    EXPECT_EQ(Output.size(), QSize(313, 153));
}

TEST_F(RunWindows, InputColumnsAreAtLeastAsWideAsTheirHeadings)
{
    const QHeaderView *Header = Input.StringGrid1->horizontalHeader();
    for (int C = 0; C < 3; ++C) {
        EXPECT_GE(Input.StringGrid1->columnWidth(C), 80) << C;
        EXPECT_GE(Input.StringGrid1->columnWidth(C), Header->sectionSizeHint(C)) << C;
    }
}

// Two names that differ only at their ends must both show whole: the name
// column fits the longest name shown and the window widens with it, never
// below its first size; past the screen's width the grid scrolls sideways.
// Each name's tool tip holds it whole, and the operator may widen the window.
TEST_F(RunWindows, TheInputWindowShowsEveryNameWhole)
{
    const QTableWidget &Grid = *Input.StringGrid1;
    auto show = [&](const Lines &Names) {
        std::vector<TInputRow> Rows;
        for (const std::string &Name : Names)
            Rows.push_back({Name, "1", "No Comment"});
        Input.SetRows(Rows);
        Input.ShowForRun();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Input));
        QApplication::processEvents();
        for (int R = 0; R < int(Names.size()); ++R)
            EXPECT_EQ(Grid.item(R, 0)->toolTip().toStdString(), Names[R]);
        EXPECT_GE(Grid.columnWidth(0), static_cast<const QAbstractItemView &>(Grid).sizeHintForColumn(0));
    };
    show({"температура_подачи_насоса_1", "температура_подачи_насоса_2"});
    EXPECT_GT(Input.width(), 313);
    EXPECT_EQ(Grid.horizontalScrollBar()->maximum(), 0); // every column in view
    EXPECT_GT(Input.maximumWidth(), Input.width());

    show({"a"});
    EXPECT_EQ(Input.size(), QSize(313, 153));
    EXPECT_EQ(Input.minimumSize(), QSize(313, 153));

    std::string Endless;
    for (int I = 0; I < 40; ++I)
        Endless += "температура_подачи_";
    const QRect Screen = Main.screen()->availableGeometry();
    Main.setGeometry(QRect(Screen.topLeft(), QSize(400, 300))); // the main window off the screen's centre
    show({Endless, "a"});
    EXPECT_LE(Input.frameGeometry().width(), Screen.width());
    EXPECT_GE(Input.geometry().left(), Screen.left());
    EXPECT_LE(Input.geometry().right(), Screen.right());
    EXPECT_GT(Grid.horizontalScrollBar()->maximum(), 0);
    Input.hide();
}

TEST_F(RunWindows, LinkLabelsOpenTheDocumentOfTheRunningBlock)
{
    std::vector<std::vector<std::string>> Started;
    const TStartDetached Saved = StartDetached;
    StartDetached = [&](const std::vector<std::string> &Args) { Started.push_back(Args); };
    TBDiagObject &M = Chain(bkMessage, {"See the manual"});
    M.URLpath = "/docs/pump";
    M.URLext = "pdf";
    RunProgram();
    Ticks(1);
    for (TLinkLabel *L : {Input.Label1, Output.Label1, Message.Label2})
        emit L->clicked();
    StartDetached = Saved;
    ASSERT_EQ(Started.size(), 3u);
    EXPECT_EQ(Started[0], (std::vector<std::string>{"xdg-open", "/docs/pump.pdf"}));

    // A block without a document opens nothing.
    M.URLpath.clear();
    StartDetached = [&](const std::vector<std::string> &Args) { Started.push_back(Args); };
    emit Message.Label2->clicked();
    StartDetached = Saved;
    EXPECT_EQ(Started.size(), 3u);
}

TEST_F(RunWindows, AValveWaitsUntilItsFeedbackTagShowsTheExpectedValue)
{
    TestOpcUaServer Server;
    AddServerUA("S1", Server.Url(), 500);
    const std::string Feedback = "ns=2;i=" + std::to_string(TestOpcUaServer::NumericId(UA_TYPES_INT32));
    TBDiagObject &V = Chain(bkValveFeedback, {"S1", "ns=2;s=Int32", "1", Feedback, "1"});
    V.VisStr = {"Открыть V3"};
    V.Delay = 1;
    RunProgram();
    Ticks(3);
    EXPECT_EQ(Server.Get<UA_Int32>("Int32"), 1);
    ASSERT_TRUE(Message.isVisible());
    EXPECT_EQ(Message.windowTitle().toStdString(), "Клапан с обратной связью");
    EXPECT_EQ(Message.Memo1->toPlainText().toStdString(), "Открыть V3");
    EXPECT_EQ(Trace(), (Lines{"RUN", "Клапан"}));

    // Every Delay + 1 ticks the tag is read; while it differs the wait goes on.
    Message.Timer1Timer();
    EXPECT_EQ(Text(Message.Label1), "Осталось 1 сек");
    Message.Timer1Timer(); // reads 0
    EXPECT_TRUE(Message.Counting);
    EXPECT_EQ(Message.Elapsed, 0);
    Server.Set<UA_Int32>(TestOpcUaServer::NumericId(UA_TYPES_INT32), 1, UA_TYPES_INT32);
    Message.Timer1Timer(); // not read yet
    EXPECT_FALSE(RunEnds());
    EXPECT_TRUE(Message.isVisible());
    Message.Timer1Timer(); // reads 1: the run goes on
    EXPECT_FALSE(Message.isVisible());
    EXPECT_FALSE(Message.Counting || Message.WaitFeedback);
    EXPECT_TRUE(RunEnds());
    EXPECT_EQ(Trace(), (Lines{"RUN", "Клапан", "Start", "STOP"}));
    EXPECT_TRUE(Dialogs.Shown.empty());
    EXPECT_EQ(OPCUA::Open62541RefCount, 0);
}

// Stop ends a valve's feedback wait: the plant is not read after the STOP,
// so a server that is down by then shows no error box, and the window goes
// with the wait. A pause is no stop: the wait reads on, as the run may go on.
TEST_F(RunWindows, StopEndsAFeedbackWaitAndThePlantIsNotReadAfterIt)
{
    const struct {
        const char *Name;
        bool Stop;       // else pause
        bool ServerDown; // by the time of the ticks after the command
    } Cases[] = {{"stop", true, false}, {"stop, server then down", true, true}, {"pause", false, false}};
    TestOpcUaServer Server;
    THeldPort Refusing(false);
    const std::string Feedback = "ns=2;i=" + std::to_string(TestOpcUaServer::NumericId(UA_TYPES_INT32));
    for (const auto &C : Cases) {
        FreeProject();
        InitProject();
        D = CurDiagram;
        BlockDelay = 100;
        Dialogs.Shown.clear();
        Main.Memo1->clear();
        AddServerUA("S1", Server.Url(), 500);
        // Read at every tick: a delay of 0.
        Chain(bkValveFeedback, {"S1", "ns=2;s=Int32", "1", Feedback, "1"}).Delay = 0;
        RunProgram();
        Ticks(2);
        ASSERT_TRUE(Message.isVisible()) << C.Name;
        Message.Timer1Timer(); // reads while the run waits
        ASSERT_TRUE(Message.WaitFeedback) << C.Name;

        C.Stop ? Main.BitBtn9Click() : Main.BitBtn8Click();
        if (C.ServerDown)
            Servers[0]->URL = Refusing.Url;
        const size_t Sessions = Server.ActivatedSessions();
        for (int I = 0; I < 4; ++I) {
            Message.Timer1Timer();
            EXPECT_EQ(Text(Message.Label1).find('-'), std::string::npos) << C.Name << ": " << Text(Message.Label1);
        }
        EXPECT_TRUE(Dialogs.Shown.empty()) << C.Name;
        if (C.Stop) {
            EXPECT_EQ(Server.ActivatedSessions(), Sessions) << C.Name;
            EXPECT_FALSE(Message.isVisible()) << C.Name;
            EXPECT_FALSE(Message.Counting || Message.WaitFeedback) << C.Name;
            EXPECT_EQ(Trace().back(), "STOP by button") << C.Name;
            Ticks(10); // and no step after it
            EXPECT_EQ(Trace().back(), "STOP by button") << C.Name;
        } else {
            EXPECT_EQ(Server.ActivatedSessions(), Sessions + 4) << C.Name;
            EXPECT_TRUE(Message.isVisible() && Message.WaitFeedback) << C.Name;
            // The feedback arrives while paused: Start goes on from the valve.
            Server.Set<UA_Int32>(TestOpcUaServer::NumericId(UA_TYPES_INT32), 1, UA_TYPES_INT32);
            Message.Timer1Timer();
            EXPECT_FALSE(Message.isVisible()) << C.Name;
            Main.BitBtn7Click();
            EXPECT_TRUE(RunEnds()) << C.Name;
            Server.Reset();
        }
    }
    EXPECT_EQ(OPCUA::Open62541RefCount, 0);
}

TEST_F(RunWindows, AMessageBlocksCaptionAndTextWithMarkupAreShownAsTyped)
{
    Message.Prepare(0, "<b>Авария</b>", {"<i>Закройте</i> клапан", "<font color=red>З-1</font>"});
    Message.StartCountdown(5);
    Message.ShowForRun();
    Message.Timer1Timer();
    EXPECT_EQ(Message.windowTitle().toStdString(), "<b>Авария</b>");
    EXPECT_EQ(Message.Memo1->toPlainText().toStdString(), "<i>Закройте</i> клапан\n<font color=red>З-1</font>");
    Output.SetLines({"<b>a</b> = 1"});
    EXPECT_EQ(Output.Memo1->toPlainText().toStdString(), "<b>a</b> = 1");
    for (const QWidget *W : std::initializer_list<const QWidget *>{&Message, &Output, &Input, &Timer})
        EXPECT_TRUE(LabelsTakenForMarkup(*W).empty());
    Message.hide();
}
