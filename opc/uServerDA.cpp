/*
 * Stands in for OPC DA where the Windows component model is missing. Connecting always fails, no
 * item is ever accepted, and reads and writes go straight to the two groups, which therefore hold
 * no items.
 */
#include "uServerDA.h"

TServerDA::TServerDA()
{
    Name = "Server DA";
    Protocol = ptOPCDA;
}

TServerDA::TServerDA(const std::string &AName, const std::string &ServerName, const std::string &Host,
                     int32_t APeriod)
    : TServerDA()
{
    SetName(AName);
    // The server name is cut to 255 bytes with ShortString, the same as Name.
    URL = ShortString(ServerName);
    IP = Host;
    Period = APeriod;
}

TServerDA::~TServerDA()
{
    // Disconnect runs here, while ReadGroup and WriteGroup still exist, so ClearGroups still has
    // groups to work on.
    if (Connected) Disconnect();
}

bool TServerDA::DoConnect()
{
    return false;
}

bool TServerDA::DoDisconnect()
{
    return true;
}

bool TServerDA::BindGroups()
{
    return false;
}

bool TServerDA::ClearGroups()
{
    ClearGroup(ReadGroup);
    ClearGroup(WriteGroup);
    return true;
}

TServerStatus TServerDA::GetServerStatus()
{
    return ssWindowsOnly;
}

bool TServerDA::AddVar(TLink *)
{
    return false;
}

std::string TServerDA::ReadVar(int32_t Index)
{
    std::string Text;
    return ReadGroup.ReadValue(Index, Text) ? Text : "-";
}

void TServerDA::WriteVar(int32_t Index, const std::string &Value)
{
    WriteGroup.WriteValue(Index, Value);
}

bool TServerDA::BindGroup(TOPCDAGroup &)
{
    return false;
}

bool TServerDA::ClearGroup(TOPCDAGroup &)
{
    return true;
}
