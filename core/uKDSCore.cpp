#include "uKDSCore.h"

#include "uCoreUI.h"

std::string ProjectName;
std::string ProjectComment;
std::string ProjectAuthor;
int32_t ProjectVersion = 0;
int32_t DiagCounter = 0;
std::vector<std::unique_ptr<TVar>> Vars;
int32_t VarCount = 0;
std::vector<std::unique_ptr<TServerProp>> Servers;
int32_t ServerCount = 0;
std::vector<std::unique_ptr<TLink>> Links;
int32_t LinkCount = 0;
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
int32_t NextBlock = -1;
int32_t NextPort = -1;
int32_t IniFound = 0;

TProc StepProc;

// Between InitProject and FreeProject; a step that comes later finds nothing to run.
static bool ProjectOpen = false;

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

static void ResetRunPosition()
{
    NextBlock = -1;
    NextPort = -1;
    BlockDelay = 1000;
    ProjectFileName.clear();
    ProjectDir.clear();
    ProjectFile.clear();
}

void InitProject()
{
    DiagCounter = 0;
    SetDefaultTexts();
    ActsLogOn = false;
    EventsLogOn = false;
    ProjectVersion = 1;
    Vars.clear();
    VarCount = 0;
    Servers.clear();
    ServerCount = 0;
    Links.clear();
    LinkCount = 0;
    Alarms = std::make_unique<TAlarms>();
    ResetRunPosition();
    StepFlag = std::make_unique<TFlag>();
    ProjectOpen = true;
}

void NewProject()
{
    ClearProject();
    ResetRunPosition();
    SetDefaultTexts();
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
}

void FreeProject()
{
    ClearProject();
    // Nothing may step through a project that is gone.
    if (StepFlag)
        StepFlag->Cancel();
    if (Alarms)
        Alarms->CancelAll();
    ProjectOpen = false;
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
    if (!InList(Index, VarCount, Vars.size()))
        return;
    Vars.erase(Vars.begin() + Index);
    --VarCount;
}

int32_t IndexOfVariable(const std::string &Name)
{
    int32_t Found = -1;
    for (int32_t I = 0; InList(I, VarCount, Vars.size()); ++I)
        if (Vars[I]->Name == Name)
            Found = I;
    return Found;
}

bool VariableExists(const std::string &Name) { return IndexOfVariable(Name) >= 0; }

double GetVariableValue(const std::string &Name)
{
    const int32_t I = IndexOfVariable(Name);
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
    return VarType >= 0 && VarType <= 4 ? Letters[VarType] : "";
}

void TFlag::Set(int32_t Code)
{
    if (Code == 11) {
        if (!ProjectOpen || !Alarms)
            return;
        Cancel();
        PendingStep = Alarms->SetAlarm(BlockDelay, OnStepAlarm);
    } else if (Code == 12) {
        if (ProjectOpen && StepProc)
            StepProc();
    }
}

void TFlag::Cancel()
{
    if (Alarms && PendingStep != 0)
        Alarms->Cancel(PendingStep);
    PendingStep = 0;
}

void OnStepAlarm()
{
    if (StepFlag)
        StepFlag->Set(12);
}
