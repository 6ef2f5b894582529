/*
 * Exercises the run engine through a gtest fixture that builds block diagrams on the current
 * diagram, starts them with RunProgram and moves them on with ProjectTick. Each test then checks
 * what the fake UI and recording canvas captured: trace lines, error dialogs, block and connector
 * states, the selection and log files. Block and Connect append objects and links, so tests name
 * blocks by the order they were added. Executors and refreshers swapped in by a test are saved
 * first and put back at its end. The ConditionLine tests call the condition splitter and evaluator
 * directly, outside any run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "FakeCoreUI.h"
#include "RecordingCanvas.h"
#include "uBDiag.h"
#include "uKDSCore.h"
#include "uLogFiles.h"
#include "uProjectFile.h"
#include "uRunEngine.h"
#include "uTextHelpers.h"

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

namespace {

// Each test begins from the project InitProject sets up and caches its diagram in D; TearDown
// closes the logs, resets log reports and frees the project, so log files and blocks do not carry
// into the next test.
class RunEngine : public ::testing::Test {
public:
    // Collects what the engine reports: the Trace lines, the Errors dialogs and the count of run
    // windows closed.
    TFakeCoreUI UI;
    // Must be re-read from CurDiagram whenever a test frees or replaces the project, as the loops
    // below do after FreeProject/InitProject and NewProject.
    TBDiag *D = nullptr;

    void SetUp() override
    {
        InitProject();
        // Read only after InitProject, which is what sets CurDiagram.
        D = CurDiagram;
    }
    void TearDown() override
    {
        CloseLogs();
        ResetLogReports();
        FreeProject();
    }

    // Adds a block at (1,1) and returns ObjectCount - 1, its index, because AddObject appends;
    // IntStr replaces the block's lines only when non-empty, and Active sets the run mode that
    // RunModesSkipPauseAndStop varies.
    int32_t Block(int32_t Kind, std::vector<std::string> IntStr = {}, int32_t Active = 0)
    {
        D->AddObject(1, 1, Kind, "");
        TBDiagObject *B = D->Object(D->ObjectCount - 1);
        if (!IntStr.empty())
            B->IntStr = IntStr;
        B->Active = Active;
        return D->ObjectCount - 1;
    }
    // AddLink starts the link at From's connector, and its end is then written onto the
    // just-appended link, found as LinkCount - 1.
    void Connect(int32_t From, int32_t FromConnector, int32_t To, int32_t ToConnector)
    {
        D->AddLink(From, FromConnector);
        TBDiagLink *L = D->Link(D->LinkCount - 1);
        L->ObjectEnd = To;
        L->ConnectorEnd = ToConnector;
    }
    // With the default block delay a step takes ten ticks: right after RunProgram, Ticks(9) leaves
    // the trace at "RUN" and the tenth tick adds the condition's line.
    void Ticks(int N)
    {
        for (int I = 0; I < N; ++I)
            ProjectTick();
    }
    // Runs ticks until the run stops (at most Limit ticks).
    void TickUntilStopped(int Limit = 500)
    {
        // The Limit keeps a run that never ends from hanging the test; the checks after it then
        // fail instead.
        for (int I = 0; I < Limit && D->EditState != esStopped; ++I)
            ProjectTick();
    }
    // Tests compare this with 6 on the connector a step passed through and 0 on the others.
    int32_t ConnectorState(int32_t B, int32_t C) { return D->Object(B)->Connectors[size_t(C)].State; }

    // start -> a block of Kind, entered by connector In and left by Out -> end;
    // gives the middle block.
    int32_t Chain(int32_t Kind, std::vector<std::string> IntStr = {}, int32_t In = 0, int32_t Out = 1)
    {
        // Start leaves by connector 1 and the end block is entered by 0, so only In and Out vary;
        // indices come out Start, Middle, End, which lets tests name the end block Middle + 1.
        const int32_t Start = Block(bkStart);
        const int32_t Middle = Block(Kind, IntStr);
        Connect(Start, 1, Middle, In);
        Connect(Middle, Out, Block(bkEnd), 0);
        return Middle;
    }
    // start -> condition (Condition) -> "+" end, "-" end
    void ConditionDiagram(const std::string &Condition)
    {
        // Indices are 0 start, 1 condition, 2 end block on the "+" exit and 3 a GoTo block on the
        // "-" exit, which has no link out.
        const int32_t Start = Block(bkStart);
        const int32_t If = Block(bkCondition, {Condition});
        const int32_t Yes = Block(bkEnd);
        const int32_t No = Block(bkGoTo);
        Connect(Start, 1, If, 0);
        Connect(If, 1, Yes, 0);
        Connect(If, 2, No, 0);
    }
};

} // namespace

// With a = 1 the condition holds, so the run takes connector 1 to the end block; the acts log ends
// up with only the line written before the run and the one written when the run ends by itself.
TEST_F(RunEngine, WorkedRunFollowsTheConditionBranchAndWritesTheLog)
{
    char Template[] = "/tmp/runengineXXXXXX";
    // mkdtemp fills the Xs in place, which is why Template is a writable array; the acts log is
    // written under this directory.
    ProjectDir = mkdtemp(Template);
    ActsLogOn = true;
    // The name keeps its leading backslash; the file is read back below as acts.log inside
    // ProjectDir.
    ActsLogName = "\\acts";
    AddVariable("a", 0, "", 1);
    ConditionDiagram("a >= 1");

    LogAction("Start Program"); // what the Start command writes before the run
    RunProgram();
    EXPECT_EQ(D->EditState, esRunning);
    EXPECT_EQ(UI.Trace, (Lines{"RUN"}));
    // RunProgram marks the start block and its exit connector 1 at once, before any tick.
    EXPECT_EQ(D->Object(0)->State, 6);
    EXPECT_EQ(ConnectorState(0, 1), 6);

    // One step per block delay of 1000 ms: ten ticks.
    Ticks(9);
    EXPECT_EQ(UI.Trace.size(), 1u);
    Ticks(1);
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "If: true"}));
    // After the first step the selection is the condition with exit connector 1, and the start
    // block's state has fallen back to 0.
    EXPECT_EQ(D->SelObject, 1);
    EXPECT_EQ(D->SelConnector, 1);
    EXPECT_EQ(D->Object(0)->State, 0);
    EXPECT_EQ(D->Object(1)->State, 6);

    // Each further ten ticks is one step: first to the end block, which traces "Start", then the
    // stop.
    Ticks(10);
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "If: true", "Start"}));
    Ticks(10);
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "If: true", "Start", "STOP"}));
    EXPECT_EQ(D->EditState, esStopped);
    EXPECT_EQ(D->Object(2)->State, 0);
    EXPECT_EQ(ActsLogFile.Mode, 0); // closed at the run's end
    EXPECT_EQ(Alarms->Count, 0);

    std::ifstream In(ProjectDir + "/acts.log");
    Lines Log;
    for (std::string Line; std::getline(In, Line);)
        Log.push_back(Line.substr(DateTimeStamp().size()));
    EXPECT_EQ(Log, (Lines{" Start Program", " Program Stopped"}));
    EXPECT_TRUE(UI.Errors.empty());
    fs::remove_all(ProjectDir);
}

TEST_F(RunEngine, TheBlockWhereTheRunStandsIsPaintedMarkedAndTheEndRepaintsAll)
{
    TRecordingCanvas Canvas;
    D->Canvas = &Canvas;
    ConditionDiagram("1=1");
    // Painting a block begins by wiping its surroundings.
    const auto Painted = [&](int32_t B) {
        const TBDiagObject &O = *D->Object(B);
        const std::vector<int32_t> Wipe{O.X - EraseMargin, O.Y - EraseMargin, O.X + O.Width + EraseMargin,
                                        O.Y + O.Height + EraseMargin};
        for (const TCanvasCall &Call : Canvas.Calls)
            if (Call.Op == "Rectangle" && Call.Args == Wipe)
                return true;
        return false;
    };
    // Any recorded call other than a Rectangle whose brush has the marked colour shows that some
    // block was filled as the current one.
    const auto FilledMarked = [&Canvas] {
        for (const TCanvasCall &Call : Canvas.Calls)
            if (Call.Op != "Rectangle" && Call.Brush.Color == ColorMarked)
                return true;
        return false;
    };
    RunProgram();
    EXPECT_TRUE(Painted(0));
    EXPECT_TRUE(FilledMarked());
    // Dropping the calls made by RunProgram leaves only what the next step draws.
    Canvas.ClearCalls();
    Ticks(10);
    EXPECT_TRUE(Painted(0)); // back in its own colour
    EXPECT_TRUE(Painted(1));
    EXPECT_TRUE(FilledMarked());
    // Once the run moves on, the start block fills with its own Color again while the condition
    // takes ColorMarked.
    EXPECT_EQ(D->Object(0)->FillColor(), D->Object(0)->Color);
    EXPECT_EQ(D->Object(1)->FillColor(), ColorMarked);
    // Two more steps of ten ticks reach the end block and the stop.
    Ticks(20);
    ASSERT_EQ(D->EditState, esStopped);
    ASSERT_FALSE(Canvas.Calls.empty());
    // The last repaint begins with the whole image in the background colour.
    bool Cleared = false;
    // Cleared latches on any FillRect with the background brush over 0,0,800,600.
    for (const TCanvasCall &Call : Canvas.Calls)
        Cleared = Cleared || (Call.Op == "FillRect" && Call.Brush.Color == ColorFon && Call.Args == std::vector<int32_t>{0, 0, 800, 600});
    EXPECT_TRUE(Cleared);
    // Canvas is a local of this test, so the diagram must not keep pointing at it.
    D->Canvas = nullptr;
}

// Start is pressed with the pointer last seen over a block the run does not
// pass through: after the run that block is no longer followed, so it is
// painted normal, and a Delete does not take it; a band's choice stays.
TEST_F(RunEngine, ARunForgetsTheBlockUnderThePointer)
{
    // Chain makes blocks 0 to 2, so Note is 3 and Chosen is 4, five blocks in all.
    Chain(bkCalculation);
    const int32_t Note = Block(bkComment);
    const int32_t Chosen = Block(bkComment);
    D->Object(Note)->X = 300;
    D->Object(Chosen)->X = 500;
    // Geometry is rebuilt after X changes so that MouseMove hit-tests the new positions.
    for (int32_t I = 0; I < D->ObjectCount; ++I)
        D->Object(I)->UpdateGeometry();
    D->Object(Chosen)->State = 2;
    // The point lies over Note at X 300, which the asserts below see as Note in state 2 and
    // EditState 1.
    D->MouseMove(310, 10);
    ASSERT_EQ(D->EditState, 1);
    ASSERT_EQ(D->Object(Note)->State, 2);
    // With no block delay each step needs few ticks, so TickUntilStopped can end the run quickly.
    BlockDelay = 0;
    RunProgram();
    TickUntilStopped();
    ASSERT_EQ(D->EditState, esStopped);
    EXPECT_EQ(D->Object(Note)->State, 0);
    EXPECT_EQ(D->Object(Chosen)->State, 2);
    D->KeyDown(46);
    // Five blocks down to four means the key removed exactly one block.
    EXPECT_EQ(D->ObjectCount, 4);
}

TEST_F(RunEngine, FalseConditionLeavesByConnector2)
{
    // The first line a>=1 holds with a = 1 but the second, b<2, fails with b = 5, and the trace
    // expects "If: false": a true first line alone does not decide.
    AddVariable("a", 0, "", 1);
    AddVariable("b", 0, "", 5);
    ConditionDiagram("a>=1");
    D->Object(1)->IntStr.push_back("b<2");
    RunProgram();
    TickUntilStopped();
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "If: false", "Start", "STOP"}));

    // No lines at all is false too.
    UI.Trace.clear();
    D->Object(1)->IntStr.clear();
    RunProgram();
    Ticks(10);
    // With no lines at all the step leaves by connector 2, the "-" exit.
    EXPECT_EQ(D->SelConnector, 2);
    TickUntilStopped();
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "If: false", "Start", "STOP"}));
}

TEST_F(RunEngine, EachStartCheckStopsWithItsDialog)
{
    // Every case must be refused by RunProgram before any tick: RunStatus and the single error
    // dialog carry its message, the diagram stays stopped, nothing is traced and no alarm is
    // counted.
    const struct {
        std::string Name;
        std::function<void(RunEngine &)> Build;
        std::string Message;
    } Cases[] = {
        {"empty", [](RunEngine &) {}, "Нет программы"},
        {"no start", [](RunEngine &T) { T.Block(bkEnd); }, "Начало программы не найдено"},
        {"no links", [](RunEngine &T) { T.Block(bkStart); }, "Нет связей"},
        {"no first link",
         [](RunEngine &T) {
             T.Block(bkStart);
             T.Block(bkStart);
             T.Block(bkEnd);
             T.Connect(0, 1, 2, 0); // leaves the lower start block, not the one used
         },
         "Не указано первое действие"},
    };
    for (const auto &C : Cases) {
        // FreeProject then InitProject gives each case an empty project, and D has to follow the
        // new current diagram.
        FreeProject();
        InitProject();
        D = CurDiagram;
        UI.Errors.clear();
        C.Build(*this);
        RunProgram();
        EXPECT_EQ(RunStatus, C.Message) << C.Name;
        EXPECT_EQ(UI.Errors, (Lines{C.Message})) << C.Name;
        EXPECT_EQ(D->EditState, esStopped) << C.Name;
        EXPECT_TRUE(UI.Trace.empty()) << C.Name;
        EXPECT_EQ(Alarms->Count, 0) << C.Name;
    }
}

TEST_F(RunEngine, StartUsesTheLastStartBlockAndItsLastLink)
{
    // The run is expected to start from the later start block (index 1) and, of its two links, the
    // one added last (link 2, connector 1 to B), not from First's link or Start's connector-0
    // link.
    const int32_t First = Block(bkStart);
    const int32_t Start = Block(bkStart);
    const int32_t A = Block(bkEnd);
    const int32_t B = Block(bkGoTo);
    Connect(First, 1, A, 0);
    Connect(Start, 0, A, 0);
    Connect(Start, 1, B, 0);
    RunProgram();
    EXPECT_EQ(D->SelObject, Start);
    EXPECT_EQ(D->SelLink, 2);
    EXPECT_EQ(D->SelConnector, 1);
    Ticks(10);
    EXPECT_EQ(D->SelObject, B);
}

TEST_F(RunEngine, AStartBlockLinkedOnlyFromConnector0StartsByIt)
{
    // A start block whose only link leaves connector 0 still starts the run, and connector 0 is
    // the one marked.
    const int32_t Start = Block(bkStart);
    const int32_t Next = Block(bkGoTo);
    Connect(Start, 0, Next, 0);
    RunProgram();
    EXPECT_EQ(D->SelConnector, 0);
    EXPECT_EQ(ConnectorState(Start, 0), 6);
    Ticks(10);
    EXPECT_EQ(D->SelObject, Next);
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "Start"}));
}

TEST_F(RunEngine, PauseAndResumeFromWhereTheRunStood)
{
    AddVariable("a", 0, "", 0);
    ConditionDiagram("a=0");
    RunProgram();
    Ticks(10);
    // After one step the run pauses; fifty ticks then move nothing and raise no alarm.
    PauseProgram();
    PauseProgram(); // a second pause changes nothing
    EXPECT_EQ(D->EditState, esPaused);
    Ticks(50);
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "If: true", "PAUSE"}));
    EXPECT_EQ(Alarms->Count, 0);

    // Start on a paused run traces "RUN from pause" and goes on from the next step, so the
    // condition is not evaluated twice.
    RunProgram();
    EXPECT_EQ(D->EditState, esRunning);
    Ticks(10);
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "If: true", "PAUSE", "RUN from pause", "Start"}));
    TickUntilStopped();
    EXPECT_EQ(UI.Trace.back(), "STOP");
}

TEST_F(RunEngine, StopWhileRunningAndWhileStopped)
{
    char Template[] = "/tmp/runengineXXXXXX";
    ProjectDir = mkdtemp(Template);
    ActsLogOn = true;
    ActsLogName = "\\acts";
    ConditionDiagram("1=1");
    LogAction("Start Program");
    RunProgram();
    Ticks(10);
    // Unlike an end reached by the run, the button stop leaves the acts log open (Mode 1, where
    // the first test expects 0) and clears only the block's state.
    StopProgram();
    EXPECT_EQ(D->EditState, esStopped);
    EXPECT_EQ(D->Object(1)->State, 0);
    EXPECT_EQ(ConnectorState(1, 1), 6); // connector states are left as they are
    EXPECT_EQ(ActsLogFile.Mode, 1);      // the log stays open
    Ticks(50);
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "If: true", "STOP by button"}));

    // Stop on a stopped diagram adds no trace line.
    StopProgram();
    EXPECT_EQ(UI.Trace.back(), "STOP by button");
    EXPECT_EQ(D->EditState, esStopped);
    fs::remove_all(ProjectDir);
}

TEST_F(RunEngine, RunModesSkipPauseAndStop)
{
    // Block 1's Active value picks the mode; a = 0 makes a=1 false whenever the block is executed.
    AddVariable("a", 0, "", 0);

    // 1: skipped without its trace line, left by connector 1.
    ConditionDiagram("a=1");
    D->Object(1)->Active = 1;
    RunProgram();
    TickUntilStopped();
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "Start", "STOP"}));

    // 2: pauses before the block; Start executes it and goes on.
    UI.Trace.clear();
    D->Object(1)->Active = 2;
    RunProgram();
    // Ten ticks bring the run to the condition, where it pauses before executing it; the thirty
    // extra ticks show it stays paused.
    Ticks(10);
    EXPECT_EQ(D->EditState, esPaused);
    Ticks(30);
    RunProgram();
    TickUntilStopped();
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "PAUSE", "RUN from pause", "If: false", "Start", "STOP"}));

    // 3: stops before the block.
    UI.Trace.clear();
    D->Object(1)->Active = 3;
    RunProgram();
    Ticks(10);
    EXPECT_EQ(D->EditState, esStopped);
    Ticks(30);
    // Mode 3 ends the run with the same trace line that StopProgram writes.
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "STOP by button"}));
}

// A block that pauses the run before it is executed once Start resumes the
// run, and pauses it again only when the run comes back to it. A run begun
// anew (after Stop, or a key that ended the pause) does not execute it but
// pauses before it again.
TEST_F(RunEngine, APauseBeforeABlockExecutesItOnStartAndPausesAgainWhenReachedAnew)
{
    // Count adds 1 to a and pauses before it runs (Active 2); Again loops back to Count while a<2,
    // else goes to the end block.
    AddVariable("a", 0, "", 0);
    const int32_t Start = Block(bkStart);
    const int32_t Count = Block(bkCalculation, {"a = a + 1"}, 2);
    const int32_t Again = Block(bkCondition, {"a<2"});
    Connect(Start, 1, Count, 0);
    Connect(Count, 1, Again, 0);
    Connect(Again, 1, Count, 0);
    Connect(Again, 2, Block(bkEnd), 0);
    const Lines Paused{"RUN", "PAUSE"};

    // Whether the paused run is ended by Stop or by the key, a fresh run pauses at Count again
    // without executing it, so a stays 0.
    for (const bool ByKey : {false, true}) {
        RunProgram();
        Ticks(50);
        ASSERT_EQ(D->EditState, esPaused);
        if (ByKey)
            D->KeyDown(65);
        else
            StopProgram();
        UI.Trace.clear();
        RunProgram();
        Ticks(50);
        EXPECT_EQ(UI.Trace, Paused) << ByKey;
        EXPECT_EQ(GetVariableValue("a"), 0);
        StopProgram();
        UI.Trace.clear();
    }

    // First Start pauses at Count; the second executes it (a = 1), the condition loops back and
    // the run pauses at Count again; the third executes it (a = 2), the condition fails and the
    // run ends.
    RunProgram();
    Ticks(50);
    EXPECT_EQ(D->SelObject, Count);
    RunProgram();
    Ticks(50);
    EXPECT_EQ(D->EditState, esPaused);
    EXPECT_EQ(D->SelObject, Count);
    EXPECT_EQ(GetVariableValue("a"), 1);
    RunProgram();
    TickUntilStopped();
    EXPECT_EQ(GetVariableValue("a"), 2);
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "PAUSE", "RUN from pause", "Action", "If: true", "PAUSE", "RUN from pause",
                               "Action", "If: false", "Start", "STOP"}));
}

TEST_F(RunEngine, ConditionEnteredByConnector3LeavesByIt)
{
    // Entered and left by connector 3: a true result still marks connector 1, yet the run selects
    // connector 3 and moves on through it to the end block, index If + 1.
    const int32_t If = Chain(bkCondition, {"1=1"}, 3, 3);
    RunProgram();
    Ticks(10);
    EXPECT_EQ(ConnectorState(If, 1), 6);
    EXPECT_EQ(D->SelConnector, 3);
    Ticks(10);
    EXPECT_EQ(D->SelObject, If + 1);
}

TEST_F(RunEngine, CaseChoosesTheExitByTheVariable)
{
    AddVariable("a", 0, "", 0);
    // Lines are the variable, an exit count and level values; ExecCase is called directly on the
    // selected block, with no run.
    const int32_t Case = Block(bkCase, {"a", "3", "0", "1", "2"});
    D->SelObject = Case;
    const struct {
        double Value;
        int32_t Exit;
    } Cases[] = {{0, 1}, {1, 2}, {2, 3}, {7, 3}, {1.9, 2}, {-1, 3}};
    for (const auto &C : Cases) {
        Vars[0]->Value = C.Value;
        // The entry connector is marked again before each call, and all four connectors are
        // checked so only the chosen exit ends at 6.
        D->Object(Case)->Connectors[0].State = 6;
        ExecCase();
        for (int32_t I = 0; I < 4; ++I)
            EXPECT_EQ(ConnectorState(Case, I), I == C.Exit ? 6 : 0) << C.Value << " connector " << I;
    }
    // Fewer than four lines: exit 1.
    D->Object(Case)->IntStr = {"a", "3", "0"};
    ExecCase();
    EXPECT_EQ(ConnectorState(Case, 1), 6);
    EXPECT_EQ(UI.Trace.back(), "Case");
}

TEST_F(RunEngine, ARunFollowsTheCaseExit)
{
    AddVariable("a", 0, "", 1);
    // With a = 1 the case takes exit 2, which Chain links to the end block, so the run finishes
    // normally.
    Chain(bkCase, {"a", "3", "0", "1", "2"}, 0, 2);
    RunProgram();
    TickUntilStopped();
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "Case", "Start", "STOP"}));
}

TEST_F(RunEngine, CaseWithoutItsLinesOrExitsFailsTheStep)
{
    AddVariable("a", 0, "", 9);
    const int32_t Case = Block(bkCase);
    D->SelObject = Case;
    // Each set of lines must make ExecCase throw rather than choose an exit; the count line is
    // streamed to tell the cases apart.
    const std::vector<std::string> Bad[] = {
        {"a", "5", "0", "1"},           // level lines missing
        {"a", "5", "0", "1", "2", "3"}, // exit 5 is no connector
        {"a", "-2", "0", "1"},          // negative exit
        {"a", "1e-", "0", "1"},         // count is no number
    };
    for (const auto &Lines_ : Bad) {
        D->Object(Case)->IntStr = Lines_;
        EXPECT_ANY_THROW(ExecCase()) << Lines_[1];
    }
}

TEST_F(RunEngine, CaseExitsAreBoundByTheWidestBlockADiagramShows)
{
    // With a = -1 below every level the last exit is the one chosen.
    AddVariable("a", 0, "", -1);
    const int32_t Case = Block(bkCase);
    D->SelObject = Case;
    TBDiagObject &B = *D->Object(Case);
    // A block from a file may carry every line and connector of a count no
    // block a diagram can show holds; the last exit still takes no value.
    for (const int32_t Count : {MaxCaseExits, MaxCaseExits + 1}) {
        // The lines hold Count - 1 levels, 1 to Count - 1, and the block gets Count + 1
        // connectors: entry 0 and exits 1 to Count.
        B.IntStr = {"a", IntToText(Count)};
        for (int32_t I = 1; I < Count; ++I)
            B.IntStr.push_back(IntToText(I));
        B.ClearConnectors();
        B.AddConnectors(Count + 1);
        if (Count <= MaxCaseExits) {
            ExecCase();
            // At MaxCaseExits the last exit is marked; one more exit throws and leaves that
            // connector unmarked.
            EXPECT_EQ(ConnectorState(Case, Count), 6);
        } else {
            EXPECT_ANY_THROW(ExecCase()) << Count;
            EXPECT_EQ(ConnectorState(Case, Count), 0);
        }
    }
}

TEST_F(RunEngine, AFailedStepIsRepeatedFromTheEntryConnectorAndEndsTheRun)
{
    AddVariable("a", 0, "", 9);
    // Exit count 5 with a = 9 makes the case pick exit 5, which the block lacks, so the step
    // fails.
    Chain(bkCase, {"a", "5", "0", "1", "2", "3"}, 0, 3);
    RunProgram();
    Ticks(10);
    // The error dialog names the exit 5; the run is still going after that step and stops on the
    // following tick.
    ASSERT_EQ(UI.Errors.size(), 1u);
    EXPECT_NE(UI.Errors[0].find("5"), std::string::npos);
    EXPECT_EQ(D->EditState, esRunning);
    Ticks(1);
    EXPECT_EQ(D->EditState, esStopped);
    // "Case" is traced before the failure, and the stop is traced as plain "STOP", not as a button
    // stop.
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "Case", "STOP"}));
    EXPECT_EQ(Alarms->Count, 0);
}

TEST_F(RunEngine, AKindWithoutItsExecutorFailsTheStep)
{
    Chain(bkCalculation, {"x=1"});
    // SetBlockExecutor returns the executor it replaces, kept here so it can be reinstalled at the
    // end.
    const TBlockExecutor Saved = SetBlockExecutor(bkCalculation, nullptr);
    RunProgram();
    Ticks(10);
    ASSERT_EQ(UI.Errors.size(), 1u);
    // The error text is expected to contain "31"; no block line is traced, and the run still comes
    // to a stop.
    EXPECT_NE(UI.Errors[0].find("31"), std::string::npos) << UI.Errors[0];
    TickUntilStopped();
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "STOP"}));

    // Installed, it runs and the run goes on by its exit.
    SetBlockExecutor(bkCalculation, [] {
        AddTraceLine("Action");
        PassToExit1();
    });
    UI.Trace.clear();
    RunProgram();
    TickUntilStopped();
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "Action", "Start", "STOP"}));
    SetBlockExecutor(bkCalculation, Saved);
}

TEST_F(RunEngine, NextStepIsScheduledByTheKindOfTheBlock)
{
    const struct {
        int32_t Kind;
        TNextStep Rule;
    } Cases[] = {{bkStart, nsAlways},          {bkEnd, nsAlways},         {bkGoTo, nsAlways},
                 {bkCondition, nsAlways},      {bkCase, nsAlways},        {bkCalculation, nsAlways},
                 {bkSubProgram, nsNever},      {bkInput, nsWhenContinuing}, {bkOutput, nsWhenContinuing},
                 {bkOpcInput, nsAlways},       {bkOpcOutput, nsAlways},   {bkMessage, nsWhenContinuing},
                 {bkPicture, nsNever},         {bkLamp, nsNever},         {bkIndicator, nsNever},
                 {bkDelay, nsWhenContinuing},  {bkAlarmClock, nsNever},   {bkShutOffValve, nsWhenContinuing},
                 {bkValveFeedback, nsWhenContinuing}, {bkValveNoFeedback, nsAlways}, {0, nsNever}, {99, nsNever}};
    for (const auto &C : Cases)
        EXPECT_EQ(NextStepRule(C.Kind), C.Rule) << C.Kind;
}

TEST_F(RunEngine, ABlockThatOpensAWindowWaitsForIt)
{
    Chain(bkInput, {"a"});
    // Clearing ContinueFlag in the executor makes the run hold after this step: a hundred ticks
    // add no trace, raise no alarm and keep the run going.
    const TBlockExecutor Saved = SetBlockExecutor(bkInput, [] {
        AddTraceLine("Input");
        PassToExit1();
        ContinueFlag = false; // as when the input window is shown
    });
    RunProgram();
    Ticks(100);
    EXPECT_EQ(D->EditState, esRunning);
    EXPECT_EQ(Alarms->Count, 0);
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "Input"}));

    // Only after this does the run take the next step to the end block.
    StepFlag->Set(11); // the window is done
    TickUntilStopped();
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "Input", "Start", "STOP"}));
    SetBlockExecutor(bkInput, Saved);
}

TEST_F(RunEngine, TheRunWaitsOnlyForTheLastShowingUntilItMovesOn)
{
    BlockDelay = 100; // one step per tick
    Chain(bkInput, {"a"});
    uint64_t Shown = 0;
    const TBlockExecutor Saved = SetBlockExecutor(bkInput, [&] {
        PassToExit1();
        ContinueFlag = false;
        // BeginShowing returns the id of the showing the run now waits for; a later call replaces
        // it.
        Shown = BeginShowing();
    });
    RunProgram();
    Ticks(2);
    const uint64_t First = Shown;
    ASSERT_NE(First, 0u);
    const uint64_t Second = BeginShowing(); // the window shown again
    // Only the latest showing's id ends the wait, and only once: the older id, 0 and a repeat all
    // give false.
    EXPECT_FALSE(EndShowing(First));
    EXPECT_FALSE(EndShowing(0));
    EXPECT_TRUE(EndShowing(Second));
    EXPECT_FALSE(EndShowing(Second)); // a wait ends once

    // A new run and any step move the run on: the showing it waited for no
    // longer counts. Start after a pause does not move it: the run goes on
    // waiting for the same showing, and no step comes meanwhile.
    const std::vector<std::tuple<const char *, std::function<void()>, bool>> Cases = {
        {"restart", [] { RunProgram(); }, false},
        {"step", [] { StepFlag->Set(12); }, false},
        {"resume", [] { PauseProgram(); RunProgram(); }, true},
    };
    // Each case stops and restarts the run so the executor hands out a new showing, then checks
    // whether that showing can still end the wait after the event.
    for (const auto &[Name, Event, StillWaits] : Cases) {
        StopProgram();
        RunProgram();
        Ticks(2);
        ASSERT_EQ(D->SelObject, 1) << Name;
        const uint64_t Waiting = Shown;
        Event();
        if (StillWaits) {
            Ticks(5);
            EXPECT_EQ(D->SelObject, 1) << Name;
            EXPECT_EQ(D->EditState, esRunning) << Name;
        }
        EXPECT_EQ(EndShowing(Waiting), StillWaits) << Name;
    }
    SetBlockExecutor(bkInput, Saved);
}

// The project is replaced while its run waits at a window: the windows close
// unanswered, and the answer the run waited for moves nothing any more. A
// file that cannot be opened replaces nothing and leaves the run waiting.
TEST_F(RunEngine, ReplacingTheProjectEndsTheWaitOfItsRun)
{
    char Template[] = "/tmp/runengineXXXXXX";
    const fs::path Dir = mkdtemp(Template);
    const std::string Good = (Dir / "good.json").string(), Half = (Dir / "half.json").string(),
                      Foreign = (Dir / "foreign.json").string();
    // Good is saved while the project is still empty, so a successful load of it also leaves zero
    // objects.
    ASSERT_TRUE(SaveProject(Good));
    std::string Saved;
    {
        std::ifstream In(Good, std::ios::binary);
        Saved.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    }
    // Half holds the first half of Good's bytes, and Foreign holds a JSON object naming another
    // program.
    std::ofstream(Half, std::ios::binary) << Saved.substr(0, Saved.size() / 2);
    std::ofstream(Foreign, std::ios::binary) << "{ \"Program\" : \"Other\", \"Name\" : \"X\" }\n";
    // A throw from LoadProject counts as a failed load, so every case can be checked the same way.
    const auto Load = [](const std::string &File) {
        try {
            return LoadProject(File);
        } catch (const std::exception &) {
            return false;
        }
    };
    uint64_t Shown = 0;
    const TBlockExecutor SavedExecutor = SetBlockExecutor(bkInput, [&] {
        PassToExit1();
        ContinueFlag = false;
        Shown = BeginShowing();
    });
    const std::vector<std::tuple<const char *, std::function<void()>, bool>> Cases = {
        {"new", [] { NewProject(); }, true},
        {"open", [&] { EXPECT_TRUE(Load(Good)); }, true},
        {"missing file", [&] { EXPECT_FALSE(Load((Dir / "gone.json").string())); }, false},
        {"half a file", [&] { EXPECT_FALSE(Load(Half)); }, false},
        {"another program's file", [&] { EXPECT_FALSE(Load(Foreign)); }, false},
    };
    // Each case waits at the input block of a new project; a case that replaces the project must
    // empty the diagram, close the run windows once, add no trace line and make the old showing's
    // answer end nothing, while a failed load changes none of this.
    for (const auto &[Name, Replace, Replaces] : Cases) {
        SCOPED_TRACE(Name);
        NewProject();
        D = CurDiagram;
        BlockDelay = 100;
        Chain(bkInput, {"a"});
        RunProgram();
        Ticks(2);
        ASSERT_EQ(D->SelObject, 1);
        const int32_t Closed = UI.RunWindowsClosed;
        const Lines Trace = UI.Trace;
        Replace();
        EXPECT_EQ(CurDiagram->ObjectCount == 0, Replaces);
        EXPECT_EQ(UI.RunWindowsClosed, Closed + int32_t(Replaces));
        EXPECT_EQ(UI.Trace, Trace);
        EXPECT_EQ(EndShowing(Shown), !Replaces); // the window answered
    }
    SetBlockExecutor(bkInput, SavedExecutor);
    fs::remove_all(Dir);
}

TEST_F(RunEngine, SubProgramBlockWaitsUntilStop)
{
    // The sub-program block never moves the run on: two hundred ticks later it still stands there,
    // running, with only "RUN" traced.
    const int32_t Sub = Chain(bkSubProgram);
    RunProgram();
    Ticks(200);
    EXPECT_EQ(D->EditState, esRunning);
    EXPECT_EQ(D->SelObject, Sub);
    EXPECT_EQ(UI.Trace, (Lines{"RUN"}));
    StopProgram();
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "STOP by button"}));
}

TEST_F(RunEngine, LampsAndIndicatorsAreRefreshedAfterEveryStepAndAFailureIsShownOncePerRun)
{
    ConditionDiagram("1=1");
    const int32_t Lamp = Block(bkLamp);
    const int32_t Indicator = Block(bkIndicator);
    std::vector<int32_t> Refreshed;
    // The lamp refresher throws on every call, while the indicator's only records its index.
    const TBlockRefresher SavedLamp = SetBlockRefresher(bkLamp, [&](int32_t I) {
        Refreshed.push_back(I);
        throw EConvertError("\"x\" is an invalid float");
    });
    const TBlockRefresher SavedIndicator = SetBlockRefresher(bkIndicator, [&](int32_t I) { Refreshed.push_back(I); });

    RunProgram();
    TickUntilStopped();
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "If: true", "Start", "STOP"}));
    // Two steps, two refresh rounds in block order; the lamp's throw stops neither the indicator's
    // refresh nor the run, and its error is shown only once.
    EXPECT_EQ(Refreshed, (std::vector<int32_t>{Lamp, Indicator, Lamp, Indicator}));
    EXPECT_EQ(UI.Errors, (Lines{"\"x\" is an invalid float"}));

    // A second run shows the same failure once more, making two dialogs in all.
    RunProgram();
    TickUntilStopped();
    EXPECT_EQ(UI.Errors.size(), 2u);
    SetBlockRefresher(bkLamp, SavedLamp);
    SetBlockRefresher(bkIndicator, SavedIndicator);
}

TEST_F(RunEngine, ARunEndsCompletelyWhenItsLogCannotBeOpened)
{
    // ProjectDir names a folder that cannot be created, so opening the logs fails.
    ProjectDir = "/nonexistent/folder";
    ActsLogOn = true;
    EventsLogOn = true;
    ActsLogName = "\\acts";
    ConditionDiagram("1=1");
    LogAction("Start Program");
    RunProgram();
    // The run still goes to its end with the full trace despite the log failure.
    TickUntilStopped();
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "If: true", "Start", "STOP"}));
    EXPECT_EQ(UI.Errors.size(), 1u); // once for the whole run
    EXPECT_EQ(ActsLogFile.Mode, 0);  // tried again at the next run
    EXPECT_EQ(Alarms->Count, 0);
}

TEST_F(RunEngine, TheLogFileChangesOnlyAfterARunEndsByItself)
{
    // A changed log name stands for the next day's dated name.
    char Template[] = "/tmp/runengineXXXXXX";
    ProjectDir = mkdtemp(Template);
    ActsLogOn = true;
    ConditionDiagram("1=1");
    // Stop decides whether the run ends by StopProgram after one step or goes on until it stops by
    // itself.
    const auto Run = [&](const std::string &Name, bool Stop) {
        ActsLogName = Name;
        LogAction("Start Program");
        RunProgram();
        if (Stop) {
            Ticks(10);
            LogAction("Stop Program");
            StopProgram();
        } else {
            TickUntilStopped();
        }
    };
    const auto LineCount = [&](const std::string &File) {
        std::ifstream In(ProjectDir + "/" + File);
        int N = 0;
        for (std::string Line; std::getline(In, Line);)
            ++N;
        return N;
    };
    // Each run adds two lines to whatever file is open: three runs give day1.log its 6 lines,
    // since the file stays open across the stopped runs and closes only at the third run's own
    // end.
    Run("\\day1", true);
    Run("\\day2", true); // stopped runs keep writing to the first file
    Run("\\day2", false);
    EXPECT_EQ(LineCount("day1.log"), 6);
    EXPECT_FALSE(fs::exists(ProjectDir + "/day2.log"));
    // The log is closed now, so the next LogAction opens the new name, which gets this run's two
    // lines.
    Run("\\day2", false); // the first line after a natural end opens the new name
    EXPECT_EQ(LineCount("day1.log"), 6);
    EXPECT_EQ(LineCount("day2.log"), 2);
    fs::remove_all(ProjectDir);
}

TEST_F(RunEngine, StartDuringARunRestartsItWithOneStepPending)
{
    ConditionDiagram("1=1");
    RunProgram();
    Ticks(10);
    // A second Start restarts the run from the start block and counts one alarm; ten more ticks
    // bring the condition again, giving the trace twice.
    RunProgram();
    EXPECT_EQ(D->SelObject, 0);
    EXPECT_EQ(Alarms->Count, 1);
    Ticks(10);
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "If: true", "RUN", "If: true"}));
}

TEST(ConditionLine, SplitIntoOperandsAndOperator)
{
    const struct {
        std::string Line, Left;
        TConditionOp Op;
        std::string Right;
    } Cases[] = {
        {"a>=1", "a", coGreaterEqual, "1"}, {"a <= b", "a", coLessEqual, "b"}, {"a==1", "a", coEqual, "1"},
        {"a=<1", "a", coEqual, "1"},        {"a=>1", "a", coEqual, "1"},       {"x<>3", "x", coLess, "3"},
        {"a<b<c", "a", coLess, "bc"},       {"a!=b", "a!", coEqual, "b"},      {"5", "5", coNone, ""},
        {"my var > 2 0", "myvar", coGreater, "20"}, {"= 1", "", coEqual, "1"}, {"", "", coNone, ""},
        {"д < 1", "д", coLess, "1"},        {"a > = 1", "a", coGreaterEqual, "1"},
    };
    for (const auto &C : Cases) {
        std::string Left, Right;
        TConditionOp Op = coNone;
        SplitCondition(C.Line, Left, Op, Right);
        EXPECT_EQ(Left, C.Left) << C.Line;
        EXPECT_EQ(Op, C.Op) << C.Line;
        EXPECT_EQ(Right, C.Right) << C.Line;
    }
}

TEST(ConditionLine, Evaluation)
{
    // The decimal separator is set up before any number in a line is parsed.
    InitDecimalSep();
    InitProject();
    AddVariable("x", 0, "", 0);
    // A variable named "-5" holding 7 makes "-5 > 6" true: that side resolves to the variable, not
    // the number.
    AddVariable("-5", 0, "", 7);
    AddVariable("a", 0, "", 1);
    const struct {
        double X;
        std::string Line;
        bool Result;
    } Cases[] = {
        {0, "x = 0.000000001", true}, {0, "x < 0.000000001", true}, {0, "x > -1", false},
        {5, "x<>3", false},           {2, "x<>3", true},            {5, "5", false},
        {5, "a", false},              {5, "", false},               {5, "x>=5", true},
        {5, "x<=5", true},            {5, "x>5", false},            {5, "x=5.0000001", false},
        {5, "-5 > 6", true},          {5, "y < 1", true},           {5, "1.5e1 > x", true},
    };
    for (const auto &C : Cases) {
        Vars[0]->Value = C.X;
        EXPECT_EQ(EvalCondition(C.Line), C.Result) << C.Line << " with x = " << C.X;
    }
    // A malformed number throws EConvertError instead of yielding false.
    EXPECT_THROW(EvalCondition("1e- > 0"), EConvertError);
    // A plain TEST has no fixture teardown, so the project set up above is freed here.
    FreeProject();
}
