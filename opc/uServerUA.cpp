#include "uServerUA.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "uLink.h"

namespace {

const UA_DataType *TypeOf(int Index)
{
    return &OPCUA::UA_TYPES[Index];
}

// Fills Target with a copy in library memory; the previous content is released.
void CopyText(UA_String &Target, const std::string &Text)
{
    OPCUA::UA_clear(&Target, TypeOf(UA_TYPES_STRING));
    UA_String Source{Text.size(), reinterpret_cast<UA_Byte *>(const_cast<char *>(Text.data()))};
    OPCUA::UA_copy(&Source, &Target, TypeOf(UA_TYPES_STRING));
}

using Clock = std::chrono::steady_clock;

// The longest single wait of the client's event loop; a network event ends it
// at once, so it only bounds how late a deadline is noticed.
constexpr UA_UInt32 WaitSlice = 10;

struct TClientState {
    UA_SecureChannelState Channel = UA_SECURECHANNELSTATE_CLOSED;
    UA_SessionState Session = UA_SESSIONSTATE_CLOSED;
    UA_StatusCode Connect = UA_STATUSCODE_GOOD;
};

TClientState StateOf(UA_Client *Client)
{
    TClientState S;
    OPCUA::UA_Client_getState(Client, &S.Channel, &S.Session, &S.Connect);
    return S;
}

// Runs the client's event loop until Done holds for its state (true) or the
// deadline passes (false). The loop hands part of the work of an event
// (closing a refused or finished socket) to its next round and shows the new
// state only after that one, so two rounds that do not wait come before every
// wait: otherwise the wait would be sat out with nothing left to end it.
template <class TDone>
bool DriveUntil(UA_Client *Client, Clock::time_point Deadline, TDone Done)
{
    for (;;) {
        for (int Round = 0; Round < 2; ++Round) {
            if (Done(StateOf(Client))) return true;
            OPCUA::UA_Client_run_iterate(Client, 0);
        }
        if (Done(StateOf(Client))) return true;
        const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - Clock::now()).count();
        if (Left <= 0) return false;
        OPCUA::UA_Client_run_iterate(Client, static_cast<UA_UInt32>(std::min<decltype(Left)>(Left, WaitSlice)));
    }
}

} // namespace

TServerUA::TServerUA()
{
    SetName("Server UA");
    SetProtocol(ptOPCUA);
    StatusNode = UA_NODEID_NUMERIC(0, UA_NS0ID_SERVER_SERVERSTATUS_CURRENTTIME);
    // Without the library the object still exists; the user meets the
    // group's "client not set up" error at the first item instead.
    try {
        LibAvailable = OPCUA::LoadOpen62541();
    } catch (const std::exception &) {
        LibAvailable = false;
    }
}

TServerUA::TServerUA(const std::string &AName, const std::string &AURL, int32_t APeriod) : TServerUA()
{
    SetName(AName);
    URL = AURL;
    Period = APeriod;
}

TServerUA::~TServerUA()
{
    if (Connected) Disconnect();
    if (Client && LibAvailable) DeleteClient();
    // The items hold library memory, so they go before the library does.
    ReadGroup.Clear();
    WriteGroup.Clear();
    if (LibAvailable && OPCUA::UnloadOpen62541()) LibAvailable = false;
}

bool TServerUA::MakeClient()
{
    // The library's informational lines (every connection opened and closed)
    // stay out of the terminal: the client gets a logger of warnings and
    // errors before the default configuration would give it its own.
    UA_ClientConfig Start{};
    Start.logging = OPCUA::UA_Log_Stdout_new(UA_LOGLEVEL_WARNING);
    Client = OPCUA::UA_Client_newWithConfig(&Start);
    if (!Client) return false;
    Config = OPCUA::UA_Client_getConfig(Client);
    if (!Config || OPCUA::UA_ClientConfig_setDefault(Config) != UA_STATUSCODE_GOOD) {
        DeleteClient();
        return false;
    }
    CopyText(Config->clientDescription.applicationName.locale, "ru-RU");
    CopyText(Config->clientDescription.applicationName.text, "DevaVEZ Client");
    Config->timeout = 500;
    Config->requestedSessionTimeout = SessionLifetime;
    return true;
}

uint32_t TServerUA::ConnectClient()
{
    const auto Deadline = Clock::now() + std::chrono::milliseconds(Config->timeout);
    const UA_StatusCode Started = OPCUA::UA_Client_connectAsync(Client, URL.c_str());
    if (Started != UA_STATUSCODE_GOOD) return Started;
    // A server that does not answer keeps the state as it is: the deadline ends it.
    UA_StatusCode Result = UA_STATUSCODE_BADTIMEOUT;
    DriveUntil(Client, Deadline, [&Result](const TClientState &S) {
        if (S.Connect != UA_STATUSCODE_GOOD) Result = S.Connect;
        else if (S.Session == UA_SESSIONSTATE_ACTIVATED) Result = UA_STATUSCODE_GOOD;
        else return false;
        return true;
    });
    return Result;
}

void TServerUA::DeleteClient()
{
    UA_Client *Old = Client;
    const UA_UInt32 Timeout = Config ? Config->timeout : 500;
    Client = nullptr;
    Config = nullptr;
    // The groups must not reach a client that is gone.
    ReadGroup.Client = nullptr;
    WriteGroup.Client = nullptr;
    if (!Old) return;
    // CloseSession is sent and answered, or a server limiting its sessions
    // would soon refuse every access; the channel then closes on our side.
    const auto Deadline = Clock::now() + std::chrono::milliseconds(Timeout);
    OPCUA::UA_Client_disconnectAsync(Old);
    DriveUntil(Old, Deadline, [](const TClientState &S) {
        return S.Session == UA_SESSIONSTATE_CLOSED && S.Channel == UA_SECURECHANNELSTATE_CLOSED;
    });
    OPCUA::UA_Client_delete(Old);
}

bool TServerUA::DoConnect()
{
    if (URL.empty()) return false;
    if (LibAvailable && !Client && !MakeClient()) return false;
    if (!Client) return false;
    LastStatusCode = ConnectClient();
    return LastStatusCode == UA_STATUSCODE_GOOD;
}

bool TServerUA::DoDisconnect()
{
    if (Client && LibAvailable) DeleteClient();
    return true;
}

bool TServerUA::BindGroups()
{
    const bool ReadBound = BindGroup(ReadGroup);
    const bool WriteBound = BindGroup(WriteGroup);
    return ReadBound && WriteBound;
}

bool TServerUA::ClearGroups()
{
    const bool ReadCleared = ClearGroup(ReadGroup);
    const bool WriteCleared = ClearGroup(WriteGroup);
    return ReadCleared && WriteCleared;
}

TServerStatus TServerUA::GetServerStatus()
{
    if (!Client) return ssNOCONNECT;
    UA_Variant Probe;
    UA_Variant_init(&Probe);
    const UA_StatusCode Code = OPCUA::__UA_Client_readAttribute(Client, &StatusNode, UA_ATTRIBUTEID_VALUE, &Probe,
                                                                TypeOf(UA_TYPES_VARIANT));
    OPCUA::UA_clear(&Probe, TypeOf(UA_TYPES_VARIANT));
    return Code == UA_STATUSCODE_GOOD ? ssRUNNING : ssNOCONNECT;
}

bool TServerUA::AddVar(TLink *Link)
{
    if (Link && Link->Dir == ld_ToVar) return ReadGroup.AddVar(Link);
    if (Link && Link->Dir == ld_ToOPC) return WriteGroup.AddVar(Link);
    return false;
}

std::string TServerUA::ReadVar(int32_t Index)
{
    // What this connection wrote reaches the server before it is read back.
    WriteGroup.SendWrites();
    std::string Text;
    return ReadGroup.ReadValue(Index, Text) ? Text : "-";
}

void TServerUA::WriteVar(int32_t Index, const std::string &Value)
{
    WriteGroup.WriteValue(Index, Value);
}

void TServerUA::SendWrites() { WriteGroup.SendWrites(); }

bool TServerUA::BindGroup(TOPCUAGroup &Group)
{
    Group.Client = Client;
    return true;
}

bool TServerUA::ClearGroup(TOPCUAGroup &Group)
{
    return Group.Clear();
}

std::string TServerUA::StatusCodeText(uint32_t Code) const
{
    if (!Client) return "No Client - no status";
    char Hex[16];
    std::snprintf(Hex, sizeof Hex, "%x", Code);
    const char *Name = OPCUA::UA_StatusCode_name(Code);
    std::string Text = Name ? Name : "";
    Text.erase(std::remove_if(Text.begin(), Text.end(), [](char C) { return C == '\n' || C == '\r'; }), Text.end());
    return "[" + std::string(Hex) + "] " + Text;
}
