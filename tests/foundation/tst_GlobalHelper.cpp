/*
 * Tests the money helpers: two-decimal money text, strict number parsing, amounts in capital
 * characters, and the digit columns printed on lines and receipts. It also tests recomputing a
 * line grid's amount and total, and the one message used when an amount has more integer digits
 * than the capitals can write. Local helpers build a 30-row line grid with numbered rows and print
 * digit columns from left to right, so each expectation reads like the printed form. Amounts over
 * twelve integer digits are checked where they are typed, in a price field, on a grid line and
 * when a stored total is turned into capitals.
 */
#include "masterdata/MasterDataHelper.h"
#include "money/GlobalHelper.h"
#include "receipts/GlobalHelperGrid.h"
#include "support/TestMain.h"

#include <QLineEdit>
#include <QStringList>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace GlobalHelper;

namespace {

// Columns 9 down to 1, as a receipt form shows them left to right; "·" for an empty column.
QString columnsLeftToRight(const DigitColumns &columns)
{
    QStringList shown;
    // The columns are stored lowest first, so walking them in reverse prints column 9 first;
    // 123.45 on a line reads "· · · ￥ 1 2 3 4 5".
    for (auto it = columns.crbegin(); it != columns.crend(); ++it)
        shown << (it->isEmpty() ? u"·"_s : *it);
    return shown.join(u' ');
}

// A line grid as the receipt editor lays it out: headings in the header, 30 line rows.
void setupLineGrid(QTableWidget &grid)
{
    // The first column of each row holds its 1-based line number, which the clearing step later
    // leaves in place.
    grid.setRowCount(LineGrid::LineCount);
    grid.setColumnCount(LineGrid::ColumnCount);
    grid.setHorizontalHeaderLabels({u"序号"_s, u"课程编号"_s, u"上课内容"_s, u"上课老师"_s, u"上课时间"_s,
                                    u"上课地点"_s, u"单位"_s, u"数量"_s, u"单价"_s, u"金额"_s, u"明细备注"_s});
    for (int row = 0; row < LineGrid::LineCount; ++row)
        grid.setItem(row, LineGrid::ColLineNo, new QTableWidgetItem(QString::number(row + 1)));
}

void setCell(QTableWidget &grid, int row, int column, const QString &text)
{
    // The grid takes ownership of the new item and deletes any item that was already in the cell.
    grid.setItem(row, column, new QTableWidgetItem(text));
}

QString cell(const QTableWidget &grid, int row, int column)
{
    const QTableWidgetItem *item = grid.item(row, column);
    // A cell without an item reads as an empty string, which is how a cleared amount is checked.
    return item ? item->text() : QString();
}

}  // namespace

class TestGlobalHelper : public QObject
{
    Q_OBJECT

private slots:
    void moneyText_data();
    void moneyText();
    void parseNumber_data();
    void parseNumber();
    void capitalAndDigitColumns_data();
    void capitalAndDigitColumns();
    void capitalRefusesThirteenIntegerDigits();
    void recalcLineAndTotal();
    void amountsBeyondCapitals_data();
    void amountsBeyondCapitals();
};

void TestGlobalHelper::moneyText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // Money text never groups thousands, even at 1e20. -0.004 rounds to "0.00" without a sign, and
    // 999.995 carries into a fourth integer digit.
    QTest::newRow("zero") << 0.0 << u"0.00"_s;
    QTest::newRow("whole") << 25.0 << u"25.00"_s;
    QTest::newRow("one decimal, no grouping") << 1234.5 << u"1234.50"_s;
    QTest::newRow("negative") << -12.0 << u"-12.00"_s;
    // Halves away from zero on the decimal a person sees, not on the double's binary value.
    QTest::newRow("1.005") << 1.005 << u"1.01"_s;
    QTest::newRow("2.675") << 2.675 << u"2.68"_s;
    QTest::newRow("0.125") << 0.125 << u"0.13"_s;
    QTest::newRow("-0.005") << -0.005 << u"-0.01"_s;
    QTest::newRow("-2.675") << -2.675 << u"-2.68"_s;
    // Products such as 0.1 × 3 carry binary error that must not show; 0.7 × 0.15 still rounds up
    // to 0.11.
    QTest::newRow("0.1 x 3") << 0.1 * 3 << u"0.30"_s;
    QTest::newRow("19.99 x 3") << 19.99 * 3 << u"59.97"_s;
    QTest::newRow("0.7 x 0.15") << 0.7 * 0.15 << u"0.11"_s;
    QTest::newRow("below half") << 0.0049 << u"0.00"_s;
    QTest::newRow("carry into a new digit") << 999.995 << u"1000.00"_s;
    QTest::newRow("negative rounding to zero") << -0.004 << u"0.00"_s;
    QTest::newRow("twelve integer digits") << 999999999999.99 << u"999999999999.99"_s;
    QTest::newRow("large") << 1e20 << u"100000000000000000000.00"_s;
}

void TestGlobalHelper::moneyText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(MoneyText(value), expected);
}

void TestGlobalHelper::parseNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");

    // Only a plain decimal with optional blanks around it is accepted. Grouping or decimal commas,
    // inf, nan and the overflowing 1e999 all fail with an error.
    QTest::newRow("plain") << u"19.99"_s << true << 19.99;
    QTest::newRow("blanks around") << u"  3 "_s << true << 3.0;
    QTest::newRow("negative") << u"-0.5"_s << true << -0.5;
    QTest::newRow("empty") << QString() << false << 0.0;
    QTest::newRow("blank") << u"   "_s << false << 0.0;
    QTest::newRow("letters") << u"abc"_s << false << 0.0;
    QTest::newRow("two points") << u"1..2"_s << false << 0.0;
    QTest::newRow("grouping") << u"1,234"_s << false << 0.0;
    QTest::newRow("decimal comma") << u"12,5"_s << false << 0.0;
    QTest::newRow("infinity") << u"inf"_s << false << 0.0;
    QTest::newRow("not a number") << u"nan"_s << false << 0.0;
    QTest::newRow("overflow") << u"1e999"_s << false << 0.0;
}

void TestGlobalHelper::parseNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);

    // Checked holds the value together with an error text; the value is compared only when ok, and
    // the error must be empty exactly then.
    const Checked<double> number = ParseNumber(text);
    QCOMPARE(number.ok(), ok);
    if (ok) {
        QCOMPARE(*number, value);
        QVERIFY(number.error.isEmpty());
    } else {
        QVERIFY(!number.error.isEmpty());
    }
}

void TestGlobalHelper::capitalAndDigitColumns_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("capital");
    QTest::addColumn<QString>("lineColumns");     // SubTotal9 … SubTotal1
    QTest::addColumn<QString>("receiptColumns");  // TotalBig9 … TotalBig1

    // Line columns put ￥ in the box just left of the highest digit, while receipt columns write
    // the capital digits and leave higher boxes empty. Capitals spell out zero places, so 100 is
    // 壹佰零拾零元.
    QTest::newRow("0") << 0.0 << u"零元零角零分"_s << u"· · · · · ￥ 0 0 0"_s << u"· · · · · · 零 零 零"_s;
    QTest::newRow("0.5") << 0.5 << u"零元伍角零分"_s << u"· · · · · ￥ 0 5 0"_s << u"· · · · · · 零 伍 零"_s;
    QTest::newRow("100") << 100.0 << u"壹佰零拾零元零角零分"_s << u"· · · ￥ 1 0 0 0 0"_s
                         << u"· · · · 壹 零 零 零 零"_s;
    QTest::newRow("123.45") << 123.45 << u"壹佰贰拾叁元肆角伍分"_s << u"· · · ￥ 1 2 3 4 5"_s
                            << u"· · · · 壹 贰 叁 肆 伍"_s;
    QTest::newRow("1005.6") << 1005.6 << u"壹仟零佰零拾伍元陆角零分"_s << u"· · ￥ 1 0 0 5 6 0"_s
                            << u"· · · 壹 零 零 伍 陆 零"_s;
    QTest::newRow("305000.07") << 305000.07 << u"叁拾零万伍仟零佰零拾零元零角柒分"_s << u"￥ 3 0 5 0 0 0 0 7"_s
                               << u"· 叁 零 伍 零 零 零 零 柒"_s;
    // Eight integer digits leave no box for ￥, and the highest digit 1 is dropped from both kinds
    // of columns.
    QTest::newRow("12345678.9") << 12345678.9 << u"壹仟贰佰叁拾肆万伍仟陆佰柒拾捌元玖角零分"_s << u"2 3 4 5 6 7 8 9 0"_s
                                << u"贰 叁 肆 伍 陆 柒 捌 玖 零"_s;
    // The 十亿 place is "十"; line columns keep only the lowest seven integer digits.
    QTest::newRow("1000000000") << 1e9 << u"壹十零亿零仟零佰零拾零万零仟零佰零拾零元零角零分"_s
                                << u"0 0 0 0 0 0 0 0 0"_s << u"零 零 零 零 零 零 零 零 零"_s;
    QTest::newRow("twelve integer digits")
        << 987654321098.76 << u"玖仟捌佰柒十陆亿伍仟肆佰叁拾贰万壹仟零佰玖拾捌元柒角陆分"_s << u"4 3 2 1 0 9 8 7 6"_s
        << u"肆 叁 贰 壹 零 玖 捌 柒 陆"_s;
    // Capital text of a rounded amount; the columns follow the rounded money text.
    QTest::newRow("rounded up") << 2.675 << u"贰元陆角捌分"_s << u"· · · · · ￥ 2 6 8"_s << u"· · · · · · 贰 陆 捌"_s;
    // Negative amounts: the sign never sits in a digit box of a line, and is not lost on the total.
    QTest::newRow("-12") << -12.0 << u"负壹拾贰元零角零分"_s << u"· · · · -￥ 1 2 0 0"_s << u"· · · · 负 壹 贰 零 零"_s;
    QTest::newRow("-0.5") << -0.5 << u"负零元伍角零分"_s << u"· · · · · -￥ 0 5 0"_s << u"· · · · · 负 零 伍 零"_s;
    // -0.004 rounds to zero and loses its sign. The empty column strings skip both column checks
    // for this row.
    QTest::newRow("-0.004 rounds to zero") << -0.004 << u"零元零角零分"_s << QString() << QString();
}

void TestGlobalHelper::capitalAndDigitColumns()
{
    QFETCH(double, amount);
    QFETCH(QString, capital);
    QFETCH(QString, lineColumns);
    QFETCH(QString, receiptColumns);

    const Checked<QString> result = AmountToCapital(amount);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(*result, capital);

    // Line columns are built from the money text and receipt columns from the capital text, so
    // both follow the rounded value: 2.675 gives 2 6 8.
    if (!lineColumns.isEmpty())
        QCOMPARE(columnsLeftToRight(LineDigitColumns(MoneyText(amount))), lineColumns);
    if (!receiptColumns.isEmpty())
        QCOMPARE(columnsLeftToRight(ReceiptDigitColumns(*result)), receiptColumns);
}

void TestGlobalHelper::capitalRefusesThirteenIntegerDigits()
{
    // 1e12 has thirteen integer digits. 999999999999.995 rounds up to thirteen digits and is
    // refused too, while 999999999999.99 is the largest amount accepted.
    for (double amount : {1e12, -1e12, 999999999999.995, 1e20}) {
        const Checked<QString> result = AmountToCapital(amount);
        QVERIFY2(!result.ok(), qPrintable(QString::number(amount, 'f', 3)));
        QVERIFY(!result.error.isEmpty());
    }
    QVERIFY(!AmountToCapital(qInf()).ok());
    QVERIFY(AmountToCapital(999999999999.99).ok());
}

void TestGlobalHelper::recalcLineAndTotal()
{
    QTableWidget grid;
    setupLineGrid(grid);
    QLineEdit total(u"0.00"_s);
    using namespace LineGrid;

    // Line 2 already holds an amount; line 5 is another priced line.
    setCell(grid, 1, ColAmount, u"7.00"_s);
    setCell(grid, 4, ColQuantity, u"3"_s);
    setCell(grid, 4, ColPrice, u"0.1"_s);
    grid.setCurrentCell(4, ColPrice);
    // The current cell chooses which line is recomputed. 3 × 0.1 becomes "0.30", and the total
    // rereads every amount: 7.00 + 0.30 = 7.30.
    QVERIFY(RecalcLineAndTotal(&grid, &total));
    QCOMPARE(cell(grid, 4, ColAmount), u"0.30"_s);
    QCOMPARE(total.text(), u"7.30"_s);

    // Quantity times price on the current line, blanks around the numbers ignored.
    setCell(grid, 0, ColQuantity, u" 3 "_s);
    setCell(grid, 0, ColPrice, u"19.99"_s);
    grid.setCurrentCell(0, ColQuantity);
    QVERIFY(RecalcLineAndTotal(&grid, &total));
    // 3 × 19.99 = 59.97, so the total is 7.00 + 0.30 + 59.97 = 67.27.
    QCOMPARE(cell(grid, 0, ColAmount), u"59.97"_s);
    QCOMPARE(total.text(), u"67.27"_s);

    // A price without quantity keeps the line's amount; the total is still recomputed.
    setCell(grid, 1, ColPrice, u"5"_s);
    setCell(grid, 4, ColAmount, u"1.5"_s);  // as if loaded, not yet in money text
    grid.setCurrentCell(1, ColPrice);
    QVERIFY(RecalcLineAndTotal(&grid, &total));
    QCOMPARE(cell(grid, 1, ColAmount), u"7.00"_s);
    QCOMPARE(total.text(), u"68.47"_s);

    // A price of "-" (typing a negative price) touches neither the amount nor the total.
    setCell(grid, 1, ColQuantity, u"2"_s);
    setCell(grid, 1, ColPrice, u" - "_s);
    // A lone "-" is treated as unfinished input rather than an error, so the call still succeeds.
    QVERIFY(RecalcLineAndTotal(&grid, &total));
    QCOMPARE(cell(grid, 1, ColAmount), u"7.00"_s);
    QCOMPARE(total.text(), u"68.47"_s);

    // A negative price gives a negative amount.
    setCell(grid, 1, ColPrice, u"-2.5"_s);
    QVERIFY(RecalcLineAndTotal(&grid, &total));
    QCOMPARE(cell(grid, 1, ColAmount), u"-5.00"_s);
    // 2 × -2.5 = -5.00, so the total becomes 59.97 - 5.00 + 1.5 = 56.47.
    QCOMPARE(total.text(), u"56.47"_s);

    // A quantity that is not a number: reported with its cell, nothing changes.
    setCell(grid, 1, ColQuantity, u"1..2"_s);
    RecalcResult result = RecalcLineAndTotal(&grid, &total);
    QVERIFY(!result);
    // The row and column are 0-based, while the message names the 1-based line, the column heading
    // and the text as it was typed.
    QCOMPARE(result.row, 1);
    QCOMPARE(result.column, int(ColQuantity));
    QVERIFY(result.error.contains(u"第2行"_s));
    QVERIFY(result.error.contains(u"数量"_s));
    QVERIFY(result.error.contains(u"1..2"_s));
    QCOMPARE(cell(grid, 1, ColAmount), u"-5.00"_s);
    QCOMPARE(total.text(), u"56.47"_s);

    // An amount elsewhere that is not a number: the current line is computed, the total kept.
    setCell(grid, 1, ColQuantity, u"1"_s);
    setCell(grid, 29, ColAmount, u"abc"_s);
    result = RecalcLineAndTotal(&grid, &total);
    QVERIFY(!result);
    QCOMPARE(result.row, 29);
    QCOMPARE(result.column, int(ColAmount));
    QCOMPARE(cell(grid, 1, ColAmount), u"-2.50"_s);
    QCOMPARE(total.text(), u"56.47"_s);

    // Every amount emptied (as when the lines are cleared): the total is "0.00".
    for (int row = 0; row < grid.rowCount(); ++row)
        for (int column = ColCode; column < ColumnCount; ++column)
            delete grid.takeItem(row, column);
    grid.setCurrentCell(0, ColCode);
    QVERIFY(RecalcLineAndTotal(&grid, &total));
    QCOMPARE(total.text(), u"0.00"_s);
    // An empty line gets no amount item at all rather than "0.00".
    QVERIFY(!grid.item(0, ColAmount));
}

// An amount the capitals cannot write is refused where it is entered, with one message.
void TestGlobalHelper::amountsBeyondCapitals_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");  // the amount as the message quotes it
    QTest::newRow("typed, next to the largest double")
        << u"typed"_s << u"1.7976931348623157e308"_s << u"1.7976931348623157e308"_s;
    QTest::newRow("typed, too large for a double") << u"typed"_s << u"1e999"_s << u"1e999"_s;
    QTest::newRow("typed, thirteen integer digits") << u"typed"_s << u" 1000000000000 "_s << u"1000000000000"_s;
    QTest::newRow("typed, rounds up to thirteen") << u"typed"_s << u"-999999999999.995"_s << u"-999999999999.995"_s;
    QTest::newRow("course price") << u"price field"_s << u"1e300"_s << u"1e300"_s;
    QTest::newRow("quantity times price") << u"line"_s << u"1e10"_s << u"10000000000000"_s;
    QTest::newRow("capitals of a stored total") << u"capitals"_s << u"1e20"_s << u"1e+20"_s;
}

void TestGlobalHelper::amountsBeyondCapitals()
{
    QFETCH(QString, where);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const QString message = AmountBeyondCapitalsMessage(shown);
    QCOMPARE(message, u"金额“%1”超出了可以写成大写金额的范围（整数部分最多12位）。"_s.arg(shown));
    QString error;
    if (where == u"typed"_s) {
        QVERIFY(BeyondCapitals(text));
        error = ParseNumber(text).error;
        QCOMPARE(error, message);
    } else if (where == u"price field"_s) {
        // A price field puts its bracketed field name in front of the shared message.
        error = MasterDataHelper::ReadAmountField(u"单价"_s, text).error;
        QCOMPARE(error, u"【单价】"_s + message);
    } else if (where == u"line"_s) {
        QTableWidget grid;
        setupLineGrid(grid);
        QLineEdit total(u"0.00"_s);
        setCell(grid, 0, LineGrid::ColQuantity, u"1000"_s);
        setCell(grid, 0, LineGrid::ColPrice, text);
        grid.setCurrentCell(0, LineGrid::ColPrice);
        const RecalcResult result = RecalcLineAndTotal(&grid, &total);
        QCOMPARE(result.error, u"第1行“金额”："_s + message);
        QCOMPARE(total.text(), u"0.00"_s);
        QCOMPARE(cell(grid, 0, LineGrid::ColAmount), QString());
    } else {
        // A stored total arrives as a double, so the text is converted before the capitals are
        // attempted.
        QCOMPARE(AmountToCapital(text.toDouble()).error, message);
    }
    // In every row, the largest twelve-digit amount must still parse without an error.
    QVERIFY(!ParseNumber(u"999999999999.99"_s).error.size());
}

QINGHE_TEST_CLASS(TestGlobalHelper)
#include "tst_GlobalHelper.moc"
