// An Office Open XML file saved with a password is a compound file holding
// its package encrypted (the EncryptedPackage stream) and how (the
// EncryptionInfo stream). Excel encrypts with its built-in password
// ("VelvetSweatshop") where the user protected only the workbook's structure
// or sheets, and opens such a file without asking: here it is decrypted with
// that password, by the standard encryption (AES in ECB, SHA-1 keys) or the
// agile one (its algorithms named in XML, the package in 4096-byte segments).
//
// The work is bounded: a package is no longer than the stream holding it and
// the limit given, and the key's hashing no longer than the format allows
// (10,000,000 rounds). The data-integrity HMAC of the agile form is not
// checked: the zip reader checks every part it unpacks.
#pragma once

#include <QByteArray>

#include <optional>

namespace workbook_crypto {

// The package that info and encrypted (the two streams) hold, decrypted with
// the built-in password; nullopt when the password is another, the scheme is
// none of the two, the streams are damaged or the package is longer than
// max_bytes.
std::optional<QByteArray> decrypt_package(const QByteArray& info, const QByteArray& encrypted, qint64 max_bytes);

}  // namespace workbook_crypto
