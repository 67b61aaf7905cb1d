/*
 * Tests the print settings window. On construction it loads the Main keys of the settings file
 * (sheet layout, orientation, copies, which parts print and their captions) and row 1 of
 * tb_PrintSetting (logo, QR code, title, bottom remark). btnSaveBase writes only that table row
 * and btnSaveLian only the keys. Each save is confirmed by a timed message in the window title,
 * not by a dialog. Saved values are checked the way printing reads them, through
 * ReceiptPrint::loadReceipt and PrintOptions::fromSettings, and by reopening the window. The
 * picture dialog is replaced through choosePictureFile, and the auto-hide timer is ticked by hand.
 */
#include "db/ADOHelper.h"
#include "printing/ReceiptPrint.h"
#include "printing/ufrmPrintSetting.h"
#include "settings/AppPaths.h"
#include "settings/IniHelper.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"
#include "widgets/AutoHideMessage.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace TestSupport;

namespace {

// The section that holds every key these tests write.
const QString Main = u"Main"_s;

void storeKeys(const QStringList &entries)
{
    for (const QString &entry : entries) {
        // Each "key=value" entry is split at the first '=', so a value may contain '=' or be empty
        // ("PrintCopies=" stores an empty string).
        const qsizetype eq = entry.indexOf(u'=');
        QVERIFY(IniHelper::WriteIniString(Main, entry.left(eq), entry.mid(eq + 1)));
    }
}

QByteArray configBytes()
{
    // The raw bytes of the settings file, or empty if it cannot be opened. Comparing a snapshot
    // before and after a save shows whether the save wrote the file.
    QFile file(AppPaths::configFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString writePicture(const QString &path)
{
    // The folder is created first. A 40×20 green image is saved in the format its suffix names,
    // and on failure the function returns an empty path.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image.save(path) ? QDir::toNativeSeparators(path) : QString();
}

// Replaces the edit's text as typing or pasting over a selection does (through its key rule);
// QTest::keyClicks cannot type Chinese.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    edit->insert(text);
}

// "<caption> 提示: 保存成功 12:34:56"
bool isSavedMessage(const QString &caption, const QString &resting = u"打印设置"_s)
{
    // The caption is escaped, since a translated one could hold regular-expression characters. The
    // time must be hh:mm:ss.
    return QRegularExpression(u"^"_s + QRegularExpression::escape(resting) + u" 提示: 保存成功 \\d\\d:\\d\\d:\\d\\d$"_s)
        .match(caption)
        .hasMatch();
}

}  // namespace

class TestPrintSetting : public QObject
{
    Q_OBJECT

private slots:
    void loadShowsStoredKeysOrWindowDefaults_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<bool>("onePaperOneLian");
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<QString>("copies");
        QTest::addColumn<bool>("lian2");
        QTest::addColumn<bool>("lian3");
        QTest::addColumn<QStringList>("captions");
        // Without keys: one part per sheet, portrait, 1 copy, only the first part, and the default
        // captions.
        QTest::newRow("keys missing") << QStringList() << true << true << u"1"_s << false << false
                                      << QStringList{u"①存根联"_s, u"②客户联"_s, u"③财务联"_s};
        // A stored -1 also reads as checked. Captions with a blank or an apostrophe come back
        // unchanged.
        QTest::newRow("other choices stored")
            << QStringList{u"isOnePaperOneLian=0"_s, u"isPortrait=0"_s,   u"PrintCopies=3"_s, u"isLian2=1"_s,
                           u"isLian3=-1"_s,          u"Lian1=① 存根联"_s, u"Lian2=客户'联"_s, u"Lian3=财务联"_s}
            << false << false << u"3"_s << true << true << QStringList{u"① 存根联"_s, u"客户'联"_s, u"财务联"_s};
        // Empty stored values are shown empty, not replaced by defaults, while keys that are
        // absent still get their defaults.
        QTest::newRow("empty values stay empty")
            << QStringList{u"PrintCopies="_s, u"Lian2="_s} << true << true << QString() << false << false
            << QStringList{u"①存根联"_s, QString(), u"③财务联"_s};
    }

    void loadShowsStoredKeysOrWindowDefaults()
    {
        QFETCH(QStringList, stored);
        QFETCH(bool, onePaperOneLian);
        QFETCH(bool, portrait);
        QFETCH(QString, copies);
        QFETCH(bool, lian2);
        QFETCH(bool, lian3);
        QFETCH(QStringList, captions);
        TempDataDir data;
        storeKeys(stored);

        TfrmPrintSetting window;
        QCOMPARE(window.windowTitle(), u"打印设置"_s);
        // The window opens on the 多联打印 tab.
        QCOMPARE(window.spgcntrl1->tabText(window.spgcntrl1->currentIndex()), u"多联打印"_s);
        QCOMPARE(window.rbtnOnePaperOneLian->isChecked(), onePaperOneLian);
        QCOMPARE(window.rbtnOnePaperMuitiLian->isChecked(), !onePaperOneLian);
        QCOMPARE(window.rbtnPortrait->isChecked(), portrait);
        QCOMPARE(window.rbtnLandscape->isChecked(), !portrait);
        QCOMPARE(window.edtPrintCopies->text(), copies);
        // The first part is always checked, and a caption edit is enabled only for a checked part.
        QVERIFY(window.chkLian1->isChecked());
        QCOMPARE(window.chkLian2->isChecked(), lian2);
        QCOMPARE(window.chkLian3->isChecked(), lian3);
        QCOMPARE((QStringList{window.edtLian1->text(), window.edtLian2->text(), window.edtLian3->text()}), captions);
        QVERIFY(window.edtLian1->isEnabled());
        QCOMPARE(window.edtLian2->isEnabled(), lian2);
        QCOMPARE(window.edtLian3->isEnabled(), lian3);
    }

    void loadShowsTheSettingsRow()
    {
        TempDataDir data;
        const QString logo = writePicture(data.filePath(u"图片/logo.png"_s));
        const QString missing = QDir::toNativeSeparators(data.filePath(u"图片/没有这个文件.png"_s));
        // The remark is stored with CRLF line ends, and the QR path names a file that does not
        // exist.
        QVERIFY(ADOHelper::exec(
            u"update tb_PrintSetting set Logo = ?, QRCode = ?, ReceiptTitle = ?, BottomRemark = ? where id = 1"_s,
            {logo, missing, u"青禾'培训 收据"_s, u"地址：人民路 1 号\r\n电话：0571-1234567\r\n"_s}));
        {
            // This window is destroyed before row 1 is deleted below.
            TfrmPrintSetting window;
            QCOMPARE(window.edtLogo->text(), logo);
            QCOMPARE(window.rememberedLogo(), logo);
            QVERIFY(!window.imgLogo->pixmap().isNull());
            QCOMPARE(window.edtQRCode->text(), missing);
            QVERIFY(window.imgQRCode->pixmap().isNull());
            QCOMPARE(window.imgQRCode->text(), u"图片不存在"_s);
            QCOMPARE(window.edtRecepitTitle->text(), u"青禾'培训 收据"_s);
            // CRLF is turned into LF. The final newline leaves an empty third block.
            QCOMPARE(window.mmBottomRemark->document()->blockCount(), 3);
            QCOMPARE(window.mmBottomRemark->toPlainText(), u"地址：人民路 1 号\n电话：0571-1234567\n"_s);
        }

        // Without row 1 the edits keep their initial texts.
        QVERIFY(ADOHelper::exec(u"delete from tb_PrintSetting"_s));
        TfrmPrintSetting window;
        QCOMPARE(window.edtLogo->text(), QString());
        QCOMPARE(window.edtRecepitTitle->text(), u"收 款 收 据"_s);
        // Without the row, the remark keeps its initial single blank.
        QCOMPARE(window.mmBottomRemark->toPlainText(), u" "_s);
    }

    void saveBaseWritesRowOne_data()
    {
        QTest::addColumn<QString>("logo");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<bool>("rowMissing");
        QTest::addColumn<QStringList>("stored");  // Logo, QRCode, ReceiptTitle, BottomRemark

        QStringList lines;
        for (int i = 1; i <= 40; ++i)
            lines << u"第 %1 行：地址 'A' 座, \"B\" 区; -- 电话 0571-%2"_s.arg(i).arg(1000000 + i);
        const QString longRemark = lines.join(u'\n');
        QTest::newRow("quotes and a long multi-line remark as plain text")
            << u"/srv/O'Brien's/logo.png"_s << u"O'Brien 培训 \"收据\"'); drop table tb_User; --"_s << longRemark
            << false
            << QStringList{u"/srv/O'Brien's/logo.png"_s, u"/srv/qr.png"_s,
                           u"O'Brien 培训 \"收据\"'); drop table tb_User; --"_s, longRemark};
        QTest::newRow("blanks around the texts are trimmed")
            << u"  /srv/logo.png  "_s << u"  收 款 收 据  "_s << u"\n  第一行\n  第二行  \n\n"_s << false
            << QStringList{u"/srv/logo.png"_s, u"/srv/qr.png"_s, u"收 款 收 据"_s, u"第一行\n  第二行"_s};
        // Saving with no row 1 creates it, with empty strings for the empty fields.
        QTest::newRow("a missing row 1 is created") << QString() << u"收据"_s << QString() << true
                                                    << QStringList{QString(), u"/srv/qr.png"_s, u"收据"_s, QString()};
    }

    void saveBaseWritesRowOne()
    {
        QFETCH(QString, logo);
        QFETCH(QString, title);
        QFETCH(QString, remark);
        QFETCH(bool, rowMissing);
        QFETCH(QStringList, stored);
        RecordingSink sink;
        TempDataDir data;
        if (rowMissing)
            QVERIFY(ADOHelper::exec(u"delete from tb_PrintSetting"_s));
        TfrmPrintSetting window;
        // Switches to the first tab, the one with the picture and text fields.
        window.spgcntrl1->setCurrentIndex(0);
        const QByteArray config = configBytes();

        typeInto(window.edtLogo, logo);
        typeInto(window.edtQRCode, u"/srv/qr.png"_s);
        typeInto(window.edtRecepitTitle, title);
        window.mmBottomRemark->setPlainText(remark);
        QTest::mouseClick(window.btnSaveBase, Qt::LeftButton);

        QVERIFY2(sink.messages.isEmpty(), qPrintable(sink.lastText()));
        QVERIFY2(isSavedMessage(window.windowTitle()), qPrintable(window.windowTitle()));
        // Exactly one row exists afterwards, whether it was updated or created.
        QCOMPARE(textColumn(u"select count(*) from tb_PrintSetting"_s), QStringList{u"1"_s});
        // What printing reads as the dataset "Setting".
        ReceiptPrint::ReceiptData printed;
        // loadReceipt fills the Setting dataset even for a receipt number that was never saved.
        QVERIFY(ReceiptPrint::loadReceipt(u"none"_s, printed));
        QStringList actual;
        for (const char16_t *column : {u"Logo", u"QRCode", u"ReceiptTitle", u"BottomRemark"})
            actual << printed.setting.value(0, QString::fromUtf16(column)).toString();
        QCOMPARE(actual, stored);
        // The remembered paths become the saved, trimmed values.
        QCOMPARE(window.rememberedLogo(), stored.at(0));
        QCOMPARE(window.rememberedQRCode(), stored.at(1));
        QCOMPARE(configBytes(), config);  // this tab writes only the table
    }

    void saveLianWritesKeysAsPrintingReadsThem_data()
    {
        QTest::addColumn<bool>("onePaperOneLian");
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<QString>("copies");  // typed; empty keeps what the window shows
        QTest::addColumn<bool>("lian2");
        QTest::addColumn<bool>("lian3");
        QTest::addColumn<QStringList>("captions");  // typed; empty keeps what the window shows
        QTest::addColumn<int>("printedCopies");
        QTest::addColumn<QStringList>("printedCaptions");

        // The clicks below only confirm the radio buttons already checked, so the defaults are
        // saved as they stand.
        QTest::newRow("unchanged window defaults") << true << true << QString() << false << false << QStringList() << 1
                                                   << QStringList{u"①存根联"_s, u"②客户联"_s, u"③财务联"_s};
        QTest::newRow("several parts on a sheet, landscape, 12 copies")
            << false << false << u"12"_s << true << true << QStringList{u"存根"_s, u"客户 '联'"_s, u"财务=联"_s} << 12
            << QStringList{u"存根"_s, u"客户 '联'"_s, u"财务=联"_s};
        // "07" is saved as "7", as QString::number(7) gives it. The check is further below.
        QTest::newRow("second part only, leading zero")
            << true << true << u"07"_s << true << false << QStringList{u"A"_s, u"B"_s, u"C"_s} << 7
            << QStringList{u"A"_s, u"B"_s, u"C"_s};
    }

    void saveLianWritesKeysAsPrintingReadsThem()
    {
        QFETCH(bool, onePaperOneLian);
        QFETCH(bool, portrait);
        QFETCH(QString, copies);
        QFETCH(bool, lian2);
        QFETCH(bool, lian3);
        QFETCH(QStringList, captions);
        QFETCH(int, printedCopies);
        QFETCH(QStringList, printedCaptions);
        RecordingSink sink;
        TempDataDir data;
        {
            TfrmPrintSetting window;
            QTest::mouseClick(onePaperOneLian ? window.rbtnOnePaperOneLian : window.rbtnOnePaperMuitiLian,
                              Qt::LeftButton);
            QTest::mouseClick(portrait ? window.rbtnPortrait : window.rbtnLandscape, Qt::LeftButton);
            if (!copies.isEmpty())
                typeInto(window.edtPrintCopies, copies);
            // The data directory is fresh, so parts 2 and 3 start unchecked and a click checks
            // them.
            if (lian2)
                QTest::mouseClick(window.chkLian2, Qt::LeftButton);
            if (lian3)
                QTest::mouseClick(window.chkLian3, Qt::LeftButton);
            // Checking a part enables its caption edit at once.
            QCOMPARE(window.edtLian2->isEnabled(), lian2);
            QCOMPARE(window.edtLian3->isEnabled(), lian3);
            if (!captions.isEmpty()) {
                typeInto(window.edtLian1, captions.at(0));
                typeInto(window.edtLian2, captions.at(1));
                typeInto(window.edtLian3, captions.at(2));
            }
            QTest::mouseClick(window.btnSaveLian, Qt::LeftButton);
            QVERIFY2(sink.messages.isEmpty(), qPrintable(sink.lastText()));
            QVERIFY2(isSavedMessage(window.windowTitle()), qPrintable(window.windowTitle()));
        }

        // Read after the window has been destroyed, as printing would read it.
        const auto printed = ReceiptPrint::PrintOptions::fromSettings();
        QCOMPARE(printed.onePaperOneLian, onePaperOneLian);
        QCOMPARE(printed.portrait, portrait);
        QCOMPARE(printed.copies, printedCopies);
        QCOMPARE(printed.lian2, lian2);
        QCOMPARE(printed.lian3, lian3);
        QCOMPARE((QStringList{printed.caption1, printed.caption2, printed.caption3}), printedCaptions);
        // The copy count is stored normalised as a plain number.
        QCOMPARE(IniHelper::ReadIniString(Main, u"PrintCopies"_s, QString()), QString::number(printedCopies));

        // The next start shows what was saved.
        TfrmPrintSetting reopened;
        QCOMPARE(reopened.rbtnOnePaperMuitiLian->isChecked(), !onePaperOneLian);
        QCOMPARE(reopened.rbtnLandscape->isChecked(), !portrait);
        QCOMPARE(reopened.edtPrintCopies->text(), QString::number(printedCopies));
        QCOMPARE(reopened.edtLian2->isEnabled(), lian2);
        QCOMPARE(reopened.edtLian3->text(), printedCaptions.at(2));
    }

    void invalidCopiesAreRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");  // set as read from the settings file, bypassing the key rule
        QTest::newRow("emptied") << QString() << u"2"_s;
        QTest::newRow("zero") << u"0"_s << u"2"_s;
        QTest::newRow("above the limit") << u"100"_s << u"2"_s;
        // Letters and a full-width digit can arrive only through the file, because the edit
        // accepts ASCII digits only.
        QTest::newRow("letters stored earlier") << QString() << u"3x"_s;
        QTest::newRow("full-width digit stored earlier") << QString() << u"３"_s;
    }

    void invalidCopiesAreRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        RecordingSink sink;
        TempDataDir data;
        storeKeys({u"PrintCopies="_s + stored});
        TfrmPrintSetting window;
        QCOMPARE(window.edtPrintCopies->text(), stored);
        // Only the valid stored "2" is typed over, and the invalid stored texts are left in the
        // edit.
        if (stored == u"2"_s)
            typeInto(window.edtPrintCopies, typed);
        // Switching to landscape leaves an unsaved change. The unchanged file below shows that a
        // refused save writes nothing, not even the orientation.
        QTest::mouseClick(window.rbtnLandscape, Qt::LeftButton);
        const QByteArray config = configBytes();

        QTest::mouseClick(window.btnSaveLian, Qt::LeftButton);
        // The refusal is one 提示 message naming 默认打印份数, and the title gets no saved message.
        QCOMPARE(sink.messages.size(), 1);
        QCOMPARE(sink.messages.constFirst().caption, u"提示"_s);
        QVERIFY2(sink.lastText().contains(u"默认打印份数"_s), qPrintable(sink.lastText()));
        QCOMPARE(configBytes(), config);
        QCOMPARE(window.windowTitle(), u"打印设置"_s);
    }

    void copiesTakeOnlyDigits()
    {
        TempDataDir data;
        TfrmPrintSetting window;
        window.edtPrintCopies->clear();
        // Letters, the minus sign, the blank and the dot are dropped, leaving only 1 and 2.
        QTest::keyClicks(window.edtPrintCopies, u"a1-b2 ."_s);
        QCOMPARE(window.edtPrintCopies->text(), u"12"_s);
        QTest::keyClick(window.edtPrintCopies, Qt::Key_Backspace);
        QCOMPARE(window.edtPrintCopies->text(), u"1"_s);
    }

    void captionMessageFallsBack_data()
    {
        QTest::addColumn<QString>("caption");  // as translation left it
        QTest::newRow("built-in caption") << u"打印设置"_s;
        QTest::newRow("translated caption") << u"Print settings"_s;
    }

    void captionMessageFallsBack()
    {
        QFETCH(QString, caption);
        TempDataDir data;
        TfrmPrintSetting window;
        // The caption is set before showing, and the saved message is built on whatever caption
        // the window has.
        window.setWindowTitle(caption);
        window.show();
        window.tmrAutoHideMsg->timer()->stop();  // the test drives the ticks

        // One tick before saving. The message shown afterwards still gets its full countdown.
        window.tmrAutoHideMsg->tick();
        QTest::mouseClick(window.btnSaveLian, Qt::LeftButton);
        QVERIFY2(isSavedMessage(window.windowTitle(), caption), qPrintable(window.windowTitle()));
        // The message survives Countdown - 1 ticks, and the next tick restores the caption. With a
        // Countdown of 5, it shows through 4 ticks and goes on the 5th.
        for (int i = 1; i < AutoHideMessage::Countdown; ++i)
            window.tmrAutoHideMsg->tick();
        QVERIFY(isSavedMessage(window.windowTitle(), caption));
        window.tmrAutoHideMsg->tick();
        QCOMPARE(window.windowTitle(), caption);
    }

    void choosingPictures()
    {
        RecordingSink sink;
        TempDataDir data;
        // The folder name has apostrophes, which must come through unchanged.
        const QString logo = writePicture(data.filePath(u"O'Neil's pictures/logo.png"_s));
        const QString qrCode = writePicture(data.filePath(u"qr.bmp"_s));
        QStringList answers;  // what the picture dialog returns, in turn; empty is a cancel
        QStringList startPaths;
        TfrmPrintSetting window;
        // Each dialog call records its start path and takes the next queued answer, so every click
        // needs an answer queued. The check near the end confirms that all of them were used.
        window.choosePictureFile = [&](const QString &startPath) {
            startPaths << startPath;
            return answers.takeFirst();
        };
        window.spgcntrl1->setCurrentIndex(0);
        window.show();

        answers << logo;
        QTest::mouseClick(window.imgSelectLogo, Qt::LeftButton);
        QCOMPARE(window.edtLogo->text(), logo);  // apostrophes kept
        QCOMPARE(window.rememberedLogo(), logo);
        QVERIFY(!window.imgLogo->pixmap().isNull());

        // Cancelling puts the remembered path back into the edit.
        typeInto(window.edtLogo, u"/typed/by/hand.png"_s);
        answers << QString();
        QTest::mouseClick(window.imgLogo, Qt::LeftButton);
        // The dialog opens at the remembered path, not at the hand-typed one.
        QCOMPARE(startPaths.constLast(), logo);
        QCOMPARE(window.edtLogo->text(), logo);

        // A chosen file that has gone is shown as missing.
        const QString gone = QDir::toNativeSeparators(data.filePath(u"gone.jpg"_s));
        answers << gone;
        // A chosen path is taken even when the file is missing, and it becomes the remembered logo
        // (checked below).
        QTest::mouseClick(window.imgSelectLogo, Qt::LeftButton);
        QCOMPARE(window.edtLogo->text(), gone);
        QVERIFY(window.imgLogo->pixmap().isNull());
        QCOMPARE(window.imgLogo->text(), u"图片不存在"_s);

        answers << qrCode;
        // Clicking the QR image opens the dialog for the QR code only, so the remembered logo
        // stays unchanged.
        QTest::mouseClick(window.imgQRCode, Qt::LeftButton);
        QCOMPARE(window.edtQRCode->text(), qrCode);
        QVERIFY(!window.imgQRCode->pixmap().isNull());
        QCOMPARE(window.rememberedLogo(), gone);

        QVERIFY(answers.isEmpty());
        QVERIFY(sink.messages.isEmpty());
        // Escape in an edit closes the window.
        QTest::keyClick(window.edtLogo, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }
};

QINGHE_TEST_CLASS(TestPrintSetting)
#include "tst_PrintSetting.moc"
