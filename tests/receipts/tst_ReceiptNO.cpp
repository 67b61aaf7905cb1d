/*
 * Tests receipt-number generation from the Main settings (custom prefix, date flag, begin counter)
 * and the numbering window that edits those settings. Each test opens a fresh TempDataDir and
 * writes the settings through setNumbering. It then calls GenerateReceiptNO, IncreaseReceiptNO or
 * the TfrmReceiptNO window, and checks the result against the counter row that counter() reads
 * back. The date part comes from the argument or from the window's replaceable today clock, so the
 * fixed day 2017-03-01 always gives 170301.
 */
#include "receipts/ReceiptNOHelper.h"
#include "receipts/ufrmReceiptNO.h"
#include "settings/IniHelper.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace TestSupport;

namespace {
const QString Main = u"Main"_s;

// Writes the three numbering keys exactly as given, so tests can store text the generator must
// refuse, such as an empty flag or a counter containing letters.
void setNumbering(const QString &prefix, const QString &preDate, const QString &counter)
{
    IniHelper::WriteIniString(Main, u"ReceiptNOPreCustom"_s, prefix);
    IniHelper::WriteIniString(Main, u"ReceiptNOPreDate"_s, preDate);
    IniHelper::WriteIniString(Main, u"ReceiptNOBeginNum"_s, counter);
}

// The stored counter of the prefix the settings name; empty when it has no counter row.
QString counter()
{
    return textColumn(u"select Counter from tb_ReceiptCounter where Prefix = ?"_s,
                      {IniHelper::ReadIniString(Main, u"ReceiptNOPreCustom"_s, QString())})
        .value(0);
}
}  // namespace

class TestReceiptNO : public QObject
{
    Q_OBJECT

private slots:
    void generateAndIncrease_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("preDate");
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("nextCounter");
        QTest::addColumn<QString>("nextNumber");
        // Date flag 0 leaves the date out, and the counter keeps its six-digit width, so 000123
        // increases to 000124.
        QTest::newRow("plain counter") << QString() << u"0"_s << u"000123"_s << u"000123"_s << u"000124"_s
                                       << u"000124"_s;
        // Flag -1 inserts the date as yymmdd: NO- + 170301 + 99. The counter 99 has no padding to
        // keep, so it widens to 100.
        QTest::newRow("prefix and date, width grows")
            << u"NO-"_s << u"-1"_s << u"99"_s << u"NO-17030199"_s << u"100"_s << u"NO-170301100"_s;
        QTest::newRow("999 becomes 1000") << QString() << u"False"_s << u"999"_s << u"999"_s << u"1000"_s << u"1000"_s;
        // The flag spellings False and TRUE are read too. 0000009 increases to 0000010, keeping
        // all seven digits.
        QTest::newRow("leading zeros kept")
            << u"A"_s << u"TRUE"_s << u"0000009"_s << u"A1703010000009"_s << u"0000010"_s << u"A1703010000010"_s;
    }

    void generateAndIncrease()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, preDate);
        QFETCH(QString, begin);
        QFETCH(QString, number);
        QFETCH(QString, nextCounter);
        QFETCH(QString, nextNumber);
        TempDataDir data;
        const QDate day(2017, 3, 1);
        setNumbering(prefix, preDate, begin);
        QCOMPARE(*ReceiptNOHelper::GenerateReceiptNO(day), number);
        // The increase returns the new counter and also stores it in the counter row, which the
        // next generation then uses.
        QCOMPARE(*ReceiptNOHelper::IncreaseReceiptNO(), nextCounter);
        QCOMPARE(counter(), nextCounter);
        QCOMPARE(*ReceiptNOHelper::GenerateReceiptNO(day), nextNumber);
    }

    void unreadableSettingsAreRefusedBeforeAnythingChanges_data()
    {
        QTest::addColumn<QString>("preDate");
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("empty date flag") << QString() << u"0001"_s << u"ReceiptNOPreDate"_s;
        QTest::newRow("date flag yes") << u"yes"_s << u"0001"_s << u"ReceiptNOPreDate"_s;
        QTest::newRow("empty counter") << u"0"_s << QString() << u"不能为空"_s;
        QTest::newRow("counter with letters") << u"0"_s << u"12a"_s << u"不是整数"_s;
        QTest::newRow("negative counter") << u"0"_s << u"-5"_s << u"不是整数"_s;
        // 2147483648 is one past the largest signed 32-bit value, so this row checks that the
        // counter must fit in that range.
        QTest::newRow("beyond 32 bits") << u"0"_s << u"2147483648"_s << u"太大"_s;
    }

    void unreadableSettingsAreRefusedBeforeAnythingChanges()
    {
        QFETCH(QString, preDate);
        QFETCH(QString, begin);
        QFETCH(QString, mentions);
        TempDataDir data;
        setNumbering(QString(), preDate, begin);
        const auto number = ReceiptNOHelper::GenerateReceiptNO();
        QVERIFY(!number);
        QVERIFY2(number.error.contains(mentions), qPrintable(number.error));
        // Only the rows with a readable date flag get here, so only a bad counter is checked: the
        // increase must fail too and must leave no counter row behind.
        if (!preDate.isEmpty() && preDate != QLatin1String("yes")) {
            QVERIFY(!ReceiptNOHelper::IncreaseReceiptNO());
            QCOMPARE(counter(), QString());  // no counter row is made from an unreadable setting
        }
    }

    void counterAtTheTopIsNotWrapped()
    {
        TempDataDir data;
        // 2147483647 is the largest signed 32-bit value. It can still be generated, but increasing
        // it fails instead of wrapping, and the stored row keeps it.
        setNumbering(QString(), u"0"_s, u"2147483647"_s);
        QCOMPARE(*ReceiptNOHelper::GenerateReceiptNO(), u"2147483647"_s);
        QVERIFY(!ReceiptNOHelper::IncreaseReceiptNO());
        QCOMPARE(counter(), u"2147483647"_s);
    }

    void windowPreviewsAndSaves()
    {
        // Collects the messages the window reports, so the test can count them and read the last
        // one.
        RecordingSink sink;
        TempDataDir data;
        setNumbering(u"NO-"_s, u"-1"_s, u"0099"_s);
        TfrmReceiptNO window;
        // Fixing the window's clock makes the date part 170301 no matter when the test runs.
        window.today = [] { return QDate(2017, 3, 1); };
        QSignalSpy saved(&window, &TfrmReceiptNO::saved);
        window.show();
        QCOMPARE(window.windowTitle(), u"收据编号"_s);
        // A stored non-empty prefix and date flag -1 open with both boxes ticked, and the preview
        // reads NO- + 170301 + 0099.
        QVERIFY(window.chkPreCustom->isChecked());
        QVERIFY(window.chkPreDate->isChecked());
        QCOMPARE(window.edtPreDate->text(), u"170301"_s);
        QCOMPARE(window.lblPreview->text(), u"NO-1703010099"_s);

        // the preview follows every change
        QTest::mouseClick(window.chkPreDate, Qt::LeftButton);
        QVERIFY(!window.edtPreDate->isEnabled());
        QCOMPARE(window.lblPreview->text(), u"NO-0099"_s);
        window.edtBeginNum->clear();
        QTest::keyClicks(window.edtBeginNum, u"12x3"_s);  // the letter is refused
        QCOMPARE(window.edtBeginNum->text(), u"123"_s);
        QCOMPARE(window.lblPreview->text(), u"NO-123"_s);

        // ticked prefix left blank is stored empty, and unticked next time
        window.edtPreCustom->setText(u"   "_s);
        QTest::mouseClick(window.btnSave, Qt::LeftButton);
        QCOMPARE(saved.count(), 1);
        QVERIFY(sink.messages.isEmpty());
        QCOMPARE(window.lblMsg->text(), u"提示: 保存成功！"_s);
        QCOMPARE(IniHelper::ReadIniString(Main, u"ReceiptNOPreCustom"_s, u"x"_s), QString());
        // Unticking the date box earlier is saved as 0, and the counter typed as 123 goes into the
        // counter row.
        QCOMPARE(IniHelper::ReadIniString(Main, u"ReceiptNOPreDate"_s, QString()), u"0"_s);
        QCOMPARE(counter(), u"123"_s);
        window.hide();
        window.show();
        // After showing again, the blank prefix saved above appears as an unticked box with its
        // field disabled.
        QVERIFY(!window.chkPreCustom->isChecked());
        QVERIFY(!window.edtPreCustom->isEnabled());

        // an empty counter is refused with a message, nothing written
        window.edtBeginNum->clear();
        QTest::mouseClick(window.btnSave, Qt::LeftButton);
        // The spy still holds a single emission: a refused save emits no saved signal and leaves
        // the counter row at 123.
        QCOMPARE(saved.count(), 1);
        QCOMPARE(sink.messages.size(), 1);
        QVERIFY(sink.lastText().contains(u"不能为空"_s));
        QCOMPARE(counter(), u"123"_s);

        // Escape in the counter field closes the window.
        QTest::keyClick(window.edtBeginNum, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }
};

QINGHE_TEST_CLASS(TestReceiptNO)
#include "tst_ReceiptNO.moc"
