#pragma once
// The run engine: walks the current diagram one block per step. A step
// follows the link that leaves the block where the run stands, hands the
// block it reaches to the executor of its kind (or skips, pauses or stops by
// the block's run mode), refreshes the lamps and indicators, and schedules the
// next step unless the block waits for the operator. A block that paused the
// run before it is executed by the first step after Start, where it stands.
//
// The run state is the current diagram's EditState. Where the run stands is
// its SelObject, and SelConnector is the connector by which the run leaves
// that block; connectors in state 6 mark the way in and the chosen way out.
#include <cstdint>
#include <functional>
#include <string>

constexpr int32_t esStopped = 0;
constexpr int32_t esRunning = 30;
constexpr int32_t esPaused = 31;

// Every showing of a run-time window gets a token of its own, and the run
// waits for at most one showing: the last one begun. Whatever else moves the
// run on (a step, a new run) ends that wait, so a window left open from it can
// no longer move the run past a later window. A pause does not: Start after
// it goes on waiting for the window, whose answer then moves the run on.
uint64_t BeginShowing();
// True when the run still waits for the showing of Token; the wait ends here.
bool EndShowing(uint64_t Token);
// True while the run, running or paused, still waits for the showing of
// Token; after Stop, or once a new run has begun, it waits for none.
bool RunWaitsFor(uint64_t Token);

// Whether a step after a block of some kind is scheduled: always; only when
// the block left ContinueFlag set (it opened no run-time window); or never
// (the run waits until the operator stops it).
enum TNextStep { nsNever, nsAlways, nsWhenContinuing };
TNextStep NextStepRule(int32_t Kind);

// Executes the block at CurDiagram->SelObject, just entered.
using TBlockExecutor = std::function<void()>;
// Refreshes a lamp or indicator block (by its index) from the variables.
using TBlockRefresher = std::function<void(int32_t Index)>;

// Replace the executor of a kind (or the refresher of lamps, 54, and
// indicators, 55) and give back the one replaced; nothing for other kinds.
// A kind that must be executed but has no executor fails its step.
TBlockExecutor SetBlockExecutor(int32_t Kind, TBlockExecutor Executor);
TBlockRefresher SetBlockRefresher(int32_t Kind, TBlockRefresher Refresher);

void RunProgram();
void PauseProgram();
void StopProgram();
// The project is being replaced: its run ends where it stands, the trace and
// the logs untouched. No step of it is pending any more, and its windows close
// unanswered: a value typed for a procedure that is no longer open, or the
// end of its countdown, must reach neither the next project nor its run.
void AbandonRun();
void Step();

void FindStart();
int32_t FindNextLink();
void FindActivePort();
void PassToExit1();

void ExecStart();
void ExecIf();
void ExecCase();

// The comparison of a condition line; coNone when the line has none.
enum TConditionOp : int32_t { coNone, coLess, coGreater, coEqual, coLessEqual, coGreaterEqual };
void SplitCondition(const std::string &Line, std::string &Left, TConditionOp &Op, std::string &Right);
double OperandValue(const std::string &Operand);
bool EvalCondition(const std::string &Line);
