/*
 * Turns any colour code into plain 0x00BBGGRR, asking the installed hook for system colours and
 * using grey without one.
 */
#include "uCanvas.h"

TColor (*SystemColorToRGB)(int32_t Index) = nullptr;

TColor ColorToRGB(TColor Color)
{
    uint32_t c = static_cast<uint32_t>(Color);
    if (c & 0x80000000u)
        c = SystemColorToRGB ? static_cast<uint32_t>(SystemColorToRGB(static_cast<int32_t>(c & 0xFF))) : 0xC0C0C0u;
    return static_cast<TColor>(c & 0xFFFFFFu);
}
