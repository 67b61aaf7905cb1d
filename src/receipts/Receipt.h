#pragma once

#include "helpers/StudentRecord.h"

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
