#pragma once
// Items and groups of an OPC DA connection. OPC DA cannot be reached on this
// platform: the classes keep the shape of the OPC UA ones, but no item is ever
// active and no group ever takes one from a server connection.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TLink;

class TOPCDAVar {
public:
    TLink *Link = nullptr;            // not owned
    std::string Value;
    bool Active = false;              // never set: nothing is ever transferred

    // Raises when there is no link.
    explicit TOPCDAVar(TLink *ALink);

    bool Read(std::string &Text);
    bool Write(const std::string &Text);
};

class TOPCDAGroup {
public:
    std::vector<std::unique_ptr<TOPCDAVar>> Items;
    std::string Name;                 // at most 255 bytes
    bool IsRead;                      // takes links whose direction code equals it

    TOPCDAGroup(const std::string &AName, bool AIsRead);
    ~TOPCDAGroup();
    TOPCDAGroup(const TOPCDAGroup &) = delete;
    TOPCDAGroup &operator=(const TOPCDAGroup &) = delete;

    int32_t Count() const;
    bool AddVar(TLink *Link);
    // One attempt on item Index; raises EArgumentOutOfRange outside the items.
    bool ReadValue(int32_t Index, std::string &Text);
    bool WriteValue(int32_t Index, const std::string &Text);
    // Marks every link's value as no longer live and drops the items.
    bool Clear();
};
