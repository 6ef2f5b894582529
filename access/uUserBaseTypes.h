#pragma once
// Accounts of the user database and the types the access-control units share:
// result and status enumerations, the policy defaults, day-count date-times and
// the account record of the "udb" file.
#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "uRecordCodec.h"

// The errors the access-control logic raises with a message for the user.
class EAccessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TCheckUserResult : uint8_t {
    curLoginFail, curPswdFail, curAccExpired, curBlocked, curTempBlocked,
    curActivationFail, curNotActive, curPswdExpired, curValid
};

enum TUserStatus : uint8_t { usSecurityFail, usAccExpired, usBlocked, usTempBlocked, usNotActive, usActive };

enum TRoleType : uint8_t { rotUser, rotAdmin, rotSysUser };

enum TRuleType : uint8_t { rutRule, rutSysRule };

enum TRuleComparison : uint8_t { rcGe, rcGt, rcEq, rcLs, rcLe };

enum TCheckPswdRuleResult : uint8_t {
    cprFailMinLenth, cprFailCyrillic, cprFailUpperCaseCount, cprFailUpperCaseMask,
    cprFailLowerCaseCount, cprFailLowerCaseMask, cprFailDigitCount, cprFailDigitMask,
    cprFailSpecSymbolsCount, cprFailSpecSymbolsMask, cprFailSpecSymbolFirst,
    cprFailRepeatCharSequenceCount, cprValid
};

// A set of TCheckPswdRuleResult: bit n for the value n.
using TCheckPswdResult = uint16_t;
constexpr TCheckPswdResult PswdRuleBit(TCheckPswdRuleResult Rule) { return static_cast<TCheckPswdResult>(1u << Rule); }

// Defaults of the password policy.
constexpr uint8_t DefHistoryDepth = 1;
constexpr int32_t DefFailLimit = 5;
constexpr int64_t DefTempBlockSec = 300;
constexpr int64_t DefPswdValiditySec = 7776000;   // 90 days
constexpr int64_t DefTempPswdValiditySec = 432000; // 5 days
constexpr int32_t DefMinLength = 8;
constexpr bool DefCyrillicAllowed = false;
extern const char *const DefUpperSet;
extern const char *const DefLowerSet;
extern const char *const DefDigitSet;
extern const char *const DefSpecialSet;
constexpr int32_t DefClassCount = 1;
constexpr TRuleComparison DefClassCmp = rcGe;
constexpr bool DefSpecialFirstAllowed = false;
constexpr int32_t DefMaxRepeat = 0;
// Wrong passwords block an administrator's account for at most this long,
// whatever the policy holds: he may be the only one who can lift a block.
constexpr int64_t AdminTempBlockSecMax = 24 * 60 * 60;

// Days since 1899-12-30 00:00, the fraction being the time of day, local time.
using TDateTime = double;

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour = 0, int Minute = 0, int Second = 0, int Millisecond = 0);
// The current local time; tests may put a clock of their own in its place
// (an empty function brings the system clock back).
TDateTime Now();
void SetNowSource(std::function<TDateTime()> Source);
// Whole seconds since 1970-01-01 00:00 of a date-time taken as stored, with no
// time-zone conversion; milliseconds are dropped.
int64_t DateTimeToUnixSec(TDateTime Value);
TDateTime UnixSecToDateTime(int64_t Seconds);
// 9999-01-01 00:00:00, the latest moment the user base keeps: the expiry of an
// account that never expires, and the end of every deadline that would lie later.
TDateTime FarDateTime();
// The current time in whole seconds plus Seconds, the way every deadline of the
// user base is made: a moment past FarDateTime is FarDateTime, and a negative
// duration counts as none, as the policy's setters take it.
TDateTime NowPlusSeconds(int64_t Seconds);
// The calendar date and time of day of a date-time, milliseconds dropped.
struct TDateTimeParts {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};
TDateTimeParts DecodeDateTime(TDateTime Value);
// "dd.MM.yyyy HH:mm:ss", as the access-control windows show moments.
std::string DateTimeText(TDateTime Value);

// Text without the blanks and control characters (bytes up to 32) around it,
// as logins and passwords are taken.
std::string TrimControls(const std::string &Text);

// The account record: 3176 bytes in "udb".
constexpr size_t UserRecordSize = 3176;
constexpr size_t LoginCapacity = 30;
// The login as an account stores it: trimmed, cut to the record's field, and
// trimmed again, so that a cut never leaves a blank at its end.
std::string StoredLogin(const std::string &Login);
constexpr size_t CommentCapacity = 255;
constexpr size_t SecurityHashCapacity = 255;
constexpr size_t PasswordHistorySize = 10;

struct TUserRecord {
    std::string Login;
    std::array<std::string, PasswordHistorySize> Passwords; // 0 current, then newest first
    std::string Comment;
    int32_t FailCount = 0;
    int32_t RoleID = 0;
    TDateTime Created = 0;
    TDateTime AccExpiry = 0;
    bool UseAccExpired = false;
    TDateTime ActivationDeadline = 0;
    TDateTime BlockedTime = 0;
    TDateTime TempBlockUntil = 0;
    TDateTime LastLogin = 0;
    TDateTime PasswordChanged = 0;
    std::string SecurityHash;
};

TBytes UserRecordToBytes(const TUserRecord &Rec);
// Data must hold UserRecordSize bytes.
TUserRecord UserRecordFromBytes(const uint8_t *Data);
// The two records are stored as the same bytes.
bool UserRecordsEqual(const TUserRecord &A, const TUserRecord &B);

// One account of the user database.
class TUser {
public:
    // A bare account: an all-zero record, no defaults (for loading).
    TUser() = default;
    // The defaults with RoleID; a role ID below 1 raises.
    explicit TUser(int32_t RoleID);
    static TUser CreateAccount(const std::string &Login, const std::string &Password, const std::string &Comment,
                               int32_t RoleID);

    const std::string &GetLogin() const { return Rec.Login; }
    void SetLogin(const std::string &Value);
    const std::string &GetComment() const { return Rec.Comment; }
    void SetComment(const std::string &Value);
    int32_t FailCount() const { return Rec.FailCount; }
    int32_t RoleID() const { return Rec.RoleID; }
    void SetRoleID(int32_t Value) { Rec.RoleID = Value; }
    TDateTime Created() const { return Rec.Created; }
    // The end of validity while it applies, otherwise 9999-01-01.
    TDateTime GetAccExpiry() const;
    void SetAccExpiry(TDateTime Value) { Rec.AccExpiry = Value; }
    bool UseAccExpired() const { return Rec.UseAccExpired; }
    void SetUseAccExpired(bool Value) { Rec.UseAccExpired = Value; }
    TDateTime ActivationDeadline() const { return Rec.ActivationDeadline; }
    void SetActivationDeadline(TDateTime Value) { Rec.ActivationDeadline = Value; }
    TDateTime BlockedTime() const { return Rec.BlockedTime; }
    bool IsBlocked() const { return Rec.BlockedTime != 0; }
    void SetBlocked(bool B);
    bool IsTempBlocked() const { return Now() < Rec.TempBlockUntil; }
    TDateTime TempBlockUntil() const { return Rec.TempBlockUntil; }
    void SetTempBlockUntil(TDateTime Value) { Rec.TempBlockUntil = Value; }
    TDateTime LastLogin() const { return Rec.LastLogin; }
    void SetLastLogin(TDateTime Value) { Rec.LastLogin = Value; }
    TDateTime PasswordChanged() const { return Rec.PasswordChanged; }

    static std::string PasswordHash(const std::string &Password);
    std::string CalcSecurityHash() const;
    void UpdateSecurityHash() { Rec.SecurityHash = CalcSecurityHash(); }

    void SetPassword(const std::string &Password);
    bool ChangePassword(const std::string &Password, uint8_t Depth);
    TCheckUserResult CheckUser(const std::string &Login, const std::string &Password, int64_t ValiditySec);
    TUserStatus GetStatus() const;
    std::string GetStatusText() const;
    void InitDefaults();

    const TUserRecord &GetRec() const { return Rec; }
    // Takes the record as given, except that a password entry an older file
    // holds in the clear is replaced by its hash.
    void SetRec(const TUserRecord &Value);
    void Assign(const TUser &Other) { Rec = Other.Rec; }

private:
    bool InHistory(const std::string &Password, size_t Depth) const;
    TUserRecord Rec;
};

std::string UserStatusText(TUserStatus Status);
