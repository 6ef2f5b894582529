#pragma once
// What the fuzz harnesses share: a scratch folder of the process, whole-file
// writes without a sync, and the stop for a broken promise.
#include <cstddef>
#include <cstdint>
#include <string>

// A folder of this process, made on first use and removed at exit; ends in "/".
const std::string &ScratchDir();

void WriteBytes(const std::string &Path, const uint8_t *Data, size_t Size);
void WriteBytes(const std::string &Path, const std::string &Bytes);

// The harness met a result the code promises never to give: report and stop,
// so that the fuzzer keeps the input.
[[noreturn]] void Broken(const std::string &What);

// Takes the input apart: a number, a length-prefixed piece, the rest.
class TInput {
public:
    TInput(const uint8_t *Data, size_t Size) : FData(Data), FSize(Size) {}
    uint8_t Byte();
    // Two bytes of length, then as many bytes as there are of them.
    std::string Piece();
    std::string Rest();
    size_t Left() const { return FSize - FPos; }

private:
    const uint8_t *FData;
    size_t FSize;
    size_t FPos = 0;
};
