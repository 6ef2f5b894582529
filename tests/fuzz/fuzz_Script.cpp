// The script language on any source: compile, run under its limits, list.
// A compile error, a run stopped by a limit or a floating-point error are
// answers; a crash, a hang or an inconsistent compiled form are not.
#include "FuzzSupport.h"
#include "uScript.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    std::vector<std::string> Lines(1);
    for (size_t I = 0; I < Size; ++I) {
        if (Data[I] == '\n')
            Lines.emplace_back();
        else
            Lines.back() += static_cast<char>(Data[I]);
    }
    TScript S;
    S.LoadFromStrings(Lines);
    S.Compile();
    if (S.SlotCount != static_cast<int32_t>(S.Code.size()) || S.Slots.size() != S.Code.size() + 1)
        Broken("slots out of step with the compiled lines");
    // Short limits keep the fuzzer quick and reach both of them.
    S.LineLimit = 5000;
    S.TimeLimit = std::chrono::milliseconds(20);
    try {
        S.Execute();
    } catch (const std::runtime_error &) {
    }
    std::vector<std::string> Memo;
    S.SetMemo(&Memo);
    S.ListVars();
    return 0;
}
