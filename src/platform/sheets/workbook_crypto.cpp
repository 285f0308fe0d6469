#include "platform/sheets/workbook_crypto.h"

#include <openssl/evp.h>
#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace workbook_crypto {

namespace {

constexpr char kPassword[] = "VelvetSweatshop";
constexpr std::uint32_t kMaxSpinCount = 10'000'000;
constexpr qint64 kSegment = 4096;

std::uint32_t le_u32(const QByteArray& b, qsizetype at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

QByteArray le32(std::uint32_t v)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = char((v >> (8 * i)) & 0xFF);
    return out;
}

QByteArray password_utf16()
{
    QByteArray out;
    for (const char c : std::string_view(kPassword)) out += c, out += '\0';
    return out;
}

struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// A hash function that hashes many short inputs on one context.
class Hash {
public:
    explicit Hash(const EVP_MD* md) : md_(md), ctx_(EVP_MD_CTX_new()) {}
    bool ok() const { return md_ && ctx_; }

    QByteArray operator()(const QByteArray& a, const QByteArray& b = {}) const
    {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        if (EVP_DigestInit_ex(ctx_.get(), md_, nullptr) != 1 ||
            EVP_DigestUpdate(ctx_.get(), a.constData(), std::size_t(a.size())) != 1 ||
            EVP_DigestUpdate(ctx_.get(), b.constData(), std::size_t(b.size())) != 1 ||
            EVP_DigestFinal_ex(ctx_.get(), out, &n) != 1)
            return {};
        return QByteArray(reinterpret_cast<const char*>(out), qsizetype(n));
    }

private:
    const EVP_MD* md_;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx_;
};

const EVP_MD* digest_named(std::string_view name)
{
    if (name == "SHA1" || name == "SHA-1") return EVP_sha1();
    if (name == "SHA256") return EVP_sha256();
    if (name == "SHA384") return EVP_sha384();
    if (name == "SHA512") return EVP_sha512();
    if (name == "MD5") return EVP_md5();
    return nullptr;
}

// AES of the key's size, in the chaining named (ECB, CBC, or CFB with an
// 8-bit window).
const EVP_CIPHER* aes(std::string_view chaining, qsizetype key_bytes)
{
    if (chaining == "ECB") {
        if (key_bytes == 16) return EVP_aes_128_ecb();
        if (key_bytes == 24) return EVP_aes_192_ecb();
        if (key_bytes == 32) return EVP_aes_256_ecb();
    } else if (chaining == "ChainingModeCBC") {
        if (key_bytes == 16) return EVP_aes_128_cbc();
        if (key_bytes == 24) return EVP_aes_192_cbc();
        if (key_bytes == 32) return EVP_aes_256_cbc();
    } else if (chaining == "ChainingModeCFB") {
        if (key_bytes == 16) return EVP_aes_128_cfb8();
        if (key_bytes == 24) return EVP_aes_192_cfb8();
        if (key_bytes == 32) return EVP_aes_256_cfb8();
    }
    return nullptr;
}

// data (a whole number of blocks) decrypted, without padding; empty where
// it fails.
QByteArray decrypt(const EVP_CIPHER* cipher, const QByteArray& key, const QByteArray& iv, const QByteArray& data)
{
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || !cipher ||
        EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                           iv.isEmpty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.constData())) != 1)
        return {};
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    QByteArray out(data.size() + EVP_MAX_BLOCK_LENGTH, '\0');
    int n = 0, tail = 0;
    if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                          reinterpret_cast<const unsigned char*>(data.constData()), int(data.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + n, &tail) != 1)
        return {};
    out.truncate(n + tail);
    return out;
}

// b cut or padded (with 0x36, as the format pads) to size bytes.
QByteArray sized(QByteArray b, qsizetype size)
{
    if (b.size() > size) b.truncate(size);
    while (b.size() < size) b += char(0x36);
    return b;
}

// The package's declared size from the stream's first 8 bytes; nullopt where
// it is more than the stream holds or the limit.
std::optional<qint64> package_size(const QByteArray& encrypted, qint64 max_bytes)
{
    if (encrypted.size() < 8) return std::nullopt;
    const quint64 size = quint64(le_u32(encrypted, 0)) | quint64(le_u32(encrypted, 4)) << 32;
    if (size > quint64(encrypted.size() - 8) || size > quint64(max_bytes)) return std::nullopt;
    return qint64(size);
}

// ------------------------------------------------------------------ standard encryption

std::optional<QByteArray> standard(const QByteArray& info, const QByteArray& encrypted, qint64 max_bytes)
{
    if (info.size() < 12) return std::nullopt;
    const std::uint32_t header_size = le_u32(info, 8);
    if (header_size < 32 || header_size > quint64(info.size() - 12)) return std::nullopt;
    const qsizetype h = 12, v = 12 + qsizetype(header_size);
    const std::uint32_t algorithm = le_u32(info, h + 8), hash_algorithm = le_u32(info, h + 12);
    const std::uint32_t bits = le_u32(info, h + 16);
    if ((algorithm != 0x660E && algorithm != 0x660F && algorithm != 0x6610) ||
        (hash_algorithm != 0x8004 && hash_algorithm != 0) || (bits != 128 && bits != 192 && bits != 256))
        return std::nullopt;
    if (info.size() - v < 4 + 16 + 16 + 4 + 32 || le_u32(info, v) != 16) return std::nullopt;
    const QByteArray salt = info.mid(v + 4, 16), verifier = info.mid(v + 20, 16), verifier_hash = info.mid(v + 40, 32);

    const Hash sha1(EVP_sha1());
    if (!sha1.ok()) return std::nullopt;
    QByteArray hn = sha1(salt, password_utf16());
    for (std::uint32_t i = 0; i < 50000; ++i) hn = sha1(le32(i), hn);
    const QByteArray final_hash = sha1(hn, le32(0));
    QByteArray inner(64, char(0x36)), outer(64, char(0x5C));
    for (qsizetype i = 0; i < final_hash.size(); ++i)
        inner[i] = char(inner[i] ^ final_hash[i]), outer[i] = char(outer[i] ^ final_hash[i]);
    const QByteArray key = (sha1(inner) + sha1(outer)).left(bits / 8);

    const EVP_CIPHER* cipher = aes("ECB", key.size());
    const QByteArray plain_verifier = decrypt(cipher, key, {}, verifier);
    const QByteArray plain_hash = decrypt(cipher, key, {}, verifier_hash);
    if (plain_verifier.isEmpty() || plain_hash.left(20) != sha1(plain_verifier)) return std::nullopt;

    const std::optional<qint64> size = package_size(encrypted, max_bytes);
    if (!size) return std::nullopt;
    const qsizetype whole = qsizetype((*size + 15) / 16 * 16);
    if (whole > encrypted.size() - 8) return std::nullopt;
    QByteArray package = decrypt(cipher, key, {}, encrypted.mid(8, whole));
    if (package.size() < *size) return std::nullopt;
    package.truncate(qsizetype(*size));
    return package;
}

// ------------------------------------------------------------------ agile encryption

// The algorithms of a keyData or p:encryptedKey element.
struct Algorithms {
    const EVP_MD* hash = nullptr;
    qsizetype hash_size = 0, block_size = 0, key_bytes = 0, salt_size = 0;
    const EVP_CIPHER* cipher = nullptr;
    QByteArray salt;
};

std::optional<Algorithms> algorithms(const pugi::xml_node& n)
{
    Algorithms a;
    a.hash = digest_named(n.attribute("hashAlgorithm").value());
    a.hash_size = n.attribute("hashSize").as_int();
    a.block_size = n.attribute("blockSize").as_int();
    a.key_bytes = n.attribute("keyBits").as_int() / 8;
    a.salt_size = n.attribute("saltSize").as_int();
    a.salt = QByteArray::fromBase64(n.attribute("saltValue").value());
    if (std::string_view(n.attribute("cipherAlgorithm").value()) != "AES") return std::nullopt;
    a.cipher = aes(n.attribute("cipherChaining").value(), a.key_bytes);
    if (!a.hash || !a.cipher || a.hash_size != EVP_MD_get_size(a.hash) || a.block_size != 16 || a.salt_size < 1 ||
        a.salt.size() != a.salt_size)
        return std::nullopt;
    return a;
}

// An element of the namespace-qualified name local under any prefix.
pugi::xml_node child(const pugi::xml_node& parent, std::string_view local)
{
    for (const pugi::xml_node& c : parent.children()) {
        const std::string_view name = c.name();
        const std::size_t colon = name.find(':');
        if ((colon == std::string_view::npos ? name : name.substr(colon + 1)) == local) return c;
    }
    return {};
}

std::optional<QByteArray> agile(const QByteArray& info, const QByteArray& encrypted, qint64 max_bytes)
{
    if (info.size() < 8) return std::nullopt;
    const QByteArray xml = info.mid(8);
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), std::size_t(xml.size()))) return std::nullopt;
    const pugi::xml_node root = child(doc, "encryption");
    pugi::xml_node password_key;
    for (const pugi::xml_node& e : child(root, "keyEncryptors").children())
        if (std::string_view(e.attribute("uri").value()) ==
            "http://schemas.microsoft.com/office/2006/keyEncryptor/password")
            password_key = child(e, "encryptedKey");
    const std::optional<Algorithms> data = algorithms(child(root, "keyData"));
    const std::optional<Algorithms> key = algorithms(password_key);
    if (!data || !key) return std::nullopt;
    const long long spins = password_key.attribute("spinCount").as_llong(-1);
    if (spins < 0 || spins > kMaxSpinCount) return std::nullopt;

    const Hash hash(key->hash);
    if (!hash.ok()) return std::nullopt;
    QByteArray hn = hash(key->salt, password_utf16());
    for (std::uint32_t i = 0; i < std::uint32_t(spins); ++i) hn = hash(le32(i), hn);
    const auto key_for = [&](const char* block) { return sized(hash(hn, QByteArray(block, 8)), key->key_bytes); };
    const QByteArray iv = sized(key->salt, key->block_size);
    const auto value = [&](const char* attribute, const char* block) {
        return decrypt(key->cipher, key_for(block), iv,
                       QByteArray::fromBase64(password_key.attribute(attribute).value()));
    };
    const QByteArray input = value("encryptedVerifierHashInput", "\xFE\xA7\xD2\x76\x3B\x4B\x9E\x79");
    const QByteArray expected = value("encryptedVerifierHashValue", "\xD7\xAA\x0F\x6D\x30\x61\x34\x4E");
    if (input.size() < key->salt_size || expected.size() < key->hash_size ||
        hash(input.left(key->salt_size)) != expected.left(key->hash_size))
        return std::nullopt;
    const QByteArray secret = value("encryptedKeyValue", "\x14\x6E\x0B\xE7\xAB\xAC\xD0\xD6").left(data->key_bytes);
    if (secret.size() != data->key_bytes) return std::nullopt;

    const std::optional<qint64> size = package_size(encrypted, max_bytes);
    if (!size) return std::nullopt;
    const Hash data_hash(data->hash);
    if (!data_hash.ok()) return std::nullopt;
    QByteArray package;
    package.reserve(qsizetype(*size) + kSegment);
    for (std::uint32_t segment = 0; package.size() < *size; ++segment) {
        const qsizetype at = 8 + qsizetype(segment) * kSegment;
        const QByteArray chunk = encrypted.mid(at, qsizetype(std::min<qint64>(kSegment, encrypted.size() - at)));
        if (chunk.isEmpty() || chunk.size() % data->block_size) return std::nullopt;
        const QByteArray plain =
            decrypt(data->cipher, secret, sized(data_hash(data->salt, le32(segment)), data->block_size), chunk);
        if (plain.size() != chunk.size()) return std::nullopt;
        package += plain;
    }
    package.truncate(qsizetype(*size));
    return package;
}

}  // namespace

std::optional<QByteArray> decrypt_package(const QByteArray& info, const QByteArray& encrypted, qint64 max_bytes)
{
    if (info.size() < 4) return std::nullopt;
    const std::uint32_t version = le_u32(info, 0);
    const std::uint16_t major = version & 0xFFFF, minor = version >> 16;
    if (major == 4 && minor == 4) return agile(info, encrypted, max_bytes);
    if ((major == 3 || major == 4) && minor == 2) return standard(info, encrypted, max_bytes);
    return std::nullopt;
}

}  // namespace workbook_crypto
