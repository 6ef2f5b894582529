#include "uRunEngine.h"

#include <map>
#include <stdexcept>
#include <utility>

#include "uBDiag.h"
#include "uCoreUI.h"
#include "uKDSCore.h"
#include "uLogFiles.h"
#include "uOpcBlocks.h"
#include "uOperatorBlocks.h"
#include "uTextHelpers.h"

namespace {

uint64_t LastShowing = 0;
uint64_t AwaitedShowing = 0; // 0: the run waits for no window
// The run is paused before the block where it stands, by that block's run
// mode: the first step after Start executes the block instead of leaving it.
bool PausedBeforeBlock = false;

// What a step does with a block of one kind.
struct TKindRule {
    TNextStep Next;
    bool Executes; // run mode 0 hands the block to an executor
    TBlockExecutor Executor;
};

// The one table of kinds. An executor that is not written yet stands as
// nullptr: its kind fails the step until the executor is entered here.
std::map<int32_t, TKindRule> &KindRules()
{
    static std::map<int32_t, TKindRule> Rules = {
        {bkStart, {nsAlways, true, ExecStart}},
        {bkEnd, {nsAlways, true, ExecStart}},
        {bkGoTo, {nsAlways, true, ExecStart}},
        {bkCondition, {nsAlways, true, ExecIf}},
        {bkCase, {nsAlways, true, ExecCase}},
        {bkCalculation, {nsAlways, true, ExecAction}},
        {bkSubProgram, {nsNever, false, nullptr}},
        {bkInput, {nsWhenContinuing, true, ExecInput}},
        {bkOutput, {nsWhenContinuing, true, ExecOutput}},
        {bkOpcInput, {nsAlways, true, ExecOpc}},
        {bkOpcOutput, {nsAlways, true, ExecOpc}},
        {bkMessage, {nsWhenContinuing, true, ExecMessage}},
        {bkDelay, {nsWhenContinuing, true, ExecTimer}},
        {bkAlarmClock, {nsNever, true, ExecAlarm}},
        {bkShutOffValve, {nsWhenContinuing, true, ExecShutoff}},
        {bkValveFeedback, {nsWhenContinuing, true, ExecValve}},
        {bkValveNoFeedback, {nsAlways, true, ExecValveNoFeedback}},
    };
    return Rules;
}

// Lamps and indicators follow their variables after every step; while a
// refresher is not written yet the block keeps what it shows.
std::map<int32_t, TBlockRefresher> &Refreshers()
{
    static std::map<int32_t, TBlockRefresher> Map = {
        {bkLamp, UpdateLight},
        {bkIndicator, UpdateIndicator},
    };
    return Map;
}

// A failing lamp or indicator is shown once per run, not at every step.
bool DisplayErrorShown = false;

TBDiagObject *CurrentBlock() { return CurDiagram ? CurDiagram->Object(CurDiagram->SelObject) : nullptr; }

void SetConnectorState(TBDiagObject &Block, int32_t Connector, int32_t State)
{
    if (TBDiagConnector *C = Block.Connector(Connector))
        C->State = State;
}

void ShowRunError(const std::string &Text)
{
    if (CoreUI)
        CoreUI->ShowError(Text);
}

void ExecuteBlock(const TBDiagObject &Block)
{
    const auto It = KindRules().find(Block.Kind);
    if (It == KindRules().end() || !It->second.Executes)
        return;
    if (!It->second.Executor)
        throw std::runtime_error("Блок вида " + IntToText(Block.Kind) + " не может быть выполнен: его исполнитель не подключён");
    // A copy: the executor may install another one for its kind.
    const TBlockExecutor Executor = It->second.Executor;
    Executor();
}

void HandleByRunMode(const TBDiagObject &Block)
{
    switch (Block.Active) {
    case 0:
        ExecuteBlock(Block);
        break;
    case 1:
        PassToExit1();
        break;
    case 2:
        PauseProgram();
        PausedBeforeBlock = true;
        break;
    case 3:
        StopProgram();
        break;
    default:
        break;
    }
}

void RefreshDisplays()
{
    std::string Error;
    for (int32_t I = 0; I < CurDiagram->ObjectsInUse(); ++I) {
        const auto It = Refreshers().find(CurDiagram->Object(I)->Kind);
        if (It == Refreshers().end() || !It->second)
            continue;
        try {
            It->second(I);
        } catch (const std::exception &E) {
            if (Error.empty())
                Error = E.what();
        }
    }
    // Shown after the walk: the dialog may run events of its own.
    if (!Error.empty() && !DisplayErrorShown) {
        DisplayErrorShown = true;
        ShowRunError(Error);
    }
}

void ScheduleNextStep()
{
    const TBDiagObject *Block = CurrentBlock();
    const TNextStep Rule = Block ? NextStepRule(Block->Kind) : nsNever;
    if (Rule == nsAlways || (Rule == nsWhenContinuing && ContinueFlag))
        StepFlag->Set(11);
}

// The run ends by itself: no link leaves the block where it stands. The end
// is always completed; a log that fails to close is reported afterwards.
void EndRun(TBDiag &D)
{
    D.EditState = esStopped;
    if (TBDiagObject *Block = CurrentBlock())
        Block->State = 0;
    LogAction("Program Stopped");
    const std::string CloseError = CloseLogs();
    ResetLogReports();
    AddTraceLine("STOP");
    D.Redraw();
    if (!CloseError.empty())
        ShowRunError(CloseError);
}

// Leaves the block where the run stands by the chosen connector and enters
// the block the link from it leads to; none when no link leads on, and the
// run has ended.
TBDiagObject *EnterNextBlock(TBDiag &D)
{
    if (TBDiagObject *Here = CurrentBlock())
        Here->SetState(0, -1, 0, 0);
    if (FindNextLink() < 0) {
        EndRun(D);
        return nullptr;
    }
    D.SelObject = NextBlock;
    D.SelConnector = NextPort;
    TBDiagObject &Block = *D.Object(NextBlock);
    Block.State = 6;
    SetConnectorState(Block, NextPort, 6);
    Block.Draw();
    return &Block;
}

// One byte after the operator was met: "=" completes "<=" or ">=",
// further comparison signs are dropped, anything else begins the right operand.
void ReadOperatorByte(char C, TConditionOp &Op, bool &RightPhase, std::string &Right)
{
    if (C == '=') {
        if (Op == coLess)
            Op = coLessEqual;
        else if (Op == coGreater)
            Op = coGreaterEqual;
        if (Op != coEqual)
            RightPhase = true;
    } else if (C != '<' && C != '>') {
        RightPhase = true;
        Right += C;
    }
}

} // namespace

uint64_t BeginShowing()
{
    AwaitedShowing = ++LastShowing;
    return AwaitedShowing;
}

bool EndShowing(uint64_t Token)
{
    if (Token == 0 || Token != AwaitedShowing)
        return false;
    AwaitedShowing = 0;
    return true;
}

bool RunWaitsFor(uint64_t Token)
{
    return CurDiagram && CurDiagram->EditState != esStopped && Token != 0 && Token == AwaitedShowing;
}

TNextStep NextStepRule(int32_t Kind)
{
    const auto It = KindRules().find(Kind);
    return It == KindRules().end() ? nsNever : It->second.Next;
}

TBlockExecutor SetBlockExecutor(int32_t Kind, TBlockExecutor Executor)
{
    const auto It = KindRules().find(Kind);
    if (It == KindRules().end() || !It->second.Executes)
        return nullptr;
    TBlockExecutor Previous = std::move(It->second.Executor);
    It->second.Executor = std::move(Executor);
    return Previous;
}

TBlockRefresher SetBlockRefresher(int32_t Kind, TBlockRefresher Refresher)
{
    const auto It = Refreshers().find(Kind);
    if (It == Refreshers().end())
        return nullptr;
    TBlockRefresher Previous = std::move(It->second);
    It->second = std::move(Refresher);
    return Previous;
}

void RunProgram()
{
    if (!CurDiagram || !StepFlag)
        return;
    StepProc = Step;
    TBDiag &D = *CurDiagram;
    if (D.EditState == esPaused) {
        D.EditState = esRunning;
        AddTraceLine("RUN from pause");
        // A window the run still waits for moves it on when it is answered,
        // as if there had been no pause; a step now would pass it unanswered.
        if (AwaitedShowing == 0)
            StepFlag->Set(11);
        return;
    }
    AwaitedShowing = 0;
    PausedBeforeBlock = false;
    RunStatus = "OK";
    if (D.ObjectsInUse() < 1) {
        RunStatus = "Нет программы";
        ShowRunError(RunStatus);
        return;
    }
    D.ForgetHighlight();
    D.ResetConnectorStates();
    FindStart();
    if (RunStatus != "OK") {
        // Stopped before the dialog: a step still pending from an earlier
        // run may fire while it is open.
        D.EditState = esStopped;
        ShowRunError(RunStatus);
        return;
    }
    D.EditState = esRunning;
    DisplayErrorShown = false;
    AddTraceLine("RUN");
    TBDiagObject &Start = *CurrentBlock();
    SetConnectorState(Start, D.SelConnector, 6);
    Start.State = 6;
    Start.Draw();
    StepFlag->Set(11);
}

void PauseProgram()
{
    if (!CurDiagram || CurDiagram->EditState != esRunning)
        return;
    CurDiagram->EditState = esPaused;
    AddTraceLine("PAUSE");
}

void StopProgram()
{
    if (!CurDiagram)
        return;
    TBDiag &D = *CurDiagram;
    if (D.EditState == esRunning || D.EditState == esPaused)
        D.EditState = esStopped;
    for (int32_t I = 0; I < D.ObjectsInUse(); ++I)
        D.Object(I)->State = 0;
    D.Redraw();
    AddTraceLine("STOP by button");
    ResetLogReports();
}

void AbandonRun()
{
    AwaitedShowing = 0;
    PausedBeforeBlock = false;
    if (StepFlag)
        StepFlag->Cancel();
    if (CoreUI)
        CoreUI->CloseRunWindows();
}

void Step()
{
    if (!CurDiagram || CurDiagram->EditState != esRunning)
        return;
    AwaitedShowing = 0;
    TBDiagObject *Held = std::exchange(PausedBeforeBlock, false) ? CurrentBlock() : nullptr;
    TBDiagObject *Block = Held ? Held : EnterNextBlock(*CurDiagram);
    if (!Block)
        return;
    ContinueFlag = true;
    if (Block == Held)
        ExecuteBlock(*Block);
    else
        HandleByRunMode(*Block);
    FindActivePort();
    RefreshDisplays();
    ScheduleNextStep();
}

void FindStart()
{
    TBDiag &D = *CurDiagram;
    int32_t Start = -1;
    for (int32_t I = 0; I < D.ObjectsInUse(); ++I)
        if (D.Object(I)->Kind == bkStart)
            Start = I;
    if (Start < 0) {
        RunStatus = "Начало программы не найдено";
        return;
    }
    if (D.LinksInUse() < 1) {
        RunStatus = "Нет связей";
        return;
    }
    int32_t First = -1;
    for (int32_t J = 0; J < D.LinksInUse(); ++J)
        if (D.Link(J)->ObjectStart == Start)
            First = J;
    if (First < 0) {
        RunStatus = "Не указано первое действие";
        return;
    }
    D.SelLink = First;
    D.SelConnector = D.Link(First)->ConnectorStart;
    D.SelObject = Start;
    SetConnectorState(*D.Object(Start), D.SelConnector, 6);
    D.Object(Start)->State = 6;
}

int32_t FindNextLink()
{
    NextBlock = -1;
    NextPort = -1;
    const TBDiag &D = *CurDiagram;
    for (int32_t J = 0; J < D.LinksInUse(); ++J) {
        const TBDiagLink &L = *D.Link(J);
        if (L.ObjectStart == D.SelObject && L.ConnectorStart == D.SelConnector) {
            NextBlock = L.ObjectEnd;
            NextPort = L.ConnectorEnd;
        }
    }
    // A link whose end names no block leads nowhere.
    if (!D.Object(NextBlock)) {
        NextBlock = -1;
        NextPort = -1;
    }
    return NextBlock;
}

void FindActivePort()
{
    const TBDiagObject *Block = CurrentBlock();
    if (!Block)
        return;
    for (size_t I = 0; I < Block->Connectors.size(); ++I)
        if (Block->Connectors[I].State == 6)
            CurDiagram->SelConnector = int32_t(I);
}

void PassToExit1()
{
    if (TBDiagObject *Block = CurrentBlock()) {
        SetConnectorState(*Block, 0, 0);
        SetConnectorState(*Block, 1, 6);
    }
}

void ExecStart()
{
    AddTraceLine("Start");
    PassToExit1();
}

void ExecIf()
{
    TBDiagObject &Block = *CurrentBlock();
    // Every line is evaluated once, in order, even after a false one.
    bool Result = !Block.IntStr.empty();
    for (const std::string &Line : Block.IntStr)
        Result = EvalCondition(Line) && Result;
    AddTraceLine("If: " + BoolToText(Result));
    SetConnectorState(Block, 0, 0);
    SetConnectorState(Block, Result ? 1 : 2, 6);
}

void ExecCase()
{
    TBDiagObject &Block = *CurrentBlock();
    AddTraceLine("Case");
    Block.ResetConnectorStates();
    const std::vector<std::string> &Lines = Block.IntStr;
    int32_t Exit = 1;
    if (Lines.size() >= 4) {
        const int32_t Value = TextToInt(GetVariableText(Lines[0]));
        const int32_t Count = TextToInt(Lines[1]);
        if (Count > MaxCaseExits)
            throw std::runtime_error("Case: выходов " + IntToText(Count) + ", а блок вмещает не более " +
                                     IntToText(MaxCaseExits));
        // Exit Count has no value line; exits 1 .. Count-1 have lines 2 .. Count.
        if (Count > int32_t(Lines.size()) - 1)
            throw std::runtime_error("Case: выходов " + IntToText(Count) + ", а строк значений " + IntToText(int32_t(Lines.size()) - 2));
        Exit = Count;
        for (int32_t J = 1; J < Count; ++J)
            if (TextToInt(Lines[size_t(J) + 1]) == Value)
                Exit = J;
    }
    if (!Block.Connector(Exit))
        throw std::runtime_error("Case: у блока нет выхода " + IntToText(Exit));
    SetConnectorState(Block, Exit, 6);
}

void SplitCondition(const std::string &Line, std::string &Left, TConditionOp &Op, std::string &Right)
{
    Left.clear();
    Right.clear();
    Op = coNone;
    bool RightPhase = false;
    for (const char C : Line) {
        if (C == ' ')
            continue;
        const bool IsOp = C == '<' || C == '>' || C == '=';
        if (RightPhase) {
            if (!IsOp)
                Right += C;
        } else if (Op != coNone) {
            ReadOperatorByte(C, Op, RightPhase, Right);
        } else if (IsOp) {
            Op = C == '<' ? coLess : C == '>' ? coGreater : coEqual;
        } else {
            Left += C;
        }
    }
}

double OperandValue(const std::string &Operand)
{
    if (Operand.empty())
        return 0;
    if (Operand[0] >= '0' && Operand[0] <= '9')
        return TextToFloat(Operand);
    return VariableExists(Operand) ? GetVariableValue(Operand) : 0;
}

bool EvalCondition(const std::string &Line)
{
    if (Line.empty())
        return false;
    std::string LeftText, RightText;
    TConditionOp Op = coNone;
    SplitCondition(Line, LeftText, Op, RightText);
    const double Left = OperandValue(LeftText);
    const double Right = OperandValue(RightText);
    switch (Op) {
    case coLess:
        return Left < Right;
    case coGreater:
        return Left > Right;
    case coEqual:
        return IsZero(Left - Right);
    case coLessEqual:
        return Left < Right || IsZero(Left - Right);
    case coGreaterEqual:
        return Left > Right || IsZero(Left - Right);
    case coNone:
        break;
    }
    return false;
}
