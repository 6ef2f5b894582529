// The password policy file "pp" from any bytes: the policy loads or refuses,
// and then checks a password, describes its rules and generates passwords
// without a crash or a hang, however its counts and sets are set.
#include "FuzzSupport.h"
#include "uDataFiles.h"
#include "uPswdPolicy.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    TInput In(Data, Size);
    const uint8_t Length = In.Byte();
    const bool FillToMin = In.Byte() & 1;
    const std::string Password = In.Piece();
    const std::string Dir = ScratchDir() + "policy/";
    std::filesystem::remove_all(Dir);
    ForceDirectories(Dir);
    WriteBytes(Dir + "pp", In.Rest());
    try {
        TPswdPolicy Policy(Dir);
        Policy.CheckPassword(Password);
        std::string Text;
        Policy.GetDescription(Text);
        Policy.HasNonCyrillicLetters();
        Policy.GeneratePassword(Text, Length, FillToMin);
        Policy.Close();
    } catch (const EInOutError &) {
        // a file shorter than one record is refused
    }
    return 0;
}
