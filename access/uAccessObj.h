#pragma once
// Access objects that can be granted to roles, the groups they fall into, and
// the records of "rolsao" and "rolsgo".
#include <cstdint>
#include <string>
#include <vector>

#include "uRecordCodec.h"
#include "uUserRole.h"

constexpr size_t AccessObjRecSize = 316;
constexpr size_t AccessGroupRecSize = 312;

struct TAccessObjRec {
    std::string Tag;
    uint32_t ID = 0;
    uint32_t GroupID = 0;
    std::string Descr;
};

struct TAccessGroupRec {
    std::string Name; // empty for the base group
    uint32_t ID = 0;
    std::string Descr;
};

TBytes AccessObjRecToBytes(const TAccessObjRec &Rec);
TAccessObjRec AccessObjRecFromBytes(const uint8_t *Data); // AccessObjRecSize bytes
TBytes AccessGroupRecToBytes(const TAccessGroupRec &Rec);
TAccessGroupRec AccessGroupRecFromBytes(const uint8_t *Data); // AccessGroupRecSize bytes

class TAccessObj {
public:
    // Raises for ID 0; an empty tag is accepted.
    TAccessObj(const std::string &Tag, uint32_t ID, const std::string &Descr, uint32_t GroupID);

    const std::string &Tag() const { return FRec.Tag; }
    uint32_t ID() const { return FRec.ID; }
    uint32_t GroupID() const { return FRec.GroupID; }
    const std::string &Descr() const { return FRec.Descr; }
    const TAccessObjRec &Rec() const { return FRec; }
    void SetDescr(const std::string &Value) { FRec.Descr = Utf8Cut(Value, DescrCapacity); }
    // Group 0 names no group and is ignored.
    void SetGroupID(uint32_t Value)
    {
        if (Value != 0) FRec.GroupID = Value;
    }

private:
    TAccessObjRec FRec;
};

class TAccessGroup {
public:
    // Raises for ID 0.
    TAccessGroup(const std::string &Name, uint32_t ID, const std::string &Descr);

    const std::string &Name() const { return FRec.Name; }
    uint32_t ID() const { return FRec.ID; }
    const std::string &Descr() const { return FRec.Descr; }
    const TAccessGroupRec &Rec() const { return FRec; }
    int32_t MemberCount() const { return static_cast<int32_t>(Members.size()); }
    int32_t Member(int32_t I) const { return Members.at(static_cast<size_t>(I)); }
    void AddMember(int32_t ObjIndex);
    void RemoveMember(int32_t ObjIndex);

private:
    TAccessGroupRec FRec;
    std::vector<int32_t> Members; // indices into the model's access objects
};
