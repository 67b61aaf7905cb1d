#include "accounts/StudentAccount.h"

#include "db/ADOHelper.h"
#include "money/GlobalHelper.h"
#include "text/LanguageText.h"
#include "domain/Receipt.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace StudentAccount {
namespace {

qint64 cents(double value)
{
    return qRound64(GlobalHelper::MoneyText(value).toDouble() * 100);
}

}  // namespace

bool Entry::isVoid() const
{
    return status == Receipt::VoidStatus();
}

double Account::net() const
{
    return double(cents(paid) - cents(refunded)) / 100;
}

std::optional<Account> Load(const QString &studentNO, const QString &studentName)
{
    Account account;
    account.studentNO = studentNO.trimmed();
    account.studentName = studentName.trimmed();
    if (account.studentNO.isEmpty() && account.studentName.isEmpty())
        return account;
    QSqlQuery q;
    if (!ADOHelper::select(q,
                           u"select ReceiptNO, ReceiptDate, Total, PayType, OriginalNO, RefundReason, Status, Remark "
                           "from tb_ReceiptMain where StudentNO = ? and StudentName = ? "
                           "order by ReceiptDate, ReceiptNO"_s,
                           {account.studentNO, account.studentName}))
        return std::nullopt;
    qint64 paid = 0;
    qint64 refunded = 0;
    while (q.next()) {
        Entry e;
        e.receiptNO = q.value(0).toString();
        e.receiptDate = q.value(1).toString();
        e.total = q.value(2).toDouble();
        e.payType = q.value(3).toString();
        e.originalNO = q.value(4).toString();
        e.refundReason = q.value(5).toString();
        e.status = q.value(6).toString();
        e.remark = q.value(7).toString();
        if (!e.isVoid()) {
            if (e.isRefund())
                refunded -= cents(e.total);
            else
                paid += cents(e.total);
        }
        account.entries << e;
    }
    account.paid = double(paid) / 100;
    account.refunded = double(refunded) / 100;
    return account;
}

QString KindText(const Entry &entry)
{
    const QString kind = entry.isRefund() ? Tr(u"退费"_s) : Tr(u"收费"_s);
    return entry.isVoid() ? Tr(u"%1（作废）"_s).arg(kind) : kind;
}

}  // namespace StudentAccount
