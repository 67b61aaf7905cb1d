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
    QString prevHash;   // hex; empty for the first row
    QString hash;       // hex
};

// The hash a row must carry: SHA-256 (hex) over its time, user, action, number, detail and
// previous hash, each with its length, so that no two different rows hash the same text.
QString RowHash(const Row &row);

// Appends one row on the shared connection, by the signed-in user. Must run inside a transaction
// body (ADOHelper::transaction): the row is kept exactly when the transaction commits. On a
// server the table is locked against other appenders until then, so the chain never forks.
ADOHelper::Result Append(const QString &action, const QString &receiptNO, const QString &detail);

// The same on a connection of its own (a restored database file before it is put in place), by
// userName; db must be in a transaction.
bool Append(QSqlDatabase &db, const QString &userName, const QString &action, const QString &receiptNO,
            const QString &detail, QString *error);

struct CheckResult
{
    bool readable = false;  // false: the trail could not be read (error says why)
    qint64 rows = 0;        // rows checked
    qint64 badId = 0;       // the first row that does not match; 0 when the chain is whole
    QString why;            // for badId: what does not match, a sentence for the user
    QString error;
    bool whole() const { return readable && badId == 0; }
};

// Walks the whole chain in ID order on the shared connection; refused (not readable, error the
// sentence for the user) when the signed-in user is no administrator.
CheckResult Check();
CheckResult Check(QSqlDatabase &db);

}  // namespace AuditTrail
