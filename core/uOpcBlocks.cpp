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
// server entry with its address and the tag; an OPC block adds the variable.
std::string PlaceOfTag(int32_t Server, const std::string &Tag)
{
    const TServerProp &Entry = *Servers[Server];
    const std::string Address = Entry.IP.empty() ? Entry.URL : Entry.URL + ", " + Entry.IP;
    return "Сервер \"" + Entry.Name + "\" (" + Address + "), тег \"" + Tag + "\"";
}

std::string PlaceOf(const TOpcEntry &E)
{
    return PlaceOfTag(E.Server, Links[E.Link]->Tag) + ", переменная \"" + Vars[E.Var]->Name + "\"";
}

[[noreturn]] void FailAt(const TOpcEntry &E, const std::string &What)
{
    throw std::runtime_error(What + "\n" + PlaceOf(E));
}

// Runs one server call or conversion; what it raises leaves with the place
// added, its own text first.
template <class TAction>
auto AtPlace(const std::string &Place, TAction Action)
{
    try {
        return Action();
    } catch (const std::exception &Error) {
        throw std::runtime_error(std::string(Error.what()) + "\n" + Place);
    }
}

template <class TAction>
auto AtEntry(const TOpcEntry &E, TAction Action)
{
    return AtPlace(PlaceOf(E), Action);
}

// A one-shot access to a valve's tag. Only a server entry found by name is
// ever reached: without one nothing happens, and there is no place to name.
template <class TAction>
auto AtValveTag(const std::string &Server, const std::string &Tag, TAction Action)
{
    const int32_t Entry = FindServer(Server);
    return Entry < 0 ? Action() : AtPlace(PlaceOfTag(Entry, Tag), Action);
}

// What the trace adds to a value the server did not take, by the link's
// state; a value without an answer may have reached the plant all the same.
const char *const NoAnswerText = "нет ответа сервера: значение могло быть записано";

std::string UntakenNote(uint8_t State)
{
    return State == 5 ? std::string(" (") + NoAnswerText + ")" : " (не записано)";
}

std::string WriteFailure(uint8_t State)
{
    const std::string Failure = "Ошибка при записи переменной OPC: ";
    if (State == 3)
        return Failure + "сервер не разрешает запись";
    return Failure + (State == 5 ? NoAnswerText : "значение не записано");
}

std::string ReadFailure(uint8_t State)
{
    const std::string Failure = "Ошибка при чтении переменной OPC: ";
    if (State == 4)
        return Failure + "сервер не разрешает чтение";
    return Failure + (State == 5 ? "нет ответа сервера" : "значение не получено");
}

// "-" is the server layer's word for a value that did not arrive. The
// variable keeps its value, but the run must not go on as if it had one.
void ReadItem(TServerOPC &Connection, int32_t Item, const TOpcEntry &E)
{
    TVar &Var = *Vars[E.Var];
    const std::string Text = AtEntry(E, [&] { return Connection.ReadVar(Item); });
    if (Text == "-") {
        AddTraceLine(Var.Name + " = -");
        FailAt(E, ReadFailure(Links[E.Link]->State));
    }
    Var.Value = AtEntry(E, [&] { return TextToFloat(Text); });
    AddTraceLine(Var.Name + " = " + FloatToText(Var.Value));
}

// Only a write the server took leaves its link in state 0; a refused one
// (a read-only node, a node that is not there) must not read as done.
void TraceWrite(const TVar &Var, const std::string &Text, const TLink &Link)
{
    AddTraceLine(Var.Name + " = " + Text + (Link.State == 0 ? "" : UntakenNote(Link.State)));
}

// The plant did not get the value of the first refused write: the step fails there.
void FailAtRefusedWrite(const std::vector<const TOpcEntry *> &Items)
{
    for (const TOpcEntry *E : Items) {
        const uint8_t State = Links[E->Link]->State;
        if (State != 0)
            FailAt(*E, WriteFailure(State));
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

// A valve's command (lines 0 to 2) that the plant did not take fails the
// step: the run must not go on, or wait for a feedback, as if the valve had
// moved. A server name that no entry has writes nothing, as before.
void CommandValve(const std::vector<std::string> &L)
{
    const uint8_t State = AtValveTag(L[0], L[1], [&] { return WriteTag(L[0], L[1], L[2]); });
    if (State == 0 || State == 255)
        return;
    AddTraceLine(L[1] + " = " + L[2] + UntakenNote(State));
    throw std::runtime_error(WriteFailure(State) + "\n" + PlaceOfTag(FindServer(L[0]), L[1]));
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
    CommandValve(L);
    if (ReadValveFeedback(L[0], L[3]) == L[4])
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
        CommandValve(L);
}

std::string ReadValveFeedback(const std::string &Server, const std::string &Tag)
{
    return AtValveTag(Server, Tag, [&] { return ReadTag(Server, Tag); });
}
