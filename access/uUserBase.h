#pragma once
// The user database of the running program: the accounts with the login state,
// the password policy and the role model, read from the data folder when it is
// made and written whenever this copy of the program changes them. Several
// copies may share the folder: each change is made under the folder's lock to
// the files as they are then, so that no copy undoes another's. It names the
// logged-in user on a label of the main window and opens the access-control
// windows, both reached through the small interfaces below, which the window
// layers fill.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "uPswdPolicy.h"
#include "uRoleModel.h"
#include "uUserBaseTypes.h"

class TUserBase;
class TDataFolderLock;

// The modes of the login dialog and of the password dialog.
enum class TFormAuthMode { cfmLoginUser, cfmLoginAdmin, cfmChange };
enum class TFormChngPswdMode { cfmReset, cfmChange };

// The main window's control that names the logged-in user.
class TLoginControl {
public:
    virtual ~TLoginControl() = default;
    virtual void SetCaption(const std::string &Caption) = 0;
    // A click on the control runs Handler; an empty one detaches it.
    virtual void SetOnClick(std::function<void()> Handler) = 0;
    // The control's lower left corner in screen coordinates.
    virtual void ScreenBottomLeft(int &X, int &Y) const = 0;
};

// The access-control windows, made for one user base when it is created and
// freed with it. Each call shows a window and returns when it has closed.
class TAccessWindows {
public:
    virtual ~TAccessWindows() = default;
    // The login dialog in Mode.
    virtual void ShowLogin(TFormAuthMode Mode) = 0;
    // The user menu at the screen point X, Y; its items run the user base's
    // OnMenuChangeUser, OnMenuChangePassword and OnMenuLogout.
    virtual void PopupUserMenu(int X, int Y) = 0;
    // The password dialog for the account at Index; true when a password was saved.
    virtual bool ShowChangePassword(int32_t Index, TFormChngPswdMode Mode) = 0;
    // The administration panel for the administrator or system user logged in.
    virtual void ShowAdminPanel() = 0;
};

// What makes the windows of a user base; while none is installed a user base
// has no windows and its label's click shows nothing.
using TAccessWindowsMaker = std::function<std::unique_ptr<TAccessWindows>(TUserBase &Base)>;
void SetAccessWindowsMaker(TAccessWindowsMaker Maker);

// The data folder of the user base: "data/" beside the program, unless a test
// chose another (an empty text brings the program's own back).
std::string UserDataDir();
void SetUserDataDir(const std::string &Dir);

// The initial passwords of the built-in accounts when "udbconfig.ini" names none.
extern const char *const DefOperatorPassword; // "5870"
extern const char *const DefEngineerPassword; // "6095"

class TUserBase {
public:
    // Makes the windows, reads the files of the data folder and takes over
    // ALoginControl (which may be none). A file that cannot be read raises out
    // of here, so no user base exists that could write over it.
    explicit TUserBase(TLoginControl *ALoginControl);
    // Writes what this copy changed and could not write before: every such
    // file is attempted, and each that fails is named to the user. Every
    // change is written when it is made, so that a crash loses none of them;
    // a file this copy did not change is left as another copy may have left it.
    ~TUserBase();
    TUserBase(const TUserBase &) = delete;
    TUserBase &operator=(const TUserBase &) = delete;

    // ---- Accounts
    int32_t UserCount() const { return static_cast<int32_t>(Users.size()); }
    TUser *UserAt(int32_t Index) const;
    TUser *CurrentUser() const { return UserAt(CurUser); }
    std::string LastUserLogin() const;
    int32_t IndexOfLogin(const std::string &Login) const;
    TUser *UserByLogin(const std::string &Login) const { return UserAt(IndexOfLogin(Login)); }
    std::string UniqueLogin(const std::string &Login) const;
    bool AddUserByRoleID(const std::string &Login, const std::string &Password, const std::string &Comment,
                         uint32_t RoleID, int32_t &Index);
    bool AddUserByRoleID(const std::string &Login, const std::string &Password, const std::string &Comment,
                         uint32_t RoleID);
    bool AddUser(const std::string &Login, const std::string &Password, const std::string &Comment,
                 const std::string &RoleTag, int32_t &Index);
    bool AddUser(const std::string &Login, const std::string &Password, const std::string &Comment,
                 const std::string &RoleTag);
    // CurUser and LastUser keep naming the same accounts; -1 when theirs goes.
    // False when the deletion could not be saved: the account stays.
    bool DeleteUser(int32_t Index);
    // Drops the account made at Index whose making could not be saved.
    void ForgetUnsavedAccount(int32_t Index);
    // False for an index outside the list, a password from the history, or a
    // password that could not be saved (which then does not hold).
    bool ChangePassword(int32_t Index, const std::string &Password);
    bool ResetPassword(int32_t Index, const std::string &Password);
    // The account must change its password before the policy's temporary-password
    // lifetime has passed, as after a reset.
    void StartActivation(int32_t Index);
    // Checks the current password of the account at Index (taken as a login
    // takes it) as a login checks it, so that it cannot be guessed at more
    // freely: a wrong one counts as a failed login and can start the temporary
    // block. curPswdFail for a wrong password; curTempBlocked while the account
    // is temporarily blocked, whatever the password, and the account is then
    // logged out if it is the logged-in one; curLoginFail for an index outside
    // the list; any other result means the password is right.
    TCheckUserResult CheckCurrentPassword(int32_t Index, const std::string &Password);
    void ClearUsers();
    bool IsAdmin(int32_t Index) const;
    bool IsSysUser(int32_t Index) const;

    // ---- Login state
    TCheckUserResult Login(const std::string &Login, const std::string &Password);
    void Logout();
    void SetLastUser(int32_t Index);
    void AfterLogin();
    void ShowLogin();
    void SetLoginControl(TLoginControl *Control);
    void UpdateCaption();
    void LoginControlClick();
    void OnMenuChangeUser();
    void OnMenuChangePassword();
    void OnMenuLogout();
    int32_t CurUserIndex() const { return CurUser; }
    int32_t LastUserIndex() const { return LastUser; }

    bool CurrentUserHasAccess(const std::string &ObjTag) const;
    bool CurrentUserRoleIn(const std::vector<uint32_t> &RoleIDs) const;
    bool CurrentUserHasRole(const std::string &RoleTag) const;
    bool CurrentUserIndexIn(const std::vector<int32_t> &Indexes) const;
    bool IsCurrentLogin(const std::string &Login) const;

    // ---- Roles, access objects and groups
    uint32_t AddRoleOfType(const std::string &Tag, const std::string &Descr, TRoleType RoleType);
    uint32_t AddUserRole(const std::string &Tag, const std::string &Descr) { return AddRoleOfType(Tag, Descr, rotUser); }
    uint32_t AddAdminRole(const std::string &Tag, const std::string &Descr) { return AddRoleOfType(Tag, Descr, rotAdmin); }
    uint32_t AddSysUserRole(const std::string &Tag, const std::string &Descr)
    {
        return AddRoleOfType(Tag, Descr, rotSysUser);
    }
    int32_t RoleCount() const { return FRoleModel->RoleCount(); }
    TRole *RoleAt(int32_t Index) const { return FRoleModel->GetRole(Index); }
    std::string RoleTagByID(uint32_t ID) const { return FRoleModel->RoleTagByID(ID); }
    int32_t GroupCount() const { return FRoleModel->GroupCount(); }
    TAccessGroup *GroupAt(int32_t Index) const { return FRoleModel->GetGroup(Index); }
    int32_t AccessObjCount() const { return FRoleModel->ObjCount(); }
    TAccessObj *AccessObjAt(int32_t Index) const { return FRoleModel->GetAccessObj(Index); }
    uint32_t AddGroup(const std::string &Name, const std::string &Descr);
    uint32_t AddAccessObj(const std::string &Tag, const std::string &Descr, const std::string &GroupName);
    void GrantAccess(const std::string &ObjTag, const std::string &RoleTag);
    bool GrantAccessByID(uint32_t ObjID, uint32_t RoleID);
    void RevokeAccess(const std::string &ObjTag, const std::string &RoleTag);
    // The accounts of the role move to the role tagged NewTag, or are deleted
    // when it names no other role; then the role model deletes the role. A role
    // that is not ordinary is not deleted and its accounts stay as they are.
    bool DeleteRole(const std::string &Tag, const std::string &NewTag);
    bool DeleteRoleAt(int32_t Index, const std::string &NewTag);
    // The same with the new role given by its ID, 0 to delete the accounts; an
    // ID of no other role deletes nothing and gives false.
    bool DeleteRoleAtMovingTo(int32_t Index, uint32_t NewRoleID);

    TPswdPolicy &Policy() const { return *FPolicy; }
    TRoleModel &RoleModel() const { return *FRoleModel; }

    // ---- Files and settings
    // Write the accounts (with "udbh"), the policy or the role files now, for
    // a change made to them directly. The accounts are written as the file
    // holds them now with this copy's changes applied. False when the file
    // could not be written: the user has been told that the change was not
    // saved, and it is written again with the next change or at exit (true
    // while a TOneWrite holds the write back). Files that failed to load are
    // never written.
    bool WriteAccounts();
    bool WritePolicy();
    bool WriteRoles();
    // Takes what other copies of the program have written to the files since
    // this one last read them, keeping this copy's changes not yet written.
    // The logged-in user stays so while his account is there and not blocked.
    void RereadChanged();
    // The account as it was before a change that was not saved: the change
    // is taken back, except what blocks the account or counts wrong passwords.
    void TakeBack(int32_t Index, const TUserRecord &Before);
    // While one lives, the writes above are held back; when the last ends,
    // each file they asked for is written once. An action of several steps
    // (an account made with its choices, the registrations of the start)
    // thus reaches the disk only in its final state.
    class TOneWrite {
    public:
        explicit TOneWrite(TUserBase &ABase) : Base(ABase) { ++Base.FHeldWrites; }
        ~TOneWrite() { Finish(); }
        TOneWrite(const TOneWrite &) = delete;
        TOneWrite &operator=(const TOneWrite &) = delete;
        // Ends the hold now; false when a file it wrote failed (the user has
        // been told). Only the outermost hold writes.
        bool Finish();

    private:
        TUserBase &Base;
        bool Finished = false;
    };
    // The accounts file was missing when the user base was created: a new user
    // database, the only one that gets the built-in accounts.
    bool StartedWithoutAccountsFile() const { return FStartedWithoutAccountsFile; }
    const std::string &DataDir() const { return FDataDir; }
    const std::string &UserDir() const { return FUserDir; }
    // The built-in accounts' initial passwords of "udbconfig.ini".
    const std::string &OperatorPassword() const { return FOperatorPassword; }
    const std::string &EngineerPassword() const { return FEngineerPassword; }
    void Load(const std::string &Path);
    void Save(const std::string &Path);
    void SaveHashFile();
    void LoadConfig();
    void SaveConfig();
    void SaveUsers() { Save(FUserDir + "udb"); }
    void SaveUser(int32_t Index);
    void SetDataDir(const std::string &Dir);
    void Reset();
    // The check value of "udb" that "udbh" holds.
    static std::string HashStub() { return {}; }

private:
    void AddDefaultRoles();
    void MoveAccountsOfRole(uint32_t Old, uint32_t New);
    // DeleteUser and ChangePassword without writing the accounts.
    void RemoveUser(int32_t Index);
    bool SetNewPassword(int32_t Index, const std::string &Password);
    // One password check of U as a login makes it, counting a wrong password
    // against the policy's limit; the login and the current-password check share it.
    TCheckUserResult CheckAccount(TUser &U, const std::string &Login, const std::string &Password);
    // How long wrong passwords block U: the policy's time, at most a day for
    // an administrator.
    int64_t TempBlockSecFor(const TUser &U) const;
    void ShowWindowsLogin(TFormAuthMode Mode);
    void SaveAllAtExit();

    // ---- Sharing the files with other copies
    // One account as this copy merges it with the accounts file.
    struct TMergedAccount {
        TBytes Bytes;
        TUser *Account = nullptr; // the account in memory it is, none for another copy's new one
        int32_t FileIndex = -1;   // its record in the file, -1 for this copy's new one
    };
    // The accounts of the file (Records, in file order) with this copy's
    // changes since it last read or wrote it applied.
    std::vector<TMergedAccount> MergeWith(const std::vector<TBytes> &Records) const;
    // The accounts file's records as it is now; the records last seen when it is missing.
    std::vector<TBytes> RecordsOnDisk(const std::string &Path, TBytes &FileBytes) const;
    // Memory holds what a write or a read left on disk.
    void RememberStored();
    // An account was changed, made or deleted here since the file was last read or written.
    bool AccountsUnsaved() const;
    void AdoptAccounts(std::vector<TMergedAccount> Merged, const std::vector<TBytes> &Records);
    // The folder's lock, taken again by the same copy without waiting.
    class TLockHold;
    friend class TLockHold;
    // The lock when it can be had at once or soon, else none.
    std::unique_ptr<TLockHold> TryLock();

    // Made first and freed last, so that the windows outlive every call on them.
    std::unique_ptr<TAccessWindows> Windows;
    std::vector<std::unique_ptr<TUser>> Users;
    TLoginControl *LoginControl = nullptr;
    std::string FDataDir;
    std::unique_ptr<TRoleModel> FRoleModel;
    int32_t CurUser = -1;
    int32_t LastUser = -1;
    std::string FUserDir;
    std::unique_ptr<TPswdPolicy> FPolicy;
    std::string FOperatorPassword = DefOperatorPassword;
    std::string FEngineerPassword = DefEngineerPassword;
    bool FLoadFailed = false;
    bool FStartedWithoutAccountsFile = false;
    // The writes held back by TOneWrite, and the files they asked for.
    int FHeldWrites = 0;
    bool FAccountsDue = false, FRolesDue = false, FPolicyDue = false;
    // The accounts file's records as this copy last read or wrote them, and
    // which of those records each account in memory is; the file as memory
    // knows it, which a file another copy changed since differs from; and
    // whether the file last read held records that are not kept.
    std::vector<TBytes> FStoredRecords;
    std::map<const TUser *, size_t> FStoredIndexOf;
    TBytes FStoredFile;
    bool FUntidyFile = false;
    // The folder's lock while this copy holds it, and how many hold it.
    int FLockDepth = 0;
    std::unique_ptr<TDataFolderLock> FLock;
};
