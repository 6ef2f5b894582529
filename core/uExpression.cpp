#include "uExpression.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string_view>
#include <vector>

#include "uTextHelpers.h"

namespace {

using View = std::string_view;

constexpr long double ConstPi = 3.141592653589793238462643383279502884L;
// The double just above e, not e itself: stored results written with this
// constant must stay what they always were.
constexpr long double ConstE = 2.718281828459045534884808148490265011787414550781250L;

constexpr View Level1 = "+-|";
constexpr View Level2 = "%&*/;";
constexpr View Level3 = "<>LNPR^";
constexpr View Level4 = "!";

// Longest first, so that SQRT wins over SQR when a name run is matched.
constexpr std::array<View, 11> FunctionNames = {"LIMIT", "SQRT", "FACT", "SIN", "COS", "SQR",
                                                "ABS",   "EXP",  "LOG",  "NOT", "LN"};

bool IsBlank(char C) { return C == ' '; }
bool IsUpperLetter(char C) { return C >= 'A' && C <= 'Z'; }

View Trim(View T)
{
    while (!T.empty() && IsBlank(T.front()))
        T.remove_prefix(1);
    while (!T.empty() && IsBlank(T.back()))
        T.remove_suffix(1);
    return T;
}

size_t CountChar(View T, char C)
{
    size_t N = 0;
    for (char X : T)
        N += X == C;
    return N;
}

// Parentheses must pair up in order; ")1+1(" has equal counts but no meaning.
bool ParensNested(View T)
{
    if (CountChar(T, '(') != CountChar(T, ')'))
        return false;
    long Depth = 0;
    for (char C : T) {
        Depth += (C == '(') - (C == ')');
        if (Depth < 0)
            return false;
    }
    return true;
}

// True when the "(" at the start is closed only by the last character.
bool OuterPairEnclosesAll(View T)
{
    if (T.size() < 2 || T.front() != '(' || T.back() != ')')
        return false;
    long Depth = 1;
    for (size_t I = 1; I + 1 < T.size(); ++I) {
        Depth += (T[I] == '(') - (T[I] == ')');
        if (Depth == 0)
            return false;
    }
    return true;
}

// From the ")" at P, the position of its "(" (text known to be nested properly).
size_t SkipParens(View T, size_t P)
{
    long Depth = 1;
    for (size_t I = P; I-- > 0;) {
        if (T[I] == ')')
            ++Depth;
        else if (T[I] == '(' && --Depth == 0)
            return I;
    }
    return View::npos;
}

// The codes L, N, P and R are letters too: tell them from the letters of a
// function name written before its "(" and of the constant PI.
bool IsOperatorLetter(View T, size_t I)
{
    if (T[I] == 'P' && I + 1 < T.size() && T[I + 1] == 'I')
        return false;
    size_t RunEnd = I + 1;
    while (RunEnd < T.size() && IsUpperLetter(T[RunEnd]))
        ++RunEnd;
    size_t After = RunEnd;
    while (After < T.size() && IsBlank(T[After]))
        ++After;
    if (After == T.size() || T[After] != '(')
        return true;
    size_t RunStart = I;
    while (RunStart > 0 && IsUpperLetter(T[RunStart - 1]))
        --RunStart;
    View Run = T.substr(RunStart, RunEnd - RunStart);
    for (View Name : FunctionNames)
        if (Run.ends_with(Name))
            return I < RunEnd - Name.size();
    return true;
}

// The split point of one level: the rightmost operator of the set outside parentheses.
size_t FindOperator(View T, View Set)
{
    for (size_t I = T.size(); I-- > 0;) {
        char C = T[I];
        if (C == ')') {
            size_t Open = SkipParens(T, I);
            if (Open == 0)
                return View::npos;
            if (Open != View::npos)
                I = Open;
            continue;
        }
        if (Set.find(C) == View::npos)
            continue;
        if (!IsUpperLetter(C) || IsOperatorLetter(T, I))
            return I;
    }
    return View::npos;
}

long double Checked(long double X)
{
    if (std::isnan(X))
        throw EMathError("Invalid floating point operation");
    if (std::isinf(X))
        throw EMathError("Floating point overflow");
    return X;
}

bool IsTrue(long double X) { return X > 0.5L; }
long double FromBool(bool B) { return B ? 1.0L : 0.0L; }

struct GuardFailure {};

// Guarded operations raise this instead of giving a value; the caller turns it into False.
long double Guard(long double X)
{
    if (!std::isfinite(X))
        throw GuardFailure();
    return X;
}

long double Factorial(long double N)
{
    if (N != std::trunc(N) || N < 0)
        throw GuardFailure(); // "Invalid factorial argument"
    if (N == 0)
        return 0;
    long double Product = 1;
    // Stops at the first infinite product, so a huge argument ends quickly.
    for (long double I = 2; I <= N && std::isfinite(Product); I += 1)
        Product *= I;
    return Guard(Product);
}

// The comparisons are guarded: a difference that overflows gives False, like
// every other failure of a guarded operation. The equality tolerance looks at
// the difference rounded to a double, and that rounding overflows beyond the
// double range.
bool Compare(char Op, long double A, long double B, long double &Value)
{
    long double D = A - B;
    if (!std::isfinite(D))
        return false;
    if (Op == '<' || Op == '>') {
        Value = FromBool(Op == '<' ? D < -1e-5L : D > 1e-5L);
        return true;
    }
    double Rounded = static_cast<double>(D);
    if (std::isinf(Rounded))
        return false;
    bool Equal = std::fabs(Rounded) < 1e-7;
    switch (Op) {
    case 'L': Value = FromBool(A < B || Equal); break;
    case 'R': Value = FromBool(A > B || Equal); break;
    case 'N': Value = FromBool(!Equal); break;
    default: Value = FromBool(Equal); break; // 'P'
    }
    return true;
}

bool CombineLevel3(char Op, long double A, long double B, long double &Value)
{
    switch (Op) {
    case '<':
    case '>':
    case 'L':
    case 'R':
    case 'N':
    case 'P': return Compare(Op, A, B, Value);
    case '^': {
        long double Power = std::pow(A, B);
        if (!std::isfinite(Power))
            return false;
        Value = Power;
        return true;
    }
    }
    return false;
}

bool Combine(char Op, long double A, long double B, long double &Value)
{
    switch (Op) {
    case '+': Value = Checked(A + B); return true;
    case '-': Value = Checked(A - B); return true;
    case '|': Value = FromBool(IsTrue(A) || IsTrue(B)); return true;
    case '*': Value = Checked(A * B); return true;
    case '/':
        if (std::fabs(B) < 1e-13L)
            return false;
        Value = Checked(A / B);
        return true;
    case '%':
        if (std::fabs(B) < 1e-13L)
            return false;
        Value = Checked(std::trunc(A / B));
        return true;
    case '&': Value = FromBool(IsTrue(A) && IsTrue(B)); return true;
    case ';': Value = FromBool((A > 0.5L && B < 0.5L) || (A < 0.5L && B > 0.5L)); return true;
    case '!':
        try {
            Value = Factorial(A);
            return true;
        } catch (const GuardFailure &) {
            return false;
        }
    }
    return CombineLevel3(Op, A, B, Value);
}

// Which sides an operator may leave empty: "+", "-" and "|" their left side
// (an empty left side counts as 0), "!" needs nothing on its right, the rest
// need both.
bool SidesAllowed(char Op, bool LeftEmpty, bool RightEmpty)
{
    if (Level1.find(Op) != View::npos)
        return !RightEmpty;
    if (Op == '!')
        return RightEmpty;
    return !LeftEmpty && !RightEmpty;
}

bool EvalConstant(View T, long double &Value)
{
    if (T == "PI")
        Value = ConstPi;
    else if (T == "E")
        Value = ConstE;
    else
        return false;
    return true;
}

bool ApplyGuarded(View Name, long double X, long double &Value)
{
    if (Name == "FACT")
        Value = Factorial(X);
    else if (Name == "LN")
        Value = X > 0 ? std::log(X) : throw GuardFailure();
    else if (Name == "EXP")
        Value = Guard(std::exp(X));
    else if (Name == "LOG")
        Value = X > 0 ? std::log10(X) : throw GuardFailure();
    else if (Name == "LIMIT")
        Value = X < 0 ? 0 : X > 100 ? 100 : X;
    else if (Name == "NOT")
        Value = FromBool(!IsTrue(X));
    else
        return false;
    return true;
}

bool ApplyFunction(View Name, long double X, long double &Value)
{
    if (Name == "SIN")
        Value = Checked(std::sin(X));
    else if (Name == "COS")
        Value = Checked(std::cos(X));
    else if (Name == "SQR")
        Value = Checked(X * X);
    else if (Name == "SQRT") {
        if (X < 0)
            return false;
        Value = std::sqrt(X);
    } else if (Name == "ABS")
        Value = std::fabs(X);
    else {
        try {
            return ApplyGuarded(Name, X, Value);
        } catch (const GuardFailure &) {
            return false;
        }
    }
    return true;
}

bool IsFunctionName(View Name)
{
    for (View F : FunctionNames)
        if (Name == F)
            return true;
    return false;
}

int DigitValue(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return 99;
}

// Sign, digits of the base, optionally "." and fraction digits of the base.
bool ReadBased(View T, int Base, size_t MaxLength, bool EmptyIsZero, long double &Value)
{
    if (T.size() > MaxLength || (T.empty() && !EmptyIsZero))
        return false;
    bool Negative = false;
    if (!T.empty() && (T.front() == '+' || T.front() == '-')) {
        Negative = T.front() == '-';
        T.remove_prefix(1);
    }
    uint64_t Whole = 0, Fraction = 0;
    long double Scale = 1;
    bool InFraction = false;
    for (char C : T) {
        if (C == '.' && !InFraction) {
            InFraction = true;
            continue;
        }
        int D = DigitValue(C);
        if (D >= Base)
            return false;
        if (InFraction) {
            Fraction = Fraction * Base + D;
            Scale *= Base;
        } else
            Whole = Whole * Base + D;
    }
    Value = static_cast<long double>(Whole) + static_cast<long double>(Fraction) / Scale;
    if (Negative)
        Value = -Value;
    return true;
}

bool ReadDecimal(View T, long double &Value)
{
    if (!IsPlainNumber(T, "."))
        return false;
    // The point is always ".", whatever locale the program runs in.
    static locale_t CLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    std::string Copy(T);
    Value = Checked(strtold_l(Copy.c_str(), nullptr, CLocale));
    return true;
}

bool EvalNumber(View T, long double &Value)
{
    auto StartsWith2 = [&](View Prefix) { return T.size() >= 3 && T.starts_with(Prefix); };
    if (T.empty())
        return false;
    if (T.back() == 'H' && (IsDigitChar(T.front()) || (T.front() >= 'A' && T.front() <= 'F')))
        return ReadBased(T.substr(0, T.size() - 1), 16, 15, false, Value);
    if (T.front() == '$')
        return ReadBased(T.substr(1), 16, 15, false, Value);
    if (StartsWith2("0X"))
        return ReadBased(T.substr(2), 16, 15, false, Value);
    if (T.back() == 'O' || T.back() == 'Q')
        return ReadBased(T.substr(0, T.size() - 1), 8, 21, true, Value);
    if (StartsWith2("0O") || StartsWith2("0Q"))
        return ReadBased(T.substr(2), 8, 21, true, Value);
    if (T.back() == 'B')
        return ReadBased(T.substr(0, T.size() - 1), 2, 64, true, Value);
    if (StartsWith2("0B"))
        return ReadBased(T.substr(2), 2, 64, true, Value);
    return ReadDecimal(T, Value);
}

// Leading "+", enclosing parentheses and blanks, removed until none is left.
View StripOuter(View T, TTimeBudget *Budget)
{
    for (;;) {
        if (Budget)
            Budget->Spend(T.size());
        View Before = T;
        while (!T.empty() && T.front() == '+')
            T.remove_prefix(1);
        if (OuterPairEnclosesAll(T))
            T = T.substr(1, T.size() - 2);
        T = Trim(T);
        if (T == Before)
            return T;
    }
}

// A part of the expression whose value waits for the value of another part:
// the left side of a split (its right side is evaluated next), the right side
// (its operator then combines both) or a function's argument.
struct TWaiting {
    enum TStage { stLeft, stRight, stArgument } Stage;
    char Op;    // the operator of a split
    View Text;  // the right side still to evaluate, or the function's name
    long double Left = 0;
};

enum class TOpened { Value, Failed, Descend };

// The split point of a text: the rightmost operator, outside parentheses, of
// the loosest level that has one.
size_t SplitPoint(View T)
{
    for (View Level : {Level1, Level2, Level3, Level4}) {
        size_t P = FindOperator(T, Level);
        if (P != View::npos)
            return P;
    }
    return View::npos;
}

// Splits T at P: the split waits for its left side, which T becomes.
TOpened OpenSplit(View &T, size_t P, std::vector<TWaiting> &Waiting)
{
    // The sides come from a normalised text and stay normalised: normalising
    // them again could join a code with its neighbours ("17O" and "R" into "OR").
    View Left = Trim(T.substr(0, P));
    View Right = Trim(T.substr(P + 1));
    if (!SidesAllowed(T[P], Left.empty(), Right.empty()))
        return TOpened::Failed;
    Waiting.push_back({TWaiting::stLeft, T[P], Right});
    T = Left;
    return TOpened::Descend;
}

// A function call (its name, "(", one argument and ")") waits for its
// argument, which T becomes; false when T is no call.
bool OpenCall(View &T, std::vector<TWaiting> &Waiting)
{
    size_t Parenthesis = T.find('(');
    if (Parenthesis == View::npos || Parenthesis + 1 == T.size() || T.back() != ')')
        return false;
    View Name = Trim(T.substr(0, Parenthesis));
    View Argument = Trim(T.substr(Parenthesis + 1, T.size() - Parenthesis - 2));
    if (Argument.empty() || !IsFunctionName(Name))
        return false;
    Waiting.push_back({TWaiting::stArgument, 0, Name});
    T = Argument;
    return true;
}

// Looks at one part: its value when it is a leaf; otherwise what waits for
// its first sub-part is pushed and T becomes that sub-part.
// Nested says whether T is known to nest its parentheses properly: the sides
// of a split made outside parentheses do when the whole did, an argument
// need not (the "(" after the name may close before the last ")").
TOpened Open(View &T, bool &Nested, long double &Value, std::vector<TWaiting> &Waiting, TTimeBudget *Budget)
{
    Value = 0;
    if (T.empty())
        return TOpened::Value;
    T = StripOuter(T, Budget);
    if (T.empty() || (!Nested && !ParensNested(T)))
        return TOpened::Failed;
    Nested = true;
    if (size_t P = SplitPoint(T); P != View::npos)
        return OpenSplit(T, P, Waiting);
    if (EvalConstant(T, Value))
        return TOpened::Value;
    if (OpenCall(T, Waiting)) {
        Nested = false;
        return TOpened::Descend;
    }
    return EvalNumber(T, Value) ? TOpened::Value : TOpened::Failed;
}

// Hands the value of a part to the parts waiting for it, as far as they can
// go. Descend when a split's right side is next, which T becomes (nested
// properly like its whole); Value when nothing waits any more, Value then
// being the expression's; Failed when one of them fails.
TOpened Deliver(long double &Value, std::vector<TWaiting> &Waiting, View &T, bool &Nested)
{
    while (!Waiting.empty()) {
        TWaiting &W = Waiting.back();
        if (W.Stage == TWaiting::stLeft) {
            W.Stage = TWaiting::stRight;
            W.Left = Value;
            T = W.Text;
            Nested = true;
            return TOpened::Descend;
        }
        const TWaiting Finished = W;
        Waiting.pop_back();
        const bool Ok = Finished.Stage == TWaiting::stRight ? Combine(Finished.Op, Finished.Left, Value, Value)
                                                            : ApplyFunction(Finished.Text, Value, Value);
        if (!Ok)
            return TOpened::Failed;
    }
    return TOpened::Value;
}

// Every part is evaluated in the order of a recursive descent (a split's
// left side, then its right side, then the operator), but the parts that
// wait are kept on the heap: however long or deep the expression, the stack
// does not grow with it. The first failure fails the whole expression.
bool Evaluate(View T, long double &Value, TTimeBudget *Budget)
{
    std::vector<TWaiting> Waiting;
    bool Nested = false;
    for (;;) {
        TOpened Step = Open(T, Nested, Value, Waiting, Budget);
        if (Step == TOpened::Value)
            Step = Deliver(Value, Waiting, T, Nested);
        if (Step != TOpened::Descend)
            return Step == TOpened::Value;
    }
}

// Reading the clock once per this many characters looked at costs next to
// nothing beside the work, and still notices a spent budget within a few
// milliseconds.
constexpr size_t WorkPerClockRead = 1 << 16;

} // namespace

TTimeBudget::TTimeBudget(std::chrono::milliseconds Time) : Deadline(std::chrono::steady_clock::now() + Time) {}

void TTimeBudget::Spend(size_t Work)
{
    if (Spent)
        throw ETimeBudgetSpent();
    Unchecked += Work;
    if (Unchecked < WorkPerClockRead)
        return;
    Unchecked = 0;
    Spent = std::chrono::steady_clock::now() >= Deadline;
    if (Spent)
        throw ETimeBudgetSpent();
}

std::string NormalizeExpression(const std::string &Text)
{
    static const std::array<std::pair<std::string_view, std::string_view>, 9> Codes = {{
        {"AND", "&"}, {"XOR", ";"}, {"OR", "|"}, {">=", "R"}, {"<=", "L"},
        {"<>", "N"}, {"!=", "N"}, {"==", "P"}, {"=", "P"},
    }};
    std::string S = Text;
    for (char &C : S)
        if (C >= 'a' && C <= 'z')
            C = static_cast<char>(C - 'a' + 'A');
    for (const auto &[From, To] : Codes) {
        std::string Out;
        Out.reserve(S.size());
        for (size_t I = 0; I < S.size();) {
            if (std::string_view(S).substr(I, From.size()) == From) {
                Out += To;
                I += From.size();
            } else
                Out += S[I++];
        }
        S.swap(Out);
    }
    return std::string(Trim(S));
}

bool EvaluateExpression(const std::string &Text, long double &Value, TTimeBudget *Budget)
{
    return Evaluate(Text, Value, Budget);
}

bool EvaluateText(const std::string &Text, long double &Value)
{
    return EvaluateExpression(NormalizeExpression(Text), Value);
}
