#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The course lines of one receipt, as the receipt statistics' detail grid shows them.
namespace StatDetail {

enum Column { ColIndex = 0, ColReceiptNO, ColMajor, ColProductUnit, ColNum, ColPrice, ColSubTotal, ColRemark, ColumnCount };

struct Line
{
    QString receiptNO;
    QString major;
    QString productUnit;
    double num = 0;
    double price = 0;
    double subTotal = 0;
    QString remark;
};

QStringList headers();
QList<int> columnWidths();

// The lines of the receipt numbered receiptNO (compared without regard to case, as every receipt
// number), in the order they were written. nullopt when the database could not be read (reported
// by the database layer).
std::optional<QList<Line>> ReadLines(const QString &receiptNO);

// The texts of a line's cells, index = Column; number is its running number from 1.
QStringList CellTexts(const Line &line, int number);

} // namespace StatDetail
