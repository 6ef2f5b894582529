/*
 * Wraps the single global TUserBase in plain routines for the rest of the program. Base() raises
 * when no user base exists. Each routine that checks texts calls Base() first, so a missing base
 * is reported before a text fault. The checks raise for tags and descriptions longer than the
 * record fields, in UTF-8 bytes, instead of letting them be cut. The routines then pass on to the
 * matching TUserBase method.
 */
#include "uAppAuth.h"

#include "uTextHelpers.h"

TUserBase *UserBase = nullptr;

namespace {

TUserBase &Base()
{
    if (!UserBase) throw EAccessError("База пользователей не создана! Контроль доступа не возможен.");
    return *UserBase;
}

void CheckDescr(const std::string &Descr)
{
    // The limit counts bytes, not characters: a Cyrillic letter takes two UTF-8 bytes, so only
    // half as many such letters fit.
    if (Descr.size() > MaxDescrBytes)
        throw EAccessError("Длина описания не должна превышать " + IntToText(static_cast<int32_t>(MaxDescrBytes)));
}

void CheckTagAndDescr(const std::string &Tag, const std::string &Descr)
{
    if (Tag.size() > MaxTagBytes)
        throw EAccessError("Длина тэга не должна превышать " + IntToText(static_cast<int32_t>(MaxTagBytes)));
    CheckDescr(Descr);
}

} // namespace

void CreateUserBase(TLoginControl *ALoginControl)
{
    // A second call keeps the existing base and ignores the new login control.
    if (!UserBase) UserBase = new TUserBase(ALoginControl);
}

void FreeUserBase()
{
    // Deleting null does nothing, so a second call only sets null again.
    delete UserBase;
    UserBase = nullptr;
}

uint32_t AddRole(const std::string &Tag, const std::string &Descr)
{
    TUserBase &B = Base();
    CheckTagAndDescr(Tag, Descr);
    return B.AddUserRole(Tag, Descr);
}

int32_t AddUser(const std::string &Login, const std::string &Password, const std::string &Comment,
                const std::string &RoleTag)
{
    TUserBase &B = Base();
    CheckDescr(Comment);
    // Index starts at -1 and the base fills it in through its reference parameter.
    int32_t Index = -1;
    B.AddUser(Login, Password, Comment, RoleTag, Index);
    return Index;
}

int32_t AddUserByRoleID(const std::string &Login, const std::string &Password, const std::string &Comment,
                        uint32_t RoleID)
{
    TUserBase &B = Base();
    CheckDescr(Comment);
    int32_t Index = -1;
    B.AddUserByRoleID(Login, Password, Comment, RoleID, Index);
    return Index;
}

int32_t AddBuiltInUser(const std::string &Login, const std::string &Password, const std::string &Comment,
                       const std::string &RoleTag)
{
    TUserBase &B = Base();
    // Both paths check the comment, so an over-long one raises whether the base is new or not.
    if (B.StartedWithoutAccountsFile()) return AddUser(Login, Password, Comment, RoleTag);
    CheckDescr(Comment);
    return B.IndexOfLogin(StoredLogin(Login));
}

int32_t AddSysUser(const std::string &Login, const std::string &Password, const std::string &Comment)
{
    // The role is chosen by its tag, so this returns -1 when no role has the tag "SysUser".
    return AddUser(Login, Password, Comment, "SysUser");
}

int32_t AddAdministrator(const std::string &Login, const std::string &Password, const std::string &Comment)
{
    return AddUser(Login, Password, Comment, "Administrator");
}

void SetLastUser(int32_t Index) { Base().SetLastUser(Index); }

void AddAccessGroup(const std::string &Name, const std::string &Descr)
{
    TUserBase &B = Base();
    CheckTagAndDescr(Name, Descr);
    B.AddGroup(Name, Descr);
}

void AddAccessObj(const std::string &Tag, const std::string &Descr, const std::string &GroupName)
{
    // No length check here; the TAccessObj constructor cuts the tag and description to the field
    // sizes.
    Base().AddAccessObj(Tag, Descr, GroupName);
}

void GrantAccess(const std::string &ObjTag, const std::string &RoleTag) { Base().GrantAccess(ObjTag, RoleTag); }

bool GrantAccessByID(uint32_t ObjID, uint32_t RoleID) { return Base().GrantAccessByID(ObjID, RoleID); }

void ShowLogin() { Base().ShowLogin(); }

bool HasAccess(const std::string &ObjTag) { return Base().CurrentUserHasAccess(ObjTag); }

// Each negation raises in the same way as the check it wraps when no user base exists.
bool NoAccess(const std::string &ObjTag) { return !HasAccess(ObjTag); }

bool HasRole(const std::vector<uint32_t> &RoleIDs) { return Base().CurrentUserRoleIn(RoleIDs); }

bool NotHasRole(const std::vector<uint32_t> &RoleIDs) { return !HasRole(RoleIDs); }

bool IsCurrentUser(const std::vector<int32_t> &Indexes) { return Base().CurrentUserIndexIn(Indexes); }

bool IsNotCurrentUser(const std::vector<int32_t> &Indexes) { return !IsCurrentUser(Indexes); }

std::string OperatorPassword() { return Base().OperatorPassword(); }

std::string EngineerPassword() { return Base().EngineerPassword(); }
