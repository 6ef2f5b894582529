// The text and number conversions on any text and any eight bytes read as a
// number: every routine answers, and a number written with 17 digits reads
// back as itself.
#include "FuzzSupport.h"
#include "uTextHelpers.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// A conversion error is an answer; a count past the vector is not.
template <class F> void Parsed(F Parse)
{
    // Count is set by the parser; a thrown conversion error leaves nothing to check, but a
    // returned count must lie within 0..VectorSize.
    int32_t Count = 0;
    try {
        Parse(Count);
    } catch (const EConvertError &) {
        return;
    }
    if (Count < 0 || Count > VectorSize)
        Broken("a parser counted past its vector");
}

void Texts(const std::string &Text)
{
    // Both may throw on text that is no number; that is an answer, not a failure.
    try {
        TextToFloat(Text);
        TextToInt(Text);
    } catch (const EConvertError &) {
    }
    TextToBool(Text);
    CollapseBlanks(Text);
    RemoveBlanks(Text);
    LowerAscii(Text);
    StartsLikeNumber(Text);
    // Half the byte length, so a cut can land inside a multi-byte character.
    Utf8Cut(Text, Text.size() / 2);
    std::string Dir, Name, Ext, Before, After, Cleaned;
    SplitFileName(Text, Dir, Name, Ext);
    SplitAtChar(Text, '=', Before, After);
    // The pattern is the text's first two characters, fewer when the text is shorter.
    ReplaceAll(Text, Text.substr(0, 2), "x");
    StrVector Parts;
    NumVector Numbers;
    IntVector Indices;
    Parsed([&](int32_t &Count) { SplitByChars(Text, " =:", Parts, Count); });
    Parsed([&](int32_t &Count) { SplitWords(Text, Parts, Count); });
    Parsed([&](int32_t &Count) { ParseNumbers(Text, Numbers, Count); });
    Parsed([&](int32_t &Count) { ParseNumbersText(Text, Numbers, Count, Cleaned); });
    Parsed([&](int32_t &Count) { ParseIndexList(Text, Indices, Count); });
}

void Number(double X)
{
    FloatToText(X);
    SignedText(X);
    IsZero(X);
    RoundValue(X);
    int32_t Digits = 0, Decimals = 0;
    StepDigits(X, Digits, Decimals);
    NumVector Values;
    // Every element holds X, NaN and infinity included.
    Values.fill(X);
    IntVector Whole;
    NumToIntVector(Values, Whole);
    // 17 significant digits are enough to tell any two doubles apart, so Back must equal X
    // exactly.
    if (std::isfinite(X)) {
        const std::string Written = FloatToTextGeneral(X, 17);
        double Back = 0;
        try {
            Back = TextToFloat(Written);
        } catch (const EConvertError &) {
            Broken("a written number does not read: " + Written);
        }
        if (Back != X)
            Broken("a written number reads as another: " + Written);
    }
}

} // namespace

// Called once, before the first input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    InitDecimalSep();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    Texts(std::string(reinterpret_cast<const char *>(Data), Size));
    // Inputs of eight bytes or more also yield a number from their first eight bytes, copied raw,
    // so any bit pattern arrives.
    if (Size >= sizeof(double)) {
        double X = 0;
        std::memcpy(&X, Data, sizeof X);
        Number(X);
    }
    return 0;
}
