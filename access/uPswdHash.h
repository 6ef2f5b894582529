#pragma once
// The stored form of a password: a salted yescrypt string, never the password.
// Entries that older files hold in the clear still verify, by exact comparison,
// until they are replaced by their hash.
#include <cstddef>
#include <string>

constexpr size_t PasswordCapacity = 255;

// A password is used up to its first 255 bytes, as the records always kept it;
// the cut feeds only the hash and is never shown, so it may split a character.
std::string CutPassword(const std::string &Password);
// Password is kept whole: a new password longer than that is refused, since
// its first bytes alone would log in, whatever the rest was checked for.
bool PasswordKeptWhole(const std::string &Password);

// A new salted hash of the cut password; raises std::runtime_error when the
// system cannot make one (no random source), rather than storing anything weaker.
std::string HashPassword(const std::string &Password);

// Entry has the shape of a yescrypt string.
bool IsPasswordHash(const std::string &Entry);
// Entry is a yescrypt string with the method and cost HashPassword uses.
bool IsOwnPasswordHash(const std::string &Entry);

// Password matches the stored Entry: through Entry's own salt when it is a hash,
// by exact comparison of the cut password when it is an old clear-text entry.
// A hash of any other cost never matches and is never computed. Takes the same
// time whatever bytes differ.
bool VerifyPassword(const std::string &Password, const std::string &Entry);

// Equal bytes, compared in time that depends only on the lengths.
bool SameBytes(const std::string &A, const std::string &B);
