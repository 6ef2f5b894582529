#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FakeCoreUI.h"
#include "OPCUA.h"
#include "TestDiagram.h"
#include "TestOpcUaServer.h"
#include "uBDiag.h"
#include "uKDSCore.h"
#include "uLogFiles.h"
#include "uOpcBlocks.h"
#include "uRunEngine.h"

using Lines = std::vector<std::string>;

namespace {

std::string TextTag(const char *Name) { return "ns=2;s=" + std::string(Name); }
std::string NumberTag(int TypeIndex) { return "ns=2;i=" + std::to_string(TestOpcUaServer::NumericId(TypeIndex)); }

// A tag the server cannot serve, and the first line of the error it gives.
struct TFailingTag {
    std::string Tag;
    const char *Error;
};

// A project variable with its value, linked to a tag of a server entry.
struct TLinkedVar {
    const char *Server;
    const char *Name;
    std::string Tag;
    double Value;
};

// Runs of small diagrams whose OPC and valve blocks talk to one real server
// on loopback, shared by the suite. Two server entries, S1 and S2, both
// name it, so the order in which servers are handled shows in the trace.
class OpcBlocks : public ::testing::Test {
protected:
    static inline std::unique_ptr<TestOpcUaServer> Server;
    static void SetUpTestSuite() { Server = std::make_unique<TestOpcUaServer>(); }
    static void TearDownTestSuite() { Server.reset(); }

    TFakeCoreUI UI;
    TBDiag *D = nullptr;

    void SetUp() override
    {
        InitProject();
        DecimalSep = '.';
        D = CurDiagram;
        BlockDelay = 100; // one tick per step
        Server->Reset();
        AddServerUA("S1", Server->Url(), 500);
        AddServerUA("S2", Server->Url(), 500);
    }
    void TearDown() override
    {
        CloseLogs();
        FreeProject();
        EXPECT_EQ(CurrentServer, nullptr);
        EXPECT_EQ(OPCUA::Open62541RefCount, 0);
    }

    // A fresh project on the same server, for one case of a table.
    void Reset()
    {
        TearDown();
        UI.Trace.clear();
        UI.Errors.clear();
        SetUp();
    }
    static void AddLinked(TLinkDir Dir, const std::vector<TLinkedVar> &Linked)
    {
        for (const TLinkedVar &V : Linked) {
            AddVariable(V.Name, 0, "", V.Value);
            AddLink(V.Server, V.Name, V.Tag, Dir);
        }
    }
    // The line under an OPC failure's own text.
    static std::string Place(const std::string &Entry, const std::string &Tag, const std::string &Var,
                             const std::string &Address = Server->Url())
    {
        return "Сервер \"" + Entry + "\" (" + Address + "), тег \"" + Tag + "\", переменная \"" + Var + "\"";
    }

    // The line under a valve's failure: a valve names no variable.
    static std::string ValvePlace(const std::string &Entry, const std::string &Tag,
                                  const std::string &Address = Server->Url())
    {
        return "Сервер \"" + Entry + "\" (" + Address + "), тег \"" + Tag + "\"";
    }
    // A value written late reaches the server after its delay.
    static bool LateValueArrives(UA_Int32 Value)
    {
        for (int I = 0; I < 100 && Server->LateValue() != Value; ++I)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return Server->LateValue() == Value;
    }

    TBDiagObject &Chain(int32_t Kind, const Lines &IntStr = {}) { return AddTestChain(*D, Kind, IntStr); }
    void Run(int32_t Kind, const Lines &IntStr)
    {
        Chain(Kind, IntStr);
        RunProgram();
        TickUntilStopped(*D);
    }
};

} // namespace

TEST_F(OpcBlocks, InputReadsServerByServerInTheOrderOfFirstUse)
{
    // S2 is a server of its own here, holding another value in the same node.
    TestOpcUaServer Second;
    Servers[1]->URL = Second.Url();
    Second.Set<UA_Int32>("Int32", 42, UA_TYPES_INT32);
    Server->Set<UA_Double>("Double", 12.25, UA_TYPES_DOUBLE);
    Server->Set<UA_Int32>("Int32", 13, UA_TYPES_INT32);
    for (const char *Name : {"a", "b", "c", "unlinked"})
        AddVariable(Name, 0, "", 1);
    AddLink("S1", "a", TextTag("Double"), ld_ToVar);
    AddLink("S1", "a", TextTag("String"), ld_ToOPC); // the other direction is not read
    AddLink("S2", "b", TextTag("Int32"), ld_ToVar);
    AddLink("S1", "c", NumberTag(UA_TYPES_INT16), ld_ToVar);

    Run(bkOpcInput, {"a", "b", "zz", "c", "unlinked", "a "});
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "OPC Input/Output", "a = 12.25", "c = -300", "b = 42", "Start", "STOP"}));
    EXPECT_TRUE(UI.Errors.empty());
    EXPECT_EQ(GetVariableValue("a"), 12.25);
    EXPECT_EQ(GetVariableValue("b"), 42);
    EXPECT_EQ(GetVariableValue("c"), -300);
    EXPECT_EQ(GetVariableValue("unlinked"), 1);
    // The connection is gone: the read values are no longer live.
    EXPECT_EQ(Links[0]->Value, "(12.25)");
    EXPECT_EQ(Links[0]->State, 255);
    EXPECT_EQ(Links[1]->Value, "-");
}

TEST_F(OpcBlocks, InputHandlesAnyNumberOfLinkedVariables)
{
    Server->Set<UA_Int32>("Int32", 7, UA_TYPES_INT32);
    Lines Names;
    for (int I = 0; I < 12; ++I) {
        Names.push_back("v" + std::to_string(I));
        AddVariable(Names.back(), 0, "", 0);
        AddLink("S1", Names.back(), TextTag("Int32"), ld_ToVar);
    }
    Run(bkOpcInput, Names);
    EXPECT_EQ(UI.Trace.size(), 4u + Names.size());
    for (const std::string &Name : Names)
        EXPECT_EQ(GetVariableValue(Name), 7) << Name;
}

TEST_F(OpcBlocks, OutputWritesEveryValueAtFullPrecision)
{
    AddVariable("n", 1, "", 1000000);
    AddVariable("x", 0, "", 567.891);
    AddVariable("s", 0, "", 12345);
    AddLink("S1", "n", TextTag("Int32"), ld_ToOPC);
    AddLink("S2", "x", TextTag("Double"), ld_ToOPC);
    AddLink("S1", "s", TextTag("String"), ld_ToOPC);
    AddLink("S1", "x", TextTag("Float"), ld_ToVar); // not written

    Run(bkOpcOutput, {"n", "x", "s"});
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "OPC Input/Output", "n = 1000000", "s = 12345", "x = 567.891", "Start", "STOP"}));
    EXPECT_TRUE(UI.Errors.empty());
    EXPECT_EQ(Server->Get<UA_Int32>("Int32"), 1000000);
    EXPECT_EQ(Server->Get<UA_Double>("Double"), 567.891);
    EXPECT_EQ(Server->GetText("String"), "12345");
    EXPECT_EQ(Server->Get<UA_Float>("Float"), 1.5f);
    EXPECT_EQ(GetVariableValue("x"), 567.891);
}

TEST_F(OpcBlocks, TagTextIsTheShortestThatReadsBackAndWholeNumbersHaveNoExponent)
{
    struct Case {
        double X;
        const char *Text;
    };
    const Case Cases[] = {{12345, "12345"},    {1e6, "1000000"},   {-2.5, "-2.5"},       {567.891, "567.891"},
                          {0.1, "0.1"},        {1e-7, "1e-07"},    {1e300, "1e+300"},    {1.0 / 3, "0.3333333333333333"},
                          {0, "0"},            {-4e15, "-4000000000000000"}, {-0.0, "0"}};
    for (const Case &C : Cases) {
        EXPECT_EQ(FloatToTagText(C.X), C.Text) << C.X;
        EXPECT_EQ(TextToFloat(FloatToTagText(C.X)), C.X) << C.X;
    }
    DecimalSep = ',';
    EXPECT_EQ(FloatToTagText(567.891), "567,891");
    EXPECT_EQ(TextToFloat(FloatToTagText(567.891)), 567.891);
}

// A value that did not arrive fails the step like a server that cannot be
// reached: the run stops, the variable keeps its value, what was read before
// stays, and nothing after it is taken, not even from the same server.
TEST_F(OpcBlocks, AValueThatCannotBeReadFailsTheStepAndKeepsWhatWasRead)
{
    const TFailingTag Cases[] = {
        {TextTag("Nowhere"), "Ошибка при чтении переменной OPC: значение не получено"},
        {TextTag(TestOpcUaServer::WriteOnly), "Ошибка при чтении переменной OPC: сервер не разрешает чтение"},
        {"ns=2;x=5", "Ошибка при чтении переменной OPC: значение не получено"}, // an address no node can have
    };
    for (const auto &C : Cases) {
        Reset();
        Server->Set<UA_Double>("Double", 12.25, UA_TYPES_DOUBLE);
        AddLinked(ld_ToVar, {{"S1", "a", TextTag("Double"), 1},
                             {"S1", "m", C.Tag, 3},
                             {"S1", "c", TextTag("Double"), 1},
                             {"S2", "d", TextTag("Double"), 1}});

        Run(bkOpcInput, {"a", "m", "c", "d"});
        EXPECT_EQ(UI.Errors, (Lines{std::string(C.Error) + "\n" + Place("S1", C.Tag, "m")})) << C.Tag;
        EXPECT_EQ(UI.Trace, (Lines{"RUN", "OPC Input/Output", "a = 12.25", "m = -", "STOP"})) << C.Tag;
        EXPECT_EQ(GetVariableValue("a"), 12.25) << C.Tag;
        EXPECT_EQ(GetVariableValue("m"), 3) << C.Tag;
        EXPECT_EQ(GetVariableValue("c"), 1) << C.Tag;
        EXPECT_EQ(GetVariableValue("d"), 1) << C.Tag;
        // The server layer's texts are as before: no value arrived.
        EXPECT_EQ(Links[1]->Value, "-") << C.Tag;
        EXPECT_EQ(Links[1]->State, 255) << C.Tag;
    }
}

// A refused write fails the step once the server has answered for every
// value of its request: the trace says which values it took, the refused
// one never reads as written, and the servers after it are not written.
TEST_F(OpcBlocks, AWriteTheServerRefusesFailsTheStepAndIsTracedAsNotWritten)
{
    const TFailingTag Cases[] = {
        {TextTag(TestOpcUaServer::ReadOnly), "Ошибка при записи переменной OPC: сервер не разрешает запись"},
        {TextTag("Nowhere"), "Ошибка при записи переменной OPC: значение не записано"},
        {"ns=2;x=5", "Ошибка при записи переменной OPC: значение не записано"},
    };
    for (const auto &C : Cases) {
        Reset();
        const double Untouched = Server->Get<UA_Double>("Double");
        AddLinked(ld_ToOPC, {{"S1", "n", TextTag("Int32"), 7},
                             {"S1", "z", C.Tag, 5},
                             {"S1", "k", TextTag("String"), 8},
                             {"S2", "d", TextTag("Double"), 9}});

        Run(bkOpcOutput, {"n", "z", "k", "d"});
        EXPECT_EQ(UI.Errors, (Lines{std::string(C.Error) + "\n" + Place("S1", C.Tag, "z")})) << C.Tag;
        EXPECT_EQ(UI.Trace, (Lines{"RUN", "OPC Input/Output", "n = 7", "z = 5 (не записано)", "k = 8", "STOP"}))
            << C.Tag;
        EXPECT_EQ(Server->Get<UA_Int32>("Int32"), 7) << C.Tag;
        EXPECT_EQ(Server->GetText("String"), "8") << C.Tag; // went in the same request
        EXPECT_EQ(Server->Get<UA_Double>(TestOpcUaServer::ReadOnly), 2.5) << C.Tag;
        EXPECT_EQ(Server->Get<UA_Double>("Double"), Untouched) << C.Tag;
        EXPECT_EQ(Server->Get<UA_Int32>(TestOpcUaServer::DefaultNodeId), 0) << C.Tag;
    }
}

// Values written before one that cannot be converted keep their lines.
TEST_F(OpcBlocks, AValueThatCannotBeWrittenFailsTheStepAfterTracingWhatWent)
{
    AddVariable("a", 0, "", 3);
    AddVariable("f", 0, "", 2.5);
    AddLink("S1", "a", TextTag("Int32"), ld_ToOPC);
    AddLink("S1", "f", TextTag("Int16"), ld_ToOPC);
    Run(bkOpcOutput, {"a", "f"});
    EXPECT_EQ(UI.Errors, (Lines{"\"2.5\" is an invalid integer\n" + Place("S1", TextTag("Int16"), "f")}));
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "OPC Input/Output", "a = 3", "STOP"}));
    EXPECT_EQ(Server->Get<UA_Int32>("Int32"), 3);
}

// A server sending a string in another code page: the bytes that are no
// UTF-8 become U+FFFD before they reach the link.
TEST_F(OpcBlocks, AStringInAnotherCodePageIsReadAsValidText)
{
    UA_String Cp1251{5, reinterpret_cast<UA_Byte *>(const_cast<char *>("\xCD\xE0\xF1\xEE\xF1"))};
    ASSERT_EQ(Server->Set<UA_String>("String", Cp1251, UA_TYPES_STRING), UA_STATUSCODE_GOOD);
    AddVariable("s", 0, "", 1);
    AddLink("S1", "s", TextTag("String"), ld_ToVar);
    Run(bkOpcInput, {"s"});
    const std::string R = "\xEF\xBF\xBD";
    EXPECT_EQ(Links[0]->Value, "(" + R + R + R + R + R + ")");
    EXPECT_TRUE(UI.Errors.empty());
}

TEST_F(OpcBlocks, AReadTextThatIsNoNumberFailsTheStepAndKeepsWhatWasRead)
{
    Server->Set<UA_Double>("Double", 12.25, UA_TYPES_DOUBLE);
    Server->Set<UA_String>("String", UA_STRING(const_cast<char *>("E5")), UA_TYPES_STRING);
    for (const char *Name : {"a", "s", "c"})
        AddVariable(Name, 0, "", 1);
    AddLink("S1", "a", TextTag("Double"), ld_ToVar);
    AddLink("S1", "s", TextTag("String"), ld_ToVar);
    AddLink("S1", "c", TextTag("Int32"), ld_ToVar);

    Run(bkOpcInput, {"a", "s", "c"});
    EXPECT_EQ(UI.Errors, (Lines{"\"E5\" is an invalid float\n" + Place("S1", TextTag("String"), "s")}));
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "OPC Input/Output", "a = 12.25", "STOP"}));
    EXPECT_EQ(GetVariableValue("a"), 12.25);
    EXPECT_EQ(GetVariableValue("s"), 1);
    EXPECT_EQ(GetVariableValue("c"), 1);
}

TEST_F(OpcBlocks, AServerThatCannotBeReachedFailsTheStepWithTheGroupError)
{
    AddServerUA("Down", "opc.tcp://127.0.0.1:1", 500);
    Server->Set<UA_Int32>("Int32", 42, UA_TYPES_INT32);
    for (const char *Name : {"a", "b", "c"})
        AddVariable(Name, 0, "", 1);
    AddLink("S1", "a", TextTag("Int32"), ld_ToVar);
    AddLink("Down", "b", TextTag("Int32"), ld_ToVar);
    AddLink("S2", "c", TextTag("Int32"), ld_ToVar);

    Run(bkOpcInput, {"a", "b", "c"});
    EXPECT_EQ(UI.Errors, (Lines{"Ошибка при добавлении переменной OPC в группу OPCGroupRead: не настроен клиент\n" +
                                Place("Down", TextTag("Int32"), "b", "opc.tcp://127.0.0.1:1")}));
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "OPC Input/Output", "a = 42", "STOP"}));
    EXPECT_EQ(GetVariableValue("a"), 42); // read before the failure
    EXPECT_EQ(GetVariableValue("b"), 1);
    EXPECT_EQ(GetVariableValue("c"), 1); // its server comes after the failed one
}

TEST_F(OpcBlocks, AnOpcDaEntryFailsTheStepAndKeepsTheVariable)
{
    AddServerDA("DA1", "Server.1", "127.0.0.1", 0, 1000);
    AddVariable("a", 0, "", 7);
    AddLink("DA1", "a", "Tag1", ld_ToOPC);
    Run(bkOpcOutput, {"a"});
    EXPECT_EQ(UI.Errors, (Lines{"Argument out of range\n" + Place("DA1", "Tag1", "a", "Server.1, 127.0.0.1")}));
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "OPC Input/Output", "STOP"}));
    EXPECT_EQ(GetVariableValue("a"), 7);
}

TEST_F(OpcBlocks, AnOpcDaEntryFailsAnInputBlockBeforeAnyValueIsRead)
{
    AddServerDA("DA1", "Server.1", "127.0.0.1", 0, 1000);
    AddVariable("a", 0, "", 7);
    AddLink("DA1", "a", "Tag1", ld_ToVar);
    Run(bkOpcInput, {"a"});
    EXPECT_EQ(UI.Errors, (Lines{"Argument out of range\n" + Place("DA1", "Tag1", "a", "Server.1, 127.0.0.1")}));
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "OPC Input/Output", "STOP"}));
    EXPECT_EQ(GetVariableValue("a"), 7);
    EXPECT_EQ(Links[0]->Value, "-");
    EXPECT_EQ(Links[0]->State, 255);
}

TEST_F(OpcBlocks, EntriesWithoutAUsableServerOrLinkArePassedOver)
{
    AddServerUA("Mqtt", Server->Url(), 500);
    Servers.back()->Protocol = ptMQTT;
    for (const char *Name : {"out", "lost", "mqtt"})
        AddVariable(Name, 0, "", 1);
    AddLink("S1", "out", TextTag("Int32"), ld_ToOPC);
    AddLink("Missing", "lost", TextTag("Int32"), ld_ToVar);
    AddLink("Mqtt", "mqtt", TextTag("Int32"), ld_ToVar);
    Run(bkOpcInput, {"out", "lost", "mqtt", "zz"});
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "OPC Input/Output", "Start", "STOP"}));
    EXPECT_TRUE(UI.Errors.empty());
}

TEST_F(OpcBlocks, AValveWhoseFeedbackMatchesWritesAndGoesOnWithoutAWindow)
{
    Server->Set<UA_Int32>(TestOpcUaServer::NumericId(UA_TYPES_INT32), 1, UA_TYPES_INT32);
    TBDiagObject &V = Chain(bkShutOffValve, {"S1", TextTag("Int32"), "1", NumberTag(UA_TYPES_INT32), "1"});
    V.VisStr = {"Задвижка", "V1"};
    RunProgram();
    TickUntilStopped(*D);
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "Отсекатель", "Start", "STOP"}));
    EXPECT_TRUE(UI.Errors.empty());
    EXPECT_EQ(Server->Get<UA_Int32>("Int32"), 1);
    // Prepared but never shown.
    EXPECT_EQ(UI.Message.Icon, miShutoff);
    EXPECT_EQ(UI.Message.Caption, "Отсекатель");
    EXPECT_EQ(UI.Message.Lines, (Lines{"Задвижка", "V1"}));
    EXPECT_TRUE(UI.Shown.empty());
    EXPECT_FALSE(UI.Message.WaitFeedback);
}

TEST_F(OpcBlocks, AValveWhoseFeedbackDiffersWaitsInTheMessageWindow)
{
    TBDiagObject &V = Chain(bkValveFeedback, {"S1", TextTag("Int32"), "5", NumberTag(UA_TYPES_INT32), "1"});
    V.VisStr = {"Клапан V2"};
    V.Delay = 3;
    RunProgram();
    RunTicks(10);
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "Клапан"}));
    EXPECT_EQ(D->EditState, esRunning); // no step pending: the window resumes the run
    EXPECT_TRUE(UI.Errors.empty());
    EXPECT_EQ(Server->Get<UA_Int32>("Int32"), 5);
    EXPECT_EQ(UI.Shown, (std::vector<TRunWindow>{rwMessage}));
    EXPECT_EQ(UI.Message.Icon, miValve);
    EXPECT_EQ(UI.Message.Caption, "Клапан с обратной связью");
    EXPECT_EQ(UI.Message.Lines, (Lines{"Клапан V2"}));
    EXPECT_TRUE(UI.Message.Counting);
    EXPECT_TRUE(UI.Message.WaitFeedback);
    EXPECT_EQ(UI.Message.FeedbackServer, "S1");
    EXPECT_EQ(UI.Message.FeedbackTag, NumberTag(UA_TYPES_INT32));
    EXPECT_EQ(UI.Message.FeedbackValue, "1");
    EXPECT_EQ(UI.Message.Seconds, 3);
    EXPECT_EQ(UI.Message.Elapsed, 0);
}

TEST_F(OpcBlocks, AValveWithoutFeedbackOnlyWrites)
{
    Run(bkValveNoFeedback, {"S1", TextTag("Int32"), "9", NumberTag(UA_TYPES_INT32), "1"});
    EXPECT_EQ(UI.Trace, (Lines{"RUN", "Клапан б/о", "Start", "STOP"}));
    EXPECT_TRUE(UI.Errors.empty());
    EXPECT_EQ(Server->Get<UA_Int32>("Int32"), 9);
    EXPECT_EQ(UI.Message.Icon, -1); // no window prepared
    EXPECT_TRUE(UI.Shown.empty());
}

TEST_F(OpcBlocks, AValveWithFourLinesWritesNothing)
{
    const struct {
        int32_t Kind;
        const char *Trace;
    } Cases[] = {{bkShutOffValve, "Отсекатель"}, {bkValveFeedback, "Клапан"}, {bkValveNoFeedback, "Клапан б/о"}};
    for (const auto &C : Cases) {
        FreeProject();
        InitProject();
        D = CurDiagram;
        AddServerUA("S1", Server->Url(), 500);
        UI.Trace.clear();
        Run(C.Kind, {"S1", TextTag("Int32"), "9", NumberTag(UA_TYPES_INT32)});
        EXPECT_EQ(UI.Trace, (Lines{"RUN", C.Trace, "Start", "STOP"})) << C.Kind;
        EXPECT_EQ(UI.Message.Icon, -1) << C.Kind;
        EXPECT_TRUE(UI.Shown.empty()) << C.Kind;
    }
    EXPECT_EQ(Server->Get<UA_Int32>("Int32"), -70000);
    EXPECT_EQ(OPCUA::Open62541RefCount, 0);
}

// The client waits 500 ms for an answer. A write answered later may well have
// been taken (the server holds it afterwards), so the run stops saying that no
// answer came, never that the value was not written; a read says the same.
TEST_F(OpcBlocks, AnAnswerLaterThanTheClientWaitsIsToldAsSuchAndStopsTheRun)
{
    const struct {
        int32_t Kind;
        TLinkDir Dir;
        int WriteMs, ReadMs;
        const char *Traced;
        const char *Error;
    } Cases[] = {
        {bkOpcOutput, ld_ToOPC, 700, 0, "vb = 11 (нет ответа сервера: значение могло быть записано)",
         "Ошибка при записи переменной OPC: нет ответа сервера: значение могло быть записано"},
        {bkOpcInput, ld_ToVar, 0, 700, "vb = -", "Ошибка при чтении переменной OPC: нет ответа сервера"},
    };
    for (const auto &C : Cases) {
        Reset();
        Server->AnswerLate(C.WriteMs, C.ReadMs);
        AddLinked(C.Dir, {{"S1", "vb", TextTag(TestOpcUaServer::Late), 11}});
        Run(C.Kind, {"vb"});
        EXPECT_EQ(UI.Errors, (Lines{std::string(C.Error) + "\n" + Place("S1", TextTag(TestOpcUaServer::Late), "vb")}))
            << C.Kind;
        EXPECT_EQ(UI.Trace, (Lines{"RUN", "OPC Input/Output", C.Traced, "STOP"})) << C.Kind;
        EXPECT_EQ(GetVariableValue("vb"), 11) << C.Kind;
        if (C.Kind == bkOpcOutput) {
            EXPECT_TRUE(LateValueArrives(11));
        }
    }
}

// A valve's command the plant did not take stops the run at the valve, as an
// OPC block's write does: no run going on as if the valve had moved, and no
// feedback wait for a command that never went. The error names the server
// entry, its address and the tag below its own text.
TEST_F(OpcBlocks, AValveCommandThePlantDidNotTakeStopsTheRunAtTheValve)
{
    const struct {
        int32_t Kind;
        const char *Trace;
    } Valves[] = {{bkValveNoFeedback, "Клапан б/о"}, {bkShutOffValve, "Отсекатель"}, {bkValveFeedback, "Клапан"}};
    THeldPort Refusing(false); // bound, not listening: every connection is refused
    struct TCommand {
        const char *Entry;
        std::string Tag;
        const char *Value;
        const char *Traced; // "" for no line: nothing was sent
        const char *Error;
    };
    const TCommand Commands[] = {
        {"S1", TextTag(TestOpcUaServer::ReadOnly), "7", "ns=2;s=ReadOnly = 7 (не записано)",
         "Ошибка при записи переменной OPC: сервер не разрешает запись"},
        {"S1", TextTag("Nowhere"), "7", "ns=2;s=Nowhere = 7 (не записано)",
         "Ошибка при записи переменной OPC: значение не записано"},
        {"S1", TextTag(TestOpcUaServer::Late), "11",
         "ns=2;s=Late = 11 (нет ответа сервера: значение могло быть записано)",
         "Ошибка при записи переменной OPC: нет ответа сервера: значение могло быть записано"},
        {"Down", TextTag("Int32"), "7", "",
         "Ошибка при добавлении переменной OPC в группу OPCGroupWrite: не настроен клиент"},
    };
    for (const auto &V : Valves)
        for (const TCommand &C : Commands) {
            Reset();
            Server->AnswerLate(700, 0);
            AddServerUA("Down", Refusing.Url, 500);
            const std::string Address = C.Entry == std::string("Down") ? Refusing.Url : Server->Url();
            // The feedback differs: a valve that went on would wait for it.
            Run(V.Kind, {C.Entry, C.Tag, C.Value, NumberTag(UA_TYPES_INT32), "1"});
            const std::string Case = std::string(V.Trace) + " / " + C.Tag;
            EXPECT_EQ(UI.Errors, (Lines{std::string(C.Error) + "\n" + ValvePlace(C.Entry, C.Tag, Address)})) << Case;
            Lines Trace{"RUN", V.Trace};
            if (*C.Traced)
                Trace.push_back(C.Traced);
            Trace.push_back("STOP");
            EXPECT_EQ(UI.Trace, Trace) << Case;
            EXPECT_EQ(D->EditState, esStopped) << Case;
            EXPECT_TRUE(UI.Shown.empty()) << Case;
            EXPECT_FALSE(UI.Message.WaitFeedback) << Case;
            EXPECT_EQ(Server->Get<UA_Double>(TestOpcUaServer::ReadOnly), 2.5) << Case;
            if (C.Tag == TextTag(TestOpcUaServer::Late)) {
                EXPECT_TRUE(LateValueArrives(11)) << Case;
            }
        }
}
