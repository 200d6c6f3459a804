#pragma once

#include <QString>

// Passwords are stored as salted, slow hashes (PBKDF2-SHA256), never as the text chosen.
namespace PasswordHash {

// A new hash of `password` with a fresh salt: "pbkdf2-sha256$iterations$salt$hash".
QString Make(const QString& password);
// Whether `stored` is a hash made by Make (rather than a plain password from an older database).
bool IsHash(const QString& stored);
// Whether `password` matches the stored hash; false for anything that is not a hash.
bool Verify(const QString& password, const QString& stored);

} // namespace PasswordHash
