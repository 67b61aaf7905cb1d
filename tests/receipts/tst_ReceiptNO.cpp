#include "helpers/IniHelper.h"
#include "receipts/ReceiptNOHelper.h"
#include "receipts/ufrmReceiptNO.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace TestSupport;

namespace {
const QString Main = QStringLiteral("Main");

void setNumbering(const QString &prefix, const QString &preDate, const QString &counter)
{
    IniHelper::WriteIniString(Main, QStringLiteral("ReceiptNOPreCustom"), prefix);
    IniHelper::WriteIniString(Main, QStringLiteral("ReceiptNOPreDate"), preDate);
    IniHelper::WriteIniString(Main, QStringLiteral("ReceiptNOBeginNum"), counter);
}

// The stored counter of the prefix the settings name; empty when it has no counter row.
QString counter()
{
    return textColumn(QStringLiteral("select Counter from tb_ReceiptCounter where Prefix = ?"),
                      {IniHelper::ReadIniString(Main, QStringLiteral("ReceiptNOPreCustom"), QString())})
        .value(0);
}
} // namespace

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
        QTest::newRow("plain counter") << QString() << QStringLiteral("0") << QStringLiteral("000123")
                                       << QStringLiteral("000123") << QStringLiteral("000124") << QStringLiteral("000124");
        QTest::newRow("prefix and date, width grows") << QStringLiteral("NO-") << QStringLiteral("-1") << QStringLiteral("99")
                                                      << QStringLiteral("NO-17030199") << QStringLiteral("100")
                                                      << QStringLiteral("NO-170301100");
        QTest::newRow("999 becomes 1000") << QString() << QStringLiteral("False") << QStringLiteral("999")
                                          << QStringLiteral("999") << QStringLiteral("1000") << QStringLiteral("1000");
        QTest::newRow("leading zeros kept") << QStringLiteral("A") << QStringLiteral("TRUE") << QStringLiteral("0000009")
                                            << QStringLiteral("A1703010000009") << QStringLiteral("0000010")
                                            << QStringLiteral("A1703010000010");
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
        QCOMPARE(*ReceiptNOHelper::IncreaseReceiptNO(), nextCounter);
        QCOMPARE(counter(), nextCounter);
        QCOMPARE(*ReceiptNOHelper::GenerateReceiptNO(day), nextNumber);
    }

    void unreadableSettingsAreRefusedBeforeAnythingChanges_data()
    {
        QTest::addColumn<QString>("preDate");
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("empty date flag") << QString() << QStringLiteral("0001") << QStringLiteral("ReceiptNOPreDate");
        QTest::newRow("date flag yes") << QStringLiteral("yes") << QStringLiteral("0001") << QStringLiteral("ReceiptNOPreDate");
        QTest::newRow("empty counter") << QStringLiteral("0") << QString() << QStringLiteral("不能为空");
        QTest::newRow("counter with letters") << QStringLiteral("0") << QStringLiteral("12a") << QStringLiteral("不是整数");
        QTest::newRow("negative counter") << QStringLiteral("0") << QStringLiteral("-5") << QStringLiteral("不是整数");
        QTest::newRow("beyond 32 bits") << QStringLiteral("0") << QStringLiteral("2147483648") << QStringLiteral("太大");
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
        if (!preDate.isEmpty() && preDate != QLatin1String("yes")) {
            QVERIFY(!ReceiptNOHelper::IncreaseReceiptNO());
            QCOMPARE(counter(), QString());  // no counter row is made from an unreadable setting
        }
    }

    void counterAtTheTopIsNotWrapped()
    {
        TempDataDir data;
        setNumbering(QString(), QStringLiteral("0"), QStringLiteral("2147483647"));
        QCOMPARE(*ReceiptNOHelper::GenerateReceiptNO(), QStringLiteral("2147483647"));
        QVERIFY(!ReceiptNOHelper::IncreaseReceiptNO());
        QCOMPARE(counter(), QStringLiteral("2147483647"));
    }

    void windowPreviewsAndSaves()
    {
        RecordingSink sink;
        TempDataDir data;
        setNumbering(QStringLiteral("NO-"), QStringLiteral("-1"), QStringLiteral("0099"));
        TfrmReceiptNO window;
        window.today = [] { return QDate(2017, 3, 1); };
        QSignalSpy saved(&window, &TfrmReceiptNO::saved);
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("收据编号"));
        QVERIFY(window.chkPreCustom->isChecked());
        QVERIFY(window.chkPreDate->isChecked());
        QCOMPARE(window.edtPreDate->text(), QStringLiteral("170301"));
        QCOMPARE(window.lblPreview->text(), QStringLiteral("NO-1703010099"));

        // the preview follows every change
        QTest::mouseClick(window.chkPreDate, Qt::LeftButton);
        QVERIFY(!window.edtPreDate->isEnabled());
        QCOMPARE(window.lblPreview->text(), QStringLiteral("NO-0099"));
        window.edtBeginNum->clear();
        QTest::keyClicks(window.edtBeginNum, QStringLiteral("12x3"));  // the letter is refused
        QCOMPARE(window.edtBeginNum->text(), QStringLiteral("123"));
        QCOMPARE(window.lblPreview->text(), QStringLiteral("NO-123"));

        // ticked prefix left blank is stored empty, and unticked next time
        window.edtPreCustom->setText(QStringLiteral("   "));
        QTest::mouseClick(window.btnSave, Qt::LeftButton);
        QCOMPARE(saved.count(), 1);
        QVERIFY(sink.messages.isEmpty());
        QCOMPARE(window.lblMsg->text(), QStringLiteral("提示: 保存成功！"));
        QCOMPARE(IniHelper::ReadIniString(Main, QStringLiteral("ReceiptNOPreCustom"), QStringLiteral("x")), QString());
        QCOMPARE(IniHelper::ReadIniString(Main, QStringLiteral("ReceiptNOPreDate"), QString()), QStringLiteral("0"));
        QCOMPARE(counter(), QStringLiteral("123"));
        window.hide();
        window.show();
        QVERIFY(!window.chkPreCustom->isChecked());
        QVERIFY(!window.edtPreCustom->isEnabled());

        // an empty counter is refused with a message, nothing written
        window.edtBeginNum->clear();
        QTest::mouseClick(window.btnSave, Qt::LeftButton);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(sink.messages.size(), 1);
        QVERIFY(sink.lastText().contains(QStringLiteral("不能为空")));
        QCOMPARE(counter(), QStringLiteral("123"));

        QTest::keyClick(window.edtBeginNum, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }
};

QINGHE_TEST_CLASS(TestReceiptNO)
#include "tst_ReceiptNO.moc"
