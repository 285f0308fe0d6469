#include "platform/sheets/workbook_crypto.h"

#include "platform/package/compound_directory.h"

#include <QFile>

#include <openssl/evp.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace workbook_crypto {

namespace {

constexpr char kPassword[] = "VelvetSweatshop";
constexpr std::uint32_t kMaxSpinCount = 10'000'000;
constexpr qint64 kSegment = 4096;
constexpr qint64 kBlock = 16;
constexpr qint64 kMaxInfoBytes = qint64(1) << 20;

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

struct MdFree {
    void operator()(EVP_MD* m) const { EVP_MD_free(m); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct CipherFree {
    void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Digest = std::shared_ptr<EVP_MD>;
using Cipher = std::shared_ptr<EVP_CIPHER>;

// A digest or a cipher fetched once from the library: one that is named by a
// constant of the library instead is fetched again on every use.
Digest digest_named(std::string_view name)
{
    const char* fetched = name == "SHA1" || name == "SHA-1" ? "SHA1"
                          : name == "SHA256"                ? "SHA256"
                          : name == "SHA384"                ? "SHA384"
                          : name == "SHA512"                ? "SHA512"
                          : name == "MD5"                   ? "MD5"
                                                            : nullptr;
    if (!fetched) return nullptr;
    return Digest(EVP_MD_fetch(nullptr, fetched, nullptr), MdFree());
}

// AES of the key's size, in the chaining named (ECB, CBC, or CFB with an
// 8-bit window).
Cipher aes(std::string_view chaining, qsizetype key_bytes)
{
    const char* mode = chaining == "ECB"               ? "ECB"
                       : chaining == "ChainingModeCBC" ? "CBC"
                       : chaining == "ChainingModeCFB" ? "CFB8"
                                                       : nullptr;
    if (!mode || (key_bytes != 16 && key_bytes != 24 && key_bytes != 32)) return nullptr;
    const std::string name = "AES-" + std::to_string(key_bytes * 8) + "-" + mode;
    return Cipher(EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr), CipherFree());
}

// A hash function that hashes many short inputs on one context.
class Hash {
public:
    explicit Hash(Digest md) : md_(std::move(md)), ctx_(EVP_MD_CTX_new()) {}
    bool ok() const { return md_ && ctx_; }

    QByteArray operator()(const QByteArray& a, const QByteArray& b = {}) const
    {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        if (EVP_DigestInit_ex(ctx_.get(), md_.get(), nullptr) != 1 ||
            EVP_DigestUpdate(ctx_.get(), a.constData(), std::size_t(a.size())) != 1 ||
            EVP_DigestUpdate(ctx_.get(), b.constData(), std::size_t(b.size())) != 1 ||
            EVP_DigestFinal_ex(ctx_.get(), out, &n) != 1)
            return {};
        return QByteArray(reinterpret_cast<const char*>(out), qsizetype(n));
    }

    // h hashed again rounds times, each round's number (4 bytes, little
    // endian) before it; on fixed buffers, as the rounds are many.
    QByteArray spun(QByteArray h, std::uint32_t rounds) const
    {
        unsigned char buf[4 + EVP_MAX_MD_SIZE];
        const std::size_t size = std::size_t(h.size());
        if (size == 0 || size > EVP_MAX_MD_SIZE) return {};
        std::memcpy(buf + 4, h.constData(), size);
        unsigned int n = 0;
        for (std::uint32_t i = 0; i < rounds; ++i) {
            for (int b = 0; b < 4; ++b) buf[b] = static_cast<unsigned char>(i >> (8 * b));
            if (EVP_DigestInit_ex(ctx_.get(), md_.get(), nullptr) != 1 ||
                EVP_DigestUpdate(ctx_.get(), buf, 4 + size) != 1 || EVP_DigestFinal_ex(ctx_.get(), buf + 4, &n) != 1 ||
                n != size)
                return {};
        }
        return QByteArray(reinterpret_cast<const char*>(buf + 4), qsizetype(size));
    }

private:
    Digest md_;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx_;
};

// n bytes (a whole number of blocks) at from decrypted into to, without
// padding, on ctx; false where it fails.
bool decrypt_on(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, const QByteArray& key, const QByteArray& iv,
                const char* from, qint64 n, char* to)
{
    int got = 0, tail = 0;
    if (!ctx || !cipher ||
        EVP_DecryptInit_ex(ctx, cipher, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                           iv.isEmpty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.constData())) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    if (EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(to), &got, reinterpret_cast<const unsigned char*>(from),
                          int(n)) != 1 ||
        EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(to) + got, &tail) != 1)
        return false;
    return got + tail == n;
}

// data (a whole number of blocks) decrypted; empty where it fails.
QByteArray decrypt(const Cipher& cipher, const QByteArray& key, const QByteArray& iv, const QByteArray& data)
{
    if (data.isEmpty() || data.size() % kBlock) return {};
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    QByteArray out(data.size(), '\0');
    if (!decrypt_on(ctx.get(), cipher.get(), key, iv, data.constData(), data.size(), out.data())) return {};
    return out;
}

// b cut or padded (with 0x36, as the format pads) to size bytes.
QByteArray sized(QByteArray b, qsizetype size)
{
    if (b.size() > size) b.truncate(size);
    while (b.size() < size) b += char(0x36);
    return b;
}

// What a key's derivation found.
struct Derived {
    std::shared_ptr<const Key> key;
    Refusal refusal = Refusal::None;
    QString what;
};

Derived damaged(const QString& what)
{
    return {nullptr, Refusal::Damaged, what};
}

Derived locked()
{
    return {nullptr, Refusal::Password, QString()};
}

const QString kCutInfo = QStringLiteral("加密信息不完整");

// AES keys are of 128, 192 or 256 bits: any other size the format forbids.
bool aes_key_bits(long long bits)
{
    return bits == 128 || bits == 192 || bits == 256;
}

QString wrong_key_bits(long long bits)
{
    return QStringLiteral("加密信息所记的密钥长度%1位不是AES的128、192或256位").arg(bits);
}

}  // namespace

// The key of a package and how its segments are decrypted: in the agile form
// each segment in the chaining named, from an IV of its own; in the standard
// one every block alone (ECB).
struct Key {
    Cipher cipher;
    QByteArray secret;
    Digest iv_hash;  // agile: the hash of the IVs; none for the standard form
    QByteArray salt;
};

namespace {

// ------------------------------------------------------------------ standard encryption

Derived standard(const QByteArray& info)
{
    if (info.size() < 12) return damaged(kCutInfo);
    const std::uint32_t header_size = le_u32(info, 8);
    if (header_size < 32 || header_size > quint64(info.size() - 12)) return damaged(kCutInfo);
    const qsizetype h = 12, v = 12 + qsizetype(header_size);
    const std::uint32_t algorithm = le_u32(info, h + 8), hash_algorithm = le_u32(info, h + 12);
    const std::uint32_t bits = le_u32(info, h + 16);
    if ((algorithm != 0x660E && algorithm != 0x660F && algorithm != 0x6610) ||
        (hash_algorithm != 0x8004 && hash_algorithm != 0))
        return locked();
    if (!aes_key_bits(bits)) return damaged(wrong_key_bits(bits));
    if (info.size() - v < 4 + 16 + 16 + 4 + 32) return damaged(kCutInfo);
    if (le_u32(info, v) != 16) return damaged(QStringLiteral("加密信息的参数不一致"));
    if (const std::uint32_t hash_size = le_u32(info, v + 36); hash_size != 20)
        return damaged(QStringLiteral("加密信息所记的校验值散列长度%1字节与SHA-1的20字节不符").arg(hash_size));
    const QByteArray salt = info.mid(v + 4, 16), verifier = info.mid(v + 20, 16), verifier_hash = info.mid(v + 40, 32);

    const Hash sha1(digest_named("SHA1"));
    if (!sha1.ok()) return locked();
    const QByteArray hn = sha1.spun(sha1(salt, password_utf16()), 50000);
    if (hn.isEmpty()) return locked();
    const QByteArray final_hash = sha1(hn, le32(0));
    QByteArray inner(64, char(0x36)), outer(64, char(0x5C));
    for (qsizetype i = 0; i < final_hash.size(); ++i)
        inner[i] = char(inner[i] ^ final_hash[i]), outer[i] = char(outer[i] ^ final_hash[i]);
    const QByteArray key = (sha1(inner) + sha1(outer)).left(bits / 8);

    const Cipher cipher = aes("ECB", key.size());
    const QByteArray plain_verifier = decrypt(cipher, key, {}, verifier);
    const QByteArray plain_hash = decrypt(cipher, key, {}, verifier_hash);
    if (plain_verifier.isEmpty() || plain_hash.left(20) != sha1(plain_verifier)) return locked();
    auto k = std::make_shared<Key>();
    k->cipher = cipher;
    k->secret = key;
    return {std::move(k), Refusal::None, QString()};
}

// ------------------------------------------------------------------ agile encryption

// The algorithms of a keyData or p:encryptedKey element: nullopt for a
// cipher or hash the program does not decrypt, and with damage set where the
// element holds what the format forbids or contradicts itself.
struct Algorithms {
    Digest hash;
    qsizetype hash_size = 0, block_size = 0, key_bytes = 0, salt_size = 0;
    Cipher cipher;
    QByteArray salt;
};

std::optional<Algorithms> algorithms(const pugi::xml_node& n, QString& damage)
{
    Algorithms a;
    a.hash = digest_named(n.attribute("hashAlgorithm").value());
    a.hash_size = n.attribute("hashSize").as_int();
    a.block_size = n.attribute("blockSize").as_int();
    const long long bits = n.attribute("keyBits").as_llong();
    a.key_bytes = qsizetype(bits / 8);
    a.salt_size = n.attribute("saltSize").as_int();
    a.salt = QByteArray::fromBase64(n.attribute("saltValue").value());
    if (std::string_view(n.attribute("cipherAlgorithm").value()) != "AES") return std::nullopt;
    if (!aes_key_bits(bits)) {
        if (damage.isEmpty()) damage = wrong_key_bits(bits);
        return std::nullopt;
    }
    a.cipher = aes(n.attribute("cipherChaining").value(), a.key_bytes);
    if (!a.hash || !a.cipher) return std::nullopt;
    if (a.hash_size != EVP_MD_get_size(a.hash.get()) || a.block_size != kBlock || a.salt_size < 1 ||
        a.salt.size() != a.salt_size) {
        if (damage.isEmpty()) damage = QStringLiteral("加密信息的参数不一致");
        return std::nullopt;
    }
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

// The count of rounds as written: an unsigned whole number in decimal, with
// the blanks XML allows around it; nullopt for anything else. A count past
// what 64 bits hold reads as the largest they do (the cap refuses it).
std::optional<std::uint64_t> whole_number(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = std::uint64_t(c - '0');
        n = n > (UINT64_MAX - digit) / 10 ? UINT64_MAX : n * 10 + digit;
    }
    return n;
}

const char kPasswordEncryptor[] = "http://schemas.microsoft.com/office/2006/keyEncryptor/password";

Derived agile(const QByteArray& info)
{
    if (info.size() < 8) return damaged(kCutInfo);
    const QByteArray xml = info.mid(8);
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), std::size_t(xml.size())))
        return damaged(QStringLiteral("加密信息不是格式正确的XML"));
    const pugi::xml_node root = child(doc, "encryption");
    if (!root) return damaged(QStringLiteral("加密信息中没有加密说明"));
    const pugi::xml_node key_data = child(root, "keyData");
    if (!key_data) return damaged(QStringLiteral("加密信息中没有包的密钥参数"));
    // The package's key encrypted by each way of opening it: a password, or
    // a certificate (which the program cannot use: told as a password).
    const pugi::xml_node encryptors = child(root, "keyEncryptors");
    bool any_encryptor = false;
    pugi::xml_node password_key;
    for (const pugi::xml_node& e : encryptors.children()) {
        const std::string_view name = e.name();
        const std::size_t colon = name.find(':');
        if ((colon == std::string_view::npos ? name : name.substr(colon + 1)) != "keyEncryptor") continue;
        if (std::string_view(e.attribute("uri").value()) != kPasswordEncryptor) {
            any_encryptor = true;
        } else if (const pugi::xml_node k = child(e, "encryptedKey")) {
            any_encryptor = true;
            password_key = k;
        }
    }
    if (!any_encryptor) return damaged(QStringLiteral("加密信息中没有用密码加密的密钥"));
    QString damage;
    const std::optional<Algorithms> data = algorithms(key_data, damage);
    const std::optional<Algorithms> key = password_key ? algorithms(password_key, damage) : std::nullopt;
    if (!damage.isEmpty()) return damaged(damage);
    if (!data || !key) return locked();
    // The format allows 0 to 10,000,000 rounds, written as a whole number.
    const pugi::xml_attribute spin_count = password_key.attribute("spinCount");
    if (!spin_count) return damaged(QStringLiteral("加密信息没有记散列次数"));
    const std::optional<std::uint64_t> spins = whole_number(spin_count.value());
    if (!spins)
        return damaged(QStringLiteral("加密信息所记的散列次数“%1”不是整数").arg(QString::fromUtf8(spin_count.value())));
    if (*spins > kMaxSpinCount)
        return damaged(QStringLiteral("加密信息所记的散列次数%1不在0到%2之间")
                           .arg(QString::fromUtf8(spin_count.value()).trimmed())
                           .arg(kMaxSpinCount));

    // The digest is fetched once for every round.
    const Hash hash(key->hash);
    if (!hash.ok()) return locked();
    const QByteArray hn = hash.spun(hash(key->salt, password_utf16()), std::uint32_t(*spins));
    if (hn.isEmpty()) return locked();
    const auto key_for = [&](const char* block) { return sized(hash(hn, QByteArray(block, 8)), key->key_bytes); };
    const QByteArray iv = sized(key->salt, key->block_size);
    const auto value = [&](const char* attribute, const char* block) {
        return decrypt(key->cipher, key_for(block), iv,
                       QByteArray::fromBase64(password_key.attribute(attribute).value()));
    };
    // How long each value is does not hang on the password: a value shorter
    // than what it holds is damage, a verifier that does not match another
    // password.
    const QByteArray input = value("encryptedVerifierHashInput", "\xFE\xA7\xD2\x76\x3B\x4B\x9E\x79");
    const QByteArray expected = value("encryptedVerifierHashValue", "\xD7\xAA\x0F\x6D\x30\x61\x34\x4E");
    if (input.size() < key->salt_size) return damaged(QStringLiteral("加密信息中的校验值短于其盐值"));
    if (expected.size() < key->hash_size) return damaged(QStringLiteral("加密信息中的校验值散列短于其散列长度"));
    if (hash(input.left(key->salt_size)) != expected.left(key->hash_size)) return locked();
    const QByteArray secret = value("encryptedKeyValue", "\x14\x6E\x0B\xE7\xAB\xAC\xD0\xD6").left(data->key_bytes);
    if (secret.size() != data->key_bytes) return damaged(QStringLiteral("加密信息中的密钥短于其长度"));

    auto k = std::make_shared<Key>();
    k->cipher = data->cipher;
    k->secret = secret;
    k->iv_hash = data->hash;
    k->salt = data->salt;
    return {std::move(k), Refusal::None, QString()};
}

Derived derive(const QByteArray& info)
{
    if (info.size() < 4) return damaged(kCutInfo);
    const std::uint32_t version = le_u32(info, 0);
    const std::uint16_t major = version & 0xFFFF, minor = version >> 16;
    if (major == 4 && minor == 4) return agile(info);
    if ((major == 3 || major == 4) && minor == 2) return standard(info);
    return damaged(QStringLiteral("加密信息的版本%1.%2无法识别").arg(major).arg(minor));
}

// The package decrypted segment by segment as it is read, the last segment
// read kept for the next read, which mostly goes on inside it.
class Decrypting : public package::Source {
public:
    Decrypting(std::unique_ptr<compound_directory::Stream> stream, std::shared_ptr<const Key> key, qint64 size)
        : stream_(std::move(stream)), key_(std::move(key)), size_(size), ctx_(EVP_CIPHER_CTX_new())
    {
        if (key_->iv_hash) iv_hash_.emplace(key_->iv_hash);
    }

    qint64 size() const override { return size_; }

    bool read(qint64 at, char* to, qint64 n) override
    {
        if (at < 0 || n < 0 || at > size_ || n > size_ - at) return false;
        while (n > 0) {
            const qint64 segment = at / kSegment;
            if (segment != held_ && !decrypt_segment(segment)) return false;
            const qint64 in = at - segment * kSegment, take = std::min<qint64>(n, plain_.size() - in);
            if (take <= 0) return false;
            std::memcpy(to, plain_.constData() + in, std::size_t(take));
            at += take, to += take, n -= take;
        }
        return true;
    }

private:
    // The IV of a segment: agile packages hash it from the salt and the
    // segment's number; the standard form has none.
    QByteArray iv(std::uint32_t segment) const
    {
        return iv_hash_ ? sized((*iv_hash_)(key_->salt, le32(segment)), kBlock) : QByteArray();
    }

    bool decrypt_segment(qint64 segment)
    {
        held_ = -1;
        const qint64 start = segment * kSegment;
        const qint64 bytes = std::min<qint64>(kSegment, (size_ - start + kBlock - 1) / kBlock * kBlock);
        encrypted_.resize(qsizetype(bytes));
        plain_.resize(qsizetype(bytes));
        if (!stream_->read(8 + start, encrypted_.data(), bytes) ||
            !decrypt_on(ctx_.get(), key_->cipher.get(), key_->secret, iv(std::uint32_t(segment)),
                        encrypted_.constData(), bytes, plain_.data()))
            return false;
        held_ = segment;
        return true;
    }

    std::unique_ptr<compound_directory::Stream> stream_;
    std::shared_ptr<const Key> key_;
    qint64 size_;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx_;
    std::optional<Hash> iv_hash_;  // one hash context for every segment's IV
    qint64 held_ = -1;             // the segment plain_ holds
    QByteArray encrypted_, plain_;
};

}  // namespace

std::shared_ptr<const Key> Keys::find(const QByteArray& info) const
{
    if (!key_ || info != info_) return nullptr;
    ++reused_;
    return key_;
}

void Keys::keep(const QByteArray& info, std::shared_ptr<const Key> key)
{
    info_ = info;
    key_ = std::move(key);
    ++derived_;
}

Held held_by(const QString& path)
{
    using compound_directory::Cut;
    const QString package_stream = QStringLiteral("EncryptedPackage");
    Cut cut = Cut::None;
    const std::optional<std::vector<QString>> names = compound_directory::entry_names(path, &cut);
    if (cut != Cut::None) return {Holding::Cut, compound_directory::cut_text(cut)};
    if (names) {
        if (compound_directory::holds(*names, package_stream)) return {Holding::Encrypted, QString()};
        if (compound_directory::holds(*names, QStringLiteral("Workbook")) ||
            compound_directory::holds(*names, QStringLiteral("Book")))
            return {Holding::Xls, QString()};
        // How the package was encrypted, without the package.
        if (compound_directory::holds(*names, QStringLiteral("EncryptionInfo")) ||
            compound_directory::holds(*names, QString(QChar(6)) + QStringLiteral("DataSpaces")))
            return {Holding::Damaged, QStringLiteral("加密的工作簿已损坏（复合文档中没有加密的包）")};
        return {Holding::Xls, QString()};
    }
    // A directory that cannot be read: an encrypted package where the start
    // of the file names its stream (unlock tells what is damaged), else a
    // damaged compound file, whatever it held.
    QFile f(path);
    const QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(qint64(1) << 20) : QByteArray();
    QByteArray utf16;
    for (const char ch : package_stream.toLatin1()) utf16 += ch, utf16 += '\0';
    if (head.contains(utf16)) return {Holding::Encrypted, QString()};
    return {Holding::Damaged, QStringLiteral("文件已损坏（复合文档的目录已损坏）")};
}

Unlocked unlock(const QString& path, Keys* keys)
{
    const auto refused = [](Refusal why, const QString& what = QString()) { return Unlocked{nullptr, why, what}; };
    using compound_directory::Cut;
    Cut info_cut = Cut::None, package_cut = Cut::None;
    const std::optional<QByteArray> info =
        compound_directory::stream(path, QStringLiteral("EncryptionInfo"), kMaxInfoBytes, &info_cut);
    std::unique_ptr<compound_directory::Stream> encrypted =
        compound_directory::Stream::open(path, QStringLiteral("EncryptedPackage"), &package_cut);
    if (!info && info_cut != Cut::None) return refused(Refusal::Cut, compound_directory::cut_text(info_cut));
    if (!encrypted && package_cut != Cut::None) return refused(Refusal::Cut, compound_directory::cut_text(package_cut));
    if (!info || !encrypted) return refused(Refusal::Damaged, QStringLiteral("复合文档中的加密数据无法读取"));

    // The package's declared size from the stream's first 8 bytes: the
    // stream holds it in whole blocks.
    QByteArray head(8, '\0');
    if (encrypted->size() < 8 || !encrypted->read(0, head.data(), 8))
        return refused(Refusal::Damaged, QStringLiteral("加密的数据流不完整"));
    const quint64 size = quint64(le_u32(head, 0)) | quint64(le_u32(head, 4)) << 32;
    const quint64 room = quint64(encrypted->size() - 8);
    if (size > room)
        return refused(Refusal::Damaged, QStringLiteral("所记的包大小%1字节超出其数据流的%2字节").arg(size).arg(room));

    std::shared_ptr<const Key> key = keys ? keys->find(*info) : nullptr;
    if (!key) {
        Derived d = derive(*info);
        if (!d.key) return refused(d.refusal, d.what);
        key = d.key;
        if (keys) keys->keep(*info, key);
    }
    // Whole blocks are those of the cipher, known once the key is: the
    // format allows ciphers of 8-byte blocks beside AES, and a package in
    // one of them is refused above as one the program does not decrypt.
    if (const quint64 blocks = (size + kBlock - 1) / kBlock * kBlock; blocks > room)
        return refused(
            Refusal::Damaged,
            QStringLiteral("所记的包大小%1字节补足整块为%2字节，超出其数据流的%3字节").arg(size).arg(blocks).arg(room));
    return {std::make_unique<Decrypting>(std::move(encrypted), std::move(key), qint64(size)), Refusal::None, QString()};
}

}  // namespace workbook_crypto
