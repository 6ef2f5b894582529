#pragma once
// The access-control interface of the rest of the program: the one user base
// and plain routines that create and free it, register roles and accounts and
// ask about the logged-in user. Every routine but CreateUserBase and
// FreeUserBase raises while the user base does not exist; those that register
// texts refuse the ones that would not fit their record fields.
#include <cstdint>
#include <string>
#include <vector>

#include "uUserBase.h"

extern TUserBase *UserBase;

// The longest tag (role tag or group name) and description, in bytes of UTF-8:
// what the record fields hold, so that nothing registered is cut.
constexpr size_t MaxTagBytes = TagCapacity;
constexpr size_t MaxDescrBytes = DescrCapacity;
static_assert(CommentCapacity == MaxDescrBytes, "an account comment is checked as a description");

// Makes the user base unless it exists; a file that cannot be read raises and
// leaves it none.
void CreateUserBase(TLoginControl *ALoginControl);
// Frees the user base, which writes its files; nothing without one.
void FreeUserBase();

// The ID of a new ordinary role, or of the existing one with Tag, made ordinary again.
uint32_t AddRole(const std::string &Tag, const std::string &Descr);
// The index of the new account; of the existing one with the login (in any
// Latin case), which stays unchanged; -1 for a role tag that no role has.
int32_t AddUser(const std::string &Login, const std::string &Password, const std::string &Comment,
                const std::string &RoleTag);
int32_t AddUserByRoleID(const std::string &Login, const std::string &Password, const std::string &Comment,
                        uint32_t RoleID);
// A built-in account of the program: AddUser into a new user database (one
// that started without an accounts file); otherwise only the index of the
// account with the login, -1 when there is none, so that a built-in account an
// administrator deleted does not come back with its initial password.
int32_t AddBuiltInUser(const std::string &Login, const std::string &Password, const std::string &Comment,
                       const std::string &RoleTag);
int32_t AddSysUser(const std::string &Login, const std::string &Password, const std::string &Comment);
int32_t AddAdministrator(const std::string &Login, const std::string &Password, const std::string &Comment);
// The login dialog will offer this account's login; nobody is logged in by it.
void SetLastUser(int32_t Index);
void AddAccessGroup(const std::string &Name, const std::string &Descr);
void AddAccessObj(const std::string &Tag, const std::string &Descr, const std::string &GroupName);
void GrantAccess(const std::string &ObjTag, const std::string &RoleTag);
bool GrantAccessByID(uint32_t ObjID, uint32_t RoleID);
// The login dialog, then the administration panel for an administrator, then the label.
void ShowLogin();
bool HasAccess(const std::string &ObjTag);
bool NoAccess(const std::string &ObjTag);
bool HasRole(const std::vector<uint32_t> &RoleIDs);
bool NotHasRole(const std::vector<uint32_t> &RoleIDs);
bool IsCurrentUser(const std::vector<int32_t> &Indexes);
bool IsNotCurrentUser(const std::vector<int32_t> &Indexes);
// The initial passwords of the built-in accounts "Operator" and "Engineer".
std::string OperatorPassword();
std::string EngineerPassword();
