/*
 * Tests the account layer under the user base: the day-count clock and deadlines, the fixed
 * 3176-byte account record and its decoding, cutting texts at whole UTF-8 characters, the login
 * check with its result codes and failure counter, password history, and the salted hash form. The
 * AccountTest fixture swaps the global time source for a field the tests move by hand. Every stamp
 * a TUser makes, such as creation, password change or block, can then be compared exactly with
 * Clock. The helpers read little-endian integers, doubles and length-prefixed strings out of
 * encoded records at fixed offsets.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstring>

#include "uPswdHash.h"
#include "uUserBaseTypes.h"

namespace {

// A clock the tests move by hand.
class AccountTest : public ::testing::Test {
protected:
    // Fixes the clock at a known moment before each test; the lambda captures this, so Now reads
    // Clock live and AdvanceSec moves what every later stamp sees.
    void SetUp() override
    {
        Clock = EncodeDateTime(2026, 3, 14, 10, 0, 0);
        SetNowSource([this] { return Clock; });
    }
    // An empty function puts the default source back; without it, later tests that run outside
    // this fixture, such as DateTime, would see a frozen clock.
    void TearDown() override { SetNowSource({}); }
    // TDateTime counts days, so seconds are divided by 86400: 60.4 s adds about 0.000699 days.
    void AdvanceSec(double Seconds) { Clock += Seconds / 86400.0; }

    TDateTime Clock = 0;
};

// Little-endian 32-bit read; the top byte is cast to uint32_t before shifting by 24 so the value
// is never built in a signed int.
uint32_t U32At(const TBytes &B, size_t Off)
{
    return B[Off] | B[Off + 1] << 8 | B[Off + 2] << 16 | static_cast<uint32_t>(B[Off + 3]) << 24;
}

// Gathers eight little-endian bytes into one 64-bit pattern and reinterprets it as a double, the
// form the record uses for its dates.
double F64At(const TBytes &B, size_t Off)
{
    uint64_t V = 0;
    for (size_t I = 0; I < 8; ++I) V |= static_cast<uint64_t>(B[Off + I]) << (8 * I);
    return std::bit_cast<double>(V);
}

// Length-prefixed text: byte Off holds the length and the text follows, so "Operator" at offset 0
// is length 8 in byte 0 and the letters in bytes 1 to 8.
std::string StrAt(const TBytes &B, size_t Off) { return std::string(B.begin() + Off + 1, B.begin() + Off + 1 + B[Off]); }

// True when every byte in [From, To) is zero; an empty range gives true.
bool AllZero(const TBytes &B, size_t From, size_t To)
{
    for (size_t I = From; I < To; ++I)
        if (B[I] != 0) return false;
    return true;
}

// Used to prove that a clear password never reaches the encoded bytes.
bool Contains(const TBytes &B, const std::string &Text)
{
    return std::search(B.begin(), B.end(), Text.begin(), Text.end()) != B.end();
}

} // namespace

// Day zero is 1899-12-30, so 1970-01-01 is day 25569 and noon adds 0.5. The Unix conversion drops
// the milliseconds: one day, one second and 999 ms gives 86401. The last check reads the real
// clock, since no fixture is in force here.
TEST(DateTime, DayCountsAndUnixSeconds)
{
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1970, 1, 1), 25569.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(9999, 1, 1), 2958101.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2000, 1, 1, 12), 36526.5);
    EXPECT_EQ(DateTimeToUnixSec(EncodeDateTime(1970, 1, 2, 0, 0, 1, 999)), 86401);
    EXPECT_EQ(DateTimeToUnixSec(EncodeDateTime(2026, 3, 14, 10, 0, 0)),
              DateTimeToUnixSec(UnixSecToDateTime(DateTimeToUnixSec(EncodeDateTime(2026, 3, 14, 10, 0, 0)))));
    const TDateTime Real = Now();
    EXPECT_GT(Real, EncodeDateTime(2020, 1, 1));
}

// The clock carries 700 ms, yet a 0-second deadline equals 10:00:00 exactly, so sums start from
// the whole second. Any sum at or past 9999-01-01 is clamped to it, INT64_MAX included, where a
// plain addition would overflow.
TEST_F(AccountTest, DeadlinesFromNowStopAtTheFarDate)
{
    Clock = EncodeDateTime(2026, 3, 14, 10, 0, 0, 700); // whole seconds count
    const TDateTime Far = EncodeDateTime(9999, 1, 1);
    const int64_t ToFar = DateTimeToUnixSec(Far) - DateTimeToUnixSec(EncodeDateTime(2026, 3, 14, 10));
    const struct {
        int64_t Seconds;
        TDateTime Expected;
    } Cases[] = {
        {0, EncodeDateTime(2026, 3, 14, 10)},
        {300, EncodeDateTime(2026, 3, 14, 10, 5)},
        {ToFar - 1, EncodeDateTime(9998, 12, 31, 23, 59, 59)},
        {ToFar, Far},
        {ToFar + 1, Far},
        {INT64_MAX / 1000, Far},
        {INT64_MAX - 1, Far},
        {INT64_MAX, Far},
        // No duration is negative: such a value counts as none.
        {-1, EncodeDateTime(2026, 3, 14, 10)},
        {INT64_MIN, EncodeDateTime(2026, 3, 14, 10)},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Seconds);
        EXPECT_EQ(DateTimeText(NowPlusSeconds(C.Seconds)), DateTimeText(C.Expected));
        // Beyond the text match, the raw value must never pass the far date.
        EXPECT_LE(NowPlusSeconds(C.Seconds), Far);
    }
}

// The offsets trace the layout: a length byte and 30 login bytes from 0, then ten 256-byte
// password entries (a length byte and up to 255) from 31 to 2591. Comment and filler follow up to
// 2848, then two 32-bit fields (the second is role 3), the creation and far-date doubles, and a
// flag byte of 1. After zeroed stamps come a double equal to the creation clock and a short text
// at 2920.
TEST_F(AccountTest, DefaultOperatorRecordBytes)
{
    const TUser User = TUser::CreateAccount("Operator", "5870", "", 3);
    const TBytes B = UserRecordToBytes(User.GetRec());
    ASSERT_EQ(B.size(), 3176u);
    EXPECT_EQ(StrAt(B, 0), "Operator");
    EXPECT_TRUE(AllZero(B, 9, 31));
    const std::string Entry0 = StrAt(B, 31);
    EXPECT_TRUE(IsPasswordHash(Entry0));
    EXPECT_TRUE(VerifyPassword("5870", Entry0));
    EXPECT_TRUE(AllZero(B, 31 + 1 + Entry0.size(), 2591)); // rest of entry 0 and entries 1 to 9
    EXPECT_TRUE(AllZero(B, 2591, 2848));                   // empty comment and the filler
    EXPECT_EQ(U32At(B, 2848), 0u);
    EXPECT_EQ(U32At(B, 2852), 3u);
    // Stamps come from the fixture clock, so an exact double comparison holds.
    EXPECT_DOUBLE_EQ(F64At(B, 2856), Clock);
    EXPECT_DOUBLE_EQ(F64At(B, 2864), 2958101.0);
    EXPECT_EQ(B[2872], 1);
    EXPECT_TRUE(AllZero(B, 2873, 2912)); // filler, activation, block, temporary block, last login
    EXPECT_DOUBLE_EQ(F64At(B, 2912), Clock);
    EXPECT_EQ(StrAt(B, 2920), "0"); // renewed by the user base after adding, not here
    EXPECT_TRUE(AllZero(B, 2922, 3176));
    EXPECT_FALSE(Contains(B, "5870"));

    // Decode and re-encode must be lossless, so a load followed by a save leaves the bytes
    // unchanged.
    const TUserRecord Back = UserRecordFromBytes(B.data());
    EXPECT_TRUE(UserRecordsEqual(Back, User.GetRec()));
    EXPECT_EQ(UserRecordToBytes(Back), B);
}

// The inner catch checks the message and rethrows, so EXPECT_THROW still sees the EAccessError.
// Once expiry is switched off, SetAccExpiry(5) is ignored and the expiry stays at the far date.
TEST_F(AccountTest, CreateRefusesRoleBelowOneAndSetsDefaults)
{
    EXPECT_THROW(
        {
            try {
                TUser U(0);
            } catch (const EAccessError &E) {
                EXPECT_STREQ(E.what(), "Ошибка: задан недопустимый идентификатор роли!");
                throw;
            }
        },
        EAccessError);
    TUser U(1);
    EXPECT_EQ(U.GetStatus(), usActive);
    EXPECT_EQ(U.GetStatusText(), "Активная");
    EXPECT_TRUE(U.UseAccExpired());
    EXPECT_DOUBLE_EQ(U.GetAccExpiry(), EncodeDateTime(9999, 1, 1));
    U.SetUseAccExpired(false);
    U.SetAccExpiry(5);
    EXPECT_DOUBLE_EQ(U.GetAccExpiry(), EncodeDateTime(9999, 1, 1));
}

// Logins hold 30 bytes and are cut only between characters. Ж takes two bytes, so "a" and fifteen
// of them make 31 bytes, and the last letter is dropped whole, leaving 29 bytes. The comment
// likewise drops a two-byte letter that would pass its capacity.
TEST_F(AccountTest, TextsAreCutAtWholeCharacters)
{
    TUser U(1);
    U.SetLogin(std::string(40, 'a'));
    EXPECT_EQ(U.GetLogin(), std::string(30, 'a'));
    EXPECT_EQ(U.CalcSecurityHash(), "30");
    U.SetLogin("ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"); // 15 letters, 30 bytes
    EXPECT_EQ(U.GetLogin().size(), 30u);
    U.SetLogin("ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"); // 16 letters
    EXPECT_EQ(U.GetLogin(), "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ");
    U.SetLogin("a" + std::string("ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ")); // 31 bytes: the last letter does not fit
    EXPECT_EQ(U.GetLogin(), "aЖЖЖЖЖЖЖЖЖЖЖЖЖЖ");
    U.SetComment(std::string(254, 'c') + "Ж");
    EXPECT_EQ(U.GetComment(), std::string(254, 'c'));
}

// The login an account stores: a cut never leaves a blank at its end.
TEST(StoredLogin, TrimmedCutAndTrimmedAgain)
{
    // StoredLogin trims, cuts to 30 bytes, then trims again: " \t", 29 a's and " bcd" trims to 29
    // a's, a space and "bcd". The cut ends on that space, and the second trim removes it.
    const std::string Aaa(29, 'a');
    const struct {
        std::string Typed, Stored;
    } Cases[] = {
        {" \tOperator\n", "Operator"},
        {" \t" + Aaa + " bcd", Aaa}, // the 30th byte is a blank
        {std::string(40, 'x'), std::string(30, 'x')},
        {"a" + std::string("ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"), "aЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"},
        {" \t ", ""},
    };
    for (const auto &C : Cases) EXPECT_EQ(StoredLogin(C.Typed), C.Stored) << C.Typed;
}

// A length of 2 stops halfway through the two-byte Ж. Decoding keeps the stray byte rather than
// cutting further, so what an old writer stored reads back unchanged. A length byte of 200 is
// capped at the 30-byte capacity, so decoding never reads into the next field.
TEST(RecordCodec, OldTextEndingInsideACharacterReadsAsStored)
{
    TBytes B(3176, 0);
    B[0] = 3;
    B[1] = 'a';
    B[2] = '\xD0';
    B[3] = '\x96';
    B[0] = 2; // the old writer cut "aЖ" after its first byte of Ж
    const TUserRecord Rec = UserRecordFromBytes(B.data());
    EXPECT_EQ(Rec.Login, std::string("a\xD0"));
    B[0] = 200; // a damaged length reads as the capacity
    EXPECT_EQ(UserRecordFromBytes(B.data()).Login.size(), 30u);
}

// Each case starts a fresh account at clock T and checks both the result and the failure counter.
// A wrong password counts even on a blocked account, and a temporary block reports curTempBlocked
// while still counting the failure. Expiry and temporary-block deadlines equal to now are not
// passed yet. An activation deadline equal to now still asks for activation, and one a second
// earlier is missed.
TEST_F(AccountTest, LoginCheckTable)
{
    struct Case {
        const char *Name;
        std::function<void(TUser &)> Prepare;
        const char *Login;
        const char *Password;
        int64_t Validity;
        TCheckUserResult Expected;
        int32_t FailCount;
    };
    const TDateTime T = EncodeDateTime(2026, 3, 14, 10, 0, 0);
    // One second expressed in days.
    const double Sec = 1.0 / 86400.0;
    const std::vector<Case> Cases = {
        {"valid", [](TUser &) {}, "Operator", "5870", 0, curValid, 0},
        {"latin case folds", [](TUser &) {}, "OPERATOR", "5870", 0, curValid, 0},
        {"other login", [](TUser &) {}, "Operato", "5870", 0, curLoginFail, 0},
        {"wrong password", [](TUser &) {}, "operator", "5871", 0, curPswdFail, 1},
        {"password is case-sensitive", [](TUser &U) { U.SetPassword("Secret"); }, "Operator", "secret", 0,
         curPswdFail, 1},
        {"expired", [&](TUser &U) { U.SetAccExpiry(T - Sec); }, "Operator", "5870", 0, curAccExpired, 0},
        {"expiry now is not yet expired", [&](TUser &U) { U.SetAccExpiry(T); }, "Operator", "5870", 0, curValid, 0},
        {"expiry unused", [&](TUser &U) { U.SetAccExpiry(T - 1); U.SetUseAccExpired(false); }, "Operator", "5870", 0,
         curValid, 0},
        {"blocked", [](TUser &U) { U.SetBlocked(true); }, "Operator", "5870", 0, curBlocked, 0},
        {"blocked, wrong password counts", [](TUser &U) { U.SetBlocked(true); }, "Operator", "x", 0, curPswdFail, 1},
        {"temporarily blocked", [&](TUser &U) { U.SetTempBlockUntil(T + Sec); }, "Operator", "5870", 0,
         curTempBlocked, 0},
        {"temporarily blocked hides a wrong password", [&](TUser &U) { U.SetTempBlockUntil(T + Sec); }, "Operator",
         "x", 0, curTempBlocked, 1},
        {"block ended", [&](TUser &U) { U.SetTempBlockUntil(T); }, "Operator", "5870", 0, curValid, 0},
        {"activation deadline now", [&](TUser &U) { U.SetActivationDeadline(T); }, "Operator", "5870", 0,
         curNotActive, 0},
        {"activation missed", [&](TUser &U) { U.SetActivationDeadline(T - Sec); }, "Operator", "5870", 0,
         curActivationFail, 0},
        {"validity 0 never expires", [&](TUser &U) { U.SetPassword("5870"); }, "Operator", "5870", 0, curValid, 0},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        Clock = T;
        TUser U = TUser::CreateAccount("Operator", "5870", "", 3);
        C.Prepare(U);
        // The third argument is the password validity in seconds; 0 means no limit.
        EXPECT_EQ(U.CheckUser(C.Login, C.Password, C.Validity), C.Expected);
        EXPECT_EQ(U.FailCount(), C.FailCount);
    }
}

// Case folding covers Latin letters only, so Cyrillic capitals do not match.
TEST_F(AccountTest, LoginCheckFoldsOnlyLatinLetters)
{
    TUser U = TUser::CreateAccount("Оператор", "1", "", 3);
    EXPECT_EQ(U.CheckUser("ОПЕРАТОР", "1", 0), curLoginFail);
    EXPECT_EQ(U.CheckUser("Оператор", "1", 0), curValid);
}

// Validity counts whole seconds since the change: at 60.4 s the check still sees 60 and passes,
// and at 61 s the password has expired.
TEST_F(AccountTest, PasswordValidityBoundaryInWholeSeconds)
{
    TUser U = TUser::CreateAccount("Operator", "5870", "", 3);
    AdvanceSec(60.4);
    EXPECT_EQ(U.CheckUser("Operator", "5870", 60), curValid);
    AdvanceSec(0.6);
    EXPECT_EQ(U.CheckUser("Operator", "5870", 60), curPswdExpired);
    AdvanceSec(1000.0 * 86400);
    EXPECT_EQ(U.CheckUser("Operator", "5870", 0), curValid); // no validity limit at all
}

// A correct password answered with curNotActive leaves the counter at 2; only a fully valid login
// resets it. A counter already at INT32_MAX stays there instead of wrapping.
TEST_F(AccountTest, FailuresCountUntilASuccessfulCheck)
{
    TUser U = TUser::CreateAccount("Operator", "5870", "", 3);
    U.CheckUser("Operator", "a", 0);
    U.CheckUser("Operator", "b", 0);
    U.SetActivationDeadline(Clock + 1);
    EXPECT_EQ(U.CheckUser("Operator", "5870", 0), curNotActive);
    EXPECT_EQ(U.FailCount(), 2);
    U.SetActivationDeadline(0);
    EXPECT_EQ(U.CheckUser("Operator", "5870", 0), curValid);
    EXPECT_EQ(U.FailCount(), 0);

    TUserRecord Damaged = U.GetRec();
    Damaged.FailCount = INT32_MAX;
    U.SetRec(Damaged);
    EXPECT_EQ(U.CheckUser("Operator", "x", 0), curPswdFail);
    EXPECT_EQ(U.FailCount(), INT32_MAX);
}

// Only the first 255 bytes of a password count, so any tail past them is ignored, while a 254-byte
// prefix still fails.
TEST_F(AccountTest, LongPasswordsCountUpTo255Bytes)
{
    const std::string Long(300, 'p');
    TUser U = TUser::CreateAccount("Operator", Long, "", 3);
    EXPECT_EQ(U.CheckUser("Operator", std::string(255, 'p') + "different tail", 0), curValid);
    EXPECT_EQ(U.CheckUser("Operator", std::string(254, 'p'), 0), curPswdFail);
}

// Depth n compares the new password with the n newest entries, and depth 0 with none. A successful
// change also clears the activation deadline.
TEST_F(AccountTest, HistoryDepth)
{
    TUser U = TUser::CreateAccount("Operator", "p0", "", 3);
    U.SetActivationDeadline(Clock + 1);
    EXPECT_TRUE(U.ChangePassword("p0", 0)); // depth 0 compares with nothing
    EXPECT_EQ(U.ActivationDeadline(), 0.0);
    EXPECT_FALSE(U.ChangePassword("p0", 1)); // only the current one
    EXPECT_TRUE(U.ChangePassword("p1", 1));
    EXPECT_TRUE(U.ChangePassword("p0", 1));
    // Now the history is p0 p1 p0 p0; with depth 10 every one of them is refused.
    for (int I = 2; I <= 10; ++I) ASSERT_TRUE(U.ChangePassword("n" + std::to_string(I), 10));
    // The last ten are n2..n10 and p0.
    EXPECT_FALSE(U.ChangePassword("p0", 200));
    EXPECT_FALSE(U.ChangePassword("n2", 10));
    EXPECT_TRUE(U.ChangePassword("n11", 10)); // p0 leaves the history
    EXPECT_TRUE(U.ChangePassword("p0", 10));
    EXPECT_EQ(U.CheckUser("Operator", "p0", 0), curValid);
}

// SetPassword shifts every entry down one slot and stamps the change time. Two hashes of the same
// text differ because each takes a fresh salt.
TEST_F(AccountTest, SetPasswordShiftsHistoryAndStampsTheChange)
{
    TUser U = TUser::CreateAccount("Operator", "a", "", 3);
    AdvanceSec(10);
    U.SetPassword("b");
    EXPECT_DOUBLE_EQ(U.PasswordChanged(), Clock);
    const TUserRecord &R = U.GetRec();
    EXPECT_TRUE(VerifyPassword("b", R.Passwords[0]));
    EXPECT_TRUE(VerifyPassword("a", R.Passwords[1]));
    EXPECT_TRUE(R.Passwords[2].empty());
    EXPECT_NE(TUser::PasswordHash("a"), TUser::PasswordHash("a")); // salted
}

// Each case stacks a condition on top of a weaker one to show which status wins.
// UpdateSecurityHash runs first, so only a later login change shows up as a security fault.
TEST_F(AccountTest, StatusOrderAndTexts)
{
    struct Case {
        std::function<void(TUser &)> Prepare;
        TUserStatus Status;
        const char *Text;
    };
    const std::vector<Case> Cases = {
        {[](TUser &) {}, usActive, "Активная"},
        {[](TUser &U) { U.SetActivationDeadline(1); }, usNotActive, "Неактивная"},
        {[&](TUser &U) { U.SetTempBlockUntil(Clock + 1); U.SetActivationDeadline(1); }, usTempBlocked, "Времен. блок."},
        {[&](TUser &U) { U.SetBlocked(true); U.SetTempBlockUntil(Clock + 1); }, usBlocked, "Заблокирована"},
        {[&](TUser &U) { U.SetAccExpiry(Clock - 1); U.SetBlocked(true); }, usAccExpired, "Истекла"},
        {[&](TUser &U) { U.SetLogin("Op"); U.SetAccExpiry(Clock - 1); }, usSecurityFail, "Нарушение ИБ"},
    };
    for (const Case &C : Cases) {
        TUser U = TUser::CreateAccount("Operator", "5870", "", 3);
        U.UpdateSecurityHash();
        C.Prepare(U);
        EXPECT_EQ(U.GetStatus(), C.Status);
        EXPECT_EQ(U.GetStatusText(), C.Text);
    }
    TUser U = TUser::CreateAccount("Operator", "5870", "", 3);
    U.SetLogin("Op");
    EXPECT_EQ(U.GetStatusText(), "Нарушение ИБ");
    EXPECT_EQ(U.CheckUser("Op", "5870", 0), curValid); // the check value plays no part in logging in
}

// Blocking an account that is already blocked restamps the block time with the current clock.
TEST_F(AccountTest, SetBlockedStampsAndClears)
{
    TUser U(1);
    U.SetBlocked(true);
    EXPECT_DOUBLE_EQ(U.BlockedTime(), Clock);
    AdvanceSec(5);
    U.SetBlocked(true);
    EXPECT_DOUBLE_EQ(U.BlockedTime(), Clock);
    U.SetBlocked(false);
    EXPECT_FALSE(U.IsBlocked());
}

// Loading hashes every non-empty clear entry and leaves empty slots empty. The history check still
// recognises 1234 in slot 1 afterwards, so changing back to it is refused.
TEST_F(AccountTest, ClearTextEntriesOfOldFilesAreHashedOnLoading)
{
    TUserRecord Old = TUser(3).GetRec();
    Old.Login = "Engineer";
    Old.Passwords[0] = "6095";
    Old.Passwords[1] = "1234";
    TUser Loaded;
    Loaded.SetRec(UserRecordFromBytes(UserRecordToBytes(Old).data()));
    const TBytes Saved = UserRecordToBytes(Loaded.GetRec());
    EXPECT_FALSE(Contains(Saved, "6095"));
    EXPECT_FALSE(Contains(Saved, "1234"));
    EXPECT_TRUE(IsPasswordHash(Loaded.GetRec().Passwords[0]));
    EXPECT_TRUE(Loaded.GetRec().Passwords[2].empty());
    EXPECT_EQ(Loaded.CheckUser("engineer", "6095", 0), curValid);
    EXPECT_FALSE(Loaded.ChangePassword("1234", 2));

    // A clear entry that never passed through loading still verifies by exact comparison.
    EXPECT_TRUE(VerifyPassword("6095", "6095"));
    EXPECT_FALSE(VerifyPassword("6095", "6096"));
}

// A hash fits the 255-byte entry, and a string with the right prefix but the wrong shape is not
// taken for one. SameBytes compares both length and content.
TEST(PswdHash, ShapeOfTheStoredForm)
{
    const std::string H = HashPassword("secret");
    EXPECT_LE(H.size(), 255u);
    EXPECT_TRUE(IsPasswordHash(H));
    EXPECT_FALSE(IsPasswordHash("secret"));
    EXPECT_FALSE(IsPasswordHash("$y$j9T$abc$short"));
    EXPECT_FALSE(IsPasswordHash(""));
    EXPECT_TRUE(VerifyPassword("secret", H));
    EXPECT_FALSE(VerifyPassword("Secret", H));
    EXPECT_FALSE(VerifyPassword("secret", H.substr(0, H.size() - 1) + (H.back() == 'a' ? 'b' : 'a')));
    EXPECT_TRUE(SameBytes("abc", "abc"));
    EXPECT_FALSE(SameBytes("abc", "abcd"));
    EXPECT_FALSE(SameBytes("abd", "abc"));
}

// IsPasswordHash accepts the general form, while IsOwnPasswordHash accepts only the parameters
// this code computes with. An entry with other parameters never verifies and is not treated as
// clear text either.
TEST(PswdHash, OnlyOurOwnMethodAndCostAreEverComputed)
{
    // Made by an earlier run with our parameters: such entries must keep verifying.
    const std::string Stored = "$y$j9T$hDOj3xrgyiM8A8hP/lTPj.$jWBiLlWW8MxjwzN5qTPI1L0cEq0M6RFY39ernXKi7VB";
    EXPECT_TRUE(IsOwnPasswordHash(Stored));
    EXPECT_TRUE(VerifyPassword("secret", Stored));
    EXPECT_FALSE(VerifyPassword("secreT", Stored));
    EXPECT_TRUE(HashPassword("x").starts_with("$y$j9T$"));

    // Our memory and block size with a time factor that would take hours: if
    // such an entry were ever computed, the test would run into its time-out.
    const std::string Hash43 = Stored.substr(Stored.size() - 43);
    const std::string Slow = "$y$j9T/x...$hDOj3xrgyiM8A8hP/lTPj.$" + Hash43;
    EXPECT_TRUE(IsPasswordHash(Slow));
    EXPECT_FALSE(IsOwnPasswordHash(Slow));
    EXPECT_FALSE(VerifyPassword("secret", Slow));
    EXPECT_FALSE(VerifyPassword(Slow, Slow)) << "not taken for a clear-text entry either";
    // Sixteen gigabytes per attempt, as a damaged entry may name: only
    // recognised here, never tried, so that a fault cannot exhaust the machine.
    const std::string Huge = "$y$jJT$hDOj3xrgyiM8A8hP/lTPj.$" + Hash43;
    EXPECT_TRUE(IsPasswordHash(Huge));
    EXPECT_FALSE(IsOwnPasswordHash(Huge));
}

// An entry with foreign parameters survives loading unchanged and never matches any password. A
// change shifts it to slot 1 untouched, and the history check passes over it.
TEST_F(AccountTest, EntriesOfAnotherCostNeverMatchAndStayAsStored)
{
    const std::string Slow =
        "$y$j9T/x...$hDOj3xrgyiM8A8hP/lTPj.$jWBiLlWW8MxjwzN5qTPI1L0cEq0M6RFY39ernXKi7VB";
    TUserRecord Rec = TUser::CreateAccount("Operator", "1234", "", 1).GetRec();
    Rec.Passwords[0] = Slow;
    Rec.Passwords[1] = Slow;
    TUser U;
    U.SetRec(Rec);
    EXPECT_EQ(U.GetRec().Passwords[0], Slow) << "loading keeps it: it is no clear-text entry";
    EXPECT_EQ(U.CheckUser("Operator", "1234", 0), curPswdFail);
    EXPECT_EQ(U.FailCount(), 1);
    EXPECT_TRUE(U.ChangePassword("5678", 10)) << "the history check meets the entries as not matching";
    EXPECT_EQ(U.CheckUser("Operator", "5678", 0), curValid);
    EXPECT_EQ(U.GetRec().Passwords[1], Slow);
}

// Utf8Cut never splits a valid sequence: the three-byte euro sign does not fit in 2 bytes, so
// nothing is left. Invalid bytes count as one character each, and a sequence broken by an ASCII
// letter is cut byte by byte.
TEST(RecordCodec, CutKeepsWholeCharacters)
{
    struct Case {
        std::string Text;
        size_t Max;
        std::string Expected;
    };
    const std::vector<Case> Cases = {
        {"abc", 2, "ab"},       {"aЖ", 2, "a"},           {"aЖ", 3, "aЖ"},
        {"€x", 2, ""},          {"\xFF\xFE", 1, "\xFF"}, // stray bytes count as characters
        {"a\xE2\x82z", 3, "a\xE2\x82"}, // a broken sequence is cut byte by byte
    };
    for (const Case &C : Cases) EXPECT_EQ(Utf8Cut(C.Text, C.Max), C.Expected) << C.Text;
}
