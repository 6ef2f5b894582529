#include "uConn.h"

#include "uKDSCore.h"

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
    AddServer(Name, ptOPCUA, URL, "", 0, Period);
}

void DeleteServer(int32_t Index)
{
    if (!InList(Index, ServerCount, Servers.size()))
        return;
    Servers.erase(Servers.begin() + Index);
    --ServerCount;
}

int32_t FindServer(const std::string &Name)
{
    int32_t Found = -1;
    for (int32_t I = 0; InList(I, ServerCount, Servers.size()); ++I)
        if (Servers[I]->Name == Name)
            Found = I;
    return Found;
}
