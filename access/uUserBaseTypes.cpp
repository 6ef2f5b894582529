/*
 * Turns date-times, held as fractional day counts, into Unix seconds and civil dates and back,
 * with a clock that tests can replace, and cuts logins to their stored form. It also lays out the
 * fixed-size account record field by field, and implements TUser: making accounts, keeping a
 * history of hashed passwords, checking a login while counting wrong passwords, and deriving a
 * status. UserRecordToBytes and UserRecordFromBytes share one offset table, so a record written
 * reads back the same. CheckUser and GetStatus both read Now(), so a source set by SetNowSource
 * steers every time test here.
 */
#include "uUserBaseTypes.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cmath>
#include <ctime>
#include <utility>

#include "uPswdHash.h"
#include "uTextHelpers.h"

const char *const DefUpperSet = "ABCDEFGHIJKLMNOPQRSTUVWXYZАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
const char *const DefLowerSet = "abcdefghijklmnopqrstuvwxyzабвгдеёжзийклмнопрстуфхцчшщъыьэюя";
const char *const DefDigitSet = "1234567890";
const char *const DefSpecialSet = "!@#$%^&*\\/-_=+.,:;[]";

// ---- Date-times -------------------------------------------------------------

namespace {

constexpr int64_t UnixEpochDays = 25569; // 1970-01-01 as a day count
constexpr double MSecsPerDay = 86400000.0;

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t Y, int64_t M, int64_t D)
{
    // Starts the year in March so that the leap day falls last; for February 2024, Y becomes 2023.
    Y -= M <= 2;
    // Floors the era for negative years, so each era spans 400 whole years.
    const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
    const int64_t Yoe = Y - Era * 400;
    // Counts the day of the year from March 1: March 1 gives 0, and January 1 (M+9 = 10) gives
    // (1530+2)/5 = 306.
    const int64_t Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
    const int64_t Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
    // Traced for 1970-01-01: Y = 1969, Era = 4, Yoe = 369, Doy = 306, Doe = 135080, 4*146097 +
    // 135080 = 719468, so the result is 0.
    return Era * 146097 + Doe - 719468;
}

TDateTime SystemNow()
{
    timespec Ts{};
    clock_gettime(CLOCK_REALTIME, &Ts);
    tm Local{};
    localtime_r(&Ts.tv_sec, &Local);
    // Local time, with the nanoseconds cut to whole milliseconds.
    return EncodeDateTime(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday, Local.tm_hour, Local.tm_min,
                          Local.tm_sec, static_cast<int>(Ts.tv_nsec / 1000000));
}

std::function<TDateTime()> &NowSource()
{
    // Empty until SetNowSource sets it; while empty, Now reads the system clock.
    static std::function<TDateTime()> Source;
    return Source;
}

// C++ division truncates toward zero; this rounds down instead, so FloorDiv(-1, 1000) is -1 and an
// instant before 1970 lands in the second before.
int64_t FloorDiv(int64_t A, int64_t B) { return A / B - ((A % B != 0) && ((A < 0) != (B < 0))); }

} // namespace

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int Millisecond)
{
    // Day 0 lies 25569 days before 1970-01-01, so 1970-01-02 encodes as 25570.
    const double Days = static_cast<double>(DaysFromCivil(Year, Month, Day) + UnixEpochDays);
    // The time of day becomes the fraction: 12:00 is 43200000 ms, which is 0.5.
    const double Ms = ((Hour * 60.0 + Minute) * 60.0 + Second) * 1000.0 + Millisecond;
    return Days + Ms / MSecsPerDay;
}

TDateTime Now() { return NowSource() ? NowSource()() : SystemNow(); }

void SetNowSource(std::function<TDateTime()> Source) { NowSource() = std::move(Source); }

int64_t DateTimeToUnixSec(TDateTime Value)
{
    // Rounding to whole milliseconds first keeps a double just under a second boundary from losing
    // that second.
    const int64_t Ms = std::llround(Value * MSecsPerDay);
    // 25570.0 gives 2209248000 s, less 25569*86400 = 2209161600, which is 86400.
    return FloorDiv(Ms, 1000) - UnixEpochDays * 86400;
}

TDateTime UnixSecToDateTime(int64_t Seconds)
{
    return static_cast<double>(UnixEpochDays) + static_cast<double>(Seconds) / 86400.0;
}

// The date given for no expiry and the cap of NowPlusSeconds.
TDateTime FarDateTime() { return EncodeDateTime(9999, 1, 1); }

TDateTime NowPlusSeconds(int64_t Seconds)
{
    const int64_t From = DateTimeToUnixSec(Now());
    const int64_t Latest = DateTimeToUnixSec(FarDateTime());
    // A negative duration counts as zero.
    const int64_t Duration = std::max<int64_t>(Seconds, 0);
    // Compared before adding: the largest durations of the policy would overflow the sum.
    if (Duration >= Latest - From) return FarDateTime();
    return UnixSecToDateTime(From + Duration);
}

TDateTimeParts DecodeDateTime(TDateTime Value)
{
    const int64_t Seconds = DateTimeToUnixSec(Value);
    // Rounding down keeps Rest within 0..86399, also before 1970.
    const int64_t Days = FloorDiv(Seconds, 86400);
    const int64_t Rest = Seconds - Days * 86400;
    // The inverse of DaysFromCivil.
    const int64_t Z = Days + 719468;
    const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
    const int64_t Doe = Z - Era * 146097;
    const int64_t Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
    const int64_t Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
    const int64_t Mp = (5 * Doy + 2) / 153;
    TDateTimeParts P;
    P.Day = static_cast<int>(Doy - (153 * Mp + 2) / 5 + 1);
    // Mp counts months from March, so 10 and 11 are January and February, whose year is one more.
    P.Month = static_cast<int>(Mp < 10 ? Mp + 3 : Mp - 9);
    P.Year = static_cast<int>(Yoe + Era * 400 + (P.Month <= 2));
    P.Hour = static_cast<int>(Rest / 3600);
    P.Minute = static_cast<int>(Rest / 60 % 60);
    P.Second = static_cast<int>(Rest % 60);
    return P;
}

std::string DateTimeText(TDateTime Value)
{
    const TDateTimeParts P = DecodeDateTime(Value);
    char Text[64];
    // Day first, for example "02.01.1970 00:00:00".
    std::snprintf(Text, sizeof Text, "%02d.%02d.%04d %02d:%02d:%02d", P.Day, P.Month, P.Year, P.Hour, P.Minute,
                  P.Second);
    return Text;
}

std::string TrimControls(const std::string &Text)
{
    size_t First = 0, Last = Text.size();
    while (First < Last && static_cast<uint8_t>(Text[First]) <= 32) ++First;
    while (Last > First && static_cast<uint8_t>(Text[Last - 1]) <= 32) --Last;
    return Text.substr(First, Last - First);
}

std::string StoredLogin(const std::string &Login)
{
    // Trimming before the cut keeps blanks from using up the capacity, and trimming after removes
    // blanks the cut brings to the end.
    return TrimControls(Utf8Cut(TrimControls(Login), LoginCapacity));
}

// ---- The account record -----------------------------------------------------

namespace {

constexpr size_t OffLogin = 0;
constexpr size_t OffPasswords = 31;
// The history entries lie end to end, each one byte longer than PasswordCapacity.
constexpr size_t PasswordEntrySize = PasswordCapacity + 1;
// The offsets fix the file format: the writer and the reader must use the same ones, or records
// already stored read wrong.
constexpr size_t OffComment = 2591;
constexpr size_t OffFailCount = 2848;
constexpr size_t OffRoleID = 2852;
constexpr size_t OffCreated = 2856;
constexpr size_t OffAccExpiry = 2864;
constexpr size_t OffUseAccExpired = 2872;
constexpr size_t OffActivationDeadline = 2880;
constexpr size_t OffBlockedTime = 2888;
constexpr size_t OffTempBlockUntil = 2896;
constexpr size_t OffLastLogin = 2904;
constexpr size_t OffPasswordChanged = 2912;
constexpr size_t OffSecurityHash = 2920;

} // namespace

TBytes UserRecordToBytes(const TUserRecord &Rec)
{
    TRecordWriter W(UserRecordSize);
    W.ShortStr(OffLogin, LoginCapacity, Rec.Login);
    for (size_t I = 0; I < PasswordHistorySize; ++I)
        W.ShortStr(OffPasswords + I * PasswordEntrySize, PasswordCapacity, Rec.Passwords[I]);
    W.ShortStr(OffComment, CommentCapacity, Rec.Comment);
    W.I32(OffFailCount, Rec.FailCount);
    W.I32(OffRoleID, Rec.RoleID);
    W.F64(OffCreated, Rec.Created);
    W.F64(OffAccExpiry, Rec.AccExpiry);
    W.Bool(OffUseAccExpired, Rec.UseAccExpired);
    W.F64(OffActivationDeadline, Rec.ActivationDeadline);
    W.F64(OffBlockedTime, Rec.BlockedTime);
    W.F64(OffTempBlockUntil, Rec.TempBlockUntil);
    W.F64(OffLastLogin, Rec.LastLogin);
    W.F64(OffPasswordChanged, Rec.PasswordChanged);
    W.ShortStr(OffSecurityHash, SecurityHashCapacity, Rec.SecurityHash);
    return W.Bytes();
}

TUserRecord UserRecordFromBytes(const uint8_t *Data)
{
    TRecordReader R(Data, UserRecordSize);
    TUserRecord Rec;
    Rec.Login = R.ShortStr(OffLogin, LoginCapacity);
    for (size_t I = 0; I < PasswordHistorySize; ++I)
        Rec.Passwords[I] = R.ShortStr(OffPasswords + I * PasswordEntrySize, PasswordCapacity);
    Rec.Comment = R.ShortStr(OffComment, CommentCapacity);
    Rec.FailCount = R.I32(OffFailCount);
    Rec.RoleID = R.I32(OffRoleID);
    Rec.Created = R.F64(OffCreated);
    Rec.AccExpiry = R.F64(OffAccExpiry);
    Rec.UseAccExpired = R.Bool(OffUseAccExpired);
    Rec.ActivationDeadline = R.F64(OffActivationDeadline);
    Rec.BlockedTime = R.F64(OffBlockedTime);
    Rec.TempBlockUntil = R.F64(OffTempBlockUntil);
    Rec.LastLogin = R.F64(OffLastLogin);
    Rec.PasswordChanged = R.F64(OffPasswordChanged);
    Rec.SecurityHash = R.ShortStr(OffSecurityHash, SecurityHashCapacity);
    return Rec;
}

// The records are compared as stored, so two of them are equal exactly when their bytes are.
bool UserRecordsEqual(const TUserRecord &A, const TUserRecord &B) { return UserRecordToBytes(A) == UserRecordToBytes(B); }

// ---- The account --------------------------------------------------------------

TUser::TUser(int32_t RoleID)
{
    InitDefaults();
    // The check comes after the defaults have set RoleID to -1; any ID below 1 raises, and no
    // account results.
    if (RoleID < 1) throw EAccessError("Ошибка: задан недопустимый идентификатор роли!");
    Rec.RoleID = RoleID;
}

TUser TUser::CreateAccount(const std::string &Login, const std::string &Password, const std::string &Comment,
                           int32_t RoleID)
{
    TUser User(RoleID);
    User.SetLogin(Login);
    User.SetPassword(Password);
    User.SetComment(Comment);
    // The password counts as changed when the account was made, not at the later moment
    // SetPassword read the clock.
    User.Rec.PasswordChanged = User.Rec.Created;
    return User;
}

void TUser::SetLogin(const std::string &Value) { Rec.Login = Utf8Cut(Value, LoginCapacity); }

void TUser::SetComment(const std::string &Value) { Rec.Comment = Utf8Cut(Value, CommentCapacity); }

TDateTime TUser::GetAccExpiry() const { return Rec.UseAccExpired ? Rec.AccExpiry : FarDateTime(); }

// Blocking is stored as the moment of blocking; 0 means not blocked.
void TUser::SetBlocked(bool B) { Rec.BlockedTime = B ? Now() : 0; }

std::string TUser::PasswordHash(const std::string &Password) { return HashPassword(Password); }

std::string TUser::CalcSecurityHash() const { return std::to_string(Rec.Login.size()); }

void TUser::InitDefaults()
{
    Rec.Login.clear();
    for (auto &Entry : Rec.Passwords) Entry.clear();
    Rec.FailCount = 0;
    Rec.RoleID = -1;
    Rec.Created = Now();
    Rec.AccExpiry = FarDateTime();
    Rec.UseAccExpired = true;
    Rec.ActivationDeadline = 0;
    Rec.BlockedTime = 0;
    Rec.TempBlockUntil = 0;
    Rec.LastLogin = 0;
    Rec.PasswordChanged = 0;
    UpdateSecurityHash();
}

void TUser::SetPassword(const std::string &Password)
{
    // Hashing can fail; the history must then stay as it was.
    std::string Entry = PasswordHash(Password);
    // Moves the history down by one, so the oldest hash falls off and the new one takes entry 0.
    for (size_t I = PasswordHistorySize - 1; I > 0; --I) Rec.Passwords[I] = Rec.Passwords[I - 1];
    Rec.Passwords[0] = std::move(Entry);
    Rec.PasswordChanged = Now();
}

bool TUser::InHistory(const std::string &Password, size_t Depth) const
{
    // At most the whole history is searched; a Depth of 0 checks nothing and lets any password
    // through.
    for (size_t I = 0; I < Depth && I < PasswordHistorySize; ++I)
        if (VerifyPassword(Password, Rec.Passwords[I])) return true;
    return false;
}

bool TUser::ChangePassword(const std::string &Password, uint8_t Depth)
{
    // A refused password leaves the record untouched, the activation deadline included.
    if (InHistory(Password, Depth)) return false;
    SetPassword(Password);
    // Clearing the deadline ends the states curNotActive and curActivationFail.
    Rec.ActivationDeadline = 0;
    return true;
}

TCheckUserResult TUser::CheckUser(const std::string &Login, const std::string &Password, int64_t ValiditySec)
{
    // Only the Latin letters A to Z are folded; every other byte compares exactly.
    if (LowerAscii(Login) != LowerAscii(Rec.Login)) return curLoginFail;
    // A wrong login returns above without touching the fail count.
    const TDateTime Moment = Now();
    const bool PasswordOk = VerifyPassword(Password, Rec.Passwords[0]);
    // A damaged record may hold a negative count, which would put the block
    // off by as many wrong passwords: it counts as 0. Nor may the largest
    // count wrap to a negative one.
    if (Rec.FailCount < 0) Rec.FailCount = 0;
    // A wrong password counts even during a block.
    if (!PasswordOk && Rec.FailCount < INT32_MAX) ++Rec.FailCount;
    // During a block the answer must not tell whether the guess was right.
    if (Moment < Rec.TempBlockUntil) return curTempBlocked;
    if (!PasswordOk) return curPswdFail;
    // The first state that holds is the answer: an expired account that is also blocked gives
    // curAccExpired.
    if (Rec.UseAccExpired && Moment > Rec.AccExpiry) return curAccExpired;
    if (Rec.BlockedTime != 0) return curBlocked;
    if (Rec.ActivationDeadline != 0 && Moment > Rec.ActivationDeadline) return curActivationFail;
    // The deadline has not passed yet, but the account is still not activated.
    if (Rec.ActivationDeadline != 0) return curNotActive;
    // A ValiditySec of 0 or less sets no limit; the age is measured in whole seconds.
    if (ValiditySec > 0 && DateTimeToUnixSec(Moment) - DateTimeToUnixSec(Rec.PasswordChanged) > ValiditySec)
        return curPswdExpired;
    // Only a full success resets the count; a right password on a blocked account keeps it.
    Rec.FailCount = 0;
    return curValid;
}

TUserStatus TUser::GetStatus() const
{
    const TDateTime Moment = Now();
    if (Rec.SecurityHash != CalcSecurityHash()) return usSecurityFail;
    if (Rec.UseAccExpired && Moment > Rec.AccExpiry) return usAccExpired;
    if (Rec.BlockedTime != 0) return usBlocked;
    if (Moment < Rec.TempBlockUntil) return usTempBlocked;
    // Unlike CheckUser, this reports a passed activation deadline as not active too.
    if (Rec.ActivationDeadline != 0) return usNotActive;
    return usActive;
}

std::string UserStatusText(TUserStatus Status)
{
    switch (Status) {
    case usSecurityFail: return "Нарушение ИБ";
    case usAccExpired: return "Истекла";
    case usBlocked: return "Заблокирована";
    case usTempBlocked: return "Времен. блок.";
    case usNotActive: return "Неактивная";
    case usActive: return "Активная";
    }
    // An empty text for a value outside the listed ones.
    return {};
}

std::string TUser::GetStatusText() const { return UserStatusText(GetStatus()); }

void TUser::SetRec(const TUserRecord &Value)
{
    Rec = Value;
    // Entries not recognised as hashes are hashed when set, so a password held in plain text is
    // stored hashed from then on; empty entries stay empty.
    for (auto &Entry : Rec.Passwords)
        if (!Entry.empty() && !IsPasswordHash(Entry)) Entry = HashPassword(Entry);
}
