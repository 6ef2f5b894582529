#include <gtest/gtest.h>

#include "uKDSCore.h"

class VariableTagLinks : public ::testing::Test {
protected:
    void SetUp() override { InitProject(); }
    void TearDown() override { FreeProject(); }
};

TEST_F(VariableTagLinks, NewLinkHasNoValueAndNoTransfer)
{
    const TLink Fresh;
    EXPECT_EQ(Fresh.ServerName, "server");
    EXPECT_EQ(Fresh.Dir, ld_ToVar);
    AddLink("ua1", "x", "ns=2;s=Tank.Level", ld_ToOPC);
    ASSERT_EQ(LinkCount, 1);
    const TLink &Link = *Links[0];
    EXPECT_EQ(Link.ServerName, "ua1");
    EXPECT_EQ(Link.VarName, "x");
    EXPECT_EQ(Link.Tag, "ns=2;s=Tank.Level");
    EXPECT_EQ(Link.Dir, ld_ToOPC);
    EXPECT_EQ(Link.Value, "-");
    EXPECT_EQ(Link.State, 255);
}

TEST_F(VariableTagLinks, FindLinkMatchesNameAndDirectionLastOneWins)
{
    AddLink("s", "X", "ns=1;i=1", ld_ToVar);
    AddLink("s", "X", "ns=1;i=2", ld_ToOPC);
    AddLink("s", "X", "ns=1;i=3", ld_ToVar);
    AddLink("s", "Y", "ns=1;i=4", ld_Internal);
    EXPECT_EQ(FindLink("X", ld_ToVar), 2);
    EXPECT_EQ(FindLink("X", ld_ToOPC), 1);
    EXPECT_EQ(FindLink("X", ld_Internal), -1);
    EXPECT_EQ(FindLink("Y", ld_ToVar), -1);
    EXPECT_EQ(FindLink("Y", ld_Internal), 3);
    EXPECT_EQ(FindLink("x", ld_ToVar), -1);
}

TEST_F(VariableTagLinks, DeleteLinkIgnoresBadIndices)
{
    AddLink("s", "A", "t", ld_ToVar);
    AddLink("s", "B", "t", ld_ToVar);
    for (const int32_t Bad : {2, 100, -1})
        DeleteLink(Bad);
    EXPECT_EQ(LinkCount, 2);
    DeleteLink(0);
    ASSERT_EQ(LinkCount, 1);
    EXPECT_EQ(Links[0]->VarName, "B");
    EXPECT_EQ(FindLink("B", ld_ToVar), 0);
}

TEST_F(VariableTagLinks, LookupsStopAtTheHandKeptCount)
{
    // A list filled directly (as the project file does) before its count is set.
    Links.push_back(std::make_unique<TLink>());
    Links[0]->VarName = "X";
    EXPECT_EQ(FindLink("X", ld_ToVar), -1);
    LinkCount = 5; // a count ahead of the list never reads past it
    EXPECT_EQ(FindLink("X", ld_ToVar), 0);
    DeleteLink(3);
    EXPECT_EQ(Links.size(), 1u);
}
