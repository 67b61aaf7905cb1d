/*
 * Checks that a receipt total stored as an awkward double or as text is rounded the same way in
 * three places: on the printed page, in the signed QR payload, and in the verification text. init
 * makes a fresh data directory, signs in as admin, makes sure a signing key exists and saves
 * receipt A1. Each data row then overwrites A1's Total straight in the database before the receipt
 * is loaded and prepared. cleanup drops the directory and the user name, so no row sees another's
 * state.
 */
#include "db/ADOHelper.h"
#include "printing/ReceiptPrint.h"
#include "printing/report/ReportPainter.h"
#include "receipts/ReceiptStore.h"
#include "session/Session.h"
#include "signing/ReceiptSignature.h"
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestSupport;

// A stored amount that is not a whole number of cents (an older or hand-repaired Data.db) reads
// the same everywhere: the paper, the signed QR code and its verification round it alike.
class TestStoredAmounts : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDataDir> m_data;

private slots:
    void init()
    {
        m_data = std::make_unique<TempDataDir>();
        QVERIFY(m_data->isValid());
        CurrentUserName = u"admin"_s;
        QVERIFY(ReceiptSignature::ensureKey());
        QVERIFY(ReceiptStore::SaveNewReceipt(MakeReceipt(u"A1"_s, QDateTime(QDate(2026, 12, 1), QTime(9, 30)), u"S1"_s,
                                                         u"张三"_s, {Line({}, u"钢琴"_s, 1, 1)})));
    }

    void cleanup()
    {
        m_data.reset();
        CurrentUserName.clear();
    }

    void paperQrAndVerifyAgree_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<qint64>("cents");
        // The rows expect halves to round away from zero on the decimal as written: 1.005 gives
        // 1.01 and -1.005 gives -1.01, even though the nearest double to 1.005 lies slightly below
        // it. 1.004999 stays at 1.00.
        QTest::newRow("1.005 as a number") << QVariant(1.005) << u"￥1.01"_s << qint64(101);
        QTest::newRow("2.675 as a number") << QVariant(2.675) << u"￥2.68"_s << qint64(268);
        QTest::newRow("1.004999 as a number") << QVariant(1.004999) << u"￥1.00"_s << qint64(100);
        // As a double, 0.1 + 0.2 is 0.30000000000000004, so the extra digits must vanish on both
        // the paper and in the 30 cents.
        QTest::newRow("0.1 + 0.2") << QVariant(0.1 + 0.2) << u"￥0.30"_s << qint64(30);
        QTest::newRow("-1.005 as a number") << QVariant(-1.005) << u"￥-1.01"_s << qint64(-101);
        // A total stored as text still reads as money, and the paper pads it to two decimals.
        QTest::newRow("1234.5 as text") << QVariant(u"1234.5"_s) << u"￥1234.50"_s << qint64(123450);
    }

    void paperQrAndVerifyAgree()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, paper);
        QFETCH(qint64, cents);
        // Writes the raw QVariant into the column, so the stored value is exactly the double or
        // text from the row.
        QVERIFY(ADOHelper::exec(u"update tb_ReceiptMain set Total = ? where ReceiptNO = 'A1'"_s, {stored}));

        ReceiptPrint::ReceiptData data;
        QVERIFY(ReceiptPrint::loadReceipt(u"A1"_s, data));
        ReceiptPrint::PrintOptions options;
        options.onePaperOneLian = true;
        const ReceiptPrint::Result printed =
            ReceiptPrint::prepare(ReceiptPrint::templateFile(u"二等分（固定行数）"_s), data, options);
        QVERIFY2(printed.error.isEmpty(), qPrintable(printed.error));
        QVERIFY(!printed.report.pages.isEmpty());
        QStringList totals;
        // A page may draw mmTotal more than once. Duplicates collapse, so every non-empty drawn
        // total must equal paper.
        for (const DrawItem &item : printed.report.pages.first().items)
            if (item.objectName == u"mmTotal"_s && !item.plainText().isEmpty())
                totals << item.plainText();
        totals.removeDuplicates();
        QCOMPARE(totals, QStringList{paper});

        // The QR text comes from the loaded main data set, and parse yields the signed claim with
        // its whole-cent total.
        const QString qr = data.main.value(0, u"ReceiptQR"_s).toString();
        const auto parsed = ReceiptSignature::parse(qr);
        QVERIFY2(parsed, qPrintable(qr));
        QCOMPARE(parsed->claim.totalCents, cents);

        const ReceiptSignature::Answer answer = ReceiptSignature::verify(qr);
        QVERIFY2(answer.verdict == ReceiptSignature::Verdict::Genuine, qPrintable(answer.text));
        // paper.mid(1) drops the leading ￥, so for "￥1.01" the verdict text must contain "金额 1.01
        // 元".
        QVERIFY2(answer.text.contains(u"金额 %1 元"_s.arg(paper.mid(1))), qPrintable(answer.text));
        QCOMPARE(answer.exitCode(), 0);
    }
};

QINGHE_TEST_CLASS(TestStoredAmounts)
#include "tst_StoredAmounts.moc"
