/*
 * Exercises TServerUA, its read and write groups and the one-shot ReadTag and WriteTag calls
 * against TestOpcUaServer instances on loopback. The OpcUaServer fixture starts one server for the
 * whole suite, calls Reset on it before each case, and registers a project entry named "ua" so
 * ReadTag and WriteTag can find it by name. Cases add links with AddVar and then address them by
 * their position in the read or write group, checking the link's Value and State as well as the
 * value the server holds. Destroying a connection wraps each shown value in parentheses and sets
 * State to 255, and every TearDown requires the library reference count to be back at zero.
 * Further suites cover servers with request or session limits, unreachable or silent ports, a
 * missing library and a diagram run that loses its server.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <open62541/client_config_default.h>
#include <open62541/plugin/log_stdout.h>

#include "FakeCoreUI.h"
#include "TestDiagram.h"
#include "TestOpcUaServer.h"
#include "uKDSCore.h"
#include "uLink.h"
#include "uRunEngine.h"
#include "uServerUA.h"

namespace {

// Runs F and returns the what() text of any std::exception it throws, or "no error" when it
// returns normally, so a message can be compared with EXPECT_EQ; anything not derived from
// std::exception still propagates.
std::string ErrorOf(const std::function<void()> &F)
{
    try {
        F();
    } catch (const std::exception &E) {
        return E.what();
    }
    return "no error";
}

// Sets only Tag and Dir, so Value and State start from TLink's own defaults and every later change
// to them comes from the code under test.
TLink MakeLink(const std::string &Tag, TLinkDir Dir)
{
    TLink Link;
    Link.Tag = Tag;
    Link.Dir = Dir;
    return Link;
}

// Builds a node id with namespace 2 and a string identifier, e.g. "Int32" gives "ns=2;s=Int32".
std::string TextTag(const std::string &Name)
{
    return "ns=2;s=" + Name;
}

// Expected date text is made with the program's own DateTimeToText, so it matches what a read
// produces; the year and 1-based month are moved to std::tm's offsets, e.g. 2024 becomes 124 and
// May becomes 4.
std::string DateText(int Year, int Month, int Day, int Hour, int Min, int Sec)
{
    std::tm Tm{};
    Tm.tm_year = Year - 1900;
    Tm.tm_mon = Month - 1;
    Tm.tm_mday = Day;
    Tm.tm_hour = Hour;
    Tm.tm_min = Min;
    Tm.tm_sec = Sec;
    return DateTimeToText(Tm);
}

// The same calendar time as an OPC UA DateTime tick count; the fields left unset (milliseconds and
// below) are zero, so it equals a value written from whole-second date text.
UA_DateTime Ticks(int Year, int Month, int Day, int Hour, int Min, int Sec)
{
    UA_DateTimeStruct F{};
    F.year = static_cast<UA_Int16>(Year);
    F.month = static_cast<UA_UInt16>(Month);
    F.day = static_cast<UA_UInt16>(Day);
    F.hour = static_cast<UA_UInt16>(Hour);
    F.min = static_cast<UA_UInt16>(Min);
    F.sec = static_cast<UA_UInt16>(Sec);
    return UA_DateTime_fromStruct(F);
}

} // namespace

// Every case here talks to one real server on loopback, shared by the suite.
class OpcUaServer : public ::testing::Test {
protected:
    // Shared by every case of the suite; it is created once in SetUpTestSuite and deleted in
    // TearDownTestSuite.
    static inline TestOpcUaServer *Server = nullptr;

    static void SetUpTestSuite() { Server = new TestOpcUaServer(); }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override
    {
        // InitProject has to come first, because AddServerUA below registers "ua" in the project
        // it sets up.
        InitProject();
        // Cases write to nodes such as Int32, String and Double, while others expect their
        // starting values (-70000, "Привет", 3.25), so the server is reset before each case.
        Server->Reset();
        AddServerUA("ua", Server->Url(), 500);
    }
    void TearDown() override
    {
        FreeProject();
        // Every live TServerUA holds one library reference (compare the count of 1 and then 0
        // around S.reset() in the first case), so a nonzero count here means a connection outlived
        // its case.
        EXPECT_EQ(OPCUA::Open62541RefCount, 0);
    }

    // Builds a connection separate from the registered "ua" entry; EXPECT rather than ASSERT lets
    // the pointer be returned even when Connect fails, so the caller's own checks report the
    // failure.
    static std::unique_ptr<TServerUA> Connection()
    {
        auto S = std::make_unique<TServerUA>("ua", Server->Url(), 500);
        EXPECT_TRUE(S->Connect());
        return S;
    }
};

TEST_F(OpcUaServer, ConnectProbesTheServerAndFreeingReleasesEverything)
{
    auto S = Connection();
    EXPECT_TRUE(S->LibAvailable);
    EXPECT_TRUE(S->Connected);
    EXPECT_EQ(S->Status, ssRUNNING);
    EXPECT_EQ(S->LastStatusCode, 0u);
    // Both groups must use the connection's one client, since AddVar and every access go through
    // the group's client.
    EXPECT_EQ(S->ReadGroup.Client, S->Client);
    EXPECT_EQ(S->WriteGroup.Client, S->Client);
    EXPECT_EQ(S->StatusCodeText(0), "[0] Good");
    EXPECT_EQ(S->StatusCodeText(BadNotWritable), "[803b0000] BadNotWritable");
    // The repeated Connect must still report success and keep the same client, so the reference
    // count checked below stays at 1.
    EXPECT_TRUE(S->Connect()); // a second connect keeps the first
    TLink Internal = MakeLink(TextTag("Int32"), ld_Internal);
    // An ld_Internal link belongs to neither group: AddVar refuses it and adds no item, and the
    // link is only marked with "-" and 255.
    EXPECT_FALSE(S->AddVar(&Internal));
    EXPECT_EQ(S->ReadGroup.Count() + S->WriteGroup.Count(), 0);
    EXPECT_EQ(Internal.Value, "-");
    EXPECT_EQ(Internal.State, 255);
    EXPECT_EQ(OPCUA::Open62541RefCount, 1);
    S.reset();
    EXPECT_EQ(OPCUA::Open62541RefCount, 0);
}

TEST_F(OpcUaServer, CreateServerMakesTheUAVariantFromTheEntry)
{
    // A 300-character name is cut to 255 characters by the time CreateServer builds the object.
    AddServerUA(std::string(300, 'n'), Server->Url(), 250);
    auto S = CreateServer(1);
    auto *UA = dynamic_cast<TServerUA *>(S.get());
    ASSERT_NE(UA, nullptr);
    EXPECT_EQ(UA->Name, std::string(255, 'n'));
    EXPECT_EQ(UA->URL, Server->Url());
    EXPECT_EQ(UA->Period, 250);
    EXPECT_EQ(UA->Protocol, ptOPCUA);
    // The object CreateServer returns is only configured: it has no client and is not connected
    // until Connect is called.
    EXPECT_FALSE(UA->Connected);
    EXPECT_EQ(UA->Client, nullptr);
}

TEST_F(OpcUaServer, ReadsEveryTypeAsTextByTextAndNumericIdentifier)
{
    const std::vector<std::pair<std::string, std::string>> Expected = {
        {"Boolean", "-1"},       {"SByte", "-5"},
        {"Byte", "200"},         {"Int16", "-300"},
        {"UInt16", "65535"},     {"Int32", "-70000"},
        {"UInt32", "4000000000"}, {"Int64", "-5000000000"},
        {"UInt64", "18446744073709551615"}, {"Float", "1.5"},
        {"Double", "3.25"},      {"String", "Привет"},
        {"DateTime", DateText(2024, 5, 17, 10, 20, 30)},
    };
    std::vector<TLink> Links;
    // Each type is added twice, by string identifier and by numeric identifier, so the links
    // alternate and Expected[I / 2] serves both, e.g. positions 0 and 1 are Boolean, 2 and 3
    // SByte.
    for (size_t I = 0; I < Expected.size(); ++I) {
        Links.push_back(MakeLink(TextTag(Expected[I].first), ld_ToVar));
        Links.push_back(MakeLink("ns=2;i=" + std::to_string(TestOpcUaServer::NumericId(
                                                 TestOpcUaServer::TypeIndices[I])),
                                 ld_ToVar));
    }
    auto S = Connection();
    for (TLink &Link : Links) EXPECT_TRUE(S->AddVar(&Link)) << Link.Tag;
    for (size_t I = 0; I < Links.size(); ++I) {
        const std::string &Want = Expected[I / 2].second;
        EXPECT_EQ(S->ReadVar(static_cast<int32_t>(I)), Want) << Links[I].Tag;
        EXPECT_EQ(Links[I].Value, Want);
        EXPECT_EQ(Links[I].State, 0);
    }
    // After the connection is gone every value read is shown in parentheses and State is 255, e.g.
    // "-70000" becomes "(-70000)".
    S.reset();
    for (size_t I = 0; I < Links.size(); ++I) {
        EXPECT_EQ(Links[I].Value, "(" + Expected[I / 2].second + ")");
        EXPECT_EQ(Links[I].State, 255);
    }
}

TEST_F(OpcUaServer, WritesEveryTypeFromTextAndReadsItBack)
{
    struct Case {
        std::string Node, Written, ReadBack;
    };
    // Boolean accepts words in any case as well as numbers, any nonzero number counting as true,
    // and reads back as "0" or "-1"; Float 0.1 reads back as the nearest float shown with 15
    // significant digits; DateTime accepts either a tick count or date text.
    const Case Cases[] = {
        {"Boolean", "false", "0"},
        {"Boolean", "TRUE", "-1"},
        {"Boolean", "0", "0"},
        {"Boolean", "2.5", "-1"},
        {"SByte", "-128", "-128"},
        {"Byte", "255", "255"},
        {"Int16", "-32768", "-32768"},
        {"UInt16", "0", "0"},
        {"Int32", "+2147483647", "2147483647"},
        {"UInt32", "4294967295", "4294967295"},
        {"Int64", "-9223372036854775808", "-9223372036854775808"},
        {"UInt64", "18446744073709551615", "18446744073709551615"},
        {"Float", "0.1", "0.100000001490116"},
        {"Double", "-1.125", "-1.125"},
        {"String", "Текст с пробелом", "Текст с пробелом"},
        {"DateTime", std::to_string(Ticks(2001, 2, 3, 4, 5, 6)), DateText(2001, 2, 3, 4, 5, 6)},
        {"DateTime", DateText(2023, 1, 2, 3, 4, 5), DateText(2023, 1, 2, 3, 4, 5)},
    };
    for (const Case &C : Cases) {
        WriteTag("ua", TextTag(C.Node), C.Written);
        EXPECT_EQ(ReadTag("ua", TextTag(C.Node)), C.ReadBack) << C.Node << " " << C.Written;
    }
    // The last DateTime case leaves the server holding the 2023 value as ticks, so text written is
    // converted to the same tick count that Ticks computes.
    EXPECT_EQ(Server->Get<UA_DateTime>("DateTime"), Ticks(2023, 1, 2, 3, 4, 5));
    // The node with the numeric identifier is separate from "ns=2;s=Int32", so writing the latter
    // above left it at its starting -70000.
    EXPECT_EQ(Server->Get<UA_Int32>(TestOpcUaServer::NumericId(UA_TYPES_INT32)), -70000);
    WriteTag("ua", "ns=2;i=" + std::to_string(TestOpcUaServer::NumericId(UA_TYPES_INT32)), "42");
    EXPECT_EQ(Server->Get<UA_Int32>(TestOpcUaServer::NumericId(UA_TYPES_INT32)), 42);
    // Every one-shot ReadTag and WriteTag above must have cleared CurrentServer once it finished.
    EXPECT_EQ(CurrentServer, nullptr);
}

TEST_F(OpcUaServer, WriteShowsTheTextDuringTheAccessAndWrapsItAfter)
{
    TLink Link = MakeLink(TextTag("Double"), ld_ToOPC);
    auto S = Connection();
    ASSERT_TRUE(S->AddVar(&Link));
    // Before any access an added link shows "-".
    EXPECT_EQ(Link.Value, "-");
    S->WriteVar(0, "7.75");
    EXPECT_EQ(Link.Value, "7.75");
    EXPECT_EQ(Link.State, 0);
    S.reset();
    // After the connection closes the written text is kept, wrapped in parentheses, and the node
    // keeps 7.75.
    EXPECT_EQ(Link.Value, "(7.75)");
    EXPECT_EQ(Link.State, 255);
    EXPECT_EQ(Server->Get<UA_Double>("Double"), 7.75);
}

TEST_F(OpcUaServer, TextsThatDoNotFitTheTypeRaiseAndWriteNothing)
{
    const std::pair<const char *, const char *> Cases[] = {
        {"Byte", "300"},       {"Byte", "-1"},         {"SByte", "128"},
        {"Int16", "40000"},    {"UInt16", "-1"},       {"UInt16", "65536"},
        {"Int32", "12.5"},     {"Int32", "2147483648"}, {"UInt32", "-1"},
        {"UInt32", "4294967296"}, {"Int64", "9223372036854775808"}, {"UInt64", "-1"},
        {"Int32", ""},         {"Int32", "null"},      {"Int32", " 5"},
        {"Int32", "+-5"},
    };
    for (const auto &[Node, Text] : Cases) {
        // The value before the attempt is read first, so the check after it proves the failed
        // write left the node as it was.
        const std::string Before = ReadTag("ua", TextTag(Node));
        // Integer text is checked against the node's type range and format before anything is
        // sent: a leading space, a fraction, "+-", empty text and "null" are all refused with the
        // same message.
        EXPECT_EQ(ErrorOf([&] { WriteTag("ua", TextTag(Node), Text); }),
                  "\"" + std::string(Text) + "\" is an invalid integer")
            << Node;
        EXPECT_EQ(ReadTag("ua", TextTag(Node)), Before) << Node << " " << Text;
    }
    EXPECT_EQ(ErrorOf([] { WriteTag("ua", TextTag("Double"), "1,5x"); }), "\"1,5x\" is an invalid float");
    EXPECT_EQ(ErrorOf([] { WriteTag("ua", TextTag("Float"), ""); }), "\"\" is an invalid float");
    // 1e40 is a valid double but is beyond float range, so it is refused for a Float node.
    EXPECT_EQ(ErrorOf([] { WriteTag("ua", TextTag("Float"), "1e40"); }), "\"1e40\" is an invalid float");
    EXPECT_EQ(ErrorOf([] { WriteTag("ua", TextTag("Double"), "+-2"); }), "\"+-2\" is an invalid float");
    EXPECT_EQ(ErrorOf([] { WriteTag("ua", TextTag("Boolean"), "yes"); }), "\"yes\" is not a valid boolean.");
    EXPECT_EQ(ErrorOf([] { WriteTag("ua", TextTag("DateTime"), "no date"); }),
              "\"no date\" is not a valid date and time");
    // Text in the right format naming a day that does not exist (31 February) is refused like text
    // that is not a date at all.
    const std::string NoSuchDay = DateText(2023, 2, 31, 3, 4, 5);
    EXPECT_EQ(ErrorOf([&] { WriteTag("ua", TextTag("DateTime"), NoSuchDay); }),
              "\"" + NoSuchDay + "\" is not a valid date and time");
    // Float and Boolean still hold their starting values, since every write to them in this case
    // was refused.
    EXPECT_EQ(Server->Get<UA_Float>("Float"), 1.5f);
    EXPECT_EQ(Server->Get<UA_Boolean>("Boolean"), true);
    EXPECT_EQ(CurrentServer, nullptr);
}

TEST_F(OpcUaServer, NullOrEmptyTextIsNeverWritten)
{
    // "null" and "" are left unsent: the link gets State 2 and keeps the text as typed, and the
    // String node keeps its starting value.
    for (const char *Text : {"null", ""}) {
        TLink Link = MakeLink(TextTag("String"), ld_ToOPC);
        auto S = Connection();
        ASSERT_TRUE(S->AddVar(&Link));
        S->WriteVar(0, Text);
        EXPECT_EQ(Link.State, 2) << Text;
        EXPECT_EQ(Link.Value, Text);
    }
    EXPECT_EQ(Server->GetText("String"), "Привет");
}

TEST_F(OpcUaServer, RefusedAccessMarksTheLinkAndWrapsTheValue)
{
    // The write group gets ToReadOnly at position 0 and ToWriteOnly at 1, and the read group gets
    // FromWriteOnly at 0.
    TLink ToReadOnly = MakeLink(TextTag(TestOpcUaServer::ReadOnly), ld_ToOPC);
    TLink FromWriteOnly = MakeLink(TextTag(TestOpcUaServer::WriteOnly), ld_ToVar);
    TLink ToWriteOnly = MakeLink(TextTag(TestOpcUaServer::WriteOnly), ld_ToOPC);
    auto S = Connection();
    ASSERT_TRUE(S->AddVar(&ToReadOnly));
    ASSERT_TRUE(S->AddVar(&FromWriteOnly));
    ASSERT_TRUE(S->AddVar(&ToWriteOnly));
    EXPECT_EQ(S->WriteGroup.Item(1).DataType, UA_TYPES_INT32); // learnt without reading the value
    S->WriteVar(0, "5");
    // Taken, and waiting for the group's other item.
    EXPECT_EQ(ToReadOnly.Value, "5");
    EXPECT_EQ(ToReadOnly.State, 255);
    // The second write sends both items of the write group; the server refuses the read-only node,
    // which gets State 3 and its text wrapped, while the write-only node takes 11 and gets State
    // 0.
    S->WriteVar(1, "11");
    EXPECT_EQ(ToReadOnly.State, 3);
    EXPECT_EQ(ToReadOnly.Value, "(5)");
    EXPECT_EQ(S->WriteGroup.Item(0).LastStatus, BadNotWritable);
    EXPECT_EQ(ToWriteOnly.State, 0);
    EXPECT_EQ(ToWriteOnly.Value, "11");
    // Reading a node the server will not read gives "-" with State 4, apart from the State 2 of a
    // missing node.
    EXPECT_EQ(S->ReadVar(0), "-");
    EXPECT_EQ(FromWriteOnly.State, 4);
    EXPECT_EQ(FromWriteOnly.Value, "-");
    S.reset();
    // ToReadOnly was already wrapped by the refusal, so closing the connection wraps it a second
    // time.
    EXPECT_EQ(ToReadOnly.Value, "((5))");
    EXPECT_EQ(ToReadOnly.State, 255);
    EXPECT_EQ(FromWriteOnly.Value, "-");
    EXPECT_EQ(Server->Get<UA_Double>(TestOpcUaServer::ReadOnly), 2.5);
    EXPECT_EQ(Server->Get<UA_Int32>(TestOpcUaServer::WriteOnly), 11);
}

// The one-shot write tells what became of the value: taken, refused, or no
// answer within the client's 500 ms, which is no refusal (the server may take
// the value later); a read without an answer in time is marked the same way.
TEST_F(OpcUaServer, AWriteOrReadWithoutAnAnswerInTimeIsToldApartFromARefusal)
{
    const std::string Late = TextTag(TestOpcUaServer::Late);
    // WriteTag returns what happened: 0 when taken, 3 when refused, 2 when the node does not
    // exist, and 5 when no answer came in time.
    EXPECT_EQ(WriteTag("ua", TextTag("Int32"), "5"), 0);
    EXPECT_EQ(WriteTag("ua", TextTag(TestOpcUaServer::ReadOnly), "5"), 3);
    EXPECT_EQ(WriteTag("ua", TextTag("Nowhere"), "5"), 2);
    EXPECT_EQ(WriteTag("ua", Late, "3"), 0);
    // With the write answer delayed by 700 ms, past the 500 ms the client waits, the call must
    // return 5 rather than 3.
    Server->AnswerLate(700, 0);
    EXPECT_EQ(WriteTag("ua", Late, "11"), 5);
    EXPECT_EQ(CurrentServer, nullptr);
    // The server still applies the late write, so this waits up to 100 × 20 ms = 2 s for the node
    // to reach 11.
    for (int I = 0; I < 100 && Server->LateValue() != 11; ++I)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Server->LateValue(), 11);

    // Now reads are delayed instead, so the read item ends with State 5 and a status that NoAnswer
    // recognises.
    Server->AnswerLate(0, 700);
    TLink Reading = MakeLink(Late, ld_ToVar);
    auto S = Connection();
    ASSERT_TRUE(S->AddVar(&Reading));
    EXPECT_EQ(S->ReadVar(0), "-");
    EXPECT_EQ(Reading.State, 5);
    EXPECT_TRUE(NoAnswer(S->ReadGroup.Items[0]->LastStatus));
    // NoAnswer is false for refusals and for Good, so only a missing answer is counted as one.
    EXPECT_FALSE(NoAnswer(BadNotWritable) || NoAnswer(BadNotReadable) || NoAnswer(UA_STATUSCODE_GOOD));
}

TEST_F(OpcUaServer, MissingUnparsedAndOutOfRangeTagsTouchNoNode)
{
    // Besides one well-formed tag for a node the server lacks, the list holds tags that fail to
    // parse: an unknown identifier kind, a non-numeric or negative identifier, an upper-case
    // prefix, namespaces that are negative or above 65535, and empty text.
    for (const char *Tag : {"ns=2;s=Nothing", "ns=2;x=1", "ns=2;i=abc", "NS=2;i=1", "ns=70000;i=1",
                            "ns=65538;i=1", "ns=-1;i=1", "ns=2;i=-1", ""}) {
        // Only a tag that parses reaches the server, which tells at the first use that it lacks the node.
        const bool Addressed = std::string(Tag) == "ns=2;s=Nothing";
        TLink Read = MakeLink(Tag, ld_ToVar);
        TLink Write = MakeLink(Tag, ld_ToOPC);
        auto S = Connection();
        EXPECT_EQ(S->AddVar(&Read), Addressed) << Tag;
        EXPECT_EQ(S->AddVar(&Write), Addressed) << Tag;
        // Refused or not, the read item is counted, so later positions still match the order in
        // which links were added.
        EXPECT_EQ(S->ReadGroup.Count(), 1); // the item is kept so that positions stay
        EXPECT_EQ(S->ReadVar(0), "-") << Tag;
        EXPECT_EQ(Read.State, 2) << Tag;
        S->WriteVar(0, "5");
        EXPECT_EQ(Write.State, 2) << Tag;
        EXPECT_EQ(Write.Value, "-") << Tag;
        // The write item is left inactive, so WriteVar sends nothing for it and the link keeps
        // "-".
        EXPECT_FALSE(S->WriteGroup.Item(0).Active);
    }
    // The node at DefaultNodeId still holds 0, showing that no bad tag fell back to writing it.
    EXPECT_EQ(Server->Get<UA_Int32>(TestOpcUaServer::DefaultNodeId), 0);
    EXPECT_EQ(ReadTag("ua", "ns=2;s=Nothing"), "-");
}

TEST_F(OpcUaServer, ValuesWithoutAConversion)
{
    TLink Bytes = MakeLink(TextTag(TestOpcUaServer::Bytes), ld_ToVar);
    TLink Array = MakeLink(TextTag(TestOpcUaServer::Int32Array), ld_ToVar);
    TLink Empty = MakeLink(TextTag(TestOpcUaServer::EmptyArray), ld_ToVar);
    TLink Date = MakeLink(TextTag("DateTime"), ld_ToVar);
    auto S = Connection();
    // Read positions are 0 Bytes, 1 Int32Array, 2 EmptyArray and 3 DateTime; there is no position
    // 4, and there are no write items.
    for (TLink *L : {&Bytes, &Array, &Empty, &Date}) ASSERT_TRUE(S->AddVar(L)) << L->Tag;
    // INT64_MAX ticks lie beyond what can be turned into date text, so reading position 3 raises.
    Server->Set<UA_DateTime>("DateTime", INT64_MAX, UA_TYPES_DATETIME);
    EXPECT_EQ(ErrorOf([&] { S->ReadVar(0); }),
              "Ошибка: не определена функция преобразования значения OPC в строку для типа с кодом 14");
    EXPECT_EQ(S->ReadVar(1), "7"); // an array gives its first element
    // An array without elements has no first element to show, so it reads as "-" with State 2.
    EXPECT_EQ(S->ReadVar(2), "-");
    EXPECT_EQ(Empty.State, 2);
    EXPECT_EQ(ErrorOf([&] { S->ReadVar(3); }), "Invalid argument to date encode");
    EXPECT_EQ(ErrorOf([&] { S->ReadVar(4); }), "Argument out of range");
    // Out-of-range positions raise instead of being ignored, for a write with no write items and
    // for a negative read position as well.
    EXPECT_EQ(ErrorOf([&] { S->WriteVar(0, "1"); }), "Argument out of range");
    EXPECT_EQ(ErrorOf([&] { S->ReadVar(-1); }), "Argument out of range");
}

TEST_F(OpcUaServer, ItemsRefuseTheWrongDirectionAndClearWrapsValues)
{
    auto S = Connection();
    // A group built with true takes only links that read from OPC, as the refused ld_ToOPC link
    // below shows.
    TOPCUAGroup Group("G", true);
    Group.Client = S->Client;
    TLink A = MakeLink(TextTag("Int32"), ld_ToVar), B = A, C = A;
    for (TLink *L : {&A, &B, &C}) ASSERT_TRUE(Group.AddVar(L));
    // The direction is changed after A was added, so the check is made at read time against the
    // link's current direction.
    A.Dir = ld_ToOPC;
    std::string Text;
    EXPECT_EQ(ErrorOf([&] { Group.ReadValue(0, Text); }),
              "Ошибка: неправильно определено направление связи - вместо чтения в OPC определена чтение из OPC.");
    EXPECT_EQ(ErrorOf([&] { Group.WriteValue(1, "1"); }),
              "Ошибка: неправильно определено направление связи - вместо \"запись в OPC\" определено "
              "\"чтение из OPC\".");
    TLink Writer = MakeLink(TextTag("Int32"), ld_ToOPC);
    EXPECT_FALSE(Group.AddVar(&Writer));
    // The refused writer adds no item, so the group keeps exactly its three readers.
    EXPECT_EQ(Group.Count(), 3);
    A.Value = "7";
    B.Value = "-";
    C.Value = "(3)";
    // Clear wraps a shown value once more even if it is already wrapped, leaves "-" as it is, sets
    // State 255 on every link and empties the group.
    EXPECT_TRUE(Group.Clear());
    EXPECT_EQ(A.Value, "(7)");
    EXPECT_EQ(B.Value, "-");
    EXPECT_EQ(C.Value, "((3))");
    for (TLink *L : {&A, &B, &C}) EXPECT_EQ(L->State, 255);
    EXPECT_EQ(Group.Count(), 0);
}

TEST_F(OpcUaServer, AccessesInARowReadTheirValuesAndLeaveNoSessionOpen)
{
    const size_t Before = Server->ActivatedSessions();
    constexpr int Rounds = 20;
    for (int I = 0; I < Rounds; ++I) {
        // Each round writes a different value (-30, -23, ... up to 103), so a read that returned
        // an earlier round's value would fail.
        const std::string Number = std::to_string(I * 7 - 30);
        WriteTag("ua", TextTag("Int32"), Number);
        EXPECT_EQ(ReadTag("ua", TextTag("Int32")), Number);
        std::vector<TLink> Links;
        for (int Type : TestOpcUaServer::TypeIndices)
            Links.push_back(MakeLink(TextTag(TestOpcUaServer::TypeName(Type)), ld_ToVar));
        // The links follow TypeIndices, so positions 5, 1 and 11 are Int32, SByte and String, in
        // the order of the first read case.
        auto S = Connection();
        for (TLink &Link : Links) S->AddVar(&Link);
        EXPECT_EQ(S->ReadVar(5), Number); // Int32, among the other types
        EXPECT_EQ(S->ReadVar(1), "-5");
        EXPECT_EQ(S->ReadVar(11), "Привет");
    }
    // Each round opens three sessions (WriteTag, ReadTag and the connection), and every one of
    // them must be closed again afterwards.
    EXPECT_EQ(Server->ActivatedSessions() - Before, 3u * Rounds);
    EXPECT_EQ(Server->OpenSessions(), 0u);
}

TEST_F(OpcUaServer, EveryItemOfAGroupKeepsItsOwnOutcome)
{
    const char *Missing = "Nowhere";
    std::vector<TLink> Reads = {MakeLink(TextTag("Double"), ld_ToVar), MakeLink(TextTag(Missing), ld_ToVar),
                                MakeLink(TextTag(TestOpcUaServer::WriteOnly), ld_ToVar),
                                MakeLink("ns=2;x=1", ld_ToVar), MakeLink(TextTag("UInt16"), ld_ToVar)};
    std::vector<TLink> Writes = {MakeLink(TextTag("Int16"), ld_ToOPC), MakeLink(TextTag(Missing), ld_ToOPC),
                                 MakeLink(TextTag(TestOpcUaServer::ReadOnly), ld_ToOPC),
                                 MakeLink(TextTag("String"), ld_ToOPC)};
    auto S = Connection();
    for (TLink &Link : Reads) S->AddVar(&Link);
    for (TLink &Link : Writes) S->AddVar(&Link);
    // The readable Double and UInt16 read normally; the missing node and the unparsed tag both
    // give "-" with State 2, and the write-only node gives State 4.
    const std::vector<std::pair<std::string, int>> Read = {{"3.25", 0}, {"-", 2}, {"-", 4}, {"-", 2}, {"65535", 0}};
    for (size_t I = 0; I < Read.size(); ++I) {
        EXPECT_EQ(S->ReadVar(static_cast<int32_t>(I)), Read[I].first) << I;
        EXPECT_EQ(Reads[I].State, Read[I].second) << I;
    }
    for (int32_t I = 0; I < 4; ++I) S->WriteVar(I, "12");
    // Int16 and String take "12"; the missing node shows "-" with State 2, and the read-only node
    // is refused with State 3 and its text wrapped.
    const std::vector<std::pair<std::string, int>> Written = {{"12", 0}, {"-", 2}, {"(12)", 3}, {"12", 0}};
    for (size_t I = 0; I < Written.size(); ++I) {
        EXPECT_EQ(Writes[I].Value, Written[I].first) << I;
        EXPECT_EQ(Writes[I].State, Written[I].second) << I;
    }
    EXPECT_EQ(Server->Get<UA_Int16>("Int16"), 12);
    EXPECT_EQ(Server->GetText("String"), "12");
}

TEST_F(OpcUaServer, ValuesWaitingToBeWrittenReachTheServerInOrder)
{
    TLink First = MakeLink(TextTag("Int32"), ld_ToOPC);
    TLink Second = MakeLink(TextTag("Double"), ld_ToOPC);
    TLink Back = MakeLink(TextTag("Int32"), ld_ToVar);
    auto S = Connection();
    ASSERT_TRUE(S->AddVar(&First));
    ASSERT_TRUE(S->AddVar(&Second));
    ASSERT_TRUE(S->AddVar(&Back));
    S->WriteVar(0, "1");
    S->WriteVar(0, "2"); // the first value goes out before the second is taken
    EXPECT_EQ(First.State, 0);
    S->WriteVar(0, "3");
    EXPECT_EQ(S->ReadVar(0), "3"); // a read sees what the connection wrote
    S->WriteVar(0, "4");
    S.reset(); // what waits is sent before the connection closes
    EXPECT_EQ(Server->Get<UA_Int32>("Int32"), 4);
    // The Double link was never written, so the node keeps its starting 3.25.
    EXPECT_EQ(Server->Get<UA_Double>("Double"), 3.25);
    // The last value written is the one wrapped when the connection closes.
    EXPECT_EQ(First.Value, "(4)");
}

TEST(OpcUaLimitedServer, GroupsLargerThanTheServerTakesAtOnceAreSentInParts)
{
    InitProject();
    // This server takes at most three nodes in one request, so the 14 read items and 11 write
    // items have to be sent over several requests.
    TestOpcUaServer Limited({.NodesPerRequest = 3});
    std::vector<TLink> Reads, Writes;
    for (int Type : TestOpcUaServer::TypeIndices) {
        const std::string Tag = TextTag(TestOpcUaServer::TypeName(Type));
        Reads.push_back(MakeLink(Tag, ld_ToVar));
        // Boolean and DateTime are left out of the writes, so every remaining write item is
        // expected to take "17".
        if (Type != UA_TYPES_BOOLEAN && Type != UA_TYPES_DATETIME) Writes.push_back(MakeLink(Tag, ld_ToOPC));
    }
    Reads.push_back(MakeLink(TextTag("Nowhere"), ld_ToVar));
    {
        TServerUA S("ua", Limited.Url(), 500);
        ASSERT_TRUE(S.Connect());
        for (TLink &Link : Reads) S.AddVar(&Link);
        for (TLink &Link : Writes) S.AddVar(&Link);
        EXPECT_EQ(S.ReadVar(5), "-70000");
        EXPECT_EQ(S.ReadVar(11), "Привет");
        // Position 13 is the missing node added after the 13 types; it still ends with State 2
        // when its answer arrives in a later request.
        EXPECT_EQ(S.ReadVar(13), "-");
        EXPECT_EQ(Reads[13].State, 2);
        for (int32_t I = 0; I < static_cast<int32_t>(Writes.size()); ++I) S.WriteVar(I, "17");
        for (const TLink &Link : Writes) EXPECT_EQ(Link.State, 0) << Link.Tag;
    }
    EXPECT_EQ(Limited.Get<UA_Int32>("Int32"), 17);
    EXPECT_EQ(Limited.Get<UA_Double>("Double"), 17);
    EXPECT_EQ(Limited.GetText("String"), "17");
    // Closing the connection at the end of the block must also close its session on this server.
    EXPECT_EQ(Limited.OpenSessions(), 0u);
    FreeProject();
}

// A session that is never closed holds one of the server's places for the
// lifetime the server granted, counted from its last request.
TEST(OpcUaSessionLifetime, TheServerGrantsWhatOneAccessAsksOrItsOwnShorterLifetime)
{
    InitProject();
    struct Case {
        // With 0 the server keeps the library's own limit, so the client gets the 30000 ms it asks
        // for; with 10000 the server's shorter limit wins.
        UA_Double ServerLongest; // 0: the library's hour
        UA_Double Granted;
    };
    for (const Case &C : {Case{0, 30000}, Case{10000, 10000}}) {
        TestOpcUaServer Local({.SessionLifetime = C.ServerLongest});
        TServerUA S("ua", Local.Url(), 500);
        ASSERT_TRUE(S.Connect());
        EXPECT_EQ(Local.SessionLifetimes(), std::vector<UA_Double>{C.Granted}) << C.ServerLongest;
        TLink Link = MakeLink(TextTag("Int32"), ld_ToVar);
        ASSERT_TRUE(S.AddVar(&Link));
        EXPECT_EQ(S.ReadVar(0), "-70000");
    }
    FreeProject();
}

TEST(OpcUaSessionLifetime, PlacesHeldBySessionsOfCutConnectionsAreFreeAgainOnceTheLifetimeHasPassed)
{
    InitProject();
    constexpr UA_UInt16 Places = 2;
    // Shorter than the program's own (the test above), long enough to outlast
    // the accesses that fill the places and the one refused.
    constexpr UA_UInt32 Lifetime = 3000;
    TestOpcUaServer Limited({.Sessions = Places});
    for (int I = 0; I < Places; ++I) {
        TCuttableProxy Network(Limited.Port());
        TServerUA S("ua", Network.Url(), 500);
        // Has to be set before Connect so the session is requested with the shorter lifetime.
        S.SessionLifetime = Lifetime;
        ASSERT_TRUE(S.Connect());
        Network.Cut(); // the access's CloseSession never arrives
    }
    EXPECT_EQ(Limited.OpenSessions(), Places);
    {
        TServerUA Refused("ua", Limited.Url(), 500);
        // Both places are held by sessions whose connections were cut, so a third connection is
        // refused with BADTOOMANYSESSIONS.
        EXPECT_FALSE(Refused.Connect());
        EXPECT_EQ(Refused.LastStatusCode, UA_STATUSCODE_BADTOOMANYSESSIONS);
    }
    // The server looks for expired sessions on its own loop; the deadline only
    // keeps a server that never frees them from holding the test.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Lifetime + 10000);
    while (Limited.OpenSessions() > 0 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Limited.OpenSessions(), 0u);
    TServerUA Again("ua", Limited.Url(), 500);
    EXPECT_TRUE(Again.Connect());
    FreeProject();
}

// The session count of the test server, which the tests above rely on.
TEST(TestServer, CountsASessionLeftOpenByAClientThatOnlyDropsItsChannel)
{
    TestOpcUaServer Local;
    UA_ClientConfig Config{};
    // A plain library client that logs only errors, so the count can be checked without TServerUA
    // taking part.
    Config.logging = UA_Log_Stdout_new(UA_LOGLEVEL_ERROR);
    UA_Client *Plain = UA_Client_newWithConfig(&Config);
    UA_ClientConfig_setDefault(UA_Client_getConfig(Plain));
    ASSERT_EQ(UA_Client_connect(Plain, Local.Url().c_str()), UA_STATUSCODE_GOOD);
    EXPECT_EQ(Local.OpenSessions(), 1u);
    // Only the secure channel is dropped and no CloseSession is sent, so the server must still
    // count the session as open.
    UA_Client_disconnectSecureChannel(Plain);
    UA_Client_delete(Plain);
    EXPECT_EQ(Local.OpenSessions(), 1u);
    EXPECT_EQ(Local.ActivatedSessions(), 1u);
}

// Without a reachable server.
class OpcUaUnreachable : public ::testing::Test {
protected:
    void SetUp() override { InitProject(); }
    void TearDown() override
    {
        FreeProject();
        EXPECT_EQ(OPCUA::Open62541RefCount, 0);
    }

    // Both groups refuse AddVar with a message that names the group whenever the connection has no
    // client.
    static void ExpectGroupErrors(TServerUA &S)
    {
        TLink Read = MakeLink("ns=2;i=5", ld_ToVar);
        TLink Write = MakeLink("ns=2;i=5", ld_ToOPC);
        EXPECT_EQ(ErrorOf([&] { S.AddVar(&Read); }),
                  "Ошибка при добавлении переменной OPC в группу OPCGroupRead: не настроен клиент");
        EXPECT_EQ(ErrorOf([&] { S.AddVar(&Write); }),
                  "Ошибка при добавлении переменной OPC в группу OPCGroupWrite: не настроен клиент");
    }
};

TEST_F(OpcUaUnreachable, EmptyUrlMakesNoClient)
{
    TServerUA S;
    // A default-built object has the name "Server UA" and no URL, so Connect does not even create
    // a client.
    EXPECT_EQ(S.Name, "Server UA");
    EXPECT_FALSE(S.Connect());
    EXPECT_EQ(S.Client, nullptr);
    EXPECT_EQ(S.Status, ssNOCONNECT);
    // Without a client there is no status to look up, so the status text says so for any code.
    EXPECT_EQ(S.StatusCodeText(0), "No Client - no status");
    ExpectGroupErrors(S);
}

TEST_F(OpcUaUnreachable, ClosedPortGivesNotConnectedAndTheGroupErrors)
{
    const THeldPort Refusing(false);
    TServerUA S("ua", Refusing.Url, 500);
    EXPECT_FALSE(S.Connect());
    EXPECT_FALSE(S.Connected);
    // On a refused connection the library's status code is kept, and the client is released
    // instead of being kept half-built.
    EXPECT_EQ(S.LastStatusCode, UA_STATUSCODE_BADCONNECTIONREJECTED);
    EXPECT_EQ(S.Client, nullptr);
    EXPECT_EQ(S.Status, ssNOCONNECT);
    ExpectGroupErrors(S);

    AddServerUA("ua", Refusing.Url, 500);
    // The one-shot calls raise the group's message, and CurrentServer must be cleared even though
    // they ended in an exception.
    EXPECT_EQ(ErrorOf([] { ReadTag("ua", "ns=2;i=5"); }),
              "Ошибка при добавлении переменной OPC в группу OPCGroupRead: не настроен клиент");
    EXPECT_EQ(ErrorOf([] { WriteTag("ua", "ns=2;i=5", "1"); }),
              "Ошибка при добавлении переменной OPC в группу OPCGroupWrite: не настроен клиент");
    EXPECT_EQ(CurrentServer, nullptr);
}

TEST_F(OpcUaUnreachable, AServerThatDoesNotAnswerIsGivenTheWholeTimeout)
{
    // The port accepts the connection but never answers, so Connect takes the full wait and ends
    // with BADTIMEOUT.
    const THeldPort Silent(true);
    TServerUA S("ua", Silent.Url, 500);
    EXPECT_FALSE(S.Connect());
    EXPECT_EQ(S.LastStatusCode, UA_STATUSCODE_BADTIMEOUT);
    EXPECT_EQ(S.Client, nullptr);
    EXPECT_EQ(S.Status, ssNOCONNECT);
    ExpectGroupErrors(S);
}

TEST_F(OpcUaUnreachable, ProbeOfAServerThatWentAwayGivesNoConnection)
{
    auto Local = std::make_unique<TestOpcUaServer>();
    TServerUA S("ua", Local->Url(), 500);
    ASSERT_TRUE(S.Connect());
    EXPECT_EQ(S.Status, ssRUNNING);
    TLink Link = MakeLink(TextTag("Int32"), ld_ToVar);
    ASSERT_TRUE(S.AddVar(&Link));
    Local.reset();
    // The server is gone, so UpdateStatus gives ssNOCONNECT and a read of the item already added
    // gives "-" with State 2.
    S.UpdateStatus();
    EXPECT_EQ(S.Status, ssNOCONNECT);
    EXPECT_EQ(S.ReadVar(0), "-");
    EXPECT_EQ(Link.State, 2);
}

TEST_F(OpcUaUnreachable, WithoutTheLibraryTheObjectIsMadeButNeverConnects)
{
    // The library location is global, so it is saved here and restored at the end for the cases
    // that follow.
    const std::string Dir = OPCUA::Open62541Dir, File = OPCUA::Open62541File, Release = OPCUA::Open62541Release;
    OPCUA::Open62541Dir = "/nonexistent/";
    OPCUA::Open62541File = OPCUA::Open62541Release = "libno_such_open62541.so";
    {
        TServerUA S("ua", "opc.tcp://127.0.0.1:1", 500);
        EXPECT_FALSE(S.LibAvailable);
        // Without the library no reference is taken, and none may be left after the object is
        // destroyed.
        EXPECT_EQ(OPCUA::Open62541RefCount, 0);
        EXPECT_FALSE(S.Connect());
        ExpectGroupErrors(S);
    }
    EXPECT_EQ(OPCUA::Open62541RefCount, 0);
    OPCUA::Open62541Dir = Dir;
    OPCUA::Open62541File = File;
    OPCUA::Open62541Release = Release;
}

TEST_F(OpcUaUnreachable, ItemsAndGroupsNeedALinkAndAKnownType)
{
    EXPECT_EQ(ErrorOf([] { TOPCUAVar Var(nullptr); }), "Ошибка: для OPC переменной не назначена связь.");
    TOPCUAGroup Group("OPCGroupRead", true);
    EXPECT_EQ(ErrorOf([&] { Group.AddVar(nullptr); }),
              "Ошибка при добавлении переменной OPC в группу OPCGroupRead: не определена связь");
    TLink Link = MakeLink("ns=2;i=5", ld_ToOPC);
    TOPCUAVar Var(&Link);
    // A type code with no conversion makes TextToVariant raise instead of building a value.
    Var.DataType = 14;
    EXPECT_EQ(ErrorOf([&] { Var.TextToVariant("1"); }),
              "Ошибка: не определена функция определения значения OPC для типа с кодом 14");
    // A variable that was never activated by a group neither writes nor reads, and Read also
    // empties the text passed in.
    EXPECT_FALSE(Var.Write("1")); // not active: nothing happens
    std::string Text = "x";
    EXPECT_FALSE(Var.Read(Text));
    EXPECT_EQ(Text, "");
}

TEST_F(OpcUaUnreachable, AServerStoppedBetweenTwoBlocksFailsTheSecondStepAndEndsTheRun)
{
    TFakeCoreUI UI;
    auto Local = std::make_unique<TestOpcUaServer>();
    // The value the first block must read, so its trace line shows "a = 7".
    Local->Set<UA_Int32>("Int32", 7, UA_TYPES_INT32);
    AddServerUA("ua", Local->Url(), 500);
    AddVariable("a", 0, "", 1);
    AddVariable("b", 0, "", 1);
    AddLink("ua", "a", TextTag("Int32"), ld_ToVar);
    AddLink("ua", "b", TextTag("Double"), ld_ToVar);
    // Shows that the failed access leaves this value as it was instead of wrapping it again.
    Links[1]->Value = "(2.5)"; // left by an earlier access
    TBDiag &D = *CurDiagram;
    // A delay per block, so the run can be held after the first input block and the server stopped
    // before the second one runs.
    BlockDelay = 100;
    AddTestBlock(D, bkStart);
    AddTestBlock(D, bkOpcInput, {"a"});
    AddTestBlock(D, bkOpcInput, {"b"});
    AddTestBlock(D, bkEnd);
    AddTestLink(D, 0, 1, 1);
    AddTestLink(D, 1, 1, 2);
    AddTestLink(D, 2, 1, 3);

    RunProgram();
    // Ticks at most 50 times until RUN, the first block and its value appear in the trace.
    for (int Tick = 0; Tick < 50 && UI.Trace.size() < 3; ++Tick) RunTicks(1);
    ASSERT_EQ(UI.Trace, (std::vector<std::string>{"RUN", "OPC Input/Output", "a = 7"}));
    Local.reset();
    TickUntilStopped(D);
    // The second block's error adds the server name, URL, tag and variable to the group's message,
    // and the run then reaches STOP.
    EXPECT_EQ(UI.Errors,
              (std::vector<std::string>{"Ошибка при добавлении переменной OPC в группу OPCGroupRead: не настроен клиент\n"
                                        "Сервер \"ua\" (" + Servers[0]->URL + "), тег \"ns=2;s=Double\", переменная \"b\""}));
    EXPECT_EQ(UI.Trace, (std::vector<std::string>{"RUN", "OPC Input/Output", "a = 7", "OPC Input/Output", "STOP"}));
    EXPECT_EQ(GetVariableValue("a"), 7);
    // b keeps the value it already had, since its read never happened.
    EXPECT_EQ(GetVariableValue("b"), 1);
    EXPECT_EQ(Links[1]->Value, "(2.5)");
    EXPECT_EQ(Links[1]->State, 255);
    EXPECT_EQ(CurrentServer, nullptr);
}
