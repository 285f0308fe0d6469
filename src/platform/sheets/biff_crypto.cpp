#include "platform/sheets/biff_crypto.h"

// The RC4, MD5 and SHA-1 of the format through libcrypto's own functions:
// they need no provider loaded and no configuration file read, which the
// reading program's limits on files would refuse.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>
#include <openssl/rc4.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace biff_crypto {

namespace {

constexpr std::size_t kBlock = 1024;

std::uint16_t u16(const unsigned char* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}
std::uint32_t u32(const unsigned char* p)
{
    return std::uint32_t(u16(p)) | std::uint32_t(u16(p + 2)) << 16;
}

// The password as UTF-16LE, as the RC4 schemes hash it.
std::string utf16(std::string_view password)
{
    std::string out;
    for (const char c : password) out += c, out += '\0';
    return out;
}

std::string le32(std::uint32_t v)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return out;
}

std::string md5(const std::string& in)
{
    unsigned char out[MD5_DIGEST_LENGTH];
    MD5(reinterpret_cast<const unsigned char*>(in.data()), in.size(), out);
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

std::string sha1(const std::string& in)
{
    unsigned char out[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(in.data()), in.size(), out);
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

// The records after the one ending at from, each one whose bytes the format
// encrypts given to f as (where its bytes begin in the stream, their count,
// how many of them at the start stay plain).
template <class F>
void each_encrypted_run(const std::vector<unsigned char>& st, std::size_t from, F f)
{
    for (std::size_t pos = from; pos + 4 <= st.size();) {
        const std::uint16_t type = u16(&st[pos]);
        const std::size_t length = u16(&st[pos + 2]), body = pos + 4;
        if (length > st.size() - body) break;  // cut short: the reader refuses it
        pos = body + length;
        if (stays_plain(type)) continue;
        if (length > plain_bytes(type)) f(body, length, plain_bytes(type));
    }
}

// ------------------------------------------------------------------ RC4

// RC4 keyed anew for every 1024 bytes of the stream, the key of each block
// derived from its number by the scheme; a byte is decrypted by the key
// stream of its block at its place in the block.
class Rc4Blocks {
public:
    explicit Rc4Blocks(std::function<std::string(std::uint32_t)> key) : key_(std::move(key)) {}

    // The decryption of bytes at the start of block 0's key stream.
    std::string start(const std::string& bytes) const
    {
        RC4_KEY k;
        const std::string kb = key_(0);
        RC4_set_key(&k, int(kb.size()), reinterpret_cast<const unsigned char*>(kb.data()));
        std::string out(bytes.size(), '\0');
        RC4(&k, bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
            reinterpret_cast<unsigned char*>(out.data()));
        return out;
    }

    void decrypt(std::vector<unsigned char>& st, std::size_t from) const
    {
        std::uint32_t current = 0xFFFFFFFFu;
        std::array<unsigned char, kBlock> stream{};
        each_encrypted_run(st, from, [&](std::size_t body, std::size_t length, std::size_t plain) {
            for (std::size_t i = body + plain; i < body + length; ++i) {
                const std::uint32_t block = std::uint32_t(i / kBlock);
                if (block != current) {
                    RC4_KEY k;
                    const std::string kb = key_(block);
                    RC4_set_key(&k, int(kb.size()), reinterpret_cast<const unsigned char*>(kb.data()));
                    const std::array<unsigned char, kBlock> zeros{};
                    RC4(&k, kBlock, zeros.data(), stream.data());
                    current = block;
                }
                st[i] ^= stream[i % kBlock];
            }
        });
    }

private:
    std::function<std::string(std::uint32_t)> key_;
};

// Whether the verifier, decrypted by the key stream of block 0 and followed
// at once by the decryption of its hash, hashes to it.
bool verifies(const Rc4Blocks& rc4, const std::string& verifier, const std::string& hash,
              std::string (*digest)(const std::string&))
{
    const std::string plain = rc4.start(verifier + hash);
    const std::string expected = digest(plain.substr(0, verifier.size()));
    return plain.compare(verifier.size(), hash.size(), expected, 0, hash.size()) == 0 && expected.size() >= hash.size();
}

// The RC4 schemes: the Office 97 one (version 1.1) and the CryptoAPI one
// (versions 2.2 to 4.2, RC4 with SHA-1 keys of 40 to 128 bits, a salt of 16
// bytes and a verifier hash of 20); anything else the format forbids.
Outcome rc4(std::vector<unsigned char>& st, const unsigned char* p, std::size_t n, std::size_t from)
{
    const auto bytes = [&](std::size_t at, std::size_t size) {
        return std::string(reinterpret_cast<const char*>(p + at), size);
    };
    if (n < 4) return Outcome::Damaged;
    const std::uint16_t major = u16(p), minor = u16(p + 2);
    if (major == 1 && minor == 1) {
        if (n < 4 + 48) return Outcome::Damaged;
        const std::string salt = bytes(4, 16);
        const Rc4Blocks scheme([&](std::uint32_t block) { return rc4_key(kDefaultPassword, salt, block); });
        if (!verifies(scheme, bytes(20, 16), bytes(36, 16), md5)) return Outcome::OtherPassword;
        scheme.decrypt(st, from);
        return Outcome::Decrypted;
    }
    if (major < 2 || major > 4 || minor != 2 || n < 12) return Outcome::Damaged;
    // The encryption header (its algorithm and key size), then the verifier.
    const std::uint32_t header_size = u32(p + 8);
    if (header_size < 32 || header_size > n - 12) return Outcome::Damaged;
    const unsigned char* h = p + 12;
    const std::uint32_t algorithm = u32(h + 8), hash = u32(h + 12);
    std::uint32_t bits = u32(h + 16);
    if (bits == 0) bits = 40;
    if ((algorithm != 0x6801 && algorithm != 0) || (hash != 0x8004 && hash != 0) || bits < 40 || bits > 128 || bits % 8)
        return Outcome::Damaged;
    const std::size_t v = 12 + header_size;
    if (n - v < 4 + 16 + 16 + 4) return Outcome::Damaged;
    const std::uint32_t salt_size = u32(p + v), hash_size = u32(p + v + 36);
    if (salt_size != 16 || hash_size != 20 || n - v < 40 + 20) return Outcome::Damaged;
    const std::string salt = bytes(v + 4, 16);
    const Rc4Blocks scheme(
        [&](std::uint32_t block) { return rc4_cryptoapi_key(kDefaultPassword, salt, bits / 8, block); });
    if (!verifies(scheme, bytes(v + 20, 16), bytes(v + 40, 20), sha1)) return Outcome::OtherPassword;
    scheme.decrypt(st, from);
    return Outcome::Decrypted;
}

// ------------------------------------------------------------------ XOR obfuscation

unsigned char ror(unsigned char b, int n)
{
    return static_cast<unsigned char>((b >> n) | (b << (8 - n)));
}

constexpr std::uint16_t kInitialCode[15] = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                                            0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
constexpr std::uint16_t kXorMatrix[105] = {
    0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF, 0x2BBF,
    0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750, 0x6EA0, 0xDD40,
    0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45, 0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A,
    0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0,
    0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10,
    0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
    0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC,
    0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4};
constexpr unsigned char kPad[15] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                    0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};

Outcome xor_obfuscation(std::vector<unsigned char>& st, const unsigned char* p, std::size_t n, std::size_t from)
{
    if (n < 4) return Outcome::Damaged;
    if (u16(p) != xor_key(kDefaultPassword) || u16(p + 2) != xor_verifier(kDefaultPassword))
        return Outcome::OtherPassword;
    const std::array<unsigned char, 16> array = xor_array(kDefaultPassword);
    // A byte of a record is taken with the array's byte at its place in the
    // stream plus the record's length.
    each_encrypted_run(st, from, [&](std::size_t body, std::size_t length, std::size_t plain) {
        for (std::size_t i = body + plain; i < body + length; ++i)
            st[i] = ror(static_cast<unsigned char>(st[i] ^ array[(i + length) % 16]), 5);
    });
    return Outcome::Decrypted;
}

}  // namespace

std::string rc4_key(std::string_view password, const std::string& salt, std::uint32_t block)
{
    // MD5 of the password, of it truncated to 40 bits with the salt sixteen
    // times over, and of that truncated with the block.
    const std::string h0 = md5(utf16(password)).substr(0, 5);
    std::string buffer;
    for (int i = 0; i < 16; ++i) buffer += h0 + salt;
    return md5(md5(buffer).substr(0, 5) + le32(block));
}

std::string rc4_cryptoapi_key(std::string_view password, const std::string& salt, std::size_t key_bytes,
                              std::uint32_t block)
{
    // SHA-1 of the salt and the password, then of that with the block,
    // truncated to the key's size; a 40-bit key goes to RC4 as 128 bits, its
    // last 88 zero, as CryptoAPI extends it.
    std::string k = sha1(sha1(salt + utf16(password)) + le32(block)).substr(0, key_bytes);
    if (key_bytes == 5) k.append(11, '\0');
    return k;
}

std::uint16_t xor_key(std::string_view password)
{
    if (password.empty() || password.size() > 15) return 0;
    std::uint16_t key = kInitialCode[password.size() - 1];
    int element = 0x68;
    for (std::size_t i = password.size(); i-- > 0;) {
        unsigned char c = static_cast<unsigned char>(password[i]);
        for (int bit = 0; bit < 7; ++bit, --element) {
            if (c & 0x40) key ^= kXorMatrix[element];
            c = static_cast<unsigned char>(c << 1);
        }
    }
    return key;
}

std::uint16_t xor_verifier(std::string_view password)
{
    std::uint16_t v = 0;
    for (std::size_t i = password.size() + 1; i-- > 0;) {
        const unsigned char c =
            i == 0 ? static_cast<unsigned char>(password.size()) : static_cast<unsigned char>(password[i - 1]);
        v = std::uint16_t((((v & 0x4000) ? 1 : 0) | ((v << 1) & 0x7FFF)) ^ c);
    }
    return std::uint16_t(v ^ 0xCE4B);
}

// The 16 bytes the data is obfuscated with: the password's characters, then
// the pad, each XORed with the key's low byte (at an even place) or high byte
// (at an odd one) and rotated right by one bit.
std::array<unsigned char, 16> xor_array(std::string_view password)
{
    std::array<unsigned char, 16> out{};
    const std::size_t n = std::min<std::size_t>(password.size(), 15);
    const std::uint16_t key = xor_key(password);
    const unsigned char high = static_cast<unsigned char>(key >> 8), low = static_cast<unsigned char>(key & 0xFF);
    for (std::size_t i = 0; i < 16; ++i) {
        const unsigned char c = i < n ? static_cast<unsigned char>(password[i]) : kPad[i - n];
        out[i] = ror(static_cast<unsigned char>(c ^ (i % 2 ? high : low)), 1);
    }
    return out;
}

bool stays_plain(std::uint16_t type)
{
    switch (type) {
        case 0x0809:  // BOF
        case 0x002F:  // FILEPASS
        case 0x0194:  // USREXCL
        case 0x0195:  // FILELOCK
        case 0x00E1:  // INTERFACEHDR
        case 0x0196:  // RRDINFO
        case 0x0138:  // RRDHEAD
            return true;
        default:
            return false;
    }
}

std::size_t plain_bytes(std::uint16_t type)
{
    return type == 0x0085 ? 4 : 0;  // BOUNDSHEET: the place of its sheet's BOF
}

Outcome decrypt_with_default_password(std::vector<unsigned char>& stream, std::size_t body, std::size_t length,
                                      int biff)
{
    if (body > stream.size() || length > stream.size() - body) return Outcome::Damaged;
    const unsigned char* p = stream.data() + body;
    const std::size_t from = body + length;
    if (biff != 8) return xor_obfuscation(stream, p, length, from);
    if (length < 2) return Outcome::Damaged;
    const std::uint16_t type = u16(p);
    if (type == 0) return xor_obfuscation(stream, p + 2, length - 2, from);
    if (type == 1) return rc4(stream, p + 2, length - 2, from);
    return Outcome::Damaged;
}

}  // namespace biff_crypto
