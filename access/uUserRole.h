#pragma once
// A role of the user database with the access objects granted to it, and the
// records of "rols" and "rolsar".
#include <cstdint>
#include <string>
#include <vector>

#include "uRecordCodec.h"
#include "uUserBaseTypes.h"

constexpr size_t TagCapacity = 50;
constexpr size_t DescrCapacity = 255;
constexpr size_t RoleRecSize = 316;
constexpr size_t AccessRuleRecSize = 12;

struct TRoleRec {
    std::string Tag;
    uint32_t ID = 0;
    TRoleType RoleType = rotUser;
    std::string Descr;
    bool Blocked = false;
};

struct TAccessRuleRec {
    uint32_t ObjID = 0;
    uint32_t RoleID = 0;
    TRuleType RuleType = rutRule;
};

TBytes RoleRecToBytes(const TRoleRec &Rec);
TRoleRec RoleRecFromBytes(const uint8_t *Data); // RoleRecSize bytes
TBytes AccessRuleRecToBytes(const TAccessRuleRec &Rec);
TAccessRuleRec AccessRuleRecFromBytes(const uint8_t *Data); // AccessRuleRecSize bytes

class TRole {
public:
    // Raises for ID 0, then for an empty tag.
    TRole(const std::string &Tag, const std::string &Descr, uint32_t ID, TRoleType RoleType);

    const std::string &Tag() const { return FRec.Tag; }
    uint32_t ID() const { return FRec.ID; }
    TRoleType RoleType() const { return FRec.RoleType; }
    const std::string &Descr() const { return FRec.Descr; }
    bool Blocked() const { return FRec.Blocked; }
    const TRoleRec &Rec() const { return FRec; }

    void SetTag(const std::string &Value) { FRec.Tag = Utf8Cut(Value, TagCapacity); }
    void SetRoleType(TRoleType Value) { FRec.RoleType = Value; }
    void SetDescr(const std::string &Value) { FRec.Descr = Utf8Cut(Value, DescrCapacity); }
    // A system-user role is never blocked.
    void SetBlocked(bool Value) { FRec.Blocked = IsSysUser() ? false : Value; }

    bool IsUser() const { return FRec.RoleType == rotUser; }
    bool IsAdmin() const { return FRec.RoleType == rotAdmin; }
    bool IsSysUser() const { return FRec.RoleType == rotSysUser; }

    bool AddAccess(uint32_t ObjID);
    void RemoveAccess(uint32_t ObjID);
    bool HasAccess(uint32_t ObjID) const;
    int32_t RightCount() const { return static_cast<int32_t>(Rights.size()); }
    TAccessRuleRec RightRec(int32_t I) const;

private:
    TRoleRec FRec;
    std::vector<uint32_t> Rights; // in the order of granting
};
