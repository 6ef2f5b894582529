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
constexpr uint32_t BadTimeout = 0x800A0000;        // the client's own limit passed
constexpr uint32_t BadRequestTimeout = 0x80850000; // the request's limit passed on the way

// No answer came in time: the server may yet have done what it was asked,
// so this is no refusal.
bool NoAnswer(uint32_t Status);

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
    // The server was asked for the node's data type. A group asks for all its
    // new items at once, when the first of them is used.
    bool Checked = false;
    // Value and LastStatus hold a value read together with the rest of the
    // group and not yet taken by Read.
    bool Fetched = false;
    // Value waits to be written together with the rest of the group.
    bool WritePending = false;

    // Raises when there is no link. Needs the library loaded.
    explicit TOPCUAVar(TLink *ALink);
    ~TOPCUAVar();
    TOPCUAVar(const TOPCUAVar &) = delete;
    TOPCUAVar &operator=(const TOPCUAVar &) = delete;

    // The answers of the server for the node's DataType and Value attributes
    // (a value only when the server gave one).
    void TakeType(uint32_t TypeStatus, const UA_Variant *TypeValue, const UA_Variant *Probe);
    // Keeps a value read for this item, in Value and LastStatus, until Read
    // takes it; the value is moved out of Answer.
    void TakeFetched(uint32_t Status, UA_Variant *Answer);
    // Reads the value on its own unless one was fetched for it.
    bool Read(std::string &Text);
    // Converts the text and leaves it waiting for the group to send; false
    // when nothing is to be written.
    bool Write(const std::string &Text);
    // The server's answer to the waiting write.
    void TakeWriteStatus(uint32_t Status);
    // A new variant (the caller owns it) of the item's type; sets the link's Value.
    UA_Variant TextToVariant(const std::string &Text);
    // Value into the link's Value ("-" when it does not convert).
    void VariantToText();

private:
    void ReleaseValue();
};

// Every request of a group carries all its items that need the same service:
// one Read for the data types of the items added since the last use, one Read
// for the values, one Write for the values to write. Each item's own status
// code decides its result, message and state as a request of its own would.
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
    // Item Index, its data type asked for; raises EArgumentOutOfRange outside the items.
    TOPCUAVar &Item(int32_t Index);
    // False for a link of the other direction and for a tag that addresses no
    // node; whether the server has the node shows at the item's first use.
    bool AddVar(TLink *Link);
    // One attempt on item Index. The first read fetches the values of every
    // item that has none waiting.
    bool ReadValue(int32_t Index, std::string &Text);
    // The value waits until every usable item of the group has one, or until
    // the group is emptied or the item gets another value; true unless nothing
    // is to be written or the server refused it.
    bool WriteValue(int32_t Index, const std::string &Text);
    // Sends the values waiting to be written.
    void SendWrites();
    // Sends what waits, marks every link's value as no longer live and drops the items.
    bool Clear();

private:
    void CheckTypes();
    void FetchValues();
    bool EveryWriteTaken() const;
    template <class TPred> std::vector<TOPCUAVar *> Batch(TPred Wanted) const;
};
