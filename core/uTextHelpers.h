#pragma once
// Small text and number routines used everywhere: tolerant conversions between
// texts and numbers, date stamps, path and token splitting, the fixed 101-entry
// vectors with their operations, and the append-mode text file of the logs.
//
// Texts are UTF-8 byte strings; every test looks at single bytes unless said
// otherwise, so a multi-byte character is never a digit, a blank or a separator.
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>

// The error of a text that is no number ("\"%s\" is an invalid float" and
// "\"%s\" is an invalid integer").
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The input/output error of a failed write, read or close ("File not open", ...).
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr int VectorSize = 101; // entries 0 to 100

using NumVector = std::array<double, VectorSize>;
using IntVector = std::array<int32_t, VectorSize>;
using CardinalVector = std::array<uint32_t, VectorSize>;
using StrVector = std::array<std::string, VectorSize>;
using ByteVector = std::array<uint8_t, VectorSize>;

// The locale's decimal separator; the character with code 0 until InitDecimalSep.
extern char DecimalSep;
void InitDecimalSep();

// Dates and times.
std::string DateTimeStamp();
// A date and time in the locale's short date and long time formats, and back
// (the date alone is taken too); false when the text is neither.
std::string DateTimeToText(const std::tm &Tm);
bool TextToDateTime(const std::string &Text, std::tm &Tm);
std::string DateCode(int32_t Day, int32_t Month, int32_t Year);

// Blanks, characters and the zero test.
std::string CollapseBlanks(const std::string &Text);
std::string RemoveBlanks(const std::string &Text);
// Only the Latin capitals A to Z are made small; every other byte stays, so
// the result does not depend on the locale.
std::string LowerAscii(const std::string &Text);
// One byte of it: A to Z made small, every other byte as it is.
char LowerAsciiChar(char C);
bool IsZero(double X);
bool IsDigitChar(char C);
bool IsDecimalDigit(char C);
bool StartsLikeNumber(const std::string &Text);
// Whether the whole text is one plain decimal number: an optional sign,
// digits with at most one of DecimalMarks, an optional exponent ("e" or "E",
// a sign, digits). Nothing else, blanks included.
bool IsPlainNumber(std::string_view Text, std::string_view DecimalMarks);

// Conversions between texts and numbers.
double TextToFloat(const std::string &Text);
int32_t TextToInt(const std::string &Text);
std::string FloatToText(double X);
// The shortest text that reads back as the same double, with the locale's
// separator and the exponent written as FloatToText writes it ("1E300",
// "5E-324"); "INF", "-INF" and "NAN" for the others. For stored values,
// which the 4-digit text would change.
std::string FloatToExactText(double X);
// Reads what FloatToExactText and FloatToText write: "INF", "-INF" and "NAN"
// give themselves, a magnitude past the double range the largest double of
// its sign, one below it zero; every other text as TextToFloat reads it.
double ExactTextToFloat(const std::string &Text);
inline std::string FloatText(double X) { return FloatToText(X); }
std::string IntToText(int32_t N);
inline std::string IntText(int32_t N) { return IntToText(N); }
bool TextToBool(const std::string &Text);
std::string BoolToText(bool B);
inline std::string BoolText(bool B) { return BoolToText(B); }
int32_t BoolToInt(bool B);
// Half to even; magnitudes beyond the 64-bit range, infinities included, give
// the nearer end of the range, and no number gives 0.
int64_t RoundValue(double X);
double IntToFloat(int32_t N);
std::string SignedText(double X);
// The general number format with Precision significant digits and the locale's separator.
std::string FloatToTextGeneral(double X, int Precision);
// An infinity gives what the largest finite number gives; no number gives 1 and 0.
void StepDigits(double X, int32_t &Digits, int32_t &Decimals);

// The longest head of Text of at most MaxBytes bytes that does not end inside
// a UTF-8 character. Bytes that are no valid UTF-8 count as characters of their own.
std::string Utf8Cut(const std::string &Text, size_t MaxBytes);
// Well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool IsValidUtf8(std::string_view Text);
// Text with every byte sequence that is no UTF-8 replaced by U+FFFD, one per
// longest piece that begins a character and could not be completed.
std::string ValidUtf8(std::string_view Text);
// One character of a UTF-8 text: its code point and its length in bytes. A
// byte that begins no well-formed character stands alone, as U+FFFD.
struct TUtf8Char {
    char32_t Code = 0;
    size_t Length = 1;
};
// The character that begins at Text[Pos] (Pos inside the text).
TUtf8Char Utf8CharAt(std::string_view Text, size_t Pos);
// The number of characters, read as Utf8CharAt reads them.
size_t Utf8Length(std::string_view Text);
// The first MaxChars characters.
std::string Utf8Head(const std::string &Text, size_t MaxChars);
// A letter of any script: Unicode's general category L, A to Z and a to z included.
bool IsUnicodeLetter(char32_t Code);
// Unicode's simple case folding of a letter, one letter for one letter ("Ж" and
// "ж" give "ж", "Σ" and "ς" give "σ", "ß" stays); every other code is returned as it is.
char32_t FoldLetterCase(char32_t Code);

// Paths and tokens.
// The folder part of a path with its trailing "/"; empty when there is none.
std::string FolderOf(const std::string &Path);
void SplitFileName(const std::string &Path, std::string &Dir, std::string &Name, std::string &Ext);
std::string ReplaceAll(const std::string &Text, const std::string &Old, const std::string &New);
void SplitAtChar(const std::string &Text, char C, std::string &Before, std::string &After);
void SplitByChars(const std::string &Text, const std::string &Delimiters, StrVector &Parts, int32_t &Count);
void SplitWords(const std::string &Text, StrVector &Parts, int32_t &Count);
void ParseNumbers(const std::string &Text, NumVector &Values, int32_t &Count);
void ParseNumbersText(const std::string &Text, NumVector &Values, int32_t &Count, std::string &Cleaned);
void ParseIndexList(const std::string &Text, IntVector &Values, int32_t &Count);

// The text file of the logs: modes 0 closed, 1 writing, 2 reading, 255 failed.
struct TxtFile {
    std::FILE *FileVar = nullptr;
    std::string FileName;
    std::string ErrorText;
    uint8_t Mode = 0;

    TxtFile() = default;
    TxtFile(const TxtFile &) = delete;
    TxtFile &operator=(const TxtFile &) = delete;
    ~TxtFile();

    void Init();
    void OpenWrite(const std::string &Name);
    void OpenRead(const std::string &Name);
    void WriteLine(const std::string &Text);
    void ReadLine(std::string &Text);
    void Close();
};

// Whole-vector operations.
int32_t VectorLength(const NumVector &V);
int32_t VectorLength(const IntVector &V);
int32_t VectorLength(const StrVector &V);
int32_t VectorLength(const ByteVector &V);
std::string VectorText(const NumVector &V);
std::string VectorText(const IntVector &V);
std::string VectorText(const StrVector &V);
std::string VectorText(const ByteVector &V);
std::string VectorText1(const NumVector &V);
std::string VectorText1(const IntVector &V);
std::string VectorText1(const StrVector &V);
std::string VectorText1(const ByteVector &V);
std::string VectorRangeText(const NumVector &V, int32_t I, int32_t J);
std::string VectorRangeText(const IntVector &V, int32_t I, int32_t J);
std::string VectorRangeText(const StrVector &V, int32_t I, int32_t J);
std::string VectorRangeText(const ByteVector &V, int32_t I, int32_t J);
void CopyVector(const NumVector &Src, NumVector &Dst);
void CopyVector(const IntVector &Src, IntVector &Dst);
void CopyVector(const StrVector &Src, StrVector &Dst);
void CopyVector(const ByteVector &Src, ByteVector &Dst);
void ClearVector(NumVector &V);
void ClearVector(IntVector &V);
void ClearVector(StrVector &V);
void ClearVector(ByteVector &V);
void ReverseVector(const NumVector &Src, NumVector &Dst);
void ReverseVector(const IntVector &Src, IntVector &Dst);
void ReverseVector(const StrVector &Src, StrVector &Dst);
void ShiftVector(NumVector &V);
void TextToVector(const std::string &Text, NumVector &V, int32_t &Count);
void TextToVector(const std::string &Text, IntVector &V, int32_t &Count);
void TextToVector(const std::string &Text, StrVector &V, int32_t &Count);
void TextToVector(const std::string &Text, const std::string &Delimiters, StrVector &V, int32_t &Count);
void TextToVector1(const std::string &Text, NumVector &V, int32_t &Count);
void TextToVector1(const std::string &Text, IntVector &V, int32_t &Count);
void TextToVector1(const std::string &Text, StrVector &V, int32_t &Count);

// Conversions between vector kinds, over all entries.
void NumToIntVector(const NumVector &Src, IntVector &Dst);
void IntToNumVector(const IntVector &Src, NumVector &Dst);
void NumToStrVector(const NumVector &Src, StrVector &Dst);
void StrToNumVector(const StrVector &Src, NumVector &Dst);
void IntToStrVector(const IntVector &Src, StrVector &Dst);
void StrToIntVector(const StrVector &Src, IntVector &Dst);

// Bits in a ByteVector, least significant first (from entry 0, or from entry 1).
void IntToBits(uint32_t N, ByteVector &V);
int32_t BitsToInt(const ByteVector &V);
void IntToBits1(uint32_t N, ByteVector &V);
int32_t BitsToInt1(const ByteVector &V);

// Duration texts.
std::string TwoDigits(int32_t N);
std::string SecondsToText(int32_t Seconds, bool Full);
inline std::string TimeText(int32_t Seconds, bool Full) { return SecondsToText(Seconds, Full); }
std::string MinutesToText(int32_t Minutes, bool Full);
