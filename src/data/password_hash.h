// Operators' passwords are stored only as salted Argon2id hashes.
#pragma once

#include <QString>

namespace password {

// The text stored for an empty password.
inline const QString kNoInput = QStringLiteral("没有输入。。。。。。");

// The hash to store for a password: an Argon2id string with its own salt, or
// kNoInput for an empty password. Empty on failure (out of memory).
QString password_hash(const QString& password);

// Whether a typed password matches a stored hash.
bool password_verify(const QString& password, const QString& stored);

// A random password of the given length from a CSPRNG (letters and digits
// that cannot be mistaken for each other).
QString random_password(int length = 10);

}  // namespace password
