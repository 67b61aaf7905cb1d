#include "receipts/ReceiptRefund.h"

#include "db/ADOHelper.h"
#include "money/GlobalHelper.h"
#include "text/LanguageText.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace ReceiptRefund {
namespace {

// Amounts are compared in whole cents, as the money text rounds them.
qint64 cents(double value)
{
    return qRound64(GlobalHelper::MoneyText(value).toDouble() * 100);
}

double fromCents(qint64 value)
{
    return double(value) / 100;
}

// The refunds of a receipt that count: every one not void (an old row may hold null).
const QString &refundedSql()
{
    static const QString sql = u"select coalesce(sum(Total), 0) from tb_ReceiptMain where OriginalNO = ? "
                               "and coalesce(Status, '') <> ?"_s;
    return sql;
}

std::optional<qint64> refundedCents(const QString &originalNO)
{
    QSqlQuery q;
    if (!ADOHelper::select(q, refundedSql(), {originalNO, Receipt::VoidStatus()}) || !q.next())
        return std::nullopt;
    return -cents(q.value(0).toDouble());
}

}  // namespace

std::optional<double> RefundedAmount(const QString &originalNO)
{
    const auto refunded = refundedCents(originalNO);
    if (!refunded)
        return std::nullopt;
    return fromCents(*refunded);
}

std::optional<double> RefundableAmount(const Receipt &original)
{
    if (!RefusalFor(original).isEmpty())
        return 0.0;
    const auto refunded = refundedCents(original.receiptNO);
    if (!refunded)
        return std::nullopt;
    return fromCents(std::max<qint64>(0, cents(original.total) - *refunded));
}

QString RefusalFor(const Receipt &original)
{
    if (original.isVoid())
        return Tr(u"收据“%1”已作废，不能退费。"_s).arg(original.receiptNO);
    if (!original.originalNO.isEmpty())
        return Tr(u"收据“%1”是退费收据，不能再退费。"_s).arg(original.receiptNO);
    return {};
}

ReceiptLine RefundOfLine(const ReceiptLine &line, double amount)
{
    ReceiptLine refund = line;
    if (cents(amount) == cents(line.subTotal)) {
        refund.price = -line.price;
        refund.subTotal = -line.subTotal;
    } else {
        refund.num = 1;
        refund.price = -amount;
        refund.subTotal = -amount;
    }
    return refund;
}

ReceiptLine RefundOfAmount(double amount)
{
    ReceiptLine refund;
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
    if (why.isEmpty())
        return refused(Tr(u"请填写退费原因。"_s));
    qint64 amount = 0;
    for (const ReceiptLine &line : lines) {
        if (cents(line.subTotal) >= 0)
            return refused(Tr(u"退费的每一行金额都必须大于零。"_s));
        amount -= cents(line.subTotal);
    }
    if (amount <= 0)
        return refused(Tr(u"退费金额必须大于零。"_s));
    const auto original = ReceiptStore::LoadReceipt(number);
    if (!original)
        return refused(Tr(u"没有找到收据“%1”，它可能已被删除。"_s).arg(number));

    Receipt refund;
    refund.receiptDate = when.isValid() ? when : QDateTime::currentDateTime();
    refund.receiptDate = ReceiptDateFromText(ReceiptDateText(refund.receiptDate));  // to the second
    refund.receiptNO = receiptNO.trimmed();
    if (refund.receiptNO.isEmpty()) {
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
    refund.total = -fromCents(amount);
    refund.originalNO = original->receiptNO;
    refund.refundReason = why;

    // Inside the save's transaction: the original locked (on a server; SQLite's transaction
    // holds the one write lock already), read again, and the refunds counted as they are now.
    return ReceiptStore::SaveNewReceipt(refund, [&]() -> QString {
        QSqlQuery q;
        if (!ADOHelper::select(q,
                               u"select ReceiptNO, Total, Status, OriginalNO from tb_ReceiptMain where ReceiptNO = ?"_s
                                   + ADOHelper::rowLockClause(),
                               {original->receiptNO})
            || !q.next())
            return Tr(u"没有找到收据“%1”，它可能已被删除。"_s).arg(original->receiptNO);
        Receipt now;
        now.receiptNO = q.value(0).toString();
        now.total = q.value(1).toDouble();
        now.status = q.value(2).toString();
        now.originalNO = q.value(3).toString();
        q.finish();
        if (const QString refusal = RefusalFor(now); !refusal.isEmpty())
            return refusal;
        const auto refunded = refundedCents(now.receiptNO);
        if (!refunded)
            return Tr(u"数据库错误。"_s);
        const qint64 left = cents(now.total) - *refunded;
        if (amount > left)
            return Tr(u"退费金额 %1 超过收据“%2”还可退的金额 %3（合计 %4，已退 %5）。"_s)
                .arg(GlobalHelper::MoneyText(fromCents(amount)), now.receiptNO,
                     GlobalHelper::MoneyText(fromCents(std::max<qint64>(0, left))), GlobalHelper::MoneyText(now.total),
                     GlobalHelper::MoneyText(fromCents(*refunded)));
        return {};
    });
}

}  // namespace ReceiptRefund
