#pragma once
// The calculating half of the calculation blocks' script language: one line
// of arithmetic and logic, turned into one extended-precision number.
//
// The evaluator works on text. It finds the operator at which the expression
// splits, evaluates both sides as expressions of their own and combines them.
// Operators written as words or two characters are first reduced to
// one-character codes by NormalizeExpression:
//   level 1 (loosest): "+", "-", "|" (OR)
//   level 2:           "*", "/", "%" (truncated quotient), "&" (AND), ";" (XOR)
//   level 3:           "<", ">", "L" (<=), "R" (>=), "N" (<>, !=), "P" (=, ==), "^"
//   level 4 (tightest): "!" (postfix factorial)
// A value above 0.5 counts as true; comparisons and logic give exactly 1 or 0.
#include <stdexcept>
#include <string>

// A floating-point error of an operation the evaluator does not guard (a sum,
// product, quotient, SQR, a number that overflows, ...): the result would not
// be finite. It passes to the caller; the guarded operations give False instead.
class EMathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Deeper nesting than this (parentheses, operator chains, function calls)
// gives False rather than exhausting the stack.
constexpr int MaxEvaluationDepth = 1000;

// Upper-cases the ASCII letters, replaces the word and two-character operators
// by their codes and removes the blanks at both ends.
std::string NormalizeExpression(const std::string &Text);

// Evaluates a normalised expression. False for a text that is no valid
// expression and for a failed guarded operation (comparisons, "^", "!", FACT,
// LN, EXP, LOG, LIMIT, NOT); Value is then meaningless. Throws EMathError when
// an unguarded operation gives a result that is not finite.
bool EvaluateExpression(const std::string &Text, long double &Value);

// NormalizeExpression followed by EvaluateExpression.
bool EvaluateText(const std::string &Text, long double &Value);
