/*
 * Holds the one open project's globals and the routines that build, empty and search them.
 * InitProject makes a fresh project with new script interpreter, scheduler and step trigger, while
 * NewProject abandons the run and resets lists and texts but keeps those three objects. Every list
 * change also adjusts its hand-kept count, and lookups go through LastIndexWhere, so the last
 * entry of a name wins. Stepping runs in a loop: Set(11) asks Alarms for one alarm after
 * BlockDelay, its callback OnStepAlarm calls Set(12), and that runs StepProc.
 */
#include "uKDSCore.h"

#include <limits>

#include "uCoreUI.h"
#include "uRunEngine.h"

std::string ProjectName;
std::string ProjectComment;
std::string ProjectAuthor;
int32_t ProjectVersion = 0;
int32_t DiagCounter = 0;
std::vector<std::unique_ptr<TBDiag>> Diagrams;
int32_t DiagCount = 0;
std::vector<std::unique_ptr<TVar>> Vars;
int32_t VarCount = 0;
std::vector<std::unique_ptr<TServerProp>> Servers;
int32_t ServerCount = 0;
std::vector<std::unique_ptr<TLink>> Links;
int32_t LinkCount = 0;
std::unique_ptr<TScript> Script;
std::unique_ptr<TAlarms> Alarms;
std::string RunStatus;
int32_t BlockDelay = 0;
std::unique_ptr<TFlag> StepFlag;
std::string ProjectFile;
std::string ProjectDir;
std::string ProjectFileName;
TServerOPC *CurrentServer = nullptr;
bool ContinueFlag = false;
std::string ActsLogName;
std::string EventsLogName;
std::string ActsLogExt;
std::string EventsLogExt;
bool ActsLogOn = false;
bool EventsLogOn = false;
int32_t AddDateToLogName = 0;
TxtFile ActsLogFile;
TxtFile EventsLogFile;
TBDiag *CurDiagram = nullptr;
int32_t NextBlock = -1;
int32_t NextPort = -1;
int32_t IniFound = 0;

TProc StepProc;

static void SetDefaultTexts()
{
    ProjectName = "Проект";
    ProjectComment = "Пример проекта";
    ProjectAuthor = "Н/д";
    ActsLogName = "acts";
    EventsLogName = "events";
    ActsLogExt = "log";
    EventsLogExt = "log";
    AddDateToLogName = 0;
}

// The new current diagram, with nothing selected and the run at no block.
static void SelectFirstDiagram()
{
    // Diagrams must not be empty here: both callers run AddDiagrams(1) just before, after
    // ClearProject has left CurDiagram null.
    CurDiagram = Diagrams[0].get();
    CurDiagram->SelObject = -1;
    CurDiagram->SelConnector = -1;
    CurDiagram->SelLink = -1;
    NextBlock = -1;
    NextPort = -1;
}

static void ResetFileAndDelay()
{
    BlockDelay = 1000;
    ProjectFileName.clear();
    ProjectDir.clear();
    ProjectFile.clear();
}

void InitProject()
{
    // The counter restarts here only, so the first diagram gets Order 1 (0 becomes 1 in
    // NewDiagram); NewProject keeps counting, and its diagram gets the number after the last one
    // made.
    DiagCounter = 0;
    ClearProject();
    AddDiagrams(1);
    Diagrams[0]->ClearCanvas();
    SetDefaultTexts();
    ActsLogOn = false;
    EventsLogOn = false;
    ProjectVersion = 1;
    // Replacing these frees the previous script and scheduler; Alarms must exist before the step
    // trigger can schedule anything.
    Script = std::make_unique<TScript>();
    Alarms = std::make_unique<TAlarms>();
    SelectFirstDiagram();
    ResetFileAndDelay();
    StepFlag = std::make_unique<TFlag>();
    // SelectFirstDiagram has just set CurDiagram, so it is never null here.
    CurDiagram->Redraw();
}

void NewProject()
{
    AbandonRun();
    // CurDiagram is null while no project is open; otherwise its canvas is cleared while the
    // diagram still exists, before ClearProject frees it.
    if (CurDiagram)
        CurDiagram->ClearCanvas();
    ClearProject();
    AddDiagrams(1);
    SelectFirstDiagram();
    ResetFileAndDelay();
    // Unlike InitProject, this leaves the log switches and ProjectVersion as they were.
    SetDefaultTexts();
    // After ResetFileAndDelay, so the caption carries no file name.
    UpdateMainCaption();
}

void ClearProject()
{
    Vars.clear();
    VarCount = 0;
    Servers.clear();
    ServerCount = 0;
    Links.clear();
    LinkCount = 0;
    ClearDiagrams();
}

void FreeProject()
{
    ClearProject();
    // Nothing may step through a project that is gone.
    if (StepFlag)
        StepFlag->Cancel();
    if (Alarms)
        Alarms->CancelAll();
}

std::unique_ptr<TBDiag> NewDiagram(int32_t &Counter)
{
    auto Diag = std::make_unique<TBDiag>(CoreUI ? CoreUI->DiagramCanvas() : nullptr);
    // A file may bring the counter to its top: it stays there rather than
    // wrap round to negative numbers.
    if (Counter < std::numeric_limits<int32_t>::max())
        ++Counter;
    // Once Counter reaches the top, every later diagram gets the same Order, and IndexOfDiagram
    // finds only the last of them.
    Diag->Order = Counter;
    return Diag;
}

void AddDiagrams(int32_t N)
{
    if (N <= 0)
        return;
    for (int32_t I = 0; I < N; ++I)
        Diagrams.push_back(NewDiagram(DiagCounter));
    DiagCount += N;
}

void ClearDiagrams()
{
    // Last first, each the current diagram while its blocks go, as blocks
    // that are freed may look at the current diagram.
    while (!Diagrams.empty()) {
        // Popping the unique_ptr destroys the diagram while CurDiagram still points at it.
        CurDiagram = Diagrams.back().get();
        Diagrams.pop_back();
    }
    DiagCount = 0;
    // Until the caller chooses one, there is no current diagram rather than a freed one.
    CurDiagram = nullptr;
}

void FreeDiagrams() { ClearDiagrams(); }

int32_t IndexOfDiagram(int32_t Order)
{
    return LastIndexWhere(Diagrams, DiagCount, [&](const TBDiag &D) { return D.Order == Order; });
}

void SelectDiagram(int32_t Order)
{
    const int32_t I = IndexOfDiagram(Order);
    if (I >= 0)
        CurDiagram = Diagrams[I].get();
}

void UpdateMainCaption()
{
    std::string Caption = "DevaVEZ - " + ProjectName;
    if (!ProjectFileName.empty())
        Caption += " (" + ProjectFileName + ")";
    if (CoreUI)
        CoreUI->SetMainCaption(Caption);
}

void ProjectTick()
{
    if (Alarms)
        Alarms->OnTimer();
}

void AddVariable(const std::string &Name, int32_t VarType, const std::string &Comment, double Value)
{
    auto Var = std::make_unique<TVar>();
    Var->Name = Name;
    Var->VarType = VarType;
    Var->Comment = Comment;
    Var->Value = Value;
    Vars.push_back(std::move(Var));
    ++VarCount;
}

void DeleteVariable(int32_t Index)
{
    DeleteFromList(Vars, VarCount, Index);
}

int32_t IndexOfVariable(const std::string &Name)
{
    return LastIndexWhere(Vars, VarCount, [&](const TVar &V) { return V.Name == Name; });
}

bool VariableExists(const std::string &Name) { return IndexOfVariable(Name) >= 0; }

double GetVariableValue(const std::string &Name)
{
    const int32_t I = IndexOfVariable(Name);
    // An unknown name reads as 0, the same as a variable holding 0.
    return I < 0 ? 0 : Vars[I]->Value;
}

std::string GetVariableText(const std::string &Name) { return FloatToText(GetVariableValue(Name)); }

void SetVariableValue(const std::string &Name, double Value)
{
    const int32_t I = IndexOfVariable(Name);
    if (I >= 0)
        Vars[I]->Value = Value;
}

void SetVariableText(const std::string &Name, const std::string &Text)
{
    const int32_t I = IndexOfVariable(Name);
    if (I >= 0)
        Vars[I]->Value = TextToFloat(Text); // a text that is no number raises; the value stays
}

std::string VariableTypeLetter(int32_t VarType)
{
    static const char *const Letters[] = {"R", "I", "B", "S", "D"};
    // For example, 2 gives "B"; a code outside 0..4 gives an empty string.
    return VarType >= 0 && VarType <= 4 ? Letters[VarType] : "";
}

void TFlag::Set(int32_t Code)
{
    if (Code == 11) {
        // An early return skips Cancel, so a step already pending stays scheduled.
        if (!CurDiagram || !Alarms)
            return;
        Cancel();
        // The scheduler's handle is kept so that Cancel can drop it; 0 stands for none.
        PendingStep = Alarms->SetAlarm(BlockDelay, OnStepAlarm);
    } else if (Code == 12) {
        if (CurDiagram && StepProc)
            StepProc();
    }
}

void TFlag::Cancel()
{
    if (Alarms && PendingStep != 0)
        Alarms->Cancel(PendingStep);
    // Cleared even without a scheduler, so the handle is not passed to a later one.
    PendingStep = 0;
}

void OnStepAlarm()
{
    // Runs from the scheduler's tick in ProjectTick; StepFlag may already be gone.
    if (StepFlag)
        StepFlag->Set(12);
}
