#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// Receipts a parent or an auditor can check on paper. Every desk has its own Ed25519 key pair:
// the secret key in one file of the Data folder (keyFile(), readable by its owner only), the
// public key registered in tb_SigningKey of the database the desks share. A printed receipt
// carries, as a QR code, a short text with its number, day and total and a signature over them;
// verify() checks that text against every registered key and against the stored receipt.
//
// The text (ASCII, every part base64url or plain digits, so a scanner acting as a keyboard types
// it unchanged):
//
//     QH1.<number>.<yyyyMMdd>.<total in cents>.<key id>.<signature>
//
// <number> is the receipt number in UTF-8, percent-encoded (letters, digits, "-", "_" stay as
// they are; "." and everything else become %XX). <key id> is the base64url form of the first
// three bytes of the BLAKE2b hash of the signer's public key. <signature> is the base64url
// form (no padding) of the Ed25519 signature over every byte of the text before its last ".".
namespace ReceiptSignature {

// What a receipt's QR code vouches for.
struct Claim
{
    QString receiptNO;
    QDate day;
    qint64 totalCents = 0;

    friend bool operator==(const Claim &, const Claim &) = default;
};

// Data/SigningKey.key: the desk's secret key (base64 of libsodium's 64-byte secret key, one line).
QString keyFile();

// Creates the key file when it is missing (mode 0600), and registers the desk's public key in
// tb_SigningKey when it is not there yet (the database must be open), with its row in the audit
// trail in the same transaction (see AuditTrail::RegisterKey). False, with error saying why, when
// the key can neither be read nor made or cannot be registered.
bool ensureKey(QString *error = nullptr);

// The desk's public key (32 bytes), empty when the key file is missing or unreadable.
QByteArray ownPublicKey();

// The desk's secret key (64 bytes), empty when the key file is missing or damaged. The caller
// wipes it (sodium_memzero) when done with it.
QByteArray ownSecretKey();

// The public key of a 64-byte secret key after checking the key as a whole: the key pair made
// again from its seed must give the same 64 bytes (libsodium keeps the public key in the second
// half). Empty for anything else.
QByteArray checkedPublicKey(const QByteArray &secretKey);

// Registers publicKey (32 bytes) in tb_SigningKey unless it is there already. False, with error
// saying why, when it cannot be read or written.
bool registerPublicKey(const QByteArray &publicKey, QString *error = nullptr);

// The public keys registered in tb_SigningKey (32 bytes each); empty when they cannot be read.
QList<QByteArray> registeredKeys();

// The same read through db (a database of its own, another thread's connection).
QList<QByteArray> registeredKeys(QSqlDatabase &db);

// The short id of a public key written into the text.
QString keyId(const QByteArray &publicKey);

// Signatures of any bytes (the audit trail's rows), as text: "<key id>.<signature>", the
// signature in base64url without padding. Empty when the desk has no key.
QString signBytes(const QByteArray &bytes);
QString signBytes(const QByteArray &bytes, const QByteArray &secretKey);
// The key id a signature text names; empty when the text is not of that form.
QString signatureKeyId(const QString &signature);
// True when signature (as signBytes writes it) is good for bytes under publicKey.
bool verifyBytes(const QByteArray &bytes, const QString &signature, const QByteArray &publicKey);
// The public key of a 64-byte secret key; empty for anything else.
QByteArray publicKeyOf(const QByteArray &secretKey);

// The signed text of a claim with the desk's key; empty when the desk has no key.
QString sign(const Claim &claim);
// The same with a given 64-byte secret key.
QString sign(const Claim &claim, const QByteArray &secretKey);

// A fixed key that belongs to no school: the sample receipt of template authors is signed with
// it, so its QR code looks like a real one and verifies as not issued by this school.
QByteArray sampleSecretKey();

// The claim a text holds, with the id and the signature, when it has the form above.
struct Parsed
{
    Claim claim;
    QString keyId;
    QByteArray signedPart;  // the bytes the signature covers
    QByteArray signature;   // 64 bytes
};
std::optional<Parsed> parse(const QString &text);

// The claim of a text when its signature is good under one of the keys; nothing otherwise.
std::optional<Claim> check(const QString &text, const QList<QByteArray> &publicKeys);

enum class Verdict {
    Genuine,  // signed by this school and matching the stored receipt
    Void,     // signed by this school; the stored receipt is void (Status "作废")
    Differs,  // signed by this school; no such receipt stored, or it has another total or day
    Foreign,  // not a text of this program, or not signed by any key of this school
};

struct Answer
{
    Verdict verdict = Verdict::Foreign;
    Claim claim;              // what the text says (when it could be read)
    bool notStored = false;   // Differs: no receipt of that number
    bool otherTotal = false;  // Differs: the stored total differs
    bool otherDay = false;    // Differs: the stored day differs
    qint64 storedCents = 0;
    QDate storedDay;
    QString voidReason;  // Void: the stored reason
    QString text;        // the answer for the user, one or more lines

    // 0 for a genuine and matching receipt, 1 void, 2 differs, 3 not of this school.
    int exitCode() const { return int(verdict); }
};

// Checks a text read from a receipt's QR code (surrounding blanks and line breaks ignored)
// against the desk's own key, the registered keys and the stored receipt.
Answer verify(const QString &text);

// The command `qinghe-receipts --verify TEXT [DATA_FOLDER]`: prints the answer and returns
// Answer::exitCode() (4 when the Data folder or its database cannot be opened).
int runVerifyCommand(int argc, char **argv);

}  // namespace ReceiptSignature
