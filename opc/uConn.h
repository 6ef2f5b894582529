#pragma once
// Server entries: the stored settings of the OPC servers a project talks to,
// held in the project's list Servers (uKDSCore).
#include <cstdint>
#include <string>

#include "uConst.h"

class TServerProp {
public:
    std::string Name;                 // links name their server by it
    TProtocolOPC Protocol = ptNone;   // any byte may come from a project file
    std::string URL;                  // OPC UA endpoint, or OPC DA server name
    std::string IP;                   // host of an OPC DA server
    int32_t Port = 0;
    int32_t Period = 0;               // milliseconds
};

void AddServerDA(const std::string &Name, const std::string &URL, const std::string &IP, int32_t Port,
                 int32_t Period);
void AddServerUA(const std::string &Name, const std::string &URL, int32_t Period);
// Ignores an index outside the list. Links naming the server stay.
void DeleteServer(int32_t Index);
// Index of the last entry of exactly this name, -1 when none.
int32_t FindServer(const std::string &Name);

// Connections made from the entries, and the one-shot access to a single tag.
#include <memory>

class TServerOPC;

std::string ServerStatusText(TServerStatus Status);
// A new, unconnected connection for entry Index of Servers; none for a
// protocol without a connection class or an index outside the list.
std::unique_ptr<TServerOPC> CreateServer(int32_t Index);
// Both do nothing (ReadTag gives "") when no entry has the name or its
// protocol has no connection class; transfer errors pass to the caller.
// WriteTag gives what became of the value, as a link's State says it (0 the
// server took it, 3 refused, 5 no answer in time, 2 not written otherwise),
// 255 when it did nothing.
uint8_t WriteTag(const std::string &ServerName, const std::string &Tag, const std::string &Value);
// "-" when the tag cannot be read.
std::string ReadTag(const std::string &ServerName, const std::string &Tag);
