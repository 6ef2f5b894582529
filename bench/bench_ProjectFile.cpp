// Saving and loading projects of 100, 1,000 and 10,000 blocks beside the JSON
// library dumping and parsing the same document, so that the cost of our layer
// shows as a ratio over the library's own; and a damaged file whose root holds
// 200,000 members, which must load in time linear in its size.
//
// Our side includes the file: the durable write (synced to the disk) and the
// read. The library's side is the bare dump and parse in memory, so the ratio
// printed at the end errs against us; the ratio of CPU times beside it leaves
// out the wait for the disk, which on a busy machine varies most. Repetitions
// run interleaved by default and the ratios are those of the medians.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "uBDiag.h"
#include "uJSON.h"
#include "uKDSCore.h"
#include "uProjectFile.h"
#include "uTextHelpers.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t BlocksPerDiagram = 500;
constexpr int32_t ManyMembers = 200000;
const int64_t Sizes[] = {100, 1000, 10000};

const int32_t Kinds[] = {11, 12, 13, 21, 22, 31, 32, 41, 42, 43, 44, 45, 51, 52, 53, 54, 55, 61, 62, 71, 72, 73};

std::string Numbered(const char *Prefix, int32_t N)
{
    std::string Text(Prefix);
    Text += std::to_string(N);
    return Text;
}

fs::path BenchFile(const std::string &Name)
{
    return fs::temp_directory_path() / ("bench_projectfile_" + std::to_string(::getpid()) + "_" + Name + ".json");
}

std::string ReadBytes(const fs::path &Path)
{
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
}

// Blocks of every kind on diagrams of up to 500, as many links as blocks, one
// variable for every ten blocks and a server link for every hundred; every
// route placed as a diagram on the screen has it.
int32_t BuiltBlocks = -1; // the size of the project in memory; -1 after another was loaded

void BuildProject(int32_t Blocks)
{
    if (BuiltBlocks == Blocks)
        return;
    BuiltBlocks = Blocks;
    DecimalSep = '.';
    InitProject();
    for (int32_t I = 0; I < Blocks / 10; ++I)
        AddVariable(Numbered("v", I), I % 5, Numbered("переменная ", I), I * 0.25);
    AddServerUA("PLC", "opc.tcp://127.0.0.1:4840", 500);
    for (int32_t I = 0; I < Blocks / 100; ++I)
        AddLink("PLC", Numbered("v", I), Numbered("ns=2;i=", I), TLinkDir(I % 2));
    const int32_t DiagramsN = (Blocks + BlocksPerDiagram - 1) / BlocksPerDiagram;
    AddDiagrams(DiagramsN - 1);
    for (int32_t N = 0; N < DiagramsN; ++N) {
        TBDiag &D = *Diagrams[size_t(N)];
        const int32_t InThis = std::min(BlocksPerDiagram, Blocks - N * BlocksPerDiagram);
        for (int32_t B = 0; B < InThis; ++B) {
            const int32_t Kind = Kinds[B % std::size(Kinds)];
            D.AddObject(10 + (B % 20) * 150, 10 + (B / 20) * 120, Kind, FindBlockKind(Kind)->Caption);
            TBDiagObject &Obj = *D.Objects.back();
            if (Kind == 31)
                Obj.IntStr = {"x := v1 + v2", "y := x * 2", "z := \"text\""};
            Obj.UpdateGeometry();
        }
        for (int32_t L = 0; L < InThis; ++L) {
            D.AddLink(L, 1);
            TBDiagLink &Link = *D.Links.back();
            Link.ObjectEnd = (L + 1) % InThis;
            Link.ConnectorEnd = 0;
        }
        D.Redraw();
    }
}

// The saved project as the library's own ordered tree, and its text.
struct TLibraryCopy {
    nlohmann::ordered_json Tree;
    std::string Text;
};

const TLibraryCopy &LibraryCopy(int32_t Blocks)
{
    static std::map<int32_t, TLibraryCopy> Copies;
    auto Found = Copies.find(Blocks);
    if (Found != Copies.end())
        return Found->second;
    BuildProject(Blocks);
    const fs::path File = BenchFile("library");
    SaveProject(File.string());
    TLibraryCopy &Copy = Copies[Blocks];
    Copy.Text = ReadBytes(File).substr(3); // without the byte-order mark
    Copy.Tree = nlohmann::ordered_json::parse(Copy.Text);
    fs::remove(File);
    return Copy;
}

void BM_ProjectSaveLoad(benchmark::State &State)
{
    const int32_t Blocks = int32_t(State.range(0));
    const std::string File = BenchFile("project").string();
    BuildProject(Blocks);
    for (auto _ : State) {
        SaveProject(File);
        LoadProject(File);
    }
    State.counters["MB"] = double(fs::file_size(File)) / 1e6;
    fs::remove(File);
}

void BM_ProjectSave(benchmark::State &State)
{
    const std::string File = BenchFile("save").string();
    BuildProject(int32_t(State.range(0)));
    for (auto _ : State)
        SaveProject(File);
    fs::remove(File);
}

// The text of a save without the file: the counterpart of the library's dump.
void BM_ProjectText(benchmark::State &State)
{
    BuildProject(int32_t(State.range(0)));
    for (auto _ : State) {
        TJSONDoc Doc;
        ProjectDoc = &Doc;
        Doc.Init();
        BuildProjectJSON();
        std::string Text = Doc.Text();
        benchmark::DoNotOptimize(Text.data());
        Doc.Done();
        ProjectDoc = nullptr;
    }
}

void BM_ProjectLoad(benchmark::State &State)
{
    const std::string File = BenchFile("load").string();
    BuildProject(int32_t(State.range(0)));
    SaveProject(File);
    for (auto _ : State)
        LoadProject(File);
    fs::remove(File);
}

void BM_LibraryDumpParse(benchmark::State &State)
{
    const TLibraryCopy &Copy = LibraryCopy(int32_t(State.range(0)));
    for (auto _ : State) {
        std::string Text = Copy.Tree.dump();
        benchmark::DoNotOptimize(Text.data());
        auto Tree = nlohmann::ordered_json::parse(Copy.Text);
        benchmark::DoNotOptimize(Tree.size());
    }
}

void BM_LibraryDump(benchmark::State &State)
{
    const TLibraryCopy &Copy = LibraryCopy(int32_t(State.range(0)));
    for (auto _ : State) {
        std::string Text = Copy.Tree.dump();
        benchmark::DoNotOptimize(Text.data());
    }
}

void BM_LibraryParse(benchmark::State &State)
{
    const TLibraryCopy &Copy = LibraryCopy(int32_t(State.range(0)));
    for (auto _ : State) {
        auto Tree = nlohmann::ordered_json::parse(Copy.Text);
        benchmark::DoNotOptimize(Tree.size());
    }
}

// A root of 200,000 members of about 19 bytes each, 4 MB: "key0" : "0", ...
std::string ManyMembersText()
{
    std::string Text = "\xEF\xBB\xBF{ \"Program\" : \"Vorn KDS\"";
    for (int32_t I = 0; I < ManyMembers; ++I)
        Text += ", \"key" + std::to_string(I) + "\" : \"" + std::to_string(I % 10) + "\"";
    return Text + " }\n";
}

void BM_LoadManyMembers(benchmark::State &State)
{
    const fs::path File = BenchFile("members");
    std::ofstream(File, std::ios::binary) << ManyMembersText();
    for (auto _ : State)
        LoadProject(File.string());
    BuiltBlocks = -1;
    State.counters["MB"] = double(fs::file_size(File)) / 1e6;
    fs::remove(File);
}

// The same text parsed by the library's unordered tree, whose member lookup
// is not linear (its ordered tree takes tens of seconds here).
void BM_LibraryUnorderedParseManyMembers(benchmark::State &State)
{
    const std::string Text = ManyMembersText().substr(3);
    for (auto _ : State) {
        auto Tree = nlohmann::json::parse(Text);
        benchmark::DoNotOptimize(Tree.size());
    }
}

// Keeps the median (or, without repetitions, the mean) times of every run.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Times; // real time by name without the aggregate, in ms
    std::map<std::string, double> CPU;   // the process's own time: without waiting for the disk
    std::map<std::string, double> MB;

    void ReportRuns(const std::vector<Run> &Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run &R : Runs) {
            const bool Median = R.run_type == Run::RT_Aggregate && R.aggregate_name == "median";
            const bool Single = R.run_type == Run::RT_Iteration && R.repetitions <= 1;
            if (!Median && !Single)
                continue;
            const std::string Name = R.run_name.str();
            Times[Name] = R.GetAdjustedRealTime(); // in the benchmarks' unit, ms
            CPU[Name] = R.GetAdjustedCPUTime();
            auto Size = R.counters.find("MB");
            if (Size != R.counters.end())
                MB[Name] = Size->second;
        }
    }
};

void PrintRatios(TRatioReporter &R)
{
    std::printf("\n");
    for (int64_t Blocks : Sizes) {
        auto Run = [&](const char *Name) { return Numbered(Name, int32_t(Blocks)); };
        const std::string Ours = Run("BM_ProjectSaveLoad/"), Library = Run("BM_LibraryDumpParse/");
        const std::string Save = Run("BM_ProjectSave/"), Text = Run("BM_ProjectText/"), Dump = Run("BM_LibraryDump/");
        const std::string Load = Run("BM_ProjectLoad/"), Parse = Run("BM_LibraryParse/");
        if (R.Times[Ours] > 0 && R.Times[Library] > 0)
            std::printf("%6lld blocks, %.2f MB: save+load %.2f ms (CPU %.2f ms), library dump+parse %.2f ms: "
                        "ratio %.2f (CPU %.2f); %.1f ms per MB (CPU %.1f)\n",
                        static_cast<long long>(Blocks), R.MB[Ours], R.Times[Ours], R.CPU[Ours], R.Times[Library],
                        R.Times[Ours] / R.Times[Library], R.CPU[Ours] / R.CPU[Library],
                        R.Times[Ours] / R.MB[Ours], R.CPU[Ours] / R.MB[Ours]);
        if (R.Times[Save] > 0 && R.Times[Dump] > 0 && R.Times[Load] > 0 && R.Times[Parse] > 0)
            std::printf("%6s save %.2f ms (CPU %.2f, its text alone %.2f) / dump %.2f ms = %.2f; "
                        "load %.2f ms / parse %.2f ms = %.2f\n",
                        "", R.Times[Save], R.CPU[Save], R.Times[Text], R.Times[Dump], R.Times[Save] / R.Times[Dump],
                        R.Times[Load], R.Times[Parse], R.Times[Load] / R.Times[Parse]);
    }
    if (R.Times["BM_LoadManyMembers"] > 0)
        std::printf("200,000-member file (%.1f MB): load %.1f ms; the library's unordered parse %.1f ms\n",
                    R.MB["BM_LoadManyMembers"], R.Times["BM_LoadManyMembers"],
                    R.Times["BM_LibraryUnorderedParseManyMembers"]);
}

} // namespace

BENCHMARK(BM_ProjectSaveLoad)->ArgsProduct({{Sizes[0], Sizes[1], Sizes[2]}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryDumpParse)->ArgsProduct({{Sizes[0], Sizes[1], Sizes[2]}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectSave)->ArgsProduct({{Sizes[0], Sizes[1], Sizes[2]}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectText)->ArgsProduct({{Sizes[0], Sizes[1], Sizes[2]}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryDump)->ArgsProduct({{Sizes[0], Sizes[1], Sizes[2]}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectLoad)->ArgsProduct({{Sizes[0], Sizes[1], Sizes[2]}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryParse)->ArgsProduct({{Sizes[0], Sizes[1], Sizes[2]}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadManyMembers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryUnorderedParseManyMembers)->Unit(benchmark::kMillisecond);

// Five interleaved repetitions reported as aggregates unless the command line
// says otherwise: a flag given there comes later and wins.
int main(int argc, char **argv)
{
    std::vector<char *> Args{argv[0]};
    static char Repetitions[] = "--benchmark_repetitions=5";
    static char Interleave[] = "--benchmark_enable_random_interleaving=true";
    static char Aggregates[] = "--benchmark_report_aggregates_only=true";
    Args.insert(Args.end(), {Repetitions, Interleave, Aggregates});
    Args.insert(Args.end(), argv + 1, argv + argc);
    int Count = int(Args.size());
    Args.push_back(nullptr);
    benchmark::Initialize(&Count, Args.data());
    TRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    PrintRatios(Reporter);
    benchmark::Shutdown();
    return 0;
}
