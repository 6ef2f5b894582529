/*
 * Converts access-object and access-group records to and from fixed-size byte records through
 * TRecordWriter and TRecordReader, and builds the in-memory objects. Both records keep the tag and
 * the ID at the same offsets. The group record has no group ID, so its description starts where
 * the object record keeps GroupID. The constructors reject ID 0 and cut texts with Utf8Cut to the
 * field capacities.
 */
#include "uAccessObj.h"

#include <algorithm>

namespace {

constexpr size_t OffTag = 0;
constexpr size_t OffID = 52;
constexpr size_t OffObjGroupID = 56;
constexpr size_t OffObjDescr = 60;
// Same offset as OffObjGroupID: the group's description takes the slot that the object record
// gives to its group ID.
constexpr size_t OffGroupDescr = 56;

} // namespace

TBytes AccessObjRecToBytes(const TAccessObjRec &Rec)
{
    TRecordWriter W(AccessObjRecSize);
    W.ShortStr(OffTag, TagCapacity, Rec.Tag);
    W.U32(OffID, Rec.ID);
    W.U32(OffObjGroupID, Rec.GroupID);
    W.ShortStr(OffObjDescr, DescrCapacity, Rec.Descr);
    return W.Bytes();
}

TAccessObjRec AccessObjRecFromBytes(const uint8_t *Data)
{
    TRecordReader R(Data, AccessObjRecSize);
    TAccessObjRec Rec;
    Rec.Tag = R.ShortStr(OffTag, TagCapacity);
    Rec.ID = R.U32(OffID);
    Rec.GroupID = R.U32(OffObjGroupID);
    Rec.Descr = R.ShortStr(OffObjDescr, DescrCapacity);
    return Rec;
}

TBytes AccessGroupRecToBytes(const TAccessGroupRec &Rec)
{
    TRecordWriter W(AccessGroupRecSize);
    W.ShortStr(OffTag, TagCapacity, Rec.Name);
    W.U32(OffID, Rec.ID);
    W.ShortStr(OffGroupDescr, DescrCapacity, Rec.Descr);
    return W.Bytes();
}

TAccessGroupRec AccessGroupRecFromBytes(const uint8_t *Data)
{
    TRecordReader R(Data, AccessGroupRecSize);
    TAccessGroupRec Rec;
    Rec.Name = R.ShortStr(OffTag, TagCapacity);
    Rec.ID = R.U32(OffID);
    Rec.Descr = R.ShortStr(OffGroupDescr, DescrCapacity);
    return Rec;
}

TAccessObj::TAccessObj(const std::string &Tag, uint32_t ID, const std::string &Descr, uint32_t GroupID)
{
    if (ID == 0) throw EAccessError("Ошибка: задан недопустимый идентификатор объекта доступа!");
    // An over-long tag is shortened here, not refused.
    FRec.Tag = Utf8Cut(Tag, TagCapacity);
    FRec.ID = ID;
    // The group ID is stored even when it is 0, unlike SetGroupID, which ignores 0.
    FRec.GroupID = GroupID;
    SetDescr(Descr);
}

TAccessGroup::TAccessGroup(const std::string &Name, uint32_t ID, const std::string &Descr)
{
    if (ID == 0) throw EAccessError("Ошибка: задан недопустимый идентификатор группы объектов!");
    FRec.Name = Utf8Cut(Name, TagCapacity);
    FRec.ID = ID;
    FRec.Descr = Utf8Cut(Descr, DescrCapacity);
}

void TAccessGroup::AddMember(int32_t ObjIndex)
{
    // An index already present is not added again, so Members holds each object once, in insertion
    // order.
    if (std::find(Members.begin(), Members.end(), ObjIndex) == Members.end()) Members.push_back(ObjIndex);
}

// Removes every occurrence; an index that is absent changes nothing.
void TAccessGroup::RemoveMember(int32_t ObjIndex) { std::erase(Members, ObjIndex); }
