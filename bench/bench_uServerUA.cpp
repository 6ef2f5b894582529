// One OPC UA access as the run engine makes it (load, connect, add the items,
// read them, disconnect, unload) with 1 and with 100 variables, and one access
// to a refused loopback port, each beside two plain open62541 clients doing
// the same work once: connect, one Read request for all the values, close.
// The first plain client uses the library's synchronous calls; the second
// connects and closes asynchronously, driving the event loop only while it
// waits for an answer, which is the floor for an access. Both have the same
// quiet logger as ours. The ratios against the floor are printed at the end
// (medians when the benchmark is repeated). Everything is printed on standard
// error.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <open62541/client_config_default.h>
#include <open62541/client_highlevel.h>
#include <open62541/plugin/log_stdout.h>

#include "TestOpcUaServer.h"
#include "uLink.h"
#include "uServerUA.h"

namespace {

TestOpcUaServer &Server()
{
    static TestOpcUaServer Instance;
    return Instance;
}

// A loopback port bound but not listening: every connection is refused.
const std::string &RefusedUrl()
{
    static const THeldPort Refusing(false); // held to the end
    return Refusing.Url;
}

// The node names of N variables: the typed nodes, round and round.
std::vector<std::string> NodeNames(int Count)
{
    std::vector<std::string> Result;
    for (int I = 0; I < Count; ++I)
        Result.push_back(TestOpcUaServer::TypeName(TestOpcUaServer::TypeIndices[I % 13]));
    return Result;
}

void BM_TServerUA(benchmark::State &State, const std::string &Url, int Count)
{
    std::vector<TLink> Links(Count);
    const std::vector<std::string> Names = NodeNames(Count);
    for (int I = 0; I < Count; ++I) Links[I].Tag = "ns=2;s=" + Names[I];
    for (auto _ : State) {
        TServerUA S("ua", Url, 500);
        S.Connect();
        if (!S.Connected) continue; // the refused port: the caller's first item fails
        for (TLink &Link : Links) S.AddVar(&Link);
        for (int I = 0; I < Count; ++I) benchmark::DoNotOptimize(S.ReadVar(I));
    }
}

// ---------------------------------------------------------------------------
// The plain clients

using Clock = std::chrono::steady_clock;

UA_Client *NewQuietClient()
{
    UA_ClientConfig Config{};
    Config.logging = UA_Log_Stdout_new(UA_LOGLEVEL_WARNING);
    UA_Client *Client = UA_Client_newWithConfig(&Config);
    UA_ClientConfig_setDefault(UA_Client_getConfig(Client));
    UA_Client_getConfig(Client)->timeout = 500;
    return Client;
}

// One Read request for the Value attribute of every node.
void ReadAll(UA_Client *Client, const std::vector<std::string> &Names)
{
    std::vector<UA_ReadValueId> Ids(Names.size());
    for (size_t I = 0; I < Names.size(); ++I) {
        UA_ReadValueId_init(&Ids[I]);
        Ids[I].nodeId = UA_NODEID_STRING(2, const_cast<char *>(Names[I].c_str()));
        Ids[I].attributeId = UA_ATTRIBUTEID_VALUE;
    }
    UA_ReadRequest Request;
    UA_ReadRequest_init(&Request);
    Request.nodesToRead = Ids.data();
    Request.nodesToReadSize = Ids.size();
    Request.timestampsToReturn = UA_TIMESTAMPSTORETURN_NEITHER;
    UA_ReadResponse Response = UA_Client_Service_read(Client, Request);
    benchmark::DoNotOptimize(Response.resultsSize);
    UA_ReadResponse_clear(&Response);
}

void BM_PlainSync(benchmark::State &State, const std::string &Url, int Count)
{
    const std::vector<std::string> Names = NodeNames(Count);
    for (auto _ : State) {
        UA_Client *Client = NewQuietClient();
        if (UA_Client_connect(Client, Url.c_str()) == UA_STATUSCODE_GOOD) {
            ReadAll(Client, Names);
            UA_Client_disconnect(Client);
        }
        UA_Client_delete(Client);
    }
}

// Runs the event loop until Done or the timeout. The loop finishes the work of
// an event (closing a socket) only in its next round, so two rounds that do
// not wait come before each wait.
template <class TDone>
void Drive(UA_Client *Client, TDone Done)
{
    const auto Deadline = Clock::now() + std::chrono::milliseconds(500);
    UA_SecureChannelState Channel;
    UA_SessionState Session;
    UA_StatusCode Status;
    for (int Round = 0; Clock::now() < Deadline; Round = (Round + 1) % 3) {
        UA_Client_getState(Client, &Channel, &Session, &Status);
        if (Done(Channel, Session, Status)) return;
        UA_Client_run_iterate(Client, Round == 2 ? 10 : 0);
    }
}

void BM_PlainAsyncClose(benchmark::State &State, const std::string &Url, int Count)
{
    const std::vector<std::string> Names = NodeNames(Count);
    for (auto _ : State) {
        UA_Client *Client = NewQuietClient();
        UA_Client_connectAsync(Client, Url.c_str());
        bool Connected = false;
        Drive(Client, [&](UA_SecureChannelState, UA_SessionState Session, UA_StatusCode Status) {
            Connected = Session == UA_SESSIONSTATE_ACTIVATED;
            return Connected || Status != UA_STATUSCODE_GOOD;
        });
        if (Connected) ReadAll(Client, Names);
        UA_Client_disconnectAsync(Client);
        Drive(Client, [](UA_SecureChannelState Channel, UA_SessionState Session, UA_StatusCode) {
            return Session == UA_SESSIONSTATE_CLOSED && Channel == UA_SECURECHANNELSTATE_CLOSED;
        });
        UA_Client_delete(Client);
    }
}

// ---------------------------------------------------------------------------

using TBench = void (*)(benchmark::State &, const std::string &, int);

struct TCase {
    const char *Name;
    TBench Bench;
    bool Refused;
    int Count;
};

const TCase Cases[] = {
    {"TServerUA/1", BM_TServerUA, false, 1},
    {"PlainSync/1", BM_PlainSync, false, 1},
    {"PlainAsyncClose/1", BM_PlainAsyncClose, false, 1},
    {"TServerUA/100", BM_TServerUA, false, 100},
    {"PlainSync/100", BM_PlainSync, false, 100},
    {"PlainAsyncClose/100", BM_PlainAsyncClose, false, 100},
    {"TServerUA/refused", BM_TServerUA, true, 1},
    {"PlainSync/refused", BM_PlainSync, true, 1},
    {"PlainAsyncClose/refused", BM_PlainAsyncClose, true, 1},
};

// Keeps the time of each benchmark, the median when repeated, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Time;
    void ReportRuns(const std::vector<Run> &Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run &R : Runs) {
            const bool Median = R.run_type == Run::RT_Aggregate && R.aggregate_name == "median";
            const bool Single = R.run_type == Run::RT_Iteration && R.repetitions <= 1 && R.iterations > 0;
            if (Median || Single) Time[R.run_name.function_name] = R.GetAdjustedRealTime();
        }
    }
    void PrintRatio(const std::string &What)
    {
        const double Ours = Time["TServerUA/" + What], Floor = Time["PlainAsyncClose/" + What];
        const double Sync = Time["PlainSync/" + What];
        if (Ours > 0 && Floor > 0)
            std::fprintf(stderr, "%-8s TServerUA %8.3f ms | plain sync %8.3f ms | plain async close %8.3f ms | "
                         "TServerUA / floor %.2f\n",
                         What.c_str(), Ours, Sync, Floor, Ours / Floor);
    }
};

} // namespace

int main(int argc, char **argv)
{
    for (const TCase &C : Cases) {
        const std::string &Url = C.Refused ? RefusedUrl() : Server().Url();
        benchmark::RegisterBenchmark(C.Name, C.Bench, Url, C.Count)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    // The library logs to standard output, a line for every refused connection:
    // the figures go to standard error, and the library's lines nowhere.
    RatioReporter Reporter;
    Reporter.SetOutputStream(&std::cerr);
    Reporter.SetErrorStream(&std::cerr);
    if (!std::freopen("/dev/null", "w", stdout)) std::fprintf(stderr, "library lines stay on standard output\n");
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    for (const char *What : {"1", "100", "refused"}) Reporter.PrintRatio(What);
    benchmark::Shutdown();
    return 0;
}
