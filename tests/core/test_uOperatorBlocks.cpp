/*
 * Tests of how the operator blocks behave while a diagram runs: calculation scripts, input,
 * output, message, delay, alarm clock, lamp and indicator. Each test builds a small diagram in the
 * project that SetUp creates, starts it with RunProgram and advances it with ProjectTick until the
 * diagram is stopped or a set number of ticks has passed. The fake UI collects what the run did: a
 * trace of steps, error texts, the windows shown and their contents. The message and delay tests
 * do not start a run. They select a block through SelObject and call its exec function directly,
 * with ContinueFlag set beforehand so the test can see that the call clears it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeCoreUI.h"
#include "TestDiagram.h"
#include "uBDiag.h"
#include "uKDSCore.h"
#include "uLogFiles.h"
#include "uOperatorBlocks.h"
#include "uRunEngine.h"
#include "uScript.h"

using Lines = std::vector<std::string>;

namespace {

// Fixture shared by all operator-block tests; every helper works on D, the current diagram that
// InitProject made.
class OperatorBlocks : public ::testing::Test {
public:
    // Fake UI whose Trace, Errors, Shown and window records the tests compare against.
    TFakeCoreUI UI;
    // Must be refreshed from CurDiagram whenever the project is freed and initialised again, since
    // the old diagram is gone.
    TBDiag *D = nullptr;

    void SetUp() override
    {
        InitProject();
        D = CurDiagram;
        BlockDelay = 100; // one tick per step
    }
    void TearDown() override
    {
        CloseLogs();
        FreeProject();
    }

    // Adds a block of the given kind with IntStr as its internal lines and returns it; its index
    // is Last() right after the call.
    TBDiagObject &Block(int32_t Kind, const Lines &IntStr = {}) { return AddTestBlock(*D, Kind, IntStr); }
    // Links connector FromConnector of block From to block To; connector 1 is the exit the chains
    // use, and a condition's second exit is connector 2.
    void Connect(int32_t From, int32_t FromConnector, int32_t To) { AddTestLink(*D, From, FromConnector, To); }
    // start -> Kind -> end; gives the middle block.
    TBDiagObject &Chain(int32_t Kind, const Lines &IntStr = {}) { return AddTestChain(*D, Kind, IntStr); }
    // Index of the newest block, since ObjectCount counts the blocks added so far.
    int32_t Last() const { return D->ObjectCount - 1; }
    // Advances the run exactly N steps whatever its state, so a test can check that a waiting run
    // does not move.
    void Ticks(int N)
    {
        for (int I = 0; I < N; ++I)
            ProjectTick();
    }
    // Limit keeps a run that never stops from hanging the test; the assertions that follow then
    // see the state it was left in.
    void TickUntilStopped(int Limit = 100)
    {
        for (int I = 0; I < Limit && D->EditState != esStopped; ++I)
            ProjectTick();
    }
};

} // namespace

// Worked trace: x starts at 1, the calculation makes x 2 and y 4, and the condition x>=2 holds, so
// the run takes exit 1 to the end block and never reaches the GoTo.
TEST_F(OperatorBlocks, WorkedRunCalculatesThenBranchesOnTheResult)
{
    AddVariable("x", 0, "", 1);
    AddVariable("y", 0, "", 0);
    Block(bkStart);
    Block(bkCalculation, {"x=x+1", "y=x*2"});
    Block(bkCondition, {"x>=2"});
    Block(bkEnd);
    Block(bkGoTo);
    // Start to calculation, calculation to condition, condition exit 1 to the end block (index 3),
    // exit 2 to the GoTo (index 4).
    Connect(0, 1, 1);
    Connect(1, 1, 2);
    Connect(2, 1, 3);
    Connect(2, 2, 4);

    RunProgram();
    TickUntilStopped();
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "Action", "If: true", "Start", "STOP"}));
    EXPECT_EQ(GetVariableValue("x"), 2);
    EXPECT_EQ(GetVariableValue("y"), 4);
    EXPECT_TRUE(UI.Errors.empty());
}

// Script names bind to project variables only on an exact, case-sensitive match; a name with no
// match stays local to the script.
TEST_F(OperatorBlocks, ScriptTouchesOnlyTheProjectVariablesItNamesExactly)
{
    AddVariable("first", 0, "", 7);
    AddVariable("x", 0, "", 1);
    AddVariable("Rate", 0, "", 3);
    AddVariable("x", 0, "", 10); // the later of two equal names is the one bound
    Chain(bkCalculation, {"k=5", "x=x+k", "rate=100"});

    RunProgram();
    TickUntilStopped();
    EXPECT_EQ(Vars[0]->Value, 7);
    EXPECT_EQ(Vars[1]->Value, 1);
    EXPECT_EQ(Vars[2]->Value, 3); // "rate" is not "Rate"
    // The second "x" starts at 10 and k is 5, so it ends at 15 while the first "x" keeps 1.
    EXPECT_EQ(Vars[3]->Value, 15);
    // k lives only inside the script; running it adds nothing to the project.
    EXPECT_FALSE(VariableExists("k"));
}

// Worked run: уровень goes from 10 to 11, x becomes 5*2 = 10, and since 11 > 10 the if body sets
// Т1 to 0.
TEST_F(OperatorBlocks, ScriptReachesProjectVariablesNamedInRussian)
{
    AddVariable("уровень", 0, "", 10);
    AddVariable("Т1", 0, "", 5);
    AddVariable("x", 0, "", 0);
    Chain(bkCalculation, {"уровень = уровень + 1", "x = Т1 * 2", "if уровень > 10", "Т1 = 0", "end"});

    RunProgram();
    TickUntilStopped();
    EXPECT_EQ(GetVariableValue("уровень"), 11);
    EXPECT_EQ(GetVariableValue("x"), 10);
    EXPECT_EQ(GetVariableValue("Т1"), 0);
    EXPECT_TRUE(UI.Errors.empty());
}

// "уровень" in the script is "Уровень" as first written, and only that name
// reaches the project: the project's own "уровень" is another variable.
TEST_F(OperatorBlocks, AScriptNameInAnyCaseIsTheVariableOfItsFirstSpelling)
{
    AddVariable("Уровень", 0, "", 10);
    AddVariable("уровень", 0, "", 50);
    Chain(bkCalculation, {"Уровень = уровень + 1"});

    RunProgram();
    TickUntilStopped();
    // Both spellings in the script read the variable that starts at 10, so the sum is 10 + 1 = 11
    // rather than 50 + 1.
    EXPECT_EQ(GetVariableValue("Уровень"), 11);
    EXPECT_EQ(GetVariableValue("уровень"), 50);
    EXPECT_TRUE(UI.Errors.empty());
}

// No Action entry and no entry for the end block follow RUN, so the run stops at the calculation
// block itself.
TEST_F(OperatorBlocks, CalculationWithoutProjectVariablesDoesNothingAndTheRunEnds)
{
    Chain(bkCalculation, {"k=1"});
    RunProgram();
    TickUntilStopped();
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "STOP"}));
}

// Multiplying 1e300 by itself overflows a double, and that fails the script at its second line.
TEST_F(OperatorBlocks, AFailingScriptFailsTheStepAndKeepsTheVariables)
{
    AddVariable("x", 0, "", 1);
    AddVariable("big", 0, "", 1e300);
    Chain(bkCalculation, {"x=x+1", "x=big*big"});
    RunProgram();
    TickUntilStopped();
    EXPECT_EQ(UI.Errors.size(), 1u);
    // The first line had already made x 2 inside the script, yet x reads 1: nothing is written
    // back from a failed script.
    EXPECT_EQ(GetVariableValue("x"), 1);
    EXPECT_EQ(UI.Trace.back(), "STOP");
}

TEST_F(OperatorBlocks, AScriptThatRunsTooLongFailsTheStepWithTheTimeMessage)
{
    AddVariable("x", 0, "", 1);
    // A for loop with step 0 never reaches its end, so only the time limit stops it.
    Chain(bkCalculation, {"x=x+1", "for i=1:0:2", "n=n+1", "end"});
    // Set before RunProgram so the run uses it; 100 ms shows in the message as 0.1 с.
    Script->TimeLimit = std::chrono::milliseconds(100);
    RunProgram();
    TickUntilStopped();
    ASSERT_EQ(UI.Errors.size(), 1u);
    EXPECT_EQ(UI.Errors[0], "Ошибка: скрипт остановлен после 0.1 с выполнения (бесконечный цикл?)");
    EXPECT_EQ(GetVariableValue("x"), 1) << "nothing is copied back from a script that did not finish";
    EXPECT_EQ(UI.Trace.back(), "STOP");
}

TEST_F(OperatorBlocks, AScriptThatDoesNotCompileFailsTheStepAndRunsNothing)
{
    // Five nested loops; the fifth "for" sits at index 5 of the lines (after "y=1" at 0), which is
    // the line the error names.
    const Lines FiveLoops = {"y=1",     "for a=1:2", "for b=1:2", "for c=1:2", "for d=1:2", "for e=1:2",
                             "y=y+1",   "end",       "end",       "end",       "end",       "end"};
    // 31 characters, one past the 30 the message allows.
    const std::string LongName(31, 'n');
    const struct {
        Lines Script;
        std::string Error;
    } Cases[] = {
        {{"y=1", "abc="}, "Строка 1: Нет выражения"},
        {{"y=1", "if y>0", "y=2"}, "Строка 1: Нет end для if"},
        {{"y=1", "for i=1:3", "y=y+1"}, "Строка 1: Нет end для for"},
        {FiveLoops, "Строка 5: Больше 4 вложенных циклов"},
        {{"y=1", "for 1x=1:3", "y=y+1", "end"}, "Строка 1: Неверная переменная цикла: 1x"},
        {{"y=1", LongName + "=2"}, "Строка 1: Имя длиннее 30 символов: " + LongName},
    };
    // Each case starts from a fresh project so errors, trace and variables of one case cannot leak
    // into the next.
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Error);
        FreeProject();
        InitProject();
        // InitProject made a new diagram, so D is taken again before any block is added.
        D = CurDiagram;
        UI.Trace.clear();
        UI.Errors.clear();
        AddVariable("y", 0, "", 0);
        // The block's Text is the name the error message quotes when the block has no visible
        // lines.
        Chain(bkCalculation, Case.Script).Text = "Вычисления";
        RunProgram();
        TickUntilStopped();
        // The block's valid lines did not run, and the run went no further.
        EXPECT_EQ(GetVariableValue("y"), 0);
        // Action is traced, but the run stops there and the end block is never reached.
        EXPECT_EQ(UI.Trace, (Lines{"RUN", "Action", "STOP"}));
        ASSERT_EQ(UI.Errors.size(), 1u);
        EXPECT_EQ(UI.Errors[0], "Блок \"Вычисления\" не выполнен: в скрипте ошибки.\n" + Case.Error);
    }
}

// The block's name in the message comes from its non-empty VisStr lines joined by a space, not
// from Text.
TEST_F(OperatorBlocks, ACompileFailureNamesTheBlockByItsLinesAndListsEveryError)
{
    AddVariable("y", 0, "", 0);
    TBDiagObject &Block = Chain(bkCalculation, {"if y>0", "yy=", "y=2"});
    Block.Text = "Вычисления";
    Block.VisStr = {"Расчёт", "", "давления"};
    RunProgram();
    TickUntilStopped();
    ASSERT_EQ(UI.Errors.size(), 1u);
    // Errors are numbered by line index: "yy=" at index 1 fails first, then the unclosed "if" at
    // index 0 is reported. Each error gets a line of its own under the heading.
    EXPECT_EQ(UI.Errors[0], "Блок \"Расчёт давления\" не выполнен: в скрипте ошибки.\n"
                            "Строка 1: Нет выражения\nСтрока 0: Нет end для if");
    EXPECT_EQ(GetVariableValue("y"), 0);
}

// Rows come only from names that match a variable: "a" and "b" get rows, while the padded "a " and
// the unknown "zz" give none.
TEST_F(OperatorBlocks, InputShowsARowPerNamedVariableAndWaits)
{
    AddVariable("a", 0, "", 1.23456);
    AddVariable("b", 0, "", 2);
    Chain(bkInput, {"a", "a ", "zz", "b"});
    RunProgram();
    Ticks(1);
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "Input"}));
    ASSERT_EQ(UI.InputRows.size(), 2u);
    EXPECT_EQ(UI.InputRows[0].Name, "a");
    // 1.23456 is shown with four significant digits, as 1.235.
    EXPECT_EQ(UI.InputRows[0].Value, "1.235");
    EXPECT_EQ(UI.InputRows[0].Comment, "No Comment");
    EXPECT_EQ(UI.InputRows[1].Name, "b");
    EXPECT_EQ(UI.Shown, (std::vector<TRunWindow>{rwInput}));
    EXPECT_FALSE(ContinueFlag);
    // Connector 1 is selected while the input window waits.
    EXPECT_EQ(D->SelConnector, 1);

    // No step is pending: the run waits for the window.
    Ticks(20);
    // Twenty ticks later the run is still going and the trace has not grown: it moves on only
    // after StepFlag is set.
    EXPECT_EQ(D->EditState, esRunning);
    EXPECT_EQ(UI.Trace.size(), 2u);
    StepFlag->Set(11); // what the window does when the operator is done
    TickUntilStopped();
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "Input", "Start", "STOP"}));
}

// "A" differs in case from the variable "a" and "b" is no variable, so neither block has a row or
// a line to show.
TEST_F(OperatorBlocks, InputAndOutputWithoutNamedVariablesGoOnWithoutAWindow)
{
    AddVariable("a", 0, "", 1);
    for (int32_t Kind : {bkInput, bkOutput}) {
        UI.Trace.clear();
        // The diagram is emptied by hand so the second kind's chain starts again at index 0.
        D->Objects.clear();
        D->ObjectCount = 0;
        D->Links.clear();
        D->LinkCount = 0;
        Chain(Kind, {"A", "b"});
        RunProgram();
        TickUntilStopped();
        EXPECT_EQ(UI.Trace, (Lines{"RUN", Kind == bkInput ? "Input" : "Output", "Start", "STOP"})) << Kind;
        EXPECT_TRUE(UI.Shown.empty()) << Kind;
    }
    EXPECT_TRUE(UI.InputRows.empty());
    EXPECT_TRUE(UI.OutputLines.empty());
}

TEST_F(OperatorBlocks, OutputShowsNameAndValueLines)
{
    AddVariable("a", 0, "", 567.891);
    AddVariable("b", 0, "", -2);
    // A stale line checks that Output replaces the lines rather than appending to them.
    UI.OutputLines = {"old"};
    Chain(bkOutput, {"b", "none", "a"});
    RunProgram();
    Ticks(1);
    EXPECT_EQ(UI.Trace.back(), "Output");
    // Lines read "name = value" with four significant digits (567.891 gives 567.9); the unknown
    // "none" is skipped.
    EXPECT_EQ(UI.OutputLines, (Lines{"b = -2", "a = 567.9"}));
    EXPECT_EQ(UI.Shown, (std::vector<TRunWindow>{rwOutput}));
    EXPECT_FALSE(ContinueFlag);
}

// Typ2 1 picks the alarm icon and caption, and 0 or 2 the system ones. UseSound gives one beep.
// The countdown runs only with UseDelay and a Delay above 0, so Delay 0 and -3 do not count.
TEST_F(OperatorBlocks, MessageChoosesIconCaptionSoundAndCountdown)
{
    struct Case {
        int32_t Typ2;
        bool UseSound, UseDelay;
        int32_t Delay;
        int32_t Icon;
        const char *Caption;
        int32_t Beeps;
        bool Counting;
    } Cases[] = {
        {1, false, false, 5, miAlarm, "Аварийное сообщение", 0, false},
        {0, true, true, 5, miSystem, "Системное сообщение", 1, true},
        {2, false, true, 0, miSystem, "Системное сообщение", 0, false},
        {1, true, true, -3, miAlarm, "Аварийное сообщение", 1, false},
    };
    for (const Case &C : Cases) {
        // The expectations read Fresh, not the fixture's UI, so each case starts with empty
        // records.
        TFakeCoreUI Fresh;
        D->Objects.clear();
        D->ObjectCount = 0;
        TBDiagObject &B = Block(bkMessage, {"Line one", "Line two"});
        ASSERT_EQ(B.IntStr.size(), 2u);
        B.Typ2 = C.Typ2;
        B.UseSound = C.UseSound;
        B.UseDelay = C.UseDelay;
        B.Delay = C.Delay;
        // ExecMessage acts on the selected block, so the new block is selected first.
        D->SelObject = Last();
        // Set true so the false read afterwards shows the message cleared it.
        ContinueFlag = true;
        ExecMessage();
        EXPECT_EQ(Fresh.Trace, (Lines{"Message"}));
        EXPECT_EQ(Fresh.Message.Icon, C.Icon);
        EXPECT_EQ(Fresh.Message.Caption, C.Caption);
        EXPECT_EQ(Fresh.Message.Label, "");
        EXPECT_EQ(Fresh.Message.Lines, (Lines{"Line one", "Line two"}));
        EXPECT_EQ(Fresh.Beeps, C.Beeps);
        EXPECT_EQ(Fresh.Message.Counting, C.Counting);
        if (C.Counting) {
            EXPECT_EQ(Fresh.Message.Seconds, C.Delay);
            EXPECT_FALSE(Fresh.Message.WaitFeedback);
        }
        EXPECT_EQ(Fresh.Shown, (std::vector<TRunWindow>{rwMessage}));
        EXPECT_FALSE(ContinueFlag);
        // The message marks its exit connector with state 6.
        EXPECT_EQ(B.Connectors[1].State, 6);
    }
}

TEST_F(OperatorBlocks, MessageWithoutLinesGoesOn)
{
    // With no lines the message shows no window, leaves the message record untouched (Icon stays
    // -1) and the run goes on.
    Chain(bkMessage).IntStr.clear();
    RunProgram();
    TickUntilStopped();
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "Message", "Start", "STOP"}));
    EXPECT_TRUE(UI.Shown.empty());
    EXPECT_EQ(UI.Message.Icon, -1);
}

TEST_F(OperatorBlocks, DelayAlwaysShowsItsWindowAndCountsOnlyAPositiveDelay)
{
    // 3 counts down and beeps; 0 and -1 still show the window but do not count, and their Seconds
    // reads 0.
    for (int32_t Delay : {3, 0, -1}) {
        TFakeCoreUI Fresh;
        D->Objects.clear();
        D->ObjectCount = 0;
        TBDiagObject &B = Block(bkDelay);
        B.Delay = Delay;
        B.UseSound = Delay == 3;
        D->SelObject = Last();
        ContinueFlag = true;
        ExecTimer();
        EXPECT_EQ(Fresh.Trace, (Lines{"Timer"})) << Delay;
        EXPECT_EQ(Fresh.Timer.Label, "Осталось: 0 сек.");
        EXPECT_EQ(Fresh.Timer.Counting, Delay > 0);
        EXPECT_EQ(Fresh.Timer.Seconds, Delay > 0 ? Delay : 0);
        EXPECT_EQ(Fresh.Beeps, Delay == 3 ? 1 : 0);
        EXPECT_EQ(Fresh.Shown, (std::vector<TRunWindow>{rwTimer}));
        EXPECT_FALSE(ContinueFlag);
    }
}

// The alarm clock marks only connector 1 with 6. The run then stays running with no window and no
// further trace entry for 30 ticks.
TEST_F(OperatorBlocks, AlarmClockMarksItsExitAndTheRunWaitsUntilStop)
{
    TBDiagObject &Alarm = Chain(bkAlarmClock);
    RunProgram();
    Ticks(1);
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "Alarm"}));
    EXPECT_EQ(Alarm.Connectors[0].State, 0);
    EXPECT_EQ(Alarm.Connectors[1].State, 6);
    for (std::size_t C = 2; C < Alarm.Connectors.size(); ++C)
        EXPECT_EQ(Alarm.Connectors[C].State, 0);
    Ticks(30);
    EXPECT_EQ(D->EditState, esRunning);
    EXPECT_EQ(UI.Trace.size(), 2u);
    EXPECT_TRUE(UI.Shown.empty());
}

// A new lamp's IntStr holds the variable name and then colour/level pairs. The value takes the
// colour just above the first level it lies above, and the last colour when it is at or below
// every level. For example, 10 is not above the first level, so it falls to the next colour.
TEST_F(OperatorBlocks, LampTakesTheColourAboveTheFirstLevelBelowItsValue)
{
    AddVariable("a", 0, "", 0);
    TBDiagObject &Lamp = Block(bkLamp);
    ASSERT_GE(Lamp.IntStr.size(), 10u); // the defaults of a new lamp
    const struct {
        double Value;
        TColor Colour;
    } Cases[] = { // the value is rounded through its 4-digit text: 1.00001 is not above 1
        {11, 255}, {10, 65535}, {1.002, 65535}, {1.00001, 65280}, {1, 65280}, {0, 65280}, {-10, 10485760}, {-9.5, 1674448}};
    for (const auto &C : Cases) {
        Vars[0]->Value = C.Value;
        UpdateLight(Last());
        EXPECT_EQ(Lamp.Color, C.Colour) << C.Value;
    }

    // Nine lines, one short of the ten a lamp's list has, and the colour stays as it was.
    TBDiagObject &Short = Block(bkLamp, {"a", "255", "10", "65535", "1", "65280", "-1", "1674448", "-10"});
    Short.Color = 123;
    UpdateLight(Last());
    EXPECT_EQ(Short.Color, 123u);

    TBDiagObject &Broken = Block(bkLamp, Lamp.IntStr);
    // A colour text that is no number makes UpdateLight throw EConvertError once the value (50)
    // reaches that colour.
    Broken.IntStr[1] = "red";
    Broken.Color = 123;
    Vars[0]->Value = 50;
    EXPECT_THROW(UpdateLight(Last()), EConvertError);
    EXPECT_EQ(Broken.Color, 123u); // keeps its colour
}

TEST_F(OperatorBlocks, IndicatorShowsItsVariableAndLampsFollowDuringARun)
{
    AddVariable("x", 0, "", 0);
    // The first line names the variable; the remaining lines the test does not check.
    TBDiagObject &Shown = Block(bkIndicator, {"x", "Arial", "10", "0"});
    TBDiagObject &Missing = Block(bkIndicator, {"nothing"});
    TBDiagObject &Empty = Block(bkIndicator);
    Empty.IntStr.clear();
    Empty.Text = "kept";
    TBDiagObject &Lamp = Block(bkLamp);
    Lamp.IntStr[0] = "x";
    // The start block comes after the display blocks, so its index is saved before adding it and
    // links are built from that base.
    const int32_t Start = D->ObjectCount;
    Block(bkStart);
    Block(bkCalculation, {"x=x+20.12345"});
    Connect(Start, 1, Start + 1);

    RunProgram();
    TickUntilStopped();
    // 20.12345 is shown with four significant digits; a missing variable shows 0, and an indicator
    // with no lines keeps its text.
    EXPECT_EQ(Shown.Text, "20.12");
    EXPECT_EQ(Missing.Text, "0");
    EXPECT_EQ(Empty.Text, "kept");
    // The lamp follows x during the run: 20.12 lies above the first level, like 11 in the lamp
    // test.
    EXPECT_EQ(Lamp.Color, 255u);
}
