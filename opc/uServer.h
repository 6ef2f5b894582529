#pragma once
// The live connection to one OPC server, made from a server entry for one
// access and freed after it. The variants fill in the protocol operations;
// the connect and disconnect sequences are the same for all.
#include <cstdint>
#include <string>

#include "uConst.h"

class TLink;

// At most 255 bytes, cut before a partial UTF-8 character.
std::string ShortString(const std::string &Text);

class TServerOPC {
public:
    std::string Name = "Server";      // at most 255 bytes
    uint8_t Protocol = ptNone;        // TProtocolOPC
    std::string URL;
    std::string IP;
    int32_t Port = 0;
    int32_t Period = 500;             // milliseconds; never used for polling
    bool Connected = false;
    TServerStatus Status = ssNOSTATUS;

    TServerOPC() = default;
    TServerOPC(const TServerOPC &) = delete;
    TServerOPC &operator=(const TServerOPC &) = delete;
    // A variant that may be connected disconnects in its own destructor,
    // while its groups still exist.
    virtual ~TServerOPC() = default;

    void SetName(const std::string &Value);
    void SetConnected(bool Value);
    void SetStatus(TServerStatus Value);
    // Only the codes ptOPCDA to ptOPCPI are taken; anything else is ignored.
    void SetProtocol(uint8_t Value);

    // Never raises because of the protocol: any error while connecting means
    // "not connected".
    bool Connect();
    bool Disconnect();
    void UpdateStatus();

    std::string GetStatusText() const;
    std::string GetCaption() const;

    virtual bool DoConnect() = 0;
    virtual bool DoDisconnect() = 0;
    virtual bool BindGroups() = 0;
    virtual bool ClearGroups() = 0;
    virtual TServerStatus GetServerStatus() = 0;
    // Items are addressed by position: the n-th link accepted in a direction
    // is item n - 1 of that direction's group.
    virtual bool AddVar(TLink *Link) = 0;
    // "-" when the item cannot be read.
    virtual std::string ReadVar(int32_t Index) = 0;
    virtual void WriteVar(int32_t Index, const std::string &Value) = 0;
    // Sends the values written and not sent yet, so that each link shows
    // whether its value was taken.
    virtual void SendWrites() {}
};
