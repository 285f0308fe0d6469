// A Workbook stream of xls_fixture encrypted as Excel encrypts it: a FILEPASS
// record after the first BOF (the sheets' places in BOUNDSHEET moved past
// it), then every record after it encrypted with the password by one of the
// format's schemes (RC4 of Office 97, RC4 through CryptoAPI with a key of 128
// or 40 bits, XOR obfuscation), the record headers and the records the format
// keeps plain as they were.
#pragma once

#include "platform/sheets/biff_crypto.h"
#include "support/xls_fixture.h"

#include <QByteArray>

#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/md5.h>
#include <openssl/rc4.h>
#include <openssl/sha.h>

namespace xls_encryption {

enum class Scheme { Rc4, CryptoApi, CryptoApi40, Xor };

inline QByteArray bytes_of(const std::string& s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// RC4 with key over data, from the key stream's start.
inline QByteArray rc4(const std::string& key, const QByteArray& data)
{
    RC4_KEY k;
    RC4_set_key(&k, int(key.size()), reinterpret_cast<const unsigned char*>(key.data()));
    QByteArray out(data.size(), '\0');
    RC4(&k, std::size_t(data.size()), reinterpret_cast<const unsigned char*>(data.constData()),
        reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

class Encrypter {
public:
    Encrypter(Scheme scheme, const std::string& password, int biff)
        : scheme_(scheme), password_(password), biff_(biff)
    {
    }

    QByteArray filepass() const
    {
        using xls_fixture::put16;
        using xls_fixture::put32;
        QByteArray b;
        if (scheme_ == Scheme::Xor) {
            if (biff_ == 8) put16(b, 0);
            put16(b, biff_crypto::xor_key(password_));
            put16(b, biff_crypto::xor_verifier(password_));
            return b;
        }
        put16(b, 1);
        const QByteArray verifier("0123456789abcdef");
        if (scheme_ == Scheme::Rc4) {
            put16(b, 1);
            put16(b, 1);
            unsigned char hash[MD5_DIGEST_LENGTH];
            MD5(reinterpret_cast<const unsigned char*>(verifier.constData()), 16, hash);
            return b + bytes_of(salt_) +
                   rc4(key(0), verifier + QByteArray(reinterpret_cast<const char*>(hash), sizeof hash));
        }
        put16(b, 4);
        put16(b, 2);
        put32(b, 0x04);  // fCryptoAPI
        QByteArray header;
        put32(header, 0x04);
        put32(header, 0);
        put32(header, 0x6801);  // RC4
        put32(header, 0x8004);  // SHA-1
        put32(header, scheme_ == Scheme::CryptoApi40 ? 40 : 128);
        put32(header, 1);
        put32(header, 0);
        put32(header, 0);
        for (QChar c : QStringLiteral("Microsoft Enhanced Cryptographic Provider v1.0")) put16(header, c.unicode());
        put16(header, 0);
        put32(b, quint32(header.size()));
        b += header;
        put32(b, 16);
        b += bytes_of(salt_);
        unsigned char hash[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const unsigned char*>(verifier.constData()), 16, hash);
        const QByteArray encrypted =
            rc4(key(0), verifier + QByteArray(reinterpret_cast<const char*>(hash), sizeof hash));
        b += encrypted.left(16);
        put32(b, 20);
        return b + encrypted.mid(16);
    }

    // The bytes of a record whose bytes begin at body and number length,
    // encrypted at their place in the stream.
    void encrypt(QByteArray& st, qsizetype body, qsizetype length, qsizetype from) const
    {
        const auto array = biff_crypto::xor_array(password_);
        std::uint32_t current = 0xFFFFFFFFu;
        QByteArray stream;
        for (qsizetype i = body + from; i < body + length; ++i) {
            const auto b = static_cast<unsigned char>(st[i]);
            if (scheme_ == Scheme::Xor) {
                const auto rotated = static_cast<unsigned char>((b << 5) | (b >> 3));
                st[i] = char(rotated ^ array[std::size_t(i + length) % 16]);
                continue;
            }
            if (std::uint32_t(i / 1024) != current) {
                current = std::uint32_t(i / 1024);
                stream = rc4(key(current), QByteArray(1024, '\0'));
            }
            st[i] = char(b ^ static_cast<unsigned char>(stream[i % 1024]));
        }
    }

private:
    std::string key(std::uint32_t block) const
    {
        if (scheme_ == Scheme::Rc4) return biff_crypto::rc4_key(password_, salt_, block);
        return biff_crypto::rc4_cryptoapi_key(password_, salt_, scheme_ == Scheme::CryptoApi40 ? 5 : 16, block);
    }

    Scheme scheme_;
    std::string password_;
    int biff_;
    std::string salt_ = std::string("\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xF0\x01", 16);
};

// The stream plain (as Book::stream writes it), encrypted.
inline QByteArray encrypt(const QByteArray& plain, Scheme scheme,
                          const std::string& password = std::string(biff_crypto::kDefaultPassword), int biff = 8)
{
    const auto u16 = [](const QByteArray& b, qsizetype at) {
        return quint16(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
    };
    const Encrypter e(scheme, password, biff);
    const QByteArray filepass = xls_fixture::record(0x002F, e.filepass());
    const qsizetype bof_end = 4 + u16(plain, 2);
    QByteArray st = plain.left(bof_end) + filepass + plain.mid(bof_end);
    for (qsizetype pos = bof_end + filepass.size(); pos + 4 <= st.size();) {
        const quint16 type = u16(st, pos), length = u16(st, pos + 2);
        if (type == 0x0085) {
            const quint32 at = quint32(u16(st, pos + 4)) | quint32(u16(st, pos + 6)) << 16;
            xls_fixture::set32(st, int(pos + 4), at + quint32(filepass.size()));
        }
        if (!biff_crypto::stays_plain(type)) e.encrypt(st, pos + 4, length, qsizetype(biff_crypto::plain_bytes(type)));
        pos += 4 + length;
    }
    return st;
}

}  // namespace xls_encryption

#pragma GCC diagnostic pop
