/*
 * Tests how the open62541 library is loaded at run time. LoadOpen62541 and UnloadOpen62541 share a
 * global handle, a reference count, a search folder and two file names, and each test sets and
 * restores these. The fixture points the search folder at a temp folder named per process, so a
 * file copied there is found before the system copy. TearDown unloads until the count is zero and
 * restores both names, so no test leaves a loaded library or a renamed file behind for the next
 * one. Tests that need a real library first check that dlopen can find the release name.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "OPCUA.h"

namespace fs = std::filesystem;
using OPCUA::LoadOpen62541;
using OPCUA::Open62541Dir;
using OPCUA::Open62541File;
using OPCUA::Open62541Handle;
using OPCUA::Open62541RefCount;
using OPCUA::Open62541Release;
using OPCUA::StatusCodeText;
using OPCUA::UnloadOpen62541;

namespace {

// Every load error message must end with this tail, whatever reasons come before it, so the tests
// compare it as a suffix.
const std::string NotAvailable = "\nПодключение по протоколу OPC UA не доступно.";

// The installed open62541 1.4, or empty when the machine has none.
std::string InstalledLibrary()
{
    // RTLD_LOCAL keeps the probe's symbols out of the global scope. The handle is closed before
    // returning, so only the path read from the link map is kept. If LoadOpen62541 already holds
    // the library, dlopen returns the same object and dlclose only lowers its count.
    void *Lib = dlopen("libopen62541.so.1.4", RTLD_NOW | RTLD_LOCAL);
    link_map *Map = nullptr;
    std::string Path;
    if (Lib && dlinfo(Lib, RTLD_DI_LINKMAP, &Map) == 0) Path = Map->l_name;
    if (Lib) dlclose(Lib);
    return Path;
}

// Gives the path of the file that a handle was opened from. It is empty for a null handle or when
// dlinfo fails, so a comparison with InstalledLibrary fails visibly instead of crashing.
std::string LoadedFrom(TLibHandle Lib)
{
    link_map *Map = nullptr;
    return Lib && dlinfo(Lib, RTLD_DI_LINKMAP, &Map) == 0 ? Map->l_name : "";
}

// Each test starts and ends with the library unloaded and the usual file names,
// looking first in a fresh folder of its own instead of the program's.
class Open62541Test : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes running in parallel from sharing, or
    // deleting, each other's copies.
    fs::path Folder = fs::temp_directory_path() / ("opcua-" + std::to_string(getpid()));

    void SetUp() override
    {
        fs::create_directories(Folder);
        // The trailing separator matters: the missing-library test expects the message to contain
        // this folder followed directly by the file name.
        Open62541Dir = Folder.string() + "/";
    }
    void TearDown() override
    {
        while (Open62541RefCount > 0) UnloadOpen62541();
        Open62541Dir.clear();
        Open62541File = "libopen62541.so";
        Open62541Release = "libopen62541.so.1.4";
        // The folder is removed after unloading, so each test starts with an empty search folder.
        fs::remove_all(Folder);
    }
    void RequireInstalled()
    {
        // The probe always uses the fixed release name, not Open62541Release, so it still finds
        // the installed copy after a test renames the release.
        if (InstalledLibrary().empty()) GTEST_SKIP() << "open62541 1.4 is not installed";
    }
    // Returns the message of the EInOutError thrown by LoadOpen62541, or "no error" when the load
    // succeeds. Exceptions of other types propagate and fail the test.
    std::string LoadError()
    {
        try {
            LoadOpen62541();
        } catch (const EInOutError &E) {
            return E.what();
        }
        return "no error";
    }
};

} // namespace

TEST_F(Open62541Test, LoadsTheInstalledReleaseWithEveryEntryPoint)
{
    RequireInstalled();
    // ASSERT rather than EXPECT, because the checks below read tables fetched from the loaded
    // library.
    ASSERT_TRUE(LoadOpen62541());
    EXPECT_EQ(Open62541RefCount, 1);
    // The search folder is empty, so the library has to come from the same file the system loader
    // finds.
    EXPECT_EQ(LoadedFrom(Open62541Handle), InstalledLibrary());
    ASSERT_NE(OPCUA::UA_TYPES, nullptr);
    EXPECT_EQ(OPCUA::UA_TYPES[UA_TYPES_DOUBLE].memSize, sizeof(double));
    EXPECT_EQ(OPCUA::UA_TYPES[UA_TYPES_STRING].typeId.identifier.numeric, 12u);
    // This is the entry point that the folder copy in a later test lacks, so here its presence is
    // confirmed.
    EXPECT_NE(OPCUA::UA_Server_addMethodNodeEx, nullptr);
    // The copied default records carry the library's values.
    EXPECT_EQ(OPCUA::UA_VariableAttributes_default.valueRank, UA_VALUERANK_ANY);
    // The code is printed in lowercase hex without leading zeros, then a colon, then the library's
    // name for it. So 0x803A0000 gives "803a0000:..." and 0 gives "0:Good".
    EXPECT_EQ(StatusCodeText(0x803A0000), "803a0000:BadNotReadable");
    EXPECT_EQ(StatusCodeText(0), "0:Good");
}

TEST_F(Open62541Test, RebuiltInlineHelpersWorkOnTheLoadedLibrary)
{
    RequireInstalled();
    ASSERT_TRUE(LoadOpen62541());
    UA_Client *Client = OPCUA::UA_Client_new();
    ASSERT_NE(Client, nullptr);
    UA_ClientConfig *Config = OPCUA::UA_Client_getConfig(Client);
    OPCUA::UA_ClientConfig_setDefault(Config);
    // A timeout of 500 (milliseconds in open62541) bounds the connect attempt below.
    Config->timeout = 500;
    // Nothing listens on port 1 of the loopback: refused at once.
    const char *Url = "opc.tcp://127.0.0.1:1";
    // The connect fails, but it still records the URL in the client's config, which the equality
    // checks below read.
    EXPECT_NE(OPCUA::UA_Client_connect(Client, Url), UA_STATUSCODE_GOOD);
    UA_String Expected = OPCUA::UA_String_fromChars(Url);
    UA_String Other = OPCUA::UA_String_fromChars("opc.tcp://127.0.0.1:2");
    // Comparing with both an equal string and an unequal one means a helper that returns a
    // constant cannot pass.
    EXPECT_TRUE(OPCUA::UA_String_equal(&Config->endpointUrl, &Expected));
    EXPECT_FALSE(OPCUA::UA_String_equal(&Config->endpointUrl, &Other));
    // The strings from UA_String_fromChars are freed here. The client is deleted last because
    // Config belongs to it.
    OPCUA::UA_clear(&Expected, &OPCUA::UA_TYPES[UA_TYPES_STRING]);
    OPCUA::UA_clear(&Other, &OPCUA::UA_TYPES[UA_TYPES_STRING]);
    OPCUA::UA_Client_delete(Client);
}

TEST_F(Open62541Test, CountsUsersAndClosesOnceWhenTheLastLeaves)
{
    RequireInstalled();
    // Unloading with nothing loaded returns false and leaves the count at 0 rather than going
    // negative.
    EXPECT_FALSE(UnloadOpen62541());
    EXPECT_EQ(Open62541RefCount, 0);
    ASSERT_TRUE(LoadOpen62541());
    TLibHandle First = Open62541Handle;
    // A second load reuses the open handle and only raises the count.
    ASSERT_TRUE(LoadOpen62541());
    EXPECT_EQ(Open62541RefCount, 2);
    EXPECT_EQ(Open62541Handle, First);
    EXPECT_FALSE(UnloadOpen62541());
    EXPECT_EQ(Open62541RefCount, 1);
    EXPECT_NE(Open62541Handle, nullptr);
    // Only the unload that brings the count to zero returns true and clears the handle.
    EXPECT_TRUE(UnloadOpen62541());
    EXPECT_EQ(Open62541RefCount, 0);
    EXPECT_EQ(Open62541Handle, nullptr);
    EXPECT_FALSE(UnloadOpen62541());
    EXPECT_EQ(Open62541RefCount, 0);
}

TEST_F(Open62541Test, MissingLibraryNamesWhatWasTriedAndLoadsAgainLater)
{
    // File names that cannot exist anywhere, so every place the loader tries must fail.
    Open62541File = "libdevavez-missing.so";
    Open62541Release = "libdevavez-missing.so.1.4";
    const std::string Msg = LoadError();
    const std::string First = "Не загружена библиотека libdevavez-missing.so.\n";
    EXPECT_EQ(Msg.substr(0, First.size()), First) << Msg;
    // The message starts with the plain file name. It must also name the copy looked for in the
    // search folder and the release name, and it must end with NotAvailable.
    EXPECT_NE(Msg.find(Open62541Dir + "libdevavez-missing.so\n"), std::string::npos) << Msg;
    EXPECT_NE(Msg.find("Не загружена библиотека libdevavez-missing.so.1.4.\n"), std::string::npos) << Msg;
    ASSERT_GE(Msg.size(), NotAvailable.size());
    EXPECT_EQ(Msg.substr(Msg.size() - NotAvailable.size()), NotAvailable);
    // A failed load changes neither the count nor the handle.
    EXPECT_EQ(Open62541RefCount, 0);
    EXPECT_EQ(Open62541Handle, nullptr);

    // The failure is not remembered: the next load starts from the beginning.
    Open62541File = "libopen62541.so";
    Open62541Release = "libopen62541.so.1.4";
    // Without an installed copy the test ends here, having checked only the error.
    if (InstalledLibrary().empty()) return;
    EXPECT_TRUE(LoadOpen62541());
    EXPECT_EQ(Open62541RefCount, 1);
}

TEST_F(Open62541Test, LibraryBesideTheProgramIsTakenFirstAndMustOfferEverySymbol)
{
    // The stand-in lacks only UA_Server_addMethodNodeEx, which nothing calls:
    // it still counts as unavailable, though a complete copy is installed.
    fs::copy_file(FAKE_OPEN62541, Folder / "libopen62541.so");
    EXPECT_EQ(LoadError(), "Ошибка: процедура UA_Server_addMethodNodeEx не загружена. " + NotAvailable);
    EXPECT_EQ(Open62541RefCount, 0);
    EXPECT_EQ(Open62541Handle, nullptr);
}

TEST_F(Open62541Test, CompleteLibraryBesideTheProgramIsLoadedFromThere)
{
    RequireInstalled();
    // A full copy placed in the search folder must be the file that is actually opened, which the
    // link-map path proves.
    fs::copy_file(InstalledLibrary(), Folder / "libopen62541.so");
    ASSERT_TRUE(LoadOpen62541());
    EXPECT_EQ(LoadedFrom(Open62541Handle), (Folder / "libopen62541.so").string());
}

TEST_F(Open62541Test, PlainNameServesWhenTheReleaseIsMissing)
{
    RequireInstalled();
    // Even when the release name cannot be resolved, the load still succeeds through the plain
    // file name.
    Open62541Release = "libdevavez-missing.so.1.4";
    EXPECT_TRUE(LoadOpen62541());
    EXPECT_NE(Open62541Handle, nullptr);
}
