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
template <class F> void Attempt(F Step)
{
    try {
        Step();
    } catch (const std::exception &E) {
        ReportFileError(E.what());
    }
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
    Attempt([this] { SaveUsers(); });
    Attempt([this] { FPolicy->Close(); });
    Attempt([this] { FRoleModel->Close(); });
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
    WriteAccounts();
    return true;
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

void TUserBase::DeleteUser(int32_t Index)
{
    if (!UserAt(Index)) return;
    RemoveUser(Index);
    WriteAccounts();
}

void TUserBase::RemoveUser(int32_t Index)
{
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
    if (!SetNewPassword(Index, Password)) return false;
    WriteAccounts();
    return true;
}

bool TUserBase::ResetPassword(int32_t Index, const std::string &Password)
{
    if (!SetNewPassword(Index, Password)) return false;
    StartActivation(Index);
    return true;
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
    for (size_t Pos = 0; Pos + UserRecordSize <= Bytes.size(); Pos += UserRecordSize) {
        const TUserRecord Rec = UserRecordFromBytes(Bytes.data() + Pos);
        if (Rec.Login.empty()) continue;
        auto U = std::make_unique<TUser>();
        U->SetRec(Rec);
        Users.push_back(std::move(U));
    }
}

void TUserBase::Save(const std::string &Path)
{
    // Accounts that were never read must not be written over; with every
    // account deleted the file is emptied, or they would come back.
    if (FLoadFailed || (Users.empty() && !FileExists(Path))) return;
    if (!EnsureFolderFor(Path)) return;
    TBytes Bytes;
    for (const auto &U : Users) {
        const TBytes Rec = UserRecordToBytes(U->GetRec());
        Bytes.insert(Bytes.end(), Rec.begin(), Rec.end());
    }
    WriteFileAtomic(Path, Bytes);
    SaveHashFile();
}

void TUserBase::WriteAccounts()
{
    if (FHeldWrites > 0)
        FAccountsDue = true;
    else
        Attempt([this] { SaveUsers(); });
}

void TUserBase::WritePolicy()
{
    if (FHeldWrites > 0)
        FPolicyDue = true;
    else
        Attempt([this] { FPolicy->Commit(); });
}

void TUserBase::WriteRoles()
{
    if (FHeldWrites > 0)
        FRolesDue = true;
    else
        Attempt([this] { FRoleModel->Commit(); });
}

TUserBase::TOneWrite::~TOneWrite()
{
    if (--Base.FHeldWrites > 0) return;
    // The accounts before the roles: accounts moved off a deleted role are on
    // disk before the role is gone, and a new database's roles come back with
    // the same IDs at the next start.
    if (std::exchange(Base.FAccountsDue, false)) Base.WriteAccounts();
    if (std::exchange(Base.FRolesDue, false)) Base.WriteRoles();
    if (std::exchange(Base.FPolicyDue, false)) Base.WritePolicy();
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
