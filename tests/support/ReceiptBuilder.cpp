/*
 * Builds Money values, receipt lines and whole receipts for tests, and writes the
 * receipt-numbering settings. Line derives each subtotal from price times quantity. MakeReceipt
 * fills fixed fields, then passes the receipt through Recomputed, which sets every subtotal and
 * the total again. toString lets QTest print Money in failed comparisons.
 */
#include "support/ReceiptBuilder.h"

#include "settings/Settings.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace TestSupport {

Money Yuan(double amount)
{
    const std::optional<Money> money = Money::fromDouble(amount);
    // An amount that fromDouble rejects stops the test here in debug builds.
    Q_ASSERT(money);
    return *money;
}

ReceiptLine Line(const QString &code, const QString &major, double num, double price, const QString &unit)
{
    ReceiptLine line;
    line.code = code;
    line.major = major;
    line.productUnit = unit;
    line.num = num;
    line.price = Yuan(price);
    // If the product cannot be formed, the subtotal falls back to a default Money.
    line.subTotal = line.price.times(num).value_or(Money());
    return line;
}

Receipt MakeReceipt(const QString &number, const QDateTime &when, const QString &studentNO, const QString &studentName,
                    const QList<ReceiptLine> &lines)
{
    Receipt r;
    r.receiptNO = number;
    r.receiptDate = when;
    r.payType = u"现金"_s;
    r.student.studentNO = studentNO;
    r.student.studentName = studentName;
    r.lines = lines;
    // The total is always derived from the lines, never given by the caller.
    return Recomputed(r);
}

Receipt Recomputed(const Receipt &receipt)
{
    // not ReceiptMath::Computed, which refuses what is beyond the capitals: tests hand such
    // receipts to the store to see it refuse them
    Receipt r = receipt;
    for (ReceiptLine &line : r.lines)
        line.subTotal = line.price.times(line.num).value_or(Money());
    r.total = ReceiptMath::Total(r.lines);
    return r;
}

void UseNumbering(const QString &prefix, const QString &counter, bool withDate)
{
    Settings::ReceiptNOPreCustom.write(prefix);
    // The date flag is stored as the text "-1" for on and "0" for off.
    Settings::ReceiptNOPreDate.write(withDate ? u"-1"_s : u"0"_s);
    Settings::ReceiptNOBeginNum.write(counter);
}

}  // namespace TestSupport

char *toString(const Money &money)
{
    // QTest frees the returned buffer after printing it.
    return QTest::toString(money.text());
}
