// Saving and loading a large project, beside a bare parse and dump of the
// same text by the JSON library, so that the cost of our layer shows as a
// ratio over the library's own.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "uBDiag.h"
#include "uJSON.h"
#include "uKDSCore.h"
#include "uProjectFile.h"
#include "uTextHelpers.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t DiagramsN = 20;
constexpr int32_t BlocksN = 500;
constexpr int32_t LinksN = 500;
constexpr int32_t VariablesN = 1000;

const int32_t Kinds[] = {11, 12, 13, 21, 22, 31, 32, 41, 42, 43, 44, 45, 51, 52, 53, 54, 55, 61, 62, 71, 72, 73};

std::string Numbered(const char *Prefix, int32_t N)
{
    std::string Text(Prefix);
    Text += std::to_string(N);
    return Text;
}

void BuildLargeProject()
{
    static bool Built = false;
    if (Built)
        return;
    Built = true;
    DecimalSep = '.';
    InitProject();
    for (int32_t I = 0; I < VariablesN; ++I)
        AddVariable(Numbered("v", I), I % 5, Numbered("переменная ", I), I * 0.25);
    AddServerUA("PLC", "opc.tcp://127.0.0.1:4840", 500);
    for (int32_t I = 0; I < 100; ++I)
        AddLink("PLC", Numbered("v", I), Numbered("ns=2;i=", I), TLinkDir(I % 2));
    AddDiagrams(DiagramsN - 1);
    for (const auto &D : Diagrams) {
        for (int32_t B = 0; B < BlocksN; ++B) {
            int32_t Kind = Kinds[B % std::size(Kinds)];
            D->AddObject(10 + (B % 20) * 150, 10 + (B / 20) * 120, Kind, FindBlockKind(Kind)->Caption);
            TBDiagObject &Obj = *D->Objects.back();
            if (Kind == 31)
                Obj.IntStr = {"x := v1 + v2", "y := x * 2", "z := \"text\""};
        }
        for (int32_t L = 0; L < LinksN; ++L) {
            D->AddLink(L % BlocksN, 1);
            TBDiagLink &Link = *D->Links.back();
            Link.ObjectEnd = (L + 1) % BlocksN;
            Link.ConnectorEnd = 0;
        }
    }
}

std::string BenchFile() { return (fs::temp_directory_path() / "bench_projectfile.json").string(); }

std::string FileText()
{
    std::ifstream In(BenchFile(), std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str().substr(3); // without the byte-order mark
}

void BM_BuildProjectText(benchmark::State &State)
{
    BuildLargeProject();
    size_t Bytes = 0;
    for (auto _ : State) {
        TJSONDoc Doc;
        ProjectDoc = &Doc;
        Doc.Init();
        BuildProjectJSON();
        std::string Text = Doc.Text();
        Bytes = Text.size();
        benchmark::DoNotOptimize(Text.data());
        Doc.Done();
        ProjectDoc = nullptr;
    }
    State.counters["bytes"] = double(Bytes);
}

void BM_SaveProject(benchmark::State &State)
{
    BuildLargeProject();
    for (auto _ : State)
        SaveProject(BenchFile());
}

void BM_LoadProject(benchmark::State &State)
{
    BuildLargeProject();
    SaveProject(BenchFile());
    for (auto _ : State)
        LoadProject(BenchFile());
    State.counters["blocks"] = double(DiagCount) * Diagrams[0]->ObjectCount;
}

void BM_DocumentParse(benchmark::State &State)
{
    BuildLargeProject();
    SaveProject(BenchFile());
    const std::string Text = FileText();
    for (auto _ : State) {
        TJSONDoc Doc;
        Doc.Init();
        Doc.ParseText(TJSONDoc::LowercaseKeys(Text));
        Doc.Done();
    }
}

void BM_LibraryParse(benchmark::State &State)
{
    BuildLargeProject();
    SaveProject(BenchFile());
    const std::string Text = FileText();
    for (auto _ : State) {
        auto Tree = nlohmann::ordered_json::parse(Text);
        benchmark::DoNotOptimize(Tree.size());
    }
}

void BM_LibraryDump(benchmark::State &State)
{
    BuildLargeProject();
    SaveProject(BenchFile());
    const auto Tree = nlohmann::ordered_json::parse(FileText());
    for (auto _ : State) {
        std::string Text = Tree.dump();
        benchmark::DoNotOptimize(Text.data());
    }
}

void BM_DocumentWriter(benchmark::State &State)
{
    BuildLargeProject();
    SaveProject(BenchFile());
    const auto Tree = nlohmann::ordered_json::parse(FileText());
    for (auto _ : State) {
        std::string Text = JSONText(Tree);
        benchmark::DoNotOptimize(Text.data());
    }
}

} // namespace

BENCHMARK(BM_BuildProjectText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryDump)->Unit(benchmark::kMillisecond);
