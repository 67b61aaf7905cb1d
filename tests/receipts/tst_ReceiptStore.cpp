/*
 * Tests ReceiptStore's saving, replacing, loading and deleting of receipts together with the
 * numbering counter, plus the ReceiptHistoryModel that lists them. Each test opens a fresh
 * TempDataDir, sets prefix A and a counter through setCounter, saves receipts built by
 * sampleReceipt, and checks the tables with textColumn queries. A save first checks the receipt.
 * If its number is already used in any letter case, it takes a free one instead. It then writes
 * the header, the lines and any new student, and moves the counter past the number it used. A
 * refusal or a failed statement leaves the tables and the counter as they were.
 */
#include "db/ADOHelper.h"
#include "receipts/ReceiptHistoryModel.h"
#include "receipts/ReceiptStore.h"
#include "receipts/ReceiptVoid.h"
#include "settings/IniHelper.h"
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace TestSupport;

namespace {

// Two lines, 3 × 19.99 = 59.97 and 2 × 100 = 200, so the total is 259.97. The default date and
// student S01 are what the duplicate and history tests match against.
Receipt sampleReceipt(const QString &number, const QString &date = u"2026-12-12 10:00:00"_s)
{
    Receipt r =
        MakeReceipt(number, ReceiptDateFromText(date), u"S01"_s, u"张三"_s,
                    {Line(u"C1"_s, u"数学"_s, 3, 19.99, u"课时"_s), Line(u"C2"_s, u"英语"_s, 2, 100, u"课时"_s)});
    r.student.tuition = Yuan(1500);
    return r;
}

void setCounter(const QString &counter)
{
    // Prefix A with no date part, so the counter text follows it directly: counter 001 proposes
    // A001.
    UseNumbering(u"A"_s, counter);
}

// The counter stored for a prefix; empty when the prefix has no counter row.
QString storedCounter(const QString &prefix = u"A"_s)
{
    return textColumn(u"select Counter from tb_ReceiptCounter where Prefix = ?"_s, {prefix}).value(0);
}

}  // namespace

class TestReceiptStore : public QObject
{
    Q_OBJECT

private slots:
    void savesHeaderLinesDigitsAndStudentOnce()
    {
        TempDataDir data;
        setCounter(u"001"_s);
        ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(sampleReceipt(u"A001"_s));
        QVERIFY2(o, qPrintable(o.error));
        QCOMPARE(o.receiptNO, u"A001"_s);
        QVERIFY(o.studentAdded);
        // The query joins the total, its capitals and the concatenated per-digit columns with | so
        // that one string comparison checks all of them.
        QCOMPARE(
            textColumn(
                u"select Total || '|' || TotalBig || '|' || TotalBig9 || TotalBig3 || TotalBig2 || TotalBig1 || '|' || ReceiptDate from tb_ReceiptMain"_s),
            QStringList{u"259.97|贰佰伍拾玖元玖角柒分|玖玖柒|2026-12-12 10:00:00"_s});
        // Subtotals are compared in cents to avoid floating-point text: 59.97 gives 5997 and 200
        // gives 20000. The digit columns spell the same cents behind a currency sign.
        QCOMPARE(
            textColumn(
                u"select \"index\" || ':' || cast(round(SubTotal * 100) as integer) || ':' || SubTotal6 || SubTotal5 || SubTotal4 || SubTotal3 || SubTotal2 || SubTotal1 from tb_ReceiptDetail order by ID"_s),
            (QStringList{u"1:5997:￥5997"_s, u"2:20000:￥20000"_s}));
        // Counter 001 becomes 002 after the save, keeping its three-digit width.
        QCOMPARE(storedCounter(), u"002"_s);

        // the same student again: no second row; another number with the same name: one more
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A002"_s)));
        Receipt other = sampleReceipt(u"A003"_s);
        other.student.studentNO = u"S02"_s;
        // Students are told apart by number, so the same name under S02 makes a new row.
        QVERIFY(ReceiptStore::SaveNewReceipt(other).studentAdded);
        QCOMPARE(textColumn(u"select StudentNO from tb_Student order by ID"_s), (QStringList{u"S01"_s, u"S02"_s}));
    }

    void takenNumberIsReplacedByTheNextFreeOne()
    {
        TempDataDir data;
        setCounter(u"001"_s);
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A001"_s)));  // counter -> 002
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A003"_s)));  // typed by hand; counter -> 004, past it
        // "a001" is taken in other letter case; the generated A003 is taken too, so A004 it is
        const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(sampleReceipt(u"a001"_s));
        QVERIFY2(o, qPrintable(o.error));
        QVERIFY(o.numberReplaced);
        QCOMPARE(o.receiptNO, u"A004"_s);
        // Both lines were written under the replacement number A004, not under the a001 that was
        // asked for.
        QCOMPARE(textColumn(u"select count(*) from tb_ReceiptDetail where ReceiptNO = 'A004'"_s), QStringList{u"2"_s});
        // The counter moves past the number actually used: A004 leaves 005.
        QCOMPARE(storedCounter(), u"005"_s);

        // the counter is the database's: a desk whose settings still say 001 proposes 005
        IniHelper::WriteIniString(u"Main"_s, u"ReceiptNOBeginNum"_s, u"001"_s);
        QCOMPARE(*ReceiptStore::NextFreeReceiptNO(QDate(2026, 12, 13)), u"A005"_s);
    }

    void refusedSavesWriteNothing_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("totalOffset");  // the stated total less the sum of the lines
        QTest::addColumn<bool>("withLines");
        QTest::addColumn<QString>("mentions");
        QTest::addColumn<QString>("counterAfter");
        // An empty counterAfter means no counter row exists: an unreadable counter is never
        // written, even after NextFreeReceiptNO has been called.
        QTest::newRow("counter cannot be read")
            << u"A001"_s << u"abc"_s << 10.0 << 0.0 << true << u"起始数"_s << QString();
        // 2147483647 is the last value a signed 32-bit counter can hold, so the save is refused
        // instead of wrapping.
        QTest::newRow("counter at the top")
            << u"A001"_s << u"2147483647"_s << 10.0 << 0.0 << true << u"上限"_s << u"2147483647"_s;
        // A price of 1e13 gives a total with more digits than the capitals can hold.
        QTest::newRow("total beyond capitals") << u"A001"_s << u"001"_s << 1e13 << 0.0 << true << u"位"_s << u"001"_s;
        QTest::newRow("no line with an amount")
            << u"A001"_s << u"001"_s << 0.0 << 0.0 << false << u"明细"_s << u"001"_s;
        QTest::newRow("control character in the number")
            << u"A0\t01"_s << u"001"_s << 10.0 << 0.0 << true << u"收据编号"_s << u"001"_s;
        QTest::newRow("total a cent above its lines")
            << u"A001"_s << u"001"_s << 10.0 << 0.01 << true << u"不等于"_s << u"001"_s;
        // 51 characters is one past the 50 allowed; numberOfFiftyCharactersIsStored covers exactly
        // 50.
        QTest::newRow("number of 51 characters")
            << (u"A"_s + u"1"_s.repeated(50)) << u"001"_s << 10.0 << 0.0 << true << u"50"_s << u"001"_s;
        QTest::newRow("number of 100000 characters")
            << u"1"_s.repeated(100000) << u"001"_s << 10.0 << 0.0 << true << u"50"_s << u"001"_s;
        QTest::newRow("total a cent below its lines")
            << u"A001"_s << u"001"_s << 10.0 << -0.01 << true << u"不等于"_s << u"001"_s;
    }

    void refusedSavesWriteNothing()
    {
        QFETCH(QString, number);
        QFETCH(QString, counter);
        QFETCH(double, price);
        QFETCH(double, totalOffset);
        QFETCH(bool, withLines);
        QFETCH(QString, mentions);
        QFETCH(QString, counterAfter);
        TempDataDir data;
        setCounter(counter);
        (void)ReceiptStore::NextFreeReceiptNO(QDate(2026, 12, 13));  // the editor's proposal made the counter row
        Receipt r = sampleReceipt(number);
        r.lines = {Line(u"C1"_s, u"数学"_s, 1, price)};
        // Recomputed sets the total from the single line; a non-zero offset then makes the total
        // disagree with the line by one cent.
        r = Recomputed(r);
        r.total += Yuan(totalOffset);
        // Clearing the lines after recomputing leaves a total with no line behind it.
        if (!withLines)
            r.lines.clear();
        const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(r);
        QVERIFY(!o);
        QVERIFY2(o.error.contains(mentions), qPrintable(o.error));
        // Whatever the reason for refusal, no header and no student may remain, and the counter
        // must be unchanged.
        QVERIFY(textColumn(u"select ReceiptNO from tb_ReceiptMain"_s).isEmpty());
        QVERIFY(textColumn(u"select StudentNO from tb_Student"_s).isEmpty());
        QCOMPARE(storedCounter(), counterAfter);
    }

    void numberOfFiftyCharactersIsStored()
    {
        TempDataDir data;
        setCounter(u"001"_s);
        // Fifty characters counting the non-ASCII first one, which is more than fifty bytes in
        // UTF-8, so the limit counts characters.
        const QString number = u"收"_s + u"9"_s.repeated(49);
        const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(sampleReceipt(number));
        QVERIFY2(o, qPrintable(o.error));
        QVERIFY(ReceiptStore::ReceiptExists(number));
    }

    void nextFreeNumberSkipsARunOfTakenOnes()
    {
        TempDataDir data;
        // The third argument turns on the date part, so numbers read NO- + yymmdd + counter.
        UseNumbering(u"NO-"_s, u"001"_s, true);
        const QDate day(2026, 12, 13);
        // 001..999 of that day taken (in both letter cases here and there), 001 of the day before free
        QVERIFY(ADOHelper::transaction([&] {
            ADOHelper::Result r;
            r.ok = true;
            // r is checked on each round, so the loop stops at the first failing insert, and its
            // result is what the transaction call gets back.
            for (int i = 1; i <= 999 && r; ++i)
                r = ADOHelper::exec(u"insert into tb_ReceiptMain(ReceiptNO) values(?)"_s,
                                    {(i % 7 ? u"NO-261213%1"_s : u"no-261213%1"_s).arg(i, 3, 10, QLatin1Char('0'))});
            return r;
        }));
        QCOMPARE(*ReceiptStore::NextFreeReceiptNO(day), u"NO-2612131000"_s);  // one digit wider
        QCOMPARE(*ReceiptStore::NextFreeReceiptNO(day.addDays(-1)), u"NO-261212001"_s);

        // a save onto a taken number of its day takes the first free one, and the counter moves past it
        Receipt r = sampleReceipt(u"no-261213500"_s, u"2026-12-13 00:00:14"_s);
        const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(r);
        QVERIFY2(o, qPrintable(o.error));
        QVERIFY(o.numberReplaced);
        QCOMPARE(o.receiptNO, u"NO-2612131000"_s);
        // 1001 is one past the 1000 that was used, and it now has four digits because the width
        // grew.
        QCOMPARE(storedCounter(u"NO-"_s), u"1001"_s);
    }

    void studentIsRegisteredOnlyWithANumberOrAName()
    {
        TempDataDir data;
        setCounter(u"001"_s);
        Receipt blank = sampleReceipt(u"A001"_s);
        // A number made only of blanks together with a null name counts as no student.
        blank.student.studentNO = u"  "_s;
        blank.student.studentName = QString();
        const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(blank);
        QVERIFY2(o, qPrintable(o.error));
        QVERIFY(!o.studentAdded);
        QVERIFY(textColumn(u"select ID from tb_Student"_s).isEmpty());
        // blanks around the name or number do not make another student
        Receipt padded = sampleReceipt(u"A002"_s);
        padded.student.studentName = u"张三 "_s;
        // The name is stored trimmed, as 张三.
        QVERIFY(ReceiptStore::SaveNewReceipt(padded).studentAdded);
        padded.receiptNO = u" A003 "_s;
        padded.student.studentNO = u" S01"_s;
        // Once trimmed, S01 matches the existing student, and the receipt number is stored as A003
        // without the blanks.
        QVERIFY(!ReceiptStore::SaveNewReceipt(padded).studentAdded);
        QCOMPARE(textColumn(u"select StudentNO || '|' || StudentName from tb_Student"_s), QStringList{u"S01|张三"_s});
        QCOMPARE(textColumn(u"select ReceiptNO from tb_ReceiptMain where StudentName = '张三' order by rowid"_s),
                 (QStringList{u"A002"_s, u"A003"_s}));
    }

    void sameDayDuplicateIsFound_data()
    {
        QTest::addColumn<QString>("studentNO");
        QTest::addColumn<QString>("studentName");
        QTest::addColumn<QString>("date");
        QTest::addColumn<double>("extra");  // added to the first line's amount and the total
        QTest::addColumn<QString>("found");
        QTest::addColumn<bool>("voided");  // the stored receipt was voided first
        QTest::newRow("same student, total, day")
            << u"S01"_s << u"张三"_s << u"2026-12-12 17:30:00"_s << 0.0 << u"A001"_s << false;
        QTest::newRow("number in other letters")
            << u"s01"_s << u"张三"_s << u"2026-12-12 08:00:00"_s << 0.0 << u"A001"_s << false;
        QTest::newRow("next day") << u"S01"_s << u"张三"_s << u"2026-12-13 10:00:00"_s << 0.0 << QString() << false;
        QTest::newRow("a cent more") << u"S01"_s << u"张三"_s << u"2026-12-12 10:00:00"_s << 0.01 << QString() << false;
        QTest::newRow("another student") << u"S02"_s << u"张三"_s << u"2026-12-12 10:00:00"_s << 0.0 << QString()
                                         << false;
        QTest::newRow("no student") << QString() << QString() << u"2026-12-12 10:00:00"_s << 0.0 << QString() << false;
        QTest::newRow("the same one voided")
            << u"S01"_s << u"张三"_s << u"2026-12-12 17:30:00"_s << 0.0 << QString() << true;
    }

    void sameDayDuplicateIsFound()
    {
        QFETCH(QString, studentNO);
        QFETCH(QString, studentName);
        QFETCH(QString, date);
        QFETCH(double, extra);
        QFETCH(QString, found);
        QFETCH(bool, voided);
        TempDataDir data;
        setCounter(u"001"_s);
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A001"_s)));
        if (voided)
            QVERIFY(ReceiptVoid::VoidReceipt(u"A001"_s, u"重复录入"_s));
        Receipt second = sampleReceipt(u"A002"_s, date);
        second.student.studentNO = studentNO;
        second.student.studentName = studentName;
        // A single line of 59.97 plus the 200 line keeps the total at 259.97, equal to A001's,
        // unless extra adds a cent.
        second.lines[0] = Line(u"C1"_s, u"数学"_s, 1, 59.97 + extra);
        second = Recomputed(second);
        // Returns the matching receipt's number, or an empty string if there is none. A match
        // needs the same student number in any letter case, the same calendar day and the same
        // total; voided receipts are skipped.
        QCOMPARE(ReceiptStore::SameDayDuplicate(second), found);
    }

    void receiptWhoseLinesCannotBeReadIsNotLoaded()
    {
        TempDataDir data;
        setCounter(u"001"_s);
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A001"_s)));
        // Renaming the detail table makes reading the lines fail even though the header is still
        // found.
        QVERIFY(ADOHelper::exec(u"alter table tb_ReceiptDetail rename to tb_Gone"_s));
        // Collects any message the failed read reports.
        RecordingSink sink;
        QVERIFY(!ReceiptStore::LoadReceipt(u"A001"_s));
    }

    void failedStatementRollsTheWholeReceiptBack()
    {
        TempDataDir data;
        setCounter(u"001"_s);
        // lines cannot be written: the header must not stay behind
        if (onServer()) {
            QVERIFY(ADOHelper::exec(u"create function no_lines() returns trigger language plpgsql as "
                                    "$$ begin raise exception 'disk full'; end $$"_s));
            QVERIFY(ADOHelper::exec(u"create trigger no_lines before insert on tb_ReceiptDetail "
                                    "for each row execute function no_lines()"_s));
        } else {
            QVERIFY(ADOHelper::exec(u"create trigger no_lines before insert on tb_ReceiptDetail "
                                    "begin select raise(abort, 'disk full'); end"_s));
        }
        const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(sampleReceipt(u"A001"_s));
        QVERIFY(!o);
        // The database's own error text is passed through in the outcome.
        QVERIFY(o.error.contains(u"disk full"_s));
        QVERIFY(textColumn(u"select ReceiptNO from tb_ReceiptMain"_s).isEmpty());
        QVERIFY(textColumn(u"select StudentNO from tb_Student"_s).isEmpty());
        // The counter stays at 001: its move is undone together with the header and the student.
        QCOMPARE(storedCounter(), u"001"_s);
    }

    void replaceKeepsOrRefuses()
    {
        TempDataDir data;
        setCounter(u"001"_s);
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A001"_s)));
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A002"_s)));

        // an edit that changes the number: stored under the new one, the old one gone
        Receipt edited = sampleReceipt(u"B777"_s);
        // One line is left, 3 × 19.99, so the total is recomputed to 59.97 before replacing.
        edited.lines.removeLast();
        edited = Recomputed(edited);
        QVERIFY(ReceiptStore::ReplaceReceipt(u"A001"_s, edited));
        QCOMPARE(textColumn(u"select ReceiptNO from tb_ReceiptMain order by ReceiptNO"_s),
                 (QStringList{u"A002"_s, u"B777"_s}));
        QCOMPARE(textColumn(u"select ReceiptNO from tb_ReceiptDetail where ReceiptNO <> 'A002'"_s),
                 QStringList{u"B777"_s});
        // Replacing leaves the counter alone; it stays at 003 from the two saves.
        QCOMPARE(storedCounter(), u"003"_s);

        // onto another receipt's number, or with nothing loaded: refused, nothing changes
        QVERIFY(!ReceiptStore::ReplaceReceipt(u"B777"_s, sampleReceipt(u"a002"_s)));
        QVERIFY(!ReceiptStore::ReplaceReceipt(u"0"_s, sampleReceipt(u"C1"_s)));
        QCOMPARE(textColumn(u"select ReceiptNO from tb_ReceiptMain order by ReceiptNO"_s),
                 (QStringList{u"A002"_s, u"B777"_s}));
        // Three detail rows: the two of A002 and the one of B777.
        QCOMPARE(textColumn(u"select count(*) from tb_ReceiptDetail"_s), QStringList{u"3"_s});

        const auto loaded = ReceiptStore::LoadReceipt(u"B777"_s);
        QVERIFY(loaded);
        QCOMPARE(loaded->lines.size(), 1);
        QCOMPARE(loaded->lines.first().num, 3.0);
        // Tuition is kept through save and load even though it is not part of the lines.
        QCOMPARE(loaded->student.tuition, Yuan(1500));

        QVERIFY(ReceiptStore::DeleteReceipt(u"B777"_s));
        // Deleting B777 removes its one line along with its header.
        QCOMPARE(textColumn(u"select count(*) from tb_ReceiptDetail"_s), QStringList{u"2"_s});
        QVERIFY(ReceiptStore::DeleteAllReceipts());
        QVERIFY(textColumn(u"select ReceiptNO from tb_ReceiptMain"_s).isEmpty());
        QVERIFY(textColumn(u"select ReceiptNO from tb_ReceiptDetail"_s).isEmpty());
    }

    void historyFilters_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("expected");
        // stored: 2024-02-01 00:00:00 (A1), 2024-02-29 23:59:59 (A2), 2024-03-01 00:00:00 (A3)
        QTest::newRow("all") << QDate(2024, 2, 29) << int(ReceiptHistoryModel::All)
                             << QStringList{u"A3"_s, u"A2"_s, u"A1"_s};
        // On 2024-02-29, Today runs up to 23:59:59 inclusive, while A3 at midnight belongs to
        // March 1.
        QTest::newRow("today includes 23:59:59")
            << QDate(2024, 2, 29) << int(ReceiptHistoryModel::Today) << QStringList{u"A2"_s};
        QTest::newRow("tomorrow 00:00:00 is tomorrow")
            << QDate(2024, 3, 1) << int(ReceiptHistoryModel::Today) << QStringList{u"A3"_s};
        // This month in a leap February covers 02-01 through 02-29 23:59:59, which excludes A3.
        QTest::newRow("leap February") << QDate(2024, 2, 10) << int(ReceiptHistoryModel::ThisMonth)
                                       << QStringList{u"A2"_s, u"A1"_s};
        // A filter value outside the enum is treated as All.
        QTest::newRow("unknown filter lists all") << QDate(2024, 2, 29) << 7 << QStringList{u"A3"_s, u"A2"_s, u"A1"_s};
    }

    void historyFilters()
    {
        QFETCH(QDate, today);
        QFETCH(int, filter);
        QFETCH(QStringList, expected);
        TempDataDir data;
        setCounter(u"001"_s);
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A1"_s, u"2024-02-01 00:00:00"_s)));
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A2"_s, u"2024-02-29 23:59:59"_s)));
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A3"_s, u"2024-03-01 00:00:00"_s)));
        ReceiptHistoryModel model;
        model.setToday(today);
        model.setFilter(filter);
        // reload returns the number of rows it loaded; rows come out in the order given by
        // expected.
        QCOMPARE(model.reload(), int(expected.size()));
        QStringList numbers;
        for (int row = 0; row < model.rowCount(); ++row)
            numbers << model.receiptNO(row);
        QCOMPARE(numbers, expected);
    }

    void historyColumnsAndSorting()
    {
        TempDataDir data;
        setCounter(u"001"_s);
        // All three receipts share the same date, so the default descending order is decided by
        // the number compared as text.
        for (const char *n : {"A10", "A9", "A11"})
            QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(QString::fromLatin1(n))));
        ReceiptHistoryModel model;
        QCOMPARE(model.reload(), 3);
        // 27 columns in all; column 15 and ColStatus are checked by their header titles.
        QCOMPARE(model.columnCount(), 27);
        QCOMPARE(model.headerData(15, Qt::Horizontal).toString(), u"班級信息"_s);
        QCOMPARE(model.headerData(ReceiptHistoryModel::ColStatus, Qt::Horizontal).toString(), u"状态"_s);
        // numbers sort as text: A9 before A10 in descending order
        QCOMPARE(model.receiptNO(0), u"A9"_s);
        QCOMPARE(model.receiptNO(1), u"A11"_s);
        // Column 0 holds the row's position, starting at 1, rather than anything stored on the
        // receipt.
        QCOMPARE(model.index(0, 0).data().toString(), u"1"_s);
        QCOMPARE(model.index(0, ReceiptHistoryModel::ColTotal).data().toString(), u"259.97"_s);
        // The total is shown with two decimals and aligned to the right.
        QCOMPARE(model.index(0, ReceiptHistoryModel::ColTotal).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
                 int(Qt::AlignRight));
        QCOMPARE(model.index(0, ReceiptHistoryModel::ColStudentName).data().toString(), u"张三"_s);
        // Ascending text order puts A10 first, ahead of A11 and A9.
        model.sort(ReceiptHistoryModel::ColReceiptNO, Qt::AscendingOrder);
        QCOMPARE(model.receiptNO(0), u"A10"_s);
    }
};

QINGHE_TEST_CLASS(TestReceiptStore)
#include "tst_ReceiptStore.moc"
