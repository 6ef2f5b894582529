// Speed of the calculation blocks' script: one typical calculation line, and
// one run of a script whose loop makes 100,000 passes.
#include <benchmark/benchmark.h>

#include "uExpression.h"
#include "uScript.h"

static void BM_EvaluateText(benchmark::State &State)
{
    long double Value = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(EvaluateText("1.5*2 + SIN(1.5)/3", Value));
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_EvaluateText);

// The line as a calculation block runs it: compiled once, then the variable's
// value written in and the text evaluated on every run.
static void BM_ScriptLine(benchmark::State &State)
{
    TScript Script;
    Script.LoadFromStrings({"y = x*2 + SIN(x)/3"});
    Script.Compile();
    Script.Vars[Script.FindOrAddVar("x")].Value = 1.5;
    for (auto _ : State)
        Script.Execute();
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_ScriptLine);

static void BM_Loop100000(benchmark::State &State)
{
    TScript Script;
    Script.LoadFromStrings({"s = 0", "for i=1:100000", "s = s + i", "end"});
    Script.Compile();
    for (auto _ : State)
        Script.Execute();
    State.SetItemsProcessed(State.iterations());
    State.counters["lines"] = 1 + 1 + 100000 * 5.0;
}
BENCHMARK(BM_Loop100000)->Unit(benchmark::kMillisecond);
