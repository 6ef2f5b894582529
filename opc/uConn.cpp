/*
 * Keeps the project's list of server entries and builds connection objects from them by protocol.
 * For a single tag, it runs a one-shot read or write. Control passes from FindServer through
 * CreateServer into a TOneShot, which publishes the connection in CurrentServer. The caller then
 * runs Connect, AddVar and the read or write; everything is released when the access ends.
 */
#include "uConn.h"

#include "uKDSCore.h"
#include "uLink.h"
#include "uServerDA.h"
#include "uServerUA.h"

// Pushing the entry and raising ServerCount happen together, so the count stays equal to the
// list's length.
static void AddServer(const std::string &Name, TProtocolOPC Protocol, const std::string &URL,
                      const std::string &IP, int32_t Port, int32_t Period)
{
    auto Server = std::make_unique<TServerProp>();
    Server->Name = Name;
    Server->Protocol = Protocol;
    Server->URL = URL;
    Server->IP = IP;
    Server->Port = Port;
    Server->Period = Period;
    Servers.push_back(std::move(Server));
    ++ServerCount;
}

void AddServerDA(const std::string &Name, const std::string &URL, const std::string &IP, int32_t Port,
                 int32_t Period)
{
    AddServer(Name, ptOPCDA, URL, IP, Port, Period);
}

void AddServerUA(const std::string &Name, const std::string &URL, int32_t Period)
{
    // OPC UA entries carry no host and port 0.
    AddServer(Name, ptOPCUA, URL, "", 0, Period);
}

void DeleteServer(int32_t Index)
{
    DeleteFromList(Servers, ServerCount, Index);
}

int32_t FindServer(const std::string &Name)
{
    return LastIndexWhere(Servers, ServerCount, [&](const TServerProp &S) { return S.Name == Name; });
}

std::string ServerStatusText(TServerStatus Status)
{
    // A byte outside the enumeration gives "".
    switch (Status) {
    case ssNOSTATUS: return "Статус не определен";
    case ssRUNNING: return "Работает";
    case ssFAILED: return "Вышел из строя";
    case ssNOCONFIG: return "Не сконфигурирован";
    case ssSUSPENDED: return "Приостановлен";
    case ssTEST: return "Тестирование";
    case ssCOMM_FAULT: return "Ошибка COM";
    case ssNOCONNECT: return "Нет соединения";
    case ssNORESPONCE: return "Сервер не отвечает";
    case ssNoAccess: return "Нет прав доступа";
    case ssReadOnly: return "Только чтение";
    case ssPiLibNotLoaded: return "Не загружена библиотека PI";
    case ssWindowsOnly: return "Доступно только в ОС Windows";
    }
    return "";
}

std::unique_ptr<TServerOPC> CreateServer(int32_t Index)
{
    if (!InList(Index, ServerCount, Servers.size()))
        return nullptr;
    const TServerProp &Entry = *Servers[Index];
    switch (Entry.Protocol) {
    case ptOPCDA:
        return std::make_unique<TServerDA>(Entry.Name, Entry.URL, Entry.IP, Entry.Period);
    case ptOPCUA:
        // An OPC UA connection gets no host; its endpoint is the URL.
        return std::make_unique<TServerUA>(ShortString(Entry.Name), Entry.URL, Entry.Period);
    default:
        // The entry's Port is handed to no connection.
        return nullptr;
    }
}

namespace {

// The connection of one one-shot access, published in CurrentServer while it lives.
class TOneShot {
public:
    TLink Link;
    std::unique_ptr<TServerOPC> Server;

    // The connection is created before the body runs, so CurrentServer may be published as null
    // when no connection class fits.
    TOneShot(int32_t Entry, const std::string &Tag, TLinkDir Dir) : Server(CreateServer(Entry))
    {
        Link.Tag = Tag;
        Link.Dir = Dir;
        CurrentServer = Server.get();
    }
    ~TOneShot()
    {
        // Cleared first, so nothing reaches the connection through CurrentServer while it is being
        // destroyed.
        CurrentServer = nullptr;
        Server.reset(); // while the link still exists: freeing empties the groups
    }
    TOneShot(const TOneShot &) = delete;
    TOneShot &operator=(const TOneShot &) = delete;
};

} // namespace

uint8_t WriteTag(const std::string &ServerName, const std::string &Tag, const std::string &Value)
{
    // An unknown name returns 255 without creating any connection.
    const int32_t Entry = FindServer(ServerName);
    if (Entry < 0)
        return 255;
    // ld_ToOPC makes the link carry the value to the tag.
    TOneShot Access(Entry, Tag, ld_ToOPC);
    if (!Access.Server)
        return 255;
    Access.Server->Connect();
    Access.Server->AddVar(&Access.Link);
    // Index 0 is the link added just above, the only variable of this connection.
    Access.Server->WriteVar(0, Value);
    // The server's answer is known once the write is sent; freeing the
    // connection marks the link as without transfer.
    Access.Server->SendWrites();
    // State is read before Access is destroyed; reading it afterwards would show the link as
    // without transfer.
    return Access.Link.State;
}

std::string ReadTag(const std::string &ServerName, const std::string &Tag)
{
    const int32_t Entry = FindServer(ServerName);
    if (Entry < 0)
        return "";
    // ld_ToVar makes the link read the tag into the variable.
    TOneShot Access(Entry, Tag, ld_ToVar);
    if (!Access.Server)
        return "";
    Access.Server->Connect();
    Access.Server->AddVar(&Access.Link);
    // The value is taken before Access is destroyed.
    return Access.Server->ReadVar(0);
}
