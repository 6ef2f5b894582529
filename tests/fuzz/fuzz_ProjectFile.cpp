// Project files from any bytes, through the program's own load routine: a
// project loads, or the file is refused and the open project stays as it
// was; a project that loaded saves and loads again.
#include "FuzzSupport.h"
#include "uKDSCore.h"
#include "uProjectFile.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace {

// The open project as its file would hold it.
std::string ProjectText()
{
    TJSONDoc Doc;
    Doc.Init();
    ProjectDoc = &Doc;
    BuildProjectJSON();
    ProjectDoc = nullptr;
    std::string Text = Doc.Text();
    Doc.Done();
    return Text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    InitProject();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const std::string File = ScratchDir() + "project.json";
    WriteBytes(File, Data, Size);
    const std::string Before = ProjectText();
    bool Loaded = false;
    try {
        Loaded = LoadProject(File);
    } catch (const std::exception &) {
        Loaded = false; // a malformed file: its error
    }
    if (!Loaded) {
        if (ProjectText() != Before)
            Broken("a file that was refused changed the open project");
        return 0;
    }
    const std::string Copy = ScratchDir() + "copy.json";
    if (!SaveProject(Copy))
        Broken("a loaded project does not save");
    try {
        if (!LoadProject(Copy))
            Broken("a saved project does not load");
    } catch (const std::exception &E) {
        Broken(std::string("a saved project does not load: ") + E.what());
    }
    return 0;
}
