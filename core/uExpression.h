#pragma once
// The calculating half of the calculation blocks' script language: one line
// of arithmetic and logic, turned into one extended-precision number.
//
// The evaluator works on text. It finds the operator at which the expression
// splits, evaluates both sides as expressions of their own and combines them;
// the parts that wait for their sides are kept on the heap, so no length or
// depth of nesting exhausts the stack.
// Operators written as words or two characters are first reduced to
// one-character codes by NormalizeExpression:
//   level 1 (loosest): "+", "-", "|" (OR)
//   level 2:           "*", "/", "%" (truncated quotient), "&" (AND), ";" (XOR)
//   level 3:           "<", ">", "L" (<=), "R" (>=), "N" (<>, !=), "P" (=, ==), "^"
//   level 4 (tightest): "!" (postfix factorial)
// A value above 0.5 counts as true; comparisons and logic give exactly 1 or 0.
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>

// A floating-point error of an operation the evaluator does not guard (a sum,
// product, quotient, SQR, a number that overflows, ...): the result would not
// be finite. It passes to the caller; the guarded operations give False instead.
class EMathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The time a series of evaluations may take: a text is looked at a bounded
// number of times per character, so counting the characters looked at tells
// when to read the clock, which stays rare.
class TTimeBudget {
public:
    explicit TTimeBudget(std::chrono::milliseconds Time);
    // Counts Work characters; throws ETimeBudgetSpent once the budget's time
    // has passed.
    void Spend(size_t Work);

private:
    std::chrono::steady_clock::time_point Deadline;
    size_t Unchecked = 0;
    bool Spent = false;
};

// Raised out of an evaluation that runs past its budget.
class ETimeBudgetSpent : public std::runtime_error {
public:
    ETimeBudgetSpent() : std::runtime_error("Time budget spent") {}
};

// Upper-cases the ASCII letters, replaces the word and two-character operators
// by their codes and removes the blanks at both ends.
std::string NormalizeExpression(const std::string &Text);

// Evaluates a normalised expression. False for a text that is no valid
// expression and for a failed guarded operation (comparisons, "^", "!", FACT,
// LN, EXP, LOG, LIMIT, NOT); Value is then meaningless. Throws EMathError when
// an unguarded operation gives a result that is not finite, and
// ETimeBudgetSpent when a Budget is given and its time passes.
bool EvaluateExpression(const std::string &Text, long double &Value, TTimeBudget *Budget = nullptr);

// NormalizeExpression followed by EvaluateExpression.
bool EvaluateText(const std::string &Text, long double &Value);
