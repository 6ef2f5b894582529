// One OPC UA access as the run engine makes it (load, connect, add 100 items,
// read them, disconnect, unload) beside a plain open62541 client that reads
// the same 100 values over one connection; the ratio of the two is printed
// at the end. Both talk to the tests' server on loopback.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <open62541/client_config_default.h>
#include <open62541/client_highlevel.h>
#include <open62541/plugin/log_stdout.h>

#include "TestOpcUaServer.h"
#include "uLink.h"
#include "uServerUA.h"

namespace {

constexpr int ItemCount = 100;

TestOpcUaServer &Server()
{
    static TestOpcUaServer Instance;
    return Instance;
}

// The 100 nodes: the typed nodes by text identifier, round and round.
std::vector<std::string> Tags()
{
    std::vector<std::string> Result;
    for (int I = 0; I < ItemCount; ++I)
        Result.push_back("ns=2;s=" + TestOpcUaServer::TypeName(TestOpcUaServer::TypeIndices[I % 13]));
    return Result;
}

void BM_TServerUA_Access(benchmark::State &State)
{
    const std::string Url = Server().Url();
    std::vector<TLink> Links(ItemCount);
    const std::vector<std::string> TagList = Tags();
    for (int I = 0; I < ItemCount; ++I) Links[I].Tag = TagList[I];
    for (auto _ : State) {
        TServerUA S("ua", Url, 500);
        if (!S.Connect()) {
            State.SkipWithError("not connected");
            break;
        }
        for (TLink &Link : Links) S.AddVar(&Link);
        for (int I = 0; I < ItemCount; ++I) benchmark::DoNotOptimize(S.ReadVar(I));
    }
}
BENCHMARK(BM_TServerUA_Access)->Unit(benchmark::kMillisecond);

void BM_PlainClient_Reads(benchmark::State &State)
{
    const std::string Url = Server().Url();
    const std::vector<std::string> TagList = Tags();
    for (auto _ : State) {
        UA_Client *Client = UA_Client_new();
        UA_ClientConfig *Config = UA_Client_getConfig(Client);
        UA_ClientConfig_setDefault(Config);
        Config->timeout = 500;
        if (UA_Client_connect(Client, Url.c_str()) != UA_STATUSCODE_GOOD) {
            UA_Client_delete(Client);
            State.SkipWithError("not connected");
            break;
        }
        for (const std::string &Tag : TagList) {
            const std::string Id = Tag.substr(7);
            UA_Variant V;
            UA_Variant_init(&V);
            UA_Client_readValueAttribute(Client, UA_NODEID_STRING(2, const_cast<char *>(Id.c_str())), &V);
            UA_Variant_clear(&V);
        }
        UA_Client_disconnect(Client);
        UA_Client_delete(Client);
    }
}
BENCHMARK(BM_PlainClient_Reads)->Unit(benchmark::kMillisecond);

// Keeps the mean time of each benchmark for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Mean;
    void ReportRuns(const std::vector<Run> &Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run &R : Runs)
            if (R.run_type == Run::RT_Iteration && R.iterations > 0)
                Mean[R.benchmark_name()] = R.GetAdjustedRealTime();
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const double Access = Reporter.Mean["BM_TServerUA_Access"];
    const double Plain = Reporter.Mean["BM_PlainClient_Reads"];
    if (Access > 0 && Plain > 0) std::printf("TServerUA access / plain client: %.2f\n", Access / Plain);
    benchmark::Shutdown();
    return 0;
}
