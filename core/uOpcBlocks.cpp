#include "uOpcBlocks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

#include "uBDiag.h"
#include "uConn.h"
#include "uCoreUI.h"
#include "uKDSCore.h"
#include "uLink.h"
#include "uRunEngine.h"
#include "uServer.h"
#include "uTextHelpers.h"

namespace {

TBDiagObject &Enter(const char *Trace)
{
    AddTraceLine(Trace);
    PassToExit1();
    return *CurDiagram->Object(CurDiagram->SelObject);
}

// One linked variable of an OPC block.
struct TOpcEntry {
    int32_t Var;
    int32_t Server;
    int32_t Link;
};

// Only these protocols have a connection class; entries of the others are
// passed over like entries without a server.
bool CanConnect(int32_t Server)
{
    const TProtocolOPC Protocol = Servers[Server]->Protocol;
    return Protocol == ptOPCDA || Protocol == ptOPCUA;
}

std::vector<TOpcEntry> CollectEntries(const std::vector<std::string> &Lines, TLinkDir Dir)
{
    std::vector<TOpcEntry> Entries;
    for (const std::string &Name : Lines) {
        if (!VariableExists(Name))
            continue;
        const int32_t Link = FindLink(Name, Dir);
        if (!InList(Link, LinkCount, Links.size()))
            continue;
        const int32_t Server = FindServer(Links[Link]->ServerName);
        if (Server < 0 || !CanConnect(Server))
            continue;
        Entries.push_back({IndexOfVariable(Name), Server, Link});
    }
    return Entries;
}

// The servers in the order in which the entries first use them.
std::vector<int32_t> ServerOrder(const std::vector<TOpcEntry> &Entries)
{
    std::vector<int32_t> Order;
    for (const TOpcEntry &E : Entries)
        if (std::find(Order.begin(), Order.end(), E.Server) == Order.end())
            Order.push_back(E.Server);
    return Order;
}

// The connection of one server's turn, published in CurrentServer while it
// lives and freed on every way out of the turn.
class TServerTurn {
public:
    explicit TServerTurn(int32_t Server) : Connection(CreateServer(Server)) { CurrentServer = Connection.get(); }
    ~TServerTurn() { CurrentServer = nullptr; }
    TServerTurn(const TServerTurn &) = delete;
    TServerTurn &operator=(const TServerTurn &) = delete;

    std::unique_ptr<TServerOPC> Connection;
};

// A value that could not be read leaves its variable as it was.
void ReadItem(TServerOPC &Connection, int32_t Item, TVar &Var)
{
    const std::string Text = Connection.ReadVar(Item);
    if (Text == "-") {
        AddTraceLine(Var.Name + " = -");
        return;
    }
    Var.Value = TextToFloat(Text);
    AddTraceLine(Var.Name + " = " + FloatToText(Var.Value));
}

void WriteItem(TServerOPC &Connection, int32_t Item, const TVar &Var)
{
    const std::string Text = FloatToTagText(Var.Value);
    Connection.WriteVar(Item, Text);
    AddTraceLine(Var.Name + " = " + Text);
}

// Connects once, adds every item of the server before the first transfer,
// then moves the values in the order the items were added.
void TransferServer(int32_t Server, const std::vector<TOpcEntry> &Entries, bool Reading)
{
    TServerTurn Turn(Server);
    if (!Turn.Connection)
        return;
    TServerOPC &Connection = *Turn.Connection;
    Connection.Connect();
    std::vector<int32_t> ItemOrder;
    for (const TOpcEntry &E : Entries)
        if (E.Server == Server) {
            Connection.AddVar(Links[E.Link].get());
            ItemOrder.push_back(E.Var);
        }
    for (int32_t Item = 0; Item < int32_t(ItemOrder.size()); ++Item) {
        TVar &Var = *Vars[ItemOrder[Item]];
        if (Reading)
            ReadItem(Connection, Item, Var);
        else
            WriteItem(Connection, Item, Var);
    }
}

// Shut-off valve and valve with feedback: the command, then the wait in the
// message window while the feedback differs from the expected text.
void ExecValveWithFeedback(const char *Trace, int32_t Icon, const char *Caption)
{
    const TBDiagObject &Block = Enter(Trace);
    const std::vector<std::string> &L = Block.IntStr;
    if (L.size() < 5)
        return;
    if (CoreUI)
        CoreUI->PrepareMessageWindow(Icon, Caption, Block.VisStr);
    WriteTag(L[0], L[1], L[2]);
    if (ReadTag(L[0], L[3]) == L[4])
        return;
    ContinueFlag = false;
    if (CoreUI) {
        CoreUI->StartFeedbackWait(L[0], L[3], L[4], Block.Delay);
        CoreUI->ShowRunWindow(rwMessage);
    }
}

} // namespace

std::string FloatToTagText(double X)
{
    char Buf[64];
    // A negative zero would be written "-0", which an unsigned tag refuses.
    if (X == 0)
        X = 0;
    // Below 1e21 fixed notation is exact for whole numbers; beyond, no integer tag fits anyway.
    const bool Whole = std::isfinite(X) && X == std::trunc(X) && std::fabs(X) < 1e21;
    const auto Res = Whole ? std::to_chars(Buf, Buf + sizeof Buf, X, std::chars_format::fixed)
                           : std::to_chars(Buf, Buf + sizeof Buf, X);
    std::string Text(Buf, Res.ptr);
    for (char &C : Text)
        if (C == '.')
            C = DecimalSep ? DecimalSep : '.';
    return Text;
}

void ExecOpc()
{
    const TBDiagObject &Block = Enter("OPC Input/Output");
    const bool Reading = Block.Kind == bkOpcInput;
    const std::vector<TOpcEntry> Entries = CollectEntries(Block.IntStr, Reading ? ld_ToVar : ld_ToOPC);
    for (int32_t Server : ServerOrder(Entries))
        TransferServer(Server, Entries, Reading);
}

void ExecShutoff() { ExecValveWithFeedback("Отсекатель", miShutoff, "Отсекатель"); }

void ExecValve() { ExecValveWithFeedback("Клапан", miValve, "Клапан с обратной связью"); }

void ExecValveNoFeedback()
{
    const TBDiagObject &Block = Enter("Клапан б/о");
    const std::vector<std::string> &L = Block.IntStr;
    if (L.size() >= 5)
        WriteTag(L[0], L[1], L[2]);
}
