#pragma once
// Fixed-size records of the user-database files, encoded field by field at
// fixed offsets, little-endian whatever the compiler or host, so the files stay
// byte-compatible with the ones earlier versions wrote.
//
// A short string is one length byte followed by room for Capacity bytes of
// UTF-8 text; the bytes past the length carry no meaning and are written as
// zeros.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "uTextHelpers.h" // Utf8Cut, with which short strings are cut

using TBytes = std::vector<uint8_t>;

class TRecordWriter {
public:
    explicit TRecordWriter(size_t Size) : FBytes(Size, 0) {}
    void U8(size_t Offset, uint8_t Value);
    void Bool(size_t Offset, bool Value) { U8(Offset, Value ? 1 : 0); }
    void U32(size_t Offset, uint32_t Value);
    void I32(size_t Offset, int32_t Value) { U32(Offset, static_cast<uint32_t>(Value)); }
    void U64(size_t Offset, uint64_t Value);
    void I64(size_t Offset, int64_t Value) { U64(Offset, static_cast<uint64_t>(Value)); }
    void F64(size_t Offset, double Value);
    // Texts longer than Capacity are cut at a whole character.
    void ShortStr(size_t Offset, size_t Capacity, const std::string &Text);
    const TBytes &Bytes() const { return FBytes; }

private:
    void Check(size_t Offset, size_t Size) const;
    TBytes FBytes;
};

class TRecordReader {
public:
    // Data must hold at least Size bytes.
    TRecordReader(const uint8_t *Data, size_t Size) : FData(Data), FSize(Size) {}
    uint8_t U8(size_t Offset) const;
    bool Bool(size_t Offset) const { return U8(Offset) != 0; }
    uint32_t U32(size_t Offset) const;
    int32_t I32(size_t Offset) const { return static_cast<int32_t>(U32(Offset)); }
    uint64_t U64(size_t Offset) const;
    int64_t I64(size_t Offset) const { return static_cast<int64_t>(U64(Offset)); }
    double F64(size_t Offset) const;
    // A length byte beyond Capacity (a damaged file) reads as Capacity; the
    // text is taken as stored, even when it ends inside a character.
    std::string ShortStr(size_t Offset, size_t Capacity) const;

private:
    void Check(size_t Offset, size_t Size) const;
    const uint8_t *FData;
    size_t FSize;
};
