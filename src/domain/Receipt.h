#pragma once

#include "domain/StudentRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One receipt as the store writes it: the header with its copy of the student's data, and the
// course lines in grid order. Amounts are numbers here; the store writes them as money.
struct ReceiptLine
{
    QString code;
    QString major;
    QString teacher;
    QString classtime;
    QString classroom;
    QString productUnit;
    double num = 0;
    double price = 0;
    double subTotal = 0;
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
    double total = 0;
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
