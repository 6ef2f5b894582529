/*
 * Tests the global link list and the parsing of tag addresses. Links is paired with a LinkCount
 * that is kept by hand; AddLink appends, FindLink searches and DeleteLink removes. ParseTag splits
 * "ns=<n>;i=<number>" or "ns=<n>;s=<text>" into a namespace, an identifier type, a numeric id and
 * a text id. CopyRange cuts text by 1-based positions, and NodeIdText builds the address text
 * back. Lookups are bounded by LinkCount and by the real size of the list.
 */
#include <gtest/gtest.h>

#include "uKDSCore.h"

class VariableTagLinks : public ::testing::Test {
protected:
    void SetUp() override { InitProject(); }
    void TearDown() override { FreeProject(); }
};

TEST_F(VariableTagLinks, NewLinkHasNoValueAndNoTransfer)
{
    // A default link names "server" and points ld_ToVar. An added link starts with the value "-"
    // and the state 255.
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
    // A match needs both the name, case-sensitive, and the direction, and the last match wins. "X"
    // with ld_ToVar sits at 0 and 2, so the result is 2.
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
    // Indices at or past LinkCount, and negative ones, are ignored.
    for (const int32_t Bad : {2, 100, -1})
        DeleteLink(Bad);
    EXPECT_EQ(LinkCount, 2);
    DeleteLink(0);
    ASSERT_EQ(LinkCount, 1);
    EXPECT_EQ(Links[0]->VarName, "B");
    // After index 0 is deleted, "B" moves down to index 0 and is found there.
    EXPECT_EQ(FindLink("B", ld_ToVar), 0);
}

TEST_F(VariableTagLinks, LookupsStopAtTheHandKeptCount)
{
    // A list filled directly (as the project file does) before its count is set.
    Links.push_back(std::make_unique<TLink>());
    Links[0]->VarName = "X";
    EXPECT_EQ(FindLink("X", ld_ToVar), -1);
    LinkCount = 5; // a count ahead of the list never reads past it
    // With a count of 5 but one element, the search stops at the list's end and finds index 0.
    // DeleteLink(3), past the list, removes nothing.
    EXPECT_EQ(FindLink("X", ld_ToVar), 0);
    DeleteLink(3);
    EXPECT_EQ(Links.size(), 1u);
}

struct TagCase {
    const char *Tag;
    bool Parsed;
    int32_t Namespace;
    uint8_t IdType;
    int32_t NumericId;
    const char *TextId;
};

TEST(TagAddresses, ParseTagTakesTheTwoFormsAndRefusesEverythingElse)
{
    // The id type is 0 for numeric ids and 3 for text. Spaces are dropped everywhere, so "Tank
    // level" becomes "Tanklevel". One sign is allowed. Keys are case-sensitive. A number outside
    // int32 fails, and so does an extra "=" or ";". On failure the outputs become -1, 255, -1 and
    // "".
    const TagCase Cases[] = {
        {"ns=2;i=85", true, 2, 0, 85, ""},
        {"ns=3;s=Pump1", true, 3, 3, -1, "Pump1"},
        {"ns = 2 ; i = 7", true, 2, 0, 7, ""},
        {"ns=2;s=Tank level", true, 2, 3, -1, "Tanklevel"},
        {"ns=+4;i=-9", true, 4, 0, -9, ""},
        {"ns=70000;i=1", true, 70000, 0, 1, ""}, // parses; the item refuses it
        {"NS=2;i=5", false, -1, 255, -1, ""},
        {"ns=2;I=5", false, -1, 255, -1, ""},
        {"ns=2;x=5", false, -1, 255, -1, ""},
        {"ns=2;i=", false, -1, 255, -1, ""},
        {"ns=;i=5", false, -1, 255, -1, ""},
        {"ns=a;i=5", false, -1, 255, -1, ""},
        {"ns=2;i=abc", false, -1, 255, -1, ""},
        {"ns=2;i=99999999999", false, -1, 255, -1, ""},
        {"ns=2;s=a=b", false, -1, 255, -1, ""},
        {"ns=2;i=5;", false, -1, 255, -1, ""},
        {"ns=2;i=+-5", false, -1, 255, -1, ""},
        {"ns=+-2;i=5", false, -1, 255, -1, ""},
        {"ns=2i=5", false, -1, 255, -1, ""},
        {"", false, -1, 255, -1, ""},
    };
    for (const TagCase &C : Cases) {
        TLink Link;
        Link.Tag = C.Tag;
        // The outputs start at values that differ from every expected one, so each case proves
        // that ParseTag writes all four, both on success and on failure.
        int32_t Ns = 0, Num = 0;
        uint8_t Type = 0;
        std::string Text = "old";
        EXPECT_EQ(ParseTag(&Link, Ns, Type, Num, Text), C.Parsed) << C.Tag;
        EXPECT_EQ(Ns, C.Namespace) << C.Tag;
        EXPECT_EQ(Type, C.IdType) << C.Tag;
        EXPECT_EQ(Num, C.NumericId) << C.Tag;
        EXPECT_EQ(Text, C.TextId) << C.Tag;
    }
}

TEST(TagAddresses, LongTextIdentifierKeepsWholeCharactersOfTheFirst255Bytes)
{
    TLink Link;
    // The text id is 254 "a" plus two 2-byte letters, 258 bytes in all. Its first 255 bytes would
    // end inside the first letter, so the cut moves back to 254.
    Link.Tag = "ns=1;s=" + std::string(254, 'a') + "жж";
    int32_t Ns, Num;
    uint8_t Type;
    std::string Text;
    ASSERT_TRUE(ParseTag(&Link, Ns, Type, Num, Text));
    EXPECT_EQ(Text, std::string(254, 'a'));
    // ASCII text is cut at exactly 255 bytes.
    Link.Tag = "ns=1;s=" + std::string(300, 'b');
    ASSERT_TRUE(ParseTag(&Link, Ns, Type, Num, Text));
    EXPECT_EQ(Text, std::string(255, 'b'));
}

TEST(TagAddresses, CopyRangeAndNodeIdText)
{
    // Positions are 1-based and inclusive: 2 to 4 of "abcdef" gives "bcd". An end past the length
    // is clamped. An end before the start, or a start past the length, gives "".
    EXPECT_EQ(CopyRange("abcdef", 2, 4), "bcd");
    EXPECT_EQ(CopyRange("abcdef", 4, 99), "def");
    EXPECT_EQ(CopyRange("abcdef", 4, 3), "");
    EXPECT_EQ(CopyRange("", 1, 3), "");
    EXPECT_EQ(CopyRange("abc", 7, 9), "");
    // Types 0 and 3 build an address and ignore the other identifier. Any other type gives an
    // error text instead of an address.
    EXPECT_EQ(NodeIdText(2, 0, 85, "x"), "ns=2;i=85");
    EXPECT_EQ(NodeIdText(3, 3, -1, "Pump1"), "ns=3;s=Pump1");
    EXPECT_EQ(NodeIdText(3, 1, 5, "Pump1"), "Не задан NodeIDType");
}
