/*
 * Checks refunds against an original receipt and builds the refund's lines. Refund amounts are
 * stored negative, and the helpers turn them into positive sums: RefundedAmount negates the stored
 * sum, and refundedPerLine subtracts each line. Refunds are capped twice: at the receipt level by
 * its total less its valid refunds, and at the line level per lineKey. SaveRefund checks rights,
 * reason and signs first. It then hands the refund to ReceiptStore::SaveNewReceipt with a callback
 * that re-reads the original under a row lock and applies RefusalFor, the line cap and the total
 * cap again inside the save's transaction.
 */
#include "receipts/ReceiptRefund.h"

#include "db/ADOHelper.h"
#include "session/Rights.h"
#include "text/LanguageText.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace ReceiptRefund {
namespace {

// The refunds of a receipt that count: every one not void (an old row may hold null).
const QString &refundedSql()
{
    // coalesce gives 0 for a receipt with no refunds instead of null; the second parameter is the
    // void status to leave out.
    static const QString sql = u"select coalesce(sum(Total), 0) from tb_ReceiptMain where OriginalNO = ? "
                               "and coalesce(Status, '') <> ?"_s;
    return sql;
}

// What ties a refund line to its original line: the refund line is a copy of it with the amounts
// negated, so the line's course, teacher, time, room and unit name it. Lines of a receipt alike in
// all of these are one line for the cap.
QString lineKey(const QString &code, const QString &major, const QString &teacher, const QString &classtime,
                const QString &classroom, const QString &productUnit)
{
    // Joining with the 0x1f separator keeps ("A", "B C") and ("A B", "C") apart; lineCapRefusal
    // relies on index 1 being major.
    return QStringList{code, major, teacher, classtime, classroom, productUnit}.join(QChar(0x1f));
}

QString lineKey(const ReceiptLine &line)
{
    return lineKey(line.code, line.major, line.teacher, line.classtime, line.classroom, line.productUnit);
}

// What the valid refunds of the receipt took back, per line key (positive amounts).
std::optional<QHash<QString, Money>> refundedPerLine(const QString &originalNO)
{
    QSqlQuery q;
    if (!ADOHelper::select(q,
                           u"select d.Code, d.Major, d.Teacher, d.Classtime, d.Classroom, d.ProductUnit, d.SubTotal "
                           "from tb_ReceiptMain m join tb_ReceiptDetail d on d.ReceiptNO = m.ReceiptNO "
                           "where m.OriginalNO = ? and coalesce(m.Status, '') <> ?"_s,
                           {originalNO, Receipt::VoidStatus()}))
        return std::nullopt;
    QHash<QString, Money> refunded;
    while (q.next()) {
        const QString key = lineKey(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                    q.value(3).toString(), q.value(4).toString(), q.value(5).toString());
        // Refund subtotals are negative, so subtracting sums them as positive: refund lines of -30
        // and -20 under one key give 50.
        refunded[key] -= Money::fromStored(q.value(6));
    }
    return refunded;
}

// The refusal of refund lines that take more of an original line than it has left; empty when
// none does. A line not tied to an original line (RefundOfAmount) counts on the receipt only.
QString lineCapRefusal(const Receipt &original, const QList<ReceiptLine> &refundLines)
{
    const auto refunded = refundedPerLine(original.receiptNO);
    // A failed read becomes a refusal, so the save does not go on without knowing the earlier
    // refunds.
    if (!refunded)
        return Tr(u"数据库错误。"_s);
    QHash<QString, Money> paid;
    // Summed per key, so alike lines of the original share one cap.
    for (const ReceiptLine &line : original.lines)
        paid[lineKey(line)] += line.subTotal;
    QHash<QString, Money> asked;
    QStringList order;
    for (const ReceiptLine &line : refundLines) {
        const QString key = lineKey(line);
        // A key the original lacks is skipped, such as a RefundOfAmount line with only major set;
        // only the receipt-level cap applies to it.
        if (!paid.contains(key))
            continue;
        // order keeps the keys' first appearance, so the first line in refund order that goes over
        // the cap is the one reported.
        if (!asked.contains(key))
            order << key;
        asked[key] -= line.subTotal;
    }
    for (const QString &key : std::as_const(order)) {
        const Money before = refunded->value(key);
        // Clamped at zero when earlier refunds already exceed the line. Example: paid 100,
        // refunded 70, asked 40 leaves 30, so the refund is refused.
        const Money left = std::max(Money(), paid.value(key) - before);
        if (asked.value(key) > left) {
            const QString name = key.split(QChar(0x1f)).value(1);
            return Tr(u"退费金额 %1 超过明细“%2”还可退的金额 %3（金额 %4，已退 %5）。"_s)
                .arg(asked.value(key).text(), name, left.text(), paid.value(key).text(), before.text());
        }
    }
    return {};
}

}  // namespace

std::optional<QList<Money>> LeftPerLine(const Receipt &original)
{
    const auto refunded = refundedPerLine(original.receiptNO);
    if (!refunded)
        return std::nullopt;
    QHash<QString, Money> taken = *refunded;
    QList<Money> left;
    for (const ReceiptLine &line : original.lines) {
        Money &t = taken[lineKey(line)];
        // The earlier refunds are handed out to alike lines in order. Example: lines of 60 and 40
        // with 70 taken: the first gets 60 and keeps 0, the second gets 10 and keeps 30. A
        // negative line takes nothing and keeps its own amount.
        const Money part = std::min(std::max(Money(), line.subTotal), t);
        t -= part;
        left << (line.subTotal - part);
    }
    return left;
}

std::optional<Money> RefundedAmount(const QString &originalNO)
{
    QSqlQuery q;
    if (!ADOHelper::select(q, refundedSql(), {originalNO, Receipt::VoidStatus()}) || !q.next())
        return std::nullopt;
    // The stored sum is negative, so it is negated; a failed query or a missing row gives nullopt.
    return -Money::fromStored(q.value(0));
}

std::optional<Money> RefundableAmount(const Receipt &original)
{
    // A receipt that cannot be refunded at all yields zero, not nullopt; nullopt is kept for a
    // failed read.
    if (!RefusalFor(original).isEmpty())
        return Money();
    const auto refunded = RefundedAmount(original.receiptNO);
    if (!refunded)
        return std::nullopt;
    return std::max(Money(), original.total - *refunded);
}

QString RefusalFor(const Receipt &original)
{
    // Void is checked first, so a voided refund is reported as void.
    if (original.isVoid())
        return Tr(u"收据“%1”已作废，不能退费。"_s).arg(original.receiptNO);
    if (!original.originalNO.isEmpty())
        return Tr(u"收据“%1”是退费收据，不能再退费。"_s).arg(original.receiptNO);
    return {};
}

QString LineAmountNotPositive(int lineNumber)
{
    return Tr(u"第%1行的退费金额必须是大于零的数字。"_s).arg(lineNumber);
}

Checked<ReceiptLine> RefundOfLine(const ReceiptLine &line, const Money &amount, int lineNumber)
{
    if (amount <= Money())
        return Checked<ReceiptLine>::failure(LineAmountNotPositive(lineNumber));
    if (amount > line.subTotal)
        return Checked<ReceiptLine>::failure(
            Tr(u"第%1行的退费金额不能超过该行的金额 %2。"_s).arg(lineNumber).arg(line.subTotal.text()));
    ReceiptLine refund = line;
    const auto whole = ReceiptMath::LineAmount(line.num, line.price);
    // The whole line keeps its quantity only when num × price reproduces its subtotal. Example: 3
    // × 20 = 60 refunded in full gives num 3, price -20. Refunding 25 of it, or a LineAmount that
    // fails, gives one unit at -25.
    if (amount == line.subTotal && whole && *whole == line.subTotal) {
        refund.price = -line.price;
        refund.subTotal = -line.subTotal;
    } else {
        refund.num = 1;
        refund.price = -amount;
        refund.subTotal = -amount;
    }
    return Checked<ReceiptLine>::success(refund);
}

ReceiptLine RefundOfAmount(const Money &amount)
{
    ReceiptLine refund;
    // Every other field is left empty, so lineKey rarely matches an original line and only the
    // receipt cap counts it.
    refund.major = Tr(u"退费"_s);
    refund.num = 1;
    refund.price = -amount;
    refund.subTotal = -amount;
    return refund;
}

ReceiptStore::Outcome SaveRefund(const QString &originalNO, const QList<ReceiptLine> &lines, const QString &reason,
                                 const QString &receiptNO, const QDateTime &when)
{
    auto refused = [](const QString &message) {
        ReceiptStore::Outcome o;
        o.error = message;
        return o;
    };
    const QString number = originalNO.trimmed();
    const QString why = reason.trimmed();
    // The rights, the reason and the line signs are all checked before the database is read.
    if (const QString refusal = Rights::Refusal(Rights::Right::Refund); !refusal.isEmpty())
        return refused(refusal);
    if (why.isEmpty())
        return refused(Tr(u"请填写退费原因。"_s));
    Money amount;
    for (const ReceiptLine &line : lines) {
        // A zero line counts as not negative and is refused; amount gathers the refund as a
        // positive sum.
        if (!line.subTotal.isNegative())
            return refused(Tr(u"退费的每一行金额都必须大于零。"_s));
        amount -= line.subTotal;
    }
    if (amount <= Money())
        return refused(Tr(u"退费金额必须大于零。"_s));
    // Read outside the transaction only to copy header fields; the callback reads the original
    // again under lock.
    const auto original = ReceiptStore::LoadReceipt(number);
    if (!original)
        return refused(Tr(u"没有找到收据“%1”，它可能已被删除。"_s).arg(number));

    Receipt refund;
    refund.receiptDate = when.isValid() ? when : QDateTime::currentDateTime();
    // The text round trip gives the date exactly as the store writes it.
    refund.receiptDate = ReceiptDateFromText(ReceiptDateText(refund.receiptDate));  // to the second
    refund.receiptNO = receiptNO.trimmed();
    if (refund.receiptNO.isEmpty()) {
        // A proposal only; SaveNewReceipt may still replace the number when it is taken.
        const auto next = ReceiptStore::NextFreeReceiptNO(refund.receiptDate.date());
        if (!next)
            return refused(Tr(u"收据未保存：%1"_s).arg(next.error));
        refund.receiptNO = *next;
    }
    refund.payType = original->payType;
    refund.accountant = original->accountant;
    refund.recheck = original->recheck;
    refund.cashier = original->cashier;
    refund.student = original->student;
    refund.lines = lines;
    refund.total = -amount;
    refund.originalNO = original->receiptNO;
    refund.refundReason = why;

    // Inside the save's transaction: the original locked (on a server; SQLite's transaction
    // holds the one write lock already), read again, and the refunds counted as they are now.
    return ReceiptStore::SaveNewReceipt(refund, [&]() -> QString {
        // The callback runs at the start of each attempt of the save's transaction; an empty
        // return lets the save go on, and any text refuses it.
        QSqlQuery q;
        if (!ADOHelper::select(q,
                               u"select ReceiptNO, Total, Status, OriginalNO from tb_ReceiptMain where ReceiptNO = ?"_s
                                   + ADOHelper::rowLockClause(),
                               {original->receiptNO})
            || !q.next())
            return Tr(u"没有找到收据“%1”，它可能已被删除。"_s).arg(original->receiptNO);
        Receipt now;
        now.receiptNO = q.value(0).toString();
        now.total = Money::fromStored(q.value(1));
        now.status = q.value(2).toString();
        now.originalNO = q.value(3).toString();
        // The query is finished before LoadReceipt and the refund sums run their own statements.
        q.finish();
        if (const QString refusal = RefusalFor(now); !refusal.isEmpty())
            return refusal;
        // the lines as they are now, with what their earlier refunds took
        const auto stored = ReceiptStore::LoadReceipt(now.receiptNO);
        if (!stored)
            return Tr(u"没有找到收据“%1”，它可能已被删除。"_s).arg(now.receiptNO);
        if (const QString refusal = lineCapRefusal(*stored, lines); !refusal.isEmpty())
            return refusal;
        const auto refunded = RefundedAmount(now.receiptNO);
        if (!refunded)
            return Tr(u"数据库错误。"_s);
        // left may be negative after earlier refunds; the message shows it clamped at zero.
        const Money left = now.total - *refunded;
        if (amount > left)
            return Tr(u"退费金额 %1 超过收据“%2”还可退的金额 %3（合计 %4，已退 %5）。"_s)
                .arg(amount.text(), now.receiptNO, std::max(Money(), left).text(), now.total.text(), refunded->text());
        return {};
    });
}

}  // namespace ReceiptRefund
