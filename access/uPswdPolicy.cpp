/*
 * Keeps the password policy of the user database as one fixed-size record, checks passwords
 * against it, generates passwords that meet it, and finds policies that no password can meet. A
 * TPswdPolicy starts from the defaults, overlays the policy file if there is one, and writes the
 * record back on Commit, on Close or on destruction, each time also writing a check value into a
 * hash file. The setters clamp or filter every value they take. CheckPassword returns the set of
 * failed rule bits. GeneratePassword and Conflict both rely on Drawable to treat characters
 * exactly as CheckPassword counts them, and ConflictText shows the lines of GetDescription
 * selected by the bits Conflict finds.
 */
#include "uPswdPolicy.h"

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

#include <sys/random.h>

#include "uDataFiles.h"
#include "uPswdHash.h"
#include "uTextHelpers.h"

// ---- The record of "pp" ------------------------------------------------------

namespace {

// Byte offsets of the fields in a "pp" record. The gaps between them hold each string's capacity
// and the alignment of the next number, so moving one offset changes the file format and files
// already written would then be read wrongly.
constexpr size_t OffHistoryDepth = 0;
constexpr size_t OffFailLimit = 4;
constexpr size_t OffTempBlockSec = 8;
constexpr size_t OffPswdValiditySec = 16;
constexpr size_t OffTempPswdValiditySec = 24;
constexpr size_t OffMinLength = 32;
constexpr size_t OffCyrillicAllowed = 36;
constexpr size_t OffUpperSet = 37;
constexpr size_t OffUpperCount = 296;
constexpr size_t OffUpperCmp = 300;
constexpr size_t OffLowerSet = 301;
constexpr size_t OffLowerCount = 560;
constexpr size_t OffLowerCmp = 564;
constexpr size_t OffDigitSet = 565;
constexpr size_t OffDigitCount = 576;
constexpr size_t OffDigitCmp = 580;
constexpr size_t OffSpecialSet = 581;
constexpr size_t OffSpecialCount = 840;
constexpr size_t OffSpecialCmp = 844;
constexpr size_t OffSpecialFirstAllowed = 845;
constexpr size_t OffMaxRepeat = 848;
constexpr size_t OffHash = 852;

} // namespace

// Writes each field at its own fixed offset into a buffer of PswdPolicyRecSize bytes, so the order
// of the calls below does not matter; Hash is stored as one more short string.
TBytes PswdPolicyRecToBytes(const TPswdPolicyRec &Rec)
{
    TRecordWriter W(PswdPolicyRecSize);
    W.U8(OffHistoryDepth, Rec.HistoryDepth);
    W.I32(OffFailLimit, Rec.FailLimit);
    W.I64(OffTempBlockSec, Rec.TempBlockSec);
    W.I64(OffPswdValiditySec, Rec.PswdValiditySec);
    W.I64(OffTempPswdValiditySec, Rec.TempPswdValiditySec);
    W.I32(OffMinLength, Rec.MinLength);
    W.Bool(OffCyrillicAllowed, Rec.CyrillicAllowed);
    W.ShortStr(OffUpperSet, PolicySetCapacity, Rec.UpperSet);
    W.I32(OffUpperCount, Rec.UpperCount);
    W.U8(OffUpperCmp, Rec.UpperCmp);
    W.ShortStr(OffLowerSet, PolicySetCapacity, Rec.LowerSet);
    W.I32(OffLowerCount, Rec.LowerCount);
    W.U8(OffLowerCmp, Rec.LowerCmp);
    W.ShortStr(OffDigitSet, DigitSetCapacity, Rec.DigitSet);
    W.I32(OffDigitCount, Rec.DigitCount);
    W.U8(OffDigitCmp, Rec.DigitCmp);
    W.ShortStr(OffSpecialSet, PolicySetCapacity, Rec.SpecialSet);
    W.I32(OffSpecialCount, Rec.SpecialCount);
    W.U8(OffSpecialCmp, Rec.SpecialCmp);
    W.Bool(OffSpecialFirstAllowed, Rec.SpecialFirstAllowed);
    W.I32(OffMaxRepeat, Rec.MaxRepeat);
    W.ShortStr(OffHash, PolicySetCapacity, Rec.Hash);
    return W.Bytes();
}

// Data must hold at least PswdPolicyRecSize bytes; Load and Reread check the file's size before
// calling. A comparison byte outside the enum stays an unnamed value, which RuleViolated treats as
// violated and RequiredOf as unsatisfiable.
TPswdPolicyRec PswdPolicyRecFromBytes(const uint8_t *Data)
{
    TRecordReader Rd(Data, PswdPolicyRecSize);
    TPswdPolicyRec Rec;
    Rec.HistoryDepth = Rd.U8(OffHistoryDepth);
    Rec.FailLimit = Rd.I32(OffFailLimit);
    Rec.TempBlockSec = Rd.I64(OffTempBlockSec);
    Rec.PswdValiditySec = Rd.I64(OffPswdValiditySec);
    Rec.TempPswdValiditySec = Rd.I64(OffTempPswdValiditySec);
    Rec.MinLength = Rd.I32(OffMinLength);
    Rec.CyrillicAllowed = Rd.Bool(OffCyrillicAllowed);
    Rec.UpperSet = Rd.ShortStr(OffUpperSet, PolicySetCapacity);
    Rec.UpperCount = Rd.I32(OffUpperCount);
    Rec.UpperCmp = static_cast<TRuleComparison>(Rd.U8(OffUpperCmp));
    Rec.LowerSet = Rd.ShortStr(OffLowerSet, PolicySetCapacity);
    Rec.LowerCount = Rd.I32(OffLowerCount);
    Rec.LowerCmp = static_cast<TRuleComparison>(Rd.U8(OffLowerCmp));
    Rec.DigitSet = Rd.ShortStr(OffDigitSet, DigitSetCapacity);
    Rec.DigitCount = Rd.I32(OffDigitCount);
    Rec.DigitCmp = static_cast<TRuleComparison>(Rd.U8(OffDigitCmp));
    Rec.SpecialSet = Rd.ShortStr(OffSpecialSet, PolicySetCapacity);
    Rec.SpecialCount = Rd.I32(OffSpecialCount);
    Rec.SpecialCmp = static_cast<TRuleComparison>(Rd.U8(OffSpecialCmp));
    Rec.SpecialFirstAllowed = Rd.Bool(OffSpecialFirstAllowed);
    Rec.MaxRepeat = Rd.I32(OffMaxRepeat);
    Rec.Hash = Rd.ShortStr(OffHash, PolicySetCapacity);
    return Rec;
}

// ---- Characters ----------------------------------------------------------------

namespace {

// UTF-8 to QString, taking the size explicitly so that the whole of Text is decoded.
QString Decode(const std::string &Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

// UTF-16 code units: a character outside the basic plane becomes two surrogate units, and every
// check below works unit by unit.
std::u16string Units(const std::string &Text) { return Decode(Text).toStdU16String(); }

std::string Encode(const std::u16string &Text) { return QString::fromStdU16String(Text).toStdString(); }

bool Contains(const std::u16string &Set, char16_t C) { return Set.find(C) != std::u16string::npos; }

// Keeps the characters of Text that Keep accepts, each once, in the order of
// their first appearance; an empty result gives Default. Cut to Capacity bytes.
template <typename F>
std::string FilterSet(const QString &Text, F Keep, const char *Default, size_t Capacity)
{
    // The set is built from UCS-4 code points, so a surrogate pair counts as one character here.
    // For example, the input "aAbA", uppercased for the upper set, becomes "AABA" and is kept as
    // "AB".
    std::vector<char32_t> Kept;
    for (char32_t C : Text.toUcs4())
        if (Keep(C) && std::find(Kept.begin(), Kept.end(), C) == Kept.end()) Kept.push_back(C);
    if (Kept.empty()) return Default;
    const QString Result = QString::fromUcs4(Kept.data(), static_cast<qsizetype>(Kept.size()));
    return Utf8Cut(Result.toStdString(), Capacity);
}

// The largest count and length the setters let a policy hold.
constexpr int32_t MaxSetterValue = 255;

// Values are clamped to 0..255, so -3 becomes 0 and 1000 becomes 255.
int32_t Clamp255(int64_t Value) { return static_cast<int32_t>(std::clamp<int64_t>(Value, 0, MaxSetterValue)); }

} // namespace

// The contiguous block from capital А to small я, plus Ё and ё, which lie outside that block.
bool IsCyrillic(char16_t C) { return (C >= u'А' && C <= u'я') || C == u'Ё' || C == u'ё'; }

// True when Count does not stand to Limit as Cmp asks. For example, with rcGt and a Limit of 2, a
// Count of 2 is a violation. An unknown Cmp is always a violation.
bool RuleViolated(int32_t Count, int32_t Limit, TRuleComparison Cmp)
{
    switch (Cmp) {
    case rcGe: return Count < Limit;
    case rcGt: return Count <= Limit;
    case rcEq: return Count != Limit;
    case rcLs: return Count >= Limit;
    case rcLe: return Count > Limit;
    }
    return true;
}

// The comparison phrase used in the lines of GetDescription; an unknown Cmp gives an empty phrase.
std::string RuleComparisonName(TRuleComparison Cmp)
{
    switch (Cmp) {
    case rcGe: return "не менее";
    case rcGt: return "больше";
    case rcEq: return "равно";
    case rcLs: return "меньше";
    case rcLe: return "не более";
    }
    return {};
}

// Used only for display: the stored set keeps its Cyrillic letters when they are forbidden.
std::string RemoveCyrillic(const std::string &Set, bool Allowed)
{
    if (Allowed) return Set;
    std::u16string Result = Units(Set);
    std::erase_if(Result, IsCyrillic);
    return Encode(Result);
}

// ---- The policy ------------------------------------------------------------------

TPswdPolicy::TPswdPolicy(const std::string &Dir) : FDataDir(Dir)
{
    // The defaults come first, so a missing file leaves them in force; a read that fails raises
    // out of the constructor.
    SetDefaults();
    Load(PolicyFile());
}

// A destructor must not throw, so a failure to save here is only printed on the error output.
TPswdPolicy::~TPswdPolicy()
{
    if (FClosed) return;
    try {
        Close();
    } catch (const std::exception &E) {
        std::fprintf(stderr, "The password policy was not saved: %s\n", E.what());
    }
}

void TPswdPolicy::Close()
{
    if (FClosed) return;
    // FClosed is set before saving, so a failed Save is not tried again by the destructor. A
    // policy whose file could not be read is never saved, so the defaults never replace that file.
    FClosed = true;
    if (!FLoadFailed) Save(PolicyFile());
}

// Saves without closing, under the same conditions as Close.
void TPswdPolicy::Commit()
{
    if (!FClosed && !FLoadFailed) Save(PolicyFile());
}

void TPswdPolicy::SetDefaults()
{
    R.HistoryDepth = DefHistoryDepth;
    R.FailLimit = DefFailLimit;
    R.TempBlockSec = DefTempBlockSec;
    R.PswdValiditySec = DefPswdValiditySec;
    R.TempPswdValiditySec = DefTempPswdValiditySec;
    R.MinLength = DefMinLength;
    R.CyrillicAllowed = DefCyrillicAllowed;
    R.UpperSet = DefUpperSet;
    R.UpperCount = DefClassCount;
    R.UpperCmp = DefClassCmp;
    R.LowerSet = DefLowerSet;
    R.LowerCount = DefClassCount;
    R.LowerCmp = DefClassCmp;
    R.DigitSet = DefDigitSet;
    R.DigitCount = DefClassCount;
    R.DigitCmp = DefClassCmp;
    R.SpecialSet = DefSpecialSet;
    R.SpecialCount = DefClassCount;
    R.SpecialCmp = DefClassCmp;
    R.SpecialFirstAllowed = DefSpecialFirstAllowed;
    R.MaxRepeat = DefMaxRepeat;
    // Hash is cleared here; Save computes it afresh.
    R.Hash.clear();
}

// The history depth is kept within 1..10, so a Value of 0 is stored as 1.
void TPswdPolicy::SetHistoryDepth(int64_t Value) { R.HistoryDepth = static_cast<uint8_t>(std::clamp<int64_t>(Value, 1, 10)); }
void TPswdPolicy::SetFailLimit(int64_t Value) { R.FailLimit = Clamp255(Value); }
// Durations in seconds are never negative and have no upper bound.
void TPswdPolicy::SetTempBlockSec(int64_t Value) { R.TempBlockSec = std::max<int64_t>(Value, 0); }
void TPswdPolicy::SetPswdValiditySec(int64_t Value) { R.PswdValiditySec = std::max<int64_t>(Value, 0); }
void TPswdPolicy::SetTempPswdValiditySec(int64_t Value) { R.TempPswdValiditySec = std::max<int64_t>(Value, 0); }
void TPswdPolicy::SetMinLength(int64_t Value) { R.MinLength = Clamp255(Value); }
void TPswdPolicy::SetUpperCount(int64_t Value) { R.UpperCount = Clamp255(Value); }
void TPswdPolicy::SetLowerCount(int64_t Value) { R.LowerCount = Clamp255(Value); }
void TPswdPolicy::SetDigitCount(int64_t Value) { R.DigitCount = Clamp255(Value); }
void TPswdPolicy::SetSpecialCount(int64_t Value) { R.SpecialCount = Clamp255(Value); }
void TPswdPolicy::SetMaxRepeat(int64_t Value) { R.MaxRepeat = Clamp255(Value); }

void TPswdPolicy::SetCyrillicAllowed(bool Value)
{
    // ApplyCyrillicRule runs after every change that can bring Cyrillic letters into, or out of,
    // the letter sets.
    R.CyrillicAllowed = Value;
    ApplyCyrillicRule();
}

void TPswdPolicy::SetUpperSet(const std::string &Value)
{
    // The input is uppercased before filtering, so "a" given for this set is stored as "A"; an
    // input without letters gives DefUpperSet.
    R.UpperSet = FilterSet(Decode(Value).toUpper(), [](char32_t C) { return QChar::isLetter(C); }, DefUpperSet,
                           PolicySetCapacity);
    ApplyCyrillicRule();
}

void TPswdPolicy::SetLowerSet(const std::string &Value)
{
    R.LowerSet = FilterSet(Decode(Value).toLower(), [](char32_t C) { return QChar::isLetter(C); }, DefLowerSet,
                           PolicySetCapacity);
    ApplyCyrillicRule();
}

void TPswdPolicy::SetDigitSet(const std::string &Value)
{
    // QChar::isDigit accepts any Unicode decimal digit, not only 0..9.
    R.DigitSet = FilterSet(Decode(Value), [](char32_t C) { return QChar::isDigit(C); }, DefDigitSet, DigitSetCapacity);
}

void TPswdPolicy::SetSpecialSet(const std::string &Value)
{
    // Every character that is neither a letter nor a digit is kept, including a space.
    R.SpecialSet = FilterSet(Decode(Value), [](char32_t C) { return !QChar::isLetter(C) && !QChar::isDigit(C); },
                             DefSpecialSet, PolicySetCapacity);
}

// True only when each of the two letter sets holds at least one unit that is not Cyrillic.
bool TPswdPolicy::HasNonCyrillicLetters() const
{
    auto HasOther = [](const std::string &Set) {
        const std::u16string U = Units(Set);
        return std::any_of(U.begin(), U.end(), [](char16_t C) { return !IsCyrillic(C); });
    };
    return HasOther(R.UpperSet) && HasOther(R.LowerSet);
}

TCheckPswdResult TPswdPolicy::CheckPassword(const std::string &Password) const
{
    // The length, the classes and the runs are all counted in UTF-16 units of the password after
    // TrimControls, so a character outside the basic plane counts twice toward the length.
    const std::u16string P = Units(TrimControls(Password));
    const std::u16string Upper = Units(R.UpperSet), Lower = Units(R.LowerSet), Digits = Units(R.DigitSet),
                         Special = Units(R.SpecialSet);
    const size_t N = P.size();
    TCheckPswdResult Bits = 0;
    auto Set = [&Bits](TCheckPswdRuleResult Rule) { Bits |= PswdRuleBit(Rule); };
    if (N < static_cast<size_t>(std::max(R.MinLength, 0))) Set(cprFailMinLenth);
    int32_t UpperN = 0, LowerN = 0, DigitN = 0, SpecialN = 0, Run = 0;
    // The empty password fails all four set rules, so it is never valid, even when the counts
    // allow zero and MinLength is 0.
    if (N == 0) {
        Set(cprFailUpperCaseMask);
        Set(cprFailLowerCaseMask);
        Set(cprFailDigitMask);
        Set(cprFailSpecSymbolsMask);
    }
    for (size_t I = 0; I < N; ++I) {
        const char16_t C = P[I];
        const QChar Q(C);
        if (Q.isDigit()) {
            ++DigitN;
            if (!Contains(Digits, C)) Set(cprFailDigitMask);
        } else if (Q.isLetter() && (Q.isUpper() || Q.isLower())) {
            if (IsCyrillic(C) && !R.CyrillicAllowed) Set(cprFailCyrillic);
            if (Q.isUpper()) {
                ++UpperN;
                if (!Contains(Upper, C)) Set(cprFailUpperCaseMask);
            } else {
                ++LowerN;
                if (!Contains(Lower, C)) Set(cprFailLowerCaseMask);
            }
        } else {
            // A letter without case is a special character no set can allow.
            ++SpecialN;
            // An uncased letter always fails the special set.
            if (Q.isLetter() || !Contains(Special, C)) Set(cprFailSpecSymbolsMask);
            if (I == 0 && !R.SpecialFirstAllowed) Set(cprFailSpecSymbolFirst);
        }
        // Run counts the equal neighbours that follow each unit. For "aaa" with a MaxRepeat of 2,
        // Run reaches 2 at the second unit and the rule fails. A MaxRepeat of 1 therefore forbids
        // any pair of equal neighbours, and 0 turns the rule off.
        if (R.MaxRepeat > 0 && I + 1 < N) {
            Run = P[I + 1] == C ? Run + 1 : 0;
            if (Run == R.MaxRepeat) Set(cprFailRepeatCharSequenceCount);
        }
    }
    // Each unit goes into exactly one branch above, so the four counts always add up to N.
    if (static_cast<size_t>(UpperN + LowerN + DigitN + SpecialN) != N) throw EAccessError("Error: password check");
    if (RuleViolated(UpperN, R.UpperCount, R.UpperCmp)) Set(cprFailUpperCaseCount);
    if (RuleViolated(LowerN, R.LowerCount, R.LowerCmp)) Set(cprFailLowerCaseCount);
    if (RuleViolated(DigitN, R.DigitCount, R.DigitCmp)) Set(cprFailDigitCount);
    if (RuleViolated(SpecialN, R.SpecialCount, R.SpecialCmp)) Set(cprFailSpecSymbolsCount);
    // The cprValid bit alone means that every rule was met; otherwise only failure bits are
    // returned.
    return Bits == 0 ? PswdRuleBit(cprValid) : Bits;
}

void TPswdPolicy::GetDescription(std::string &Text) const
{
    auto CountLine = [](const char *What, TRuleComparison Cmp, int32_t Count) {
        return std::string(What) + ", " + RuleComparisonName(Cmp) + ": " + IntToText(Count);
    };
    // There are twelve lines, one for each rule. ConflictText selects line k when bit k of a
    // conflict is set, so this order must follow the bit positions of the rules.
    const std::string Lines[] = {
        "Количество символов в пароле, не менее: " + IntToText(R.MinLength),
        R.CyrillicAllowed ? "Буквы кириллицы разрешены в составе пароля" : "Буквы кириллицы запрещены в составе пароля",
        CountLine("Количество заглавных букв", R.UpperCmp, R.UpperCount),
        "Допустимые заглавные буквы: " + RemoveCyrillic(R.UpperSet, R.CyrillicAllowed),
        CountLine("Количество строчных букв", R.LowerCmp, R.LowerCount),
        "Допустимые строчные буквы: " + RemoveCyrillic(R.LowerSet, R.CyrillicAllowed),
        CountLine("Количество цифр", R.DigitCmp, R.DigitCount),
        "Допустимые цифры: " + R.DigitSet,
        CountLine("Количество специальных символов", R.SpecialCmp, R.SpecialCount),
        "Допустимые специальные символы: " + R.SpecialSet,
        R.SpecialFirstAllowed ? "Специальный символ на первой позиции разрешен"
                              : "Специальный символ на первой позиции запрещен",
        R.MaxRepeat == 0   ? std::string("Одинаковые символы могут располагаться рядом")
        : R.MaxRepeat == 1 ? std::string("Одинаковые символы не должны располагаться рядом")
                           : "Количество одинаковых символов подряд, не более: " + IntToText(R.MaxRepeat),
    };
    Text.clear();
    // Every line ends with "\n", including the last one, and ConflictText relies on that.
    for (const std::string &Line : Lines) Text += Line + "\n";
}

// ---- Files -------------------------------------------------------------------------

void TPswdPolicy::Load(const std::string &FileName)
{
    // A missing file is not an error: the defaults stay in force.
    if (!FileExists(FileName)) return;
    try {
        const TBytes Bytes = ReadFileBytes(FileName);
        // A longer file is accepted, and only its first record is read.
        if (Bytes.size() < PswdPolicyRecSize)
            throw EInOutError("The password policy file \"" + FileName + "\" is shorter than one record");
        R = PswdPolicyRecFromBytes(Bytes.data());
    } catch (...) {
        // The flag is set before rethrowing, so Close and Commit never overwrite a file that could
        // not be read.
        FLoadFailed = true;
        throw;
    }
    // FStored keeps the record as Save would write it now.
    FStored = StoredForm();
    FFileMissing = false;
}

TBytes TPswdPolicy::StoredForm() const
{
    // Hash is replaced by the current check value, so these bytes equal what Save writes while R
    // is unchanged.
    TPswdPolicyRec Written = R;
    Written.Hash = RecordCheckValue();
    return PswdPolicyRecToBytes(Written);
}

bool TPswdPolicy::Reread()
{
    // No reread is done while changes in memory are unsaved, so another copy's file cannot
    // overwrite them.
    if (FLoadFailed || FClosed || Unsaved() || !FileExists(PolicyFile())) return false;
    const TBytes Bytes = ReadFileBytes(PolicyFile());
    // Unlike Load, a short file is ignored here rather than raised.
    if (Bytes.size() < PswdPolicyRecSize) return false;
    const TPswdPolicyRec OnDisk = PswdPolicyRecFromBytes(Bytes.data());
    // Re-encoded records are compared rather than the raw file, so padding bytes and bytes beyond
    // the record do not count, while a different stored Hash does.
    if (PswdPolicyRecToBytes(OnDisk) == PswdPolicyRecToBytes(R)) return false;
    R = OnDisk;
    FStored = StoredForm();
    return true;
}

void TPswdPolicy::Save(const std::string &FileName)
{
    // The check value is set before writing, so the file carries the value of exactly what it
    // holds.
    R.Hash = RecordCheckValue();
    // When the folder cannot be made, the user has already been told; nothing is written and
    // FStored stays as it was.
    if (!EnsureFolderFor(FileName)) return;
    WriteFileAtomic(FileName, PswdPolicyRecToBytes(R));
    // Only a write to the policy file itself marks the policy as saved; a write to another path
    // still renews the hash file.
    if (FileName == PolicyFile()) {
        FStored = StoredForm();
        FFileMissing = false;
    }
    SaveHash();
}

void TPswdPolicy::SaveHash()
{
    if (!EnsureFolderFor(HashFile())) return;
    // Uses the text overload of WriteFileAtomic, so the hash file is replaced whole or not at all.
    WriteFileAtomic(HashFile(), RecordCheckValue());
}

bool TPswdPolicy::CheckHash() const
{
    // A missing hash file is accepted only while there is no policy file either.
    if (!FileExists(HashFile())) return !FileExists(PolicyFile());
    const TBytes Bytes = ReadFileBytes(HashFile());
    std::string FirstLine(Bytes.begin(), std::find(Bytes.begin(), Bytes.end(), '\n'));
    // Only the first line is compared, with a trailing "\r" dropped, so a file that ends its lines
    // with "\r\n" still matches. It is compared with the check value of the record in memory.
    if (!FirstLine.empty() && FirstLine.back() == '\r') FirstLine.pop_back();
    return FirstLine == RecordCheckValue();
}

// ---- The generator -----------------------------------------------------------------

namespace {

// A uniform draw from 0..N-1 out of the system's cryptographic random source.
uint32_t RandomBelow(uint32_t N)
{
    if (N <= 1) return 0;
    // Limit is always a multiple of N; for N = 10 it is 4294967290, and draws at or above it are
    // taken again.
    const uint32_t Limit = UINT32_MAX - UINT32_MAX % N; // values at or above it would favour small results
    for (;;) {
        uint32_t V;
        const ssize_t Got = getrandom(&V, sizeof V, 0);
        // A short read or an EINTR is retried. Any other failure raises std::runtime_error, which
        // GeneratePassword does not catch.
        if (Got != static_cast<ssize_t>(sizeof V)) {
            if (Got < 0 && errno != EINTR) throw std::runtime_error("No random source for the password generator");
            continue;
        }
        if (V < Limit) return V % N;
    }
}

// Items must not be empty: RandomBelow(0) returns 0, so an empty list would be indexed out of
// range. Every caller checks for emptiness first.
template <typename T> const T &Pick(const std::vector<T> &Items) { return Items[RandomBelow(static_cast<uint32_t>(Items.size()))]; }

char16_t Pick(const std::u16string &Chars) { return Chars[RandomBelow(static_cast<uint32_t>(Chars.size()))]; }

bool IsLetterOrDigitUnit(char16_t C) { return QChar(C).isLetter() || QChar(C).isDigit(); }

// The class the checker counts C in, as a TSymbTyp; -1 for a letter without case.
int ClassOf(char16_t C)
{
    const QChar Q(C);
    if (Q.isDigit()) return stDigit;
    if (!Q.isLetter()) return stSpec;
    if (Q.isUpper()) return stUpper;
    return Q.isLower() ? stLower : -1;
}

} // namespace

// The sets are indexed by Class, so stUpper, stLower, stDigit and stSpec must be 0..3 in that
// order; CountOf, CmpOf and Conflict rely on the same order. The result holds the units the
// checker would both count in Class and accept from its set.
std::u16string TPswdPolicy::Drawable(TSymbTyp Class) const
{
    const std::string *Sets[] = {&R.UpperSet, &R.LowerSet, &R.DigitSet, &R.SpecialSet};
    std::u16string Chars = Units(*Sets[Class]);
    // Half of a surrogate pair alone would encode as no character at all.
    std::erase_if(Chars, [](char16_t C) { return QChar::isSurrogate(C); });
    if ((Class == stUpper || Class == stLower) && !R.CyrillicAllowed) std::erase_if(Chars, IsCyrillic);
    // A set loaded from a "pp" written by other means may hold characters
    // that the checker counts in another class, or in none.
    std::erase_if(Chars, [Class](char16_t C) { return ClassOf(C) != static_cast<int>(Class); });
    return Chars;
}

int32_t TPswdPolicy::CountOf(TSymbTyp Class) const
{
    const int32_t Counts[] = {R.UpperCount, R.LowerCount, R.DigitCount, R.SpecialCount};
    return Counts[Class];
}

TRuleComparison TPswdPolicy::CmpOf(TSymbTyp Class) const
{
    const TRuleComparison Cmps[] = {R.UpperCmp, R.LowerCmp, R.DigitCmp, R.SpecialCmp};
    return Cmps[Class];
}

// The pool's count for Class is the least count allowed under rcGe, rcEq and rcGt, and the most
// allowed under rcLe and rcLs. For example, rcGt with 2 gives 3. rcLs with 0 gives -1, and the
// loop in GeneratePassword then draws nothing.
int64_t TPswdPolicy::RequiredOf(TSymbTyp Class) const
{
    const int64_t Count = CountOf(Class);
    // Only a "pp" written by other means holds more; drawing that many
    // characters would not end in any useful time.
    if (Count > MaxSetterValue) throw EPswdUnsatisfiable("count out of range");
    switch (CmpOf(Class)) {
    case rcGe:
    case rcEq:
    case rcLe: return Count;
    case rcGt: return Count + 1;
    case rcLs: return Count - 1;
    }
    // The checker refuses every password under an unknown comparison.
    throw EPswdUnsatisfiable("unknown comparison");
}

char16_t TPswdPolicy::RandomChar(TSymbTyp Class) const
{
    const std::u16string Chars = Drawable(Class);
    // EPswdUnsatisfiable is raised here and caught by GeneratePassword, which then returns false.
    if (Chars.empty()) throw EPswdUnsatisfiable("nothing to draw");
    return Pick(Chars);
}

TSymbRec TPswdPolicy::RandomFreeSymbol() const
{
    std::vector<TSymbTyp> Free;
    // Only rcGe and rcGt let a class take more characters than the pool already holds for it; the
    // other comparisons are already at their largest.
    for (TSymbTyp Class : {stUpper, stLower, stDigit, stSpec})
        if (CmpOf(Class) == rcGe || CmpOf(Class) == rcGt) Free.push_back(Class);
    // FillTo stops when the entry it gets has a zero Ch.
    if (Free.empty()) return TSymbRec{};
    return RandomSymbol(Pick(Free));
}

namespace {

// The pool entries that may come next: a letter or digit first when a special
// character may not stand there, and never an entry that must repeat Last.
std::vector<size_t> Candidates(const std::vector<TSymbRec> &Pool, const std::u16string &Result, bool SpecialFirst,
                               const std::function<bool(const TSymbRec &)> &CanDiffer)
{
    std::vector<size_t> All, Preferred;
    for (size_t I = 0; I < Pool.size(); ++I) {
        // CanDiffer is asked only when Result is not empty, so Others in LayOut never reads the
        // back of an empty string.
        if (!Result.empty() && Pool[I].Ch == Result.back() && !CanDiffer(Pool[I])) continue;
        All.push_back(I);
        if (IsLetterOrDigitUnit(Pool[I].Ch)) Preferred.push_back(I);
    }
    // When no letter or digit remains in the pool, the whole pool is offered, and the checker then
    // refuses the password.
    if (Result.empty() && !SpecialFirst && !Preferred.empty()) return Preferred;
    return All;
}

} // namespace

bool TPswdPolicy::GeneratePassword(std::string &S, uint8_t Len, bool FillToMin) const
{
    S.clear();
    // A Len of 0 gives the empty password and counts as success; the policy is not consulted.
    if (Len == 0) return true;
    if (Conflict()) return false;
    try {
        std::vector<TSymbRec> Pool;
        for (TSymbTyp Class : {stUpper, stLower, stDigit, stSpec})
            for (int64_t I = 0, N = RequiredOf(Class); I < N; ++I) Pool.push_back(RandomSymbol(Class));
        auto FillTo = [&](size_t Target) {
            while (Pool.size() < Target) {
                const TSymbRec Free = RandomFreeSymbol();
                if (Free.Ch == 0) break;
                Pool.push_back(Free);
            }
        };
        FillTo(Len);
        if (FillToMin) {
            // The setters never store more than 255, so only a file written by other means reaches
            // this.
            if (R.MinLength > MaxSetterValue) throw EPswdUnsatisfiable("minimum length out of range");
            FillTo(static_cast<size_t>(std::max(R.MinLength, 0)));
        }
        // An order drawn at random can strand a character that cannot stand
        // beside its twin (as in "A", "A", "x" with "A" alone in its class);
        // another order usually fits, a pool that never fits is unsatisfiable.
        constexpr int Attempts = 100;
        for (int Attempt = 0; Attempt < Attempts; ++Attempt) {
            std::u16string Result;
            if (!LayOut(Pool, Result)) continue;
            // Only a password the checker takes, kept whole, is handed out:
            // too short a length, or a policy that no password meets, gives none.
            const std::string Password = Encode(Result);
            // Each layout is checked by CheckPassword itself, so a password is handed out only
            // when every rule holds.
            if (CheckPassword(Password) == PswdRuleBit(cprValid) && PasswordKeptWhole(Password)) {
                S = Password;
                return true;
            }
        }
        return false;
    } catch (const EPswdUnsatisfiable &) {
        return false;
    }
}

// Pool is taken by copy and used up. LayOut never puts two equal units side by side, whatever
// MaxRepeat allows: when the entry picked equals the last unit, another unit of its class is drawn
// instead. With the last unit "A" and an upper set of "AB", an "A" entry becomes "B".
bool TPswdPolicy::LayOut(std::vector<TSymbRec> Pool, std::u16string &Result) const
{
    auto Others = [&](const TSymbRec &E) {
        std::u16string Chars = Drawable(E.Typ);
        std::erase(Chars, Result.back());
        return Chars;
    };
    while (!Pool.empty()) {
        const std::vector<size_t> Next =
            Candidates(Pool, Result, R.SpecialFirstAllowed, [&](const TSymbRec &E) { return !Others(E).empty(); });
        // This happens when every entry left equals the last unit and its class offers no other,
        // as with a pool of "A", "A" and an upper set of just "A".
        if (Next.empty()) return false;
        const size_t Index = Pick(Next);
        TSymbRec Entry = Pool[Index];
        if (!Result.empty() && Entry.Ch == Result.back()) Entry.Ch = Pick(Others(Entry));
        Result.push_back(Entry.Ch);
        Pool.erase(Pool.begin() + static_cast<std::ptrdiff_t>(Index));
    }
    return true;
}

// ---- Whether any password meets the policy ------------------------------------------

namespace {

// A quarter of the range, so that the sums and products in FitsIn cannot overflow: Sum saturates
// here, and at most two such values are ever added.
constexpr int64_t Unbounded = INT64_MAX / 4;

// What the rules let one class of characters put into a password.
struct TClassRoom {
    int64_t Least = 0, Most = Unbounded; // how many characters of the class
    size_t Kinds = 0;                    // distinct characters it may use
    int64_t Bytes = 1;                   // of its shortest character in UTF-8
    TCheckPswdResult Bits = 0;           // its count rule and, when it offers nothing, its set
};

// The counts the comparison allows; Most < Least when there is none.
void CountRange(TRuleComparison Cmp, int64_t Limit, int64_t &Least, int64_t &Most)
{
    Least = 0;
    Most = Unbounded;
    switch (Cmp) {
    case rcGe: Least = Limit; break;
    case rcGt: Least = Limit + 1; break;
    case rcEq: Least = Most = Limit; break;
    case rcLs: Most = Limit - 1; break;
    case rcLe: Most = Limit; break;
    default: Most = -1; break; // the checker refuses every password
    }
    Least = std::max<int64_t>(Least, 0);
}

// Drawable removes surrogates, so a unit never needs more than 3 bytes.
int64_t Utf8Bytes(char16_t C) { return C < 0x80 ? 1 : C < 0x800 ? 2 : 3; }

// These are indexed in class order, like Drawable's sets.
constexpr TCheckPswdResult CountBits[] = {PswdRuleBit(cprFailUpperCaseCount), PswdRuleBit(cprFailLowerCaseCount),
                                          PswdRuleBit(cprFailDigitCount), PswdRuleBit(cprFailSpecSymbolsCount)};
constexpr TCheckPswdResult MaskBits[] = {PswdRuleBit(cprFailUpperCaseMask), PswdRuleBit(cprFailLowerCaseMask),
                                         PswdRuleBit(cprFailDigitMask), PswdRuleBit(cprFailSpecSymbolsMask)};

// The rules of the classes whose room Pick selects.
template <typename F> TCheckPswdResult BitsOf(const TClassRoom (&Rooms)[4], F Pick)
{
    TCheckPswdResult Bits = 0;
    for (const TClassRoom &Room : Rooms)
        if (Pick(Room)) Bits |= Room.Bits;
    return Bits;
}

int64_t Sum(const TClassRoom (&Rooms)[4], int64_t TClassRoom::*Field)
{
    int64_t Total = 0;
    // For example, two unbounded classes still sum to Unbounded.
    for (const TClassRoom &Room : Rooms) Total = std::min(Total + Room.*Field, Unbounded);
    return Total;
}

// Whether some password of Length characters in at most Capacity bytes meets
// the counts, a letter or digit standing first where a special character may
// not, and runs of at most Run equal characters (0: any run). A class of
// several characters alternates them; the character of a class of one stands
// in runs between the others, so n of them need n <= Run * (gaps), the gaps
// being the others and the start (not the start for a special character that
// may not stand first). Those bounds met for each, the characters can always
// be laid out; then the bytes are fewest when the counts beyond each class's
// least go to the classes of the shortest characters first.
bool FitsIn(const TClassRoom (&Rooms)[4], int64_t Length, int64_t Capacity, int64_t Run, bool SpecialFirst)
{
    int64_t Lo[4], Hi[4], Spare = Length, Bytes = 0;
    for (size_t I = 0; I < 4; ++I) {
        const TClassRoom &Room = Rooms[I];
        const bool NotFirst = I == stSpec && !SpecialFirst;
        Lo[I] = Room.Least;
        Hi[I] = std::min(Room.Most, Length - (NotFirst ? 1 : 0));
        // For example, with a Run of 2, a Length of 5 and a letter class of one character, Hi is 2
        // * 6 / 3 = 4, which "AAxAA" reaches.
        if (Run > 0 && Room.Kinds == 1) Hi[I] = std::min(Hi[I], Run * (Length + (NotFirst ? 0 : 1)) / (Run + 1));
        if (Lo[I] > Hi[I]) return false;
        Spare -= Lo[I];
        Bytes += Lo[I] * Room.Bytes;
    }
    // The least counts alone already exceed Length.
    if (Spare < 0) return false;
    size_t Order[] = {0, 1, 2, 3};
    // The sort is stable, so classes of equal size keep their order; either order would give the
    // same number of bytes.
    std::stable_sort(std::begin(Order), std::end(Order), [&](size_t A, size_t B) { return Rooms[A].Bytes < Rooms[B].Bytes; });
    for (size_t I : Order) {
        const int64_t More = std::min(Spare, Hi[I] - Lo[I]);
        Spare -= More;
        Bytes += More * Rooms[I].Bytes;
    }
    // Spare left over means that even the upper bounds cannot reach Length.
    return Spare == 0 && Bytes <= Capacity;
}

// Whether some length from Least up to Longest fits.
bool SomeLengthFits(const TClassRoom (&Rooms)[4], int64_t Least, int64_t Longest, int64_t Capacity, int64_t Run,
                    bool SpecialFirst)
{
    // The lengths are tried one by one, at most up to 4 * PasswordCapacity in the last call of
    // Conflict.
    for (int64_t Length = Least; Length <= Longest; ++Length)
        if (FitsIn(Rooms, Length, Capacity, Run, SpecialFirst)) return true;
    return false;
}

} // namespace

// The tests go from the cheapest to the dearest: each class's own rule, the counts against the
// length, the first position, then lengths tried with and without the run rule. The bits set are
// the ones whose description lines ConflictText shows.
TPswdPolicy::TConflict TPswdPolicy::Conflict() const
{
    TConflict C;
    TClassRoom Rooms[4];
    const int32_t Limits[] = {R.UpperCount, R.LowerCount, R.DigitCount, R.SpecialCount};
    const TRuleComparison Cmps[] = {R.UpperCmp, R.LowerCmp, R.DigitCmp, R.SpecialCmp};
    for (size_t I = 0; I < 4; ++I) {
        TClassRoom &Room = Rooms[I];
        CountRange(Cmps[I], Limits[I], Room.Least, Room.Most);
        Room.Bits = CountBits[I];
        // A class whose own count rule allows nothing.
        if (Room.Most < Room.Least) C.Rules |= Room.Bits;
        const std::u16string Chars = Drawable(static_cast<TSymbTyp>(I));
        Room.Kinds = Chars.size();
        if (!Chars.empty()) {
            Room.Bytes = Utf8Bytes(*std::min_element(Chars.begin(), Chars.end()));
            continue;
        }
        // A set that offers nothing: no character of the class at all.
        Room.Most = std::min<int64_t>(Room.Most, 0);
        Room.Bits |= MaskBits[I];
        if (I <= stLower && !R.CyrillicAllowed) Room.Bits |= PswdRuleBit(cprFailCyrillic);
        // The class is reported only when it must hold characters and its count rule has not been
        // reported already.
        if (Room.Least > 0 && !(C.Rules & CountBits[I])) C.Rules |= Room.Bits;
    }
    if (C) return C;

    const TCheckPswdResult MinLengthBit = PswdRuleBit(cprFailMinLenth);
    const int64_t MinLength = std::max<int64_t>(R.MinLength, 0);
    const int64_t Least = Sum(Rooms, &TClassRoom::Least), Most = Sum(Rooms, &TClassRoom::Most);
    // The empty password meets no set, so one character at least.
    const int64_t Length = std::max({MinLength, Least, int64_t(1)});
    auto Bounded = [](const TClassRoom &Room) { return Room.Most < Unbounded; };
    // Even the largest counts fall short of the length. For example, a MinLength of 8 with every
    // class at rcLe 1 gives a Most of 4, and the minimum length and all four count rules are
    // reported.
    if (Most < Length) {
        C.Rules = (MinLength > Most ? MinLengthBit : 0) | BitsOf(Rooms, Bounded);
        return C;
    }
    const bool SpecialFirst = R.SpecialFirstAllowed;
    // With no letter or digit allowed, a special character would have to stand first.
    if (!SpecialFirst && Rooms[stUpper].Most + Rooms[stLower].Most + Rooms[stDigit].Most == 0) {
        C.Rules = PswdRuleBit(cprFailSpecSymbolFirst) | (Rooms[stUpper].Bits | Rooms[stLower].Bits | Rooms[stDigit].Bits);
        return C;
    }
    const int64_t Capacity = static_cast<int64_t>(PasswordCapacity);
    // A character takes at least one byte, so no password is longer than Capacity characters.
    const int64_t Longest = std::min(Most, Capacity); // a character takes one byte at least
    const int64_t Run = std::max<int64_t>(R.MaxRepeat, 0);
    if (SomeLengthFits(Rooms, Length, Longest, Capacity, Run, SpecialFirst)) return C;
    // The policy fails even without the run rule, so it is the byte limit that blocks it.
    if (!SomeLengthFits(Rooms, Length, Longest, Capacity, 0, SpecialFirst)) {
        // The bytes kept: the rules that call for characters, or that keep
        // the shorter ones out.
        C.Rules = (MinLength > Least ? MinLengthBit : 0) |
                  BitsOf(Rooms, [&](const TClassRoom &Room) { return Room.Least > 0 || Room.Most < Length; });
        C.TooLong = true;
        return C;
    }
    // Runs: a class of one character called for, and the rules that leave too
    // few others to stand between its own; the bytes among them when more
    // characters would do.
    C.Rules = PswdRuleBit(cprFailRepeatCharSequenceCount) |
              BitsOf(Rooms, [](const TClassRoom &Room) { return Room.Kinds == 1 && Room.Least > 0; }) |
              BitsOf(Rooms, Bounded);
    for (size_t I = 0; I < 4; ++I)
        if (Rooms[I].Kinds == 1 && Rooms[I].Least > 0) C.Rules |= MaskBits[I];
    // TooLong is set when the run rule could be met if the byte limit were lifted, trying up to 4
    // * Capacity characters; the bytes are then among the causes.
    C.TooLong = SomeLengthFits(Rooms, Length, std::min(Most, 4 * Capacity), Unbounded, Run, SpecialFirst);
    return C;
}

std::string TPswdPolicy::ConflictText() const
{
    const TConflict C = Conflict();
    // There is no conflict text when some password can meet the policy.
    if (!C) return {};
    std::string Description;
    GetDescription(Description);
    std::string Text = "Требования к составу пароля противоречат друг другу, ни один пароль не может им соответствовать:";
    size_t Start = 0;
    // Each description line ends with "\n", so every find succeeds and the loop stops after the
    // last line.
    for (unsigned Line = 0; Start < Description.size(); ++Line) {
        const size_t End = Description.find('\n', Start);
        if (C.Rules & (1u << Line)) Text += "\n" + Description.substr(Start, End - Start);
        Start = End + 1;
    }
    // The byte limit has no description line of its own, so it is added here.
    if (C.TooLong) Text += "\nДлина пароля, не более: " + IntToText(static_cast<int32_t>(PasswordCapacity)) + " байт";
    return Text + "\nИзмените одно из этих требований.";
}
