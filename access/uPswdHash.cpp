#include "uPswdHash.h"

#include <crypt.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// The alphabet of the salt and of the hash in crypt strings.
bool IsCryptChar(char C)
{
    return C == '.' || C == '/' || (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

bool AllCryptChars(const std::string &Text)
{
    if (Text.empty()) return false;
    for (char C : Text)
        if (!IsCryptChar(C)) return false;
    return true;
}

// The working area of crypt_rn holds key material: it is wiped after each use.
struct TCryptArea {
    crypt_data Data{};
    ~TCryptArea() { explicit_bzero(&Data, sizeof Data); }
};

// The crypt string of Password under Setting, empty when crypt refuses.
std::string CryptWith(const std::string &Password, const std::string &Setting)
{
    auto Area = std::make_unique<TCryptArea>();
    const char *Result = crypt_rn(Password.c_str(), Setting.c_str(), &Area->Data, sizeof Area->Data);
    if (!Result || Result[0] == '*') return {};
    return Result;
}

constexpr size_t YescryptHashLength = 43;

// Our one method and cost: yescrypt at libxcrypt's cost 5 (16 MB, a few
// hundredths of a second), named by every hash we make. The cost is fixed here
// rather than left to the library's default, so that a library with another
// default still verifies every stored entry.
constexpr unsigned long OwnCost = 5;
constexpr const char *OwnSettingPrefix = "$y$j9T$";

} // namespace

std::string CutPassword(const std::string &Password) { return Password.substr(0, PasswordCapacity); }

bool PasswordKeptWhole(const std::string &Password) { return Password.size() <= PasswordCapacity; }

std::string HashPassword(const std::string &Password)
{
    char Setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$y$", OwnCost, nullptr, 0, Setting, sizeof Setting) ||
        std::strncmp(Setting, OwnSettingPrefix, std::strlen(OwnSettingPrefix)) != 0)
        throw std::runtime_error("Cannot make a password salt");
    std::string Hash = CryptWith(CutPassword(Password), Setting);
    if (Hash.empty()) throw std::runtime_error("Cannot hash the password");
    return Hash;
}

bool IsPasswordHash(const std::string &Entry)
{
    // "$y$" params "$" salt "$" hash
    if (Entry.rfind("$y$", 0) != 0) return false;
    const size_t SaltStart = Entry.find('$', 3);
    if (SaltStart == std::string::npos) return false;
    const size_t HashStart = Entry.find('$', SaltStart + 1);
    if (HashStart == std::string::npos) return false;
    return AllCryptChars(Entry.substr(3, SaltStart - 3)) &&
           AllCryptChars(Entry.substr(SaltStart + 1, HashStart - SaltStart - 1)) &&
           Entry.size() - HashStart - 1 == YescryptHashLength && AllCryptChars(Entry.substr(HashStart + 1));
}

bool IsOwnPasswordHash(const std::string &Entry)
{
    return IsPasswordHash(Entry) && Entry.starts_with(OwnSettingPrefix);
}

bool VerifyPassword(const std::string &Password, const std::string &Entry)
{
    const std::string Cut = CutPassword(Password);
    if (!IsPasswordHash(Entry)) return SameBytes(Cut, Entry);
    // An entry names its own cost; a damaged or planted one could ask for
    // gigabytes and minutes on every attempt. We made none but our own.
    if (!IsOwnPasswordHash(Entry)) return false;
    const std::string Candidate = CryptWith(Cut, Entry);
    return !Candidate.empty() && SameBytes(Candidate, Entry);
}

bool SameBytes(const std::string &A, const std::string &B)
{
    const size_t Len = A.size() > B.size() ? A.size() : B.size();
    unsigned char Diff = A.size() == B.size() ? 0 : 1;
    for (size_t I = 0; I < Len; ++I) {
        const unsigned char X = I < A.size() ? static_cast<unsigned char>(A[I]) : 0;
        const unsigned char Y = I < B.size() ? static_cast<unsigned char>(B[I]) : 0;
        Diff |= static_cast<unsigned char>(X ^ Y);
    }
    return Diff == 0;
}
