/*
 * Tests the receipt signing library through the core code alone, with no interface. init gives
 * each slot a fresh TempDataDir and cleanup drops it, so a key made in one slot never reaches the
 * next. A Claim holds a receipt number, a date and a total in hundredths. sign turns it into a QR
 * text. verify parses that text, checks it against the keys in tb_SigningKey and compares it with
 * the receipt stored in tb_ReceiptMain. storeReceipt and registeredRows write to and count those
 * tables directly.
 */
#include "db/ADOHelper.h"
#include "signing/ReceiptSignature.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestSupport;
using ReceiptSignature::Claim;
using ReceiptSignature::Verdict;

// Lets the Verdict enum be used as a column in data-driven tests.
Q_DECLARE_METATYPE(ReceiptSignature::Verdict)

namespace {

// A void reason is written only when a status is given. Otherwise it stays null.
void storeReceipt(const QString &number, const QString &date, double total, const QString &status = {})
{
    QVERIFY(ADOHelper::exec(
        u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total, Status, VoidReason) values(?, ?, ?, ?, ?)"_s,
        {number, date, total, status, status.isEmpty() ? QString() : u"开错了学生"_s}));
}

// Counts the registered public keys, one per row.
int registeredRows()
{
    return TestSupport::textColumn(u"select PublicKey from tb_SigningKey"_s).size();
}

}  // namespace

// The desk's key, the QR text of a receipt and its check against the stored receipts, through
// the core library alone.
class TestReceiptSignature : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDataDir> m_data;

private slots:
    // Each slot starts from an empty data folder, with no key file yet.
    void init()
    {
        m_data = std::make_unique<TempDataDir>();
        QVERIFY(m_data->isValid());
    }

    void cleanup() { m_data.reset(); }

    // The first ensureKey makes the key file. A second call must keep the same key and must not
    // register it again.
    void keyMadeOnceOwnerOnlyAndRegistered()
    {
        QVERIFY(!QFileInfo::exists(ReceiptSignature::keyFile()));
        QString error;
        QVERIFY2(ReceiptSignature::ensureKey(&error), qPrintable(error));
        // Only the owner's read and write bits may be set.
        QCOMPARE(QFile::permissions(ReceiptSignature::keyFile()),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        const QByteArray own = ReceiptSignature::ownPublicKey();
        // The public key is 32 bytes long.
        QCOMPARE(own.size(), 32);
        QVERIFY(ReceiptSignature::ensureKey(&error));
        QCOMPARE(ReceiptSignature::ownPublicKey(), own);
        QCOMPARE(ReceiptSignature::registeredKeys(), QList<QByteArray>{own});
        QCOMPARE(registeredRows(), 1);
    }

    void verify_data()
    {
        QTest::addColumn<QString>("storedDate");
        QTest::addColumn<double>("storedTotal");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("totalDigitChanged");  // -1: the text as signed
        QTest::addColumn<bool>("sampleKey");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<QString>("says");

        // A stored receipt that matches the signed claim is genuine.
        QTest::newRow("genuine") << u"2026-12-12 14:03:05"_s << 1604.5 << QString() << -1 << false << Verdict::Genuine
                                 << u"与存档一致"_s;
        // Changing total digit 1 turns 160450 into 170450. The signature no longer fits, so the
        // text counts as foreign.
        QTest::newRow("forged total") << u"2026-12-12 14:03:05"_s << 1604.5 << QString() << 1 << false
                                      << Verdict::Foreign << u"不是本校开具的收据"_s;
        QTest::newRow("void") << u"2026-12-12 14:03:05"_s << 1604.5 << u"作废"_s << -1 << false << Verdict::Void
                              << u"作废原因：开错了学生"_s;
        // The signature is good, but the stored 1600.50 differs from the signed 1604.50.
        QTest::newRow("other total") << u"2026-12-12 14:03:05"_s << 1600.5 << QString() << -1 << false
                                     << Verdict::Differs << u"存档金额是 1600.50 元，二维码上是 1604.50 元。"_s;
        QTest::newRow("other day") << u"2026-12-11 09:00:00"_s << 1604.5 << QString() << -1 << false << Verdict::Differs
                                   << u"存档日期是 2026-12-11，二维码上是 2026-12-12。"_s;
        // An empty date means no receipt is stored, so the number is reported as missing.
        QTest::newRow("not stored") << QString() << 0.0 << QString() << -1 << false << Verdict::Differs
                                    << u"本校存档中没有收据 A2612120001"_s;
        // Signed with the sample key, which is not registered here.
        QTest::newRow("another school") << u"2026-12-12 14:03:05"_s << 1604.5 << QString() << -1 << true
                                        << Verdict::Foreign << u"不是本校开具的收据"_s;
    }

    void verify()
    {
        QFETCH(QString, storedDate);
        QFETCH(double, storedTotal);
        QFETCH(QString, status);
        QFETCH(int, totalDigitChanged);
        QFETCH(bool, sampleKey);
        QFETCH(Verdict, verdict);
        QFETCH(QString, says);

        QVERIFY(ReceiptSignature::ensureKey());
        const QString number = u"A2612120001"_s;
        if (!storedDate.isEmpty())
            storeReceipt(number, storedDate, storedTotal, status);
        // The total is in hundredths, so 160450 stands for 1604.50.
        const Claim claim{number, QDate(2026, 12, 12), 160450};
        QString text = sampleKey ? ReceiptSignature::sign(claim, ReceiptSignature::sampleSecretKey())
                                 : ReceiptSignature::sign(claim);
        // The text reads QH1, then the number, the date as yyyyMMdd and the total, separated by
        // dots.
        QVERIFY(text.startsWith(u"QH1.A2612120001.20261212.160450."_s));
        // The text must stay within 130 characters.
        QVERIFY2(text.size() <= 130, qPrintable(text));
        if (totalDigitChanged >= 0) {
            // The index after the first dot of ".160450." plus the digit offset points at one
            // digit of the total. That digit is raised by one, wrapping 9 to 0.
            const int at = text.indexOf(u".160450."_s) + 1 + totalDigitChanged;
            text[at] = QChar(u'0' + (text.at(at).digitValue() + 1) % 10);
        }

        // Leading blanks and a trailing CRLF, as a scanner may add them, must not change the
        // result.
        const ReceiptSignature::Answer answer = ReceiptSignature::verify(u"  "_s + text + u"\r\n"_s);
        QCOMPARE(answer.verdict, verdict);
        QVERIFY2(answer.text.contains(says), qPrintable(answer.text));
        // The exit code is zero only for a genuine receipt.
        QCOMPARE(answer.exitCode() == 0, verdict == Verdict::Genuine);
        // Only non-foreign answers are expected to carry the parsed claim.
        if (verdict != Verdict::Foreign)
            QCOMPARE(answer.claim, claim);
    }

    // A receipt number with a dot, a blank or Chinese letters still reads back; any desk's
    // registered key is accepted; a text that is not ours at all is refused.
    void numbersAndOtherDesks()
    {
        // The sample secret key stands in for another desk's key.
        const QByteArray otherDesk = ReceiptSignature::sampleSecretKey();
        // A number with a dot, a blank and Chinese letters, and a negative total of -25.00.
        const Claim claim{u"青禾.2026 07"_s, QDate(2026, 7, 1), -2500};
        const QString text = ReceiptSignature::sign(claim, otherDesk);
        // The blank does not appear in the text, so the number is encoded rather than written as
        // it is.
        QVERIFY(!text.contains(u' '));
        QCOMPARE(ReceiptSignature::parse(text)->claim, claim);
        // With no keys given, check refuses the text.
        QVERIFY(!ReceiptSignature::check(text, {}));

        QVERIFY(ReceiptSignature::ensureKey());
        // The other desk's key is not registered yet, so the text is foreign.
        QCOMPARE(ReceiptSignature::verify(text).verdict, Verdict::Foreign);
        // the other desk's public key: the last 32 bytes of libsodium's secret key
        QVERIFY(ADOHelper::exec(u"insert into tb_SigningKey(PublicKey, CreatedTime) values(?, ?)"_s,
                                {QString::fromLatin1(otherDesk.right(32).toBase64()), u"2026-12-13 10:00:00"_s}));
        // Once the other desk's key is registered, the signature is accepted. No such receipt is
        // stored, so the answer differs and is marked not stored.
        const ReceiptSignature::Answer answer = ReceiptSignature::verify(text);
        QCOMPARE(answer.verdict, Verdict::Differs);
        QVERIFY(answer.notStored);

        // Text that is not a receipt text, and an empty string, are both foreign.
        QCOMPARE(ReceiptSignature::verify(u"https://example.com/receipt?id=1"_s).verdict, Verdict::Foreign);
        QCOMPARE(ReceiptSignature::verify(QString()).verdict, Verdict::Foreign);
    }
};

QINGHE_TEST_CLASS(TestReceiptSignature)
#include "tst_ReceiptSignature.moc"
