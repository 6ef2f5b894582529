/*
 * Tests the conversion between protocol codes and text, and the helpers that load libraries.
 * LoadLibFrom prefers a copy in the given folder and otherwise uses the system search. LoadLib
 * works with ProgramDir() in the same way. GetProc resolves a symbol or throws EProcNotFound, and
 * FreeLib closes the handle. libm is used as a library found on every system. File copies go to a
 * temp folder per process, except in one test that writes into the program folder and removes its
 * copy before asserting.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "uConst.h"

namespace fs = std::filesystem;

TEST(ProtocolText, WrittenForEveryByte)
{
    // Codes 1 to 5 have names. Every other byte, including 0, 6, 254 and 255, prints as "-".
    const struct { int Code; const char *Text; } Cases[] = {
        {1, "DA"}, {2, "UA"}, {3, "MQTT"}, {4, "Internal"}, {5, "PI"}, {255, "-"}, {0, "-"}, {6, "-"}, {254, "-"},
    };
    for (const auto &C : Cases)
        EXPECT_EQ(ProtocolToStr(static_cast<uint8_t>(C.Code)), C.Text) << C.Code;
}

TEST(ProtocolText, ReadBackWithoutRegardToCase)
{
    // Reading back ignores case but needs an exact match, with no trimming. "Internal" gives 255,
    // so the text printed for code 4 does not read back to 4. Empty text and "-" also give 255.
    const struct { const char *Text; int Code; } Cases[] = {
        {"DA", 1}, {"da", 1}, {"UA", 2}, {"uA", 2}, {"Ua", 2}, {"MQTT", 3}, {"mqtt", 3}, {"PI", 5}, {"pI", 5},
        {"Internal", 255}, {"-", 255}, {"", 255}, {" UA", 255}, {"UAX", 255}, {"OPC", 255},
    };
    for (const auto &C : Cases)
        EXPECT_EQ(StrToProtocol(C.Text), C.Code) << '"' << C.Text << '"';
}

namespace {

// The file of the system's libm: a library that surely lacks our entry points.
std::string SystemLibmPath()
{
    // Found by its soname through the normal loader search. The path is empty when the library
    // cannot be opened.
    void *Lib = dlopen("libm.so.6", RTLD_NOW);
    link_map *Map = nullptr;
    std::string Path;
    if (Lib && dlinfo(Lib, RTLD_DI_LINKMAP, &Map) == 0) Path = Map->l_name;
    if (Lib) dlclose(Lib);
    return Path;
}

std::string LoadedFrom(TLibHandle Lib)
{
    link_map *Map = nullptr;
    return dlinfo(Lib, RTLD_DI_LINKMAP, &Map) == 0 ? Map->l_name : "";
}

// A folder of its own per test process, since tests run in parallel.
struct TempDir {
    // The destructor removes the folder even when an ASSERT returns early from the test.
    fs::path Path = fs::temp_directory_path() / ("uconst-" + std::to_string(getpid()));
    TempDir() { fs::create_directories(Path); }
    ~TempDir() { fs::remove_all(Path); }
    // LoadLibFrom joins the folder and the file name directly, as the expected path Dir() +
    // "libm.so.6" shows, so the folder keeps its trailing separator.
    std::string Dir() const { return Path.string() + "/"; }
};

} // namespace

TEST(LoadLib, MissingLibraryNamesItInTheFirstLine)
{
    const std::string Name = "libdevavez-no-such-library.so";
    try {
        LoadLib(Name);
        FAIL() << "no error";
    } catch (const EInOutError &E) {
        const std::string Msg = E.what();
        const std::string First = "Не загружена библиотека " + Name + ".\n";
        ASSERT_EQ(Msg.substr(0, First.size()), First);
        const std::string Beside = ProgramDir() + Name;
        ASSERT_GE(Msg.size(), Beside.size());
        // The last line of the message is the path tried in the program folder, after a newline.
        EXPECT_EQ(Msg.substr(Msg.size() - Beside.size() - 1), "\n" + Beside);
        // The loader's own reason stands between the two.
        EXPECT_NE(Msg.find(Name + ": cannot open shared object file"), std::string::npos) << Msg;
    }
}

TEST(LoadLib, ProgramDirEndsWithSeparator)
{
    const std::string Dir = ProgramDir();
    ASSERT_FALSE(Dir.empty());
    EXPECT_EQ(Dir.back(), '/');
    EXPECT_TRUE(fs::is_directory(Dir));
}

TEST(LoadLib, SystemPathWhenNothingBesideTheProgram)
{
    TempDir Tmp;
    // In an empty folder the system file is used, and a real symbol such as cos resolves from it.
    TLibHandle Lib = LoadLibFrom(Tmp.Dir(), "libm.so.6");
    ASSERT_NE(Lib, nullptr);
    EXPECT_EQ(LoadedFrom(Lib), SystemLibmPath());
    EXPECT_NE(GetProc(Lib, "cos"), nullptr);
    FreeLib(Lib);
}

TEST(LoadLib, CopyBesideTheProgramTakesPrecedence)
{
    TempDir Tmp;
    const std::string System = SystemLibmPath();
    ASSERT_FALSE(System.empty());
    // The process already has the system libm mapped, so when the opened path is the folder copy,
    // the folder really was searched first.
    fs::copy_file(System, Tmp.Path / "libm.so.6");
    TLibHandle Lib = LoadLibFrom(Tmp.Dir(), "libm.so.6");
    ASSERT_NE(Lib, nullptr);
    EXPECT_EQ(LoadedFrom(Lib), Tmp.Dir() + "libm.so.6");
    FreeLib(Lib);
}

TEST(LoadLib, FindsALibraryInTheProgramFolder)
{
    // A name found nowhere on the library path, so only the program's folder can serve it.
    const std::string Name = "libdevavez-uconst-" + std::to_string(getpid()) + ".so";
    const fs::path Beside = fs::path(ProgramDir()) / Name;
    fs::copy_file(SystemLibmPath(), Beside, fs::copy_options::overwrite_existing);
    TLibHandle Lib = nullptr;
    EXPECT_NO_THROW(Lib = LoadLib(Name));
    // The copy is removed before the assertions, so a failed ASSERT does not leave it in the
    // program folder.
    fs::remove(Beside);
    ASSERT_NE(Lib, nullptr);
    EXPECT_EQ(LoadedFrom(Lib), Beside.string());
    FreeLib(Lib);
}

TEST(GetProc, MissingEntryPointNamesIt)
{
    TLibHandle Lib = LoadLib("libm.so.6");
    try {
        // libm has no such entry point. The message, including its trailing space, is matched
        // exactly.
        GetProc(Lib, "UA_Client_new");
        ADD_FAILURE() << "no error";
    } catch (const EProcNotFound &E) {
        EXPECT_STREQ(E.what(), "Ошибка: процедура UA_Client_new не загружена. ");
    }
    FreeLib(Lib);
}

TEST(GetProc, NoLibraryFindsNothing)
{
    // An empty handle must not fall back to the global symbol scope.
    EXPECT_THROW(GetProc(nullptr, "cos"), EProcNotFound);
}
