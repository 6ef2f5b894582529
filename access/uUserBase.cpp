#include "uUserBase.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "uConst.h"
#include "uDataFiles.h"

const char *const DefOperatorPassword = "5870";
const char *const DefEngineerPassword = "6095";

namespace {

TAccessWindowsMaker &WindowsMaker()
{
    static TAccessWindowsMaker Maker;
    return Maker;
}

std::string &DataDirOverride()
{
    static std::string Dir;
    return Dir;
}

const char *const AccountsFileName = "udb";
const char *const AccountsCheckFileName = "udbh";
const char *const ConfigFileName = "udbconfig.ini";

// Runs one file step; a failure is named to the user instead of ending the
// operation, so one file that cannot be written costs no other change.
template <class F> bool Attempt(F Step)
{
    try {
        Step();
        return true;
    } catch (const std::exception &E) {
        ReportFileError(NotSavedText(E));
        return false;
    }
}

std::string LoginOf(const TBytes &Record) { return UserRecordFromBytes(Record.data()).Login; }

// The whole records of an accounts file with a login, in file order.
std::vector<TBytes> RecordsOf(const TBytes &File)
{
    std::vector<TBytes> Records;
    for (size_t Pos = 0; Pos + UserRecordSize <= File.size(); Pos += UserRecordSize) {
        TBytes Record(File.begin() + static_cast<std::ptrdiff_t>(Pos),
                      File.begin() + static_cast<std::ptrdiff_t>(Pos + UserRecordSize));
        if (!LoginOf(Record).empty()) Records.push_back(std::move(Record));
    }
    return Records;
}

// Keeps Ref on the account it named when the account at Index is removed.
void FollowRemoval(int32_t &Ref, int32_t Index)
{
    if (Ref == Index)
        Ref = -1;
    else if (Ref > Index)
        --Ref;
}

} // namespace

void SetAccessWindowsMaker(TAccessWindowsMaker Maker) { WindowsMaker() = std::move(Maker); }

std::string UserDataDir() { return DataDirOverride().empty() ? ProgramDir() + "data/" : DataDirOverride(); }

void SetUserDataDir(const std::string &Dir) { DataDirOverride() = Dir; }

// ---- Sharing the files with other copies -------------------------------------------

class TUserBase::TLockHold {
public:
    // Raises when the lock cannot be had.
    explicit TLockHold(TUserBase &ABase) : Base(ABase)
    {
        if (Base.FLockDepth == 0) Base.FLock = std::make_unique<TDataFolderLock>(Base.FDataDir);
        ++Base.FLockDepth;
    }
    ~TLockHold()
    {
        if (--Base.FLockDepth == 0) Base.FLock.reset();
    }
    TLockHold(const TLockHold &) = delete;
    TLockHold &operator=(const TLockHold &) = delete;

private:
    TUserBase &Base;
};

std::vector<TBytes> TUserBase::RecordsOnDisk(const std::string &Path, TBytes &FileBytes) const
{
    // A file that is gone was not emptied by another copy, which writes an
    // empty one: the accounts last seen are taken as still there.
    if (!FileExists(Path)) {
        FileBytes = FStoredFile;
        return FStoredRecords;
    }
    FileBytes = ReadFileBytes(Path);
    return RecordsOf(FileBytes);
}

std::vector<TUserBase::TMergedAccount> TUserBase::MergeWith(const std::vector<TBytes> &Records) const
{
    // The records last seen are found again in the file by their logins.
    std::vector<int32_t> StoredOfRecord(Records.size(), -1);
    for (size_t S = 0; S < FStoredRecords.size(); ++S) {
        const std::string Login = LoginOf(FStoredRecords[S]);
        for (size_t R = 0; R < Records.size(); ++R)
            if (StoredOfRecord[R] == -1 && LoginOf(Records[R]) == Login) {
                StoredOfRecord[R] = static_cast<int32_t>(S);
                break;
            }
    }
    std::vector<TUser *> AccountOfStored(FStoredRecords.size(), nullptr);
    for (const auto &U : Users)
        if (const auto It = FStoredIndexOf.find(U.get()); It != FStoredIndexOf.end())
            AccountOfStored[It->second] = U.get();
    std::vector<TMergedAccount> Merged;
    for (size_t R = 0; R < Records.size(); ++R) {
        const int32_t S = StoredOfRecord[R];
        if (S == -1) {
            Merged.push_back({Records[R], nullptr, static_cast<int32_t>(R)}); // another copy's new account
            continue;
        }
        TUser *Account = AccountOfStored[static_cast<size_t>(S)];
        if (!Account) continue; // deleted here
        TBytes Mine = UserRecordToBytes(Account->GetRec());
        const bool ChangedHere = Mine != FStoredRecords[static_cast<size_t>(S)];
        Merged.push_back({ChangedHere ? std::move(Mine) : Records[R], Account, static_cast<int32_t>(R)});
    }
    // An account another copy deleted stays deleted, changed here or not;
    // one made here whose login another copy has made meanwhile gives way.
    for (const auto &U : Users) {
        if (FStoredIndexOf.count(U.get())) continue;
        const std::string Login = LowerAscii(U->GetLogin());
        const bool Taken = std::any_of(Merged.begin(), Merged.end(), [&](const TMergedAccount &M) {
            return M.Account != U.get() && LowerAscii(LoginOf(M.Bytes)) == Login;
        });
        if (!Taken) Merged.push_back({UserRecordToBytes(U->GetRec()), U.get(), -1});
    }
    return Merged;
}

bool TUserBase::AccountsUnsaved() const
{
    if (FUntidyFile || Users.size() != FStoredRecords.size()) return true;
    for (const auto &U : Users) {
        const auto It = FStoredIndexOf.find(U.get());
        if (It == FStoredIndexOf.end() || UserRecordToBytes(U->GetRec()) != FStoredRecords[It->second]) return true;
    }
    return false;
}

void TUserBase::RememberStored()
{
    FStoredRecords.clear();
    FStoredIndexOf.clear();
    for (const auto &U : Users) {
        FStoredIndexOf[U.get()] = FStoredRecords.size();
        FStoredRecords.push_back(UserRecordToBytes(U->GetRec()));
    }
}

void TUserBase::AdoptAccounts(std::vector<TMergedAccount> Merged, const std::vector<TBytes> &Records)
{
    TUser *const Current = CurrentUser();
    TUser *const Last = UserAt(LastUser);
    std::vector<std::unique_ptr<TUser>> Kept;
    std::map<const TUser *, size_t> IndexOf;
    for (TMergedAccount &M : Merged) {
        std::unique_ptr<TUser> U;
        for (auto &Old : Users)
            if (Old && Old.get() == M.Account) U = std::move(Old);
        if (!U) U = std::make_unique<TUser>();
        if (UserRecordToBytes(U->GetRec()) != M.Bytes) U->SetRec(UserRecordFromBytes(M.Bytes.data()));
        if (M.FileIndex != -1) IndexOf[U.get()] = static_cast<size_t>(M.FileIndex);
        Kept.push_back(std::move(U));
    }
    Users = std::move(Kept);
    FStoredRecords = Records;
    FStoredIndexOf = std::move(IndexOf);
    CurUser = LastUser = -1;
    for (int32_t I = 0; I < UserCount(); ++I) {
        if (Users[static_cast<size_t>(I)].get() == Current) CurUser = I;
        if (Users[static_cast<size_t>(I)].get() == Last) LastUser = I;
    }
    // Blocked in another copy, the user logged in here is so no longer.
    if (const TUser *U = CurrentUser(); U && (U->IsBlocked() || U->IsTempBlocked())) Logout();
}

std::unique_ptr<TUserBase::TLockHold> TUserBase::TryLock()
{
    // Without the lock the work goes on; its write takes the lock again, or says why not.
    try {
        return std::make_unique<TLockHold>(*this);
    } catch (const std::exception &) {
        return nullptr;
    }
}

void TUserBase::RereadChanged()
{
    try {
        if (!FLoadFailed) {
            TBytes File;
            const std::vector<TBytes> Records = RecordsOnDisk(FUserDir + AccountsFileName, File);
            if (File != FStoredFile) {
                AdoptAccounts(MergeWith(Records), Records);
                FStoredFile = std::move(File);
            }
        }
        FPolicy->Reread();
        if (!FRoleModel->Unsaved() && FRoleModel->IntegrityOK() && !FRoleModel->FilesAsLastSeen()) {
            auto Fresh = std::make_unique<TRoleModel>(FDataDir);
            if (Fresh->IntegrityOK()) {
                FRoleModel->Abandon();
                FRoleModel = std::move(Fresh);
            } else {
                Fresh->Abandon();
            }
        }
    } catch (const std::exception &E) {
        // What cannot be read now is worked on as last read; a write says why it fails.
        ReportFileError(std::string("Изменения базы пользователей, сделанные другой копией программы, не прочитаны: ") +
                        E.what());
    }
    UpdateCaption();
}

void TUserBase::TakeBack(int32_t Index, const TUserRecord &Before)
{
    TUser *U = UserAt(Index);
    if (!U) return;
    const TUserRecord Now = U->GetRec();
    TUserRecord Back = Before;
    if (Back.BlockedTime == 0) Back.BlockedTime = Now.BlockedTime;
    Back.TempBlockUntil = std::max(Back.TempBlockUntil, Now.TempBlockUntil);
    Back.FailCount = std::max(Back.FailCount, Now.FailCount);
    U->SetRec(Back);
    U->UpdateSecurityHash();
}

// ---- Creation and freeing -------------------------------------------------------

TUserBase::TUserBase(TLoginControl *ALoginControl)
{
    if (WindowsMaker()) Windows = WindowsMaker()(*this);
    FDataDir = UserDataDir();
    try {
        FPolicy = std::make_unique<TPswdPolicy>(FDataDir);
        FRoleModel = std::make_unique<TRoleModel>(FDataDir);
        LoadConfig();
        FStartedWithoutAccountsFile = !FileExists(FUserDir + AccountsFileName);
        Load(FUserDir + AccountsFileName);
    } catch (...) {
        if (FPolicy) FPolicy->Abandon();
        if (FRoleModel) FRoleModel->Abandon();
        throw;
    }
    Logout();
    SetLoginControl(ALoginControl);
    UpdateCaption();
    AddDefaultRoles();
}

TUserBase::~TUserBase()
{
    SaveAllAtExit();
    ClearUsers();
    SetLoginControl(nullptr);
}

void TUserBase::SaveAllAtExit()
{
    // Only what this copy changed and could not write yet: a file it did not
    // change may hold another copy's changes since.
    const bool AccountsDue = !FLoadFailed && AccountsUnsaved();
    if (AccountsDue) Attempt([this] { SaveUsers(); });
    if (FPolicy->Unsaved())
        Attempt([this] {
            const TLockHold Lock(*this);
            FPolicy->Close();
        });
    else
        FPolicy->Abandon();
    if (FRoleModel->Unsaved())
        Attempt([this] {
            const TLockHold Lock(*this);
            FRoleModel->Close();
        });
    FRoleModel->Abandon();
    // Files written before with a mode that let others read them are narrowed,
    // written or not.
    for (const std::string &Path : {FUserDir + AccountsFileName, FDataDir + AccountsCheckFileName,
                                    FPolicy->PolicyFile(), FPolicy->HashFile()})
        NarrowToOwner(Path);
    for (const char *Name : {RolesFileName, AccessObjsFileName, GroupsFileName, RulesFileName, RolesCheckFileName})
        NarrowToOwner(FDataDir + Name);
}

void TUserBase::AddDefaultRoles()
{
    // Registered at every start, so not written on their own: they reach the
    // files with the start's other registrations or the next role change.
    FRoleModel->AddRole("SysUser", "Роль для учетных записей системных пользователей", rotSysUser);
    FRoleModel->AddRole("Administrator", "Роль для учетных записей администраторов", rotAdmin);
    FRoleModel->AddGroup("", "Базовая группа объектов доступа");
}

// ---- Accounts -------------------------------------------------------------------

TUser *TUserBase::UserAt(int32_t Index) const
{
    return Index >= 0 && Index < UserCount() ? Users[static_cast<size_t>(Index)].get() : nullptr;
}

std::string TUserBase::LastUserLogin() const
{
    const TUser *U = UserAt(LastUser);
    return U ? U->GetLogin() : std::string();
}

int32_t TUserBase::IndexOfLogin(const std::string &Login) const
{
    const std::string Wanted = LowerAscii(Login);
    for (int32_t I = 0; I < UserCount(); ++I)
        if (LowerAscii(Users[static_cast<size_t>(I)]->GetLogin()) == Wanted) return I;
    return -1;
}

std::string TUserBase::UniqueLogin(const std::string &Login) const
{
    if (IndexOfLogin(Login) == -1) return Login;
    for (int32_t N = 1;; ++N)
        if (IndexOfLogin(Login + IntToText(N)) == -1) return Login + IntToText(N);
}

bool TUserBase::AddUserByRoleID(const std::string &Login, const std::string &Password, const std::string &Comment,
                                uint32_t RoleID, int32_t &Index)
{
    const std::string L = StoredLogin(Login), P = TrimControls(Password);
    Index = IndexOfLogin(L);
    if (Index != -1 || FRoleModel->IndexOfRoleID(RoleID) == -1) return false;
    Users.push_back(std::make_unique<TUser>(TUser::CreateAccount(L, P, Comment, static_cast<int32_t>(RoleID))));
    Index = UserCount() - 1;
    if (IsSysUser(Index)) Users.back()->SetUseAccExpired(false);
    Users.back()->UpdateSecurityHash();
    if (WriteAccounts()) return true;
    ForgetUnsavedAccount(Index);
    Index = -1;
    return false;
}

bool TUserBase::AddUserByRoleID(const std::string &Login, const std::string &Password, const std::string &Comment,
                                uint32_t RoleID)
{
    int32_t Index;
    return AddUserByRoleID(Login, Password, Comment, RoleID, Index);
}

bool TUserBase::AddUser(const std::string &Login, const std::string &Password, const std::string &Comment,
                        const std::string &RoleTag, int32_t &Index)
{
    return AddUserByRoleID(Login, Password, Comment, FRoleModel->RoleIDByTag(RoleTag), Index);
}

bool TUserBase::AddUser(const std::string &Login, const std::string &Password, const std::string &Comment,
                        const std::string &RoleTag)
{
    int32_t Index;
    return AddUser(Login, Password, Comment, RoleTag, Index);
}

bool TUserBase::DeleteUser(int32_t Index)
{
    if (!UserAt(Index)) return false;
    const int32_t Cur = CurUser, Last = LastUser;
    std::unique_ptr<TUser> Gone = std::move(Users[static_cast<size_t>(Index)]);
    Users.erase(Users.begin() + Index);
    FollowRemoval(CurUser, Index);
    FollowRemoval(LastUser, Index);
    if (WriteAccounts()) {
        FStoredIndexOf.erase(Gone.get());
        return true;
    }
    Users.insert(Users.begin() + Index, std::move(Gone));
    CurUser = Cur;
    LastUser = Last;
    return false;
}

void TUserBase::ForgetUnsavedAccount(int32_t Index)
{
    const TUser *U = UserAt(Index);
    if (U && !FStoredIndexOf.count(U)) RemoveUser(Index);
}

void TUserBase::RemoveUser(int32_t Index)
{
    FStoredIndexOf.erase(Users[static_cast<size_t>(Index)].get());
    Users.erase(Users.begin() + Index);
    FollowRemoval(CurUser, Index);
    FollowRemoval(LastUser, Index);
}

bool TUserBase::SetNewPassword(int32_t Index, const std::string &Password)
{
    TUser *U = UserAt(Index);
    if (!U || !U->ChangePassword(Password, FPolicy->HistoryDepth())) return false;
    U->UpdateSecurityHash();
    return true;
}

bool TUserBase::ChangePassword(int32_t Index, const std::string &Password)
{
    const TUser *U = UserAt(Index);
    if (!U) return false;
    const TUserRecord Before = U->GetRec();
    if (!SetNewPassword(Index, Password)) return false;
    if (WriteAccounts()) return true;
    TakeBack(Index, Before);
    return false;
}

bool TUserBase::ResetPassword(int32_t Index, const std::string &Password)
{
    const TUser *U = UserAt(Index);
    if (!U) return false;
    const TUserRecord Before = U->GetRec();
    if (!SetNewPassword(Index, Password)) return false;
    TOneWrite Once(*this);
    StartActivation(Index);
    if (Once.Finish()) return true;
    TakeBack(Index, Before);
    return false;
}

void TUserBase::StartActivation(int32_t Index)
{
    TUser *U = UserAt(Index);
    if (!U) return;
    // A lifetime of 0 is an unlimited one: the password must still be changed
    // at the next login, but that login is never too late.
    const int64_t Lifetime = FPolicy->TempPswdValiditySec();
    U->SetActivationDeadline(Lifetime == 0 ? FarDateTime() : NowPlusSeconds(Lifetime));
    U->UpdateSecurityHash();
    WriteAccounts();
}

TCheckUserResult TUserBase::CheckCurrentPassword(int32_t Index, const std::string &Password)
{
    const auto Lock = TryLock();
    TUser *U = UserAt(Index);
    if (!U) return curLoginFail;
    TCheckUserResult R = CheckAccount(*U, U->GetLogin(), TrimControls(Password));
    if (U->IsTempBlocked()) {
        R = curTempBlocked;
        if (Index == CurUser) {
            Logout();
            UpdateCaption();
        }
    }
    WriteAccounts();
    return R;
}

void TUserBase::ClearUsers()
{
    FStoredIndexOf.clear();
    Users.clear();
    Logout();
    LastUser = -1; // its account is gone with the rest
}

bool TUserBase::IsAdmin(int32_t Index) const
{
    const TUser *U = UserAt(Index);
    return U && FRoleModel->IsAdminRole(static_cast<uint32_t>(U->RoleID()));
}

bool TUserBase::IsSysUser(int32_t Index) const
{
    const TUser *U = UserAt(Index);
    return U && FRoleModel->IsSysUserRole(static_cast<uint32_t>(U->RoleID()));
}

// ---- Login state ------------------------------------------------------------------

TCheckUserResult TUserBase::CheckAccount(TUser &U, const std::string &Login, const std::string &Password)
{
    const int32_t FailsBefore = std::max(U.FailCount(), 0); // a damaged negative count is 0 to the check
    const TCheckUserResult R = U.CheckUser(Login, Password, FPolicy->PswdValiditySec());
    // Every wrong password at or beyond the limit blocks anew from now, also
    // one given during a block, which the check does not reveal; a block set
    // to end later stays as it is.
    // A count already at its largest (a damaged or crafted record) cannot
    // grow to show a wrong password; only curPswdFail tells it then. A right
    // password refused for another reason is no failure, and during a block,
    // which hides the password's fate, such a count does not renew it.
    const bool Failed = U.FailCount() > FailsBefore || (FailsBefore == INT32_MAX && R == curPswdFail);
    const int32_t Limit = FPolicy->FailLimit();
    // A block end that is no number (a damaged record) counts as none: kept
    // as the later end, it would hold off every block.
    const TDateTime BlockEnd = std::isnan(U.TempBlockUntil()) ? 0 : U.TempBlockUntil();
    if (Limit > 0 && Failed && U.FailCount() >= Limit)
        U.SetTempBlockUntil(std::max(BlockEnd, NowPlusSeconds(TempBlockSecFor(U))));
    return R;
}

int64_t TUserBase::TempBlockSecFor(const TUser &U) const
{
    const int64_t Sec = FPolicy->TempBlockSec();
    return FRoleModel->IsAdminRole(static_cast<uint32_t>(U.RoleID())) ? std::min(Sec, AdminTempBlockSecMax) : Sec;
}

TCheckUserResult TUserBase::Login(const std::string &Login, const std::string &Password)
{
    // The password is checked against the account as it is on disk, and the
    // check's outcome written before another copy may change it.
    const auto Lock = TryLock();
    RereadChanged();
    const std::string L = TrimControls(Login), P = TrimControls(Password);
    for (int32_t I = 0; I < UserCount(); ++I) {
        TUser &U = *Users[static_cast<size_t>(I)];
        const TCheckUserResult R = CheckAccount(U, L, P);
        if (R == curLoginFail) continue;
        if (R == curValid) {
            CurUser = I;
            U.SetLastLogin(Now());
        }
        WriteAccounts();
        return R;
    }
    return curLoginFail;
}

void TUserBase::Logout()
{
    LastUser = IsAdmin(CurUser) || IsSysUser(CurUser) ? -1 : CurUser;
    CurUser = -1;
}

void TUserBase::SetLastUser(int32_t Index)
{
    LastUser = UserAt(Index) && !IsAdmin(Index) && !IsSysUser(Index) ? Index : -1;
}

void TUserBase::AfterLogin()
{
    if (CurUser == -1 || !(IsSysUser(CurUser) || IsAdmin(CurUser))) return;
    // An administrator stays logged in exactly as long as the panel is open.
    if (Windows) Windows->ShowAdminPanel();
    Logout();
}

void TUserBase::ShowWindowsLogin(TFormAuthMode Mode)
{
    if (Windows) Windows->ShowLogin(Mode);
}

void TUserBase::ShowLogin()
{
    ShowWindowsLogin(TFormAuthMode::cfmLoginUser);
    AfterLogin();
    UpdateCaption();
}

void TUserBase::SetLoginControl(TLoginControl *Control)
{
    if (LoginControl) LoginControl->SetOnClick({});
    LoginControl = Control;
    if (LoginControl) LoginControl->SetOnClick([this] { LoginControlClick(); });
}

void TUserBase::UpdateCaption()
{
    if (!LoginControl) return;
    const TUser *U = CurrentUser();
    LoginControl->SetCaption(U ? U->GetLogin() : "Войти");
}

void TUserBase::LoginControlClick()
{
    if (CurUser == -1) {
        ShowWindowsLogin(TFormAuthMode::cfmLoginUser);
    } else if (Windows && LoginControl) {
        int X = 0, Y = 0;
        LoginControl->ScreenBottomLeft(X, Y);
        Windows->PopupUserMenu(X - 180, Y);
    }
    AfterLogin();
    UpdateCaption();
}

void TUserBase::OnMenuChangeUser()
{
    ShowWindowsLogin(TFormAuthMode::cfmChange);
    UpdateCaption();
}

void TUserBase::OnMenuChangePassword()
{
    RereadChanged();
    UpdateCaption();
    if (Windows && CurUser != -1) Windows->ShowChangePassword(CurUser, TFormChngPswdMode::cfmChange);
}

void TUserBase::OnMenuLogout()
{
    Logout();
    UpdateCaption();
}

bool TUserBase::CurrentUserHasAccess(const std::string &ObjTag) const
{
    const TUser *U = CurrentUser();
    return U && FRoleModel->RoleHasAccess(ObjTag, static_cast<uint32_t>(U->RoleID()));
}

bool TUserBase::CurrentUserRoleIn(const std::vector<uint32_t> &RoleIDs) const
{
    const TUser *U = CurrentUser();
    if (!U) return false;
    for (uint32_t ID : RoleIDs)
        if (static_cast<uint32_t>(U->RoleID()) == ID) return true;
    return false;
}

bool TUserBase::CurrentUserHasRole(const std::string &RoleTag) const
{
    const uint32_t ID = FRoleModel->RoleIDByTag(RoleTag);
    return ID != 0 && CurrentUserRoleIn({ID});
}

bool TUserBase::CurrentUserIndexIn(const std::vector<int32_t> &Indexes) const
{
    if (CurUser == -1) return false;
    for (int32_t Index : Indexes)
        if (Index == CurUser) return true;
    return false;
}

bool TUserBase::IsCurrentLogin(const std::string &Login) const
{
    const TUser *U = CurrentUser();
    return U && U->GetLogin() == Login;
}

// ---- Roles --------------------------------------------------------------------------

uint32_t TUserBase::AddRoleOfType(const std::string &Tag, const std::string &Descr, TRoleType RoleType)
{
    const uint32_t ID = FRoleModel->AddRole(Tag, Descr, RoleType);
    WriteRoles();
    return ID;
}

uint32_t TUserBase::AddGroup(const std::string &Name, const std::string &Descr)
{
    const uint32_t ID = FRoleModel->AddGroup(Name, Descr);
    WriteRoles();
    return ID;
}

uint32_t TUserBase::AddAccessObj(const std::string &Tag, const std::string &Descr, const std::string &GroupName)
{
    const uint32_t ID = FRoleModel->AddAccessObj(Tag, Descr, GroupName);
    WriteRoles();
    return ID;
}

void TUserBase::GrantAccess(const std::string &ObjTag, const std::string &RoleTag)
{
    FRoleModel->GrantAccessByTag(ObjTag, RoleTag);
    WriteRoles();
}

bool TUserBase::GrantAccessByID(uint32_t ObjID, uint32_t RoleID)
{
    const bool Granted = FRoleModel->GrantAccess(ObjID, RoleID);
    WriteRoles();
    return Granted;
}

void TUserBase::RevokeAccess(const std::string &ObjTag, const std::string &RoleTag)
{
    FRoleModel->RevokeAccessByTag(ObjTag, RoleTag);
    WriteRoles();
}

void TUserBase::MoveAccountsOfRole(uint32_t Old, uint32_t New)
{
    if (Old == 0) return;
    for (int32_t I = UserCount() - 1; I >= 0; --I) {
        TUser &U = *Users[static_cast<size_t>(I)];
        if (static_cast<uint32_t>(U.RoleID()) != Old) continue;
        if (New != 0)
            U.SetRoleID(static_cast<int32_t>(New));
        else
            RemoveUser(I);
    }
}

bool TUserBase::DeleteRole(const std::string &Tag, const std::string &NewTag)
{
    return DeleteRoleAt(FRoleModel->IndexOfRoleTag(Tag), NewTag);
}

bool TUserBase::DeleteRoleAt(int32_t Index, const std::string &NewTag)
{
    const TRole *R = RoleAt(Index);
    uint32_t New = FRoleModel->RoleIDByTag(NewTag);
    // A tag that names the role itself deletes its accounts.
    if (R && New == R->ID()) New = 0;
    return DeleteRoleAtMovingTo(Index, New);
}

bool TUserBase::DeleteRoleAtMovingTo(int32_t Index, uint32_t NewRoleID)
{
    // Only an ordinary role can go; the accounts of one that stays are left alone.
    const TRole *R = RoleAt(Index);
    if (!R || !R->IsUser()) return false;
    // Accounts meant to move are never deleted for want of a role to move to.
    if (NewRoleID != 0 && (NewRoleID == R->ID() || FRoleModel->IndexOfRoleID(NewRoleID) == -1)) return false;
    MoveAccountsOfRole(R->ID(), NewRoleID);
    const bool Deleted = FRoleModel->DeleteRole(Index);
    WriteAccounts();
    WriteRoles();
    return Deleted;
}

// ---- Files and settings ---------------------------------------------------------------

void TUserBase::Load(const std::string &Path)
{
    if (!FileExists(Path)) return;
    TBytes Bytes;
    try {
        Bytes = ReadFileBytes(Path);
    } catch (...) {
        FLoadFailed = true;
        throw;
    }
    ClearUsers();
    for (const TBytes &Record : RecordsOf(Bytes)) {
        auto U = std::make_unique<TUser>();
        U->SetRec(UserRecordFromBytes(Record.data()));
        Users.push_back(std::move(U));
    }
    RememberStored();
    // A file read with records it does not keep (no login, a short tail) is
    // written once as the accounts it holds.
    TBytes Kept;
    for (const TBytes &R : FStoredRecords) Kept.insert(Kept.end(), R.begin(), R.end());
    FUntidyFile = Kept != Bytes;
    FStoredFile = std::move(Bytes);
}

void TUserBase::Save(const std::string &Path)
{
    // Accounts that were never read must not be written over.
    if (FLoadFailed) return;
    const TLockHold Lock(*this);
    // The file as another copy may have left it, with this copy's changes.
    TBytes File;
    const std::vector<TBytes> Records = RecordsOnDisk(Path, File);
    const std::vector<TMergedAccount> Merged = MergeWith(Records);
    // An account made here whose login another copy made meanwhile would be
    // said to be saved while the file keeps the other copy's account.
    for (const auto &U : Users)
        if (std::none_of(Merged.begin(), Merged.end(), [&](const TMergedAccount &M) { return M.Account == U.get(); }) &&
            !FStoredIndexOf.count(U.get()))
            throw std::runtime_error("учетная запись с логином \"" + U->GetLogin() +
                                     "\" уже создана в другой копии программы.");
    // With every account deleted the file is emptied, or they would come back.
    if (Merged.empty() && !FileExists(Path)) return;
    if (const std::string Folder = FolderOf(Path); !Folder.empty() && !DirectoryExists(Folder)) {
        try {
            ForceDirectories(Folder);
        } catch (const EDataFileError &E) {
            throw EDataFileError("Cannot create the folder of the file", Path, E.Err);
        }
    }
    TBytes Bytes;
    for (const TMergedAccount &M : Merged) Bytes.insert(Bytes.end(), M.Bytes.begin(), M.Bytes.end());
    WriteFileAtomic(Path, Bytes);
    // This copy's changes are on disk. Another copy's changes written with
    // them are taken where the accounts are worked on (RereadChanged), not
    // here, under a dialog that names an account by its place in the list:
    // until then the file is taken to hold what memory does, so that the
    // next look at it finds them.
    RememberStored();
    FStoredFile.clear();
    for (const TBytes &R : FStoredRecords) FStoredFile.insert(FStoredFile.end(), R.begin(), R.end());
    FUntidyFile = false;
    SaveHashFile();
}

bool TUserBase::WriteAccounts()
{
    if (FHeldWrites > 0) {
        FAccountsDue = true;
        return true;
    }
    return Attempt([this] { SaveUsers(); });
}

bool TUserBase::WritePolicy()
{
    if (FHeldWrites > 0) {
        FPolicyDue = true;
        return true;
    }
    return Attempt([this] {
        const TLockHold Lock(*this);
        FPolicy->Commit();
    });
}

bool TUserBase::WriteRoles()
{
    if (FHeldWrites > 0) {
        FRolesDue = true;
        return true;
    }
    return Attempt([this] {
        const TLockHold Lock(*this);
        FRoleModel->Commit();
    });
}

bool TUserBase::TOneWrite::Finish()
{
    if (std::exchange(Finished, true)) return true;
    if (--Base.FHeldWrites > 0) return true;
    // The accounts before the roles: accounts moved off a deleted role are on
    // disk before the role is gone, and a new database's roles come back with
    // the same IDs at the next start.
    bool Written = true;
    if (std::exchange(Base.FAccountsDue, false)) Written = Base.WriteAccounts() && Written;
    if (std::exchange(Base.FRolesDue, false)) Written = Base.WriteRoles() && Written;
    if (std::exchange(Base.FPolicyDue, false)) Written = Base.WritePolicy() && Written;
    return Written;
}

void TUserBase::SaveHashFile()
{
    const std::string Path = FDataDir + AccountsCheckFileName;
    if (!EnsureFolderFor(Path)) return;
    WriteFileAtomic(Path, HashStub() + "\n");
}

void TUserBase::LoadConfig()
{
    const std::string Path = FDataDir + ConfigFileName;
    FUserDir = FDataDir;
    if (!FileExists(Path)) return;
    for (const std::string &Line : ReadTextLines(Path)) {
        const size_t Eq = Line.find('=');
        if (Eq == std::string::npos) continue;
        const std::string Key = Line.substr(0, Eq), Value = Line.substr(Eq + 1);
        if (Key == "Dir")
            FUserDir = Value;
        else if (Key == "OperatorPassword")
            FOperatorPassword = Value;
        else if (Key == "EngineerPassword")
            FEngineerPassword = Value;
    }
}

void TUserBase::SaveConfig()
{
    std::string Text = "Dir=" + FUserDir + "\n";
    if (FOperatorPassword != DefOperatorPassword) Text += "OperatorPassword=" + FOperatorPassword + "\n";
    if (FEngineerPassword != DefEngineerPassword) Text += "EngineerPassword=" + FEngineerPassword + "\n";
    const std::string Path = FDataDir + ConfigFileName;
    if (EnsureFolderFor(Path)) WriteFileAtomic(Path, Text);
}

void TUserBase::SaveUser(int32_t Index)
{
    // A record's place in the file is not the account's index once an empty
    // record was skipped or an account came or went since loading: writing
    // one record there would overwrite another account, so all are written.
    const std::string Path = FUserDir + AccountsFileName;
    if (UserAt(Index) && FileExists(Path))
        Save(Path);
}

void TUserBase::SetDataDir(const std::string &Dir)
{
    FDataDir = Dir;
    FPolicy->SetDataDir(Dir);
    FRoleModel->SetDataDir(Dir);
}

void TUserBase::Reset()
{
    ClearUsers();
    FPolicy->SetDefaults();
    FRoleModel->ClearModel();
    AddDefaultRoles();
}
