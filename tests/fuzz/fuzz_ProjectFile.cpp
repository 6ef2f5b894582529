// Project files from any bytes, through the program's own load routine: a
// project loads or raises its error, and a project that loaded saves and
// loads again.
#include "FuzzSupport.h"
#include "uKDSCore.h"
#include "uProjectFile.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    InitProject();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const std::string File = ScratchDir() + "project.json";
    WriteBytes(File, Data, Size);
    try {
        if (!LoadProject(File))
            return 0;
    } catch (const std::exception &) {
        return 0; // a malformed file: its error, after the project was cleared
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
