/*
 * Checks that the receipt, refund and audit stores keep their own rules, with no window involved.
 * init() gives each test a fresh data directory, the "admin" user name and numbering from A001;
 * cleanup() drops the directory before clearing the name. The tests cover a receipt whose lines
 * and total disagree on save and on replace, a refund of one line against that line's amount, and
 * a run of refunds and voids against what each line has left. They also cover paging, ordering and
 * filtering in the audit list model. All receipts come from paid(), whose two lines are 300.00 and
 * 59.97, for a total of 359.97.
 */
#include "audit/AuditLogModel.h"
#include "audit/AuditTrail.h"
#include "receipts/ReceiptRefund.h"
#include "receipts/ReceiptStore.h"
#include "receipts/ReceiptVoid.h"
#include "session/Session.h"
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestSupport;

namespace {

// Two lines: 2 × 150 = 300.00 and 3 × 19.99 = 59.97, for a total of 359.97.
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
        // Adding one cent to the total gives 359.98 against a sum of 359.97.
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
        // A refused save must leave no receipt row behind.
        if (!saved)
            QVERIFY(textColumn(u"select ReceiptNO from tb_ReceiptMain"_s).isEmpty());

        // an edit of a stored receipt is held to the same rule
        QVERIFY(ReceiptStore::SaveNewReceipt(paid(u"A100"_s)));
        // The same altered receipt, renumbered, replaces the stored A100.
        r.receiptNO = u"A100"_s;
        const ReceiptStore::Outcome edited = ReceiptStore::ReplaceReceipt(u"A100"_s, r);
        QCOMPARE(edited.ok, mentions.isEmpty());
        QVERIFY2(edited.error.contains(mentions), qPrintable(edited.error));
        // After a refused edit, the stored total is still paid()'s 359.97; paid({}) is used only
        // for that total.
        QCOMPARE(ReceiptStore::LoadReceipt(u"A100"_s)->total, mentions.isEmpty() ? r.total : paid({}).total);
    }

    void refundOfALineStaysWithinIt_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("the whole line") << 300.0 << QString();
        QTest::newRow("part of it") << 150.0 << QString();
        // One cent above the line's 300.00 is refused, and the error quotes the line amount.
        QTest::newRow("a cent more") << 300.01 << u"不能超过该行的金额 300.00"_s;
        QTest::newRow("nothing") << 0.0 << u"必须是大于零的数字"_s;
    }

    void refundOfALineStaysWithinIt()
    {
        QFETCH(double, amount);
        QFETCH(QString, refusal);
        const Receipt r = paid(u"A001"_s);
        // The last argument is the line number that the error names.
        const Checked<ReceiptLine> line = ReceiptRefund::RefundOfLine(r.lines[0], Yuan(amount), 1);
        QCOMPARE(line.ok(), refusal.isEmpty());
        if (!line) {
            QVERIFY2(line.error.startsWith(u"第1行"_s) && line.error.contains(refusal), qPrintable(line.error));
            return;
        }
        // A refund line carries the refunded amount as a negative.
        QCOMPARE(line->subTotal, -Yuan(amount));
        // the whole line keeps its quantity and negates its price; part of it is one unit
        QCOMPARE(line->num, amount == 300.0 ? 2.0 : 1.0);
        // The refund line must itself add up: its price times its quantity equals its amount.
        QCOMPARE(line->subTotal, *line->price.times(line->num));
    }

    // Refunds of A001 (钢琴课 2 × 150 = 300, 数学 3 × 19.99 = 59.97), one step each: "n:x" refunds
    // x of line n, "amount:x" x not tied to a line, "!" in front expects the refund refused,
    // "void" voids the last refund stored. Then what each line has left.
    void refundsOfALineStayWithinWhatIsLeft_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("half, then the whole again")
            << QStringList{u"1:150"_s, u"!1:300"_s, u"1:150"_s, u"!1:0.01"_s} << QStringList{u"0.00"_s, u"59.97"_s};
        QTest::newRow("each line on its own")
            << QStringList{u"1:300"_s, u"2:59.97"_s, u"!2:0.01"_s} << QStringList{u"0.00"_s, u"0.00"_s};
        QTest::newRow("a void refund frees its line")
            << QStringList{u"1:300"_s, u"void"_s, u"1:300"_s} << QStringList{u"0.00"_s, u"59.97"_s};
        QTest::newRow("an amount refund takes from no line")
            << QStringList{u"amount:50"_s, u"1:300"_s, u"!2:59.97"_s} << QStringList{u"0.00"_s, u"59.97"_s};
    }

    void refundsOfALineStayWithinWhatIsLeft()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, left);
        const Receipt original = paid(u"A001"_s);
        QVERIFY(ReceiptStore::SaveNewReceipt(original));
        QString last;
        // The step is copied so that the leading "!" can be stripped.
        for (QString step : steps) {
            if (step == u"void"_s) {
                // Voids the most recently stored refund receipt, by its number.
                QVERIFY(ReceiptVoid::VoidReceipt(last, u"退错了"_s));
                continue;
            }
            const bool refused = step.startsWith(u'!');
            if (refused)
                step.remove(0, 1);
            const QString what = step.section(u':', 0, 0);
            // The amount is everything after the first colon.
            const Money amount = Yuan(step.section(u':', 1).toDouble());
            ReceiptLine line;
            if (what == u"amount"_s) {
                line = ReceiptRefund::RefundOfAmount(amount);
            } else {
                const int n = what.toInt();
                // Building the line must succeed; a refusal can only come from SaveRefund, which
                // takes earlier refunds into account.
                const auto made = ReceiptRefund::RefundOfLine(original.lines.at(n - 1), amount, n);
                QVERIFY2(made, qPrintable(made.error));
                line = *made;
            }
            const ReceiptStore::Outcome saved = ReceiptRefund::SaveRefund(u"A001"_s, {line}, u"退学"_s);
            // A step marked "!" must fail and any other step must succeed, with the step and the
            // error shown on mismatch.
            QVERIFY2(saved.ok != refused, qPrintable(step + u": "_s + saved.error));
            if (refused)
                QVERIFY2(saved.error.contains(u"还可退的金额"_s), qPrintable(saved.error));
            else
                last = saved.receiptNO;
        }
        const auto stored = ReceiptStore::LoadReceipt(u"A001"_s);
        QVERIFY(stored);
        // Gives one remaining amount for each line of the stored receipt.
        const auto perLine = ReceiptRefund::LeftPerLine(*stored);
        QVERIFY(perLine);
        QStringList texts;
        for (const Money &m : *perLine)
            texts << m.text();
        QCOMPARE(texts, left);
    }

    void auditListPagesNewestFirstAndFilters()
    {
        constexpr int Saves = 120;  // more than one page of the lazy list
        for (int i = 1; i <= Saves; ++i)
            QVERIFY(ReceiptStore::SaveNewReceipt(paid(u"A%1"_s.arg(i, 3, 10, QLatin1Char('0')))));
        // The deletion adds one more audit row, so 121 rows are expected in all.
        QVERIFY(ReceiptStore::DeleteReceipt(u"A007"_s));

        AuditLogModel model;
        QCOMPARE(model.reload(), Saves + 1);
        // Newest first: row 0 is the deletion.
        QCOMPARE(model.index(0, AuditLogModel::ColAction).data().toString(), AuditTrail::ActionDelete());
        QCOMPARE(model.index(0, AuditLogModel::ColReceiptNO).data().toString(), u"A007"_s);
        // newest first through every page, read from either end
        const qint64 last = model.idAt(Saves);
        QCOMPARE(model.index(Saves, AuditLogModel::ColReceiptNO).data().toString(), u"A001"_s);
        // Walking from the far end loads every page, and the ids must fall strictly from row to
        // row.
        for (int row = Saves; row > 0; --row)
            QVERIFY(model.idAt(row - 1) > model.idAt(row));
        QCOMPARE(model.rowOf(last), Saves);

        // Only the save of A007 matches this filter, so A001's row is no longer found.
        model.setFilter({{}, {}, {}, AuditTrail::ActionSave(), u"A007"_s});
        QCOMPARE(model.reload(), 1);
        QCOMPARE(model.rowOf(last), -1);
    }
};

QINGHE_TEST_CLASS(TestStores)
#include "tst_Stores.moc"
