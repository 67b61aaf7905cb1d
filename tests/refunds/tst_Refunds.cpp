/*
 * Tests refunds of a paid receipt and how student accounts and statistics net them. Each class
 * sets CurrentUserName to admin before each test and clears it afterwards. Each test works in a
 * fresh TempDataDir with series A from 001, stores A001 through SaveNewReceipt, then refunds it
 * with ReceiptRefund::SaveRefund. The tests check the refund limits, the stored refund receipt,
 * refusals before writing, the voiding order, the account totals and the statistics. markVoid sets
 * Status by plain SQL, so a refund or receipt can be voided without ReceiptVoid's checks.
 */
#include "accounts/StudentAccount.h"
#include "db/ADOHelper.h"
#include "receipts/ReceiptRefund.h"
#include "receipts/ReceiptStore.h"
#include "receipts/ReceiptVoid.h"
#include "session/Session.h"
#include "settings/IniHelper.h"
#include "statistics/StatConditions.h"
#include "statistics/StatReceiptModel.h"
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace TestSupport;

namespace {

// Receipt A001 of 张三 over 300.00: a line of 100.00 and a line of 200.00.
Receipt paid(const QString &number = u"A001"_s, const QString &name = u"张三"_s)
{
    // 4 × 25 = 100 and 2 × 100 = 200, which gives the 300.00 total.
    return MakeReceipt(number, ReceiptDateFromText(u"2026-12-01 10:00:00"_s), u"S01"_s, name,
                       {Line(u"C1"_s, u"数学"_s, 4, 25, u"课时"_s), Line(u"C2"_s, u"英语"_s, 2, 100, u"课时"_s)});
}

void setCounter()
{
    // Series A from 001 makes the first save A001, so refunds take the numbers the counter gives
    // after it.
    UseNumbering(u"A"_s, u"001"_s);
}

// A fixed refund time after the receipt's date of 2026-12-01, which keeps refund rows
// reproducible.
const QDateTime RefundTime = ReceiptDateFromText(u"2026-12-05 09:30:00"_s);

ReceiptStore::Outcome refund(double amount, const QString &original = u"A001"_s)
{
    // A single refund by amount, not tied to a line, with the reason "退学" and an empty fourth
    // argument.
    return ReceiptRefund::SaveRefund(original, {ReceiptRefund::RefundOfAmount(Yuan(amount))}, u"退学"_s, {},
                                     RefundTime);
}

void markVoid(const QString &number)
{
    // Writes Receipt::VoidStatus() straight into tb_ReceiptMain, bypassing
    // ReceiptVoid::VoidReceipt and its refusal of receipts that still have refunds.
    QVERIFY(ADOHelper::exec(u"update tb_ReceiptMain set Status = ? where ReceiptNO = ?"_s,
                            {Receipt::VoidStatus(), number}));
}

}  // namespace

class TestReceiptRefund : public QObject
{
    Q_OBJECT

private slots:
    void init() { CurrentUserName = u"admin"_s; }
    void cleanup() { CurrentUserName.clear(); }

    // A sequence of refunds of A001 (300.00): "+n" refunds n, "-n" expects the refund of n
    // refused, "void" voids the last refund stored, "void original" voids A001.
    void limits_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("refunded");
        QTest::newRow("the whole at once") << QStringList{u"+300"_s, u"-0.01"_s} << u"300.00"_s;
        QTest::newRow("more than paid") << QStringList{u"-300.01"_s} << u"0.00"_s;
        QTest::newRow("two parts up to the total") << QStringList{u"+100.5"_s, u"+199.5"_s, u"-0.01"_s} << u"300.00"_s;
        QTest::newRow("a second part beyond what is left")
            << QStringList{u"+250"_s, u"-50.01"_s, u"+50"_s} << u"300.00"_s;
        QTest::newRow("a void refund frees its amount") << QStringList{u"+300"_s, u"void"_s, u"+120"_s} << u"120.00"_s;
        QTest::newRow("a void receipt is not refunded") << QStringList{u"void original"_s, u"-1"_s} << u"0.00"_s;
    }
    void limits()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, refunded);
        TempDataDir data;
        setCounter();
        QVERIFY(ReceiptStore::SaveNewReceipt(paid()));
        QString last;
        for (const QString &step : steps) {
            if (step == u"void"_s) {
                markVoid(last);
            } else if (step == u"void original"_s) {
                markVoid(u"A001"_s);
            } else {
                // mid(1) drops the sign: "+100.5" refunds 100.5 and "-0.01" tries 0.01.
                const ReceiptStore::Outcome o = refund(step.mid(1).toDouble());
                // A step succeeds only if it starts with '+'. A mismatch prints the step with the
                // store's error.
                QVERIFY2(bool(o) == step.startsWith(u'+'), qPrintable(step + u" "_s + o.error));
                // `last` keeps the number of the latest stored refund, so a following "void" step
                // voids it. In "a void refund frees its amount", +300 is stored, then voided, then
                // +120 fits again, which leaves 120.00.
                if (o)
                    last = o.receiptNO;
            }
        }
        // RefundedAmount counts only refunds that are not void; in "a second part beyond what is
        // left", 250 + 50 gives 300.00 while the refused 50.01 adds nothing.
        QCOMPARE(ReceiptRefund::RefundedAmount(u"A001"_s)->text(), refunded);
    }

    // A receipt is voided only once its refunds are: they would otherwise go on netting against
    // a receipt that no longer counts.
    void voidingWaitsForTheRefunds()
    {
        TempDataDir data;
        setCounter();
        QVERIFY(ReceiptStore::SaveNewReceipt(paid()));
        const ReceiptStore::Outcome r = refund(100);
        QVERIFY2(r, qPrintable(r.error));
        // Refused because refund r is still valid, and the error names r's number.
        const ReceiptVoid::Outcome refused = ReceiptVoid::VoidReceipt(u"A001"_s, u"开错了"_s);
        QVERIFY(!refused.ok);
        QVERIFY2(refused.error.contains(r.receiptNO), qPrintable(refused.error));
        // The refused void changed no status.
        QCOMPARE(textColumn(u"select count(*) from tb_ReceiptMain where Status = '作废'"_s), QStringList{u"0"_s});
        // Once the refund itself is void, the original can be voided.
        QVERIFY(ReceiptVoid::VoidReceipt(r.receiptNO, u"退错了"_s).ok);
        QVERIFY(ReceiptVoid::VoidReceipt(u"A001"_s, u"开错了"_s).ok);
    }

    // The refund receipt: its own number, the student, negative amounts and capitals, the
    // original's number and the reason, the 退费 audit row; a refund itself is not refunded.
    void refundReceiptAsStored()
    {
        TempDataDir data;
        setCounter();
        QVERIFY(ReceiptStore::SaveNewReceipt(paid()));
        const auto original = ReceiptStore::LoadReceipt(u"A001"_s);
        QVERIFY(original);
        // The first line (4 × 25 = 100) is refunded in full, and the second (2 × 100) only by 50.
        const ReceiptStore::Outcome o =
            ReceiptRefund::SaveRefund(u"A001"_s,
                                      {*ReceiptRefund::RefundOfLine(original->lines[0], Yuan(100)),
                                       *ReceiptRefund::RefundOfLine(original->lines[1], Yuan(50))},
                                      u"  退学 "_s, {}, RefundTime);
        QVERIFY2(o, qPrintable(o.error));
        // The refund takes the next counter number, A002.
        QCOMPARE(o.receiptNO, u"A002"_s);
        const auto stored = ReceiptStore::LoadReceipt(o.receiptNO);
        QVERIFY(stored);
        QCOMPARE(stored->originalNO, u"A001"_s);
        QCOMPARE(stored->refundReason, u"退学"_s);
        QCOMPARE(stored->student.studentName, u"张三"_s);
        // -150 = -(100 + 50).
        QCOMPARE(stored->total, Yuan(-150));
        QCOMPARE(stored->lines.size(), 2);
        QCOMPARE(stored->lines[0].num, 4.0);  // the whole line: its quantity, price negated
        QCOMPARE(stored->lines[0].price, Yuan(-25));
        QCOMPARE(stored->lines[1].num, 1.0);  // part of a line: one unit at the amount
        QCOMPARE(stored->lines[1].subTotal, Yuan(-50));
        // The amount in capitals is stored for the negative total.
        QCOMPARE(textColumn(u"select TotalBig from tb_ReceiptMain where ReceiptNO = 'A002'"_s),
                 QStringList{u"负壹佰伍拾零元零角零分"_s});
        QCOMPARE(textColumn(u"select Action from tb_AuditLog where ReceiptNO = 'A002'"_s), QStringList{u"退费"_s});

        // A refund of a refund is refused, and the error names "退费收据".
        const ReceiptStore::Outcome again = refund(1, o.receiptNO);
        QVERIFY(!again);
        QVERIFY2(again.error.contains(u"退费收据"_s), qPrintable(again.error));
    }

    // An edit keeps refunds within what was paid: a refund is not edited, a refunded receipt
    // keeps its number and at least the refunded total.
    void editsKeepRefundsWithinWhatWasPaid_data()
    {
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("number");
        QTest::addColumn<double>("lineAmount");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("the refund") << u"A002"_s << u"A002"_s << -100.0 << u"退费收据"_s;
        QTest::newRow("total below the refunded") << u"A001"_s << u"A001"_s << 119.99 << u"已退费 120.00"_s;
        QTest::newRow("another number") << u"A001"_s << u"A009"_s << 300.0 << u"编号不能更改"_s;
        QTest::newRow("total down to the refunded") << u"A001"_s << u"A001"_s << 120.0 << QString();
    }
    void editsKeepRefundsWithinWhatWasPaid()
    {
        QFETCH(QString, edited);
        QFETCH(QString, number);
        QFETCH(double, lineAmount);
        QFETCH(QString, refusal);
        TempDataDir data;
        setCounter();
        QVERIFY(ReceiptStore::SaveNewReceipt(paid()));
        // Refunds 120 of A001 as A002. In the "the refund" row, A002 is the receipt that then gets
        // edited.
        QVERIFY(refund(120));
        auto receipt = ReceiptStore::LoadReceipt(edited);
        QVERIFY(receipt);
        receipt->receiptNO = number;
        // Replaces every line with one line of 1 × lineAmount, and Recomputed derives the totals
        // from it. With 119.99, the total falls below the 120 refunded and is refused; 120.0 is
        // accepted.
        receipt->lines = {Line(u"C1"_s, u"数学"_s, 1, lineAmount)};
        *receipt = Recomputed(*receipt);
        const ReceiptStore::Outcome o = ReceiptStore::ReplaceReceipt(edited, *receipt);
        // The row with an empty refusal expects success. QString::contains of an empty string is
        // true, so the next check passes whatever the error text is.
        QCOMPARE(o.ok, refusal.isEmpty());
        QVERIFY2(o.error.contains(refusal), qPrintable(o.error));
    }

    void refusedBeforeWriting_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("mentions");
        // A reason of only spaces counts as no reason.
        QTest::newRow("no reason") << u"A001"_s << 10.0 << u"  "_s << u"原因"_s;
        QTest::newRow("nothing to refund") << u"A001"_s << 0.0 << u"退学"_s << u"大于零"_s;
        // The original does not exist, and the error names it.
        QTest::newRow("no such receipt") << u"A404"_s << 10.0 << u"退学"_s << u"A404"_s;
    }
    void refusedBeforeWriting()
    {
        QFETCH(QString, original);
        QFETCH(double, amount);
        QFETCH(QString, reason);
        QFETCH(QString, mentions);
        TempDataDir data;
        setCounter();
        QVERIFY(ReceiptStore::SaveNewReceipt(paid()));
        const ReceiptStore::Outcome o =
            ReceiptRefund::SaveRefund(original, {ReceiptRefund::RefundOfAmount(Yuan(amount))}, reason, {}, RefundTime);
        QVERIFY(!o);
        QVERIFY2(o.error.contains(mentions), qPrintable(o.error));
        // Only A001 remains, so no refund receipt was written by any refused call.
        QCOMPARE(textColumn(u"select ReceiptNO from tb_ReceiptMain"_s), QStringList{u"A001"_s});
    }
};

class TestStudentAccount : public QObject
{
    Q_OBJECT

private slots:
    void init() { CurrentUserName = u"admin"_s; }
    void cleanup() { CurrentUserName.clear(); }

    // 张三 (S01): A001 300.00, A002 80.00 (void), A003 50.00; refunds of A001: 120.00, 30.00
    // (void), numbered by the counter (A005, A006); 李四's A010 and its refund stay out.
    void totals()
    {
        TempDataDir data;
        setCounter();
        QVERIFY(ReceiptStore::SaveNewReceipt(paid(u"A001"_s)));
        Receipt voided = paid(u"A002"_s);
        // A002 becomes a single line of 1 × 80 before it is saved and then voided.
        voided.lines = {Line(u"C1"_s, u"数学"_s, 1, 80)};
        voided = Recomputed(voided);
        QVERIFY(ReceiptStore::SaveNewReceipt(voided));
        markVoid(u"A002"_s);
        // A003 copies A002's one line with the price set to 50, so it totals 50.00.
        Receipt small = voided;
        small.receiptNO = u"A003"_s;
        small.lines[0].price = Yuan(50);
        small = Recomputed(small);
        QVERIFY(ReceiptStore::SaveNewReceipt(small));
        // 李四's receipt and its refund below belong to another student, so the account must leave
        // them out.
        QVERIFY(ReceiptStore::SaveNewReceipt(paid(u"A010"_s, u"李四"_s)));
        QVERIFY(refund(120));
        const ReceiptStore::Outcome voidRefund = refund(30);
        QVERIFY(voidRefund);
        markVoid(voidRefund.receiptNO);
        QVERIFY(refund(10, u"A010"_s));

        // The account is loaded by student number and name.
        const auto account = StudentAccount::Load(u"S01"_s, u"张三"_s);
        QVERIFY(account);
        QStringList rows;
        // Void entries stay listed, with their kind text marking them void.
        for (const StudentAccount::Entry &e : account->entries)
            rows << u"%1 %2 %3"_s.arg(e.receiptNO, StudentAccount::KindText(e), e.total.text());
        QCOMPARE(rows, (QStringList{u"A001 收费 300.00"_s, u"A002 收费（作废） 80.00"_s, u"A003 收费 50.00"_s,
                                    u"A005 退费 -120.00"_s, u"A006 退费（作废） -30.00"_s}));
        // Paid is 300 + 50 = 350, with void A002 left out. Refunded is 120, with the void 30 left
        // out, so net = 350 - 120 = 230.
        QCOMPARE(account->paid.text(), u"350.00"_s);
        QCOMPARE(account->refunded.text(), u"120.00"_s);
        QCOMPARE(account->net().text(), u"230.00"_s);
    }
};

// The receipt statistics net refunds: their negative totals are summed with the receipts, through
// the per-day summary (date only) and through the plain reading (a student condition).
class TestRefundStatistics : public QObject
{
    Q_OBJECT

private slots:
    void init() { CurrentUserName = u"admin"_s; }
    void cleanup() { CurrentUserName.clear(); }

    void netsRefunds_data()
    {
        QTest::addColumn<QString>("student");
        QTest::newRow("date only") << QString();
        QTest::newRow("with a student condition") << u"张三"_s;
    }
    void netsRefunds()
    {
        QFETCH(QString, student);
        TempDataDir data;
        setCounter();
        QVERIFY(ReceiptStore::SaveNewReceipt(paid()));
        // The valid refund is 120.5. The 20 refund below is voided, so it must not count.
        QVERIFY(refund(120.5));
        const ReceiptStore::Outcome voided = refund(20);
        QVERIFY(voided);
        markVoid(voided.receiptNO);
        StatConditions::Conditions c;
        c.byDate = true;
        c.from = QDate(2026, 12, 1);
        c.to = QDate(2026, 12, 31);
        c.student = student;
        StatReceiptModel model;
        QCOMPARE(model.run(c), 2);
        // 300 - 120.50 = 179.50, the same under both the date-only and the student-condition
        // reading.
        QCOMPARE(GlobalHelper::MoneyText(model.grandTotal()), u"179.50"_s);
    }
};

QINGHE_TEST_CLASS(TestReceiptRefund)
QINGHE_TEST_CLASS(TestStudentAccount)
QINGHE_TEST_CLASS(TestRefundStatistics)

#include "tst_Refunds.moc"
