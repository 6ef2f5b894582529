/*
 * Tests TServerDA, its read and write TOPCDAGroup and TOPCDAVar where DA cannot run. Connect fails
 * with ssWindowsOnly. A group takes the links of its own direction as inactive items that transfer
 * nothing, and a bad index raises "Argument out of range". The groups also keep the state of their
 * links: adding a link sets its value and state, and clearing or freeing a group wraps live values
 * in parentheses and sets the state to 255.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "uConn.h"
#include "uLink.h"
#include "uServerDA.h"

namespace {

// Builds a link with a fixed tag and the chosen direction, value and state. The defaults match a
// new link's "-" and 255.
TLink MakeLink(TLinkDir Dir, const std::string &Value = "-", uint8_t State = 255)
{
    TLink L;
    L.Tag = "ns=2;s=Pump";
    L.Dir = Dir;
    L.Value = Value;
    L.State = State;
    return L;
}

// Returns the message of any std::exception thrown by F, or "no error".
std::string ErrorOf(const std::function<void()> &F)
{
    try {
        F();
    } catch (const std::exception &E) {
        return E.what();
    }
    return "no error";
}

} // namespace

TEST(ServerDA, MadeFromAnEntry)
{
    TServerDA Default;
    EXPECT_EQ(Default.Name, "Server DA");
    EXPECT_EQ(Default.Protocol, ptOPCDA);
    EXPECT_EQ(Default.Period, 500);

    // The arguments are the name, the server's URL, the IP and the period. Each object has its own
    // read and write groups with fixed names.
    TServerDA S("Котельная", "Matrikon.OPC.Simulation", "10.0.0.5", 250);
    EXPECT_EQ(S.Name, "Котельная");
    EXPECT_EQ(S.URL, "Matrikon.OPC.Simulation");
    EXPECT_EQ(S.IP, "10.0.0.5");
    EXPECT_EQ(S.Period, 250);
    EXPECT_EQ(S.ReadGroup.Name, "OPCGroupRead");
    EXPECT_TRUE(S.ReadGroup.IsRead);
    EXPECT_EQ(S.WriteGroup.Name, "OPCGroupWrite");
    EXPECT_FALSE(S.WriteGroup.IsRead);
}

TEST(ServerDA, RefusesToConnectWithWindowsOnly)
{
    TServerDA S;
    EXPECT_FALSE(S.Connect());
    EXPECT_FALSE(S.Connected);
    EXPECT_EQ(S.Status, ssWindowsOnly);
    EXPECT_EQ(ServerStatusText(S.Status), "Доступно только в ОС Windows");
}

TEST(ServerDA, TakesNoItemAndTheFirstTransferRaises)
{
    TServerDA S;
    // Connect fails, so AddVar on the server refuses both links and the groups stay empty. A
    // transfer at index 0 then raises from an empty group.
    S.Connect();
    TLink Read = MakeLink(ld_ToVar, "12.5", 0);
    TLink Write = MakeLink(ld_ToOPC, "7", 0);
    EXPECT_FALSE(S.AddVar(&Read));
    EXPECT_FALSE(S.AddVar(&Write));
    // The links are not touched.
    EXPECT_EQ(Read.Value, "12.5");
    EXPECT_EQ(Read.State, 0);
    EXPECT_EQ(S.ReadGroup.Count(), 0);
    EXPECT_EQ(S.WriteGroup.Count(), 0);
    EXPECT_EQ(ErrorOf([&] { S.ReadVar(0); }), "Argument out of range");
    EXPECT_EQ(ErrorOf([&] { S.WriteVar(0, "1"); }), "Argument out of range");
}

TEST(OPCDAGroup, TakesLinksOfItsDirectionAsInactiveItems)
{
    TOPCDAGroup Group("OPCGroupRead", true);
    TLink Read = MakeLink(ld_ToVar, "3", 0);
    TLink Write = MakeLink(ld_ToOPC, "4", 0);
    TLink Internal = MakeLink(ld_Internal, "5", 0);
    // A read group stores only the ld_ToVar link, yet AddVar still returns false. The stored link
    // gets "-" and state 2. The refused ld_ToOPC link also has its value reset to "-", while its
    // state is unchanged.
    EXPECT_FALSE(Group.AddVar(&Read));
    EXPECT_FALSE(Group.AddVar(&Write));
    EXPECT_FALSE(Group.AddVar(&Internal));
    ASSERT_EQ(Group.Count(), 1);
    EXPECT_EQ(Group.Items[0]->Link, &Read);
    EXPECT_FALSE(Group.Items[0]->Active);
    EXPECT_EQ(Read.Value, "-");
    EXPECT_EQ(Read.State, 2);
    EXPECT_EQ(Write.Value, "-");
    EXPECT_EQ(Write.State, 0);

    std::string Text = "old";
    // An inactive item reads nothing: the call returns false, empties Text and leaves the link's
    // value as it was.
    EXPECT_FALSE(Group.ReadValue(0, Text));
    EXPECT_EQ(Text, "");
    EXPECT_EQ(Read.Value, "-");
    EXPECT_EQ(ErrorOf([&] { Group.ReadValue(1, Text); }), "Argument out of range");
    EXPECT_EQ(ErrorOf([&] { Group.ReadValue(-1, Text); }), "Argument out of range");

    // A null link raises, and the message names the group.
    EXPECT_EQ(ErrorOf([&] { Group.AddVar(nullptr); }),
              "Ошибка при добавлении переменной OPC в группу OPCGroupRead: не определена связь.");
}

TEST(OPCDAGroup, InactiveWriteSendsNothing)
{
    TOPCDAGroup Group("OPCGroupWrite", false);
    TLink Write = MakeLink(ld_ToOPC);
    Group.AddVar(&Write);
    Write.Value = "8";
    // An inactive write returns false and changes neither the link's value nor the item's value.
    EXPECT_FALSE(Group.WriteValue(0, "9"));
    EXPECT_EQ(Write.Value, "8");
    EXPECT_EQ(Group.Items[0]->Value, "");
}

TEST(OPCDAGroup, ClearingMarksValuesAsNoLongerLive)
{
    TLink A = MakeLink(ld_ToVar), B = MakeLink(ld_ToVar), C = MakeLink(ld_ToVar);
    {
        TOPCDAGroup Group("OPCGroupRead", true);
        Group.AddVar(&A);
        Group.AddVar(&B);
        Group.AddVar(&C);
        A.Value = "7";
        C.Value = "(3)";
        // Clear returns true and empties the group. Every value other than "-" is wrapped in
        // parentheses, even one already wrapped, so "(3)" becomes "((3))". Every state becomes
        // 255.
        EXPECT_TRUE(Group.Clear());
        EXPECT_EQ(Group.Count(), 0);
        EXPECT_EQ(A.Value, "(7)");
        EXPECT_EQ(B.Value, "-");
        EXPECT_EQ(C.Value, "((3))");
        for (const TLink *L : {&A, &B, &C}) EXPECT_EQ(L->State, 255);
        // The re-added link is handled by the group's destructor just as Clear would handle it.
        Group.AddVar(&A);
        A.Value = "1";
    }
    // Freeing the group empties it.
    EXPECT_EQ(A.Value, "(1)");
    EXPECT_EQ(A.State, 255);
}

TEST(OPCDAVar, NeedsALink)
{
    // Building a variable with a null link throws, and the error names the missing link.
    EXPECT_EQ(ErrorOf([] { TOPCDAVar V(nullptr); }), "Ошибка: для OPC переменной не назначена связь.");
}
