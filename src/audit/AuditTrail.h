#pragma once

#include "db/ADOHelper.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// The audit trail: one row in tb_AuditLog per recorded action (a receipt saved, edited, voided,
// deleted, printed or reprinted, a user or right changed, a restore, a change of the receipt
// counter, a daily close). Rows are only ever appended, inside the transaction of the action
// itself, so a failed action leaves no row and a done one always has its row. Each row carries
// the SHA-256 of its content and of the previous row's hash (PrevHash), so a row changed,
// inserted or removed outside the program breaks the chain at that row.
//
// The rows form one chain per receipt-number series (Chain: the desk's prefix, compared without
// regard to letter case), so that desks numbering in different series never wait for each other to
// append. Rows written before there were chains belong to the chain '' (no prefix).
//
// Against someone with the database in hand (who can drop the guard triggers and recompute every
// hash) the trail is sealed with the desks' Ed25519 keys (signing/ReceiptSignature.h):
//
// - Every row is signed by the desk that appends it (Signature: "<key id>.<signature>" over
//   "qinghe-audit/1:" and the row's hash). Rows from before signatures stay valid as long as no
//   signed row came before them in their chain.
// - A checkpoint (action 检查点) seals its chain: its detail holds the number of rows before it in
//   the chain and the count and net total of the database's valid receipts (all series); its hash
//   covers the previous row's hash, so its signature covers the whole chain. Whoever writes it
//   verifies the signatures of the rows since the chain's previous checkpoint first and names the
//   first that does not verify in the detail. Written at every daily close and backup, and at a
//   start when the chain has rows after its last checkpoint.
// - A key comes into tb_SigningKey with a row of its own (action 签名密钥); a key there without
//   such a row was put there outside the program.
// - The rows of a save, edit, void and refund carry the digest of the receipt as stored, header
//   and lines (Digest, in the row's hash), so a receipt changed or removed outside the program no
//   longer matches its last row.
// - Each desk remembers its last checkpoint in Data/SigningKey.checkpoint; a trail cut back before
//   it is noticed by that desk.
namespace AuditTrail {

// The actions, as stored and shown.
inline QString ActionSave()
{
    return QStringLiteral("保存");
}
inline QString ActionEdit()
{
    return QStringLiteral("修改");
}
inline QString ActionVoid()
{
    return QStringLiteral("作废");
}
inline QString ActionDelete()
{
    return QStringLiteral("删除");
}
inline QString ActionDeleteAll()
{
    return QStringLiteral("删除全部收据");
}
inline QString ActionPrint()
{
    return QStringLiteral("打印");
}
inline QString ActionReprint()
{
    return QStringLiteral("补打");
}
inline QString ActionRefund()
{
    return QStringLiteral("退费");
}
inline QString ActionUser()
{
    return QStringLiteral("用户");
}
inline QString ActionRestore()
{
    return QStringLiteral("还原");
}
inline QString ActionCounter()
{
    return QStringLiteral("收据编号");
}
inline QString ActionDayClose()
{
    return QStringLiteral("日结");
}
inline QString ActionImport()
{
    return QStringLiteral("导入");
}
inline QString ActionCheckpoint()
{
    return QStringLiteral("检查点");
}
inline QString ActionKey()
{
    return QStringLiteral("签名密钥");
}
// Something the program found wrong with the trail itself and repaired (a guard missing) or could
// only record (the trail cut back before this desk's last checkpoint).
inline QString ActionAlarm()
{
    return QStringLiteral("记录链警告");
}

struct Row
{
    qint64 id = 0;
    QString time;  // 'yyyy-MM-dd hh:mm:ss'
    QString userName;
    QString action;
    QString receiptNO;  // empty when the action concerns no receipt
    QString detail;     // for an edit, what changed: before and after
    QString prevHash;   // hex; empty for the first row of its chain
    QString hash;       // hex
    QString chain;      // the series the row belongs to; '' for the rows from before there were chains
    QString digest;     // a receipt's rows: ReceiptDigest of the receipt as written; else empty
    QString signature;  // "<key id>.<signature>" of the desk that wrote it; empty for older rows
};

// The hash a row must carry: SHA-256 (hex) over its time, user, action, number, detail,
// previous hash, (when chain or digest is not empty) chain and (when not empty) digest, each
// with its length, so that no two different rows hash the same text. A row of the chain '' hashes
// as rows did before there were chains, a row without digest as rows did before digests.
QString RowHash(const Row &row);

// The bytes a row's signature covers.
QByteArray SignedBytes(const QString &hash);

// The digest of a stored receipt (SHA-256 hex over every column of its header but PrintCount and
// every column of its lines but ID, lines in the order of "index" and ID); empty when there is no
// such receipt or it cannot be read (error set then).
QString ReceiptDigest(QSqlDatabase &db, const QString &receiptNO, QString *error = nullptr);
// The same on the shared connection (inside the caller's transaction, seeing its writes).
QString ReceiptDigest(const QString &receiptNO);

// The chain this desk appends to: its receipt-number prefix (setting ReceiptNOPreCustom).
QString DeskChain();

// Appends one row to the desk's chain on the shared connection, by the signed-in user. Must run
// inside a transaction body (ADOHelper::transaction): the row is kept exactly when the
// transaction commits. On a server the chain is locked against other appenders until then (a
// lock of its own per chain, taken here: call it as late in the transaction as possible), so the
// chain never forks.
ADOHelper::Result Append(const QString &action, const QString &receiptNO, const QString &detail,
                         const QString &digest = {});
// The same on the given chain (a receipt's series).
ADOHelper::Result AppendTo(const QString &chain, const QString &action, const QString &receiptNO, const QString &detail,
                           const QString &digest = {});

// The same on a connection of its own (a restored database file before it is put in place), by
// userName, on the desk's chain; db must be in a transaction.
bool Append(QSqlDatabase &db, const QString &userName, const QString &action, const QString &receiptNO,
            const QString &detail, QString *error);

// Registers a public key in tb_SigningKey with its row in the trail (action 签名密钥), in one
// transaction on the shared connection; a key already there without its row gets the row. At the
// first registration in a trail without signed rows (a database from before signatures) every key
// already in tb_SigningKey gets its row too.
ADOHelper::Result RegisterKey(const QByteArray &publicKey);

// A checkpoint written (or why not).
struct Seal
{
    bool written = false;  // false: no key, nothing new since the last checkpoint, or error
    qint64 id = 0;
    QString chain;
    QString code;  // the short code printed on paper: the signature's first four bytes, "1A2B-3C4D"
    QString error;
};
// Appends a checkpoint to the desk's chain in a transaction of its own on db, signed with the
// desk's key, and remembers it in the Data folder. With onlyIfNew nothing is written when the
// chain has no row after its last checkpoint. reason goes into the detail ("日结 2026-12-01").
Seal Checkpoint(QSqlDatabase &db, const QString &userName, const QString &reason, bool onlyIfNew);
// On the shared connection, by the signed-in user.
Seal Checkpoint(const QString &reason, bool onlyIfNew = false);
// On a connection of its own to the program's database, for a thread that is not the shared
// connection's (a backup under way): opened, used and closed here.
Seal CheckpointOnOwnConnection(const QString &reason);

// The short code of a checkpoint's signature ("1A2B-3C4D"); empty for anything else.
QString ShortCode(const QString &signature);

// The guard triggers that are missing or altered on db (names), empty when all are in place.
QStringList MissingGuards(QSqlDatabase &db, QString *error = nullptr);
// Recreates any missing guard on the shared connection and records that as a row (action
// 记录链警告), in one transaction. Returns the names recreated (empty when all were there).
QStringList EnsureGuards(QString *error = nullptr);

// What the program does with the trail at every start: recreates missing guards, records a trail
// cut back before this desk's last checkpoint, and writes a checkpoint when the desk's chain has
// rows after its last one. Needs the signed-in user and the desk's key (made before).
void AtStart();

// The first row of one chain that does not match.
struct Break
{
    QString chain;
    qint64 badId = 0;
    QString why;  // a sentence for the user
};

// Anything else the check found: a kind, the row or the receipt it concerns, a sentence.
struct Problem
{
    enum Kind {
        Forged,          // a row not written by the program (unsigned after signed rows, or its signature fails)
        Rechained,       // a checkpoint whose signature fails: its chain was rewritten (id: the first row rewritten)
        UnknownKey,      // a row signed by a key not in tb_SigningKey or not registered through the program
        SlippedKey,      // a key in tb_SigningKey without its row
        Truncated,       // the trail ends before this desk's last checkpoint, or such a cut was recorded
        Wiped,           // no rows while receipts are stored
        Unguarded,       // a guard was missing (id: the row recording it; 0: missing now)
        ReceiptChanged,  // a receipt that no longer matches its last digest
        ReceiptUnsaved,  // a receipt without any row
        ReceiptMissing,  // a receipt whose last row is no delete and that is not stored
        TotalChanged,    // the valid receipts' total differs from the last checkpoint with nothing since
    };
    Kind kind;
    qint64 id = 0;      // the row concerned, 0 for none
    QString receiptNO;  // the receipt concerned, empty for none
    QString why;        // a sentence for the user
};

struct CheckResult
{
    bool readable = false;    // false: the trail could not be read (error says why)
    bool cancelled = false;   // stopped through CheckOptions::step
    qint64 rows = 0;          // rows checked
    int chains = 0;           // chains found
    qint64 badId = 0;         // the first row (lowest ID) that does not match; 0 when every row is good
    QString why;              // what does not match, one sentence per problem, the first problem first
    QList<Break> breaks;      // per broken chain its first bad row, in the order of those rows
    QList<Problem> problems;  // everything else (receipts at most 50 of a kind), in the order of why
    qint64 receipts = 0;      // receipts checked
    int checkpoints = 0;      // checkpoints verified
    QString error;
    bool whole() const { return readable && badId == 0 && breaks.isEmpty() && problems.isEmpty(); }
};

struct CheckOptions
{
    // Called now and then with the work done and the whole (rows and receipts); false stops the check.
    std::function<bool(qint64 done, qint64 total)> step;
    // Also compare with this desk's remembered checkpoint: only for this desk's live database.
    bool deskFile = false;
};

// Walks every chain in ID order on the shared connection, verifying hashes, signatures and
// checkpoints, then every receipt against its last digest (see CheckResult for what is named);
// refused (not readable, error the sentence for the user) when the signed-in user is no
// administrator. Recreates missing guards first (see EnsureGuards) and compares with this
// desk's remembered checkpoint.
CheckResult Check();
// The same on any database, read only: missing guards are reported, not recreated; the desk's
// remembered checkpoint is compared only with options.deskFile. Checkpoints and rows are verified
// with the keys of that database's tb_SigningKey; no user and no key file are needed.
CheckResult Check(QSqlDatabase &db);
CheckResult Check(QSqlDatabase &db, const CheckOptions &options);

// The file beside the key where this desk remembers its last checkpoint.
QString DeskFile();

}  // namespace AuditTrail
