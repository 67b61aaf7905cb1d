/*
 * Moves a desk's receipt-signing secret key between computers as a passphrase-protected text file.
 * Seal derives a secretbox key from the passphrase with Argon2id under a fresh random salt,
 * encrypts the 64-byte secret key under a random nonce, and writes a magic/version line followed
 * by seven fixed "name: value" lines. Open parses that text strictly, derives the same key from
 * the stored salt and limits, decrypts, and accepts the result only when it is a whole key pair
 * whose public key equals the one the file names. Export, ReadKeyFile and Install each check the
 * SigningKey right first; ReadKeyFile produces the Imported value that Install then registers in
 * the database before writing it into the desk's key file.
 */
#include "signing/SigningKeyTransfer.h"

#include "db/ADOHelper.h"
#include "session/Rights.h"
#include "signing/ReceiptSignature.h"
#include "text/LanguageText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QSqlQuery>

#include <sodium.h>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace SigningKeyTransfer {
namespace {

// Mode applied before any byte is written and again on the final path after commit.
constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A key file is a few hundred bytes; anything much larger is not one (and is not read whole).
constexpr qint64 MaxFileSize = 4096;

// sodium_init runs once; the static caches its outcome, so a failed initialisation stays failed
// for every later call.
bool sodiumReady()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// Clears a byte array's own copy of a secret (it must not share its data).
void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

const unsigned char *bytesOf(const QByteArray &a)
{
    return reinterpret_cast<const unsigned char *>(a.constData());
}

unsigned char *bytesOf(QByteArray &a)
{
    return reinterpret_cast<unsigned char *>(a.data());
}

// One message for both causes, because a failed secretbox open cannot tell a wrong passphrase from
// altered bytes.
QString damaged()
{
    return Tr(u"无法解开这个签名密钥文件：口令不对，或者文件已损坏。"_s);
}

QString notAKeyFile()
{
    return Tr(u"所选文件不是本程序导出的签名密钥文件。"_s);
}

// The box key of passphrase under salt and limits; empty when Argon2id fails (out of memory).
QByteArray boxKey(const QString &passphrase, const QByteArray &salt, const Limits &limits)
{
    // NFC normalisation makes a passphrase typed with composed or decomposed accents give the same
    // bytes, and so the same key.
    QByteArray words = passphrase.normalized(QString::NormalizationForm_C).toUtf8();
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    // The salt must be crypto_pwhash_SALTBYTES long: Seal creates it at that size, and parse
    // rejects any other length.
    const int failed = crypto_pwhash(bytesOf(key), quint64(key.size()), words.constData(), quint64(words.size()),
                                     bytesOf(salt), limits.ops, size_t(limits.mem), crypto_pwhash_ALG_ARGON2ID13);
    wipe(words);
    if (failed != 0) {
        wipe(key);
        return {};
    }
    return key;
}

// Applied when sealing and again when reading, so a file naming limits outside libsodium's MIN to
// SENSITIVE range is refused before Argon2id runs, which bounds the memory and time a read can
// demand.
bool limitsAccepted(const Limits &limits)
{
    return limits.ops >= crypto_pwhash_OPSLIMIT_MIN && limits.ops <= crypto_pwhash_OPSLIMIT_SENSITIVE
           && limits.mem >= crypto_pwhash_MEMLIMIT_MIN && limits.mem <= crypto_pwhash_MEMLIMIT_SENSITIVE;
}

QByteArray base64Line(const char *name, const QByteArray &value)
{
    return QByteArray(name) + ": " + value.toBase64() + '\n';
}

// The fields of a key file's content, by name, when it has the form of the version read here.
struct Fields
{
    Limits limits;
    QByteArray salt, nonce, publicKey, sealed;
};

Checked<Fields> parse(const QByteArray &content)
{
    // Chopping a trailing '\r' accepts files saved with CRLF; dropping trailing empty lines lets a
    // final newline leave exactly eight lines.
    QList<QByteArray> lines = content.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    const QList<QByteArray> head = lines.value(0).split(' ');
    if (head.size() != 2 || head.at(0) != Magic)
        return Checked<Fields>::failure(notAKeyFile());
    bool numeric = false;
    // A non-numeric version means the file is not one of ours; any other number gets the upgrade
    // message.
    const int version = head.at(1).toInt(&numeric);
    if (!numeric)
        return Checked<Fields>::failure(notAKeyFile());
    if (version != Version)
        return Checked<Fields>::failure(
            Tr(u"这个签名密钥文件由更新版本的程序导出（格式 %1），请先升级本程序再导入。"_s).arg(version));

    const QList<QByteArray> names = {"kdf", "opslimit", "memlimit", "salt", "nonce", "public-key", "secret-key"};
    // One header line plus exactly seven named lines, in this fixed order; values.at(i) then
    // belongs to names.at(i).
    if (lines.size() != names.size() + 1)
        return Checked<Fields>::failure(damaged());
    QList<QByteArray> values;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray &line = lines.at(i + 1);
        const QByteArray prefix = names.at(i) + ": ";
        if (!line.startsWith(prefix))
            return Checked<Fields>::failure(damaged());
        values << line.mid(prefix.size()).trimmed();
    }
    Fields f;
    bool opsOk = false, memOk = false;
    f.limits.ops = values.at(1).toULongLong(&opsOk);
    f.limits.mem = values.at(2).toULongLong(&memOk);
    // Strict base64 that must decode to an exact size, e.g. the sealed key is MACBYTES (16) plus
    // the 64-byte secret key, 80 bytes in all.
    auto decoded = [](const QByteArray &text, qsizetype size, QByteArray *out) {
        const auto r = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!r || r.decoded.size() != size)
            return false;
        *out = r.decoded;
        return true;
    };
    if (values.at(0) != "argon2id13" || !opsOk || !memOk || !limitsAccepted(f.limits)
        || !decoded(values.at(3), crypto_pwhash_SALTBYTES, &f.salt)
        || !decoded(values.at(4), crypto_secretbox_NONCEBYTES, &f.nonce)
        || !decoded(values.at(5), crypto_sign_PUBLICKEYBYTES, &f.publicKey)
        || !decoded(values.at(6), crypto_secretbox_MACBYTES + crypto_sign_SECRETKEYBYTES, &f.sealed))
        return Checked<Fields>::failure(damaged());
    return Checked<Fields>::success(f);
}

// Writes content into file as a whole (QSaveFile: a temporary file renamed into place),
// readable by its owner only before any byte goes in.
QString writeOwnerOnly(const QString &file, const QByteArray &content)
{
    // Nothing replaces the target until commit succeeds; cancelWriting discards the temporary file
    // on any earlier failure.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    if (!out.setPermissions(OwnerOnly)) {
        out.cancelWriting();
        return out.errorString();
    }
    if (out.write(content) != content.size()) {
        out.cancelWriting();
        return out.errorString();
    }
    if (!out.commit())
        return out.errorString();
    QFile::setPermissions(file, OwnerOnly);
    return {};
}

// Wraps registerPublicKey's bool and error text in an ADOHelper::Result, so Install can chain two
// registrations and test each with one if.
ADOHelper::Result registered(const QByteArray &publicKey)
{
    QString error;
    ADOHelper::Result r;
    r.ok = ReceiptSignature::registerPublicKey(publicKey, &error);
    r.error = error;
    return r;
}

}  // namespace

Limits StandardLimits()
{
    return {crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
}

QString PassphraseProblem(const QString &passphrase, const QString &repeated)
{
    // Counting UCS-4 code points makes a character outside the BMP count once, not as two UTF-16
    // units.
    if (passphrase.toUcs4().size() < MinimumPassphraseLength)
        return Tr(u"口令至少要有 %1 个字符。"_s).arg(MinimumPassphraseLength);
    if (passphrase != repeated)
        return Tr(u"两次输入的口令不一致。"_s);
    return {};
}

Checked<QByteArray> Seal(const QByteArray &secretKey, const QString &passphrase, const Limits &limits)
{
    if (!sodiumReady())
        return Checked<QByteArray>::failure(Tr(u"无法初始化加密库"_s));
    // Refuses to seal anything that is not a consistent 64-byte key pair, so the file's public-key
    // line always matches the sealed key.
    const QByteArray publicKey = ReceiptSignature::checkedPublicKey(secretKey);
    if (publicKey.isEmpty())
        return Checked<QByteArray>::failure(Tr(u"本机的签名密钥已损坏，不能导出。"_s));
    if (!limitsAccepted(limits))
        return Checked<QByteArray>::failure(Tr(u"无法加密签名密钥。"_s));
    QByteArray salt(crypto_pwhash_SALTBYTES, Qt::Uninitialized);
    QByteArray nonce(crypto_secretbox_NONCEBYTES, Qt::Uninitialized);
    randombytes_buf(salt.data(), size_t(salt.size()));
    randombytes_buf(nonce.data(), size_t(nonce.size()));
    QByteArray key = boxKey(passphrase, salt, limits);
    if (key.isEmpty())
        return Checked<QByteArray>::failure(Tr(u"内存不足，无法加密签名密钥。"_s));
    // With a checked 64-byte secret key this is 16 + 64 = 80 bytes, the size parse later demands.
    QByteArray sealed(crypto_secretbox_MACBYTES + secretKey.size(), Qt::Uninitialized);
    crypto_secretbox_easy(bytesOf(sealed), bytesOf(secretKey), quint64(secretKey.size()), bytesOf(nonce), bytesOf(key));
    wipe(key);
    // Writes the same line order that parse expects; changing it would make every exported file
    // unreadable here.
    QByteArray content = QByteArray(Magic) + ' ' + QByteArray::number(Version) + '\n';
    content += "kdf: argon2id13\n";
    content += "opslimit: " + QByteArray::number(limits.ops) + '\n';
    content += "memlimit: " + QByteArray::number(limits.mem) + '\n';
    content += base64Line("salt", salt) + base64Line("nonce", nonce) + base64Line("public-key", publicKey)
               + base64Line("secret-key", sealed);
    return Checked<QByteArray>::success(content);
}

Checked<QByteArray> Open(const QByteArray &content, const QString &passphrase)
{
    if (!sodiumReady())
        return Checked<QByteArray>::failure(Tr(u"无法初始化加密库"_s));
    const Checked<Fields> fields = parse(content);
    if (!fields)
        return Checked<QByteArray>::failure(fields.error);
    // The file's own limits are used, so a file sealed with non-standard limits still opens.
    QByteArray key = boxKey(passphrase, fields->salt, fields->limits);
    if (key.isEmpty())
        return Checked<QByteArray>::failure(Tr(u"内存不足，无法解开签名密钥文件。"_s));
    QByteArray secretKey(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);
    const int failed = crypto_secretbox_open_easy(bytesOf(secretKey), bytesOf(fields->sealed),
                                                  quint64(fields->sealed.size()), bytesOf(fields->nonce), bytesOf(key));
    wipe(key);
    // The box opened, yet the key inside must be a whole key pair, and the one the file names.
    if (failed != 0 || ReceiptSignature::checkedPublicKey(secretKey) != fields->publicKey) {
        wipe(secretKey);
        return Checked<QByteArray>::failure(damaged());
    }
    return Checked<QByteArray>::success(secretKey);
}

Outcome Export(const QString &file, const QString &passphrase, const Limits &limits)
{
    if (const QString refusal = Rights::Refusal(Rights::Right::SigningKey); !refusal.isEmpty())
        return {false, refusal};
    // The passphrase is passed as its own repetition, so only the minimum length is enforced here.
    if (const QString problem = PassphraseProblem(passphrase, passphrase); !problem.isEmpty())
        return {false, problem};
    QByteArray secretKey = ReceiptSignature::ownSecretKey();
    if (secretKey.isEmpty())
        return {false, Tr(u"本机没有可用的签名密钥（%1），无法导出。"_s)
                           .arg(QDir::toNativeSeparators(ReceiptSignature::keyFile()))};
    const Checked<QByteArray> content = Seal(secretKey, passphrase, limits);
    // Wiped right after sealing, whether or not Seal succeeded.
    wipe(secretKey);
    if (!content)
        return {false, content.error};
    if (const QString error = writeOwnerOnly(file, *content); !error.isEmpty())
        return {false, Tr(u"无法写入文件：%1（%2）"_s).arg(QDir::toNativeSeparators(file), error)};
    return {true, {}};
}

Checked<Imported> ReadKeyFile(const QString &file, const QString &passphrase)
{
    if (const QString refusal = Rights::Refusal(Rights::Right::SigningKey); !refusal.isEmpty())
        return Checked<Imported>::failure(refusal);
    QFile in(file);
    if (!QFileInfo(file).isFile() || !in.open(QIODevice::ReadOnly))
        return Checked<Imported>::failure(Tr(u"无法打开所选文件：%1"_s).arg(QDir::toNativeSeparators(file)));
    // Larger files are refused before reading; the read is also capped at MaxFileSize.
    if (in.size() > MaxFileSize)
        return Checked<Imported>::failure(notAKeyFile());
    const Checked<QByteArray> secretKey = Open(in.read(MaxFileSize), passphrase);
    if (!secretKey)
        return Checked<Imported>::failure(secretKey.error);
    Imported key;
    key.secretKey = *secretKey;
    // Recomputed from the opened key; currentPublicKey is empty when this desk has no readable
    // key.
    key.publicKey = ReceiptSignature::checkedPublicKey(key.secretKey);
    key.currentPublicKey = ReceiptSignature::ownPublicKey();
    return Checked<Imported>::success(key);
}

Outcome Install(const Imported &key)
{
    if (const QString refusal = Rights::Refusal(Rights::Right::SigningKey); !refusal.isEmpty())
        return {false, refusal};
    // Checked again, because Imported is a plain value handed back by the caller and could have
    // changed since ReadKeyFile.
    const QByteArray publicKey = ReceiptSignature::checkedPublicKey(key.secretKey);
    if (publicKey.isEmpty() || publicKey != key.publicKey)
        return {false, damaged()};
    // The key being replaced keeps its registration: what it signed must still verify.
    const QByteArray current = ReceiptSignature::ownPublicKey();
    // each registration is a transaction of its own with its row in the audit trail
    ADOHelper::Result r;
    // Starts as success, so when there is no differing current key the chain goes straight to
    // registering the imported one.
    r.ok = true;
    // If registering the current key fails, the imported key is not registered and the key file is
    // left untouched.
    if (!current.isEmpty() && current != publicKey)
        r = registered(current);
    if (r)
        r = registered(publicKey);
    if (!r)
        return {false, Tr(u"无法在数据库中登记签名密钥，密钥没有导入：%1"_s).arg(r.error)};
    // Same one-line base64 form that ownSecretKey reads from the key file; the temporary copy is
    // wiped after writing.
    QByteArray line = key.secretKey.toBase64() + '\n';
    const QString error = writeOwnerOnly(ReceiptSignature::keyFile(), line);
    wipe(line);
    if (!error.isEmpty())
        return {false,
                Tr(u"无法写入文件：%1（%2）"_s).arg(QDir::toNativeSeparators(ReceiptSignature::keyFile()), error)};
    return {true, {}};
}

// Returns a note for the user after a data restore, or empty when the desk's own key is already
// registered in the restored data.
QString AfterRestoreNote()
{
    const QString file = QDir::toNativeSeparators(ReceiptSignature::keyFile());
    if (!QFileInfo::exists(ReceiptSignature::keyFile()))
        return Tr(u"这台电脑还没有收据签名密钥（%1）。如果它接替原来的电脑，请在原电脑上用“导出签名密钥”导出密钥，"
                  u"再在这里用“导入签名密钥”导入；不导入的话，程序下次启动时会生成新的签名密钥并登记到还原的数据中，"
                  u"以后的收据用新密钥签名。"_s)
            .arg(file);
    const QByteArray own = ReceiptSignature::ownPublicKey();
    if (own.isEmpty())
        return Tr(u"本机的收据签名密钥文件已损坏（%1）：请用“导入签名密钥”导入导出的密钥，否则无法为收据签名。"_s)
            .arg(file);
    QSqlQuery q;
    // When tb_SigningKey cannot be read, no note is given.
    if (!ADOHelper::select(q, u"select PublicKey from tb_SigningKey"_s))
        return {};
    while (q.next()) {
        // PublicKey is stored as base64 text, so each row is decoded before comparing its bytes
        // with the desk's own key.
        if (QByteArray::fromBase64(q.value(0).toString().trimmed().toLatin1()) == own)
            return {};
    }
    return Tr(u"本机的收据签名密钥没有登记在还原的数据中。程序下次启动时会自动登记它，之后本机签名的收据都能通过验证。"
              u"如果要沿用原来那台电脑的签名密钥，请用“导入签名密钥”导入它。"_s);
}

}  // namespace SigningKeyTransfer
