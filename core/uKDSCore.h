#pragma once
// The one open project: its texts and settings, diagrams, variables, server
// entries and variable-tag links, the run's working values, and the objects
// every run uses (script interpreter, step scheduler, step trigger). Other
// units read and write these globals directly.
//
// Each list has a count that is kept equal to its length by hand (the counts
// are saved with the project); walks stop at the smaller of the two.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "uAlarm.h"
#include "uBDiag.h"
#include "uConn.h"
#include "uLink.h"
#include "uScript.h"
#include "uTextHelpers.h"

class TServerOPC;

// One project variable. The type code (0 Real, 1 Integer, 2 Boolean, 3 String,
// 4 DateTime) only describes it: the value is always a double.
class TVar {
public:
    std::string Name = "a";
    std::string Comment = "Переменная";
    int32_t VarType = 0;
    double Value = 0;
};

// The step trigger: Set(11) schedules one step after BlockDelay, Set(12) runs
// a step now; other codes do nothing. At most one step is ever pending: a new
// Set(11) replaces the pending one, so a run never goes at double pace.
class TFlag {
public:
    void Set(int32_t Code);
    // Drops the pending step, if any.
    void Cancel();

private:
    uint64_t PendingStep = 0;
};

extern std::string ProjectName;
extern std::string ProjectComment;
extern std::string ProjectAuthor;
extern int32_t ProjectVersion;
extern int32_t DiagCounter;
extern std::vector<std::unique_ptr<TBDiag>> Diagrams;
extern int32_t DiagCount;
extern std::vector<std::unique_ptr<TVar>> Vars;
extern int32_t VarCount;
extern std::vector<std::unique_ptr<TServerProp>> Servers;
extern int32_t ServerCount;
extern std::vector<std::unique_ptr<TLink>> Links;
extern int32_t LinkCount;
extern std::unique_ptr<TScript> Script;
extern std::unique_ptr<TAlarms> Alarms;
extern std::string RunStatus;
extern int32_t BlockDelay; // milliseconds
extern std::unique_ptr<TFlag> StepFlag;
extern std::string ProjectFile;
extern std::string ProjectDir;
extern std::string ProjectFileName;
extern TServerOPC *CurrentServer; // only during one OPC access; not owned
extern bool ContinueFlag;
extern std::string ActsLogName;
extern std::string EventsLogName;
extern std::string ActsLogExt;
extern std::string EventsLogExt;
extern bool ActsLogOn;
extern bool EventsLogOn;
extern int32_t AddDateToLogName;
extern TxtFile ActsLogFile;
extern TxtFile EventsLogFile;
extern TBDiag *CurDiagram; // an item of Diagrams; none while no project is open
extern int32_t NextBlock;
extern int32_t NextPort;
extern int32_t IniFound;

// What Set(12) runs: the run engine's step.
extern TProc StepProc;

// True when Index addresses an item of a list with the hand-kept Count.
inline bool InList(int32_t Index, int32_t Count, std::size_t Size)
{
    return Index >= 0 && Index < Count && std::size_t(Index) < Size;
}

// Removes the item at Index from a list with the hand-kept Count; an index
// outside the list is ignored.
template <class T> void DeleteFromList(std::vector<T> &List, int32_t &Count, int32_t Index)
{
    if (!InList(Index, Count, List.size()))
        return;
    List.erase(List.begin() + Index);
    --Count;
}

// Index of the last item of a list with the hand-kept Count that Match
// accepts (later entries win over earlier ones of the same name); -1 when none.
template <class T, class F> int32_t LastIndexWhere(const std::vector<T> &List, int32_t Count, F Match)
{
    int32_t Found = -1;
    for (int32_t I = 0; InList(I, Count, List.size()); ++I)
        if (Match(*List[I]))
            Found = I;
    return Found;
}

void InitProject();
void NewProject();
void ClearProject();
void FreeProject();
void UpdateMainCaption();

// A new diagram on the main window's diagram image, numbered on from Counter,
// which it advances; the project's own counter is DiagCounter.
std::unique_ptr<TBDiag> NewDiagram(int32_t &Counter);
void AddDiagrams(int32_t N);
void ClearDiagrams();
void FreeDiagrams();
// Index of the last diagram with this order number, -1 when none.
int32_t IndexOfDiagram(int32_t Order);
void SelectDiagram(int32_t Order);
// Calls the tick of the step scheduler; the user interface's 100-ms timer
// calls it for as long as the program runs.
void ProjectTick();

void AddVariable(const std::string &Name, int32_t VarType, const std::string &Comment, double Value);
void DeleteVariable(int32_t Index);
bool VariableExists(const std::string &Name);
int32_t IndexOfVariable(const std::string &Name);
double GetVariableValue(const std::string &Name);
std::string GetVariableText(const std::string &Name);
void SetVariableValue(const std::string &Name, double Value);
void SetVariableText(const std::string &Name, const std::string &Text);
std::string VariableTypeLetter(int32_t VarType);

void OnStepAlarm();
