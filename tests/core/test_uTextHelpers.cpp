/*
 * Tests of the text helpers: reading and writing numbers under the decimal separator held in the
 * global DecimalSep, UTF-8 checking, letter and case tests over the whole code space, rounding,
 * fixed-size vectors, splitting, durations and the TxtFile line file. Many of these helpers depend
 * on DecimalSep, so each test that needs a given separator sets it through SepGuard. SepGuard
 * restores the old value when its scope ends, which keeps one test's separator out of the next.
 * Test files go to the temporary folder under names that hold the process id.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "TestLocale.h"
#include "uTextHelpers.h"

namespace {

// Runs a test body under a given decimal separator and restores the old one.
class SepGuard {
public:
    // Saves the separator in force before replacing it. The destructor puts it back even when a
    // failed ASSERT leaves the scope early.
    explicit SepGuard(char sep) : saved_(DecimalSep) { DecimalSep = sep; }
    ~SepGuard() { DecimalSep = saved_; }

private:
    char saved_;
};

std::string TempPath(const std::string &name)
{
    // The process id keeps concurrent test runs off each other's files.
    return (std::filesystem::temp_directory_path() / ("devavez_txt_" + std::to_string(getpid()) + "_" + name)).string();
}

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    // Reads the whole file in one pass, since the tests compare its full text.
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

TEST(LocaleSeparator, NumbersAreWrittenAndReadWithTheSeparatorInForce)
{
    // Keeps the current separator, because InitDecimalSep changes it.
    SepGuard keep(DecimalSep);
    InitDecimalSep();
    const std::string sep(1, SeparatorInForce());
    // After InitDecimalSep, DecimalSep must match what SeparatorInForce reports for the locale.
    EXPECT_EQ(DecimalSep, sep[0]);
    if (RussianLocaleInForce()) {
        EXPECT_EQ(sep, ",");
    }
    EXPECT_EQ(FloatToText(2.5), "2" + sep + "5");
    EXPECT_EQ(FloatToText(-0.125), "-0" + sep + "125");
    EXPECT_EQ(TextToFloat("2" + sep + "5"), 2.5);
    EXPECT_EQ(TextToFloat("-1" + sep + "25"), -1.25);
}

TEST(TextToFloat, TolerantReadingUnderBothSeparators)
{
    struct Case {
        const char *text;
        double value;
    };
    // Every case gives the same value under either separator. Blanks and earlier marks are dropped
    // and the last point or comma is the decimal one, so 2.345,5 and 2 345,5 read 2345.5 and 1,2,3
    // reads 12.3. A minus inside the digits is dropped (3-2 is 32), a repeated minus counts once,
    // text after the number is ignored, and text without digits is 0.
    const Case cases[] = {
        {"12.5 kg", 12.5}, {"2 345,5", 2345.5}, {"2.345,5", 2345.5}, {"1,2,3", 12.3}, {"5.", 5},
        {"5e", 5},         {"--5", -5},         {"3-2", 32},         {"1e-3", 0.001}, {"", 0},
        {"   ", 0},        {"-", 0},            {".", 0},            {"abc", 0},      {".5", 0.5},
        {"-1.5E2", -150},
    };
    for (char sep : {'.', ','}) {
        SepGuard guard(sep);
        for (const Case &c : cases)
            EXPECT_DOUBLE_EQ(TextToFloat(c.text), c.value) << "'" << c.text << "' with " << sep;
    }
}

TEST(TextToFloat, ErrorsNameTheTakenText)
{
    SepGuard guard('.');
    // An exponent mark with no digits before it, or none after its sign, is an error rather than
    // 0.
    for (const char *bad : {"E5", "1e-", "-E5"})
        EXPECT_THROW(TextToFloat(bad), EConvertError) << bad;
    try {
        TextToFloat("xE5");
        FAIL();
    } catch (const EConvertError &e) {
        // The leading x is skipped, so the error quotes only the text taken, E5.
        EXPECT_STREQ(e.what(), "\"E5\" is an invalid float");
    }
}

TEST(TextToFloat, BeforeSeparatorIsKnownReadingStopsAtTheMark)
{
    SepGuard guard('\0');
    // With no separator known, reading stops at the comma and 12,5 gives 12.
    EXPECT_DOUBLE_EQ(TextToFloat("12,5"), 12);
    EXPECT_DOUBLE_EQ(TextToFloat("42"), 42);
}

TEST(TextToInt, TruncatesAndWraps)
{
    SepGuard guard('.');
    EXPECT_EQ(TextToInt("2.9"), 2);
    EXPECT_EQ(TextToInt("-2.9"), -2);
    EXPECT_EQ(TextToInt("abc"), 0);
    // 4294967297 is 2^32 + 1 and wraps to 1.
    EXPECT_EQ(TextToInt("4294967297"), 1);
    EXPECT_EQ(TextToInt("1e30"), 0);
    EXPECT_THROW(TextToInt("E5"), EConvertError);
}

TEST(TextToInt, PlainIntegersAndTheirNeighbours)
{
    SepGuard guard('.');
    // 2147483648 wraps to INT32_MIN and -2147483649 to INT32_MAX. 99999999999 minus 23 times 2^32
    // leaves 1215752191. Fractions are cut toward zero, and an exponent is read, so 1e3 gives
    // 1000.
    const std::pair<const char *, int32_t> Cases[] = {
        {"0", 0},           {"-0", 0},           {"007", 7},           {"-12", -12},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"2147483648", INT32_MIN},
        {"-2147483649", INT32_MAX}, {"99999999999", 1215752191}, {" 12", 12},
        {"1.9", 1},         {"12abc", 12},       {"", 0},              {"-", 0},
        {"+5", 5},          {"1e3", 1000},       {"--4", -4}};
    for (const auto &[Text, Expected] : Cases)
        EXPECT_EQ(TextToInt(Text), Expected) << Text;
}

TEST(FloatToText, GeneralFormatWithFourDigits)
{
    struct Case {
        double value;
        const char *dot;
        const char *comma;
    };
    // Four significant digits, then exponent form. 2345.67 rounds to 2346, while 9999.9 rounds to
    // 10000, which would need a fifth digit, and so becomes 1E4. 234567 becomes 2.346E5. The
    // exponent has no plus sign and no leading zeros, and -0.0 prints as 0.
    const Case cases[] = {
        {0, "0", "0"},
        {2.5, "2.5", "2,5"},
        {2345.67, "2346", "2346"},
        {9999.9, "1E4", "1E4"},
        {234567, "2.346E5", "2,346E5"},
        {0.00002345, "0.00002345", "0,00002345"},
        {0.000001, "1E-6", "1E-6"},
        {-0.5, "-0.5", "-0,5"},
        {-0.00001, "-0.00001", "-0,00001"},
        {-0.0, "0", "0"},
        {100, "100", "100"},
        {1e-300, "1E-300", "1E-300"},
    };
    for (const Case &c : cases) {
        {
            SepGuard guard('.');
            EXPECT_EQ(FloatToText(c.value), c.dot) << c.value;
        }
        SepGuard guard(',');
        EXPECT_EQ(FloatToText(c.value), c.comma) << c.value;
    }
    SepGuard guard('.');
    // SignedText spaces its sign, writes zero with a minus, and keeps every digit of
    // 123456789012.5 rather than four.
    EXPECT_EQ(SignedText(0), " - 0");
    EXPECT_EQ(SignedText(1.25), " + 1.25");
    EXPECT_EQ(SignedText(-123456789012.5), " - 123456789012.5");
}

// Stored values must come back as the same double, whatever the separator.
TEST(FloatToExactText, ShortestTextThatReadsBackAsTheSameDouble)
{
    const double Max = std::numeric_limits<double>::max();
    const double Tiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        double value;
        const char *dot;
    };
    // The shortest text that reads back exactly: 1/3 needs 16 digits, the largest double 17, and
    // the smallest subnormal one. Infinities and NaN get fixed words.
    const Case cases[] = {
        {0, "0"},
        {2.5, "2.5"},
        {123456, "123456"},
        {222.65, "222.65"},
        {-0.5, "-0.5"},
        {1.0 / 3, "0.3333333333333333"},
        {1e-7, "1E-7"},
        {1e300, "1E300"},
        {Max, "1.7976931348623157E308"},
        {-Max, "-1.7976931348623157E308"},
        {Tiny, "5E-324"},
        {2.2250738585072014e-308, "2.2250738585072014E-308"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    for (char sep : {'.', ','}) {
        SepGuard guard(sep);
        for (const Case &c : cases) {
            std::string expected = c.dot;
            // Each expected text is written with a point and turned into the separator in force.
            std::replace(expected.begin(), expected.end(), '.', sep);
            EXPECT_EQ(FloatToExactText(c.value), expected) << c.dot;
            const double back = ExactTextToFloat(FloatToExactText(c.value));
            // NaN never equals itself, so it is checked by kind.
            if (std::isnan(c.value))
                EXPECT_TRUE(std::isnan(back));
            else
                EXPECT_EQ(back, c.value) << c.dot;
        }
    }
}

TEST(ExactTextToFloat, ReadsWhatEitherWriterWrote)
{
    SepGuard guard('.');
    const double Max = std::numeric_limits<double>::max();
    // The 4-digit text of the largest doubles lies past the range.
    EXPECT_EQ(ExactTextToFloat("1.798E308"), Max);
    EXPECT_EQ(ExactTextToFloat("-1.798E308"), -Max);
    // Past the small end of the range the value becomes 0, not an error.
    EXPECT_EQ(ExactTextToFloat("1E-400"), 0);
    // A comma is taken as the decimal mark even while '.' is in force.
    EXPECT_EQ(ExactTextToFloat("2,5"), 2.5);
    EXPECT_EQ(ExactTextToFloat("0.3333"), 0.3333);
    EXPECT_EQ(ExactTextToFloat(""), 0);
    // A lowercase e with no digits before it is still an error.
    EXPECT_THROW(ExactTextToFloat("e5"), EConvertError);
    // Only the writer's own texts of the special values are taken as such.
    EXPECT_EQ(ExactTextToFloat("inf"), 0);
    // TextToFloat itself keeps refusing what lies past the range.
    EXPECT_THROW(TextToFloat("1.798E308"), EConvertError);
}

TEST(Utf8, InvalidSequencesBecomeReplacementCharacters)
{
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        std::string text;
        std::string valid;
    };
    // Each byte that starts no valid sequence becomes one U+FFFD (EF BF BD), so five CP1251 bytes
    // give five and an overlong pair gives two. A sequence cut short gives a single one. The NUL
    // byte is valid and kept, which is why that text is built with an explicit length.
    const Case cases[] = {
        {"", ""},
        {"Насос 1 €", "Насос 1 €"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},            // outside the basic plane
        {"\xCD\xE0\xF1\xEE\xF1", R + R + R + R + R},         // "Насос" in CP1251
        {"a\x80" "b", "a" + R + "b"},                        // a lone continuation byte
        {"\xC0\xAF", R + R},                                 // overlong
        {"\xED\xA0\x80", R + R + R},                         // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},                 // past U+10FFFF
        {"\xE2\x82", R},                                     // cut at the end
        {"\xE2\x82" "x", R + "x"},                           // cut inside
        {std::string("\0z", 2), std::string("\0z", 2)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ValidUtf8(c.text), c.valid) << c.text;
        // A text is valid exactly when ValidUtf8 leaves it unchanged.
        EXPECT_EQ(IsValidUtf8(c.text), c.text == c.valid) << c.text;
        EXPECT_TRUE(IsValidUtf8(ValidUtf8(c.text))) << c.text;
    }
}

TEST(Utf8, CharactersAreReadWholeAndCounted)
{
    const struct {
        std::string text;
        char32_t code;
        size_t length;
    } chars[] = {
        {"a", U'a', 1},
        {"у", U'у', 2},
        {"€", U'€', 3},
        {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
        {"\x80", U'\uFFFD', 1},          // a lone continuation byte
        {"\xC0\xAF", U'\uFFFD', 1},      // overlong
        {"\xED\xA0\x80", U'\uFFFD', 1},  // a surrogate
        {"\xE2\x82", U'\uFFFD', 1},      // cut at the end
    };
    for (const auto &c : chars) {
        // A z follows each text, so a cut sequence meets a real byte. An invalid start reads as
        // U+FFFD of length 1, so the next read begins at the following byte.
        const TUtf8Char ch = Utf8CharAt(c.text + "z", 0);
        EXPECT_EQ(ch.Code, c.code) << c.text;
        EXPECT_EQ(ch.Length, c.length) << c.text;
    }
    EXPECT_EQ(Utf8CharAt("xТ1", 1).Code, U'Т');

    EXPECT_EQ(Utf8Length(""), 0u);
    EXPECT_EQ(Utf8Length("уровень"), 7u);
    EXPECT_EQ(Utf8Length("Т1 €\xF0\x9F\x98\x80"), 5u);
    // Counted one per invalid byte: a, \x80, \xE2 and \x82 are four characters.
    EXPECT_EQ(Utf8Length("a\x80\xE2\x82"), 4u);

    // Utf8Head takes whole characters: three of уровень are six bytes, and asking for more than
    // there are returns the whole text.
    EXPECT_EQ(Utf8Head("уровень", 3), "уро");
    EXPECT_EQ(Utf8Head("Т1€x", 3), "Т1€");
    EXPECT_EQ(Utf8Head("abc", 5), "abc");
    EXPECT_EQ(Utf8Head("abc", 0), "");
}

// The lists cover every letter category, both within the basic plane and beyond it. Ⅻ is a number
// and U+0306 a mark, so neither is a letter, and U+110000 lies past the code space.
TEST(UnicodeLetter, LettersOfEveryScriptAndNothingElse)
{
    // Upper and lower case, title case, modifier and other letters, inside
    // and beyond the basic plane.
    for (char32_t c : {U'A', U'z', U'é', U'ß', U'ª', U'µ', U'Ё', U'я', U'Ω', U'ا', U'中', U'ǅ', U'ʰ',
                       U'\U00020000', U'\U0001D400'})
        EXPECT_TRUE(IsUnicodeLetter(c)) << uint32_t(c);
    // Marks, digits, symbols and punctuation, among them the neighbours of
    // letters in Latin-1, and code points no letter has.
    for (char32_t c : {U'_', U'1', U' ', U'@', U'[', U'`', U'{', U'\u00A0', U'°', U'×', U'÷', U'—', U'№', U'٣',
                       U'\u0306', U'Ⅻ', U'\uFFFD', U'\U0010FFFF', char32_t(0x110000)})
        EXPECT_FALSE(IsUnicodeLetter(c)) << uint32_t(c);
}

TEST(FoldLetterCase, OneLetterForOneLetterAndNothingElseChanges)
{
    // Each letter folds to one letter. Final ς and µ fold to Greek σ and μ, ſ to s, and title case
    // ǅ to ǆ. Letters whose folding would take two, such as ẞ to ss, stay as they are, as does
    // dotted İ. Cherokee folds to its capitals, ꭰ to Ꭰ.
    const std::pair<char32_t, char32_t> folds[] = {
        {U'A', U'a'}, {U'z', U'z'}, {U'Ж', U'ж'}, {U'ж', U'ж'}, {U'Ё', U'ё'}, {U'Ѣ', U'ѣ'}, {U'É', U'é'},
        {U'Ā', U'ā'}, {U'ā', U'ā'}, {U'Ł', U'ł'}, // capitals paired with the next code point
        {U'Σ', U'σ'}, {U'ς', U'σ'}, {U'µ', U'μ'}, {U'ſ', U's'}, {U'K', U'k'}, // variant forms
        {U'ǅ', U'ǆ'}, {U'Ǆ', U'ǆ'}, {U'ᾈ', U'ᾀ'}, // title case
        {U'ẞ', U'ß'}, {U'ß', U'ß'}, {U'İ', U'İ'}, {U'ı', U'ı'}, {U'ŉ', U'ŉ'}, // no letter folds to two
        {U'ꭰ', U'Ꭰ'}, {U'Ꭰ', U'Ꭰ'}, {U'Ⴀ', U'ⴀ'}, {U'𐐀', U'𐐨'}, {U'中', U'中'},
        // No letters: a Roman numeral, a circled letter and a mark keep their case.
        {U'Ⅻ', U'Ⅻ'}, {U'Ⓐ', U'Ⓐ'}, {U'ͅ', U'ͅ'}, {U'_', U'_'}, {U'@', U'@'}, {U'[', U'['},
        {U'�', U'�'}, {U'􏿿', U'􏿿'}, {char32_t(0x110000), char32_t(0x110000)},
    };
    for (const auto &[code, folded] : folds)
        EXPECT_EQ(uint32_t(FoldLetterCase(code)), uint32_t(folded)) << uint32_t(code);

    // Over the whole code space: only letters fold, to letters, and a folded letter stays.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const char32_t f = FoldLetterCase(c);
        if (f == c)
            continue;
        ASSERT_TRUE(IsUnicodeLetter(c)) << uint32_t(c);
        ASSERT_TRUE(IsUnicodeLetter(f)) << uint32_t(c);
        // Folding twice gives the same letter as folding once.
        ASSERT_EQ(uint32_t(FoldLetterCase(f)), uint32_t(f)) << uint32_t(c);
    }
}

TEST(TextToBool, FirstCharacterDecides)
{
    // Only the first character counts: Y, д, 1, +, t, И, и and Д are true, while a leading blank
    // or minus gives false.
    for (const char *t : {"Yes", "да", "1", "+", "true", "Истина", "и", "Да"})
        EXPECT_TRUE(TextToBool(t)) << t;
    for (const char *t : {"false", "0", "", "нет", "-1", " y"})
        EXPECT_FALSE(TextToBool(t)) << t;
    EXPECT_EQ(BoolToText(true), "true");
    EXPECT_EQ(BoolToText(false), "false");
}

TEST(Rounding, HalfToEvenAndStepDigits)
{
    EXPECT_EQ(RoundValue(2.5), 2);
    EXPECT_EQ(RoundValue(3.5), 4);
    EXPECT_EQ(RoundValue(-2.5), -2);
    int32_t digits = 0, decimals = 0;
    // Zero gives one digit and no decimals.
    StepDigits(0, digits, decimals);
    EXPECT_EQ(digits, 1);
    EXPECT_EQ(decimals, 0);
    StepDigits(250, digits, decimals); // S = 10, doubled to 20 since 25 > 10; Decimals raised to 4
    EXPECT_EQ(digits, 2);
    EXPECT_EQ(decimals, 4);
    StepDigits(0.00005, digits, decimals); // S = 1e-5
    EXPECT_EQ(digits, 5);
    EXPECT_EQ(decimals, 5);
    StepDigits(-0.00005, digits, decimals); // the tests use X itself: a negative X halves S to 5e-6
    EXPECT_EQ(digits, 5);
    EXPECT_EQ(decimals, 5);
}

// Values from calculations, tags or settings files may be infinite or no
// number: each conversion to a whole number still has an answer.
TEST(Rounding, NonFiniteValuesHaveAnAnswer)
{
    const double Inf = std::numeric_limits<double>::infinity();
    const double Max = std::numeric_limits<double>::max();
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x;
        int32_t digits, decimals;
    };
    // Both infinities step like the largest finite number; no number like 0.
    for (const Case &c : {Case{Inf, 308, 4}, Case{-Inf, 308, 4}, Case{Max, 308, 4}, Case{-Max, 308, 4},
                          Case{NaN, 1, 0}, Case{-NaN, 1, 0}}) {
        int32_t digits = -1, decimals = -1;
        StepDigits(c.x, digits, decimals);
        EXPECT_EQ(digits, c.digits) << c.x;
        EXPECT_EQ(decimals, c.decimals) << c.x;
    }

    // RoundValue saturates. 2^63 is the first double above INT64_MAX, so it and everything past it
    // give INT64_MAX. -2^63 is INT64_MIN exactly, and NaN gives 0.
    EXPECT_EQ(RoundValue(Inf), INT64_MAX);
    EXPECT_EQ(RoundValue(Max), INT64_MAX);
    EXPECT_EQ(RoundValue(0x1p63), INT64_MAX);
    EXPECT_EQ(RoundValue(-Inf), INT64_MIN);
    EXPECT_EQ(RoundValue(-0x1p63), INT64_MIN);
    EXPECT_EQ(RoundValue(NaN), 0);
    // 2^62 lies within range and converts exactly.
    EXPECT_EQ(RoundValue(0x1p62), int64_t(1) << 62);

    NumVector values{};
    values[0] = Inf;
    values[1] = NaN;
    values[2] = -Inf;
    values[3] = 7.5;
    IntVector whole{};
    // Each entry keeps the low 32 bits of its 64-bit rounding. -Inf gives INT64_MIN, whose low
    // half is 0, and 7.5 goes to the even 8.
    NumToIntVector(values, whole);
    EXPECT_EQ(whole[0], -1); // the low 32 bits of the largest 64-bit value
    EXPECT_EQ(whole[1], 0);
    EXPECT_EQ(whole[2], 0);
    EXPECT_EQ(whole[3], 8);
}

TEST(TextToFloat, LongTextsReadInLinearTime)
{
    SepGuard guard('.');
    // A megabyte of digits with a mark near the end: reading it used to
    // move the whole taken text for every character.
    const std::string digits(1'000'000, '7');
    EXPECT_THROW(TextToFloat(digits + "e"), EConvertError) << "beyond the double range";
    // Every one of the million digits must be read, yet the value rounds to the double nearest
    // 7/9.
    EXPECT_DOUBLE_EQ(TextToFloat("0." + digits), 0.7777777777777778);
    EXPECT_EQ(TextToInt(std::string(500'000, 'x') + "-12,5"), 12);
}

TEST(Dates, CodesAndStamp)
{
    // In the 2024 case, day, month and year come out as year in two digits, then month, then day.
    EXPECT_EQ(DateCode(5, 3, 2024), "240305");
    EXPECT_EQ(DateCode(1, 12, 2000), "20001201");
    // Out-of-range parts still give six characters.
    EXPECT_EQ(DateCode(-1, -1, -1).size(), 6u);
    // The stamp changes with the clock, so only its blank and its colon are checked.
    const std::string stamp = DateTimeStamp();
    EXPECT_NE(stamp.find(' '), std::string::npos);
    EXPECT_NE(stamp.find(':'), std::string::npos);
}

TEST(Blanks, CollapseAndRemove)
{
    // Only spaces are collapsed and trimmed; a tab stays.
    EXPECT_EQ(CollapseBlanks("  a   b  "), "a b");
    EXPECT_EQ(CollapseBlanks("a\t b"), "a\t b");
    EXPECT_EQ(RemoveBlanks(" a b "), "ab");
    // A leading comma counts as the start of a number.
    EXPECT_TRUE(StartsLikeNumber(",5"));
    EXPECT_FALSE(StartsLikeNumber(""));
    EXPECT_FALSE(StartsLikeNumber("a1"));
}

TEST(SplitFileName, FoldersAtBothSeparators)
{
    struct Case {
        const char *path, *dir, *name, *ext;
    };
    // The folder is split off at the last / or \, and the separator is dropped. A name with no
    // point lands whole in ext and leaves name empty, and a leading point does the same. A point
    // in the folder part still splits, so dir.v1/plan puts v1/plan in ext.
    const Case cases[] = {
        {"C:\\work\\plan.json", "C:\\work", "plan", "json"},
        {"plan.json", "", "plan", "json"},
        {"/home/u/plan.json", "/home/u", "plan", "json"},
        {"plan", "", "", "plan"},
        {"\\acts.log", "", "acts", "log"},
        {"dir.v1/plan", "dir.v1", "", "v1/plan"},
        {"a/b.", "a", "b", ""},
        {".hidden", "", "", "hidden"},
    };
    for (const Case &c : cases) {
        // The outputs start as x, so each case shows that every one of them is written.
        std::string dir = "x", name = "x", ext = "x";
        SplitFileName(c.path, dir, name, ext);
        EXPECT_EQ(dir, c.dir) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(ext, c.ext) << c.path;
    }
}

TEST(Tokens, SplitReplaceAndAtChar)
{
    struct Case {
        const char *text, *delims;
        std::vector<std::string> parts;
    };
    // A run of delimiters splits once, so a==b gives two parts. Empty delimiters give the whole
    // text, and empty text gives no parts.
    const Case cases[] = {
        {"a==b", "=", {"a", "b"}},
        {"a -", " ", {"a"}},
        {"- a", " ", {"-", "a"}},
        {"x = y+1", " =:", {"x", "y+1"}},
        {"whole text", "", {"whole text"}},
        {"", " ", {}},
    };
    for (const Case &c : cases) {
        StrVector parts;
        int32_t count = -1;
        SplitByChars(c.text, c.delims, parts, count);
        ASSERT_EQ(count, static_cast<int32_t>(c.parts.size())) << c.text;
        for (size_t i = 0; i < c.parts.size(); ++i)
            EXPECT_EQ(parts[i], c.parts[i]) << c.text;
    }
    StrVector words;
    int32_t count = 0;
    SplitWords("a\tb  c", words, count);
    EXPECT_EQ(count, 3);

    std::string many;
    for (int i = 0; i < 150; ++i)
        many += "t ";
    SplitWords(many, words, count);
    EXPECT_EQ(count, VectorSize); // further tokens are dropped, never stored past the end

    // ReplaceAll ignores case, and an empty pattern changes nothing.
    EXPECT_EQ(ReplaceAll("Abc aBC x", "abc", "1"), "1 1 x");
    EXPECT_EQ(ReplaceAll("aaa", "", "b"), "aaa");
    std::string before, after;
    // Splits at the first =, so the rest keeps its own =.
    SplitAtChar("key=a=b", '=', before, after);
    EXPECT_EQ(before, "key");
    EXPECT_EQ(after, "a=b");
    // Without the character, both parts come back empty.
    SplitAtChar("k", '=', before, after);
    EXPECT_EQ(before, "");
    EXPECT_EQ(after, "");
}

TEST(NumberLists, ParsersAndTheirBounds)
{
    SepGuard guard('.');
    NumVector values{};
    int32_t count = 0;
    ParseNumbers("1e5 2e3", values, count);
    ASSERT_EQ(count, 2);
    EXPECT_DOUBLE_EQ(values[0], 100000);
    EXPECT_DOUBLE_EQ(values[1], 2000);

    std::string cleaned;
    // The comma becomes a point and each operator or letter becomes a blank. A minus that starts a
    // number is kept, so 1,5*2+-3/x yields 1.5, 2 and -3.
    ParseNumbersText("1,5*2+-3/x", values, count, cleaned);
    ASSERT_EQ(count, 3);
    EXPECT_DOUBLE_EQ(values[0], 1.5);
    EXPECT_DOUBLE_EQ(values[2], -3);
    EXPECT_EQ(cleaned, "1.5 2 -3 ");
    // Empty text is written back as 0 and counts nothing.
    ParseNumbersText("", values, count, cleaned);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(cleaned, "0");
    // A minus standing alone is an error.
    EXPECT_THROW(ParseNumbers("- 1", values, count), EConvertError);

    IntVector idx{};
    // Ranges are expanded into entries from index 1, and entry 0 stays 0.
    ParseIndexList("1-3, 7", idx, count);
    ASSERT_EQ(count, 4);
    EXPECT_EQ((std::vector<int32_t>{idx[1], idx[2], idx[3], idx[4]}), (std::vector<int32_t>{1, 2, 3, 7}));
    EXPECT_EQ(idx[0], 0);
    ParseIndexList("5-2", idx, count);
    EXPECT_EQ(count, 1);
    // However wide the range, the list stops at 100 entries.
    ParseIndexList("1-2000000000", idx, count);
    EXPECT_EQ(count, 100); // entries 1 to 100, no further
    EXPECT_EQ(idx[100], 100);
    // A number past the 32-bit range is an error here, not a wrap as in TextToInt.
    EXPECT_THROW(ParseIndexList("99999999999", idx, count), EConvertError);
}

TEST(Vectors, LengthsTextsAndCopies)
{
    NumVector n{};
    n[0] = 1e-9;
    // 1e-9 counts as zero, as it does for IsZero below.
    EXPECT_EQ(VectorLength(n), 0);
    n[0] = 1;
    EXPECT_EQ(VectorLength(n), 1);

    IntVector i{};
    i[0] = 5;
    // VectorText1 starts at entry 1, so the 5 in entry 0 does not appear and the text is 0.
    EXPECT_EQ(VectorText1(i), "0");
    i = {};
    i[1] = 4;
    i[2] = 6;
    i[3] = 8;
    EXPECT_EQ(VectorText(i), "0 4 6 8 ");
    EXPECT_EQ(VectorText1(i), "4 6 8 ");

    NumVector r{};
    for (int k = 0; k < 5; ++k)
        r[static_cast<size_t>(k)] = k * 1.5;
    // Three entries starting from index 1.
    EXPECT_EQ(VectorRangeText(r, 3, 1), "1.5 3 4.5 ");
    // A negative count gives nothing.
    EXPECT_EQ(VectorRangeText(r, -1, 2), "");
    EXPECT_EQ(VectorRangeText(r, 99, 500), "0 0 ");

    StrVector s{};
    s[0] = "a";
    s[1] = "b";
    // Each string is followed by |.
    EXPECT_EQ(VectorText(s), "a|b|");
    StrVector rev{};
    ReverseVector(s, rev);
    EXPECT_EQ(rev[0], "b");
    EXPECT_EQ(rev[1], "a");

    ByteVector b{};
    b[0] = 9;
    b[2] = 1;
    EXPECT_EQ(VectorLength(b), 2);
    EXPECT_EQ(VectorText(b), "9 0 ");
    EXPECT_EQ(VectorText1(b), "0 1 ");
    ByteVector dst{};
    dst[0] = 7;
    CopyVector(b, dst);
    // CopyVector leaves entry 0 of the target alone.
    EXPECT_EQ(dst[0], 7);
    EXPECT_EQ(dst[2], 1);

    NumVector shifted{};
    shifted[0] = 3;
    // Entry 0 stays and is repeated into entry 1.
    ShiftVector(shifted);
    EXPECT_EQ(shifted[0], 3);
    EXPECT_EQ(shifted[1], 3);

    NumVector one{};
    int32_t count = 0;
    TextToVector1("4 5", one, count);
    // Filling starts at entry 1 and the count includes entry 0, so two numbers give a count of 3.
    EXPECT_EQ(count, 3);
    EXPECT_DOUBLE_EQ(one[2], 5);
    StrVector words{};
    TextToVector1("x y", words, count);
    // For strings, entry 0 holds a point.
    EXPECT_EQ(words[0], ".");
    EXPECT_EQ(words[2], "y");
}

TEST(Vectors, BitsBothWays)
{
    ByteVector v{};
    v[0] = 9;
    // Bits start at entry 1, lowest first, and entry 0 is kept: 6 is binary 110, written as 0, 1,
    // 1.
    IntToBits1(6, v);
    EXPECT_EQ(v[0], 9);
    EXPECT_EQ((std::vector<int>{v[1], v[2], v[3]}), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(BitsToInt1(v), 6);
    // IntToBits starts at entry 0, so bit 31 lands in entry 31.
    IntToBits(0x80000001u, v);
    EXPECT_EQ(v[31], 1);
    EXPECT_EQ(BitsToInt(v), static_cast<int32_t>(0x80000001u));
    ByteVector none{};
    EXPECT_EQ(BitsToInt(none), 0);
    ByteVector wide{};
    wide[40] = 1;
    wide[1] = 1;
    EXPECT_EQ(BitsToInt(wide), 2); // entries past 31 add nothing
}

TEST(Durations, SecondsAndMinutes)
{
    struct Case {
        int32_t seconds;
        bool full;
        const char *text;
    };
    // In these cases, values below a minute use three fields, one minute up to five give minutes
    // and seconds, two hours give three fields again and a day gives four. Full always gives four,
    // so 3723 reads as 0 days, 1 hour, 2 minutes and 3 seconds.
    const Case seconds[] = {
        {307, false, "05:07"},          {7, false, "00:00:07"},    {7207, false, "02:00:07"},
        {86405, false, "01:00:00:05"},  {59, false, "00:00:59"},   {60, false, "01:00"},
        {3723, true, "00:01:02:03"},
    };
    for (const Case &c : seconds)
        EXPECT_EQ(SecondsToText(c.seconds, c.full), c.text) << c.seconds;
    // 1445 minutes are one day and 5 minutes, written 01D 05.
    const Case minutes[] = {{65, false, "01:05"}, {1445, false, "01D 05"}, {0, true, "00D 00:00"}};
    for (const Case &c : minutes)
        EXPECT_EQ(MinutesToText(c.seconds, c.full), c.text) << c.seconds;
    // The text is padded to two characters with a leading 0, even in front of a minus sign.
    EXPECT_EQ(TwoDigits(-5), "0-5");
}

TEST(TxtFile, AppendCreateReadAndFailure)
{
    const std::string path = TempPath("append.log");
    std::remove(path.c_str());
    {
        TxtFile f;
        f.Init();
        f.OpenWrite(path); // missing: created
        // The cases show Mode 1 for writing, 2 for reading, 0 for closed and 255 for failed.
        EXPECT_EQ(f.Mode, 1);
        f.WriteLine("first");
        EXPECT_EQ(ReadAll(path), "first\n"); // reaches the file at once
        f.OpenWrite("/elsewhere"); // already open: nothing changes
        EXPECT_EQ(f.FileName, path);
        f.Close();
        EXPECT_EQ(f.Mode, 0);
        f.OpenWrite(path); // existing: appended to
        f.WriteLine("second");
        f.Close();
    }
    EXPECT_EQ(ReadAll(path), "first\nsecond\n");

    TxtFile r;
    r.Init();
    r.OpenRead(path);
    EXPECT_EQ(r.Mode, 2);
    std::string line;
    r.ReadLine(line);
    EXPECT_EQ(line, "first");
    r.ReadLine(line);
    EXPECT_EQ(line, "second");
    r.ReadLine(line);
    // Past the last line, ReadLine gives empty text and closes the file.
    EXPECT_EQ(line, "");
    EXPECT_EQ(r.Mode, 0);
    std::remove(path.c_str());

    TxtFile missing;
    missing.Init();
    missing.OpenRead(TempPath("no/such/file"));
    EXPECT_EQ(missing.Mode, 255);
    EXPECT_EQ(missing.ErrorText, "Файл не существует");

    TxtFile failed;
    failed.Init();
    failed.OpenWrite(TempPath("no/such/dir/x.log"));
    EXPECT_EQ(failed.Mode, 255);
    // A failed open reports only this general text.
    EXPECT_EQ(failed.ErrorText, "Ошибка");
    failed.WriteLine("lost"); // does nothing
    failed.OpenWrite(path);   // stays failed until Init
    EXPECT_EQ(failed.Mode, 255);
    EXPECT_NO_THROW(failed.Close());
    EXPECT_EQ(failed.Mode, 255);
}

TEST(IsZero, BoundaryIsStrict)
{
    // IsZero holds only for magnitudes strictly below 1e-8, so 1e-8 itself is not zero, and NaN is
    // not zero either.
    EXPECT_FALSE(IsZero(1e-8));
    EXPECT_TRUE(IsZero(-9.9e-9));
    EXPECT_FALSE(IsZero(std::nan("")));
}
