/*
 * Shared by the fuzz harnesses: a per-process scratch folder, made lazily and removed at exit,
 * whole-file writes that abort on failure, and TInput, whose Byte, Piece and Rest all advance one
 * read position.
 */
#include "FuzzSupport.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

struct TScratch {
    std::string Dir;

    TScratch()
    {
        // mkdtemp fills the XXXXXX in place, so Template becomes the real name.
        std::string Template = (std::filesystem::temp_directory_path() / "devavez-fuzz-XXXXXX").string();
        if (!mkdtemp(Template.data()))
            Broken("no scratch folder");
        Dir = Template + "/";
    }
    ~TScratch()
    {
        std::error_code Ignored;
        std::filesystem::remove_all(Dir, Ignored);
    }
};

} // namespace

const std::string &ScratchDir()
{
    // Made on first call; its destructor removes the folder at normal exit.
    static const TScratch Scratch;
    return Scratch.Dir;
}

void WriteBytes(const std::string &Path, const uint8_t *Data, size_t Size)
{
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char *>(Data), static_cast<std::streamsize>(Size));
    if (!Out.flush())
        Broken("cannot write " + Path);
}

void WriteBytes(const std::string &Path, const std::string &Bytes)
{
    WriteBytes(Path, reinterpret_cast<const uint8_t *>(Bytes.data()), Bytes.size());
}

void Broken(const std::string &What)
{
    std::fprintf(stderr, "broken promise: %s\n", What.c_str());
    std::abort();
}

// Past the end gives 0 without moving.
uint8_t TInput::Byte() { return FPos < FSize ? FData[FPos++] : 0; }

std::string TInput::Piece()
{
    // Low byte first: bytes 5 and 1 give 261, then cut to what is left.
    size_t Length = Byte();
    Length |= static_cast<size_t>(Byte()) << 8;
    Length = std::min(Length, Left());
    std::string Text(reinterpret_cast<const char *>(FData + FPos), Length);
    FPos += Length;
    return Text;
}

std::string TInput::Rest()
{
    std::string Text(reinterpret_cast<const char *>(FData + FPos), Left());
    FPos = FSize;
    return Text;
}
