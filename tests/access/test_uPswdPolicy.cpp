/*
 * Pins down TPswdPolicy: the bit mask CheckPassword returns, how its setters filter character sets
 * and clamp numbers, the description text, and the fixed-size record saved as "pp" beside a check
 * file "pph". It also covers the password generator and Conflict, which names rules no password
 * can meet. Each test works in its own temporary folder; the constructor writes "pp" into Dir
 * without the folder being made first. Records written straight to "pp" with WriteFileAtomic skip
 * the setters, so tests can reach values the setters would clamp.
 */
#include <gtest/gtest.h>

#include <QChar>
#include <QString>

#include <climits>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "FakeCoreUI.h"
#include "uDataFiles.h"
#include "uPswdPolicy.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a fresh folder from mkdtemp and removes it afterwards, so files saved by one
// policy never reach another test.
class PolicyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char Template[] = "/tmp/pswdpolicy-XXXXXX";
        Root = mkdtemp(Template);
        // Dir keeps its trailing slash because file names such as "pp" are appended to it
        // directly.
        Dir = Root + "/data/";
    }
    void TearDown() override { fs::remove_all(Root); }

    std::string Root;
    std::string Dir;
};

// Assembles eight bytes from Off as a little-endian value; callers must leave eight readable bytes
// after Off in B.
int64_t I64At(const TBytes &B, size_t Off)
{
    uint64_t V = 0;
    for (size_t I = 0; I < 8; ++I) V |= static_cast<uint64_t>(B[Off + I]) << (8 * I);
    return static_cast<int64_t>(V);
}

// Reads eight bytes and keeps the low four, so even a 32-bit field needs eight readable bytes: the
// field at 840 reads up to byte 847 of 1112.
int32_t I32At(const TBytes &B, size_t Off) { return static_cast<int32_t>(I64At(B, Off) & 0xFFFFFFFF); }

// A length byte at Off followed by that many bytes; bytes past the length, up to the field's fixed
// size, are not part of the text.
std::string StrAt(const TBytes &B, size_t Off) { return std::string(B.begin() + Off + 1, B.begin() + Off + 1 + B[Off]); }

bool AllZero(const TBytes &B, size_t From, size_t To)
{
    for (size_t I = From; I < To; ++I)
        if (B[I] != 0) return false;
    return true;
}

// Splits on line feeds; any text after the last one is left out of the result and reported as a
// failure.
std::vector<std::string> Lines(const std::string &Text)
{
    std::vector<std::string> Result;
    size_t Start = 0, End;
    while ((End = Text.find('\n', Start)) != std::string::npos) {
        Result.push_back(Text.substr(Start, End - Start));
        Start = End + 1;
    }
    EXPECT_EQ(Start, Text.size()) << "every line ends with a line feed";
    return Result;
}

// Converts UTF-8 to UTF-16 through Qt, so sizes below count UTF-16 units; every character these
// tests use is a single unit.
std::u16string U16(const std::string &Text) { return QString::fromStdString(Text).toStdU16String(); }

} // namespace

TEST_F(PolicyTest, CheckPasswordWithDefaults)
{
    TPswdPolicy P(Dir);
    struct Case {
        const char *Password;
        TCheckPswdResult Expected;
    };
    // 4096 is the single bit 1 << 12 and marks a valid password; a broken rule sets its own lower
    // bit instead. The 1021 for the empty password is bits 0 and 2 through 9.
    const std::vector<Case> Cases = {
        {"", 1021},
        {"Abcdefg1!", 4096},
        {"!Abcdefg1", 1024},
        {"ЖAbcdef1!", 2},                 // a Russian capital is still an upper-case letter
        {"  \tAbcdefg1!\r\n", 4096},      // blanks and controls around it are not counted
        {"Abc defg1", 1u << 9},           // an inner blank is a special character outside the set
        {"Abcdefg1!Ѣ", (1u << 3)},        // an old Cyrillic capital outside the set
        {"abcdefg1!", 1u << 2},           // no capital
        {"ABCDEFG1!", 1u << 4},           // no small letter
        {"Abcdefgh!", 1u << 6},           // no digit
        {"Abcdefg1٣!", 1u << 7},          // an Arabic-Indic digit counts as a digit outside the set
        {"Abcdefgh1", 1u << 8},           // no special character
        {"Ab1!", 1u << 0},                // too short
        {"Abcdefg1!ا", 1u << 9},          // a letter without case counts as a foreign special character
        {"اAbcdefg1!", (1u << 9) | (1u << 10)},
    };
    for (const Case &C : Cases) EXPECT_EQ(P.CheckPassword(C.Password), C.Expected) << C.Password;
}

TEST_F(PolicyTest, RunsOfEqualCharacters)
{
    TPswdPolicy P(Dir);
    // Bit 11 is the run rule. MaxRepeat is the longest run of one character allowed side by side,
    // and 0 turns the rule off.
    const TCheckPswdResult Run = 1u << 11;
    P.SetMaxRepeat(2);
    EXPECT_EQ(P.CheckPassword("Abbcdef1!"), 4096);
    EXPECT_EQ(P.CheckPassword("Abbbcdef1!"), Run);
    EXPECT_EQ(P.CheckPassword("Abcbcbcb1!"), 4096); // equal but not neighbours
    P.SetMaxRepeat(1);
    EXPECT_EQ(P.CheckPassword("Abbcdef1!"), Run);
    P.SetMaxRepeat(0);
    EXPECT_EQ(P.CheckPassword("Abbbbbbbcdef1!"), 4096);
}

TEST_F(PolicyTest, ComparisonsAndTheirNames)
{
    struct Case {
        TRuleComparison Cmp;
        int32_t Count, Limit;
        bool Violated;
        const char *Name;
    };
    // Each case reads as Count against Limit: rcGe wants Count >= Limit, rcGt Count > Limit, rcEq
    // equality, rcLs Count < Limit and rcLe Count <= Limit. The rule is violated when that
    // comparison fails.
    const std::vector<Case> Cases = {
        {rcGe, 0, 1, true, "не менее"}, {rcGe, 1, 1, false, "не менее"}, {rcGt, 1, 1, true, "больше"},
        {rcGt, 2, 1, false, "больше"},  {rcEq, 2, 2, false, "равно"},    {rcEq, 3, 2, true, "равно"},
        {rcLs, 0, 0, true, "меньше"},   {rcLs, 0, 1, false, "меньше"},   {rcLe, 2, 2, false, "не более"},
        {rcLe, 3, 2, true, "не более"},
    };
    for (const Case &C : Cases) {
        EXPECT_EQ(RuleViolated(C.Count, C.Limit, C.Cmp), C.Violated) << int(C.Cmp) << " " << C.Count;
        EXPECT_EQ(RuleComparisonName(C.Cmp), C.Name);
    }
    // An unknown comparison value counts as violated; here 5 against 0 would meet rcGe, rcGt and
    // rcLe.
    EXPECT_TRUE(RuleViolated(5, 0, static_cast<TRuleComparison>(7)));
    TPswdPolicy P(Dir);
    // With rcGt and the default count of 1, a single capital no longer suffices and sets bit 2;
    // two capitals pass.
    P.SetUpperCmp(rcGt);
    EXPECT_EQ(P.CheckPassword("Abcdefg1!"), 1u << 2);
    EXPECT_EQ(P.CheckPassword("ABcdefg1!"), 4096);
}

TEST_F(PolicyTest, CyrillicRule)
{
    TPswdPolicy P(Dir);
    P.SetCyrillicAllowed(true);
    EXPECT_EQ(P.CheckPassword("ЖAbcdef1!"), 4096);
    P.SetCyrillicAllowed(false);
    EXPECT_FALSE(P.CyrillicAllowed());
    P.SetUpperSet("ЖЩ");
    EXPECT_EQ(P.UpperSet(), "ЖЩ");
    EXPECT_TRUE(P.CyrillicAllowed()); // the capitals offer nothing else
    // While the capital set holds only Cyrillic letters, switching the permission off does not
    // take effect.
    P.SetCyrillicAllowed(false);
    EXPECT_TRUE(P.CyrillicAllowed());
    // "abc" is stored as capitals, so the set gains Latin letters and the switch can be turned off
    // again.
    P.SetUpperSet("abc");
    P.SetCyrillicAllowed(false);
    EXPECT_FALSE(P.CyrillicAllowed());
    EXPECT_EQ(P.CheckPassword("ЖAbcdef1!"), (1u << 1) | (1u << 3)); // forbidden, and outside the capitals
    P.SetLowerSet("жщ");
    EXPECT_TRUE(P.CyrillicAllowed());
    // RemoveCyrillic drops Cyrillic characters only when its flag is false; otherwise it returns
    // the text unchanged.
    EXPECT_EQ(RemoveCyrillic("AЖbё", false), "Ab");
    EXPECT_EQ(RemoveCyrillic("AЖbё", true), "AЖbё");
    // Ё and я count as Cyrillic and Ѣ does not, which is why the defaults test reports Ѣ as a
    // capital outside the set rather than under bit 1.
    EXPECT_TRUE(IsCyrillic(u'Ё'));
    EXPECT_TRUE(IsCyrillic(u'я'));
    EXPECT_FALSE(IsCyrillic(u'Ѣ'));
}

TEST_F(PolicyTest, SetFilters)
{
    TPswdPolicy P(Dir);
    // Letters are converted to the set's case, characters of any other kind are dropped, and
    // duplicates go while each first occurrence keeps its place: "b1a2bcc!" gives B, A, C.
    P.SetUpperSet("b1a2bcc!");
    EXPECT_EQ(P.UpperSet(), "BAC");
    P.SetLowerSet("XyЖx");
    EXPECT_EQ(P.LowerSet(), "xyж");
    P.SetDigitSet("9a9x1 2");
    EXPECT_EQ(P.DigitSet(), "912");
    // The special set drops letters and keeps the blank, which the defaults test shows counts as a
    // special character.
    P.SetSpecialSet("a b");
    EXPECT_EQ(P.SpecialSet(), " ");
    // A set that ends up empty, whether given empty or emptied by filtering as "123" is for
    // capitals, falls back to its default.
    P.SetSpecialSet("");
    EXPECT_EQ(P.SpecialSet(), DefSpecialSet);
    P.SetUpperSet("123");
    EXPECT_EQ(P.UpperSet(), DefUpperSet);
    P.SetDigitSet("٠١٢٣٤٥"); // two bytes each: five fit in ten bytes
    EXPECT_EQ(P.DigitSet(), "٠١٢٣٤");
    std::string Many;
    for (char16_t C = u'Ա'; C <= u'Ֆ'; ++C) Many += QString(QChar(C)).toStdString(); // 38 two-byte capitals
    Many += "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (char16_t C = u'Α'; C <= u'Ω'; ++C)
        if (QChar(C).isUpper()) Many += QString(QChar(C)).toStdString();
    for (char16_t C = u'Ѐ'; C <= u'Я'; ++C) Many += QString(QChar(C)).toStdString();
    for (char16_t C = u'Ⴀ'; C <= u'Ⴥ'; ++C) Many += QString(QChar(C)).toStdString(); // three bytes each
    // The several hundred bytes of capitals are cut to fit the 255 bytes the set can hold.
    P.SetUpperSet(Many);
    EXPECT_LE(P.UpperSet().size(), 255u);
    EXPECT_TRUE(QString::fromStdString(P.UpperSet()).isValidUtf16());
    EXPECT_EQ(QString::fromStdString(P.UpperSet()).toStdString(), P.UpperSet()); // cut at a whole character
}

TEST_F(PolicyTest, NumberSettersClamp)
{
    TPswdPolicy P(Dir);
    // History depth stays within 1 to 10, times and MaxRepeat are raised to 0 when negative,
    // FailLimit is capped at 255, and the temporary password validity keeps a value beyond 32
    // bits.
    P.SetHistoryDepth(0);
    EXPECT_EQ(P.HistoryDepth(), 1);
    P.SetHistoryDepth(11);
    EXPECT_EQ(P.HistoryDepth(), 10);
    P.SetMaxRepeat(-3);
    EXPECT_EQ(P.MaxRepeat(), 0);
    P.SetTempBlockSec(-1);
    EXPECT_EQ(P.TempBlockSec(), 0);
    P.SetPswdValiditySec(-5);
    EXPECT_EQ(P.PswdValiditySec(), 0);
    P.SetTempPswdValiditySec(123456789012);
    EXPECT_EQ(P.TempPswdValiditySec(), 123456789012);
    P.SetFailLimit(300);
    EXPECT_EQ(P.FailLimit(), 255);
    // Each count setter gets -1 and then 256, which leaves 255; MinLength is then set back to -1
    // to show its lower bound is 0.
    for (auto Setter : {&TPswdPolicy::SetMinLength, &TPswdPolicy::SetUpperCount, &TPswdPolicy::SetLowerCount,
                        &TPswdPolicy::SetDigitCount, &TPswdPolicy::SetSpecialCount}) {
        (P.*Setter)(-1);
        (P.*Setter)(256);
    }
    EXPECT_EQ(P.MinLength(), 255);
    EXPECT_EQ(P.SpecialCount(), 255);
    P.SetMinLength(-1);
    EXPECT_EQ(P.MinLength(), 0);
}

TEST_F(PolicyTest, DescriptionLines)
{
    TPswdPolicy P(Dir);
    std::string Text;
    P.GetDescription(Text);
    std::vector<std::string> L = Lines(Text);
    ASSERT_EQ(L.size(), 12u);
    EXPECT_EQ(L[0], "Количество символов в пароле, не менее: 8");
    EXPECT_EQ(L[1], "Буквы кириллицы запрещены в составе пароля");
    EXPECT_EQ(L[2], "Количество заглавных букв, не менее: 1");
    // Only Latin capitals are listed while Cyrillic is forbidden; once it is allowed, the whole
    // default set appears.
    EXPECT_EQ(L[3], "Допустимые заглавные буквы: ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(L[4], "Количество строчных букв, не менее: 1");
    EXPECT_EQ(L[5], "Допустимые строчные буквы: abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(L[6], "Количество цифр, не менее: 1");
    EXPECT_EQ(L[7], "Допустимые цифры: 1234567890");
    EXPECT_EQ(L[8], "Количество специальных символов, не менее: 1");
    EXPECT_EQ(L[9], "Допустимые специальные символы: !@#$%^&*\\/-_=+.,:;[]");
    EXPECT_EQ(L[10], "Специальный символ на первой позиции запрещен");
    EXPECT_EQ(L[11], "Одинаковые символы могут располагаться рядом");

    // These changes alter the Cyrillic, capital-set, digit-count, special-first and run entries;
    // the capital entry then shows DefUpperSet whole.
    P.SetCyrillicAllowed(true);
    P.SetSpecialFirstAllowed(true);
    P.SetDigitCmp(rcLe);
    P.SetDigitCount(3);
    P.SetMaxRepeat(1);
    P.GetDescription(Text);
    L = Lines(Text);
    EXPECT_EQ(L[1], "Буквы кириллицы разрешены в составе пароля");
    EXPECT_EQ(L[3], std::string("Допустимые заглавные буквы: ") + DefUpperSet);
    EXPECT_EQ(L[6], "Количество цифр, не более: 3");
    EXPECT_EQ(L[10], "Специальный символ на первой позиции разрешен");
    EXPECT_EQ(L[11], "Одинаковые символы не должны располагаться рядом");
    // MaxRepeat 1 reads as no equal neighbours; a larger value such as 3 is shown as a count.
    P.SetMaxRepeat(3);
    P.GetDescription(Text);
    EXPECT_EQ(Lines(Text)[11], "Количество одинаковых символов подряд, не более: 3");
}

TEST_F(PolicyTest, DefaultFileBytes)
{
    { TPswdPolicy P(Dir); }
    // Built with defaults and destroyed, the policy leaves a 1112-byte "pp". Its fields sit at
    // aligned little-endian offsets with zero padding between them, and each character set is a
    // length byte followed by a fixed area that is zero after the text.
    const TBytes B = ReadFileBytes(Dir + "pp");
    ASSERT_EQ(B.size(), 1112u);
    EXPECT_EQ(B[0], 1);
    EXPECT_TRUE(AllZero(B, 1, 4));
    EXPECT_EQ(I32At(B, 4), 5);
    EXPECT_EQ(I64At(B, 8), 300);
    EXPECT_EQ(I64At(B, 16), 7776000);
    EXPECT_EQ(I64At(B, 24), 432000);
    EXPECT_EQ(I32At(B, 32), 8);
    EXPECT_EQ(B[36], 0);
    // The capital set occupies bytes 37 to 292: a length byte of 92 and 255 bytes of room, then
    // padding up to 296, where its count starts.
    EXPECT_EQ(StrAt(B, 37), DefUpperSet);
    EXPECT_EQ(B[37], 92);
    EXPECT_TRUE(AllZero(B, 37 + 1 + 92, 296));
    EXPECT_EQ(I32At(B, 296), 1);
    EXPECT_EQ(B[300], 0);
    EXPECT_EQ(StrAt(B, 301), DefLowerSet);
    EXPECT_EQ(I32At(B, 560), 1);
    EXPECT_EQ(B[564], 0);
    // The digit set has room for ten bytes only, which is why SetDigitSet keeps just five two-byte
    // digits.
    EXPECT_EQ(StrAt(B, 565), "1234567890");
    EXPECT_EQ(I32At(B, 576), 1);
    EXPECT_EQ(B[580], 0);
    EXPECT_EQ(StrAt(B, 581), DefSpecialSet);
    EXPECT_EQ(B[581], 20);
    EXPECT_EQ(I32At(B, 840), 1);
    EXPECT_EQ(B[844], 0);
    EXPECT_EQ(B[845], 0);
    EXPECT_TRUE(AllZero(B, 846, 1112)); // padding, MaxRepeat 0, empty check value, padding
    EXPECT_TRUE(ReadFileBytes(Dir + "pph").empty());
    TPswdPolicy Back(Dir);
    EXPECT_EQ(PswdPolicyRecToBytes(Back.Rec()), B);
}

TEST_F(PolicyTest, CheckHashIgnoresAStoredCheckValue)
{
    TPswdPolicyRec Foreign = TPswdPolicy(Root + "/defaults/").Rec();
    // The Hash field stored inside "pp" does not make CheckHash succeed; only the separate "pph"
    // file that SaveHash writes does.
    Foreign.Hash = "abc";
    ForceDirectories(Dir);
    WriteFileAtomic(Dir + "pp", PswdPolicyRecToBytes(Foreign));
    TPswdPolicy P(Dir);
    EXPECT_FALSE(P.CheckHash()); // "pp" without "pph"
    P.SaveHash();
    EXPECT_TRUE(P.CheckHash());
}

TEST_F(PolicyTest, FileRoundTrip)
{
    {
        TPswdPolicy P(Dir);
        P.SetHistoryDepth(4);
        P.SetTempBlockSec(int64_t(1) << 40);
        P.SetLowerSet("жщxy");
        P.SetSpecialCmp(rcLs);
        P.SetSpecialFirstAllowed(true);
        P.SetMaxRepeat(2);
        P.Close();
        EXPECT_TRUE(P.CheckHash());
    }
    TPswdPolicy Q(Dir);
    EXPECT_EQ(Q.HistoryDepth(), 4);
    EXPECT_EQ(Q.TempBlockSec(), int64_t(1) << 40);
    EXPECT_EQ(Q.LowerSet(), "жщxy");
    EXPECT_EQ(Q.SpecialCmp(), rcLs);
    EXPECT_TRUE(Q.SpecialFirstAllowed());
    EXPECT_EQ(Q.MaxRepeat(), 2);
    EXPECT_EQ(PswdPolicyRecToBytes(Q.Rec()), ReadFileBytes(Dir + "pp"));
}

TEST_F(PolicyTest, ShortFileFailsAndIsKept)
{
    ForceDirectories(Dir);
    const TBytes Short(100, 7);
    WriteFileAtomic(Dir + "pp", Short);
    // A file shorter than the record fails to load with EInOutError, and construction does not
    // replace it with defaults.
    EXPECT_THROW(TPswdPolicy P(Dir), EInOutError);
    EXPECT_EQ(ReadFileBytes(Dir + "pp"), Short);
    // A later load that fails keeps the file as well.
    fs::remove(Dir + "pp");
    {
        TPswdPolicy P(Dir);
        WriteFileAtomic(Dir + "pp", Short);
        // Load on a policy that already exists behaves the same way: it throws and the short file
        // stays.
        EXPECT_THROW(P.Load(Dir + "pp"), EInOutError);
    }
    EXPECT_EQ(ReadFileBytes(Dir + "pp"), Short);
}

TEST_F(PolicyTest, FolderThatCannotBeMadeWritesNothing)
{
    ForceDirectories(Root);
    // A plain file named blocker stands where the data folder's parent must be, so the folder can
    // never be made.
    WriteFileAtomic(Root + "/blocker", TBytes{1});
    TFakeCoreUI UI;
    TPswdPolicy P(Root + "/blocker/data/");
    P.Close(); // nothing raises: the user is told why
    EXPECT_FALSE(FileExists(Root + "/blocker/data/pp"));
    EXPECT_FALSE(FileExists(Root + "/blocker/data/pph"));
    // The failure reaches the user as exactly one message through the fake UI, and that message
    // names the folder.
    ASSERT_EQ(UI.Messages.size(), 1u);
    EXPECT_NE(UI.Messages[0].find("blocker/data"), std::string::npos);
}

// ---- The generator ----------------------------------------------------------------

namespace {

void ExpectNoEqualNeighbours(const std::u16string &P)
{
    for (size_t I = 1; I < P.size(); ++I) EXPECT_NE(P[I], P[I - 1]);
}

} // namespace

TEST_F(PolicyTest, GeneratedPasswordsMeetTheDefaults)
{
    TPswdPolicy P(Dir);
    std::set<std::string> Seen;
    for (int N = 0; N < 300; ++N) {
        std::string S;
        // Each of the 300 passwords must pass the default rules and start with a letter or digit,
        // since special characters may not stand first. It must also have no equal neighbours,
        // even though MaxRepeat is 0.
        ASSERT_TRUE(P.GeneratePassword(S, 10, false));
        const std::u16string U = U16(S);
        ASSERT_EQ(U.size(), 10u) << S;
        EXPECT_EQ(P.CheckPassword(S), 4096) << S;
        EXPECT_TRUE(QChar(U[0]).isLetterOrNumber()) << S;
        ExpectNoEqualNeighbours(U);
        for (char16_t C : U) EXPECT_FALSE(IsCyrillic(C)) << S;
        Seen.insert(S);
    }
    // All 300 passwords differ, a coarse check that the drawing is not fixed.
    EXPECT_EQ(Seen.size(), 300u);
    std::string S = "old";
    EXPECT_TRUE(P.GeneratePassword(S, 0, false));
    EXPECT_EQ(S, "");
}

TEST_F(PolicyTest, GeneratorCountsPerComparison)
{
    // With every class at exactly 2, only eight characters are possible, so even a request for 20
    // with filling yields eight.
    TPswdPolicy P(Dir);
    for (auto Setter : {&TPswdPolicy::SetUpperCmp, &TPswdPolicy::SetLowerCmp, &TPswdPolicy::SetDigitCmp,
                        &TPswdPolicy::SetSpecialCmp})
        (P.*Setter)(rcEq);
    for (auto Setter : {&TPswdPolicy::SetUpperCount, &TPswdPolicy::SetLowerCount, &TPswdPolicy::SetDigitCount,
                        &TPswdPolicy::SetSpecialCount})
        (P.*Setter)(2);
    std::string S;
    ASSERT_TRUE(P.GeneratePassword(S, 20, true)); // nothing fills beyond the required ones
    EXPECT_EQ(U16(S).size(), 8u);
    // No failure bit may be set; masking off the valid bit leaves zero only in that case.
    EXPECT_EQ(P.CheckPassword(S) & ~PswdRuleBit(cprValid), 0) << S;

    // Twelve characters minus two digits and two specials leave 8, all of them capitals.
    P.SetUpperCmp(rcGt);
    P.SetUpperCount(0);
    P.SetLowerCmp(rcLs);
    P.SetLowerCount(1);
    for (int N = 0; N < 50; ++N) {
        ASSERT_TRUE(P.GeneratePassword(S, 12, false));
        const QString Q = QString::fromStdString(S);
        int Upper = 0, Lower = 0;
        for (QChar C : Q) {
            Upper += C.isUpper();
            Lower += C.isLower();
        }
        EXPECT_EQ(Lower, 0) << S;  // less than one, and no part in filling
        EXPECT_EQ(Upper, 8) << S;  // one required, the rest fills the upper class alone
        EXPECT_EQ(Q.size(), 12);
    }
}

TEST_F(PolicyTest, GeneratorFillsToMinimumOnRequest)
{
    TPswdPolicy P(Dir);
    std::string S;
    // Four characters would break the minimum length of 8: no password.
    EXPECT_FALSE(P.GeneratePassword(S, 4, false));
    EXPECT_EQ(S, "");
    // With filling asked for, the length is raised to the minimum of 8 instead of failing.
    ASSERT_TRUE(P.GeneratePassword(S, 4, true));
    EXPECT_EQ(U16(S).size(), 8u);
}

TEST_F(PolicyTest, GeneratorUsesRussianLettersOnlyWhenAllowed)
{
    TPswdPolicy P(Dir);
    P.SetUpperSet("ABЖ");
    P.SetLowerSet("abж");
    P.SetCyrillicAllowed(true);
    bool SawRussian = false;
    // Russian letters must turn up within 200 passwords when allowed; once forbidden, none of 100
    // passwords may contain one, even though both sets still list Ж.
    for (int N = 0; N < 200 && !SawRussian; ++N) {
        std::string S;
        ASSERT_TRUE(P.GeneratePassword(S, 10, false));
        for (char16_t C : U16(S)) SawRussian = SawRussian || IsCyrillic(C);
    }
    EXPECT_TRUE(SawRussian);
    P.SetCyrillicAllowed(false);
    for (int N = 0; N < 100; ++N) {
        std::string S;
        ASSERT_TRUE(P.GeneratePassword(S, 10, false));
        for (char16_t C : U16(S)) EXPECT_FALSE(IsCyrillic(C)) << S;
    }
}

TEST_F(PolicyTest, GeneratorTakesAnotherEntryWhenAClassCannotDiffer)
{
    TPswdPolicy P(Dir);
    // "a" becomes "A". Two A's and one x in three places with no equal neighbours leave AxA as the
    // only answer, so each of the 50 draws must give it.
    P.SetUpperSet("a");
    P.SetUpperCmp(rcEq);
    P.SetUpperCount(2);
    P.SetLowerSet("x");
    P.SetLowerCmp(rcEq);
    P.SetDigitCmp(rcEq);
    P.SetDigitCount(0);
    P.SetSpecialCmp(rcEq);
    P.SetSpecialCount(0);
    P.SetMinLength(3);
    for (int N = 0; N < 50; ++N) {
        std::string S;
        ASSERT_TRUE(P.GeneratePassword(S, 3, false));
        EXPECT_EQ(S, "AxA");
    }
}

TEST_F(PolicyTest, SpecialCharactersOnlyStandFirstOnlyWhereAllowed)
{
    TPswdPolicy P(Dir);
    for (auto Setter : {&TPswdPolicy::SetUpperCmp, &TPswdPolicy::SetLowerCmp, &TPswdPolicy::SetDigitCmp})
        (P.*Setter)(rcEq);
    for (auto Setter : {&TPswdPolicy::SetUpperCount, &TPswdPolicy::SetLowerCount, &TPswdPolicy::SetDigitCount})
        (P.*Setter)(0);
    // Only special characters are allowed, six of them, so the first character must be one.
    P.SetMinLength(6);
    std::string S;
    // The checker refuses a special character first: no password then.
    EXPECT_FALSE(P.GeneratePassword(S, 6, false));
    P.SetSpecialFirstAllowed(true);
    ASSERT_TRUE(P.GeneratePassword(S, 6, false));
    EXPECT_EQ(U16(S).size(), 6u);
    ExpectNoEqualNeighbours(U16(S));
}

TEST_F(PolicyTest, UnsatisfiablePoliciesEnd)
{
    struct Case {
        const char *Name;
        std::function<void(TPswdPolicyRec &)> Change;
        bool FillToMin = false;
    };
    // Each record is changed directly and written as "pp", which lets the INT32_MAX cases through;
    // the generator must then give up with false and an empty S.
    const std::vector<Case> Cases = {
        {"equal neighbours unavoidable",
         [](TPswdPolicyRec &R) {
             // A single special "!" needed twice, with nothing else allowed, makes "!!" the only
             // candidate, and it breaks the neighbour rule.
             R.UpperCmp = R.LowerCmp = R.DigitCmp = rcEq;
             R.UpperCount = R.LowerCount = R.DigitCount = 0;
             R.SpecialSet = "!";
             R.SpecialCmp = rcEq;
             R.SpecialCount = 2;
         }},
        {"only Russian capitals while forbidden", [](TPswdPolicyRec &R) { R.UpperSet = "ЖЩ"; }},
        {"empty digit set", [](TPswdPolicyRec &R) { R.DigitSet.clear(); }},
        {"unknown comparison", [](TPswdPolicyRec &R) { R.LowerCmp = static_cast<TRuleComparison>(9); }},
        {"count far beyond the setters' bound", [](TPswdPolicyRec &R) { R.UpperCount = INT32_MAX; }},
        {"count one past the largest", [](TPswdPolicyRec &R) { R.SpecialCmp = rcGt; R.SpecialCount = INT32_MAX; }},
        {"minimum length far beyond the bound", [](TPswdPolicyRec &R) { R.MinLength = INT32_MAX; }, true},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        TPswdPolicyRec Rec = TPswdPolicy(Root + "/defaults/").Rec();
        C.Change(Rec);
        ForceDirectories(Dir);
        WriteFileAtomic(Dir + "pp", PswdPolicyRecToBytes(Rec)); // written by other means: loaded as stored
        TPswdPolicy P(Dir);
        std::string S = "old";
        EXPECT_FALSE(P.GeneratePassword(S, 10, C.FillToMin));
        EXPECT_EQ(S, "");
    }
}

TEST_F(PolicyTest, APolicyNoPasswordCanMeetNamesItsConflictingRulesAndGivesNoPassword)
{
    // Bits turns rule numbers into their result bits; Only gives all four classes one comparison
    // and sets each count.
    auto Bits = [](std::initializer_list<int> Rules) {
        TCheckPswdResult B = 0;
        for (int Rule : Rules) B |= PswdRuleBit(static_cast<TCheckPswdRuleResult>(Rule));
        return B;
    };
    auto Only = [](TPswdPolicyRec &R, TRuleComparison Cmp, int32_t Upper, int32_t Lower, int32_t Digit, int32_t Special) {
        R.UpperCmp = R.LowerCmp = R.DigitCmp = R.SpecialCmp = Cmp;
        R.UpperCount = Upper;
        R.LowerCount = Lower;
        R.DigitCount = Digit;
        R.SpecialCount = Special;
    };
    const struct {
        const char *Name;
        std::function<void(TPswdPolicyRec &)> Change;
        TCheckPswdResult Rules; // 0: some password meets the policy
        bool TooLong = false;
    } Cases[] = {
        {"the defaults", [](TPswdPolicyRec &) {}, 0},
        {"20 characters, exactly one of each class", [&](TPswdPolicyRec &R) { R.MinLength = 20; Only(R, rcEq, 1, 1, 1, 1); },
         Bits({0, 2, 4, 6, 8})},
        {"20 characters, at most 19 letters and none else",
         [&](TPswdPolicyRec &R) { R.MinLength = 20; Only(R, rcLe, 10, 9, 0, 0); }, Bits({0, 2, 4, 6, 8})},
        {"20 characters, at most 19 capitals, the rest free",
         [&](TPswdPolicyRec &R) { R.MinLength = 20; R.UpperCmp = rcLe; R.UpperCount = 19; }, 0},
        {"fewer than no capitals", [](TPswdPolicyRec &R) { R.UpperCmp = rcLs; R.UpperCount = 0; }, Bits({2})},
        {"nothing allowed at all", [&](TPswdPolicyRec &R) { R.MinLength = 0; Only(R, rcEq, 0, 0, 0, 0); },
         Bits({2, 4, 6, 8})},
        {"capitals needed, only Russian ones offered while forbidden", [](TPswdPolicyRec &R) { R.UpperSet = "ЖЩ"; },
         Bits({1, 2, 3})},
        {"special characters only, none may stand first", [&](TPswdPolicyRec &R) { Only(R, rcEq, 0, 0, 0, 8); },
         Bits({2, 4, 6, 10})},
        {"special characters only, and they may stand first",
         [&](TPswdPolicyRec &R) { Only(R, rcEq, 0, 0, 0, 8); R.SpecialFirstAllowed = true; }, 0},
        {"three capitals of one, runs of two",
         [&](TPswdPolicyRec &R) { R.UpperSet = "A"; Only(R, rcEq, 3, 0, 0, 0); R.MinLength = 3; R.MaxRepeat = 2; },
         Bits({2, 3, 4, 6, 8, 11})},
        {"three capitals of one between three letters, runs of one",
         [&](TPswdPolicyRec &R) { R.UpperSet = "A"; Only(R, rcEq, 3, 2, 0, 0); R.MaxRepeat = 1; R.MinLength = 5; }, 0},
        {"no two equal neighbours by default", [](TPswdPolicyRec &R) { R.MaxRepeat = 1; }, 0},
        {"more than the 255 bytes kept", [&](TPswdPolicyRec &R) { Only(R, rcGe, 200, 100, 0, 0); }, Bits({2, 4}),
         true},
        {"200 Russian capitals of two bytes", [&](TPswdPolicyRec &R) {
             R.CyrillicAllowed = true;
             R.UpperSet = "ЖЩ";
             Only(R, rcGe, 200, 0, 0, 0);
         }, Bits({2}), true},
        {"128 Russian letters, digits and special characters kept out", [&](TPswdPolicyRec &R) {
             // 128 characters drawn only from two-byte Russian sets take 256 bytes, one more than
             // the 255 kept.
             R.CyrillicAllowed = true;
             R.UpperSet = "ЖЩ";
             R.LowerSet = "жщ";
             Only(R, rcEq, 1, 1, 0, 0);
             R.UpperCmp = R.LowerCmp = rcGe;
             R.MinLength = 128;
         }, Bits({0, 2, 4, 6, 8}), true},
        // "1b1": one-character classes stand between each other's characters.
        {"two digits of one apart by a letter of one, no equal neighbours", [&](TPswdPolicyRec &R) {
             R.LowerSet = "b";
             R.DigitSet = "1";
             Only(R, rcEq, 0, 3, 1, 0);
             R.LowerCmp = rcLe;
             R.DigitCmp = rcGt;
             R.MinLength = 2;
             R.MaxRepeat = 1;
         }, 0},
        // 127 Latin capitals and 127 digits of one fit; the runs need a digit
        // between every two capitals, and the bytes kept allow no more.
        {"capitals of one kept apart by 255 bytes", [&](TPswdPolicyRec &R) {
             R.UpperSet = "A";
             Only(R, rcGe, 129, 0, 0, 0);
             R.MaxRepeat = 1;
         }, Bits({2, 3, 11}), true},
    };
    // One policy is reused: SetRec replaces its whole record for each case, starting again from
    // the defaults.
    TPswdPolicy P(Dir);
    const TPswdPolicyRec Defaults = P.Rec();
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        TPswdPolicyRec Rec = Defaults;
        C.Change(Rec);
        P.SetRec(Rec);
        // Rules holds the bits of the rules that conflict, and TooLong marks passwords that would
        // pass 255 bytes. Found is true when there is a conflict, as the check on the text shows.
        const TPswdPolicy::TConflict Found = P.Conflict();
        EXPECT_EQ(Found.Rules, C.Rules);
        EXPECT_EQ(Found.TooLong, C.TooLong);
        EXPECT_EQ(P.ConflictText().empty(), !Found);
        // The generator hands out only what the checker takes, and nothing
        // for a policy no password meets.
        std::string S = "old";
        const bool Generated = P.GeneratePassword(S, 10, true);
        if (Found) {
            EXPECT_FALSE(Generated);
            EXPECT_EQ(S, "");
        } else if (Generated) {
            EXPECT_EQ(P.CheckPassword(S), PswdRuleBit(cprValid)) << S;
        }
    }

    // Exactly one of each class allows only four characters against a minimum of 20, so the text
    // names the length rule and all four counts.
    TPswdPolicyRec Rec = Defaults;
    Rec.MinLength = 20;
    Only(Rec, rcEq, 1, 1, 1, 1);
    P.SetRec(Rec);
    // The refusal around the lines of the rules that conflict.
    auto Refusal = [](const std::string &Lines) {
        // The refusal is a fixed opening line, one description line per conflicting rule, then a
        // closing line.
        return "Требования к составу пароля противоречат друг другу, ни один пароль не может им соответствовать:\n" +
               Lines + "Измените одно из этих требований.";
    };
    EXPECT_EQ(P.ConflictText(), Refusal("Количество символов в пароле, не менее: 20\n"
                                        "Количество заглавных букв, равно: 1\n"
                                        "Количество строчных букв, равно: 1\n"
                                        "Количество цифр, равно: 1\n"
                                        "Количество специальных символов, равно: 1\n"));
    // Before, the generator drew a 4-character password that the checker refuses.
    std::string S;
    EXPECT_FALSE(P.GeneratePassword(S, 20, false));
    EXPECT_EQ(S, "");
    // A minimum of 4 is met by the four required characters, so the same counts now generate a
    // valid password.
    Rec.MinLength = 4;
    P.SetRec(Rec);
    ASSERT_TRUE(P.GeneratePassword(S, 20, false));
    EXPECT_EQ(P.CheckPassword(S), PswdRuleBit(cprValid)) << S;
    // 200 two-byte capitals need 400 bytes, so TooLong adds a line naming the 255-byte cap after
    // the count line.
    Rec.CyrillicAllowed = true;
    Rec.UpperSet = "Ж";
    Only(Rec, rcGe, 200, 0, 0, 0);
    P.SetRec(Rec);
    EXPECT_EQ(P.ConflictText(),
              Refusal("Количество заглавных букв, не менее: 200\nДлина пароля, не более: 255 байт\n"));
}

// Whether some password meets a policy, against every password the checker
// can be given: small policies whose passwords are all short, drawn at random
// over one or two characters of each class.
TEST_F(PolicyTest, APolicyIsRefusedExactlyWhenNoPasswordMeetsIt)
{
    // Longest caps the search depth. With at most six characters in the alphabet, a full search
    // tries 6 + 36 + 216 + 1296 + 7776 = 9330 passwords.
    constexpr size_t Longest = 5;
    std::mt19937 Random(20261213);
    auto Draw = [&](int Below) { return static_cast<int>(Random() % static_cast<unsigned>(Below)); };
    TPswdPolicy P(Dir);
    int Refused = 0, Met = 0;
    for (int Tried = 0; Tried < 150;) {
        TPswdPolicyRec R = P.Rec();
        // Sets of one or two characters keep the search small while still letting a class vary
        // between neighbours.
        R.UpperSet = Draw(2) ? "A" : "AC";
        R.LowerSet = Draw(2) ? "b" : "bd";
        R.DigitSet = "1";
        R.SpecialSet = "!";
        const TRuleComparison Bounded[] = {rcEq, rcLe, rcLs};
        // Most is the largest number of characters the four class rules allow: rcEq and rcLe add
        // their count, rcLs its count less one. For example, rcLe 2, rcEq 1, rcLs 3 and rcEq 0
        // give 2 + 1 + 2 + 0 = 5, which is kept.
        int64_t Most = 0;
        for (auto [Cmp, Count] : {std::pair(&R.UpperCmp, &R.UpperCount), std::pair(&R.LowerCmp, &R.LowerCount),
                                  std::pair(&R.DigitCmp, &R.DigitCount), std::pair(&R.SpecialCmp, &R.SpecialCount)}) {
            *Cmp = Bounded[Draw(3)];
            *Count = Draw(4);
            Most += *Count - (*Cmp == rcLs ? 1 : 0);
        }
        if (Most > static_cast<int64_t>(Longest)) continue; // its passwords may be longer than those tried
        ++Tried;
        R.MinLength = Draw(5);
        R.MaxRepeat = Draw(3);
        R.SpecialFirstAllowed = Draw(2);
        P.SetRec(R);
        const std::string Alphabet = R.UpperSet + R.LowerSet + "1!";
        std::string Found;
        std::string Password;
        // A depth-first search over every password up to Longest characters. It stops extending
        // once any password passes the checker, and it never tries the empty password.
        std::function<void()> Try = [&] {
            if (!Found.empty()) return;
            if (!Password.empty() && P.CheckPassword(Password) == PswdRuleBit(cprValid)) Found = Password;
            if (Password.size() == Longest) return;
            for (char C : Alphabet) {
                Password.push_back(C);
                Try();
                Password.pop_back();
            }
        };
        Try();
        SCOPED_TRACE(P.ConflictText());
        // Conflict must name rules exactly when the search found nothing; the message lists the
        // drawn policy and the password that was found.
        EXPECT_EQ(!P.Conflict(), !Found.empty()) << "upper " << R.UpperSet << " " << int(R.UpperCmp) << " " << R.UpperCount
                                                 << ", lower " << R.LowerSet << " " << int(R.LowerCmp) << " "
                                                 << R.LowerCount << ", digits " << int(R.DigitCmp) << " " << R.DigitCount
                                                 << ", special " << int(R.SpecialCmp) << " " << R.SpecialCount
                                                 << ", min " << R.MinLength << ", runs " << R.MaxRepeat << ", first "
                                                 << R.SpecialFirstAllowed << ", met by \"" << Found << "\"";
        (Found.empty() ? Refused : Met) += 1;
    }
    // Both answers were given often enough to mean something.
    EXPECT_GT(Refused, 20);
    EXPECT_GT(Met, 20);
}
