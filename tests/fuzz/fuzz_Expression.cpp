// The expression evaluator on any text: a result, False or the floating-point
// error, never a crash; the raw text and its normalised form both.
#include "uExpression.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const std::string Text(reinterpret_cast<const char *>(Data), Size);
    long double Value = 0;
    for (const std::string &Expression : {Text, NormalizeExpression(Text)}) {
        try {
            EvaluateExpression(Expression, Value);
        } catch (const EMathError &) {
        }
    }
    return 0;
}
