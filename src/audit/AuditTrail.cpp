#include "audit/AuditTrail.h"

#include "session/Rights.h"
#include "session/Session.h"
#include "text/LanguageText.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace AuditTrail {
namespace {

QString now()
{
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s);
}

const QString insertSql = u" insert into tb_AuditLog (Time, UserName, Action, ReceiptNO, Detail, PrevHash, Hash) "
                          "values (?, ?, ?, ?, ?, ?, ?)"_s;
const QString lastHashSql = u" select Hash from tb_AuditLog order by ID desc limit 1"_s;
const QString lockSql = u"LOCK TABLE tb_AuditLog IN SHARE ROW EXCLUSIVE MODE"_s;

Row newRow(const QString &userName, const QString &action, const QString &receiptNO, const QString &detail,
           const QString &prevHash)
{
    Row row;
    row.time = now();
    row.userName = userName;
    row.action = action;
    row.receiptNO = receiptNO;
    row.detail = detail;
    row.prevHash = prevHash;
    row.hash = RowHash(row);
    return row;
}

// Texts as bound values: an empty text is stored as '' on every connection, never as null.
QVariantList valuesOf(const Row &row)
{
    QVariantList values;
    for (const QString *field :
         {&row.time, &row.userName, &row.action, &row.receiptNO, &row.detail, &row.prevHash, &row.hash})
        values << (field->isNull() ? u""_s : *field);
    return values;
}

}  // namespace

QString RowHash(const Row &row)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString *field : {&row.time, &row.userName, &row.action, &row.receiptNO, &row.detail, &row.prevHash}) {
        const QByteArray bytes = field->toUtf8();
        hash.addData(QByteArray(QByteArray::number(bytes.size()) + ':'));
        hash.addData(bytes);
    }
    return QString::fromLatin1(hash.result().toHex());
}

ADOHelper::Result Append(const QString &action, const QString &receiptNO, const QString &detail)
{
    if (ADOHelper::isServer()) {
        ADOHelper::Result locked = ADOHelper::exec(lockSql);
        if (!locked)
            return locked;
    }
    QSqlQuery *q = nullptr;
    ADOHelper::Result read = ADOHelper::selectPrepared(q, lastHashSql);
    if (!read)
        return read;
    const QString prev = q->next() ? q->value(0).toString() : QString();
    q->finish();
    return ADOHelper::execPrepared(insertSql, valuesOf(newRow(CurrentUserName, action, receiptNO, detail, prev)));
}

bool Append(QSqlDatabase &db, const QString &userName, const QString &action, const QString &receiptNO,
            const QString &detail, QString *error)
{
    QSqlQuery q(db);
    auto failed = [&]() {
        if (error)
            *error = q.lastError().text();
        return false;
    };
    if (db.driverName() == QLatin1String("QPSQL") && !q.exec(lockSql))
        return failed();
    if (!q.exec(lastHashSql))
        return failed();
    const QString prev = q.next() ? q.value(0).toString() : QString();
    q.finish();
    if (!q.prepare(insertSql))
        return failed();
    for (const QVariant &v : valuesOf(newRow(userName, action, receiptNO, detail, prev)))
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
    if (!q.exec(
            u"select ID, Time, UserName, Action, ReceiptNO, Detail, PrevHash, Hash from tb_AuditLog order by ID"_s)) {
        result.error = q.lastError().text();
        return result;
    }
    QString before;    // the hash of the row before the previous one
    QString previous;  // the hash of the previous row
    qint64 previousId = 0;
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
        ++result.rows;
        if (RowHash(row) != row.hash) {
            result.badId = row.id;
            result.why = Tr(u"第 %1 号记录的内容与它的校验值不符：这条记录在本程序之外被修改过。"_s).arg(row.id);
            break;
        }
        if (row.prevHash != previous) {
            if (previousId != 0 && row.prevHash == before) {
                result.badId = previousId;
                result.why = Tr(u"第 %1 号记录不在记录链中：它是在本程序之外插入的。"_s).arg(previousId);
            } else {
                result.badId = row.id;
                result.why =
                    Tr(u"第 %1 号记录与前一条记录接不上：它之前的记录在本程序之外被删除或改动过。"_s).arg(row.id);
            }
            break;
        }
        before = previous;
        previous = row.hash;
        previousId = row.id;
    }
    if (result.badId == 0 && q.lastError().isValid()) {
        result.error = q.lastError().text();
        return result;
    }
    result.readable = true;
    return result;
}

}  // namespace AuditTrail
