/*
 * Keeps the access roles, access groups, access objects and the rules granting roles access to
 * objects, loaded from a set of five files in the data folder and written back as a whole set. The
 * constructor checks the check file against the others and loads only a complete set that passes.
 * After loading or saving, FStored holds the encoded contents of every file, and Commit writes
 * only when the current encoding differs from it. Close saves once. The destructor closes the
 * model if that has not happened and reports a failure on stderr. New IDs count up from the
 * highest ID seen for each kind.
 */
#include "uRoleModel.h"

#include <cstdio>

#include "uDataFiles.h"

const char *const RolesFileName = "rols";
const char *const AccessObjsFileName = "rolsao";
const char *const GroupsFileName = "rolsgo";
const char *const RulesFileName = "rolsar";
const char *const RolesCheckFileName = "rolsh";

namespace {

// Calls Each on every whole record of the file; a trailing partial record is ignored.
template <typename F> void ForEachRecord(const std::string &Path, size_t Size, F Each)
{
    // A missing file yields no records. With 10-byte records and 25 bytes read, Each runs at
    // offsets 0 and 10, and the last 5 bytes are skipped.
    if (!FileExists(Path)) return;
    const TBytes Bytes = ReadFileBytes(Path);
    for (size_t Pos = 0; Pos + Size <= Bytes.size(); Pos += Size) Each(Bytes.data() + Pos);
}

void Append(TBytes &To, const TBytes &Bytes) { To.insert(To.end(), Bytes.begin(), Bytes.end()); }

// Returns the index of the first item that matches, or -1 when none does.
template <typename T, typename P> int32_t IndexWhere(const std::vector<std::unique_ptr<T>> &List, P Pred)
{
    for (size_t I = 0; I < List.size(); ++I)
        if (Pred(*List[I])) return static_cast<int32_t>(I);
    return -1;
}

// An index of -1 or one past the end gives nullptr, so chains such as GetRole(IndexOfRoleTag(Tag))
// need only test the pointer.
template <typename T> T *ItemAt(const std::vector<std::unique_ptr<T>> &List, int32_t I)
{
    return I >= 0 && static_cast<size_t>(I) < List.size() ? List[static_cast<size_t>(I)].get() : nullptr;
}

} // namespace

TRoleModel::TRoleModel(const std::string &Dir) : FDataDir(Dir)
{
    // Integrity is decided before loading because Load reads nothing when it fails, and Close and
    // Commit then never save over those files.
    FIntegrityOK = CheckIntegrity();
    Load();
}

TRoleModel::~TRoleModel()
{
    if (FClosed) return;
    // A destructor must not let an exception escape, so the error is only printed.
    try {
        Close();
    } catch (const std::exception &E) {
        std::fprintf(stderr, "The role files were not saved: %s\n", E.what());
    }
}

void TRoleModel::Close()
{
    if (FClosed) return;
    // The flag is set before saving, so a Save that raises is not tried again by the destructor.
    FClosed = true;
    if (FIntegrityOK) Save();
}

void TRoleModel::Commit()
{
    // FStored holds what the files held when last read or written; an unchanged model writes
    // nothing.
    if (FClosed || !FIntegrityOK || FileContents() == FStored) return;
    Save();
}

bool TRoleModel::FilesAsLastSeen() const
{
    // When nothing has been read or written, the files count as last seen only if the set is
    // incomplete, the case Load ignores. Otherwise each stored file must still exist with
    // identical bytes.
    if (FStored.empty()) return !CompleteSet();
    for (const auto &[Name, Bytes] : FStored)
        if (!FileExists(PathOf(Name)) || ReadFileBytes(PathOf(Name)) != Bytes) return false;
    return true;
}

TRole *TRoleModel::GetRole(int32_t I) const { return ItemAt(Roles, I); }
TAccessGroup *TRoleModel::GetGroup(int32_t I) const { return ItemAt(Groups, I); }
TAccessObj *TRoleModel::GetAccessObj(int32_t I) const { return ItemAt(AccessObjs, I); }

int32_t TRoleModel::IndexOfRoleTag(const std::string &Tag) const
{
    return IndexWhere(Roles, [&](const TRole &R) { return R.Tag() == Tag; });
}

int32_t TRoleModel::IndexOfRoleID(uint32_t ID) const
{
    return IndexWhere(Roles, [&](const TRole &R) { return R.ID() == ID; });
}

uint32_t TRoleModel::RoleIDByTag(const std::string &Tag) const
{
    const TRole *R = GetRole(IndexOfRoleTag(Tag));
    return R ? R->ID() : 0;
}

std::string TRoleModel::RoleTagByID(uint32_t ID) const
{
    const TRole *R = GetRole(IndexOfRoleID(ID));
    return R ? R->Tag() : std::string();
}

int32_t TRoleModel::IndexOfGroupName(const std::string &Name) const
{
    return IndexWhere(Groups, [&](const TAccessGroup &G) { return G.Name() == Name; });
}

int32_t TRoleModel::IndexOfGroupID(uint32_t ID) const
{
    // 0 is what the lookups by name return for "not found", so ID 0 is never matched.
    if (ID == 0) return -1;
    return IndexWhere(Groups, [&](const TAccessGroup &G) { return G.ID() == ID; });
}

uint32_t TRoleModel::GroupIDByName(const std::string &Name) const
{
    const TAccessGroup *G = GetGroup(IndexOfGroupName(Name));
    return G ? G->ID() : 0;
}

int32_t TRoleModel::IndexOfObjTag(const std::string &Tag) const
{
    // An empty tag is never matched.
    if (Tag.empty()) return -1;
    return IndexWhere(AccessObjs, [&](const TAccessObj &O) { return O.Tag() == Tag; });
}

int32_t TRoleModel::IndexOfObjID(uint32_t ID) const
{
    if (ID == 0) return -1;
    return IndexWhere(AccessObjs, [&](const TAccessObj &O) { return O.ID() == ID; });
}

uint32_t TRoleModel::ObjIDByTag(const std::string &Tag) const
{
    const TAccessObj *O = GetAccessObj(IndexOfObjTag(Tag));
    return O ? O->ID() : 0;
}

uint32_t TRoleModel::AddRole(const std::string &Tag, const std::string &Descr, TRoleType RoleType)
{
    // For an existing tag, only the role type changes; Descr is ignored and the old ID is
    // returned.
    if (TRole *Existing = GetRole(IndexOfRoleTag(Tag))) {
        Existing->SetRoleType(RoleType);
        return Existing->ID();
    }
    // IDs go one above the highest seen: with loaded IDs 3 and 7 the next role gets 8. A deleted
    // role's ID is not handed out again until Clear resets the counter.
    ++FLastRoleID;
    Roles.push_back(std::make_unique<TRole>(Tag, Descr, FLastRoleID, RoleType));
    return FLastRoleID;
}

bool TRoleModel::DeleteRole(int32_t Index)
{
    const TRole *R = GetRole(Index);
    // Only roles whose IsUser is true can be deleted; any other role, or a bad index, gives false.
    if (!R || !R->IsUser()) return false;
    Roles.erase(Roles.begin() + Index);
    return true;
}

bool TRoleModel::DeleteRoleByTag(const std::string &Tag) { return DeleteRole(IndexOfRoleTag(Tag)); }

uint32_t TRoleModel::AddGroup(const std::string &Name, const std::string &Descr)
{
    // An existing name returns its ID and keeps its old description.
    if (const TAccessGroup *Existing = GetGroup(IndexOfGroupName(Name))) return Existing->ID();
    ++FLastGroupID;
    Groups.push_back(std::make_unique<TAccessGroup>(Name, FLastGroupID, Descr));
    return FLastGroupID;
}

uint32_t TRoleModel::AddAccessObj(const std::string &Tag, const std::string &Descr, const std::string &GroupName)
{
    // Objects go into the group named by GroupName. When no group has that name, they go into the
    // first group, which must have an empty name, or the call raises. An existing object is taken
    // out of its old group's members and its description and group ID are replaced. It is added to
    // the members of a new group only when that group was found by name.
    const int32_t ObjIndex = IndexOfObjTag(Tag);
    TAccessGroup *NamedGroup = GetGroup(IndexOfGroupName(GroupName));
    uint32_t GroupID;
    if (NamedGroup) {
        GroupID = NamedGroup->ID();
    } else {
        if (Groups.empty() || !Groups.front()->Name().empty())
            throw EAccessError("Ошибка: не найдена базовая группа объектов доступа");
        GroupID = Groups.front()->ID();
    }
    TAccessObj *Obj = GetAccessObj(ObjIndex);
    if (!Obj) {
        ++FLastObjID;
        AccessObjs.push_back(std::make_unique<TAccessObj>(Tag, FLastObjID, Descr, GroupID));
        return FLastObjID;
    }
    if (TAccessGroup *OldGroup = GetGroup(IndexOfGroupID(Obj->GroupID()))) OldGroup->RemoveMember(ObjIndex);
    if (NamedGroup) NamedGroup->AddMember(ObjIndex);
    Obj->SetDescr(Descr);
    Obj->SetGroupID(GroupID);
    return Obj->ID();
}

bool TRoleModel::GrantAccess(uint32_t ObjID, uint32_t RoleID)
{
    TRole *R = GetRole(IndexOfRoleID(RoleID));
    // Gives false when the role or the object is unknown, otherwise what the role's AddAccess
    // returns.
    if (!R || IndexOfObjID(ObjID) < 0) return false;
    return R->AddAccess(ObjID);
}

bool TRoleModel::GrantAccessByTag(const std::string &ObjTag, const std::string &RoleTag)
{
    // Unknown tags turn into ID 0, and no object has index 0, so such a grant is refused.
    return GrantAccess(ObjIDByTag(ObjTag), RoleIDByTag(RoleTag));
}

void TRoleModel::RevokeAccess(uint32_t ObjID, uint32_t RoleID)
{
    TRole *R = GetRole(IndexOfRoleID(RoleID));
    // Object ID 0, the result of an unknown tag, removes nothing.
    if (R && ObjID != 0) R->RemoveAccess(ObjID);
}

void TRoleModel::RevokeAccessByTag(const std::string &ObjTag, const std::string &RoleTag)
{
    RevokeAccess(ObjIDByTag(ObjTag), RoleIDByTag(RoleTag));
}

bool TRoleModel::RoleHasAccess(const std::string &ObjTag, uint32_t RoleID) const
{
    const uint32_t ObjID = ObjIDByTag(ObjTag);
    const TRole *R = GetRole(IndexOfRoleID(RoleID));
    // A tag that names no object gives ID 0 and so false.
    return ObjID != 0 && R && R->HasAccess(ObjID);
}

bool TRoleModel::RoleHasAccessByID(uint32_t ObjID, uint32_t RoleID) const
{
    const TAccessObj *O = GetAccessObj(IndexOfObjID(ObjID));
    // Goes through the object's tag, so an ID with no object gives false.
    return O && RoleHasAccess(O->Tag(), RoleID);
}

bool TRoleModel::RoleHasAccessByTags(const std::string &ObjTag, const std::string &RoleTag) const
{
    return RoleHasAccess(ObjTag, RoleIDByTag(RoleTag));
}

bool TRoleModel::IsSysUserRole(uint32_t RoleID) const
{
    const TRole *R = GetRole(IndexOfRoleID(RoleID));
    return R && R->IsSysUser();
}

bool TRoleModel::IsAdminRole(uint32_t RoleID) const
{
    const TRole *R = GetRole(IndexOfRoleID(RoleID));
    return R && R->IsAdmin();
}

void TRoleModel::Clear()
{
    // Each ID counter is reset with its list, so IDs start again at 1.
    Roles.clear();
    FLastRoleID = 0;
    Groups.clear();
    FLastGroupID = 0;
    AccessObjs.clear();
    FLastObjID = 0;
}

std::string TRoleModel::FileCheckValue(const std::string &) { return {}; }

bool TRoleModel::CompleteSet() const
{
    // The set is complete only when all five files exist.
    for (const char *Name : {RolesFileName, GroupsFileName, AccessObjsFileName, RulesFileName, RolesCheckFileName})
        if (!FileExists(PathOf(Name))) return false;
    return true;
}

bool TRoleModel::CheckIntegrity() const
{
    // Files of a set whose writing was cut short are no set: the model starts
    // as for a new database and writes the set whole.
    if (!CompleteSet()) return true;
    const std::vector<std::string> Lines = ReadTextLines(PathOf(RolesCheckFileName));
    const char *const Checked[] = {RolesFileName, AccessObjsFileName, GroupsFileName, RulesFileName};
    for (size_t I = 0; I < 4; ++I) {
        const std::string Line = I < Lines.size() ? Lines[I] : std::string();
        if (Line != FileCheckValue(Checked[I])) return false;
    }
    return true;
}

void TRoleModel::LoadRoles()
{
    ForEachRecord(PathOf(RolesFileName), RoleRecSize, [&](const uint8_t *Data) {
        const TRoleRec Rec = RoleRecFromBytes(Data);
        auto Role = std::make_unique<TRole>(Rec.Tag, Rec.Descr, Rec.ID, Rec.RoleType);
        // The blocked flag is not a constructor argument and is set afterwards.
        Role->SetBlocked(Rec.Blocked);
        Roles.push_back(std::move(Role));
        if (Rec.ID > FLastRoleID) FLastRoleID = Rec.ID;
    });
}

void TRoleModel::LoadGroups()
{
    ForEachRecord(PathOf(GroupsFileName), AccessGroupRecSize, [&](const uint8_t *Data) {
        const TAccessGroupRec Rec = AccessGroupRecFromBytes(Data);
        Groups.push_back(std::make_unique<TAccessGroup>(Rec.Name, Rec.ID, Rec.Descr));
        if (Rec.ID > FLastGroupID) FLastGroupID = Rec.ID;
    });
}

void TRoleModel::LoadObjs()
{
    ForEachRecord(PathOf(AccessObjsFileName), AccessObjRecSize, [&](const uint8_t *Data) {
        const TAccessObjRec Rec = AccessObjRecFromBytes(Data);
        AccessObjs.push_back(std::make_unique<TAccessObj>(Rec.Tag, Rec.ID, Rec.Descr, Rec.GroupID));
        if (Rec.ID > FLastObjID) FLastObjID = Rec.ID;
    });
}

void TRoleModel::LoadRules()
{
    // GrantAccess accepts a rule only when its role and its object already exist. Load therefore
    // reads rules last, and a rule naming an absent role or object is dropped.
    ForEachRecord(PathOf(RulesFileName), AccessRuleRecSize, [&](const uint8_t *Data) {
        const TAccessRuleRec Rec = AccessRuleRecFromBytes(Data);
        GrantAccess(Rec.ObjID, Rec.RoleID);
    });
}

void TRoleModel::Load()
{
    // When nothing is loaded, FStored stays empty and differs from any FileContents. The first
    // Commit then writes the whole set.
    if (!FIntegrityOK || !CompleteSet()) return;
    LoadRoles();
    LoadGroups();
    LoadObjs();
    LoadRules();
    // FStored is rebuilt from the loaded objects, not copied from the raw files, so Commit
    // compares two encodings made the same way.
    FStored = FileContents();
}

TRoleModel::TFileContents TRoleModel::FileContents() const
{
    TBytes Objs;
    for (const auto &O : AccessObjs) Append(Objs, AccessObjRecToBytes(O->Rec()));
    TBytes Grps;
    for (const auto &G : Groups) Append(Grps, AccessGroupRecToBytes(G->Rec()));
    TBytes Rols, Rules;
    for (const auto &R : Roles) {
        Append(Rols, RoleRecToBytes(R->Rec()));
        // The rules file holds each role's rights in role order, one after another.
        for (int32_t I = 0; I < R->RightCount(); ++I) Append(Rules, AccessRuleRecToBytes(R->RightRec(I)));
    }
    std::string Check;
    for (const char *Name : {RolesFileName, AccessObjsFileName, GroupsFileName, RulesFileName})
        Check += FileCheckValue(Name) + "\n";
    return {{AccessObjsFileName, Objs},
            {GroupsFileName, Grps},
            {RolesFileName, Rols},
            {RulesFileName, Rules},
            {RolesCheckFileName, TBytes(Check.begin(), Check.end())}};
}

void TRoleModel::Save()
{
    // The folder is created before any file is written into it.
    if (!DirectoryExists(FDataDir)) ForceDirectories(FDataDir);
    TFileContents Contents = FileContents();
    for (const auto &[Name, Bytes] : Contents) WriteFileAtomic(PathOf(Name), Bytes);
    // FStored is replaced only after every file was written. If a write raises, FStored still
    // differs, and the next Commit tries again.
    FStored = std::move(Contents);
}
