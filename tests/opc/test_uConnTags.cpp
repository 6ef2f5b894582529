/*
 * Tests CreateServer, which builds a connection object from the Servers entry at an index, and
 * ReadTag and WriteTag, which find a server by name and transfer one tag value. After either call
 * CurrentServer is null again. Here only DA entries give an object, and a DA object's transfers
 * raise, so the tests check return values and error texts rather than real traffic.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "uKDSCore.h"
#include "uServerDA.h"

class OneShotTags : public ::testing::Test {
protected:
    void SetUp() override { InitProject(); }
    void TearDown() override { FreeProject(); }

    // Adds a DA entry, then overwrites its protocol, so a test can make entries of any protocol.
    void AddEntry(const std::string &Name, TProtocolOPC Protocol)
    {
        AddServerDA(Name, "Server", "host", 0, 100);
        Servers.back()->Protocol = Protocol;
    }
    std::string ErrorOf(const std::function<void()> &F)
    {
        try {
            F();
        } catch (const std::exception &E) {
            return E.what();
        }
        return "no error";
    }
};

TEST_F(OneShotTags, CreateServerMakesTheDAVariantFromTheEntry)
{
    // Names of 300 ASCII bytes are cut to 255. The entry's port 135 is not carried over: the
    // object's Port stays 0.
    AddServerDA(std::string(300, 'n'), std::string(300, 'u'), "10.0.0.5", 135, 250);
    auto S = CreateServer(0);
    ASSERT_NE(S, nullptr);
    auto *DA = dynamic_cast<TServerDA *>(S.get());
    ASSERT_NE(DA, nullptr);
    EXPECT_EQ(DA->Name, std::string(255, 'n'));
    EXPECT_EQ(DA->URL, std::string(255, 'u'));
    EXPECT_EQ(DA->IP, "10.0.0.5");
    EXPECT_EQ(DA->Period, 250);
    EXPECT_EQ(DA->Port, 0);
    EXPECT_FALSE(DA->Connected);
}

TEST_F(OneShotTags, CreateServerMakesNothingForOtherProtocolsOrIndices)
{
    for (TProtocolOPC P : {ptMQTT, ptInternal, ptOPCPI, ptNone}) AddEntry("x", P);
    // Indices 0 to 3 hold non-DA entries, 4 is past the end and -1 is negative. Each of them gives
    // null.
    for (int32_t I = 0; I < 4; ++I) EXPECT_EQ(CreateServer(I), nullptr) << I;
    EXPECT_EQ(CreateServer(4), nullptr);
    EXPECT_EQ(CreateServer(-1), nullptr);
}

TEST_F(OneShotTags, UnknownServerOrProtocolWithoutConnectionDoesNothing)
{
    AddEntry("mqtt", ptMQTT);
    AddEntry("none", ptNone);
    // Lookup is case-sensitive, so "MQTT" is not found. ReadTag returns "" and WriteTag returns
    // 255, both for unknown names and for entries whose protocol makes no object.
    for (const char *Name : {"nowhere", "MQTT", "mqtt", "none"}) {
        EXPECT_EQ(ReadTag(Name, "ns=2;s=Pump"), "") << Name;
        EXPECT_EQ(WriteTag(Name, "ns=2;s=Pump", "1"), 255) << Name;
        EXPECT_EQ(CurrentServer, nullptr);
    }
}

TEST_F(OneShotTags, DAEntryRaisesTheIndexErrorAndLeavesNoConnection)
{
    AddEntry("da", ptOPCDA);
    // The error comes from the first transfer on the DA object's empty group. CurrentServer is
    // cleared even though the call raises.
    EXPECT_EQ(ErrorOf([] { ReadTag("da", "ns=2;s=Pump"); }), "Argument out of range");
    EXPECT_EQ(CurrentServer, nullptr);
    EXPECT_EQ(ErrorOf([] { WriteTag("da", "ns=2;s=Pump", "1"); }), "Argument out of range");
    EXPECT_EQ(CurrentServer, nullptr);
}

TEST_F(OneShotTags, TheLastEntryOfTheNameServes)
{
    AddEntry("A", ptMQTT);
    AddEntry("A", ptOPCDA);
    // Only the last entry with the name counts: first a DA entry makes the read raise, then a
    // later MQTT entry makes it return "".
    EXPECT_EQ(ErrorOf([] { ReadTag("A", "ns=2;i=5"); }), "Argument out of range");
    AddEntry("A", ptMQTT);
    EXPECT_EQ(ReadTag("A", "ns=2;i=5"), "");
}
