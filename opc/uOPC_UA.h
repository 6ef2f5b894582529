#pragma once
// Items and groups of an OPC UA connection. An item binds one variable-tag
// link to one node and moves its value as text; a group owns its items,
// shares the connection's client with them and addresses them by position.
//
// Transfer failures never raise: they leave "-" or the wrapped value in the
// link and a failure code in its State. Configuration errors (no client, no
// link, wrong direction, a text that does not convert) do raise.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OPCUA.h"

class TLink;

// Indices into the library's standard type table.
constexpr int16_t DataTypeUnset = -1;
constexpr int16_t DataTypeVariant = 23;

constexpr uint32_t BadNotReadable = 0x803A0000;
constexpr uint32_t BadNotWritable = 0x803B0000;

class TOPCUAVar {
public:
    TLink *Link = nullptr;            // not owned
    UA_Variant Value;                 // owned: the last value read or converted for writing
    int16_t DataType = DataTypeUnset; // index in the type table
    UA_NodeId NodeId;                 // owned
    uint32_t LastStatus = 0;
    UA_Client *Client = nullptr;      // not owned
    bool Active = false;              // the node's data type was read
    // The tag parsed to a namespace and identifier the protocol can carry; an
    // item without one never touches the server.
    bool Addressed = false;

    // Raises when there is no link. Needs the library loaded.
    explicit TOPCUAVar(TLink *ALink);
    ~TOPCUAVar();
    TOPCUAVar(const TOPCUAVar &) = delete;
    TOPCUAVar &operator=(const TOPCUAVar &) = delete;

    // Learns the node's data type; false when it cannot be read.
    bool Activate();
    bool Read(std::string &Text);
    bool Write(const std::string &Text);
    // A new variant (the caller owns it) of the item's type; sets the link's Value.
    UA_Variant TextToVariant(const std::string &Text);
    // Value into the link's Value ("-" when it does not convert).
    void VariantToText();

private:
    void ReleaseValue();
};

class TOPCUAGroup {
public:
    std::vector<std::unique_ptr<TOPCUAVar>> Items;
    std::string Name;                 // at most 255 bytes
    bool IsRead;                      // takes links whose direction code equals it
    UA_Client *Client = nullptr;      // not owned; set while the connection is live

    TOPCUAGroup(const std::string &AName, bool AIsRead);
    ~TOPCUAGroup();
    TOPCUAGroup(const TOPCUAGroup &) = delete;
    TOPCUAGroup &operator=(const TOPCUAGroup &) = delete;

    int32_t Count() const;
    // Item Index; raises EArgumentOutOfRange outside the items.
    TOPCUAVar &Item(int32_t Index);
    bool AddVar(TLink *Link);
    // One attempt on item Index.
    bool ReadValue(int32_t Index, std::string &Text);
    bool WriteValue(int32_t Index, const std::string &Text);
    // Marks every link's value as no longer live and drops the items.
    bool Clear();
};
