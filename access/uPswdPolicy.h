#pragma once
// The password policy of the user database: history depth, login-failure block,
// password lifetimes and the composition rules of new passwords, with the
// checker, the rule lines shown to the user, the generator, and the files "pp"
// and "pph" of the data folder.
#include <cstdint>
#include <string>
#include <vector>

#include "uRecordCodec.h"
#include "uUserBaseTypes.h"

constexpr size_t PswdPolicyRecSize = 1112;
constexpr size_t PolicySetCapacity = 255;
constexpr size_t DigitSetCapacity = 10;

struct TPswdPolicyRec {
    uint8_t HistoryDepth = 0;
    int32_t FailLimit = 0;
    int64_t TempBlockSec = 0;
    int64_t PswdValiditySec = 0;
    int64_t TempPswdValiditySec = 0;
    int32_t MinLength = 0;
    bool CyrillicAllowed = false;
    std::string UpperSet;
    int32_t UpperCount = 0;
    TRuleComparison UpperCmp = rcGe;
    std::string LowerSet;
    int32_t LowerCount = 0;
    TRuleComparison LowerCmp = rcGe;
    std::string DigitSet;
    int32_t DigitCount = 0;
    TRuleComparison DigitCmp = rcGe;
    std::string SpecialSet;
    int32_t SpecialCount = 0;
    TRuleComparison SpecialCmp = rcGe;
    bool SpecialFirstAllowed = false;
    int32_t MaxRepeat = 0;
    std::string Hash;
};

TBytes PswdPolicyRecToBytes(const TPswdPolicyRec &Rec);
TPswdPolicyRec PswdPolicyRecFromBytes(const uint8_t *Data); // PswdPolicyRecSize bytes

// The class of a generated character; also selects the class's set, count and comparison.
enum TSymbTyp : uint8_t { stUpper, stLower, stDigit, stSpec };

struct TSymbRec {
    char16_t Ch = 0;
    TSymbTyp Typ = stUpper;
};

// The generator meets a policy that no password can satisfy (a class with
// nothing to draw, or whose characters cannot stand apart).
class EPswdUnsatisfiable : public EAccessError {
public:
    using EAccessError::EAccessError;
};

class TPswdPolicy {
public:
    // The defaults, then "pp" of Dir when it exists; a "pp" that cannot be read
    // raises out of here, so no policy exists that could overwrite it.
    explicit TPswdPolicy(const std::string &Dir);
    ~TPswdPolicy();
    TPswdPolicy(const TPswdPolicy &) = delete;
    TPswdPolicy &operator=(const TPswdPolicy &) = delete;

    // Saves at exit unless a load failed; raises on write errors.
    void Close();
    // Saves now, unless a load failed or the policy is closed; raises on write errors.
    void Commit();
    // Closes without saving: the owner failed to start, and files it could
    // not read are not written over.
    void Abandon() { FClosed = true; }
    // The policy holds a change that its file does not (yet) hold; a policy
    // without a file has one.
    bool Unsaved() const { return FFileMissing || StoredForm() != FStored; }
    // Takes the policy another copy of the program has saved since, unless
    // this one holds a change of its own; true when it took one.
    bool Reread();

    std::string PolicyFile() const { return (FAltDir.empty() ? FDataDir : FAltDir) + "pp"; }
    std::string HashFile() const { return FDataDir + "pph"; }
    const std::string &DataDir() const { return FDataDir; }
    void SetDataDir(const std::string &Dir) { FDataDir = Dir; }
    void SetAltDir(const std::string &Dir) { FAltDir = Dir; }

    void SetDefaults();
    const TPswdPolicyRec &Rec() const { return R; }

    uint8_t HistoryDepth() const { return R.HistoryDepth; }
    int32_t FailLimit() const { return R.FailLimit; }
    int64_t TempBlockSec() const { return R.TempBlockSec; }
    int64_t PswdValiditySec() const { return R.PswdValiditySec; }
    int64_t TempPswdValiditySec() const { return R.TempPswdValiditySec; }
    int32_t MinLength() const { return R.MinLength; }
    bool CyrillicAllowed() const { return R.CyrillicAllowed; }
    const std::string &UpperSet() const { return R.UpperSet; }
    int32_t UpperCount() const { return R.UpperCount; }
    TRuleComparison UpperCmp() const { return R.UpperCmp; }
    const std::string &LowerSet() const { return R.LowerSet; }
    int32_t LowerCount() const { return R.LowerCount; }
    TRuleComparison LowerCmp() const { return R.LowerCmp; }
    const std::string &DigitSet() const { return R.DigitSet; }
    int32_t DigitCount() const { return R.DigitCount; }
    TRuleComparison DigitCmp() const { return R.DigitCmp; }
    const std::string &SpecialSet() const { return R.SpecialSet; }
    int32_t SpecialCount() const { return R.SpecialCount; }
    TRuleComparison SpecialCmp() const { return R.SpecialCmp; }
    bool SpecialFirstAllowed() const { return R.SpecialFirstAllowed; }
    int32_t MaxRepeat() const { return R.MaxRepeat; }

    void SetHistoryDepth(int64_t Value);
    void SetFailLimit(int64_t Value);
    void SetTempBlockSec(int64_t Value);
    void SetPswdValiditySec(int64_t Value);
    void SetTempPswdValiditySec(int64_t Value);
    void SetMinLength(int64_t Value);
    void SetCyrillicAllowed(bool Value);
    void SetUpperSet(const std::string &Value);
    void SetUpperCount(int64_t Value);
    void SetUpperCmp(TRuleComparison Value) { R.UpperCmp = Value; }
    void SetLowerSet(const std::string &Value);
    void SetLowerCount(int64_t Value);
    void SetLowerCmp(TRuleComparison Value) { R.LowerCmp = Value; }
    void SetDigitSet(const std::string &Value);
    void SetDigitCount(int64_t Value);
    void SetDigitCmp(TRuleComparison Value) { R.DigitCmp = Value; }
    void SetSpecialSet(const std::string &Value);
    void SetSpecialCount(int64_t Value);
    void SetSpecialCmp(TRuleComparison Value) { R.SpecialCmp = Value; }
    void SetSpecialFirstAllowed(bool Value) { R.SpecialFirstAllowed = Value; }
    void SetMaxRepeat(int64_t Value);

    bool HasNonCyrillicLetters() const;
    TCheckPswdResult CheckPassword(const std::string &Password) const;
    void GetDescription(std::string &Text) const;
    // Puts back a record taken from Rec(): a change that was refused.
    void SetRec(const TPswdPolicyRec &Rec) { R = Rec; }

    // Why no password meets the policy: the rules (bits of their lines) that
    // conflict, and whether the 255 bytes a password is kept in are one of
    // them. Nothing set when some password meets every rule.
    struct TConflict {
        TCheckPswdResult Rules = 0;
        bool TooLong = false;
        explicit operator bool() const { return Rules != 0 || TooLong; }
    };
    TConflict Conflict() const;
    // The refusal of a policy that no password can meet, naming the rule
    // lines that conflict; empty when some password meets it.
    std::string ConflictText() const;

    // Len 0 gives the empty text. False (and S empty) when the policy allows no
    // password to be generated.
    bool GeneratePassword(std::string &S, uint8_t Len, bool FillToMin) const;
    // These raise EPswdUnsatisfiable when the class has nothing to draw.
    char16_t RandomChar(TSymbTyp Class) const;
    TSymbRec RandomSymbol(TSymbTyp Class) const { return TSymbRec{RandomChar(Class), Class}; }
    TSymbRec RandomFreeSymbol() const;

    void Load(const std::string &FileName);
    void Save(const std::string &FileName);
    void SaveHash();
    bool CheckHash() const;

private:
    // The check value of the record, stored in Hash and in "pph"; it does not
    // depend on what a loaded record held in Hash.
    static std::string RecordCheckValue() { return {}; }
    // The characters of the class's set that a password may hold and that
    // the checker counts in that class.
    std::u16string Drawable(TSymbTyp Class) const;
    int32_t CountOf(TSymbTyp Class) const;
    TRuleComparison CmpOf(TSymbTyp Class) const;
    int64_t RequiredOf(TSymbTyp Class) const;
    // Puts the pool in a random order without equal neighbours; false at a dead end.
    bool LayOut(std::vector<TSymbRec> Pool, std::u16string &Result) const;
    void ApplyCyrillicRule() { R.CyrillicAllowed = R.CyrillicAllowed || !HasNonCyrillicLetters(); }

    // The record as it is written.
    TBytes StoredForm() const;

    TPswdPolicyRec R;
    // The record as its file held it when last read or written.
    TBytes FStored;
    bool FFileMissing = true;
    std::string FDataDir;
    std::string FAltDir;
    bool FLoadFailed = false;
    bool FClosed = false;
};

bool IsCyrillic(char16_t C);
bool RuleViolated(int32_t Count, int32_t Limit, TRuleComparison Cmp);
std::string RuleComparisonName(TRuleComparison Cmp);
std::string RemoveCyrillic(const std::string &Set, bool Allowed);
