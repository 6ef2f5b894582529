/*
 * Converts roles and their access rules to and from fixed-size records through TRecordWriter and
 * TRecordReader at fixed byte offsets, and keeps each role's granted objects. TRole checks its ID
 * and tag before storing anything, and its setters cut text to the record's field capacities.
 * RightRec turns each granted object into an access-rule record that carries the role's ID.
 */
#include "uUserRole.h"

#include <algorithm>

namespace {

constexpr size_t OffTag = 0;
constexpr size_t OffID = 52;
constexpr size_t OffRoleType = 56;
// The description takes 256 bytes, 57 to 312, so Blocked follows at 313 within the 316-byte
// record.
constexpr size_t OffDescr = 57;
constexpr size_t OffBlocked = 313;

// Access-rule record: two 4-byte IDs, then the rule type at byte 8, inside 12 bytes.
constexpr size_t OffRuleObjID = 0;
constexpr size_t OffRuleRoleID = 4;
constexpr size_t OffRuleType = 8;

} // namespace

TBytes RoleRecToBytes(const TRoleRec &Rec)
{
    TRecordWriter W(RoleRecSize);
    W.ShortStr(OffTag, TagCapacity, Rec.Tag);
    W.U32(OffID, Rec.ID);
    W.U8(OffRoleType, Rec.RoleType);
    W.ShortStr(OffDescr, DescrCapacity, Rec.Descr);
    W.Bool(OffBlocked, Rec.Blocked);
    return W.Bytes();
}

TRoleRec RoleRecFromBytes(const uint8_t *Data)
{
    TRecordReader R(Data, RoleRecSize);
    TRoleRec Rec;
    Rec.Tag = R.ShortStr(OffTag, TagCapacity);
    Rec.ID = R.U32(OffID);
    Rec.RoleType = static_cast<TRoleType>(R.U8(OffRoleType));
    Rec.Descr = R.ShortStr(OffDescr, DescrCapacity);
    Rec.Blocked = R.Bool(OffBlocked);
    return Rec;
}

TBytes AccessRuleRecToBytes(const TAccessRuleRec &Rec)
{
    TRecordWriter W(AccessRuleRecSize);
    W.U32(OffRuleObjID, Rec.ObjID);
    W.U32(OffRuleRoleID, Rec.RoleID);
    W.U8(OffRuleType, Rec.RuleType);
    return W.Bytes();
}

TAccessRuleRec AccessRuleRecFromBytes(const uint8_t *Data)
{
    TRecordReader R(Data, AccessRuleRecSize);
    TAccessRuleRec Rec;
    Rec.ObjID = R.U32(OffRuleObjID);
    Rec.RoleID = R.U32(OffRuleRoleID);
    Rec.RuleType = static_cast<TRuleType>(R.U8(OffRuleType));
    return Rec;
}

TRole::TRole(const std::string &Tag, const std::string &Descr, uint32_t ID, TRoleType RoleType)
{
    // The ID is checked before the tag, so a call with both invalid reports the ID.
    if (ID == 0) throw EAccessError("Ошибка: задан недопустимый идентификатор роли!");
    if (Tag.empty()) throw EAccessError("Ошибка: задан недопустимый тэг роли!");
    SetTag(Tag);
    FRec.ID = ID;
    FRec.RoleType = RoleType;
    SetDescr(Descr);
}

bool TRole::AddAccess(uint32_t ObjID)
{
    // Refusing duplicates keeps each object in Rights at most once.
    if (HasAccess(ObjID)) return false;
    Rights.push_back(ObjID);
    return true;
}

void TRole::RemoveAccess(uint32_t ObjID) { std::erase(Rights, ObjID); }

bool TRole::HasAccess(uint32_t ObjID) const { return std::find(Rights.begin(), Rights.end(), ObjID) != Rights.end(); }

TAccessRuleRec TRole::RightRec(int32_t I) const
{
    TAccessRuleRec Rec;
    // An index outside 0..RightCount()-1 gives ObjID 0; with three rights, I = 3 does.
    Rec.ObjID = I >= 0 && I < RightCount() ? Rights[static_cast<size_t>(I)] : 0;
    Rec.RoleID = FRec.ID;
    Rec.RuleType = rutRule;
    return Rec;
}
