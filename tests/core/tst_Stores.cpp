#include "audit/AuditLogModel.h"
#include "audit/AuditTrail.h"
#include "receipts/ReceiptRefund.h"
#include "receipts/ReceiptStore.h"
#include "session/Session.h"
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestSupport;

namespace {

Receipt paid(const QString &number)
{
    return MakeReceipt(number, QDateTime(QDate(2026, 12, 1), QTime(10, 0)), u"S01"_s, u"张三"_s,
                       {Line(u"P1"_s, u"钢琴课"_s, 2, 150), Line(u"M1"_s, u"数学"_s, 3, 19.99)});
}

}  // namespace

// The stores keep their own rules, whatever window (or none) calls them: a receipt that does not
// add up is refused, a refund line stays within its line, the audit list pages and filters.
class TestStores : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDataDir> m_data;

private slots:
    void init()
    {
        m_data = std::make_unique<TempDataDir>();
        QVERIFY(m_data->isValid());
        CurrentUserName = u"admin"_s;
        UseNumbering(u"A"_s, u"001"_s);
    }

    void cleanup()
    {
        m_data.reset();
        CurrentUserName.clear();
    }

    void receiptThatDoesNotAddUpIsRefused_data()
    {
        QTest::addColumn<int>("lineCents");   // added to the second line's amount
        QTest::addColumn<int>("totalCents");  // added to the total
        QTest::addColumn<QString>("mentions");
        QTest::newRow("adds up") << 0 << 0 << QString();
        QTest::newRow("total a cent more") << 0 << 1 << u"合计金额 359.98 不等于各行金额之和 359.97"_s;
        QTest::newRow("line and total a cent less") << -1 << -1 << u"第2行的金额 59.96"_s;
    }

    void receiptThatDoesNotAddUpIsRefused()
    {
        QFETCH(int, lineCents);
        QFETCH(int, totalCents);
        QFETCH(QString, mentions);
        Receipt r = paid(u"A001"_s);
        r.lines[1].subTotal += Money::fromCents(lineCents);
        r.total += Money::fromCents(totalCents);

        const ReceiptStore::Outcome saved = ReceiptStore::SaveNewReceipt(r);
        QCOMPARE(saved.ok, mentions.isEmpty());
        QVERIFY2(saved.error.contains(mentions), qPrintable(saved.error));
        if (!saved)
            QVERIFY(textColumn(u"select ReceiptNO from tb_ReceiptMain"_s).isEmpty());

        // an edit of a stored receipt is held to the same rule
        QVERIFY(ReceiptStore::SaveNewReceipt(paid(u"A100"_s)));
        r.receiptNO = u"A100"_s;
        const ReceiptStore::Outcome edited = ReceiptStore::ReplaceReceipt(u"A100"_s, r);
        QCOMPARE(edited.ok, mentions.isEmpty());
        QVERIFY2(edited.error.contains(mentions), qPrintable(edited.error));
        QCOMPARE(ReceiptStore::LoadReceipt(u"A100"_s)->total, mentions.isEmpty() ? r.total : paid({}).total);
    }

    void refundOfALineStaysWithinIt_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("the whole line") << 300.0 << QString();
        QTest::newRow("part of it") << 150.0 << QString();
        QTest::newRow("a cent more") << 300.01 << u"不能超过该行的金额 300.00"_s;
        QTest::newRow("nothing") << 0.0 << u"必须是大于零的数字"_s;
    }

    void refundOfALineStaysWithinIt()
    {
        QFETCH(double, amount);
        QFETCH(QString, refusal);
        const Receipt r = paid(u"A001"_s);
        const Checked<ReceiptLine> line = ReceiptRefund::RefundOfLine(r.lines[0], Yuan(amount), 1);
        QCOMPARE(line.ok(), refusal.isEmpty());
        if (!line) {
            QVERIFY2(line.error.startsWith(u"第1行"_s) && line.error.contains(refusal), qPrintable(line.error));
            return;
        }
        QCOMPARE(line->subTotal, -Yuan(amount));
        // the whole line keeps its quantity and negates its price; part of it is one unit
        QCOMPARE(line->num, amount == 300.0 ? 2.0 : 1.0);
        QCOMPARE(line->subTotal, *line->price.times(line->num));
    }

    void auditListPagesNewestFirstAndFilters()
    {
        constexpr int Saves = 120;  // more than one page of the lazy list
        for (int i = 1; i <= Saves; ++i)
            QVERIFY(ReceiptStore::SaveNewReceipt(paid(u"A%1"_s.arg(i, 3, 10, QLatin1Char('0')))));
        QVERIFY(ReceiptStore::DeleteReceipt(u"A007"_s));

        AuditLogModel model;
        QCOMPARE(model.reload(), Saves + 1);
        QCOMPARE(model.index(0, AuditLogModel::ColAction).data().toString(), AuditTrail::ActionDelete());
        QCOMPARE(model.index(0, AuditLogModel::ColReceiptNO).data().toString(), u"A007"_s);
        // newest first through every page, read from either end
        const qint64 last = model.idAt(Saves);
        QCOMPARE(model.index(Saves, AuditLogModel::ColReceiptNO).data().toString(), u"A001"_s);
        for (int row = Saves; row > 0; --row)
            QVERIFY(model.idAt(row - 1) > model.idAt(row));
        QCOMPARE(model.rowOf(last), Saves);

        model.setFilter({{}, {}, {}, AuditTrail::ActionSave(), u"A007"_s});
        QCOMPARE(model.reload(), 1);
        QCOMPARE(model.rowOf(last), -1);
    }
};

QINGHE_TEST_CLASS(TestStores)
#include "tst_Stores.moc"
