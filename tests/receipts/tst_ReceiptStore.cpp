#include "helpers/ADOHelper.h"
#include "helpers/IniHelper.h"
#include "receipts/ReceiptHistoryModel.h"
#include "receipts/ReceiptStore.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QSqlQuery>
#include <QTest>

using namespace TestSupport;

namespace {

Receipt sampleReceipt(const QString &number, const QString &date = QStringLiteral("2026-12-12 10:00:00"))
{
    Receipt r;
    r.receiptNO = number;
    r.receiptDate = ReceiptDateFromText(date);
    r.payType = QStringLiteral("现金");
    r.student.studentNO = QStringLiteral("S01");
    r.student.studentName = QStringLiteral("张三");
    r.student.tuition = 1500;
    r.lines = {ReceiptLine{QStringLiteral("C1"), QStringLiteral("数学"), {}, {}, {}, QStringLiteral("课时"), 3, 19.99, 59.97, {}},
               ReceiptLine{QStringLiteral("C2"), QStringLiteral("英语"), {}, {}, {}, QStringLiteral("课时"), 2, 100, 200, {}}};
    r.total = 259.97;
    return r;
}

void setCounter(const QString &counter)
{
    IniHelper::WriteIniString(QStringLiteral("Main"), QStringLiteral("ReceiptNOPreCustom"), QStringLiteral("A"));
    IniHelper::WriteIniString(QStringLiteral("Main"), QStringLiteral("ReceiptNOPreDate"), QStringLiteral("0"));
    IniHelper::WriteIniString(QStringLiteral("Main"), QStringLiteral("ReceiptNOBeginNum"), counter);
}

// The counter stored for a prefix; empty when the prefix has no counter row.
QString storedCounter(const QString &prefix = QStringLiteral("A"))
{
    return textColumn(QStringLiteral("select Counter from tb_ReceiptCounter where Prefix = ?"), {prefix}).value(0);
}

} // namespace

class TestReceiptStore : public QObject
{
    Q_OBJECT

private slots:
    void savesHeaderLinesDigitsAndStudentOnce()
    {
        TempDataDir data;
        setCounter(QStringLiteral("001"));
        ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(sampleReceipt(QStringLiteral("A001")));
        QVERIFY2(o, qPrintable(o.error));
        QCOMPARE(o.receiptNO, QStringLiteral("A001"));
        QVERIFY(o.studentAdded);
        QCOMPARE(textColumn(QStringLiteral("select Total || '|' || TotalBig || '|' || TotalBig9 || TotalBig3 || TotalBig2 || TotalBig1 || '|' || ReceiptDate from tb_ReceiptMain")),
                 QStringList{QStringLiteral("259.97|贰佰伍拾玖元玖角柒分|玖玖柒|2026-12-12 10:00:00")});
        QCOMPARE(textColumn(QStringLiteral("select \"index\" || ':' || cast(round(SubTotal * 100) as integer) || ':' || SubTotal6 || SubTotal5 || SubTotal4 || SubTotal3 || SubTotal2 || SubTotal1 from tb_ReceiptDetail order by ID")),
                 (QStringList{QStringLiteral("1:5997:￥5997"), QStringLiteral("2:20000:￥20000")}));
        QCOMPARE(storedCounter(), QStringLiteral("002"));

        // the same student again: no second row; another number with the same name: one more
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(QStringLiteral("A002"))));
        Receipt other = sampleReceipt(QStringLiteral("A003"));
        other.student.studentNO = QStringLiteral("S02");
        QVERIFY(ReceiptStore::SaveNewReceipt(other).studentAdded);
        QCOMPARE(textColumn(QStringLiteral("select StudentNO from tb_Student order by ID")),
                 (QStringList{QStringLiteral("S01"), QStringLiteral("S02")}));
    }

    void takenNumberIsReplacedByTheNextFreeOne()
    {
        TempDataDir data;
        setCounter(QStringLiteral("001"));
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(QStringLiteral("A001"))));  // counter -> 002
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(QStringLiteral("A003"))));  // typed by hand; counter -> 004, past it
        // "a001" is taken in other letter case; the generated A003 is taken too, so A004 it is
        const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(sampleReceipt(QStringLiteral("a001")));
        QVERIFY2(o, qPrintable(o.error));
        QVERIFY(o.numberReplaced);
        QCOMPARE(o.receiptNO, QStringLiteral("A004"));
        QCOMPARE(textColumn(QStringLiteral("select count(*) from tb_ReceiptDetail where ReceiptNO = 'A004'")), QStringList{QStringLiteral("2")});
        QCOMPARE(storedCounter(), QStringLiteral("005"));

        // the counter is the database's: a desk whose settings still say 001 proposes 005
        IniHelper::WriteIniString(QStringLiteral("Main"), QStringLiteral("ReceiptNOBeginNum"), QStringLiteral("001"));
        QCOMPARE(*ReceiptStore::NextFreeReceiptNO(QDate(2026, 12, 13)), QStringLiteral("A005"));
    }

    void refusedSavesWriteNothing_data()
    {
        QTest::addColumn<QString>("counter");
        QTest::addColumn<double>("total");
        QTest::addColumn<bool>("withLines");
        QTest::addColumn<QString>("mentions");
        QTest::addColumn<QString>("counterAfter");
        QTest::newRow("counter cannot be read") << QStringLiteral("abc") << 10.0 << true << QStringLiteral("起始数") << QString();
        QTest::newRow("counter at the top") << QStringLiteral("2147483647") << 10.0 << true << QStringLiteral("上限")
                                           << QStringLiteral("2147483647");
        QTest::newRow("total beyond capitals") << QStringLiteral("001") << 1e13 << true << QStringLiteral("位") << QStringLiteral("001");
        QTest::newRow("no line with an amount") << QStringLiteral("001") << 0.0 << false << QStringLiteral("明细") << QStringLiteral("001");
        QTest::newRow("control character in the number") << QStringLiteral("001") << 10.0 << true << QStringLiteral("收据编号")
                                                         << QStringLiteral("001");
    }

    void refusedSavesWriteNothing()
    {
        QFETCH(QString, counter);
        QFETCH(double, total);
        QFETCH(bool, withLines);
        QFETCH(QString, mentions);
        QFETCH(QString, counterAfter);
        TempDataDir data;
        setCounter(counter);
        (void)ReceiptStore::NextFreeReceiptNO(QDate(2026, 12, 13));  // the editor's proposal made the counter row
        Receipt r = sampleReceipt(QString::fromLatin1(QTest::currentDataTag()).startsWith(QLatin1String("control"))
                                      ? QStringLiteral("A0\t01")
                                      : QStringLiteral("A001"));
        r.total = total;
        if (!withLines)
            r.lines.clear();
        const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(r);
        QVERIFY(!o);
        QVERIFY2(o.error.contains(mentions), qPrintable(o.error));
        QVERIFY(textColumn(QStringLiteral("select ReceiptNO from tb_ReceiptMain")).isEmpty());
        QVERIFY(textColumn(QStringLiteral("select StudentNO from tb_Student")).isEmpty());
        QCOMPARE(storedCounter(), counterAfter);
    }

    void nextFreeNumberSkipsARunOfTakenOnes()
    {
        TempDataDir data;
        IniHelper::WriteIniString(QStringLiteral("Main"), QStringLiteral("ReceiptNOPreCustom"), QStringLiteral("NO-"));
        IniHelper::WriteIniString(QStringLiteral("Main"), QStringLiteral("ReceiptNOPreDate"), QStringLiteral("-1"));
        IniHelper::WriteIniString(QStringLiteral("Main"), QStringLiteral("ReceiptNOBeginNum"), QStringLiteral("001"));
        const QDate day(2026, 12, 13);
        // 001..999 of that day taken (in both letter cases here and there), 001 of the day before free
        QVERIFY(ADOHelper::transaction([&] {
            ADOHelper::Result r;
            r.ok = true;
            for (int i = 1; i <= 999 && r; ++i)
                r = ADOHelper::exec(QStringLiteral("insert into tb_ReceiptMain(ReceiptNO) values(?)"),
                                    {(i % 7 ? QStringLiteral("NO-261213%1") : QStringLiteral("no-261213%1")).arg(i, 3, 10, QLatin1Char('0'))});
            return r;
        }));
        QCOMPARE(*ReceiptStore::NextFreeReceiptNO(day), QStringLiteral("NO-2612131000"));  // one digit wider
        QCOMPARE(*ReceiptStore::NextFreeReceiptNO(day.addDays(-1)), QStringLiteral("NO-261212001"));

        // a save onto a taken number of its day takes the first free one, and the counter moves past it
        Receipt r = sampleReceipt(QStringLiteral("no-261213500"), QStringLiteral("2026-12-13 00:00:14"));
        const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(r);
        QVERIFY2(o, qPrintable(o.error));
        QVERIFY(o.numberReplaced);
        QCOMPARE(o.receiptNO, QStringLiteral("NO-2612131000"));
        QCOMPARE(storedCounter(QStringLiteral("NO-")), QStringLiteral("1001"));
    }

    void studentIsRegisteredOnlyWithANumberOrAName()
    {
        TempDataDir data;
        setCounter(QStringLiteral("001"));
        Receipt blank = sampleReceipt(QStringLiteral("A001"));
        blank.student.studentNO = QStringLiteral("  ");
        blank.student.studentName = QString();
        const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(blank);
        QVERIFY2(o, qPrintable(o.error));
        QVERIFY(!o.studentAdded);
        QVERIFY(textColumn(QStringLiteral("select ID from tb_Student")).isEmpty());
        // blanks around the name or number do not make another student
        Receipt padded = sampleReceipt(QStringLiteral("A002"));
        padded.student.studentName = QStringLiteral("张三 ");
        QVERIFY(ReceiptStore::SaveNewReceipt(padded).studentAdded);
        padded.receiptNO = QStringLiteral(" A003 ");
        padded.student.studentNO = QStringLiteral(" S01");
        QVERIFY(!ReceiptStore::SaveNewReceipt(padded).studentAdded);
        QCOMPARE(textColumn(QStringLiteral("select StudentNO || '|' || StudentName from tb_Student")), QStringList{QStringLiteral("S01|张三")});
        QCOMPARE(textColumn(QStringLiteral("select ReceiptNO from tb_ReceiptMain where StudentName = '张三' order by rowid")),
                 (QStringList{QStringLiteral("A002"), QStringLiteral("A003")}));
    }

    void receiptWhoseLinesCannotBeReadIsNotLoaded()
    {
        TempDataDir data;
        setCounter(QStringLiteral("001"));
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(QStringLiteral("A001"))));
        QVERIFY(ADOHelper::exec(QStringLiteral("alter table tb_ReceiptDetail rename to tb_Gone")));
        RecordingSink sink;
        QVERIFY(!ReceiptStore::LoadReceipt(QStringLiteral("A001")));
    }

    void failedStatementRollsTheWholeReceiptBack()
    {
        TempDataDir data;
        setCounter(QStringLiteral("001"));
        // lines cannot be written: the header must not stay behind
        if (onServer()) {
            QVERIFY(ADOHelper::exec(QStringLiteral("create function no_lines() returns trigger language plpgsql as "
                                                   "$$ begin raise exception 'disk full'; end $$")));
            QVERIFY(ADOHelper::exec(QStringLiteral("create trigger no_lines before insert on tb_ReceiptDetail "
                                                   "for each row execute function no_lines()")));
        } else {
            QVERIFY(ADOHelper::exec(QStringLiteral("create trigger no_lines before insert on tb_ReceiptDetail "
                                                   "begin select raise(abort, 'disk full'); end")));
        }
        const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(sampleReceipt(QStringLiteral("A001")));
        QVERIFY(!o);
        QVERIFY(o.error.contains(QStringLiteral("disk full")));
        QVERIFY(textColumn(QStringLiteral("select ReceiptNO from tb_ReceiptMain")).isEmpty());
        QVERIFY(textColumn(QStringLiteral("select StudentNO from tb_Student")).isEmpty());
        QCOMPARE(storedCounter(), QStringLiteral("001"));
    }

    void replaceKeepsOrRefuses()
    {
        TempDataDir data;
        setCounter(QStringLiteral("001"));
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(QStringLiteral("A001"))));
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(QStringLiteral("A002"))));

        // an edit that changes the number: stored under the new one, the old one gone
        Receipt edited = sampleReceipt(QStringLiteral("B777"));
        edited.lines.removeLast();
        edited.total = 59.97;
        QVERIFY(ReceiptStore::ReplaceReceipt(QStringLiteral("A001"), edited));
        QCOMPARE(textColumn(QStringLiteral("select ReceiptNO from tb_ReceiptMain order by ReceiptNO")),
                 (QStringList{QStringLiteral("A002"), QStringLiteral("B777")}));
        QCOMPARE(textColumn(QStringLiteral("select ReceiptNO from tb_ReceiptDetail where ReceiptNO <> 'A002'")), QStringList{QStringLiteral("B777")});
        QCOMPARE(storedCounter(), QStringLiteral("003"));

        // onto another receipt's number, or with nothing loaded: refused, nothing changes
        QVERIFY(!ReceiptStore::ReplaceReceipt(QStringLiteral("B777"), sampleReceipt(QStringLiteral("a002"))));
        QVERIFY(!ReceiptStore::ReplaceReceipt(QStringLiteral("0"), sampleReceipt(QStringLiteral("C1"))));
        QCOMPARE(textColumn(QStringLiteral("select ReceiptNO from tb_ReceiptMain order by ReceiptNO")),
                 (QStringList{QStringLiteral("A002"), QStringLiteral("B777")}));
        QCOMPARE(textColumn(QStringLiteral("select count(*) from tb_ReceiptDetail")), QStringList{QStringLiteral("3")});

        const auto loaded = ReceiptStore::LoadReceipt(QStringLiteral("B777"));
        QVERIFY(loaded);
        QCOMPARE(loaded->lines.size(), 1);
        QCOMPARE(loaded->lines.first().num, 3.0);
        QCOMPARE(loaded->student.tuition, 1500.0);

        QVERIFY(ReceiptStore::DeleteReceipt(QStringLiteral("B777")));
        QCOMPARE(textColumn(QStringLiteral("select count(*) from tb_ReceiptDetail")), QStringList{QStringLiteral("2")});
        QVERIFY(ReceiptStore::DeleteAllReceipts());
        QVERIFY(textColumn(QStringLiteral("select ReceiptNO from tb_ReceiptMain")).isEmpty());
        QVERIFY(textColumn(QStringLiteral("select ReceiptNO from tb_ReceiptDetail")).isEmpty());
    }

    void historyFilters_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("expected");
        // stored: 2024-02-01 00:00:00 (A1), 2024-02-29 23:59:59 (A2), 2024-03-01 00:00:00 (A3)
        QTest::newRow("all") << QDate(2024, 2, 29) << int(ReceiptHistoryModel::All)
                             << QStringList{QStringLiteral("A3"), QStringLiteral("A2"), QStringLiteral("A1")};
        QTest::newRow("today includes 23:59:59") << QDate(2024, 2, 29) << int(ReceiptHistoryModel::Today)
                                                 << QStringList{QStringLiteral("A2")};
        QTest::newRow("tomorrow 00:00:00 is tomorrow") << QDate(2024, 3, 1) << int(ReceiptHistoryModel::Today)
                                                       << QStringList{QStringLiteral("A3")};
        QTest::newRow("leap February") << QDate(2024, 2, 10) << int(ReceiptHistoryModel::ThisMonth)
                                       << QStringList{QStringLiteral("A2"), QStringLiteral("A1")};
        QTest::newRow("unknown filter lists all") << QDate(2024, 2, 29) << 7
                                                  << QStringList{QStringLiteral("A3"), QStringLiteral("A2"), QStringLiteral("A1")};
    }

    void historyFilters()
    {
        QFETCH(QDate, today);
        QFETCH(int, filter);
        QFETCH(QStringList, expected);
        TempDataDir data;
        setCounter(QStringLiteral("001"));
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(QStringLiteral("A1"), QStringLiteral("2024-02-01 00:00:00"))));
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(QStringLiteral("A2"), QStringLiteral("2024-02-29 23:59:59"))));
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(QStringLiteral("A3"), QStringLiteral("2024-03-01 00:00:00"))));
        ReceiptHistoryModel model;
        model.setToday(today);
        model.setFilter(filter);
        QCOMPARE(model.reload(), int(expected.size()));
        QStringList numbers;
        for (int row = 0; row < model.rowCount(); ++row)
            numbers << model.receiptNO(row);
        QCOMPARE(numbers, expected);
    }

    void historyColumnsAndSorting()
    {
        TempDataDir data;
        setCounter(QStringLiteral("001"));
        for (const char *n : {"A10", "A9", "A11"})
            QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(QString::fromLatin1(n))));
        ReceiptHistoryModel model;
        QCOMPARE(model.reload(), 3);
        QCOMPARE(model.columnCount(), 26);
        QCOMPARE(model.headerData(15, Qt::Horizontal).toString(), QStringLiteral("班級信息"));
        // numbers sort as text: A9 before A10 in descending order
        QCOMPARE(model.receiptNO(0), QStringLiteral("A9"));
        QCOMPARE(model.receiptNO(1), QStringLiteral("A11"));
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("1"));
        QCOMPARE(model.index(0, ReceiptHistoryModel::ColTotal).data().toString(), QStringLiteral("259.97"));
        QCOMPARE(model.index(0, ReceiptHistoryModel::ColTotal).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
        QCOMPARE(model.index(0, ReceiptHistoryModel::ColStudentName).data().toString(), QStringLiteral("张三"));
        model.sort(ReceiptHistoryModel::ColReceiptNO, Qt::AscendingOrder);
        QCOMPARE(model.receiptNO(0), QStringLiteral("A10"));
    }
};

QINGHE_TEST_CLASS(TestReceiptStore)
#include "tst_ReceiptStore.moc"
