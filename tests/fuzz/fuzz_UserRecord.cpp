// Records of the accounts file "udb" from any bytes: each whole record decodes,
// encodes to the same record, loads into an account and meets login checks,
// the history check and the status without a crash, and no stored entry makes
// a check costly.
//
// Hashing costs a deliberate few hundredths of a second in the system's crypt
// library: clear-text entries, which loading hashes, are emptied here, and
// only the current entry is checked when it is a hash of our own cost, so
// that the fuzzer spends its time in our code.
#include "FuzzSupport.h"
#include "uPswdHash.h"
#include "uUserBaseTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Account(const TUserRecord &Stored, const std::string &Password)
{
    TUserRecord Rec = Stored;
    for (std::string &Entry : Rec.Passwords)
        if (!IsPasswordHash(Entry))
            Entry.clear();
    TUser U;
    U.SetRec(Rec);
    for (const std::string &Entry : U.GetRec().Passwords)
        if (!IsOwnPasswordHash(Entry))
            VerifyPassword(Password, Entry);
    U.CheckUser(U.GetLogin(), Password, 60);
    U.CheckUser(Password, Password, 0);
    U.GetStatusText();
    U.GetAccExpiry();
    U.IsTempBlocked();
    DateTimeToUnixSec(U.PasswordChanged());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    TInput In(Data, Size);
    const std::string Password = In.Piece();
    const std::string File = In.Rest();
    const auto *Records = reinterpret_cast<const uint8_t *>(File.data());
    for (size_t Pos = 0; Pos + UserRecordSize <= File.size(); Pos += UserRecordSize) {
        const TUserRecord Rec = UserRecordFromBytes(Records + Pos);
        const TBytes Bytes = UserRecordToBytes(Rec);
        if (Bytes.size() != UserRecordSize || !UserRecordsEqual(UserRecordFromBytes(Bytes.data()), Rec))
            Broken("a record does not survive its own encoding");
        Account(Rec, Password);
    }
    return 0;
}
