/*
 * Checks the expression evaluator reached through EvaluateText, NormalizeExpression and
 * EvaluateExpression. The tests cover word and operator codes, precedence, tolerant comparison and
 * logic, numbers in several bases, functions, extended-precision constants, overflow, and long or
 * deeply nested input. Most cases run through Eval and ExpectCases, which turn a False result into
 * nullopt and compare values with a relative tolerance. Separate tests check which overflows throw
 * EMathError rather than giving False, that deep input evaluates on a 256 KiB thread stack, and
 * that a TTimeBudget stops only long input.
 */
#include <gtest/gtest.h>

#include "uExpression.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <pthread.h>
#include <string>
#include <vector>

namespace {

// The value of a written expression, or nothing when it gives False.
std::optional<long double> Eval(const std::string &Text)
{
    long double Value = 0;
    if (!EvaluateText(Text, Value))
        return std::nullopt;
    return Value;
}

struct Case {
    const char *Text;
    std::optional<long double> Expected; // nullopt: the evaluation gives False
};

void ExpectCases(const std::vector<Case> &Cases)
{
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Text);
        std::optional<long double> Got = Eval(C.Text);
        // Success or failure must match before any value is compared; the message shows the value
        // obtained, or "False".
        ASSERT_EQ(Got.has_value(), C.Expected.has_value()) << (Got ? std::to_string((double)*Got) : "False");
        if (C.Expected) {
            // The tolerance is relative, 1e-12 of the expected value, and never less than 1e-12
            // absolute for small results.
            EXPECT_NEAR((double)*Got, (double)*C.Expected, 1e-12 * std::max(1.0L, std::fabs(*C.Expected)));
        }
    }
}

// This lets the case tables write an expected failure the way the evaluator reports it.
constexpr std::nullopt_t False = std::nullopt;

} // namespace

// Words and pairs become single codes: and &, xor ;, or |, >= R, <= L, <> and != N, and == and =
// P. The text is also uppercased and trimmed, and a second pass leaves normalised text unchanged.
TEST(NormalizeExpression, ReplacesWordsAndPairsByCodesInOrder)
{
    EXPECT_EQ(NormalizeExpression("  a and b xor c or d >= e <= f <> g != h == i = j "),
              "A & B ; C | D R E L F N G N H P I P J");
    EXPECT_EQ(NormalizeExpression("sin(x)"), "SIN(X)");
    const std::string Normalized = NormalizeExpression("x1 >= 2 AND NOT(y) <> 3 OR z==4");
    EXPECT_EQ(NormalizeExpression(Normalized), Normalized);
}

// "1+2<3" gives 2 because < binds tighter than +, and "2^3^2" gives 64 because ^ groups left. A
// unary sign is accepted only at the start or after "(", so "2*-3" fails while "2*(-3)" works.
TEST(EvaluateExpression, PrecedenceAndAssociativity)
{
    ExpectCases({
        {"", 0},
        {"()", False},
        {"+", False},
        {"2+3*4", 14},
        {"(2+3)*4", 20},
        {"((7))", 7},
        {"( (7) )", 7},
        {"10-4-3", 3},
        {"2^3^2", 64},
        {"-3+5", 2},
        {"++4", 4},
        {"1+2<3", 2},
        {"-2*3", -6},
        {"-2^2", -4},
        {"2*-3", False},
        {"2*(-3)", -6},
        {"2^-1", False},
        {"2^(-1)", 0.5},
        {"(1+2)*(3+4)", 21},
        {"(1", False},
        {")1+1(", False},
        {"1+", False},
        {"*2", False},
    });
}

// Values above 0.5 count as true, and 0.5 itself counts as false. Ordered comparisons ignore
// differences of 1e-6 but not 1e-4, and equality treats a difference of 1e-8 as equal.
TEST(EvaluateExpression, ComparisonAndLogicWithTolerances)
{
    ExpectCases({
        {"3>2 AND 2>1", 1},
        {"1 OR 0", 1},
        {"0 or 0", 0},
        {"1 XOR 1", 0},
        {"1 XOR 0", 1},
        {"0.5 XOR 0", 0},
        {"NOT(0.4)", 1},
        {"NOT(0.6)", 0},
        {"0.6 AND 0.5", 0},
        {"1<1.000001", 0},
        {"1>0.999999", 0},
        {"1<1.0001", 1},
        {"1=1.00000001", 1},
        {"1==1.00000001", 1},
        {"1<=1.000001", 1},
        {"1.000001<=1", 0},
        {"1>=1.00000001", 1},
        {"1<>1.00000001", 0},
        {"1!=2", 1},
        {"E<=LN(3)", 0},
        {"2<=PI", 1},
        {"PI=PI", 1},
        {"PI<>3", 1},
        {"1<>NOT(0)", 0},
        {"2>=SQRT(4)", 1},
        {"3 <= LIMIT(2)", 0},
        {"8 = EXP(LN(8))", 1},
        // A difference that overflows fails the guarded comparison; for the
        // equality codes it is rounded to a double, so the double range counts.
        {"1E308 <> 0", 1},
        {"(1E308*10) = (1E308*10)", 1},
        {"(1E308*10) > 0", 1},
        {"(1E308*10) = 0", False},
        {"(1E308*10) <> 0", False},
        {"(1E308*10) >= 0", False},
        {"(1E308*10) <= 0", False},
        {"(1E4932*0.9) > (-1E4932*0.9)", False},
        {"(1E4932*0.9) < (-1E4932*0.9)", False},
    });
}

// % divides and truncates toward zero (7%2 is 3, not a remainder). 0! and FACT(0) give 0, and
// dividing by 1e-14 fails just as dividing by zero does.
TEST(EvaluateExpression, ArithmeticFactorialAndFunctions)
{
    ExpectCases({
        {"7%2", 3},
        {"-7%2", -3},
        {"1/0", False},
        {"1/0.00000000000001", False},
        {"5%0", False},
        {"1/4", 0.25},
        {"3!", 6},
        {"5!", 120},
        {"0!", 0},
        {"FACT(0)", 0},
        {"FACT(4)", 24},
        {"FACT(2.5)", False},
        {"FACT(-1)", False},
        {"FACT(100000000000)", False},
        {"3!2", False},
        {"!", 0},
        {"LN(0)", False},
        {"LN(-1)", False},
        {"LOG(1000)", 3},
        {"LOG(0)", False},
        {"SQRT(-1)", False},
        {"SQRT(16)+SQR(3)", 13},
        {"ABS(-2)", 2},
        {"EXP(0)", 1},
        {"EXP(100000)", False},
        {"2^100000", False},
        {"(-8)^(1/3)", False},
        {"COS(0)", 1},
        {"SIN (0)", 0},
        {"LIMIT(150)", 100},
        {"LIMIT(-3)", 0},
        {"LIMIT(42)", 42},
        {"2 * SQRT(4)", 4},
        {"SIN()", False},
        {"ABC(1)", False},
        {"ABC", False},
        {"SIN(1)(2)", False},
    });
}

// Bases come from prefixes (0X, $, 0O, 0Q, 0B) or suffixes (H, O, Q, B); a lone B is 0, and "0XB"
// reads B as a hex digit. The limits are 21 octal sevens, 64 binary ones and 15 hex digits, and a
// negative exponent fails.
TEST(EvaluateExpression, NumbersInEveryBase)
{
    ExpectCases({
        {"0XFF", 255},
        {"$FF", 255},
        {"FFH", 255},
        {"17O", 15},
        {"17Q", 15},
        {"0O17", 15},
        {"0Q17", 15},
        {"777777777777777777777O", 9223372036854775807.0L},
        {"7777777777777777777777O", False},
        {"101B", 5},
        {"0B101", 5},
        {"0X1.8", 1.5},
        {"1B", 1},
        {"B", 0},
        {"0XB", 11},
        {"0XFG", False},
        {"$", False},
        {"0X123456789ABCDEF", 0x123456789ABCDEFLL},
        {"0X123456789ABCDEF0", False},
        {"0B1111111111111111111111111111111111111111111111111111111111111111", 18446744073709551615.0L},
        {"0B11111111111111111111111111111111111111111111111111111111111111111", False},
        {"19O", False},
        {"1E5", 100000},
        {"1E-5", False},
        {"1.5", 1.5},
        {"5.", 5},
        {".5", 0.5},
        {"1.2.3", False},
        {"7  2", False},
        {"17O>=3", 1},
        {"1+17O>=3", 2},
    });
}

TEST(EvaluateExpression, ConstantsInExtendedPrecision)
{
    long double Pi2 = 0, E = 0, One = 0;
    ASSERT_TRUE(EvaluateText("PI*2", Pi2));
    EXPECT_EQ(Pi2, 2 * 3.141592653589793238462643383279502884L);
    EXPECT_NE(static_cast<double>(Pi2), Pi2); // more than double precision
    ASSERT_TRUE(EvaluateText("E", E));
    EXPECT_EQ(E, std::nextafter(2.718281828459045, 3.0)); // the double just above e
    ASSERT_TRUE(EvaluateText("SIN(PI/2)", One));
    EXPECT_EQ(One, 1.0L);
}

TEST(EvaluateExpression, UnguardedOverflowRaisesTheMathError)
{
    long double Value = 0;
    // Plain *, SQR, literals and + throw EMathError when they overflow, while ^ and EXP report
    // False instead.
    for (const char *Text : {"1E4000*1E4000", "SQR(1E3000)", "1E5000", "1E4900+1E4932*10"}) {
        SCOPED_TRACE(Text);
        EXPECT_THROW(EvaluateText(Text, Value), EMathError);
    }
    // The guarded operators keep giving False for the same magnitudes.
    EXPECT_FALSE(EvaluateText("1E4000^2", Value));
    EXPECT_FALSE(EvaluateText("EXP(1E5)", Value));
}

namespace {

std::string Nested(int Depth) { return std::string(Depth, '(') + "1" + std::string(Depth, ')'); }

std::string Chain(int Terms)
{
    std::string S = "1";
    for (int I = 1; I < Terms; ++I)
        S += "+1";
    return S;
}

std::string FunctionChain(int Depth)
{
    std::string S = "1";
    for (int I = 0; I < Depth; ++I)
        S = "ABS(" + S + ")";
    return S;
}

// Runs Work on a thread whose stack is far smaller than the main thread's.
void OnSmallStack(void (*Work)())
{
    pthread_attr_t Attr;
    ASSERT_EQ(pthread_attr_init(&Attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&Attr, 256 * 1024), 0);
    pthread_t Thread;
    auto Run = [](void *Arg) -> void * {
        reinterpret_cast<void (*)()>(Arg)();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&Thread, &Attr, Run, reinterpret_cast<void *>(Work)), 0);
    pthread_join(Thread, nullptr);
    pthread_attr_destroy(&Attr);
}

} // namespace

TEST(EvaluateExpression, LongAndDeepLinesHaveTheirValue)
{
    const std::string Deep = Nested(1001), Long = Chain(5000), Calls = FunctionChain(3000);
    // 2 * 3000 - 1 gives 5999.
    const std::string Mixed = "2*(" + Chain(3000) + ")-" + Nested(2000);
    // The lone "1" sits at index 1500 after the 1500 opening brackets, so it becomes "1/0" at the
    // deepest level.
    const std::string FailsDeepInside = Chain(3000) + "+" + Nested(1500).replace(1500, 1, "1/0");
    ExpectCases({
        {Deep.c_str(), 1},
        {Long.c_str(), 5000},
        {Calls.c_str(), 1},
        {Mixed.c_str(), 5999},
        {FailsDeepInside.c_str(), False},
    });
    // The left side still goes first: a failure there spares the right side's overflow.
    long double Value = 0;
    EXPECT_FALSE(EvaluateText(Chain(2000) + "+1/0+1E5000", Value));
    EXPECT_THROW(EvaluateText(Chain(2000) + "+1E5000+1/0", Value), EMathError);
}

TEST(EvaluateExpression, LongAndDeepLinesNeedNoDeepStack)
{
    // A lambda without captures converts to the plain function pointer that OnSmallStack takes.
    OnSmallStack([] {
        long double Value = 0;
        EXPECT_TRUE(EvaluateText(Chain(5000), Value));
        EXPECT_EQ(Value, 5000);
        EXPECT_TRUE(EvaluateText(FunctionChain(3000), Value));
        EXPECT_EQ(Value, 1);
    });
}

TEST(Expression, TimeBudgetStopsOnlyWhenItsTimeHasPassed)
{
    long double V = 0;
    TTimeBudget Ample(std::chrono::hours(1));
    EXPECT_TRUE(EvaluateExpression("1+2*3", V, &Ample));
    EXPECT_EQ(V, 7);
    TTimeBudget None(std::chrono::milliseconds(0));
    EXPECT_TRUE(EvaluateExpression("1+2*3", V, &None)) << "a short text never reads the clock";
    std::string Long = "1";
    while (Long.size() < 200'000)
        Long += "+1";
    // Text of 200,000 characters runs long enough to check the zero budget and throw.
    EXPECT_THROW(EvaluateExpression(Long, V, &None), ETimeBudgetSpent);
}
