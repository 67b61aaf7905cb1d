/*
 * Hashes and verifies passwords with libsodium's crypto_pwhash string functions, initialising the
 * library once. Any stored value not starting with "$argon2" counts as legacy plain text.
 */
#include "session/PasswordHash.h"

#include <QByteArray>

#include <sodium.h>

namespace PasswordHash {
namespace {
bool ready()
{
    // A function-local static runs sodium_init once. If it fails, hash returns empty and verify
    // rejects every hash string.
    static const bool ok = sodium_init() >= 0;
    return ok;
}
}  // namespace

QString hash(const QString &password)
{
    if (!ready())
        return QString();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

bool verify(const QString &stored, const QString &password)
{
    if (!isHash(stored))
        return stored == password;
    if (!ready())
        return false;
    const QByteArray hashed = stored.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(hashed.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

}  // namespace PasswordHash
