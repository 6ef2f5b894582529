#pragma once
// The role model of the user database: roles, access objects, their groups and
// the grants, kept in "rols", "rolsao", "rolsgo", "rolsar" and the check-line
// file "rolsh" of the data folder.
//
// The five files are read only as a whole set; without all five there is no
// set, as in a new database, and the model writes one whole. A whole set that
// fails its check, or a file that fails to load, is never written over, so
// nothing the user has not seen is lost.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "uAccessObj.h"
#include "uUserRole.h"

class TRoleModel {
public:
    // Checks the file set and loads it; an invalid record or a read error raises
    // out of here, so no model exists that could write the files back.
    explicit TRoleModel(const std::string &Dir);
    // Writes the files as Close does when the owner has not closed the model;
    // a failure there can only be logged.
    ~TRoleModel();
    TRoleModel(const TRoleModel &) = delete;
    TRoleModel &operator=(const TRoleModel &) = delete;

    // Saves at exit, unless the stored set was not loaded; raises on write errors.
    void Close();
    // Writes the files now when the model differs from what they hold, unless
    // the stored set was not loaded or the model is closed; raises on write errors.
    void Commit();
    // Closes without saving: the owner failed to start, and files it could
    // not read are not written over.
    void Abandon() { FClosed = true; }
    // The model holds a change that its files do not (yet) hold.
    bool Unsaved() const { return FIntegrityOK && FileContents() != FStored; }
    // The files hold what this model last read or wrote: no other copy of
    // the program has changed them since.
    bool FilesAsLastSeen() const;

    const std::string &DataDir() const { return FDataDir; }
    void SetDataDir(const std::string &Dir) { FDataDir = Dir; }
    bool IntegrityOK() const { return FIntegrityOK; }
    uint32_t LastRoleID() const { return FLastRoleID; }
    uint32_t LastObjID() const { return FLastObjID; }
    uint32_t LastGroupID() const { return FLastGroupID; }

    int32_t RoleCount() const { return static_cast<int32_t>(Roles.size()); }
    int32_t GroupCount() const { return static_cast<int32_t>(Groups.size()); }
    int32_t ObjCount() const { return static_cast<int32_t>(AccessObjs.size()); }
    TRole *GetRole(int32_t I) const;
    TAccessGroup *GetGroup(int32_t I) const;
    TAccessObj *GetAccessObj(int32_t I) const;

    int32_t IndexOfRoleTag(const std::string &Tag) const;
    int32_t IndexOfRoleID(uint32_t ID) const;
    uint32_t RoleIDByTag(const std::string &Tag) const;
    std::string RoleTagByID(uint32_t ID) const;
    int32_t IndexOfGroupName(const std::string &Name) const;
    int32_t IndexOfGroupID(uint32_t ID) const;
    uint32_t GroupIDByName(const std::string &Name) const;
    int32_t IndexOfObjTag(const std::string &Tag) const;
    int32_t IndexOfObjID(uint32_t ID) const;
    uint32_t ObjIDByTag(const std::string &Tag) const;

    uint32_t AddRole(const std::string &Tag, const std::string &Descr, TRoleType RoleType);
    bool DeleteRole(int32_t Index);
    bool DeleteRoleByTag(const std::string &Tag);
    uint32_t AddGroup(const std::string &Name, const std::string &Descr);
    uint32_t AddAccessObj(const std::string &Tag, const std::string &Descr, const std::string &GroupName);

    bool GrantAccess(uint32_t ObjID, uint32_t RoleID);
    bool GrantAccessByTag(const std::string &ObjTag, const std::string &RoleTag);
    void RevokeAccess(uint32_t ObjID, uint32_t RoleID);
    void RevokeAccessByTag(const std::string &ObjTag, const std::string &RoleTag);
    bool RoleHasAccess(const std::string &ObjTag, uint32_t RoleID) const;
    bool RoleHasAccessByID(uint32_t ObjID, uint32_t RoleID) const;
    bool RoleHasAccessByTags(const std::string &ObjTag, const std::string &RoleTag) const;
    bool IsSysUserRole(uint32_t RoleID) const;
    bool IsAdminRole(uint32_t RoleID) const;

    void ClearModel() { Clear(); }
    void Clear();
    bool CheckIntegrity() const;
    void Load();
    void Save();
    // The check value of a record file, as "rolsh" holds it.
    static std::string FileCheckValue(const std::string &FileName);

private:
    std::string PathOf(const char *Name) const { return FDataDir + Name; }
    // All five files are there.
    bool CompleteSet() const;
    void LoadRoles();
    void LoadGroups();
    void LoadObjs();
    void LoadRules();
    // The name and the contents of each file, in the order they are written.
    using TFileContents = std::vector<std::pair<const char *, TBytes>>;
    TFileContents FileContents() const;

    std::vector<std::unique_ptr<TRole>> Roles;
    std::vector<std::unique_ptr<TAccessObj>> AccessObjs;
    std::vector<std::unique_ptr<TAccessGroup>> Groups;
    uint32_t FLastRoleID = 0;
    uint32_t FLastObjID = 0;
    uint32_t FLastGroupID = 0;
    bool FIntegrityOK = false;
    bool FClosed = false;
    std::string FDataDir;
    // What the files hold as far as this model knows: as loaded or last written.
    TFileContents FStored;
};

// The names of the role files in the data folder.
extern const char *const RolesFileName;       // "rols"
extern const char *const AccessObjsFileName;  // "rolsao"
extern const char *const GroupsFileName;      // "rolsgo"
extern const char *const RulesFileName;       // "rolsar"
extern const char *const RolesCheckFileName;  // "rolsh"
