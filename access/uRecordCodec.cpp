#include "uRecordCodec.h"

#include <bit>
#include <stdexcept>

namespace {

// Length of the UTF-8 sequence that Lead starts, or 1 for a byte that starts none.
size_t SequenceLength(uint8_t Lead)
{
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
    if (Text.size() <= MaxBytes) return Text;
    size_t Pos = 0;
    while (Pos < Text.size()) {
        size_t Len = CharLength(Text, Pos);
        if (Pos + Len > MaxBytes) break;
        Pos += Len;
    }
    return Text.substr(0, Pos);
}

void TRecordWriter::Check(size_t Offset, size_t Size) const
{
    if (Offset + Size > FBytes.size()) throw std::out_of_range("record field beyond the record");
}

void TRecordWriter::U8(size_t Offset, uint8_t Value)
{
    Check(Offset, 1);
    FBytes[Offset] = Value;
}

void TRecordWriter::U32(size_t Offset, uint32_t Value)
{
    Check(Offset, 4);
    for (size_t I = 0; I < 4; ++I) FBytes[Offset + I] = static_cast<uint8_t>(Value >> (8 * I));
}

void TRecordWriter::U64(size_t Offset, uint64_t Value)
{
    Check(Offset, 8);
    for (size_t I = 0; I < 8; ++I) FBytes[Offset + I] = static_cast<uint8_t>(Value >> (8 * I));
}

void TRecordWriter::F64(size_t Offset, double Value) { U64(Offset, std::bit_cast<uint64_t>(Value)); }

void TRecordWriter::ShortStr(size_t Offset, size_t Capacity, const std::string &Text)
{
    Check(Offset, Capacity + 1);
    const std::string Cut = Utf8Cut(Text, Capacity);
    FBytes[Offset] = static_cast<uint8_t>(Cut.size());
    for (size_t I = 0; I < Cut.size(); ++I) FBytes[Offset + 1 + I] = static_cast<uint8_t>(Cut[I]);
}

void TRecordReader::Check(size_t Offset, size_t Size) const
{
    if (Offset + Size > FSize) throw std::out_of_range("record field beyond the record");
}

uint8_t TRecordReader::U8(size_t Offset) const
{
    Check(Offset, 1);
    return FData[Offset];
}

uint32_t TRecordReader::U32(size_t Offset) const
{
    Check(Offset, 4);
    uint32_t Value = 0;
    for (size_t I = 0; I < 4; ++I) Value |= static_cast<uint32_t>(FData[Offset + I]) << (8 * I);
    return Value;
}

uint64_t TRecordReader::U64(size_t Offset) const
{
    Check(Offset, 8);
    uint64_t Value = 0;
    for (size_t I = 0; I < 8; ++I) Value |= static_cast<uint64_t>(FData[Offset + I]) << (8 * I);
    return Value;
}

double TRecordReader::F64(size_t Offset) const { return std::bit_cast<double>(U64(Offset)); }

std::string TRecordReader::ShortStr(size_t Offset, size_t Capacity) const
{
    Check(Offset, Capacity + 1);
    size_t Len = FData[Offset];
    if (Len > Capacity) Len = Capacity;
    return std::string(reinterpret_cast<const char *>(FData + Offset + 1), Len);
}
