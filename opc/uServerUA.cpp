#include "uServerUA.h"

#include <algorithm>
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
    Client = OPCUA::UA_Client_new();
    if (!Client) return false;
    Config = OPCUA::UA_Client_getConfig(Client);
    if (!Config || OPCUA::UA_ClientConfig_setDefault(Config) != UA_STATUSCODE_GOOD) {
        DeleteClient();
        return false;
    }
    CopyText(Config->clientDescription.applicationName.locale, "ru-RU");
    CopyText(Config->clientDescription.applicationName.text, "DevaVEZ Client");
    Config->timeout = 500;
    return true;
}

void TServerUA::DeleteClient()
{
    UA_Client *Old = Client;
    Client = nullptr;
    Config = nullptr;
    if (Old) OPCUA::UA_Client_delete(Old);
}

bool TServerUA::DoConnect()
{
    if (URL.empty()) return false;
    if (LibAvailable && !Client && !MakeClient()) return false;
    if (!Client) return false;
    LastStatusCode = OPCUA::UA_Client_connect(Client, URL.c_str());
    return LastStatusCode == UA_STATUSCODE_GOOD;
}

bool TServerUA::DoDisconnect()
{
    if (Client && LibAvailable) {
        OPCUA::UA_Client_disconnect(Client);
        DeleteClient();
    }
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
    std::string Text;
    return ReadGroup.ReadValue(Index, Text) ? Text : "-";
}

void TServerUA::WriteVar(int32_t Index, const std::string &Value)
{
    WriteGroup.WriteValue(Index, Value);
}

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
