/*
 * Voids a stored receipt in one database transaction. The rights check and the reason check come
 * first, so a user without the right, or a blank reason, never touches the database. Inside the
 * transaction it locks and reads the receipt row. It refuses when the row is missing, already
 * void, or still has refunds that are not void; otherwise it writes the void status, reason, user
 * and time, and appends the audit row. The refusal flag separates the user's sentences from
 * database failures, which are wrapped in a "not voided" message.
 */
#include "receipts/ReceiptVoid.h"

#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "domain/Receipt.h"
#include "session/Rights.h"
#include "session/Session.h"
#include "text/LanguageText.h"

#include <QDateTime>
#include <QSqlQuery>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace ReceiptVoid {

namespace {

// Builds a failed Result that carries only the message; returned from the transaction's lambda, it
// becomes the transaction's error.
ADOHelper::Result refused(const QString &message)
{
    ADOHelper::Result r;
    r.error = message;
    return r;
}

}  // namespace

Outcome VoidReceipt(const QString &receiptNO, const QString &reason)
{
    Outcome outcome;
    // Both inputs are trimmed first, so the number " A12 " is looked up as "A12", and a reason of
    // spaces counts as empty.
    const QString number = receiptNO.trimmed();
    const QString why = reason.trimmed();
    if (const QString refusal = Rights::Refusal(Rights::Right::VoidReceipt); !refusal.isEmpty()) {
        outcome.error = refusal;
        return outcome;
    }
    if (why.isEmpty()) {
        outcome.error = Tr(u"请填写作废原因。"_s);
        return outcome;
    }
    // A refusal found inside the transaction is the user's sentence; anything else is the
    // database's and is reported with the receipt left as it was.
    bool refusal = false;
    // The lambda sets refusal, captured by reference, only just before returning one of the user's
    // refusals, so a failure of any query leaves it false.
    const ADOHelper::Result r = ADOHelper::transaction([&]() -> ADOHelper::Result {
        QSqlQuery *q = nullptr;
        const ADOHelper::Result read = ADOHelper::selectPrepared(
            q, u"select ReceiptNO, Status from tb_ReceiptMain where ReceiptNO = ?"_s + ADOHelper::rowLockClause(),
            {number});
        if (!read)
            return read;
        const bool found = q->next();
        // The number is taken as stored, not as entered, so the refund lookup, the update and the
        // audit row all use the stored spelling.
        const QString stored = found ? q->value(0).toString() : QString();
        const QString status = found ? q->value(1).toString() : QString();
        q->finish();
        if (!found) {
            refusal = true;
            return refused(Tr(u"没有找到收据“%1”，它可能已被删除。"_s).arg(number));
        }
        if (status == Receipt::VoidStatus()) {
            refusal = true;
            return refused(Tr(u"收据“%1”已作废。"_s).arg(stored));
        }
        // A receipt whose refunds still count would leave them netting against nothing: the
        // refunds are voided first (a refund locks this row as well, so none slips in meanwhile).
        QSqlQuery refunds;
        const ADOHelper::Result readRefunds = ADOHelper::select(
            refunds,
            u"select ReceiptNO from tb_ReceiptMain where OriginalNO = ? and coalesce(Status, '') <> ? "
            "order by ReceiptNO"_s,
            {stored, Receipt::VoidStatus()});
        if (!readRefunds)
            return readRefunds;
        // Refunds come in ReceiptNO order; with two valid refunds R2 and R3, the refusal names
        // both, joined by the translated separator.
        QStringList valid;
        while (refunds.next())
            valid << refunds.value(0).toString();
        refunds.finish();
        if (!valid.isEmpty()) {
            refusal = true;
            return refused(Tr(u"收据“%1”有未作废的退费收据 %2，请先作废这些退费收据，再作废它。"_s)
                               .arg(stored, valid.join(Tr(u"、"_s))));
        }
        // Local wall-clock time, formatted as text, so every void time has the same "yyyy-MM-dd
        // hh:mm:ss" shape.
        const QString now = QDateTime::currentDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s);
        const ADOHelper::Result written = ADOHelper::execPrepared(
            u"update tb_ReceiptMain set Status = ?, VoidReason = ?, VoidUser = ?, VoidTime = ? where ReceiptNO = ?"_s,
            {Receipt::VoidStatus(), why, CurrentUserName, now, stored});
        if (!written)
            return written;
        // The audit append's result is the transaction's result, so a failed audit row makes the
        // whole void report failure.
        return AuditTrail::Append(AuditTrail::ActionVoid(), stored, why, AuditTrail::ReceiptDigest(stored));
    });
    if (r) {
        outcome.ok = true;
        return outcome;
    }
    // A database failure that carries no text still gets a generic database sentence after the
    // "not voided" line.
    outcome.error =
        refusal ? r.error : Tr(u"收据未作废。\r\r%1"_s).arg(r.error.isEmpty() ? Tr(u"数据库错误。"_s) : r.error);
    return outcome;
}

}  // namespace ReceiptVoid
