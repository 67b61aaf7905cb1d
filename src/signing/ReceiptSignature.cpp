/*
 * Signs and checks receipt claims with Ed25519 keys from libsodium. Each desk's 64-byte secret key
 * lies base64-encoded in SigningKey.key in the Data folder, readable by its owner only, and its
 * public key is registered through the audit trail and read back from tb_SigningKey. sign() turns
 * a claim into the dotted text "QH1.number.day.cents.keyid.signature", and parse(), check() and
 * verify() take such a text apart, try the known public keys on it and compare the claim with the
 * stored receipt. sodiumReady() must have succeeded before any libsodium call, and ensureKey()
 * must have made the key file before signing can give anything but an empty text.
 */
#include "signing/ReceiptSignature.h"

#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "money/Money.h"
#include "schema/DataFolder.h"
#include "settings/AppPaths.h"
#include "settings/Settings.h"
#include "text/LanguageFiles.h"
#include "text/LanguageText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <sodium.h>

#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace ReceiptSignature {
namespace {

// First field of every signed text; parse() refuses any text whose first field differs.
constexpr char Prefix[] = "QH1";
// Base64url never produces '.', and the trailing '=' are left off, so a key id or signature never
// adds a field to the dot-separated text. A 64-byte signature becomes 86 characters.
constexpr auto Base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The function-local static runs sodium_init() once per process, and every later call returns the
// cached result.
bool sodiumReady()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// The secret key of the key file: 64 bytes, or empty when the file is missing or damaged.
QByteArray readSecretKey()
{
    QFile file(keyFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // trimmed() drops the line end createKeyFile() writes after the base64 text.
    const QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
    // A file of any other length after decoding counts as damaged, so callers see the same empty
    // result as for a missing file.
    return key.size() == crypto_sign_SECRETKEYBYTES ? key : QByteArray();
}

// Writes a new key pair beside the final name with owner-only rights from the start, then
// renames it into place, so no other process ever sees a half-written key file.
bool createKeyFile(QString *error)
{
    const QString target = keyFile();
    const QString temporary = target + u".new"_s;
    // NewOnly below fails when the file exists, so a temporary file left by an earlier failed run
    // is removed first.
    QFile::remove(temporary);
    QByteArray pk(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    QByteArray sk(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(pk.data()), reinterpret_cast<unsigned char *>(sk.data()));
    QFile file(temporary);
    // The permissions given to open() apply when the file is created, so the secret never sits in
    // a file others may read; flush() makes a full disk show up here rather than after the rename.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly) || file.write(sk.toBase64() + '\n') < 0
        || !file.flush()) {
        if (error)
            *error = Tr(u"无法写入文件：%1（%2）"_s).arg(QDir::toNativeSeparators(temporary), file.errorString());
        // The partial temporary file is removed and the secret is wiped from memory before
        // returning, on this path as on the success path.
        file.remove();
        sodium_memzero(sk.data(), size_t(sk.size()));
        return false;
    }
    file.close();
    sodium_memzero(sk.data(), size_t(sk.size()));
    // QFile::rename does not replace an existing target, so this fails when a key file appeared in
    // the meantime.
    if (!QFile::rename(temporary, target)) {
        QFile::remove(temporary);
        // Another start of the program made it at the same moment: that key stands.
        if (!readSecretKey().isEmpty())
            return true;
        if (error)
            *error = Tr(u"无法写入文件：%1"_s).arg(QDir::toNativeSeparators(target));
        return false;
    }
    return true;
}

QString moneyText(qint64 cents)
{
    return Money::fromCents(cents).text();
}

QString dayText(const QDate &day)
{
    // Same layout as the first ten characters of the stored ReceiptDate that verify() parses.
    return day.toString(u"yyyy-MM-dd"_s);
}

}  // namespace

// Copies the public half that a libsodium Ed25519 secret key carries. Nothing checks that the two
// halves belong together; checkedPublicKey() does.
QByteArray publicKeyOf(const QByteArray &secretKey)
{
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES || !sodiumReady())
        return {};
    QByteArray pk(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char *>(pk.data()),
                                 reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return pk;
}

QString keyFile()
{
    return QDir(AppPaths::dataDir()).filePath(u"SigningKey.key"_s);
}

// An existing file must decode to a full key and is then set to owner-only again (the result of
// setPermissions is ignored). A missing file is created. In both cases the public key is then
// registered, which may fail on its own.
bool ensureKey(QString *error)
{
    if (!sodiumReady()) {
        if (error)
            *error = Tr(u"无法初始化加密库"_s);
        return false;
    }
    if (QFileInfo::exists(keyFile())) {
        if (readSecretKey().isEmpty()) {
            if (error)
                *error = Tr(u"签名密钥文件已损坏：%1"_s).arg(QDir::toNativeSeparators(keyFile()));
            return false;
        }
        QFile::setPermissions(keyFile(), OwnerOnly);
    } else if (!createKeyFile(error)) {
        return false;
    }
    const QByteArray own = ownPublicKey();
    return own.isEmpty() || registerPublicKey(own, error);
}

bool registerPublicKey(const QByteArray &publicKey, QString *error)
{
    // A key of the wrong length fails without setting *error.
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    // the key registered with its row in the audit trail, or, registered before the trail
    // recorded keys, given that row now
    const auto added = AuditTrail::RegisterKey(publicKey);
    if (!added && error)
        *error = added.error;
    return bool(added);
}

QByteArray ownPublicKey()
{
    return publicKeyOf(readSecretKey());
}

QByteArray ownSecretKey()
{
    return readSecretKey();
}

// Rebuilds the whole key pair from the seed in the first 32 bytes and compares it with the given
// key in constant time, so a key whose stored public half was altered gives an empty result. The
// rebuilt secret and seed are wiped; the public key is returned only on a match.
QByteArray checkedPublicKey(const QByteArray &secretKey)
{
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES || !sodiumReady())
        return {};
    unsigned char seed[crypto_sign_SEEDBYTES];
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_ed25519_sk_to_seed(seed, reinterpret_cast<const unsigned char *>(secretKey.constData()));
    crypto_sign_seed_keypair(pk, sk, seed);
    const bool same = sodium_memcmp(sk, secretKey.constData(), sizeof sk) == 0;
    sodium_memzero(seed, sizeof seed);
    sodium_memzero(sk, sizeof sk);
    return same ? QByteArray(reinterpret_cast<const char *>(pk), sizeof pk) : QByteArray();
}

QList<QByteArray> registeredKeys()
{
    QSqlDatabase db = ADOHelper::database();
    return registeredKeys(db);
}

// A failed query gives an empty list. Rows that do not decode to 32 bytes are skipped, and a key
// stored twice appears once, in ID order.
QList<QByteArray> registeredKeys(QSqlDatabase &db)
{
    QList<QByteArray> keys;
    QSqlQuery q(db);
    if (!q.exec(u"select PublicKey from tb_SigningKey order by ID"_s))
        return keys;
    while (q.next()) {
        const QByteArray key = QByteArray::fromBase64(q.value(0).toString().trimmed().toLatin1());
        if (key.size() == crypto_sign_PUBLICKEYBYTES && !keys.contains(key))
            keys << key;
    }
    return keys;
}

// BLAKE2b hash of the public key, of which only the first 3 bytes are kept; 24 bits make exactly 4
// base64url characters. Ids this short can repeat between keys, which is why check() tries every
// key with a matching id.
QString keyId(const QByteArray &publicKey)
{
    if (!sodiumReady())
        return {};
    unsigned char hash[crypto_generichash_BYTES];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char *>(publicKey.constData()),
                       size_t(publicKey.size()), nullptr, 0);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(hash), 3).toBase64(Base64Url));
}

QString signBytes(const QByteArray &bytes)
{
    // The key is read afresh on every call and the copy is wiped after use.
    QByteArray sk = readSecretKey();
    const QString text = signBytes(bytes, sk);
    if (!sk.isEmpty())
        sodium_memzero(sk.data(), size_t(sk.size()));
    return text;
}

QString signBytes(const QByteArray &bytes, const QByteArray &secretKey)
{
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES || !sodiumReady())
        return {};
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(bytes.constData()),
                         quint64(bytes.size()), reinterpret_cast<const unsigned char *>(secretKey.constData()));
    // Result is "keyid.signature", which signatureKeyId() and verifyBytes() split at the first
    // dot.
    return keyId(publicKeyOf(secretKey)) + u'.'
           + QString::fromLatin1(
               QByteArray(reinterpret_cast<const char *>(signature), crypto_sign_BYTES).toBase64(Base64Url));
}

QString signatureKeyId(const QString &signature)
{
    const qsizetype dot = signature.indexOf(u'.');
    // Empty when there is no dot or the text starts with one.
    return dot > 0 ? signature.left(dot) : QString();
}

bool verifyBytes(const QByteArray &bytes, const QString &signature, const QByteArray &publicKey)
{
    // Only the part after the first dot is verified. The key id before it is not compared with
    // publicKey.
    const qsizetype dot = signature.indexOf(u'.');
    if (dot <= 0 || publicKey.size() != crypto_sign_PUBLICKEYBYTES || !sodiumReady())
        return false;
    // AbortOnBase64DecodingErrors makes any character outside the base64url alphabet fail, instead
    // of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(signature.mid(dot + 1).toLatin1(),
                                                        Base64Url | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(decoded.decoded.constData()),
                                       reinterpret_cast<const unsigned char *>(bytes.constData()),
                                       quint64(bytes.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData()))
           == 0;
}

QString sign(const Claim &claim)
{
    QByteArray sk = readSecretKey();
    const QString text = sign(claim, sk);
    if (!sk.isEmpty())
        sodium_memzero(sk.data(), size_t(sk.size()));
    return text;
}

QString sign(const Claim &claim, const QByteArray &secretKey)
{
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES || !claim.day.isValid() || claim.receiptNO.isEmpty()
        || !sodiumReady())
        return {};
    // toPercentEncoding with '.' and '~' in the include set encodes them too, so "A.1" becomes
    // "A%2E1" and the receipt number never splits into extra fields; non-ASCII numbers become %XX
    // bytes of their UTF-8. The day is eight digits and the amount a plain decimal number of
    // cents, with '-' when negative.
    const QByteArray body = QByteArray(Prefix) + '.' + claim.receiptNO.toUtf8().toPercentEncoding("", ".~") + '.'
                            + claim.day.toString(u"yyyyMMdd"_s).toLatin1() + '.' + QByteArray::number(claim.totalCents)
                            + '.' + keyId(publicKeyOf(secretKey)).toLatin1();
    unsigned char signature[crypto_sign_BYTES];
    // The signature covers the body up to the key id, dots included, which is exactly what parse()
    // later keeps as signedPart.
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(body.constData()),
                         quint64(body.size()), reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return QString::fromLatin1(
        body + '.' + QByteArray(reinterpret_cast<const char *>(signature), crypto_sign_BYTES).toBase64(Base64Url));
}

// Every call gives the same key pair, because the 32-byte seed is the BLAKE2b hash of a fixed
// phrase.
QByteArray sampleSecretKey()
{
    if (!sodiumReady())
        return {};
    unsigned char seed[crypto_sign_SEEDBYTES] = {};
    const QByteArray words = "qinghe-receipts sample receipt";
    crypto_generichash(seed, sizeof seed, reinterpret_cast<const unsigned char *>(words.constData()),
                       size_t(words.size()), nullptr, 0);
    QByteArray pk(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    QByteArray sk(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(pk.data()), reinterpret_cast<unsigned char *>(sk.data()),
                             seed);
    return sk;
}

std::optional<Parsed> parse(const QString &input)
{
    const QString text = input.trimmed();
    // Only printable ASCII without blanks is allowed, so toLatin1() below loses nothing and no
    // space can hide inside the text.
    for (const QChar c : text) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return std::nullopt;
    }
    const QByteArray bytes = text.toLatin1();
    const QList<QByteArray> parts = bytes.split('.');
    if (parts.size() != 6 || parts.at(0) != Prefix)
        return std::nullopt;
    Parsed p;
    p.claim.receiptNO = QString::fromUtf8(QByteArray::fromPercentEncoding(parts.at(1)));
    p.claim.day = QDate::fromString(QString::fromLatin1(parts.at(2)), u"yyyyMMdd"_s);
    bool ok = false;
    // toLongLong would take a leading '+', which is refused below so an amount has only the
    // spelling sign() writes.
    p.claim.totalCents = parts.at(3).toLongLong(&ok);
    p.keyId = QString::fromLatin1(parts.at(4));
    const auto signature =
        QByteArray::fromBase64Encoding(parts.at(5), Base64Url | QByteArray::AbortOnBase64DecodingErrors);
    if (p.claim.receiptNO.isEmpty() || !p.claim.day.isValid() || !ok || parts.at(3).startsWith('+') || !signature
        || signature.decoded.size() != crypto_sign_BYTES)
        return std::nullopt;
    p.signature = signature.decoded;
    // Everything before the last dot: the body exactly as sign() built it, signed over as bytes.
    p.signedPart = bytes.left(bytes.lastIndexOf('.'));
    return p;
}

std::optional<Claim> check(const QString &text, const QList<QByteArray> &publicKeys)
{
    const std::optional<Parsed> p = parse(text);
    if (!p || !sodiumReady())
        return std::nullopt;
    // Only keys of the right length whose id matches the text are tried; the first that verifies
    // gives the claim, and an empty key list gives no claim.
    for (const QByteArray &key : publicKeys) {
        if (key.size() != crypto_sign_PUBLICKEYBYTES || keyId(key) != p->keyId)
            continue;
        if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(p->signature.constData()),
                                        reinterpret_cast<const unsigned char *>(p->signedPart.constData()),
                                        quint64(p->signedPart.size()),
                                        reinterpret_cast<const unsigned char *>(key.constData()))
            == 0)
            return p->claim;
    }
    return std::nullopt;
}

// Cases are decided in order: not the format, no known key verifies, no stored receipt, voided,
// day or amount differing, and genuine only when all pass.
Answer verify(const QString &text)
{
    Answer a;
    const std::optional<Parsed> parsed = parse(text);
    if (!parsed) {
        a.text = Tr(u"不是本校开具的收据：这段文字不是本程序收据二维码的格式。"_s);
        return a;
    }
    a.claim = parsed->claim;
    QList<QByteArray> keys = registeredKeys();
    // The desk's own public key is added when tb_SigningKey lacks it, so receipts signed here
    // check even before that key is registered.
    if (const QByteArray own = ownPublicKey(); !own.isEmpty() && !keys.contains(own))
        keys << own;
    if (!check(text, keys)) {
        a.text = Tr(u"不是本校开具的收据：二维码的签名与本校的任何密钥都不符，可能是伪造或被改动过。"_s);
        return a;
    }

    const Claim &c = a.claim;
    const QString said = Tr(u"二维码上写的是：收据 %1，日期 %2，金额 %3 元。"_s)
                             .arg(c.receiptNO, dayText(c.day), moneyText(c.totalCents));
    QSqlQuery q;
    // A failed select is treated the same as a receipt that is not stored.
    const bool found =
        ADOHelper::select(q, u"select * from tb_ReceiptMain where ReceiptNO = ?"_s, {c.receiptNO}) && q.next();
    if (!found) {
        a.verdict = Verdict::Differs;
        a.notStored = true;
        a.text = Tr(u"签名真实，但与存档不符：本校存档中没有收据 %1。"_s).arg(c.receiptNO) + u'\n' + said;
        return a;
    }
    const QSqlRecord r = q.record();
    // Only the first ten characters are parsed, so a stored date followed by a time compares by
    // day alone. A value that does not parse gives an invalid date, which counts as a different
    // day.
    a.storedDay = QDate::fromString(q.value(u"ReceiptDate"_s).toString().left(10), u"yyyy-MM-dd"_s);
    a.storedCents = Money::fromStored(q.value(u"Total"_s)).cents();
    // Status and VoidReason are read only when the table has those columns; without Status a
    // receipt is never taken as voided.
    const QString status = r.indexOf(u"Status"_s) >= 0 ? q.value(u"Status"_s).toString().trimmed() : QString();
    if (status == u"作废"_s) {
        a.verdict = Verdict::Void;
        a.voidReason = r.indexOf(u"VoidReason"_s) >= 0 ? q.value(u"VoidReason"_s).toString().trimmed() : QString();
        a.text = Tr(u"签名真实，但收据 %1 已作废，不再有效。"_s).arg(c.receiptNO);
        if (!a.voidReason.isEmpty())
            a.text += u'\n' + Tr(u"作废原因：%1"_s).arg(a.voidReason);
        a.text += u'\n' + said;
        return a;
    }
    a.otherDay = a.storedDay != c.day;
    a.otherTotal = a.storedCents != c.totalCents;
    if (a.otherDay || a.otherTotal) {
        a.verdict = Verdict::Differs;
        // When both differ, the amount line comes before the date line.
        QStringList lines{Tr(u"签名真实，但与存档中的收据 %1 不符："_s).arg(c.receiptNO)};
        if (a.otherTotal)
            lines
                << Tr(u"存档金额是 %1 元，二维码上是 %2 元。"_s).arg(moneyText(a.storedCents), moneyText(c.totalCents));
        if (a.otherDay)
            lines << Tr(u"存档日期是 %1，二维码上是 %2。"_s).arg(dayText(a.storedDay), dayText(c.day));
        a.text = lines.join(u'\n');
        return a;
    }
    a.verdict = Verdict::Genuine;
    a.text = Tr(u"真实有效：收据 %1 由本校开具，与存档一致（日期 %2，金额 %3 元）。"_s)
                 .arg(c.receiptNO, dayText(c.day), moneyText(c.totalCents));
    return a;
}

int runVerifyCommand(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"qinghe-receipts"_s);
    const QStringList args = app.arguments();
    // The text to check is the third argument; an optional fourth names the Data folder.
    if (args.size() > 3)
        AppPaths::setDataDir(args.at(3));
    LanguageHelper::UseCommandLineLanguage();
    // Only reads: a mistyped folder is told, never made (a new folder's new key would call every
    // genuine receipt forged).
    if (const QString missing = DataFolder::MissingText(AppPaths::dataDir()); !missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(missing));
        return 4;
    }
    if (!ADOHelper::database().isValid()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(ADOHelper::connectionError()));
        return 4;
    }
    // the desk's own key is registered when it is not yet; a missing one is not made here
    if (QString error; QFileInfo::exists(keyFile()) && !ensureKey(&error))
        std::fprintf(stderr, "%s\n", qUtf8Printable(error));
    // With fewer than three arguments the empty text fails parse() and gets the not-the-format
    // answer.
    const Answer answer = verify(args.size() > 2 ? args.at(2) : QString());
    std::printf("%s\n", qUtf8Printable(answer.text));
    return answer.exitCode();
}

}  // namespace ReceiptSignature
