#include "support/TestMain.h"
#include "support/TestSupport.h"

#include "helpers/ADOHelper.h"
#include "receipts/ReceiptHistoryModel.h"
#include "receipts/ReceiptHistoryPage.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using TestSupport::TempDataDir;
using TestSupport::textColumn;

namespace {

const QDate Today(2024, 2, 20);

// The columns of the list after the row number, as the table names them.
const QStringList &listColumns()
{
    static const QStringList columns = {
        u"ReceiptNO"_s, u"ReceiptDate"_s, u"Total"_s,     u"StudentNO"_s, u"StudentName"_s, u"StudentPhone"_s,
        u"FatherPhone"_s, u"MotherPhone"_s, u"Weixin"_s,  u"QQ"_s,        u"Email"_s,       u"IDCard"_s,
        u"Address"_s,   u"School"_s,      u"Grade"_s,     u"Major"_s,     u"Teacher"_s,     u"Classtime"_s,
        u"Classroom"_s, u"Tuition"_s,     u"PayType"_s,   u"Accountant"_s, u"Recheck"_s,    u"Cashier"_s,
        u"Remark"_s};
    return columns;
}

// 260 receipts stored out of number order, more than two pages: columns with few values (groups
// longer than a page), names differing only in letter case, empty texts and nulls, equal dates.
void insertFixture()
{
    const QStringList names = {u"Amy"_s, u"amy"_s, u"张三"_s, u"李四"_s, QString(), u"AMY"_s, u"王五"_s};
    const QStringList columns = listColumns();
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << u"?"_s;
    const QString sql = u"insert into tb_ReceiptMain("_s + columns.join(u", "_s) + u") values("_s + marks.join(u", "_s) + u')';
    for (int k = 0; k < 260; ++k) {
        const int i = (k * 97) % 260;  // stored out of order
        const QString number = (i % 13 == 0 ? u"qh%1"_s : u"QH%1"_s).arg(i, 4, 10, QLatin1Char('0'));
        const QDate day = Today.addDays(-(i % 45));
        QVariantList v;
        v << number;
        v << QString(day.toString(u"yyyy-MM-dd"_s) + (i % 5 == 0 ? u" 09:00:00"_s : u" %1:00:00"_s.arg(8 + i % 12, 2, 10, QLatin1Char('0'))));
        v << (i % 17 == 0 ? QVariant() : QVariant(double((i % 4) * 150 + (i % 9 == 0 ? 0.5 : 0))));
        v << u"S%1"_s.arg(i % 30);
        const QString name = names.at(i % names.size());
        v << (name.isNull() ? QVariant() : QVariant(name));
        for (int c = 5; c < columns.size(); ++c) {
            const QString column = columns.at(c);
            if (column == u"Tuition"_s)
                v << double(i % 3) * 1000;
            else if (column == u"Remark"_s)
                v << (i % 10 == 0 ? u"续费"_s : QString(u""_s));
            else if (c % 3 == 0)
                v << u"%1-%2"_s.arg(column).arg(i % 7);
            else
                v << (i % 11 == 0 ? QVariant() : QVariant(u"%1 %2"_s.arg(i % 2 ? u"b"_s : u"B"_s).arg(i % 50)));
        }
        QVERIFY2(ADOHelper::exec(sql, v), qPrintable(number));
    }
}

} // namespace

class TestReceiptHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_data = std::make_unique<TempDataDir>();
        QVERIFY(m_data->isValid());
        QVERIFY(ADOHelper::transaction([] {
            insertFixture();
            ADOHelper::Result r;
            r.ok = !QTest::currentTestFailed();
            return r;
        }));
    }
    void cleanupTestCase() { m_data.reset(); }

    // Every column in both directions, over all receipts and over this month, lists the
    // receipts in the order of the statement the list has always used.
    void sortOrderPerColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("filter");
        for (int filter : {int(ReceiptHistoryModel::All), int(ReceiptHistoryModel::ThisMonth)})
            for (int column = -1; column < ReceiptHistoryModel::ColumnCount; ++column)
                for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                    if (column < 0 && order == Qt::AscendingOrder)
                        continue;  // no column sorted: one order only
                    QTest::addRow("%s, %s, %s",
                                  column < 0 ? "unsorted" : qPrintable(ReceiptHistoryModel::headers().at(column)),
                                  order == Qt::AscendingOrder ? "asc" : "desc", filter == 0 ? "all" : "this month")
                        << column << int(order) << filter;
                }
    }
    void sortOrderPerColumn()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(int, filter);
        const QString direction = order == Qt::AscendingOrder ? u" asc"_s : u" desc"_s;
        QString sql = u"select ReceiptNO from tb_ReceiptMain"_s;
        QVariantList values;
        if (filter == ReceiptHistoryModel::ThisMonth) {
            sql += u" where ReceiptDate between ? and ?"_s;
            values << u"2024-02-01 00:00:00"_s << u"2024-02-29 23:59:59"_s;
        }
        if (column < 0)
            sql += u" order by ReceiptNO desc"_s;
        else if (column == ReceiptHistoryModel::ColIndex)
            sql += u" order by ReceiptNO"_s + direction;
        else
            sql += u" order by "_s + listColumns().at(column - 1) + direction
                   + ADOHelper::nullsOrderClause(order == Qt::AscendingOrder) + u", ReceiptNO desc"_s;
        const QStringList expected = textColumn(sql, values);
        QVERIFY(expected.size() > 2 * 100 || filter != ReceiptHistoryModel::All);

        ReceiptHistoryModel model;
        model.setToday(Today);
        model.setFilter(filter);
        model.sort(column, Qt::SortOrder(order));
        QCOMPARE(model.reload(), int(expected.size()));
        QStringList shown;
        // Read from the end first, so pages are also asked for out of order.
        for (int row = model.rowCount() - 1; row >= 0; --row)
            shown.prepend(model.receiptNO(row));
        QCOMPARE(shown, expected);
    }

    // The page sets up its sorting without reading the list; each load and each header click
    // reads it once.
    void pageLoadsOnlyWhenAsked()
    {
        ReceiptHistoryPage page;
        QSignalSpy reloads(page.model, &ReceiptHistoryModel::reloaded);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(reloads.count(), 0);
        QCOMPARE(page.model->rowCount(), 0);

        QCOMPARE(page.LoadHistory(), 260);
        QCOMPARE(reloads.count(), 1);
        QCOMPARE(page.currentReceiptNO(), u"QH0259"_s);

        page.sgList->horizontalHeader()->setSortIndicator(ReceiptHistoryModel::ColTotal, Qt::AscendingOrder);
        QCOMPARE(reloads.count(), 2);
        QCOMPARE(reloads.at(1).at(0).toInt(), 260);
        QVERIFY(page.model->index(0, ReceiptHistoryModel::ColTotal).data(ReceiptHistoryModel::RawRole).isNull());
    }

private:
    std::unique_ptr<TempDataDir> m_data;
};

QINGHE_TEST_CLASS(TestReceiptHistory)
#include "tst_ReceiptHistory.moc"
