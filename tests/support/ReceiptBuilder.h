#pragma once

#include "domain/Receipt.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Receipts as the tests write them: amounts in yuan, line amounts and totals computed by the
// receipt's own arithmetic, so a built receipt always adds up as the store requires.
namespace TestSupport {

// An amount written in yuan (150, 19.99, -25), by the money rule.
Money Yuan(double amount);

// A course line of num × price; its amount computed.
ReceiptLine Line(const QString &code, const QString &major, double num, double price, const QString &unit = {});

// A receipt numbered number, dated when, paid in 现金 by the student (number, name), with lines;
// its total is the sum of the line amounts.
Receipt MakeReceipt(const QString &number, const QDateTime &when, const QString &studentNO, const QString &studentName,
                    const QList<ReceiptLine> &lines);

// The same receipt with each line's amount and the total computed again (after a test changed a
// quantity or a price).
Receipt Recomputed(const Receipt &receipt);

// The numbering of new receipts: prefix, then the day (yyMMdd) when withDate, then the counter
// (its width is the counter's, "001").
void UseNumbering(const QString &prefix, const QString &counter, bool withDate = false);

}  // namespace TestSupport

// How QCOMPARE prints an amount.
char *toString(const Money &money);
