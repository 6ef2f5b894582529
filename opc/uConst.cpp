/*
 * Converts a server's protocol between its byte and its text form, finds the running program's
 * folder, and loads shared libraries through the dynamic loader. Loading and symbol lookup raise
 * typed exceptions instead of returning empty handles.
 */
#include "uConst.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "uTextHelpers.h"

// Any byte outside the named protocols, ptNone included, gives "-".
std::string ProtocolToStr(uint8_t Protocol)
{
    switch (Protocol) {
    case ptOPCDA: return "DA";
    case ptOPCUA: return "UA";
    case ptMQTT: return "MQTT";
    case ptInternal: return "Internal";
    case ptOPCPI: return "PI";
    default: return "-";
    }
}

uint8_t StrToProtocol(const std::string &Text)
{
    // Matching ignores ASCII case, so "Da" and "DA" both give ptOPCDA. Any other text gives
    // ptNone.
    const std::string Lower = LowerAscii(Text);
    // "Internal" is written but deliberately never read back.
    if (Lower == "da") return ptOPCDA;
    if (Lower == "ua") return ptOPCUA;
    if (Lower == "mqtt") return ptMQTT;
    if (Lower == "pi") return ptOPCPI;
    return ptNone;
}

std::string ProgramDir()
{
    char Buf[PATH_MAX];
    // One byte is left unused because readlink writes no terminator; Len alone bounds the path. A
    // failed call returns "".
    ssize_t Len = readlink("/proc/self/exe", Buf, sizeof Buf - 1);
    if (Len <= 0) return "";
    std::string Path(Buf, static_cast<size_t>(Len));
    return FolderOf(Path);
}

TLibHandle LoadLibFrom(const std::string &Dir, const std::string &Name)
{
    const std::string Beside = Dir + Name;
    std::error_code Ec;
    // A bare name lets the dynamic loader search its usual path.
    const std::string Candidate = std::filesystem::exists(Beside, Ec) ? Beside : Name;
    // Clears any earlier error, so dlerror afterwards reports only this dlopen.
    dlerror();
    // RTLD_NOW resolves every symbol at load time, so an incomplete library fails here rather than
    // on first call. RTLD_LOCAL keeps its symbols out of the global namespace.
    TLibHandle Lib = dlopen(Candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (Lib) return Lib;
    const char *Err = dlerror();
    throw EInOutError("Не загружена библиотека " + Name + ".\n" + (Err ? Err : "") + "\n" + Beside);
}

TLibHandle LoadLib(const std::string &Name)
{
    return LoadLibFrom(ProgramDir(), Name);
}

void *GetProc(TLibHandle Lib, const std::string &Name)
{
    dlerror();
    // A null handle skips dlsym and raises the same error as a missing symbol.
    void *Proc = Lib ? dlsym(Lib, Name.c_str()) : nullptr;
    if (!Proc) throw EProcNotFound("Ошибка: процедура " + Name + " не загружена. ");
    return Proc;
}

void FreeLib(TLibHandle Lib)
{
    if (Lib) dlclose(Lib);
}
