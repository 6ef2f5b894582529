/*
 * Encodes and decodes fixed-size records byte by byte at given offsets. The writer starts from a
 * zeroed buffer of the record size and fills fields into it. The reader reads fields from a
 * caller-supplied buffer whose size it is told. Every field access is first bounds-checked against
 * that size.
 */
#include "uRecordCodec.h"

#include <bit>
#include <stdexcept>

// Every write passes through this check first, so a field laid out past the record raises
// std::out_of_range instead of writing outside FBytes.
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
    // Least significant byte first: 0x01020304 at offset 8 becomes bytes 04 03 02 01 at offsets
    // 8..11.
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
    // The check covers the length byte plus the full Capacity, so the whole slot must fit even
    // when the text is shorter; bytes past the cut text keep the zeros set by the constructor.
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
    // Clamping keeps the read within the Capacity+1 bytes the check above allowed.
    if (Len > Capacity) Len = Capacity;
    return std::string(reinterpret_cast<const char *>(FData + Offset + 1), Len);
}
