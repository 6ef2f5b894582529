/*
 * Tests the project state kept in global variables: the defaults that InitProject and NewProject
 * set, diagram order numbers and lookup, the main window caption, the variable list and the step
 * trigger. Each ProjectState test starts from InitProject and ends with FreeProject, so it sees a
 * default project with one diagram. StepTrigger replaces StepProc with a lambda that records
 * Alarms->Ticks. It moves time forward only through ProjectTick, so StepFlag->Set, Cancel and
 * BlockDelay are measured in whole ticks with no real waiting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeCoreUI.h"
#include "RecordingCanvas.h"
#include "uKDSCore.h"

class ProjectState : public ::testing::Test {
protected:
    TFakeCoreUI UI;
    // This copy is taken when the fixture is built, before any test replaces StepProc. TearDown
    // puts it back, so a lambda that captures a finished fixture's this is not left behind as the
    // global step procedure.
    TProc SavedStepProc = StepProc;
    void SetUp() override
    {
        // GetVariableText is expected to give "567.9", which depends on '.' being the decimal
        // separator.
        DecimalSep = '.';
        InitProject();
    }
    void TearDown() override
    {
        FreeProject();
        StepProc = SavedStepProc;
    }
};

TEST_F(ProjectState, InitProjectSetsTheDefaults)
{
    EXPECT_EQ(ProjectName, "Проект");
    EXPECT_EQ(ProjectComment, "Пример проекта");
    EXPECT_EQ(ProjectAuthor, "Н/д");
    EXPECT_EQ(ProjectVersion, 1);
    EXPECT_EQ(ActsLogName, "acts");
    EXPECT_EQ(EventsLogName, "events");
    EXPECT_EQ(ActsLogExt, "log");
    EXPECT_EQ(EventsLogExt, "log");
    EXPECT_FALSE(ActsLogOn);
    EXPECT_FALSE(EventsLogOn);
    EXPECT_EQ(AddDateToLogName, 0);
    EXPECT_EQ(BlockDelay, 1000);
    EXPECT_EQ(VarCount, 0);
    EXPECT_EQ(ServerCount, 0);
    EXPECT_EQ(LinkCount, 0);
    EXPECT_EQ(NextBlock, -1);
    EXPECT_EQ(NextPort, -1);
    EXPECT_EQ(ProjectFile, "");
    EXPECT_EQ(ProjectDir, "");
    EXPECT_EQ(ProjectFileName, "");
    EXPECT_TRUE(Script);
    EXPECT_TRUE(Alarms);
    EXPECT_TRUE(StepFlag);
    EXPECT_EQ(UI.Caption, ""); // the caption is left to the main window

    // One diagram is numbered 1 and made current, with no object, connector or link selected.
    EXPECT_EQ(DiagCounter, 1);
    EXPECT_EQ(DiagCount, 1);
    ASSERT_EQ(Diagrams.size(), 1u);
    EXPECT_EQ(CurDiagram, Diagrams[0].get());
    EXPECT_EQ(CurDiagram->Order, 1);
    EXPECT_EQ(CurDiagram->SelObject, -1);
    EXPECT_EQ(CurDiagram->SelConnector, -1);
    EXPECT_EQ(CurDiagram->SelLink, -1);
    EXPECT_EQ(CurDiagram->EditState, 0);
}

TEST_F(ProjectState, DiagramsDrawOnTheMainWindowsImage)
{
    // The project is freed and built again so that InitProject runs with the recording canvas
    // already attached to the fake UI.
    FreeProject();
    TRecordingCanvas Canvas;
    UI.Canvas = &Canvas;
    InitProject();
    EXPECT_EQ(CurDiagram->Canvas, &Canvas);
    // The image is wiped in the background colour: once to clear, once to redraw.
    EXPECT_EQ(Canvas.Ops("FillRect"), (std::vector<std::string>{"FillRect(0,0,800,600)", "FillRect(0,0,800,600)"}));
    EXPECT_EQ(Canvas.Calls.size(), 2u);
    // The first wipe uses the background colour ColorFon as its brush.
    EXPECT_EQ(Canvas.Calls[0].Brush.Color, ColorFon);

    CurDiagram->AddObject(10, 10, 11, "Начало");
    // The calls made while the object was added are dropped, so only the drawing done by
    // NewProject is checked.
    Canvas.ClearCalls();
    NewProject();
    // The old drawing is wiped and the new, empty diagram is not drawn.
    EXPECT_EQ(Canvas.Ops(), std::vector<std::string>{"FillRect(0,0,800,600)"});
    EXPECT_EQ(CurDiagram->ObjectCount, 0);
    // The canvas is a local of this test and is destroyed at its end, while UI lives on until
    // TearDown; detaching it keeps FreeProject from reaching a destroyed canvas.
    UI.Canvas = nullptr;
}

TEST_F(ProjectState, NewProjectRestoresDefaultsButKeepsLogSwitches)
{
    ProjectName = "Насос";
    ProjectFileName = "pump";
    ActsLogName = "a2";
    AddDateToLogName = 1;
    BlockDelay = 300;
    ActsLogOn = true;
    ProjectVersion = 7;
    AddVariable("x", 0, "", 1);
    AddServerUA("s", "u", 0);
    AddLink("s", "x", "t", ld_ToVar);

    // NewProject resets the names, the file name, the log names, AddDateToLogName and BlockDelay,
    // and empties the variables, servers and links. It keeps the two log switches and
    // ProjectVersion, and it sets the caption.
    NewProject();
    EXPECT_EQ(ProjectName, "Проект");
    EXPECT_EQ(ProjectFileName, "");
    EXPECT_EQ(ActsLogName, "acts");
    EXPECT_EQ(AddDateToLogName, 0);
    EXPECT_EQ(BlockDelay, 1000);
    EXPECT_TRUE(ActsLogOn);
    EXPECT_FALSE(EventsLogOn);
    EXPECT_EQ(ProjectVersion, 7);
    EXPECT_EQ(VarCount, 0);
    EXPECT_TRUE(Vars.empty());
    EXPECT_EQ(ServerCount, 0);
    EXPECT_EQ(LinkCount, 0);
    EXPECT_EQ(UI.Caption, "DevaVEZ - Проект");
}

TEST_F(ProjectState, OrderNumbersKeepGrowing)
{
    // Order numbers come from a counter that NewProject does not reset: InitProject gives 1 and
    // each NewProject gives the next, so after two of them the only diagram is 3.
    NewProject();
    NewProject();
    ASSERT_EQ(DiagCount, 1);
    EXPECT_EQ(CurDiagram, Diagrams[0].get());
    EXPECT_EQ(CurDiagram->Order, 3);

    // A count of zero or less adds nothing.
    AddDiagrams(0);
    AddDiagrams(-2);
    EXPECT_EQ(DiagCount, 1);
    // Two diagrams are appended with orders 4 and 5, and the current diagram stays the first one.
    AddDiagrams(2);
    ASSERT_EQ(DiagCount, 3);
    EXPECT_EQ(Diagrams[2]->Order, 5);
    EXPECT_EQ(CurDiagram, Diagrams[0].get());
}

TEST_F(ProjectState, DiagramsAreFoundByTheLastOrderNumber)
{
    AddDiagrams(2); // orders 1, 2, 3
    // Two diagrams now share order 2 and none has 3. The search returns the last match, index 2,
    // and -1 for an order that is absent.
    Diagrams[2]->Order = 2;
    EXPECT_EQ(IndexOfDiagram(1), 0);
    EXPECT_EQ(IndexOfDiagram(2), 2);
    EXPECT_EQ(IndexOfDiagram(3), -1);
    // An unknown order leaves the current diagram unchanged.
    SelectDiagram(7);
    EXPECT_EQ(CurDiagram, Diagrams[0].get());
    SelectDiagram(2);
    EXPECT_EQ(CurDiagram, Diagrams[2].get());
    ClearDiagrams();
    EXPECT_EQ(DiagCount, 0);
    EXPECT_TRUE(Diagrams.empty());
    EXPECT_EQ(IndexOfDiagram(1), -1);
}

TEST_F(ProjectState, ClearProjectLeavesNoCurrentDiagram)
{
    CurDiagram->AddObject(10, 10, 11, "Начало");
    ClearProject();
    EXPECT_EQ(CurDiagram, nullptr);
    EXPECT_EQ(DiagCount, 0);
    EXPECT_EQ(DiagCounter, 1); // a loaded project starts numbering after the old one
    AddDiagrams(1);
    EXPECT_EQ(Diagrams[0]->Order, 2);
}

TEST_F(ProjectState, CaptionNamesTheProjectAndItsFile)
{
    UpdateMainCaption();
    EXPECT_EQ(UI.Caption, "DevaVEZ - Проект");
    ProjectName = "Насос";
    ProjectFileName = "x";
    // A non-empty file name is added in parentheses after the project name; with an empty one,
    // only "DevaVEZ - " and the name are shown.
    UpdateMainCaption();
    EXPECT_EQ(UI.Caption, "DevaVEZ - Насос (x)");
}

TEST_F(ProjectState, VariablesOfOneNameAreReachedThroughTheLastOne)
{
    // A missing name reads as 0 and "0", and both setters ignore it without creating a variable,
    // so VarCount stays 0.
    EXPECT_FALSE(VariableExists("v"));
    EXPECT_EQ(IndexOfVariable("v"), -1);
    EXPECT_EQ(GetVariableValue("v"), 0);
    EXPECT_EQ(GetVariableText("v"), "0");
    SetVariableValue("v", 5);
    SetVariableText("v", "5");
    EXPECT_EQ(VarCount, 0);

    AddVariable("v", 1, "first", 1);
    AddVariable("w", 0, "", 2);
    // AddVariable does not reject a duplicate name. Every lookup below goes to the last variable
    // of that name (index 2), compares names case-sensitively, and leaves the earlier "v" at 1.
    AddVariable("v", 3, "second", 3);
    ASSERT_EQ(VarCount, 3);
    EXPECT_EQ(Vars[2]->Comment, "second");
    EXPECT_EQ(Vars[2]->VarType, 3);
    EXPECT_TRUE(VariableExists("v"));
    EXPECT_FALSE(VariableExists("V"));
    EXPECT_EQ(IndexOfVariable("v"), 2);
    EXPECT_EQ(GetVariableValue("v"), 3);
    SetVariableValue("v", 7);
    EXPECT_EQ(Vars[2]->Value, 7);
    // The text conversion drops the space and takes the comma as the decimal point, so "1 2,5"
    // becomes 12.5.
    SetVariableText("v", "1 2,5");
    EXPECT_EQ(Vars[2]->Value, 12.5);
    EXPECT_EQ(Vars[0]->Value, 1);
}

TEST_F(ProjectState, VariableTextHasFourSignificantDigits)
{
    AddVariable("p", 0, "", 567.891);
    // The text keeps four significant digits: 567.891 becomes "567.9".
    EXPECT_EQ(GetVariableText("p"), "567.9");
}

TEST_F(ProjectState, SetVariableTextKeepsTheValueOfANonNumber)
{
    AddVariable("p", 0, "", 4);
    // The conversion error propagates, and the variable is assigned only after a successful parse,
    // so it keeps 4.
    EXPECT_THROW(SetVariableText("p", "-e5"), EConvertError);
    EXPECT_EQ(Vars[0]->Value, 4);
}

TEST_F(ProjectState, DeleteVariableIgnoresBadIndices)
{
    AddVariable("a", 0, "", 1);
    AddVariable("b", 0, "", 2);
    // Indices from VarCount up and negative ones are ignored.
    for (const int32_t Bad : {2, 9, -1})
        DeleteVariable(Bad);
    EXPECT_EQ(VarCount, 2);
    DeleteVariable(0);
    ASSERT_EQ(VarCount, 1);
    // Deleting index 0 moves "b" down to index 0, and lookups follow it.
    EXPECT_EQ(Vars[0]->Name, "b");
    EXPECT_EQ(IndexOfVariable("b"), 0);
}

TEST(VariableTypeLetter, CodesZeroToFourOnly)
{
    const std::vector<std::string> Letters = {"", "R", "I", "B", "S", "D", ""};
    for (int32_t Code = -1; Code <= 5; ++Code)
        EXPECT_EQ(VariableTypeLetter(Code), Letters[Code + 1]) << Code;
    const TVar Var;
    EXPECT_EQ(Var.Name, "a");
    EXPECT_EQ(Var.Comment, "Переменная");
    EXPECT_EQ(Var.VarType, 0);
    EXPECT_EQ(Var.Value, 0);
}

// Steps scheduled through the trigger, with the tick driven by the test.
class StepTrigger : public ProjectState {
protected:
    std::vector<int> StepTicks; // the tick of every step taken
    void SetUp() override
    {
        ProjectState::SetUp();
        // Each step records the tick it ran on, so the tests compare tick numbers rather than
        // times.
        StepProc = [this] { StepTicks.push_back(Alarms->Ticks); };
    }
    void Tick(int N)
    {
        for (int I = 0; I < N; ++I)
            ProjectTick();
    }
};

TEST_F(StepTrigger, StepComesAfterTheBlockDelay)
{
    // With the default BlockDelay of 1000, the step comes 10 ticks later: nothing after 9 ticks,
    // and a step at tick 10. Setting BlockDelay to 250 at tick 10 gives a step at tick 12, two
    // ticks later.
    StepFlag->Set(11);
    Tick(9);
    EXPECT_TRUE(StepTicks.empty());
    Tick(1);
    EXPECT_EQ(StepTicks, std::vector<int>{10});
    BlockDelay = 250;
    StepFlag->Set(11);
    Tick(5);
    EXPECT_EQ(StepTicks, (std::vector<int>{10, 12}));
    // A step that has run leaves no alarm behind.
    EXPECT_EQ(Alarms->Count, 0);
}

TEST_F(StepTrigger, OnlyCodesElevenAndTwelveDoAnything)
{
    // Codes 0, 10, 13 and -11 schedule nothing. Code 12 runs the step at once, at tick 0, without
    // any tick.
    for (const int32_t Code : {0, 10, 13, -11})
        StepFlag->Set(Code);
    EXPECT_EQ(Alarms->Count, 0);
    StepFlag->Set(12);
    EXPECT_EQ(StepTicks, std::vector<int>{0});
}

TEST_F(StepTrigger, AtMostOneStepIsPending)
{
    StepFlag->Set(11);
    Tick(4);
    // Setting the trigger again replaces the pending step rather than adding one, so the step
    // comes at 4 + 10 = 14 instead of at 10.
    StepFlag->Set(11); // Start again, or a window of an earlier run resuming
    EXPECT_EQ(Alarms->Count, 1);
    Tick(20);
    EXPECT_EQ(StepTicks, std::vector<int>{14});
    StepFlag->Set(11);
    // Cancel drops the step that was just scheduled, so none follows.
    StepFlag->Cancel();
    Tick(20);
    EXPECT_EQ(StepTicks, std::vector<int>{14});
}

TEST_F(StepTrigger, StepThatSchedulesTheNextLeavesOnePendingItem)
{
    // Even a zero delay waits for the next tick, so the steps fall on ticks 1, 2 and 3 rather than
    // inside Set.
    BlockDelay = 0;
    StepProc = [this] {
        StepTicks.push_back(Alarms->Ticks);
        StepFlag->Set(11);
    };
    StepFlag->Set(11);
    for (int I = 1; I <= 3; ++I) {
        Tick(1);
        // A step that schedules the next one from within itself still leaves exactly one alarm.
        EXPECT_EQ(Alarms->Count, 1);
    }
    EXPECT_EQ(StepTicks, (std::vector<int>{1, 2, 3}));
}

TEST_F(StepTrigger, FailedStepIsRepeatedOnceAtTheNextTick)
{
    BlockDelay = 100;
    StepProc = [this] {
        StepTicks.push_back(Alarms->Ticks);
        // Only the first call throws. Its message goes to UI.Errors, and the step runs once more
        // at the next tick (tick 2) instead of after the 100 delay; after that success nothing is
        // pending.
        if (StepTicks.size() == 1)
            throw EConvertError("\"x\" is an invalid float");
    };
    StepFlag->Set(11);
    Tick(3);
    EXPECT_EQ(StepTicks, (std::vector<int>{1, 2}));
    EXPECT_EQ(UI.Errors, std::vector<std::string>{"\"x\" is an invalid float"});
    EXPECT_EQ(Alarms->Count, 0);
}

TEST_F(StepTrigger, NothingStepsAfterFreeProject)
{
    StepFlag->Set(11);
    // A second, unrelated alarm shows that FreeProject removes every alarm, not only the pending
    // step.
    Alarms->SetAlarm(500, [] {});
    FreeProject();
    EXPECT_EQ(CurDiagram, nullptr);
    EXPECT_EQ(Alarms->Count, 0);
    StepFlag->Set(11);
    // Once the project is freed, code 12 does not step at once and code 11 schedules nothing.
    StepFlag->Set(12);
    Tick(20);
    EXPECT_TRUE(StepTicks.empty());
}
