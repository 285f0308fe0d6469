// An .xlsx package encrypted as Excel saves it with a password: a compound
// file whose EncryptionInfo stream (in the mini stream) tells how, and whose
// EncryptedPackage stream (in whole sectors) holds the package's size and
// its bytes encrypted. Agile encryption as Excel 2010 and later write it
// (AES-256 in CBC, SHA-512, 100,000 rounds, the package in 4096-byte
// segments), or the standard encryption of Excel 2007 (AES-128 in ECB,
// SHA-1, 50,000 rounds).
#pragma once

#include "support/xls_fixture.h"

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace package_encryption {

enum class Scheme { Agile, Standard };

inline QByteArray le32(quint32 v)
{
    QByteArray b;
    xls_fixture::put32(b, v);
    return b;
}

inline QByteArray digest(const EVP_MD* md, const QByteArray& a, const QByteArray& b = {})
{
    QByteArray out(EVP_MAX_MD_SIZE, '\0');
    unsigned int n = 0;
    EVP_MD_CTX* c = EVP_MD_CTX_new();
    EVP_DigestInit_ex(c, md, nullptr);
    EVP_DigestUpdate(c, a.constData(), std::size_t(a.size()));
    EVP_DigestUpdate(c, b.constData(), std::size_t(b.size()));
    EVP_DigestFinal_ex(c, reinterpret_cast<unsigned char*>(out.data()), &n);
    EVP_MD_CTX_free(c);
    out.truncate(qsizetype(n));
    return out;
}

// data, zero-padded to whole blocks, encrypted without further padding.
inline QByteArray aes(const EVP_CIPHER* cipher, const QByteArray& key, const QByteArray& iv, QByteArray data)
{
    while (data.size() % 16) data += '\0';
    QByteArray out(data.size() + 32, '\0');
    int n = 0, tail = 0;
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(c, cipher, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                       iv.isEmpty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.constData()));
    EVP_CIPHER_CTX_set_padding(c, 0);
    EVP_EncryptUpdate(c, reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    EVP_EncryptFinal_ex(c, reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
    EVP_CIPHER_CTX_free(c);
    out.truncate(n + tail);
    return out;
}

inline QByteArray utf16(const QString& password)
{
    QByteArray b;
    for (QChar c : password) xls_fixture::put16(b, c.unicode());
    return b;
}

// The hash of the salt and the password, hashed again with each round's
// number before it.
inline QByteArray spun(const EVP_MD* md, const QByteArray& salt, const QString& password, quint32 rounds)
{
    QByteArray h = digest(md, salt, utf16(password));
    for (quint32 i = 0; i < rounds; ++i) h = digest(md, le32(i), h);
    return h;
}

struct Encrypted {
    QByteArray info, package;
};

inline Encrypted agile(const QByteArray& package, const QString& password)
{
    const EVP_MD* md = EVP_sha512();
    const QByteArray key_salt = QByteArray::fromHex("a1a2a3a4a5a6a7a8a9aaabacadaeafb0");
    const QByteArray data_salt = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");
    const QByteArray secret = QByteArray::fromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    const QByteArray verifier = QByteArray::fromHex("f0e0d0c0b0a090807060504030201000");
    const QByteArray h = spun(md, key_salt, password, 100000);
    const auto key = [&](const char* block) { return digest(md, h, QByteArray::fromHex(block)).left(32); };
    const QByteArray hash_input = aes(EVP_aes_256_cbc(), key("fea7d2763b4b9e79"), key_salt, verifier);
    const QByteArray hash_value = aes(EVP_aes_256_cbc(), key("d7aa0f6d3061344e"), key_salt, digest(md, verifier));
    const QByteArray key_value = aes(EVP_aes_256_cbc(), key("146e0be7abacd0d6"), key_salt, secret);

    QByteArray out;
    xls_fixture::put32(out, quint32(package.size()));
    xls_fixture::put32(out, 0);
    for (qsizetype at = 0, segment = 0; at < package.size(); at += 4096, ++segment)
        out += aes(EVP_aes_256_cbc(), secret, digest(md, data_salt, le32(quint32(segment))).left(16),
                   package.mid(at, 4096));

    // The data integrity: an HMAC of the whole stream, its key and value
    // encrypted with the package's key.
    const QByteArray hmac_key = digest(md, QByteArray("hmac key"));
    QByteArray hmac(EVP_MAX_MD_SIZE, '\0');
    unsigned int hmac_size = 0;
    HMAC(md, hmac_key.constData(), int(hmac_key.size()), reinterpret_cast<const unsigned char*>(out.constData()),
         std::size_t(out.size()), reinterpret_cast<unsigned char*>(hmac.data()), &hmac_size);
    hmac.truncate(qsizetype(hmac_size));
    const auto integrity = [&](const char* block, const QByteArray& value) {
        return aes(EVP_aes_256_cbc(), secret, digest(md, data_salt, QByteArray::fromHex(block)).left(16), value)
            .toBase64();
    };
    const auto algorithms = [](const QByteArray& salt) {
        return QByteArray(R"(saltSize="16" blockSize="16" keyBits="256" hashSize="64" cipherAlgorithm="AES" )"
                          R"(cipherChaining="ChainingModeCBC" hashAlgorithm="SHA512" saltValue=")") +
               salt.toBase64() + '"';
    };
    QByteArray info;
    xls_fixture::put16(info, 4);
    xls_fixture::put16(info, 4);
    xls_fixture::put32(info, 0x40);
    info += R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
            "\r\n"
            R"(<encryption xmlns="http://schemas.microsoft.com/office/2006/encryption" )"
            R"(xmlns:p="http://schemas.microsoft.com/office/2006/keyEncryptor/password">)"
            "<keyData " +
            algorithms(data_salt) + "/>" + R"(<dataIntegrity encryptedHmacKey=")" +
            integrity("5fb2ad010cb9e1f6", hmac_key) + R"(" encryptedHmacValue=")" +
            integrity("a0677f02b22c8433", hmac) +
            R"("/>)"
            R"(<keyEncryptors><keyEncryptor uri="http://schemas.microsoft.com/office/2006/keyEncryptor/password">)"
            R"(<p:encryptedKey spinCount="100000" )" +
            algorithms(key_salt) + R"( encryptedVerifierHashInput=")" + hash_input.toBase64() +
            R"(" encryptedVerifierHashValue=")" + hash_value.toBase64() + R"(" encryptedKeyValue=")" +
            key_value.toBase64() + R"("/></keyEncryptor></keyEncryptors></encryption>)";
    return {info, out};
}

inline Encrypted standard(const QByteArray& package, const QString& password)
{
    const EVP_MD* md = EVP_sha1();
    const QByteArray salt = QByteArray::fromHex("5a5b5c5d5e5f60616263646566676869");
    const QByteArray verifier = QByteArray::fromHex("00102030405060708090a0b0c0d0e0f0");
    const QByteArray h = digest(md, spun(md, salt, password, 50000), le32(0));
    // A key of 128 bits: the first bytes of the hash of 64 bytes of 0x36
    // with the hash XORed over them.
    QByteArray inner(64, char(0x36));
    for (int i = 0; i < h.size(); ++i) inner[i] = char(inner[i] ^ h[i]);
    const QByteArray key = digest(md, inner).left(16);

    QByteArray header;
    for (quint32 v : {0x24u, 0u, 0x660Eu, 0x8004u, 128u, 0x18u, 0u, 0u}) xls_fixture::put32(header, v);
    header += utf16(QStringLiteral("Microsoft Enhanced RSA and AES Cryptographic Provider")) + QByteArray(2, '\0');
    QByteArray info;
    xls_fixture::put16(info, 4);
    xls_fixture::put16(info, 2);
    xls_fixture::put32(info, 0x24);
    xls_fixture::put32(info, quint32(header.size()));
    info += header;
    xls_fixture::put32(info, 16);
    info += salt + aes(EVP_aes_128_ecb(), key, {}, verifier);
    xls_fixture::put32(info, 20);
    info += aes(EVP_aes_128_ecb(), key, {}, digest(md, verifier));

    QByteArray out;
    xls_fixture::put32(out, quint32(package.size()));
    xls_fixture::put32(out, 0);
    return {info, out + aes(EVP_aes_128_ecb(), key, {}, package)};
}

// The compound file holding the two streams.
inline QByteArray compound(const Encrypted& e)
{
    xls_fixture::Tweaks t;
    t.name = QStringLiteral("EncryptionInfo");
    t.pad_to = 0;
    t.beside = QStringList{QStringLiteral("EncryptedPackage")};
    t.beside_bytes = QList<QByteArray>{e.package};
    return xls_fixture::compound(e.info, t);
}

inline Encrypted encrypt(const QByteArray& package, Scheme scheme, const QString& password)
{
    return scheme == Scheme::Agile ? agile(package, password) : standard(package, password);
}

// The compound file holding package encrypted with password; the agile
// form's info may claim another count of rounds than it was hashed with.
inline QByteArray encrypted(const QByteArray& package, Scheme scheme, const QString& password,
                            const QByteArray& claimed_rounds = "100000")
{
    Encrypted e = encrypt(package, scheme, password);
    e.info.replace(R"(spinCount="100000")", R"(spinCount=")" + claimed_rounds + '"');
    return compound(e);
}

}  // namespace package_encryption
