/*
 * Shared text and number helpers: locale access, tolerant number reading and formatting, UTF-8
 * decoding with letter and case tables, path and token splitting, a line-based text file,
 * fixed-size vector operations, bit vectors and duration texts. InitDecimalSep reads the locale's
 * decimal mark into the global DecimalSep. Parsers store that mark in place of "," or ".", and
 * WithPoint turns it back into "." before std::from_chars, while the formatters write it through
 * DisplaySep. The UTF-8 functions all rest on WellFormedLength, and IsUnicodeLetter and
 * FoldLetterCase search sorted tables brought in by #include. The vector helpers treat zero or
 * empty entries as unset and take a vector's length from its last set entry.
 */
#include "uTextHelpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iterator>
#include <langinfo.h>
#include <limits>
#include <locale.h>
#include <sys/stat.h>

// Holds the decimal mark of the user's locale once InitDecimalSep has run, and the character 0
// before that, which WithPoint and DisplaySep treat specially.
char DecimalSep = '\0';

// ---------------------------------------------------------------------------
// Locale

namespace {

// The locale of the environment, as the user set it; the "C" locale when the
// environment names none or one that is not installed.
locale_t UserLocale()
{
    // Created once on first use and kept for the life of the program; a static local is
    // initialised only once even when several threads call.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
        return l ? l : newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    }();
    return loc;
}

std::string FormatNow(const char *format)
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[128];
    // strftime_l returns 0 when the text does not fit the buffer, which gives an empty string.
    const size_t n = strftime_l(buf, sizeof buf, format, &tm, UserLocale());
    return std::string(buf, n);
}

// Output falls back to "." while DecimalSep is still unset.
char DisplaySep() { return DecimalSep ? DecimalSep : '.'; }

} // namespace

void InitDecimalSep()
{
    const char *radix = nl_langinfo_l(RADIXCHAR, UserLocale());
    // A missing or empty radix string leaves ".".
    DecimalSep = (radix && radix[0]) ? radix[0] : '.';
}

std::string DateTimeStamp()
{
    // Date and time follow the locale's own D_FMT and T_FMT layouts, joined by a blank.
    const std::string date = FormatNow(nl_langinfo_l(D_FMT, UserLocale()));
    return date + " " + FormatNow(nl_langinfo_l(T_FMT, UserLocale()));
}

std::string DateTimeToText(const std::tm &Tm)
{
    const std::string Format =
        std::string(nl_langinfo_l(D_FMT, UserLocale())) + " " + nl_langinfo_l(T_FMT, UserLocale());
    char buf[128];
    const size_t n = strftime_l(buf, sizeof buf, Format.c_str(), &Tm, UserLocale());
    return std::string(buf, n);
}

bool TextToDateTime(const std::string &Text, std::tm &Tm)
{
    const std::string date = nl_langinfo_l(D_FMT, UserLocale());
    // The date-and-time layout is tried before the date alone, so a text with a time keeps it.
    // Blanks after a match are allowed, but any other rest rejects that layout; Tm is left
    // untouched when neither layout matches.
    for (const std::string &format : {date + " " + nl_langinfo_l(T_FMT, UserLocale()), date}) {
        std::tm parsed{};
        const char *end = strptime_l(Text.c_str(), format.c_str(), &parsed, UserLocale());
        if (!end)
            continue;
        while (*end == ' ')
            ++end;
        if (*end == '\0') {
            Tm = parsed;
            return true;
        }
    }
    return false;
}

std::string DateCode(int32_t Day, int32_t Month, int32_t Year)
{
    // A Day of -1 asks for today's date, and Month and Year are then ignored.
    if (Day == -1) {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        Day = tm.tm_mday;
        Month = tm.tm_mon + 1;
        Year = tm.tm_year + 1900;
    }
    // A year above 2000 loses 2000. Each part below 10 gets a leading zero, and the parts stand as
    // year, month, day with nothing between them.
    const int32_t yearPart = Year > 2000 ? Year - 2000 : Year;
    auto part = [](int32_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return part(yearPart) + part(Month) + part(Day);
}

// ---------------------------------------------------------------------------
// Blanks, characters, zero

std::string CollapseBlanks(const std::string &Text)
{
    // A blank is written only when something came before it and more text follows, so leading and
    // trailing blanks vanish and inner runs shrink to one: "  a   b " gives "a b". Tabs are not
    // treated as blanks.
    std::string out;
    bool pendingBlank = false;
    for (char c : Text) {
        if (c == ' ') {
            pendingBlank = !out.empty();
            continue;
        }
        if (pendingBlank)
            out += ' ';
        pendingBlank = false;
        out += c;
    }
    return out;
}

std::string RemoveBlanks(const std::string &Text)
{
    std::string out;
    for (char c : Text)
        if (c != ' ')
            out += c;
    return out;
}

char LowerAsciiChar(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

std::string LowerAscii(const std::string &Text)
{
    std::string Result = Text;
    for (char &C : Result)
        C = LowerAsciiChar(C);
    return Result;
}

// Any magnitude below 1e-8 counts as zero, here and in VectorLength and StepDigits.
bool IsZero(double X) { return std::fabs(X) < 1e-8; }
bool IsDigitChar(char C) { return C >= '0' && C <= '9'; }
bool IsDecimalDigit(char C) { return IsDigitChar(C); }

bool StartsLikeNumber(const std::string &Text)
{
    if (Text.empty())
        return false;
    const char c = Text[0];
    // A leading "+" does not count.
    return IsDigitChar(c) || c == ',' || c == '-' || c == '.';
}

bool IsPlainNumber(std::string_view Text, std::string_view DecimalMarks)
{
    // Accepts an optional sign, digits with at most one mark from DecimalMarks and at least one
    // digit in all, then an exponent only if digits follow it, with nothing left over. "-.5e3"
    // passes; "1e", "." and "1.2.3" fail.
    size_t I = 0;
    const auto Digits = [&] {
        const size_t From = I;
        while (I < Text.size() && IsDigitChar(Text[I]))
            ++I;
        return I - From;
    };
    const auto Skip = [&](std::string_view Chars) {
        const bool Found = I < Text.size() && Chars.find(Text[I]) != Chars.npos;
        I += Found;
        return Found;
    };
    Skip("+-");
    size_t Mantissa = Digits();
    if (Skip(DecimalMarks))
        Mantissa += Digits();
    if (Mantissa == 0)
        return false;
    if (Skip("eE")) {
        Skip("+-");
        if (Digits() == 0)
            return false;
    }
    return I == Text.size();
}

// ---------------------------------------------------------------------------
// Numbers

namespace {

// A number text whose decimal mark is DecimalSep with "." in its place.
// Before the separator is known the mark is the character 0, at which the
// text ends.
std::string WithPoint(const std::string &Taken)
{
    std::string text = Taken;
    if (DecimalSep == '\0')
        text = text.substr(0, text.find('\0'));
    else if (DecimalSep != '.')
        std::replace(text.begin(), text.end(), DecimalSep, '.');
    return text;
}

// Converts a number text whose decimal mark is DecimalSep, the whole text, into
// Value; the conversion's error otherwise.
std::errc TryConvertFloat(const std::string &Taken, double &Value)
{
    const std::string text = WithPoint(Taken);
    // Before the separator is known, a text cut down to nothing or to "-" reads as 0.
    if (DecimalSep == '\0' && (text.empty() || text == "-")) {
        Value = 0;
        return std::errc();
    }
    const char *first = text.data();
    const char *last = first + text.size();
    // std::from_chars takes no leading "+" and ignores the locale. When the value is out of range
    // it leaves Value unchanged and reports result_out_of_range, which ExactTextToFloat handles.
    const auto [end, ec] = std::from_chars(first, last, Value, std::chars_format::general);
    // A partial read such as "12x" counts as invalid, not as 12.
    if (text.empty() || (ec == std::errc() && end != last))
        return std::errc::invalid_argument;
    return ec;
}

[[noreturn]] void InvalidFloat(const std::string &Taken)
{
    throw EConvertError("\"" + Taken + "\" is an invalid float");
}

// The number, or the conversion error.
double ConvertFloat(const std::string &Taken)
{
    double value = 0;
    if (TryConvertFloat(Taken, value) != std::errc())
        InvalidFloat(Taken);
    return value;
}

int32_t ConvertInt(const std::string &Digits)
{
    // The whole text must be one decimal integer within int32 range, with an optional "-" first;
    // anything else throws EConvertError.
    int32_t value = 0;
    const char *first = Digits.data();
    const char *last = first + Digits.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    if (Digits.empty() || ec != std::errc() || end != last)
        throw EConvertError("\"" + Digits + "\" is an invalid integer");
    return value;
}

bool IsExpChar(char c) { return c == 'e' || c == 'E'; }

// The general number format: Precision significant digits, fixed notation for
// decimal exponents from -5 below Precision, otherwise d.dddE[-]x.
std::string FormatGeneral(double X, int Precision)
{
    if (std::isnan(X))
        return "NAN";
    if (std::isinf(X))
        return X > 0 ? "INF" : "-INF";
    if (X == 0)
        return "0";
    char buf[64];
    // Scientific form with Precision digits does the rounding, and the digits and exponent are
    // laid out again below. With Precision 4: 0.000123456 gives "1.235e-04", exponent -4, written
    // "0.0001235"; 123456 gives "1.235e+05", written "1.235E5"; 2000 leaves the digit "2", padded
    // to "2000".
    const auto res = std::to_chars(buf, buf + sizeof buf, X, std::chars_format::scientific, Precision - 1);
    std::string sci(buf, res.ptr);
    const bool negative = sci[0] == '-';
    if (negative)
        sci.erase(0, 1);
    const size_t ePos = sci.find('e');
    int exponent = std::stoi(sci.substr(ePos + 1));
    std::string digits = sci.substr(0, ePos);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    // The mantissa's trailing zeros go, so 25 is written "25" and not "25.00".
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    if (digits == "0")
        return "0";

    std::string out;
    if (exponent >= -5 && exponent < Precision) {
        if (exponent < 0) {
            out = "0";
            out += DisplaySep();
            out += std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        } else {
            // intLen digits stand before the mark, and fewer digits are padded with zeros.
            const size_t intLen = static_cast<size_t>(exponent) + 1;
            if (digits.size() <= intLen) {
                out = digits + std::string(intLen - digits.size(), '0');
            } else {
                out = digits.substr(0, intLen);
                out += DisplaySep();
                out += digits.substr(intLen);
            }
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1) {
            out += DisplaySep();
            out += digits.substr(1);
        }
        out += "E" + std::to_string(exponent);
    }
    return negative ? "-" + out : out;
}

} // namespace

namespace {

// The characters of Text that TextToFloat takes: digits, one decimal mark
// (as DecimalSep), one exponent mark and the minus signs where they count.
std::string TakenNumber(const std::string &Text)
{
    const std::string s = RemoveBlanks(Text);
    // Collected from the right and turned round once: putting each character
    // in front would cost the square of the length on a long text.
    std::string taken;
    bool markTaken = false;
    bool expTaken = false;
    const size_t n = s.size();
    // Scanning from the right keeps the last mark and the last exponent: "1,234.5" keeps "." and
    // drops ",", giving 1234.5, and "12 kg" gives "12". A mark or exponent as the final character
    // is dropped ("5." is 5). A "-" is kept only in first place or right after an e or E, and "+"
    // and all other characters never.
    for (size_t i = n; i-- > 0;) {
        const char c = s[i];
        const bool last = i == n - 1;
        if (IsDigitChar(c)) {
            taken += c;
        } else if ((c == ',' || c == '.') && !last && !markTaken) {
            taken += DecimalSep;
            markTaken = true;
        } else if (IsExpChar(c) && !last && !expTaken) {
            taken += 'E';
            expTaken = true;
        } else if (c == '-' && (i == 0 || IsExpChar(s[i - 1]))) {
            taken += '-';
        }
    }
    std::reverse(taken.begin(), taken.end());
    return taken;
}

// A taken number the conversion refused as out of range: past the largest
// double it is that double, below the smallest it is zero, with its sign.
double SaturatedFloat(const std::string &Taken)
{
    const std::string text = WithPoint(Taken);
    // strtod_l in the "C" locale reads the "." that WithPoint put in, whatever the user's locale
    // is.
    static const locale_t Classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const double value = strtod_l(text.c_str(), nullptr, Classic);
    if (std::isinf(value))
        return std::copysign(std::numeric_limits<double>::max(), value);
    return value;
}

} // namespace

double TextToFloat(const std::string &Text)
{
    // A text from which nothing or only "-" is taken reads as 0. One whose taken characters do not
    // form a number, such as "e5", throws EConvertError, and so does one out of double range.
    const std::string taken = TakenNumber(Text);
    if (taken.empty() || taken == "-")
        return 0;
    return ConvertFloat(taken);
}

double ExactTextToFloat(const std::string &Text)
{
    // Unlike TextToFloat, this reads back INF, -INF and NAN as FormatGeneral writes them, and it
    // turns a number out of range into the nearest limit instead of throwing.
    if (Text == "INF")
        return std::numeric_limits<double>::infinity();
    if (Text == "-INF")
        return -std::numeric_limits<double>::infinity();
    if (Text == "NAN")
        return std::numeric_limits<double>::quiet_NaN();
    const std::string taken = TakenNumber(Text);
    if (taken.empty() || taken == "-")
        return 0;
    double value = 0;
    const std::errc ec = TryConvertFloat(taken, value);
    if (ec == std::errc::result_out_of_range)
        return SaturatedFloat(taken);
    if (ec != std::errc())
        InvalidFloat(taken);
    return value;
}

int32_t TextToInt(const std::string &Text)
{
    // The plain decimal integers that files hold are read straight; every
    // other text (and one out of range) goes the tolerant way, which gives a
    // plain one the same result.
    const char *first = Text.data();
    const char *last = first + Text.size();
    const char *digits = first != last && *first == '-' ? first + 1 : first;
    if (digits != last && std::all_of(digits, last, IsDigitChar)) {
        int32_t n = 0;
        const auto [end, error] = std::from_chars(first, last, n);
        if (error == std::errc() && end == last)
            return n;
    }
    const double x = std::trunc(TextToFloat(Text));
    // 9.2e18 lies below 2^63, so the conversion to int64 is defined; larger magnitudes and NaN
    // give 0.
    if (!(std::fabs(x) < 9.2e18))
        return 0;
    // The int64 is cut to its low 32 bits: "3000000000" gives -1294967296.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(x)));
}

// 4 significant digits: 1234.5678 gives "1235" and 12345.6 gives "1.235E4".
std::string FloatToText(double X) { return FormatGeneral(X, 4); }

std::string FloatToExactText(double X)
{
    if (!std::isfinite(X))
        return FormatGeneral(X, 4);
    char buf[64];
    // std::to_chars with no format writes the shortest text that reads back as the same double,
    // e.g. "0.25" or "1e-07". Below, the mark becomes DisplaySep and the exponent "E-7".
    const std::string shortest(buf, std::to_chars(buf, buf + sizeof buf, X).ptr);
    const size_t ePos = shortest.find('e');
    std::string out = shortest.substr(0, ePos);
    std::replace(out.begin(), out.end(), '.', DisplaySep());
    if (ePos != std::string::npos)
        out += "E" + std::to_string(std::stoi(shortest.substr(ePos + 1)));
    return out;
}
std::string FloatToTextGeneral(double X, int Precision) { return FormatGeneral(X, Precision); }
std::string IntToText(int32_t N) { return std::to_string(N); }

bool TextToBool(const std::string &Text)
{
    // Only the first character decides, or the first two bytes for the letters listed below:
    // "Yes", "true" and "1" are true, and "0" and "no" are false.
    if (Text.empty())
        return false;
    switch (Text[0]) {
    case '+': case '1': case 'T': case 't': case 'Y': case 'y':
        return true;
    default:
        break;
    }
    // Д д И и, as their two UTF-8 bytes.
    static const char *const yes[] = {"\xD0\x94", "\xD0\xB4", "\xD0\x98", "\xD0\xB8"};
    for (const char *y : yes)
        if (Text.compare(0, 2, y) == 0)
            return true;
    return false;
}

std::string BoolToText(bool B) { return B ? "true" : "false"; }
int32_t BoolToInt(bool B) { return B ? 1 : 0; }
int64_t RoundValue(double X)
{
    // Beyond the 64-bit range llrint has no answer: the ends of the range
    // stand for every larger magnitude, infinities included, and no number gives 0.
    if (std::isnan(X))
        return 0;
    if (X >= 0x1p63)
        return INT64_MAX;
    if (X <= -0x1p63)
        return INT64_MIN;
    // llrint rounds in the current rounding mode, by default to the nearest value with ties to
    // even: 2.5 gives 2.
    return std::llrint(X);
}
double IntToFloat(int32_t N) { return N; }

std::string SignedText(double X)
{
    // 15 significant digits after a spaced sign. Zero takes the minus branch and gives " - 0".
    return X > 0 ? " + " + FormatGeneral(X, 15) : " - " + FormatGeneral(std::fabs(X), 15);
}

void StepDigits(double X, int32_t &Digits, int32_t &Decimals)
{
    // An infinity steps like the largest finite number; its logarithm would
    // give no whole number of digits.
    if (std::isinf(X))
        X = std::copysign(std::numeric_limits<double>::max(), X);
    // Zero, magnitudes up to 1e-8 and NaN give 1 and 0 and skip the floor of 4 below.
    if (!(std::fabs(X) > 1e-8)) {
        Digits = 1;
        Decimals = 0;
        return;
    }
    // s starts at the power of ten nearest to X/10 on the log scale. For 37: s = 10, 37/10 lies
    // between 3 and 10, Digits becomes 2 and Decimals 0, then raised to 4. For 0.02: s = 0.001,
    // X/s = 20 is over 10 so s = 0.002, Digits = 3, and Decimals is 3, raised to 4.
    double s = std::pow(10.0, std::nearbyint(std::log10(std::fabs(X)) - 1));
    if (X / s < 3)
        s /= 2;
    if (X / s > 10)
        s *= 2;
    Digits = static_cast<int32_t>(std::fabs(std::nearbyint(std::log10(s))));
    if (s > 1) {
        ++Digits;
        Decimals = 0;
    } else {
        Decimals = Digits;
    }
    if (Decimals < 4)
        Decimals = 4;
}

// ---------------------------------------------------------------------------
// UTF-8 cuts

namespace {

// Length of the UTF-8 sequence that Lead starts, or 1 for a byte that starts none.
size_t SequenceLength(uint8_t Lead)
{
    // Only the lead byte's pattern is read here; CharLength checks the bytes that follow.
    if (Lead < 0x80) return 1;
    if ((Lead & 0xE0) == 0xC0) return 2;
    if ((Lead & 0xF0) == 0xE0) return 3;
    if ((Lead & 0xF8) == 0xF0) return 4;
    return 1;
}

bool IsContinuation(uint8_t B) { return (B & 0xC0) == 0x80; }

// Length of the character at Text[Pos]: its sequence when complete, else one byte.
size_t CharLength(const std::string &Text, size_t Pos)
{
    size_t Len = SequenceLength(static_cast<uint8_t>(Text[Pos]));
    if (Pos + Len > Text.size()) return 1;
    for (size_t I = 1; I < Len; ++I)
        if (!IsContinuation(static_cast<uint8_t>(Text[Pos + I]))) return 1;
    return Len;
}

} // namespace

std::string Utf8Cut(const std::string &Text, size_t MaxBytes)
{
    // Cuts to at most MaxBytes bytes without splitting a character: "aé", three bytes, cut to 2
    // gives "a". Malformed bytes count as one-byte characters.
    if (Text.size() <= MaxBytes) return Text;
    size_t Pos = 0;
    while (Pos < Text.size()) {
        size_t Len = CharLength(Text, Pos);
        if (Pos + Len > MaxBytes) break;
        Pos += Len;
    }
    return Text.substr(0, Pos);
}

namespace {

// Length of the well-formed UTF-8 character at Text[Pos], 0 when there is
// none; Bad is then the length of the piece to replace.
size_t WellFormedLength(std::string_view Text, size_t Pos, size_t &Bad)
{
    // Applies the UTF-8 limits on second bytes, so overlong forms, surrogates and codes above
    // U+10FFFF are refused. Leads C0, C1 and F5 upward never start a character; after E0 the next
    // byte must be A0..BF, after ED 80..9F, after F0 90..BF and after F4 80..8F.
    const uint8_t Lead = static_cast<uint8_t>(Text[Pos]);
    Bad = 1;
    if (Lead < 0x80)
        return 1;
    size_t Len = 0;
    uint8_t Low = 0x80, High = 0xBF; // the range of the second byte
    if (Lead >= 0xC2 && Lead <= 0xDF)
        Len = 2;
    else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Len = 3;
        Low = Lead == 0xE0 ? 0xA0 : 0x80;
        High = Lead == 0xED ? 0x9F : 0xBF;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Len = 4;
        Low = Lead == 0xF0 ? 0x90 : 0x80;
        High = Lead == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    for (size_t I = 1; I < Len; ++I) {
        if (Pos + I >= Text.size())
            return 0;
        const uint8_t B = static_cast<uint8_t>(Text[Pos + I]);
        if (I == 1 ? (B < Low || B > High) : !IsContinuation(B))
            return 0;
        // Bad grows with each valid byte. A cut-off sequence such as E2 82 followed by "A" is
        // therefore one bad piece of two bytes, and "A" is read next.
        Bad = I + 1;
    }
    return Len;
}

} // namespace

bool IsValidUtf8(std::string_view Text)
{
    size_t Bad = 0;
    for (size_t Pos = 0; Pos < Text.size();) {
        const size_t Len = WellFormedLength(Text, Pos, Bad);
        if (Len == 0)
            return false;
        Pos += Len;
    }
    return true;
}

std::string ValidUtf8(std::string_view Text)
{
    std::string Out;
    Out.reserve(Text.size());
    size_t Bad = 0;
    for (size_t Pos = 0; Pos < Text.size();) {
        const size_t Len = WellFormedLength(Text, Pos, Bad);
        if (Len == 0) {
            // Each bad piece becomes one replacement sequence, and reading resumes after the whole
            // piece.
            Out += "\xEF\xBF\xBD";
            Pos += Bad;
            continue;
        }
        Out.append(Text, Pos, Len);
        Pos += Len;
    }
    return Out;
}

TUtf8Char Utf8CharAt(std::string_view Text, size_t Pos)
{
    size_t Bad = 0;
    const size_t Len = WellFormedLength(Text, Pos, Bad);
    // Unlike ValidUtf8, this steps over a malformed piece one byte at a time, so each of its bytes
    // reads as U+FFFD.
    if (Len == 0)
        return {U'\uFFFD', 1};
    // The lead byte keeps 7, 5, 4 or 3 bits of the code, each later byte 6.
    static const uint8_t LeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t Code = static_cast<uint8_t>(Text[Pos]) & LeadBits[Len];
    for (size_t I = 1; I < Len; ++I)
        Code = (Code << 6) | (static_cast<uint8_t>(Text[Pos + I]) & 0x3F);
    return {Code, Len};
}

size_t Utf8Length(std::string_view Text)
{
    size_t Count = 0;
    // Each malformed byte counts as one character.
    for (size_t Pos = 0; Pos < Text.size(); Pos += Utf8CharAt(Text, Pos).Length)
        ++Count;
    return Count;
}

std::string Utf8Head(const std::string &Text, size_t MaxChars)
{
    size_t Pos = 0;
    // Stops after MaxChars characters or at the end, so a shorter text comes back whole.
    for (size_t Count = 0; Count < MaxChars && Pos < Text.size(); ++Count)
        Pos += Utf8CharAt(Text, Pos).Length;
    return Text.substr(0, Pos);
}

namespace {

// An inclusive range of codes, First..Last.
struct TCodeRange {
    char32_t First, Last;
};

constexpr TCodeRange LetterRanges[] = {
#include "uLetterRanges.inc"
};
// The search below needs the ranges apart and in ascending order.
static_assert(std::adjacent_find(std::begin(LetterRanges), std::end(LetterRanges),
                                 [](const TCodeRange &A, const TCodeRange &B) {
                                     // Touching ranges fail as well (A.Last + 1 == B.First), so
                                     // neighbouring ranges must be merged into one.
                                     return A.First > A.Last || A.Last + 1 >= B.First;
                                 }) == std::end(LetterRanges));

} // namespace

bool IsUnicodeLetter(char32_t Code)
{
    // Below 0x80 only A..Z and a..z count; digits and "_" are not letters here.
    if (Code < 0x80)
        return (Code >= 'A' && Code <= 'Z') || (Code >= 'a' && Code <= 'z');
    // The first range that does not end below the code.
    const TCodeRange *Range = std::partition_point(std::begin(LetterRanges), std::end(LetterRanges),
                                                   [Code](const TCodeRange &R) { return R.Last < Code; });
    // partition_point relies on the ascending, separate order that the static_assert checks.
    return Range != std::end(LetterRanges) && Range->First <= Code;
}

namespace {

// The codes First, First + Step and so on up to Last fold by adding Offset; codes between the
// steps are left alone.
struct TCaseRun {
    char32_t First, Last;
    int32_t Offset;
    char32_t Step;
};

constexpr TCaseRun CaseRuns[] = {
#include "uCaseFolding.inc"
};
// The search below needs the runs apart and in ascending order, each ending on its step.
static_assert(std::adjacent_find(std::begin(CaseRuns), std::end(CaseRuns),
                                 [](const TCaseRun &A, const TCaseRun &B) { return A.Last >= B.First; }) ==
              std::end(CaseRuns));
static_assert(std::all_of(std::begin(CaseRuns), std::end(CaseRuns), [](const TCaseRun &R) {
    return R.First <= R.Last && R.Step >= 1 && (R.Last - R.First) % R.Step == 0;
}));

} // namespace

char32_t FoldLetterCase(char32_t Code)
{
    if (Code < 0x80)
        return Code >= 'A' && Code <= 'Z' ? Code - 'A' + 'a' : Code;
    // The first run that does not end below the code.
    const TCaseRun *Run = std::partition_point(std::begin(CaseRuns), std::end(CaseRuns),
                                               [Code](const TCaseRun &R) { return R.Last < Code; });
    // A code inside a run but off its step, such as First + 1 with Step 2, keeps its value.
    if (Run == std::end(CaseRuns) || Code < Run->First || (Code - Run->First) % Run->Step != 0)
        return Code;
    return static_cast<char32_t>(static_cast<int32_t>(Code) + Run->Offset);
}

// ---------------------------------------------------------------------------
// Paths and tokens

std::string FolderOf(const std::string &Path)
{
    // The trailing "/" is kept, so a name can be appended directly. Only "/" separates here, and a
    // path without one gives an empty folder.
    const size_t Slash = Path.rfind('/');
    return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

void SplitFileName(const std::string &Path, std::string &Dir, std::string &Name, std::string &Ext)
{
    Dir.clear();
    Name.clear();
    Ext.clear();
    // 1-based positions as the callers count them; 0 when absent.
    const size_t slash = Path.find_last_of("\\/");
    const size_t dot = Path.find_last_of('.');
    // For "dir/name.ext", B is 4 and P is 9, giving Dir "dir" without its slash, Name "name" and
    // Ext "ext".
    const size_t B = slash == std::string::npos ? 0 : slash + 1;
    const size_t P = dot == std::string::npos ? 0 : dot + 1;
    const size_t N = Path.size();
    if (B > 0) {
        Dir = Path.substr(0, B - 1);
        if (B < P)
            Name = Path.substr(B, P - B - 1);
    } else if (P > 1) {
        Name = Path.substr(0, P - 1);
    }
    if (P < N)
        Ext = Path.substr(P);
}

std::string ReplaceAll(const std::string &Text, const std::string &Old, const std::string &New)
{
    if (Old.empty())
        return Text;
    // Case is ignored for ASCII letters only. LowerAscii keeps the length, so positions found in
    // hay fit Text. Matches never overlap: ReplaceAll("A-a", "a", "b") gives "b-b".
    const std::string hay = LowerAscii(Text);
    const std::string needle = LowerAscii(Old);
    std::string out;
    size_t from = 0;
    for (size_t at; (at = hay.find(needle, from)) != std::string::npos; from = at + Old.size())
        out += Text.substr(from, at - from) + New;
    return out + Text.substr(from);
}

void SplitAtChar(const std::string &Text, char C, std::string &Before, std::string &After)
{
    Before.clear();
    After.clear();
    // A text shorter than two characters gives two empty parts. Otherwise the text splits at the
    // first C, which goes into neither part.
    if (Text.size() < 2)
        return;
    const size_t at = Text.find(C);
    if (at == std::string::npos) {
        Before = Text;
        return;
    }
    Before = Text.substr(0, at);
    After = Text.substr(at + 1);
}

void SplitByChars(const std::string &Text, const std::string &Delimiters, StrVector &Parts, int32_t &Count)
{
    // Runs of delimiters never make empty tokens, and entries from Count onward keep what they
    // held.
    Count = 0;
    std::string token;
    auto store = [&] {
        // Tokens beyond the last entry are dropped.
        if (Count < VectorSize)
            Parts[static_cast<size_t>(Count++)] = token;
        token.clear();
    };
    for (char c : Text) {
        if (Delimiters.find(c) != std::string::npos) {
            if (!token.empty())
                store();
        } else {
            token += c;
        }
    }
    // A lone "-" at the very end is not stored as a token.
    if (!token.empty() && token != "-")
        store();
}

void SplitWords(const std::string &Text, StrVector &Parts, int32_t &Count)
{
    // Blanks and tabs separate words.
    SplitByChars(Text, " \t", Parts, Count);
}

namespace {

// The character walk shared by the two number-list parsers.
void ParseNumberList(const std::string &Text, const std::string &Separators, NumVector &Values, int32_t &Count,
                     std::string *Cleaned)
{
    // Only a number's first mark is kept, an exponent mark needs a started number, and a "-"
    // counts only at the start or after the exponent. Every other character outside Separators is
    // skipped, so "12kg" reads as 12. A malformed number such as "5E" makes ConvertFloat throw.
    Count = 0;
    std::string number;
    bool hasMark = false;
    bool hasExp = false;
    auto store = [&] {
        const double v = ConvertFloat(number);
        // Numbers past the last entry are still converted, so they can still throw, but they are
        // not stored.
        if (Count < VectorSize) {
            Values[static_cast<size_t>(Count++)] = v;
            if (Cleaned)
                *Cleaned += number + " ";
        }
        number.clear();
        hasMark = hasExp = false;
    };
    for (char c : Text) {
        if (IsDigitChar(c)) {
            number += c;
        } else if (c == ',' || c == '.') {
            if (!hasMark) {
                number += DecimalSep;
                hasMark = true;
            }
        } else if (IsExpChar(c)) {
            if (!number.empty() && !hasExp) {
                number += 'E';
                hasExp = true;
            }
        } else if (c == '-') {
            if (number.empty() || hasExp)
                number += '-';
        } else if (Separators.find(c) != std::string::npos) {
            if (!number.empty())
                store();
        }
    }
    if (!number.empty() && number != "-")
        store();
}

} // namespace

void ParseNumbers(const std::string &Text, NumVector &Values, int32_t &Count)
{
    // Only blanks separate numbers here; ParseNumbersText also accepts tabs, "*", "+" and "/".
    ParseNumberList(Text, " ", Values, Count, nullptr);
}

void ParseNumbersText(const std::string &Text, NumVector &Values, int32_t &Count, std::string &Cleaned)
{
    Cleaned.clear();
    if (Text.empty()) {
        Count = 0;
        Cleaned = "0";
        return;
    }
    // With these separators, "2*3+4" gives 2, 3 and 4, and Cleaned receives each stored number
    // followed by a blank.
    ParseNumberList(Text, "\t *+/", Values, Count, &Cleaned);
}

void ParseIndexList(const std::string &Text, IntVector &Values, int32_t &Count)
{
    // Reads indices into entries 1 onward, and a "-" between two numbers fills in the range:
    // "2-5,8" gives 2, 3, 4, 5, 8 with Count 5. A range whose end lies below its start adds
    // nothing beyond the start, and ConvertInt throws on a number outside int32 range.
    Count = 0;
    std::string number;
    bool rangeOpen = false;
    auto push = [&](int32_t v) {
        // Entry 0 is never written; entries past the last are dropped.
        if (Count < VectorSize - 1)
            Values[static_cast<size_t>(++Count)] = v;
    };
    auto endNumber = [&] {
        const int32_t v = ConvertInt(number);
        number.clear();
        if (!rangeOpen) {
            push(v);
            return;
        }
        rangeOpen = false;
        // The range continues from the start already pushed; int64 keeps k from overflowing at the
        // top of the int32 range.
        for (int64_t k = int64_t(Values[static_cast<size_t>(Count)]) + 1; k <= v && Count < VectorSize - 1; ++k)
            push(static_cast<int32_t>(k));
    };
    for (char c : Text) {
        if (IsDigitChar(c)) {
            number += c;
        } else if (c == '-') {
            if (!number.empty() && !rangeOpen) {
                push(ConvertInt(number));
                number.clear();
                rangeOpen = true;
            }
        } else if (c == ' ' || c == ',' || c == '.') {
            if (!number.empty())
                endNumber();
        }
    }
    if (!number.empty())
        endNumber();
}

// ---------------------------------------------------------------------------
// TxtFile

TxtFile::~TxtFile()
{
    // Closes without checking for errors; only Close reports them.
    if (FileVar)
        std::fclose(FileVar);
}

// Mode 0 means closed, 1 writing, 2 reading and 255 a failed open. Only Init brings 255 back to 0,
// since both open calls and Close ignore it.
void TxtFile::Init()
{
    FileName.clear();
    ErrorText.clear();
    Mode = 0;
}

void TxtFile::OpenWrite(const std::string &Name)
{
    if (Mode != 0)
        return;
    FileName = Name;
    ErrorText.clear();
    // "a" appends to an existing file and creates a missing one; it never truncates.
    FileVar = std::fopen(Name.c_str(), "a");
    if (!FileVar) {
        ErrorText = "Ошибка";
        Mode = 255;
        return;
    }
    Mode = 1;
}

void TxtFile::OpenRead(const std::string &Name)
{
    if (Mode != 0)
        return;
    FileName = Name;
    ErrorText.clear();
    struct stat st {};
    // Checking with stat first tells a missing file apart from one that exists but cannot be
    // opened.
    if (stat(Name.c_str(), &st) != 0) {
        ErrorText = "Файл не существует";
        Mode = 255;
        return;
    }
    FileVar = std::fopen(Name.c_str(), "r");
    if (!FileVar) {
        ErrorText = "Ошибка";
        Mode = 255;
        return;
    }
    Mode = 2;
}

void TxtFile::WriteLine(const std::string &Text)
{
    if (Mode != 1)
        return;
    // Each line reaches the file at once, so no log line is lost when the
    // program stops or dies.
    if (std::fputs(Text.c_str(), FileVar) < 0 || std::fputc('\n', FileVar) == EOF || std::fflush(FileVar) != 0)
        throw EInOutError(std::string("Disk write error: ") + std::strerror(errno));
}

void TxtFile::ReadLine(std::string &Text)
{
    Text.clear();
    if (Mode != 2)
        return;
    // At the end of the file the reader closes itself and returns an empty Text. An empty line
    // also gives an empty Text, so callers tell the end by Mode having become 0. A last line
    // without a line break is still returned whole.
    int c = std::fgetc(FileVar);
    if (c == EOF) {
        Close();
        return;
    }
    while (c != EOF && c != '\n') {
        Text += static_cast<char>(c);
        c = std::fgetc(FileVar);
    }
    // Files with CRLF endings read like LF ones.
    if (!Text.empty() && Text.back() == '\r')
        Text.pop_back();
}

void TxtFile::Close()
{
    // A writer whose open failed has nothing to close.
    if (Mode == 0 || Mode == 255)
        return;
    // FileVar and Mode are reset before fclose can throw, so neither a second Close nor the
    // destructor closes the stream again.
    std::FILE *f = FileVar;
    FileVar = nullptr;
    Mode = 0;
    if (f && std::fclose(f) != 0)
        throw EInOutError(std::string("Disk write error: ") + std::strerror(errno));
}

// ---------------------------------------------------------------------------
// Whole vectors

namespace {

template <class V, class IsSet>
int32_t LastSetPlusOne(const V &v, IsSet isSet)
{
    // Returns the index of the last set entry plus one, which is the length counting entry 0, or 0
    // when nothing is set.
    for (int32_t i = VectorSize - 1; i >= 0; --i)
        if (isSet(v[static_cast<size_t>(i)]))
            return i + 1;
    return 0;
}

std::string EntryText(double v) { return FloatToText(v); }
std::string EntryText(int32_t v) { return IntToText(v); }
std::string EntryText(const std::string &v) { return v; }
std::string EntryText(uint8_t v) { return IntToText(v); }

// Entries From..To (clamped to the vector), each followed by Sep.
template <class V>
std::string JoinEntries(const V &v, int32_t From, int32_t To, const char *Sep)
{
    std::string out;
    To = std::min(To, VectorSize - 1);
    // Each entry is followed by Sep, so entries 1, 2 and 3 give "1 2 3 " with a trailing blank.
    for (int32_t i = std::max(From, 0); i <= To; ++i)
        out += EntryText(v[static_cast<size_t>(i)]) + Sep;
    return out;
}

template <class V>
std::string Text1(const V &v, const char *Sep)
{
    // Writes entries 1 through the last set one. When nothing past entry 0 is set, entry 1 alone
    // is written without a separator: "0" for numbers and empty for strings.
    const int32_t L = VectorLength(v) - 1;
    if (L < 1)
        return EntryText(v[1]);
    return JoinEntries(v, 1, L, Sep);
}

template <class V>
std::string RangeText(const V &v, int32_t I, int32_t J)
{
    if (I < 0 || J < 0)
        return "";
    return JoinEntries(v, std::min(I, J), std::max(I, J), " ");
}

template <class V>
void Reverse(const V &Src, V &Dst)
{
    // Writes the first L entries of Dst in reverse order and leaves the rest. Src and Dst must be
    // different vectors, or later reads would see entries already overwritten.
    const int32_t L = VectorLength(Src);
    for (int32_t j = 0; j < L; ++j)
        Dst[static_cast<size_t>(j)] = Src[static_cast<size_t>(L - 1 - j)];
}

} // namespace

int32_t VectorLength(const NumVector &V)
{
    return LastSetPlusOne(V, [](double x) { return !IsZero(x); });
}
int32_t VectorLength(const IntVector &V)
{
    return LastSetPlusOne(V, [](int32_t x) { return x != 0; });
}
int32_t VectorLength(const StrVector &V)
{
    return LastSetPlusOne(V, [](const std::string &x) { return !x.empty(); });
}
int32_t VectorLength(const ByteVector &V)
{
    // Byte vectors count from entry 1: the result is the index of the last set entry, and entry 0
    // is ignored.
    for (int32_t i = VectorSize - 1; i >= 1; --i)
        if (V[static_cast<size_t>(i)] != 0)
            return i;
    return 0;
}

std::string VectorText(const NumVector &V) { return JoinEntries(V, 0, VectorLength(V) - 1, " "); }
std::string VectorText(const IntVector &V) { return JoinEntries(V, 0, VectorLength(V) - 1, " "); }
std::string VectorText(const StrVector &V) { return JoinEntries(V, 0, VectorLength(V) - 1, "|"); }
std::string VectorText(const ByteVector &V) { return JoinEntries(V, 0, VectorLength(V) - 1, " "); }

std::string VectorText1(const NumVector &V) { return Text1(V, " "); }
std::string VectorText1(const IntVector &V) { return Text1(V, " "); }
std::string VectorText1(const StrVector &V) { return Text1(V, "|"); }
// For byte vectors this writes entries 1 through the length and leaves out entry 0.
std::string VectorText1(const ByteVector &V) { return JoinEntries(V, 1, VectorLength(V), " "); }

std::string VectorRangeText(const NumVector &V, int32_t I, int32_t J) { return RangeText(V, I, J); }
std::string VectorRangeText(const IntVector &V, int32_t I, int32_t J) { return RangeText(V, I, J); }
std::string VectorRangeText(const StrVector &V, int32_t I, int32_t J) { return RangeText(V, I, J); }
std::string VectorRangeText(const ByteVector &V, int32_t I, int32_t J) { return RangeText(V, I, J); }

void CopyVector(const NumVector &Src, NumVector &Dst) { Dst = Src; }
void CopyVector(const IntVector &Src, IntVector &Dst) { Dst = Src; }
void CopyVector(const StrVector &Src, StrVector &Dst) { Dst = Src; }
// Entry 0 of Dst keeps its value.
void CopyVector(const ByteVector &Src, ByteVector &Dst) { std::copy(Src.begin() + 1, Src.end(), Dst.begin() + 1); }

void ClearVector(NumVector &V) { V.fill(0); }
void ClearVector(IntVector &V) { V.fill(0); }
void ClearVector(StrVector &V) { V.fill(std::string()); }
void ClearVector(ByteVector &V) { V.fill(0); }

void ReverseVector(const NumVector &Src, NumVector &Dst) { Reverse(Src, Dst); }
void ReverseVector(const IntVector &Src, IntVector &Dst) { Reverse(Src, Dst); }
void ReverseVector(const StrVector &Src, StrVector &Dst) { Reverse(Src, Dst); }

void ShiftVector(NumVector &V)
{
    // Every entry moves up one place: the last entry is lost, and entry 0 keeps its value, which
    // now appears in entry 1 as well.
    for (size_t i = VectorSize - 1; i >= 1; --i)
        V[i] = V[i - 1];
}

void TextToVector(const std::string &Text, NumVector &V, int32_t &Count)
{
    std::string cleaned;
    ParseNumbersText(Text, V, Count, cleaned);
}
void TextToVector(const std::string &Text, IntVector &V, int32_t &Count) { ParseIndexList(Text, V, Count); }
void TextToVector(const std::string &Text, StrVector &V, int32_t &Count) { SplitWords(Text, V, Count); }
void TextToVector(const std::string &Text, const std::string &Delimiters, StrVector &V, int32_t &Count)
{
    SplitByChars(Text, Delimiters, V, Count);
}

// The leading "0" takes entry 0, so the text's numbers land from entry 1 onward.
void TextToVector1(const std::string &Text, NumVector &V, int32_t &Count) { TextToVector("0 " + Text, V, Count); }
void TextToVector1(const std::string &Text, IntVector &V, int32_t &Count) { ParseIndexList("0 " + Text, V, Count); }
// The "." placeholder takes entry 0, so the text's words start at entry 1, and Count includes the
// placeholder.
void TextToVector1(const std::string &Text, StrVector &V, int32_t &Count) { SplitWords(". " + Text, V, Count); }

void NumToIntVector(const NumVector &Src, IntVector &Dst)
{
    for (size_t i = 0; i < VectorSize; ++i)
        Dst[i] = static_cast<int32_t>(static_cast<uint64_t>(RoundValue(Src[i])));
}
void IntToNumVector(const IntVector &Src, NumVector &Dst)
{
    std::copy(Src.begin(), Src.end(), Dst.begin());
}
void NumToStrVector(const NumVector &Src, StrVector &Dst)
{
    // Every entry, entry 0 included, is written with 4 significant digits.
    std::transform(Src.begin(), Src.end(), Dst.begin(), FloatToText);
}
void StrToNumVector(const StrVector &Src, NumVector &Dst)
{
    for (size_t i = 0; i < VectorSize; ++i)
        Dst[i] = TextToFloat(Src[i]);
}
void IntToStrVector(const IntVector &Src, StrVector &Dst)
{
    std::transform(Src.begin(), Src.end(), Dst.begin(), IntToText);
}
void StrToIntVector(const StrVector &Src, IntVector &Dst)
{
    for (size_t i = 0; i < VectorSize; ++i)
        Dst[i] = TextToInt(Src[i]);
}

// ---------------------------------------------------------------------------
// Bits

namespace {

void ToBits(uint32_t N, ByteVector &V, size_t First)
{
    // Entries from First on are cleared, then bit k of N goes to entry First + k, lowest bit
    // first: IntToBits1(6, V) sets V[2] and V[3] to 1.
    std::fill(V.begin() + static_cast<std::ptrdiff_t>(First), V.end(), uint8_t(0));
    for (size_t k = 0; N != 0; ++k, N >>= 1)
        V[First + k] = N & 1u;
}

int32_t FromBits(const ByteVector &V, size_t First)
{
    // Finds the highest entry that holds exactly 1, then sums the entries up to it, each shifted
    // by its place, with at most 32 of them.
    size_t high = VectorSize;
    for (size_t i = VectorSize; i-- > First;)
        if (V[i] == 1) {
            high = i;
            break;
        }
    if (high == VectorSize)
        return 0;
    uint32_t sum = 0;
    // Only the 32 low bits exist in the result; later entries add nothing.
    for (size_t k = 0; First + k <= high && k < 32; ++k)
        sum += static_cast<uint32_t>(V[First + k]) << k;
    return static_cast<int32_t>(sum);
}

} // namespace

void IntToBits(uint32_t N, ByteVector &V) { ToBits(N, V, 0); }
int32_t BitsToInt(const ByteVector &V) { return FromBits(V, 0); }
void IntToBits1(uint32_t N, ByteVector &V) { ToBits(N, V, 1); }
int32_t BitsToInt1(const ByteVector &V) { return FromBits(V, 1); }

// ---------------------------------------------------------------------------
// Durations

std::string TwoDigits(int32_t N)
{
    // Pads to two digits; values of 100 and more keep all their digits.
    if (N == 0)
        return "00";
    if (N < 10)
        return "0" + std::to_string(N);
    return std::to_string(N);
}

std::string SecondsToText(int32_t Seconds, bool Full)
{
    // Full gives days, hours, minutes and seconds, two digits each: 3725 s gives "00:01:02:05".
    // The short form gives "01:02:05" for 3725 and "01:05" for 65.
    int32_t M = Seconds / 60;
    const int32_t S = Seconds % 60;
    int32_t H = 0, D = 0;
    if (M >= 60) {
        H = Seconds / 3600;
        M %= 60;
    }
    if (H >= 24) {
        D = H / 24;
        H %= 24;
    }
    if (Full)
        return TwoDigits(D) + ":" + TwoDigits(H) + ":" + TwoDigits(M) + ":" + TwoDigits(S);

    std::string R;
    bool started = false;
    if (D > 0) {
        R = TwoDigits(D) + ":";
        started = true;
    }
    if (H > 0 && !started) {
        R = TwoDigits(H) + ":";
        started = true;
    } else {
        R += TwoDigits(H) + ":";
    }
    if (M > 0 && !started) {
        R = TwoDigits(M) + ":";
        started = true;
    } else {
        R += TwoDigits(M) + ":";
    }
    return R + TwoDigits(S);
}

std::string MinutesToText(int32_t Minutes, bool Full)
{
    // 1505 minutes are 1 day, 1 hour and 5 minutes, "01D 01:05" in both forms. The short form
    // leaves out zero days and zero hours, so 45 gives "45".
    const int32_t M = Minutes % 60;
    int32_t H = Minutes / 60;
    int32_t D = 0;
    if (H >= 24) {
        D = H / 24;
        H %= 24;
    }
    if (Full)
        return TwoDigits(D) + "D " + TwoDigits(H) + ":" + TwoDigits(M);
    std::string R;
    if (D > 0)
        R += TwoDigits(D) + "D ";
    if (H > 0)
        R += TwoDigits(H) + ":";
    return R + TwoDigits(M);
}
