#pragma once

#include "domain/StudentRecord.h"
#include "money/Money.h"
#include "text/Checked.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One receipt as the store writes it: the header with its copy of the student's data, and the
// course lines in grid order.
struct ReceiptLine
{
    QString code;
    QString major;
    QString teacher;
    QString classtime;
    QString classroom;
    QString productUnit;
    double num = 0;
    Money price;
    Money subTotal;  // num × price by the money rule (Receipt.h's LineAmount)
    QString remark;
};

struct Receipt
{
    QString receiptNO;
    QDateTime receiptDate;  // stored to the second as 'yyyy-MM-dd hh:mm:ss'
    QString payType;
    QString accountant;
    QString recheck;
    QString cashier;
    Money total;  // the sum of the line amounts (ReceiptTotal)
    QString remark;
    GlobalHelper::StudentRecord student;  // its tuition is the receipt's Tuition
    QList<ReceiptLine> lines;

    // Kept by the store, not entered: who saved the receipt and when ('yyyy-MM-dd hh:mm:ss'),
    // whether it is void (status "作废") with who voided it, when and why, how many times it was
    // printed, and for a refund the number of the receipt it refunds and why.
    QString operatorName;
    QString createdTime;
    QString status;
    QString voidReason;
    QString voidUser;
    QString voidTime;
    int printCount = 0;
    QString originalNO;
    QString refundReason;

    bool isVoid() const { return status == VoidStatus(); }
    static QString VoidStatus() { return QStringLiteral("作废"); }
};

// The text form of a receipt date in the database.
inline QString ReceiptDateText(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

inline QDateTime ReceiptDateFromText(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The receipt's arithmetic. The editor shows what these compute and the store checks every
// receipt against them, so a stored receipt always multiplies and adds up.
namespace ReceiptMath {

// quantity × price by the money rule; refused with Money::BeyondCapitalsMessage when the amount
// has more integer digits than the capitals write.
Checked<Money> LineAmount(double quantity, const Money &price);
// The sum of the line amounts.
Money Total(const QList<ReceiptLine> &lines);
// The receipt with every line's amount and its total computed from the quantities and prices;
// refused when an amount or the total is beyond the capitals.
Checked<Receipt> Computed(Receipt receipt);
// Empty when every line's amount is its quantity × price and the total is the sum of the amounts;
// otherwise a sentence naming the first that is not.
QString Disagreement(const Receipt &receipt);

}  // namespace ReceiptMath
