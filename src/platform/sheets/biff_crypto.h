// The Workbook stream of an .xls that Excel encrypted with its built-in
// password ("VelvetSweatshop"), as it does when only the workbook's structure
// or sheets are protected or it is saved "read-only recommended", and opens
// without asking: decrypted in place, as its FILEPASS record tells how.
//
// The three schemes of the format: RC4 (the Office 97 one, MD5 keys, and the
// CryptoAPI one, SHA-1 keys), both re-keyed every 1024 bytes of the stream,
// and the XOR obfuscation of BIFF5 (and of BIFF8 written so). Record headers
// stay as they are, and so do the records the format leaves unencrypted (BOF,
// FILEPASS, the shared-file locks and revision heads, INTERFACEHDR) and the
// stream position a BOUNDSHEET record opens with.
//
// Plain C++ over libcrypto, no Qt: the .xls reading program uses it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace biff_crypto {

// The password Excel encrypts with when the user gave none.
inline constexpr std::string_view kDefaultPassword = "VelvetSweatshop";

// The keys of each scheme for a password of single-byte characters (the
// fixture writer of the tests encrypts with them too). RC4 re-keys for each
// 1024-byte block of the stream; salt is the 16 bytes of FILEPASS.
std::string rc4_key(std::string_view password, const std::string& salt, std::uint32_t block);
std::string rc4_cryptoapi_key(std::string_view password, const std::string& salt, std::size_t key_bytes,
                              std::uint32_t block);
// The key and the verifier of XOR obfuscation, and the 16 bytes it XORs with.
std::uint16_t xor_key(std::string_view password);
std::uint16_t xor_verifier(std::string_view password);
std::array<unsigned char, 16> xor_array(std::string_view password);
// Whether the FILEPASS record's type keeps the record as it is (as do the
// record headers), and how many bytes of its body stay plain before the rest
// is encrypted.
bool stays_plain(std::uint16_t type);
std::size_t plain_bytes(std::uint16_t type);

// What became of a stream to decrypt: decrypted; left as it was, its
// password not the built-in one; or left as it was, its FILEPASS record
// holding what the format forbids (a scheme or version it does not know,
// other algorithms or sizes than the scheme's, a record cut short).
enum class Outcome { Decrypted, OtherPassword, Damaged };

// Decrypts the records of stream that follow the FILEPASS record whose body
// begins at body and holds length bytes, in a workbook of BIFF version biff
// (5 or 8).
Outcome decrypt_with_default_password(std::vector<unsigned char>& stream, std::size_t body, std::size_t length,
                                      int biff);

}  // namespace biff_crypto
