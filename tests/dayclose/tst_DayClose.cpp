#include "audit/AuditTrail.h"
#include "dayclose/DayClose.h"
#include "dayclose/DayClosePrint.h"
#include "dayclose/ufrmDayClose.h"
#include "db/ADOHelper.h"
#include "printing/report/ReportPreview.h"
#include "receipts/ReceiptStore.h"
#include "receipts/ReceiptVoid.h"
#include "session/Session.h"
#include "signing/ReceiptSignature.h"
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

const QDate Day(2026, 12, 1);

// A receipt written as it stands, with the columns the close reads.
void insertReceipt(const QString &number, const QString &date, const QString &payType, const QString &cashier,
                   const QString &operatorName, double total, const QString &status = {},
                   const QString &originalNO = {}, const QString &createdTime = u"2026-12-01 10:00:00"_s)
{
    const ADOHelper::Result r = ADOHelper::exec(
        u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, PayType, Cashier, Operator, Total, Status, OriginalNO, "
        "CreatedTime, StudentName, VoidUser, VoidReason) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {number, date, payType, cashier, operatorName, total, status, originalNO, createdTime,
         QString(u"学生"_s + number), status.isEmpty() ? QString() : u"wang"_s,
         status.isEmpty() ? QString() : u"写错了"_s});
    QVERIFY2(r, qPrintable(r.error));
}

// The day 2026-12-01: four sales (one saved before operators were recorded), a refund of A1, a
// void receipt, and a receipt on each neighbouring day that must stay out.
void insertFixture()
{
    insertReceipt(u"A1"_s, u"2026-12-01 09:00:00"_s, u"现金"_s, u"李老师"_s, u"wang"_s, 300);
    insertReceipt(u"A2"_s, u"2026-12-01 10:30:00"_s, u"微信"_s, u"李老师"_s, u"wang"_s, 150.5);
    insertReceipt(u"A3"_s, u"2026-12-01 11:00:00"_s, u"现金"_s, u"赵老师"_s, u"li"_s, 200);
    insertReceipt(u"A4"_s, u"2026-12-01 23:59:59"_s, u"现金"_s, u"赵老师"_s, QString(), 100, {}, {}, QString());
    insertReceipt(u"A5"_s, u"2026-12-01 14:00:00"_s, u"微信"_s, u"李老师"_s, u"li"_s, 80, u"作废"_s);
    insertReceipt(u"R1"_s, u"2026-12-01 16:00:00"_s, u"现金"_s, u"李老师"_s, u"wang"_s, -100, {}, u"A1"_s);
    insertReceipt(u"B0"_s, u"2026-11-30 23:59:59"_s, u"现金"_s, u"李老师"_s, u"wang"_s, 999);
    insertReceipt(u"B1"_s, u"2026-12-02 00:00:00"_s, u"现金"_s, u"李老师"_s, u"wang"_s, 888);
}

QString groupsText(const QList<DayClose::Group> &groups)
{
    QStringList parts;
    for (const DayClose::Group &g : groups)
        parts << u"%1:%2:%3"_s.arg(g.name).arg(g.receipts).arg(DayClose::AmountText(g.cents));
    return parts.join(u" | "_s);
}

QStringList numbers(const QList<DayClose::Row> &rows)
{
    QStringList list;
    for (const DayClose::Row &r : rows)
        list << r.receiptNO;
    return list;
}

Receipt lateReceipt()
{
    Receipt r = MakeReceipt(u"L1"_s, QDateTime(Day, QTime(17, 0)), {}, u"补录"_s, {Line({}, u"钢琴"_s, 1, 50)});
    r.cashier = u"李老师"_s;
    return r;
}

// Moves the closes of a day to another time, as when the day was closed that evening.
void setClosedTime(const QDate &day, const QString &time)
{
    QVERIFY(ADOHelper::exec(u"update tb_DayClose set ClosedTime = ? where Day = ?"_s, {time, DayClose::DayText(day)}));
}

}  // namespace

class TestDayClose : public QObject
{
    Q_OBJECT

private slots:
    void init() { CurrentUserName = u"admin"_s; }
    void cleanup() { CurrentUserName.clear(); }

    // Valid receipts of the day (the filter's operator only) summed per payment method, cashier and
    // operator, refunds netted; void receipts apart; the neighbouring days left out.
    void sums_data()
    {
        QTest::addColumn<QString>("operatorName");
        QTest::addColumn<QString>("payTypes");
        QTest::addColumn<QString>("cashiers");
        QTest::addColumn<QString>("operators");
        QTest::addColumn<QString>("totals");
        QTest::addColumn<QStringList>("voids");
        QTest::newRow("all") << QString() << u"微信:1:150.50 | 现金:4:500.00"_s
                             << u"李老师:3:350.50 | 赵老师:2:300.00"_s << u":1:100.00 | li:1:200.00 | wang:3:350.50"_s
                             << u"收费 4 张 750.50　退费 1 张 -100.00　合计 5 张 650.50"_s << QStringList{u"A5"_s};
        QTest::newRow("wang") << u"wang"_s << u"微信:1:150.50 | 现金:2:200.00"_s << u"李老师:3:350.50"_s
                              << u"wang:3:350.50"_s << u"收费 2 张 450.50　退费 1 张 -100.00　合计 3 张 350.50"_s
                              << QStringList{};
        QTest::newRow("li") << u"li"_s << u"现金:1:200.00"_s << u"赵老师:1:200.00"_s << u"li:1:200.00"_s
                            << u"收费 1 张 200.00　退费 0 张 0.00　合计 1 张 200.00"_s << QStringList{u"A5"_s};
    }
    void sums()
    {
        QFETCH(QString, operatorName);
        QFETCH(QString, payTypes);
        QFETCH(QString, cashiers);
        QFETCH(QString, operators);
        QFETCH(QString, totals);
        QFETCH(QStringList, voids);
        TempDataDir data;
        insertFixture();
        const DayClose::Figures f = DayClose::Compute(Day, operatorName);
        QVERIFY2(f.ok, qPrintable(f.error));
        QCOMPARE(groupsText(f.byPayType), payTypes);
        QCOMPARE(groupsText(f.byCashier), cashiers);
        QCOMPARE(groupsText(f.byOperator), operators);
        QCOMPARE(DayClose::TotalsText(f), totals);
        QCOMPARE(numbers(f.voids), voids);
        QVERIFY(f.late.isEmpty());
        QVERIFY(!f.closed());
    }

    // The close is one tb_DayClose row with the figures and one audit row with the same text.
    void closeIsRecorded()
    {
        TempDataDir data;
        insertFixture();
        DayClose::Figures f;
        const ADOHelper::Result r = DayClose::Close(Day, QString(), &f);
        QVERIFY2(r, qPrintable(r.error));
        QCOMPARE(textColumn(u"select Day || '|' || Operator || '|' || ClosedBy || '|' || Receipts from tb_DayClose"_s),
                 QStringList{u"2026-12-01||admin|5"_s});
        QCOMPARE(textColumn(u"select Total from tb_DayClose"_s).value(0).toDouble(), 650.5);
        const QString detail = textColumn(u"select Detail from tb_DayClose"_s).value(0);
        for (const QString &part :
             {u"日结 2026-12-01　操作员：全部操作员"_s, u"合计 5 张 650.50"_s,
              u"付款方式：微信 1 张 150.50；现金 4 张 500.00"_s, u"操作员：（未记录） 1 张 100.00"_s, u"退费收据：R1"_s,
              u"作废 1 张（不计入）：A5"_s})
            QVERIFY2(detail.contains(part), qPrintable(detail));
        QCOMPARE(
            textColumn(
                u"select UserName || '|' || Action || '|' || coalesce(ReceiptNO, '') || '|' || Detail from tb_AuditLog"_s),
            QStringList{u"admin|日结||"_s + detail});
        QVERIFY(AuditTrail::Check().whole());
        QVERIFY(f.closed());
        QCOMPARE(f.closings.constFirst().closedBy, u"admin"_s);
    }

    // On a desk with its signing key the close seals the trail: its checkpoint's short code is on
    // the paper, so a printed 日结单 anchors the chain outside the computer.
    void closePrintsTheCheckpointCode()
    {
        TempDataDir data;
        insertFixture();
        QVERIFY(ReceiptSignature::ensureKey());
        DayClose::Figures f;
        const ADOHelper::Result r = DayClose::Close(Day, QString(), &f);
        QVERIFY2(r, qPrintable(r.error));
        QVERIFY2(QRegularExpression(u"^[0-9A-F]{4}-[0-9A-F]{4}$"_s).match(f.trailCode).hasMatch(),
                 qPrintable(f.trailCode));
        QCOMPARE(textColumn(u"select Action from tb_AuditLog order by ID desc limit 1"_s),
                 QStringList{AuditTrail::ActionCheckpoint()});
        const DayClosePrint::Data sets = DayClosePrint::dataSets(f, QDateTime(Day, QTime(18, 0)));
        QCOMPARE(sets.close.value(0, u"TrailCode"_s).toString(), u"日志校验码："_s + f.trailCode);
        const AuditTrail::CheckResult check = AuditTrail::Check();
        QVERIFY2(check.whole(), qPrintable(check.why + check.error));
    }

    // A receipt saved for a closed day after its close is listed for that day until the day is
    // closed again, and for other days until the next close after it was saved.
    void lateReceiptIsFlagged()
    {
        TempDataDir data;
        insertFixture();
        QVERIFY(DayClose::Close(Day, QString()));
        setClosedTime(Day, u"2026-12-01 20:00:00"_s);
        QVERIFY(ReceiptStore::SaveNewReceipt(lateReceipt()));
        const QString saved = textColumn(u"select CreatedTime from tb_ReceiptMain where ReceiptNO = 'L1'"_s).value(0);

        DayClose::Figures f = DayClose::Compute(Day);
        QCOMPARE(numbers(f.late), QStringList{u"L1"_s});
        QCOMPARE(f.late.constFirst().lastClose, u"2026-12-01 20:00:00"_s);
        QCOMPARE(f.receipts(), 6);  // counted in the day as well
        const QDate next = Day.addDays(1);
        QCOMPARE(numbers(DayClose::Compute(next).late), QStringList{u"L1"_s});
        QCOMPARE(numbers(DayClose::Compute(next, u"li"_s).late), QStringList{});  // not li's receipt
        QVERIFY(DayClose::DetailText(DayClose::Compute(next)).contains(u"日结后补录的收据：L1（2026-12-01）"_s));

        // the next day's close an hour after the save has it reported
        QVERIFY(DayClose::Close(next, QString()));
        const QString later =
            QDateTime::fromString(saved, u"yyyy-MM-dd hh:mm:ss"_s).addSecs(3600).toString(u"yyyy-MM-dd hh:mm:ss"_s);
        setClosedTime(next, later);
        QCOMPARE(numbers(DayClose::Compute(next.addDays(1)).late), QStringList{});
        // its own day still shows it until that day is closed again
        QCOMPARE(numbers(DayClose::Compute(Day).late), QStringList{u"L1"_s});
        QVERIFY(DayClose::Close(Day, QString()));
        setClosedTime(Day, later);
        f = DayClose::Compute(Day);
        QCOMPARE(numbers(f.late), QStringList{});
        QCOMPARE(f.closings.size(), 2);
    }

    // A receipt of a closed day voided after the close is flagged, with the closed and the
    // current figures, for its day until the day is closed again and for other days until the
    // next close after the void.
    void lateVoidIsFlagged()
    {
        TempDataDir data;
        insertFixture();
        QVERIFY(DayClose::Close(Day, QString()));
        setClosedTime(Day, u"2026-12-01 20:00:00"_s);
        QVERIFY(ReceiptVoid::VoidReceipt(u"A2"_s, u"收错了"_s));
        const QString voided = textColumn(u"select VoidTime from tb_ReceiptMain where ReceiptNO = 'A2'"_s).value(0);

        DayClose::Figures f = DayClose::Compute(Day);
        QCOMPARE(numbers(f.lateVoids), QStringList{u"A2"_s});
        const DayClose::Row &row = f.lateVoids.constFirst();
        QCOMPARE(row.lastClose, u"2026-12-01 20:00:00"_s);
        QCOMPARE(row.voidTime, voided);
        QCOMPARE(DayClose::AmountText(row.closedCents), u"650.50"_s);
        QCOMPARE(DayClose::AmountText(row.currentCents), u"500.00"_s);
        QVERIFY(numbers(f.voids).contains(u"A2"_s));
        QCOMPARE(numbers(f.late), QStringList{});
        const QDate next = Day.addDays(1);
        QCOMPARE(numbers(DayClose::Compute(next).lateVoids), QStringList{u"A2"_s});
        QCOMPARE(numbers(DayClose::Compute(next, u"li"_s).lateVoids), QStringList{});  // not li's receipt
        QVERIFY2(DayClose::DetailText(DayClose::Compute(next))
                     .contains(u"日结后作废的收据：A2（2026-12-01，日结金额 650.50，现为 500.00）"_s),
                 qPrintable(DayClose::DetailText(DayClose::Compute(next))));
        bool listed = false;
        for (const DayClose::Listed &l : DayClose::ListedReceipts(DayClose::Compute(next)))
            listed = listed || (l.receiptNO == u"A2"_s && l.kind == u"日结后作废"_s && l.note.contains(u"650.50"_s));
        QVERIFY(listed);

        // the next day's close after the void has it reported; its own day shows it until closed again
        const QString later =
            QDateTime::fromString(voided, u"yyyy-MM-dd hh:mm:ss"_s).addSecs(3600).toString(u"yyyy-MM-dd hh:mm:ss"_s);
        QVERIFY(DayClose::Close(next, QString()));
        setClosedTime(next, later);
        QCOMPARE(numbers(DayClose::Compute(next.addDays(1)).lateVoids), QStringList{});
        QCOMPARE(numbers(DayClose::Compute(Day).lateVoids), QStringList{u"A2"_s});
        QVERIFY(DayClose::Close(Day, QString()));
        setClosedTime(Day, later);
        QCOMPARE(numbers(DayClose::Compute(Day).lateVoids), QStringList{});
    }

    // A receipt voided before its day was closed is no late void.
    void voidBeforeTheCloseIsNotFlagged()
    {
        TempDataDir data;
        insertFixture();
        QVERIFY(ReceiptVoid::VoidReceipt(u"A2"_s, u"收错了"_s));
        QVERIFY(DayClose::Close(Day, QString()));
        setClosedTime(Day, u"2099-12-01 20:00:00"_s);
        QCOMPARE(numbers(DayClose::Compute(Day).lateVoids), QStringList{});
        QCOMPARE(numbers(DayClose::Compute(Day.addDays(1)).lateVoids), QStringList{});
    }
};

class TestDayCloseWindow : public QObject
{
    Q_OBJECT

private slots:
    void init() { CurrentUserName = u"admin"_s; }
    void cleanup() { CurrentUserName.clear(); }

    // The window on the fixture day: the totals, the grids, one operator chosen, the print, the
    // workbook and the close through 结账.
    void windowShowsPrintsAndCloses()
    {
        TempDataDir data;
        insertFixture();
        RecordingSink sink;
        TfrmDayClose window;
        window.today = [] { return Day; };
        window.show();
        QCOMPARE(window.lblTotals->text(), u"收费 4 张 750.50　退费 1 张 -100.00　合计 5 张 650.50"_s);
        QCOMPARE(window.lblClosed->text(), u"本日尚未日结"_s);
        const QList<QTableWidgetItem *> total = window.sgSummary->findItems(u"650.50"_s, Qt::MatchExactly);
        QCOMPARE(total.size(), 1);
        QVERIFY(total.constFirst()->font().bold());
        QCOMPARE(window.sgSummary->findItems(u"（未记录）"_s, Qt::MatchExactly).size(), 1);
        QStringList kinds;
        for (int row = 0; row < window.sgReceipts->rowCount(); ++row)
            kinds << window.sgReceipts->item(row, 0)->text() + window.sgReceipts->item(row, 1)->text();
        QCOMPARE(kinds, (QStringList{u"退费R1"_s, u"作废A5"_s}));

        window.cbOperator->setCurrentIndex(window.cbOperator->findData(u"wang"_s));
        QCOMPARE(window.figures().operatorName, u"wang"_s);
        QCOMPARE(window.lblTotals->text(), u"收费 2 张 450.50　退费 1 张 -100.00　合计 3 张 350.50"_s);

        const std::unique_ptr<ReportPreview> preview = window.createPreview();
        QVERIFY(preview->message().isEmpty());
        QCOMPARE(preview->report().pages.size(), 1);

        const QString file = data.filePath(u"日结.xlsx"_s);
        window.chooseExportFile = [file](const QString &) { return file; };
        QVERIFY(window.exportExcel());
        QVERIFY(QFileInfo(file).size() > 0);

        sink.answers << MessageSink::Answer::Yes;
        QTest::mouseClick(window.btnCloseDay, Qt::LeftButton);
        QCOMPARE(textColumn(u"select Operator || '|' || Receipts from tb_DayClose"_s), QStringList{u"wang|3"_s});
        QVERIFY2(window.lblClosed->text().startsWith(u"已日结："_s), qPrintable(window.lblClosed->text()));
        QVERIFY(window.lblClosed->text().contains(u"由 admin 日结（wang，3 张 350.50）"_s));
    }
};

QINGHE_TEST_CLASS(TestDayClose)
QINGHE_TEST_CLASS(TestDayCloseWindow)

#include "tst_DayClose.moc"
