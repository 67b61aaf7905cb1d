/*
 * Checks the single money type from text, from stored database values and from whole cents, and
 * how receipt lines and totals are counted with it. Each `_data` function lists rows that its test
 * slot of the same name reads through QFETCH. Amounts are held as whole cents, and half a cent is
 * rounded away from zero. An amount may have at most twelve integer digits when read from text or
 * written in capitals. A refusal is checked only by a fragment of its error text, so the wording
 * around that fragment can change.
 */
#include "domain/Receipt.h"
#include "money/GlobalHelper.h"
#include "money/Money.h"
#include "support/TestMain.h"

#include <QTest>
#include <QVariant>

#include <limits>

using namespace Qt::StringLiterals;

// The one money type: reading, the rounding rule at its edges, text, capitals and arithmetic.
class TestMoney : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("shown");  // the money text, or a word of the refusal
        QTest::newRow("half up") << u"1.005"_s << true << qint64(101) << u"1.01"_s;
        // A negative half goes away from zero: -2.675 becomes -267.5 cents, which rounds to -268.
        QTest::newRow("half of a negative away from zero") << u"-2.675"_s << true << qint64(-268) << u"-2.68"_s;
        QTest::newRow("below half") << u"1.00499"_s << true << qint64(100) << u"1.00"_s;
        QTest::newRow("half a cent") << u"0.005"_s << true << qint64(1) << u"0.01"_s;
        // A negative that rounds to zero is shown as "0.00", with no minus sign.
        QTest::newRow("negative rounding to zero") << u"-0.004"_s << true << qint64(0) << u"0.00"_s;
        // Blanks around the number are trimmed and an exponent is accepted: 1.25e3 is 1250, which
        // is 125000 cents.
        QTest::newRow("blanks and exponent") << u" 1.25e3 "_s << true << qint64(125000) << u"1250.00"_s;
        // Twelve integer digits is the largest amount accepted.
        QTest::newRow("twelve integer digits")
            << u"999999999999.99"_s << true << qint64(99999999999999) << u"999999999999.99"_s;
        // The limit is checked after rounding: .995 carries the amount into 1000000000000.00,
        // which is refused with a message that mentions the twelve-digit limit.
        QTest::newRow("rounding up into thirteen digits") << u"999999999999.995"_s << false << qint64(0) << u"12"_s;
        QTest::newRow("thirteen integer digits") << u"1000000000000"_s << false << qint64(0) << u"12"_s;
        QTest::newRow("digit grouping") << u"1,234.50"_s << false << qint64(0) << u"不是有效的数字"_s;
        QTest::newRow("empty") << u"  "_s << false << qint64(0) << u"不是有效的数字"_s;
        QTest::newRow("letters") << u"12元"_s << false << qint64(0) << u"不是有效的数字"_s;
        // 1e400 overflows a double to infinity and gets the same digit-limit refusal, not the
        // invalid-number one.
        QTest::newRow("infinity") << u"1e400"_s << false << qint64(0) << u"12"_s;
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, cents);
        QFETCH(QString, shown);
        // Checked holds either a value or an error sentence, and ok() tells which.
        const Checked<Money> money = Money::parse(text);
        QCOMPARE(money.ok(), ok);
        if (ok) {
            QCOMPARE(money->cents(), cents);
            QCOMPARE(money->text(), shown);
            // the text functions on plain numbers follow the same rule
            QCOMPARE(GlobalHelper::MoneyText(*GlobalHelper::ParseNumber(text)), shown);
        } else {
            QVERIFY2(money.error.contains(shown), qPrintable(money.error));
        }
    }

    void fromStored_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<qint64>("cents");
        // As a double, 1.005 lies just below 1.005, yet it must still come back as 101 cents.
        QTest::newRow("REAL 1.005") << QVariant(1.005) << qint64(101);
        // 0.1 + 0.2 is 0.30000000000000004 as a double, which must read as 30 cents.
        QTest::newRow("REAL 0.1 + 0.2") << QVariant(0.1 + 0.2) << qint64(30);
        // An INTEGER column holds whole units, so 7 is 700 cents.
        QTest::newRow("INTEGER") << QVariant(qlonglong(7)) << qint64(700);
        // Text with blanks is read like parse() reads it: 19.995 rounds half up to 2000 cents.
        QTest::newRow("text of an older file") << QVariant(u" 19.995 "_s) << qint64(2000);
        // A NULL, text that is no number and a value that is not finite all read as zero rather
        // than failing.
        QTest::newRow("NULL") << QVariant() << qint64(0);
        QTest::newRow("text that is no number") << QVariant(u"abc"_s) << qint64(0);
        QTest::newRow("not finite") << QVariant(std::numeric_limits<double>::infinity()) << qint64(0);
    }

    void fromStored()
    {
        QFETCH(QVariant, stored);
        QFETCH(qint64, cents);
        QCOMPARE(Money::fromStored(stored).cents(), cents);
        // what is written back is the same amount again
        QCOMPARE(Money::fromStored(Money::fromStored(stored).stored()).cents(), cents);
    }

    void textAndCapitals_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("capitals");  // empty: refused
        QTest::newRow("zero") << qint64(0) << u"0.00"_s << u"零元零角零分"_s;
        // A negative amount puts its sign before the capitals, even when the integer part is zero.
        QTest::newRow("five cents below zero") << qint64(-5) << u"-0.05"_s << u"负零元零角伍分"_s;
        QTest::newRow("a hundred") << qint64(10000) << u"100.00"_s << u"壹佰零拾零元零角零分"_s;
        QTest::newRow("minus twelve") << qint64(-1200) << u"-12.00"_s << u"负壹拾贰元零角零分"_s;
        QTest::newRow("ten digits") << qint64(100000000000) << u"1000000000.00"_s
                                    << u"壹十零亿零仟零佰零拾零万零仟零佰零拾零元零角零分"_s;
        // fromCents takes an amount beyond parse's limit and text() still formats it, but capitals
        // refuses it, and the error contains the amount's text.
        QTest::newRow("thirteen digits") << qint64(100000000000000) << u"1000000000000.00"_s << QString();
    }

    void textAndCapitals()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QFETCH(QString, capitals);
        const Money money = Money::fromCents(cents);
        QCOMPARE(money.text(), text);
        const Checked<QString> written = money.capitals();
        QCOMPARE(written.ok(), !capitals.isEmpty());
        if (written)
            QCOMPARE(*written, capitals);
        else
            QVERIFY2(written.error.contains(text), qPrintable(written.error));
    }

    void lineAmountsAndTotals_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("amount");
        // The parsed price rounds to 33.34, so the line is 3 × 33.34 = 100.02 and not 3 × 33.335.
        QTest::newRow("a price that is no whole cent is counted as printed") << 3.0 << u"33.335"_s << u"100.02"_s;
        // 1.5 × 0.01 is 0.015, and half a cent rounds up to 0.02.
        QTest::newRow("half a cent rounds up") << 1.5 << u"0.01"_s << u"0.02"_s;
        // 3 × 0.1 must give exactly 0.30, despite doubles.
        QTest::newRow("tenths") << 3.0 << u"0.1"_s << u"0.30"_s;
        QTest::newRow("a negative quantity") << -2.0 << u"150"_s << u"-300.00"_s;
    }

    void lineAmountsAndTotals()
    {
        QFETCH(double, quantity);
        QFETCH(QString, price);
        QFETCH(QString, amount);
        ReceiptLine line;
        line.num = quantity;
        line.price = *Money::parse(price);
        Receipt r;
        // Two identical lines make the total twice the line amount.
        r.lines = {line, line};
        // Computed fills in each line's subTotal and the receipt total.
        const Checked<Receipt> computed = ReceiptMath::Computed(r);
        QVERIFY(computed);
        QCOMPARE(computed->lines.at(0).subTotal.text(), amount);
        QCOMPARE(computed->total, computed->lines.at(0).subTotal + computed->lines.at(1).subTotal);
        QVERIFY(ReceiptMath::Disagreement(*computed).isEmpty());

        Receipt changed = *computed;
        // Raising only the total by one cent leaves it unequal to the sum of the lines.
        changed.total += Money::fromCents(1);
        QVERIFY(ReceiptMath::Disagreement(changed).contains(u"不等于各行金额之和"_s));
        changed = *computed;
        changed.lines[1].subTotal -= Money::fromCents(1);
        changed.total -= Money::fromCents(1);
        QVERIFY(ReceiptMath::Disagreement(changed).contains(u"第2行"_s));
    }

    void lineBeyondTheCapitalsIsRefused()
    {
        ReceiptLine line;
        line.num = 10;
        line.price = *Money::parse(u"100000000000"_s);
        Receipt r;
        r.lines = {line};
        const Checked<Receipt> computed = ReceiptMath::Computed(r);
        QVERIFY(!computed);
        QVERIFY2(computed.error.contains(u"第1行"_s), qPrintable(computed.error));
    }
};

QINGHE_TEST_CLASS(TestMoney)
#include "tst_Money.moc"
