// Calculation set-up files ".tdt" from any bytes: a whole record loads, saves
// back byte for byte, and drives the simulation of its controller kind (the
// relays and the digital controller, or the continuous one) without a crash
// or a hang.
#include "FuzzSupport.h"
#include "uACSCalc.h"
#include "uACSSim.h"
#include "uDataFiles.h"
#include "uTextHelpers.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const std::string File = ScratchDir() + "set.tdt";
    WriteBytes(File, Data, Size);
    SetASRDefaults();
    try {
        LoadASRData(File);
    } catch (const EInOutError &) {
        return 0; // shorter than one record
    }
    const std::string Copy = ScratchDir() + "copy.tdt";
    SaveASRData(Copy);
    if (ReadFileBytes(Copy) != TBytes(Data, Data + ASRRecordSize))
        Broken("a set-up does not save as it was loaded");
    static TablPK Y1, E1, U1, Y2, E2, U2;
    if (ASRData.ControllerKind >= 3 && ASRData.ControllerKind <= 5)
        SimulateRelay(Y1, E1, U1, Y2, E2, U2);
    else
        SimulateLoop(Y1, E1, U1, Y2, E2, U2);
    return 0;
}
