#pragma once

#include "db/ADOHelper.h"

#include <QList>
#include <QString>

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
};

// The hash a row must carry: SHA-256 (hex) over its time, user, action, number, detail,
// previous hash and (when not empty) chain, each with its length, so that no two different rows
// hash the same text. A row of the chain '' hashes as rows did before there were chains.
QString RowHash(const Row &row);

// The chain this desk appends to: its receipt-number prefix (setting ReceiptNOPreCustom).
QString DeskChain();

// Appends one row to the desk's chain on the shared connection, by the signed-in user. Must run
// inside a transaction body (ADOHelper::transaction): the row is kept exactly when the
// transaction commits. On a server the chain is locked against other appenders until then (a
// lock of its own per chain, taken here: call it as late in the transaction as possible), so the
// chain never forks.
ADOHelper::Result Append(const QString &action, const QString &receiptNO, const QString &detail);
// The same on the given chain (a receipt's series).
ADOHelper::Result AppendTo(const QString &chain, const QString &action, const QString &receiptNO,
                           const QString &detail);

// The same on a connection of its own (a restored database file before it is put in place), by
// userName, on the desk's chain; db must be in a transaction.
bool Append(QSqlDatabase &db, const QString &userName, const QString &action, const QString &receiptNO,
            const QString &detail, QString *error);

// The first row of one chain that does not match.
struct Break
{
    QString chain;
    qint64 badId = 0;
    QString why;  // a sentence for the user
};

struct CheckResult
{
    bool readable = false;  // false: the trail could not be read (error says why)
    qint64 rows = 0;        // rows checked
    int chains = 0;         // chains found
    qint64 badId = 0;       // the first row (lowest ID) that does not match; 0 when every chain is whole
    QString why;            // what does not match, a sentence per broken chain for the user
    QList<Break> breaks;    // per broken chain its first bad row, in the order of those rows
    QString error;
    bool whole() const { return readable && badId == 0; }
};

// Walks every chain in ID order on the shared connection and names the first broken row of each;
// refused (not readable, error the sentence for the user) when the signed-in user is no
// administrator.
CheckResult Check();
CheckResult Check(QSqlDatabase &db);

}  // namespace AuditTrail
