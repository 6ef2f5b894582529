#pragma once
// The OPC UA connection: one open62541 client, made and connected for one
// access, with a read group and a write group of items. The library is loaded
// for as long as the object lives; when it cannot be loaded the object is made
// anyway and simply never connects.
//
// The client's event loop is driven here only while connecting and closing,
// so that an access costs its round trips and no idle waits: a refused
// connection is known as soon as the library learns of it, and closing sends
// CloseSession and waits for its answer but not for a quiet socket.
#include <cstdint>
#include <string>

#include "OPCUA.h"
#include "uOPC_UA.h"
#include "uServer.h"

class TServerUA : public TServerOPC {
public:
    TOPCUAGroup ReadGroup{"OPCGroupRead", true};
    TOPCUAGroup WriteGroup{"OPCGroupWrite", false};
    UA_Client *Client = nullptr;       // owned
    UA_ClientConfig *Config = nullptr; // owned by the client
    bool LibAvailable = false;
    uint32_t LastStatusCode = 0;       // of the last connect
    UA_NodeId StatusNode;              // the server's current time, read to probe it
    // The session lifetime asked of the server, in ms. The server counts it
    // from the last request, and the requests of one access follow each other
    // within a response timeout, so an access never outlives its session; a
    // session whose close never arrives (the connection was cut) frees its
    // place among the server's few sessions this soon, not after the library's
    // twenty minutes. The server may grant another lifetime: its word holds.
    UA_UInt32 SessionLifetime = 30000;

    TServerUA();
    TServerUA(const std::string &AName, const std::string &AURL, int32_t APeriod);
    ~TServerUA() override;

    bool DoConnect() override;
    bool DoDisconnect() override;
    bool BindGroups() override;
    bool ClearGroups() override;
    TServerStatus GetServerStatus() override;
    bool AddVar(TLink *Link) override;
    std::string ReadVar(int32_t Index) override;
    void WriteVar(int32_t Index, const std::string &Value) override;
    void SendWrites() override;

    bool BindGroup(TOPCUAGroup &Group);
    bool ClearGroup(TOPCUAGroup &Group);
    std::string StatusCodeText(uint32_t Code) const;

private:
    bool MakeClient();
    // Connects within the response timeout; the status of the attempt.
    uint32_t ConnectClient();
    // Closes the session and the channel, then frees the client.
    void DeleteClient();
};
