/*
 * Hashes, checks and draws passwords with libsodium, which ready() initialises on first use. An
 * empty password never reaches the library: it is stored and compared as the marker kNoInput.
 */
#include "data/password_hash.h"

#include <sodium.h>

namespace password {

namespace {
bool ready()
{
    // sodium_init gives 1 when the library was already initialised, so only a negative result is a
    // failure.
    static const bool ok = sodium_init() >= 0;
    return ok;
}
}  // namespace

QString password_hash(const QString& password)
{
    if (password.isEmpty()) return kNoInput;
    if (!ready()) return QString();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), pw.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool password_verify(const QString& password, const QString& stored)
{
    if (password.isEmpty()) return stored == kNoInput;
    if (!ready() || stored.isEmpty() || stored == kNoInput) return false;
    const QByteArray pw = password.toUtf8();
    const QByteArray st = stored.toLatin1();
    // The text must leave room in the zeroed buffer for at least one closing zero, which the
    // verify call needs.
    if (st.size() >= crypto_pwhash_STRBYTES) return false;
    char buf[crypto_pwhash_STRBYTES] = {};
    memcpy(buf, st.constData(), st.size());
    return crypto_pwhash_str_verify(buf, pw.constData(), pw.size()) == 0;
}

QString random_password(int length)
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    if (!ready()) return QString();
    QString out;
    // sizeof counts the literal's closing zero, hence the minus 1; randombytes_uniform draws below
    // that bound without modulo bias.
    for (int i = 0; i < length; ++i) out += QLatin1Char(alphabet[randombytes_uniform(sizeof alphabet - 1)]);
    return out;
}

}  // namespace password
