/*
 * Reads one student's receipts from tb_ReceiptMain, matched on both the trimmed number and the
 * trimmed name, ordered oldest first by date and then receipt number. It sums the entries that are
 * not void into paid and refunded. KindText names an entry either in the screen language or in the
 * built-in Chinese for printing.
 */
#include "accounts/StudentAccount.h"

#include "db/ADOHelper.h"
#include "domain/Receipt.h"
#include "text/LanguageText.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace StudentAccount {
bool Entry::isVoid() const
{
    return status == Receipt::VoidStatus();
}

std::optional<Account> Load(const QString &studentNO, const QString &studentName)
{
    Account account;
    account.studentNO = studentNO.trimmed();
    account.studentName = studentName.trimmed();
    // Neither number nor name given: the empty account is returned without touching the database.
    if (account.studentNO.isEmpty() && account.studentName.isEmpty())
        return account;
    QSqlQuery q;
    if (!ADOHelper::select(q,
                           u"select ReceiptNO, ReceiptDate, Total, PayType, OriginalNO, RefundReason, Status, Remark "
                           "from tb_ReceiptMain where StudentNO = ? and StudentName = ? "
                           "order by ReceiptDate, ReceiptNO"_s,
                           {account.studentNO, account.studentName}))
        return std::nullopt;
    while (q.next()) {
        Entry e;
        e.receiptNO = q.value(0).toString();
        e.receiptDate = q.value(1).toString();
        e.total = Money::fromStored(q.value(2));
        e.payType = q.value(3).toString();
        e.originalNO = q.value(4).toString();
        e.refundReason = q.value(5).toString();
        e.status = q.value(6).toString();
        e.remark = q.value(7).toString();
        if (!e.isVoid()) {
            // A refund's stored total is negative, so subtracting it raises refunded, e.g. a total
            // of -50.00 adds 50.00.
            if (e.isRefund())
                account.refunded -= e.total;
            else
                account.paid += e.total;
        }
        account.entries << e;
    }
    return account;
}

QString KindText(const Entry &entry, bool asPrinted)
{
    const auto text = [asPrinted](const QString &builtIn) { return asPrinted ? builtIn : Tr(builtIn); };
    const QString kind = entry.isRefund() ? text(u"退费"_s) : text(u"收费"_s);
    // The pattern is translated before %1 is filled, so a void refund reads "退费（作废）" when printed.
    return entry.isVoid() ? text(u"%1（作废）"_s).arg(kind) : kind;
}

}  // namespace StudentAccount
