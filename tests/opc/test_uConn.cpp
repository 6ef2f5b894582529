/*
 * Tests the project's global server list. AddServerUA and AddServerDA append entries to Servers
 * and raise ServerCount, FindServer looks an entry up by name, and DeleteServer removes one by
 * index. The fixture calls InitProject before each test and FreeProject after it, so the counts
 * checked below start from zero.
 */
#include <gtest/gtest.h>

#include "uKDSCore.h"

class ServerEntries : public ::testing::Test {
protected:
    void SetUp() override { InitProject(); }
    void TearDown() override { FreeProject(); }
};

TEST_F(ServerEntries, NewEntryHasTheDefaults)
{
    const TServerProp Server;
    EXPECT_EQ(Server.Name, "");
    EXPECT_EQ(Server.Protocol, ptNone);
    EXPECT_EQ(Server.URL, "");
    EXPECT_EQ(Server.IP, "");
    EXPECT_EQ(Server.Port, 0);
    EXPECT_EQ(Server.Period, 0);
}

TEST_F(ServerEntries, AddUAAndDAFillTheirFields)
{
    // A UA entry keeps its URL and period but leaves IP and Port at their defaults; a DA entry
    // fills every field.
    AddServerUA("ua1", "opc.tcp://127.0.0.1:4840", 500);
    AddServerDA("da1", "Matrikon.OPC", "10.0.0.5", 135, 250);
    ASSERT_EQ(ServerCount, 2);
    ASSERT_EQ(Servers.size(), 2u);
    const TServerProp &UA = *Servers[0];
    EXPECT_EQ(UA.Name, "ua1");
    EXPECT_EQ(UA.Protocol, ptOPCUA);
    EXPECT_EQ(UA.URL, "opc.tcp://127.0.0.1:4840");
    EXPECT_EQ(UA.IP, "");
    EXPECT_EQ(UA.Port, 0);
    EXPECT_EQ(UA.Period, 500);
    const TServerProp &DA = *Servers[1];
    EXPECT_EQ(DA.Protocol, ptOPCDA);
    EXPECT_EQ(DA.URL, "Matrikon.OPC");
    EXPECT_EQ(DA.IP, "10.0.0.5");
    EXPECT_EQ(DA.Port, 135);
    EXPECT_EQ(DA.Period, 250);
}

TEST_F(ServerEntries, FindServerTakesTheLastExactMatch)
{
    // Matching is exact and case-sensitive, and the index of the last match is returned, or -1.
    // With "A" at 0 and 2, the result is 2.
    EXPECT_EQ(FindServer("A"), -1);
    AddServerUA("A", "u1", 0);
    AddServerUA("B", "u2", 0);
    AddServerUA("A", "u3", 0);
    EXPECT_EQ(FindServer("A"), 2);
    EXPECT_EQ(FindServer("B"), 1);
    EXPECT_EQ(FindServer("a"), -1);
    EXPECT_EQ(FindServer(""), -1);
}

TEST_F(ServerEntries, DeleteServerMovesLaterEntriesDownAndIgnoresBadIndices)
{
    AddServerUA("A", "u1", 0);
    AddServerUA("B", "u2", 0);
    AddServerUA("C", "u3", 0);
    AddLink("B", "x", "ns=1;i=2", ld_ToVar);
    // Indices equal to or past the count, and negative ones, are ignored and leave the count
    // unchanged.
    for (const int32_t Bad : {3, 4, -1})
        DeleteServer(Bad);
    EXPECT_EQ(ServerCount, 3);
    // Deleting index 1 moves "C" from index 2 to index 1.
    DeleteServer(1);
    ASSERT_EQ(ServerCount, 2);
    ASSERT_EQ(Servers.size(), 2u);
    EXPECT_EQ(Servers[0]->Name, "A");
    EXPECT_EQ(Servers[1]->Name, "C");
    EXPECT_EQ(LinkCount, 1); // links name servers only; they stay
}
