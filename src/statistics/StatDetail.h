#pragma once

#include "domain/Receipt.h"

#include <QList>
#include <QString>
#include <QStringList>

// The course lines of one receipt, as the receipt statistics' detail grid shows them.
namespace StatDetail {

enum Column {
    ColIndex = 0,
    ColReceiptNO,
    ColMajor,
    ColProductUnit,
    ColNum,
    ColPrice,
    ColSubTotal,
    ColRemark,
    ColumnCount
};

QStringList headers();
QList<int> columnWidths();

// The texts of the cells of a line of receipt receiptNO, index = Column; number is its running
// number from 1. (ReceiptStore::LoadLines reads the lines.)
QStringList CellTexts(const QString &receiptNO, const ReceiptLine &line, int number);

}  // namespace StatDetail
