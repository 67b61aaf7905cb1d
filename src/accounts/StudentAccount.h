#pragma once

#include "money/Money.h"

#include <QList>
#include <QString>

#include <optional>

// A student's account: every receipt and refund stored for the student (number and name, compared
// as the columns compare), oldest first, with the totals paid, refunded and the net. Void
// receipts are listed but count nowhere.
namespace StudentAccount {

struct Entry
{
    QString receiptNO;
    QString receiptDate;  // 'yyyy-MM-dd hh:mm:ss'
    Money total;          // negative for a refund
    QString payType;
    QString originalNO;  // a refund: the receipt it refunds
    QString refundReason;
    QString status;  // "作废" when void
    QString remark;

    bool isRefund() const { return !originalNO.isEmpty(); }
    bool isVoid() const;
};

struct Account
{
    QString studentNO;
    QString studentName;
    QList<Entry> entries;
    Money paid;      // the valid receipts that are not refunds
    Money refunded;  // the valid refunds, as a positive amount
    Money net() const { return paid - refunded; }
};

// The account of the student; nullopt when the receipts cannot be read (the database layer has
// reported why). A student with neither number nor name has no account (an empty one).
std::optional<Account> Load(const QString &studentNO, const QString &studentName);

// What an entry is: "收费", "退费", or either with "（作废）"; in the current language on the screen,
// as built (Chinese) with asPrinted for the printed statement, a Chinese form.
QString KindText(const Entry &entry, bool asPrinted = false);

}  // namespace StudentAccount
