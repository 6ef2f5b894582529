/*
 * Holds the part of an OPC server connection that is the same for every protocol: setters that
 * keep the name and protocol code within their limits, and the connect and disconnect sequences
 * that call a variant's operations in a fixed order.
 */
#include "uServer.h"

#include "uConn.h"
#include "uTextHelpers.h"

std::string ShortString(const std::string &Text) { return Utf8Cut(Text, 255); }

void TServerOPC::SetName(const std::string &Value)
{
    const std::string Short = ShortString(Value);
    if (Name != Short) Name = Short;
}

void TServerOPC::SetConnected(bool Value)
{
    if (Connected != Value) Connected = Value;
}

void TServerOPC::SetStatus(TServerStatus Value)
{
    if (Status != Value) Status = Value;
}

void TServerOPC::SetProtocol(uint8_t Value)
{
    if (Value >= ptOPCDA && Value <= ptOPCPI && Protocol != Value) Protocol = Value;
}

// An exception from DoConnect counts as a refusal. On success the groups are bound before the
// status is probed. On a refusal, Disconnect still runs, so groups and any half-made client are
// released.
bool TServerOPC::Connect()
{
    if (Connected) return true;
    bool Result = false;
    try {
        Result = DoConnect();
    } catch (...) {
        Result = false;
    }
    SetConnected(Result);
    if (Result) {
        BindGroups();
        UpdateStatus();
    } else {
        Disconnect();
    }
    return Result;
}

// If clearing the groups raises, the protocol side is still closed before the exception travels
// on. Connected and Status then keep their old values.
bool TServerOPC::Disconnect()
{
    try {
        ClearGroups();
    } catch (...) {
        DoDisconnect();
        throw;
    }
    const bool Result = DoDisconnect();
    SetConnected(false);
    UpdateStatus();
    return Result;
}

void TServerOPC::UpdateStatus()
{
    SetStatus(GetServerStatus());
}

std::string TServerOPC::GetStatusText() const
{
    return ServerStatusText(Status);
}

std::string TServerOPC::GetCaption() const
{
    return ShortString(Name + " (" + ProtocolToStr(Protocol) + ")");
}
