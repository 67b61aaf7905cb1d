/*
 * Tests checking signed receipt texts against the stored receipts, in the verify window as a
 * scanner feeds it and through the program started with --verify and its exit status. Every test
 * starts from a fresh data directory holding a key and two stored receipts, one of them void, and
 * signs its texts with that key.
 */
#include "db/ADOHelper.h"
#include "signing/ReceiptSignature.h"
#include "signing/ufrmVerifyReceipt.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestSupport;
using ReceiptSignature::Claim;

namespace {

// Only number, date, total and status are stored; the date is fixed, on the same day the signed
// claims carry.
void storeReceipt(const QString &number, double total, const QString &status)
{
    QVERIFY(ADOHelper::exec(u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total, Status) values(?, ?, ?, ?)"_s,
                            {number, u"2026-12-13 09:30:00"_s, total, status}));
}

}  // namespace

// The window 验证收据 as a scanner uses it (the text typed, then Enter), and the same check
// from the command line with its exit status.
class TestVerifyReceipt : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDataDir> m_data;

private slots:
    void init()
    {
        m_data = std::make_unique<TempDataDir>();
        QVERIFY(m_data->isValid());
        QVERIFY(ReceiptSignature::ensureKey());
        // One receipt in force and one marked void; B003 is never stored, so a text for it matches
        // nothing on file.
        storeReceipt(u"B001"_s, 880, QString());
        storeReceipt(u"B002"_s, 120.5, u"作废"_s);
    }

    void cleanup() { m_data.reset(); }

    void scansOneAfterAnother()
    {
        TfrmVerifyReceipt w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The text field has the focus once the window shows, so a scanner's characters go there
        // without a click.
        QVERIFY(w.edtText->hasFocus());

        // The claim's amount is in hundredths: 88000 matches the stored total 880.
        QTest::keyClicks(w.edtText, ReceiptSignature::sign(Claim{u"B001"_s, QDate(2026, 12, 13), 88000}));
        QTest::keyClick(w.edtText, Qt::Key_Return);
        QCOMPARE(w.lblVerdict->text(), u"真实有效"_s);
        QVERIFY2(w.lblAnswer->text().contains(u"B001"_s), qPrintable(w.lblAnswer->text()));

        // the next scan replaces the text shown
        QVERIFY(w.edtText->hasSelectedText() && w.edtText->selectedText() == w.edtText->text());
        // Typing over the selected text replaces it, so no clearing step is needed between scans.
        QTest::keyClicks(w.edtText, ReceiptSignature::sign(Claim{u"B002"_s, QDate(2026, 12, 13), 12050}));
        // Key_Enter, the keypad key, ends a scan like Return.
        QTest::keyClick(w.edtText, Qt::Key_Enter);
        QCOMPARE(w.lblVerdict->text(), u"真实，但已作废"_s);

        // 98000 against the stored 880: the signature is genuine but the amount differs, and the
        // answer shows both, 880.00 and 980.00.
        QTest::keyClicks(w.edtText, ReceiptSignature::sign(Claim{u"B001"_s, QDate(2026, 12, 13), 98000}));
        QTest::keyClick(w.edtText, Qt::Key_Return);
        QCOMPARE(w.lblVerdict->text(), u"真实，但与存档不符"_s);
        QVERIFY(w.lblAnswer->text().contains(u"存档金额是 880.00 元，二维码上是 980.00 元。"_s));
    }

    void commandLine_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<bool>("forged");
        QTest::addColumn<int>("exitCode");
        // Exit codes: 0 genuine, 1 genuine but void, 2 genuine but not matching the stored data
        // (B003 is not stored), 3 not signed by this desk's key.
        QTest::newRow("genuine") << u"B001"_s << qint64(88000) << false << 0;
        QTest::newRow("void") << u"B002"_s << qint64(12050) << false << 1;
        QTest::newRow("differs") << u"B003"_s << qint64(100) << false << 2;
        QTest::newRow("forged") << u"B001"_s << qint64(88000) << true << 3;
    }

    void commandLine()
    {
        QFETCH(QString, number);
        QFETCH(qint64, cents);
        QFETCH(bool, forged);
        QFETCH(int, exitCode);
        QString text = ReceiptSignature::sign(Claim{number, QDate(2026, 12, 13), cents});
        // Changing the amount field after signing leaves a text whose signature no longer fits, so
        // it reads as forged.
        if (forged)
            text.replace(u".88000."_s, u".88001."_s);
        // The test's own connection is closed before the child process opens the same data
        // directory.
        ADOHelper::closeDatabase();
        QProcess p;
        // Arguments are --verify, the signed text and the data directory.
        p.start(QStringLiteral(QINGHE_RECEIPTS), {u"--verify"_s, text, m_data->path()});
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitCode(), exitCode);
        // A forged text is reported by its sentence rather than by its receipt number.
        QVERIFY2(out.contains(forged ? u"不是本校开具的收据"_s : number), qPrintable(out));
    }
};

QINGHE_TEST_CLASS(TestVerifyReceipt)
#include "tst_VerifyReceipt.moc"
