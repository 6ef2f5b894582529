#include "uOpcBlocks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <stdexcept>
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

// The line under an error's own text that says where it happened: the
// server entry with its address, the tag and the variable.
std::string PlaceOf(const TOpcEntry &E)
{
    const TServerProp &Server = *Servers[E.Server];
    const std::string Address = Server.IP.empty() ? Server.URL : Server.URL + ", " + Server.IP;
    return "Сервер \"" + Server.Name + "\" (" + Address + "), тег \"" + Links[E.Link]->Tag + "\", переменная \"" +
           Vars[E.Var]->Name + "\"";
}

[[noreturn]] void FailAt(const TOpcEntry &E, const std::string &What)
{
    throw std::runtime_error(What + "\n" + PlaceOf(E));
}

// Runs one server call or conversion for an entry; what it raises leaves with
// the entry's place added, its own text first.
template <class TAction>
auto AtEntry(const TOpcEntry &E, TAction Action)
{
    try {
        return Action();
    } catch (const std::exception &Error) {
        FailAt(E, Error.what());
    }
}

// "-" is the server layer's word for a value that did not arrive. The
// variable keeps its value, but the run must not go on as if it had one.
void ReadItem(TServerOPC &Connection, int32_t Item, const TOpcEntry &E)
{
    TVar &Var = *Vars[E.Var];
    const std::string Text = AtEntry(E, [&] { return Connection.ReadVar(Item); });
    if (Text == "-") {
        AddTraceLine(Var.Name + " = -");
        FailAt(E, Links[E.Link]->State == 4 ? "Ошибка при чтении переменной OPC: сервер не разрешает чтение"
                                            : "Ошибка при чтении переменной OPC: значение не получено");
    }
    Var.Value = AtEntry(E, [&] { return TextToFloat(Text); });
    AddTraceLine(Var.Name + " = " + FloatToText(Var.Value));
}

// Only a write the server took leaves its link in state 0; a refused one
// (a read-only node, a node that is not there) must not read as done.
void TraceWrite(const TVar &Var, const std::string &Text, const TLink &Link)
{
    AddTraceLine(Var.Name + " = " + Text + (Link.State == 0 ? "" : " (не записано)"));
}

// The plant did not get the value of the first refused write: the step fails there.
void FailAtRefusedWrite(const std::vector<const TOpcEntry *> &Items)
{
    for (const TOpcEntry *E : Items) {
        const uint8_t State = Links[E->Link]->State;
        if (State != 0)
            FailAt(*E, State == 3 ? "Ошибка при записи переменной OPC: сервер не разрешает запись"
                                  : "Ошибка при записи переменной OPC: значение не записано");
    }
}

// The values go out together, so whether each was taken is known, and
// traced, only once all are sent; what was written before a value that
// cannot be written is traced all the same.
void WriteItems(TServerOPC &Connection, const std::vector<const TOpcEntry *> &Items)
{
    std::vector<std::string> Texts;
    auto TraceSent = [&] {
        Connection.SendWrites();
        for (size_t I = 0; I < Texts.size(); ++I)
            TraceWrite(*Vars[Items[I]->Var], Texts[I], *Links[Items[I]->Link]);
    };
    try {
        for (const TOpcEntry *E : Items) {
            const std::string Text = FloatToTagText(Vars[E->Var]->Value);
            AtEntry(*E, [&] { Connection.WriteVar(int32_t(Texts.size()), Text); });
            Texts.push_back(Text);
        }
    } catch (...) {
        TraceSent();
        throw;
    }
    TraceSent();
    FailAtRefusedWrite(Items);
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
    std::vector<const TOpcEntry *> Items;
    for (const TOpcEntry &E : Entries)
        if (E.Server == Server) {
            AtEntry(E, [&] { Connection.AddVar(Links[E.Link].get()); });
            Items.push_back(&E);
        }
    if (!Reading) {
        WriteItems(Connection, Items);
        return;
    }
    for (int32_t Item = 0; Item < int32_t(Items.size()); ++Item)
        ReadItem(Connection, Item, *Items[size_t(Item)]);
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
