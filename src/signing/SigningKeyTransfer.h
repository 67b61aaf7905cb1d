#pragma once

#include "text/Checked.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Moving a desk's signing key (signing/ReceiptSignature.h) to another computer: 导出签名密钥
// writes it, encrypted with a passphrase, into a file of the administrator's choice; 导入签名密钥
// reads such a file on the new computer and makes its key the desk's key. The key never leaves
// the Data folder in the clear.
//
// The file is ASCII text, one "name: value" per line after the first (a line break may be CR LF):
//
//     QINGHE-SIGNING-KEY 1
//     kdf: argon2id13
//     opslimit: <Argon2id passes, decimal>
//     memlimit: <Argon2id memory in bytes, decimal>
//     salt: <base64, 16 bytes>
//     nonce: <base64, 24 bytes>
//     public-key: <base64, 32 bytes: the key's public half, to tell which key the file holds>
//     secret-key: <base64, 80 bytes: crypto_secretbox_easy of the 64-byte secret key>
//
// The box key is crypto_pwhash (Argon2id 1.3) of the passphrase (NFC, UTF-8) with the salt and
// the limits of the file. The limits a file may ask for are bounded (at most libsodium's
// SENSITIVE ones), so a damaged file cannot make the program spend minutes or gigabytes.
namespace SigningKeyTransfer {

// The first line of a key file, and the version this program writes and reads.
inline constexpr char Magic[] = "QINGHE-SIGNING-KEY";
inline constexpr int Version = 1;

// Passphrases shorter than this (in characters) are refused when exporting.
inline constexpr int MinimumPassphraseLength = 10;

// How hard the passphrase is made to guess: Argon2id's passes and memory.
struct Limits
{
    quint64 ops = 0;
    quint64 mem = 0;  // bytes
};
// What an export uses: libsodium's MODERATE limits (3 passes over 256 MiB: about a second on a
// current desk computer, a few on an old one; the steps show a progress box meanwhile). A file
// carries its own limits, so files written with other limits import all the same.
Limits StandardLimits();

// Why a new passphrase cannot be used (too short, the two entries differ); empty when it can.
QString PassphraseProblem(const QString &passphrase, const QString &repeated);

// The content of a key file holding secretKey (64 bytes), encrypted with passphrase.
Checked<QByteArray> Seal(const QByteArray &secretKey, const QString &passphrase, const Limits &limits);

// The 64-byte secret key a key file's content holds. Refused with a sentence for the user when
// the content is no key file, comes from a newer program, is damaged, or the passphrase is wrong
// (the last two cannot be told apart: the box does not open).
Checked<QByteArray> Open(const QByteArray &content, const QString &passphrase);

struct Outcome
{
    bool ok = false;
    QString error;  // a sentence for the user; empty when ok
};

// Writes the desk's key into file (owner-only, replaced as a whole), encrypted with passphrase
// (which must pass PassphraseProblem). Refused for a user who is no administrator
// (Rights::Right::SigningKey) and when the desk has no readable key.
Outcome Export(const QString &file, const QString &passphrase, const Limits &limits = StandardLimits());

// A key read from a key file, not yet installed.
struct Imported
{
    QByteArray secretKey;         // 64 bytes
    QByteArray publicKey;         // 32 bytes
    QByteArray currentPublicKey;  // the desk's key before the import; empty when it has none

    // The desk has another key, which the import replaces (the user is asked first).
    bool replacesAnother() const { return !currentPublicKey.isEmpty() && currentPublicKey != publicKey; }
};

// Reads and decrypts a key file and checks the key in it (its public half made again from its
// secret half). Refused for a user who is no administrator, like Export.
Checked<Imported> ReadKeyFile(const QString &file, const QString &passphrase);

// Makes the imported key the desk's key: its public key, and the desk's current one (so the
// receipts it signed still verify), registered in tb_SigningKey in one transaction; then
// Data/SigningKey.key replaced as a whole by the new key, readable by its owner only. Nothing is
// written when the registration fails.
Outcome Install(const Imported &key);

// After a restore: what the desk's key means for the restored data, as a sentence for the user;
// empty when the desk's key is there and registered in the restored database (or the database
// cannot be read). Says whether the key file is missing (a new key is made and registered at the
// next start unless one is imported), damaged (import one), or not registered (it is registered
// at the next start).
QString AfterRestoreNote();

}  // namespace SigningKeyTransfer
