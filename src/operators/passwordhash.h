#pragma once

#include <QString>

// Passwords are stored as salted, slow hashes (PBKDF2-SHA256), never as the text chosen.
namespace PasswordHash {

// A new hash of `password` with a fresh salt: "pbkdf2-sha256$iterations$salt$hash".
QString Make(const QString& password);
// Whether `stored` is in the form Make writes (rather than a plain password from an older
// database), whole or damaged.
bool IsHash(const QString& stored);
// Whether `password` matches the stored hash. A damaged hash (one whose iteration count lies
// outside the sane range) matches no password.
bool Verify(const QString& password, const QString& stored);

} // namespace PasswordHash
