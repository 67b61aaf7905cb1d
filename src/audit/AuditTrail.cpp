#include "audit/AuditTrail.h"

#include "session/Rights.h"
#include "session/Session.h"
#include "settings/Settings.h"
#include "text/LanguageText.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace AuditTrail {
namespace {

QString now()
{
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s);
}

const QString insertSql =
    u" insert into tb_AuditLog (Time, UserName, Action, ReceiptNO, Detail, PrevHash, Hash, Chain) "
    "values (?, ?, ?, ?, ?, ?, ?, ?)"_s;
// The last row of a chain, through the index on (Chain, ID).
const QString lastHashSql = u" select Hash from tb_AuditLog where Chain = ? order by ID desc limit 1"_s;
// A server's lock of one chain, held until the transaction ends: appenders of the same chain (in
// any letter case, as the column compares) wait for each other, those of other chains do not.
// Taken in a statement of its own, so that the last hash is read after the lock is granted.
const QString lockSql = u"select pg_advisory_xact_lock(hashtextextended('qinghe.audit/' || lower(?::text), 0))"_s;

Row newRow(const QString &userName, const QString &action, const QString &receiptNO, const QString &detail,
           const QString &prevHash, const QString &chain)
{
    Row row;
    row.time = now();
    row.userName = userName;
    row.action = action;
    row.receiptNO = receiptNO;
    row.detail = detail;
    row.prevHash = prevHash;
    row.chain = chain;
    row.hash = RowHash(row);
    return row;
}

// Texts as bound values: an empty text is stored as '' on every connection, never as null.
QVariantList valuesOf(const Row &row)
{
    QVariantList values;
    for (const QString *field :
         {&row.time, &row.userName, &row.action, &row.receiptNO, &row.detail, &row.prevHash, &row.hash, &row.chain})
        values << (field->isNull() ? u""_s : *field);
    return values;
}

QString textOf(const QString &text)
{
    return text.isNull() ? u""_s : text;
}

}  // namespace

QString RowHash(const Row &row)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    auto add = [&hash](const QString &field) {
        const QByteArray bytes = field.toUtf8();
        hash.addData(QByteArray(QByteArray::number(bytes.size()) + ':'));
        hash.addData(bytes);
    };
    for (const QString *field : {&row.time, &row.userName, &row.action, &row.receiptNO, &row.detail, &row.prevHash})
        add(*field);
    if (!row.chain.isEmpty())
        add(row.chain);
    return QString::fromLatin1(hash.result().toHex());
}

QString DeskChain()
{
    return Settings::ReceiptNOPreCustom.read();
}

ADOHelper::Result Append(const QString &action, const QString &receiptNO, const QString &detail)
{
    return AppendTo(DeskChain(), action, receiptNO, detail);
}

ADOHelper::Result AppendTo(const QString &chain, const QString &action, const QString &receiptNO, const QString &detail)
{
    if (ADOHelper::isServer()) {
        QSqlQuery *lock = nullptr;
        ADOHelper::Result locked = ADOHelper::selectPrepared(lock, lockSql, {textOf(chain)});
        if (!locked)
            return locked;
        lock->finish();
    }
    QSqlQuery *q = nullptr;
    ADOHelper::Result read = ADOHelper::selectPrepared(q, lastHashSql, {textOf(chain)});
    if (!read)
        return read;
    const QString prev = q->next() ? q->value(0).toString() : QString();
    q->finish();
    return ADOHelper::execPrepared(insertSql,
                                   valuesOf(newRow(CurrentUserName, action, receiptNO, detail, prev, chain)));
}

bool Append(QSqlDatabase &db, const QString &userName, const QString &action, const QString &receiptNO,
            const QString &detail, QString *error)
{
    const QString chain = textOf(DeskChain());
    QSqlQuery q(db);
    auto failed = [&]() {
        if (error)
            *error = q.lastError().text();
        return false;
    };
    if (db.driverName() == QLatin1String("QPSQL")) {
        if (!q.prepare(lockSql))
            return failed();
        q.addBindValue(chain);
        if (!q.exec())
            return failed();
    }
    if (!q.prepare(lastHashSql))
        return failed();
    q.addBindValue(chain);
    if (!q.exec())
        return failed();
    const QString prev = q.next() ? q.value(0).toString() : QString();
    q.finish();
    if (!q.prepare(insertSql))
        return failed();
    for (const QVariant &v : valuesOf(newRow(userName, action, receiptNO, detail, prev, chain)))
        q.addBindValue(v);
    if (!q.exec())
        return failed();
    return true;
}

CheckResult Check()
{
    if (const QString refusal = Rights::Refusal(Rights::Right::AuditLog); !refusal.isEmpty()) {
        CheckResult refused;
        refused.error = refusal;
        return refused;
    }
    QSqlDatabase db = ADOHelper::database();
    return Check(db);
}

CheckResult Check(QSqlDatabase &db)
{
    CheckResult result;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // lower() folds letters as the column compares them (ASCII in a file, as citext on a server)
    if (!q.exec(u"select ID, Time, UserName, Action, ReceiptNO, Detail, PrevHash, Hash, Chain, lower(Chain) "
                "from tb_AuditLog order by ID"_s)) {
        result.error = q.lastError().text();
        return result;
    }
    struct Walk
    {
        QString before;    // the hash of the row before the previous one
        QString previous;  // the hash of the previous row
        qint64 previousId = 0;
        bool broken = false;
    };
    QHash<QString, Walk> chains;
    auto breakAt = [&result](const QString &chain, qint64 id, const QString &why) {
        result.breaks.append({chain, id, why});
    };
    while (q.next()) {
        Row row;
        row.id = q.value(0).toLongLong();
        row.time = q.value(1).toString();
        row.userName = q.value(2).toString();
        row.action = q.value(3).toString();
        row.receiptNO = q.value(4).toString();
        row.detail = q.value(5).toString();
        row.prevHash = q.value(6).toString();
        row.hash = q.value(7).toString();
        row.chain = q.value(8).toString();
        ++result.rows;
        Walk &walk = chains[q.value(9).toString()];
        if (walk.broken)
            continue;  // the first broken row of a chain is named; the rest of it is not checked
        if (RowHash(row) != row.hash) {
            walk.broken = true;
            breakAt(row.chain, row.id,
                    Tr(u"第 %1 号记录的内容与它的校验值不符：这条记录在本程序之外被修改过。"_s).arg(row.id));
            continue;
        }
        if (row.prevHash != walk.previous) {
            walk.broken = true;
            if (walk.previousId != 0 && row.prevHash == walk.before)
                breakAt(row.chain, walk.previousId,
                        Tr(u"第 %1 号记录不在记录链中：它是在本程序之外插入的。"_s).arg(walk.previousId));
            else
                breakAt(row.chain, row.id,
                        Tr(u"第 %1 号记录与前一条记录接不上：它之前的记录在本程序之外被删除或改动过。"_s).arg(row.id));
            continue;
        }
        walk.before = walk.previous;
        walk.previous = row.hash;
        walk.previousId = row.id;
    }
    if (q.lastError().isValid()) {
        result.error = q.lastError().text();
        result.breaks.clear();
        return result;
    }
    result.chains = int(chains.size());
    std::sort(result.breaks.begin(), result.breaks.end(),
              [](const Break &a, const Break &b) { return a.badId < b.badId; });
    QStringList whys;
    for (const Break &b : std::as_const(result.breaks))
        whys << b.why;
    if (!result.breaks.isEmpty()) {
        result.badId = result.breaks.constFirst().badId;
        result.why = whys.join(u"\n"_s);
    }
    result.readable = true;
    return result;
}

}  // namespace AuditTrail
