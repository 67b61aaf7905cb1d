/*
 * Drives the first-start dialog through its widgets inside a temporary data folder, then checks
 * what it left in the settings file, the database and the template folder. One case picks a
 * language, types the school name and a password twice, and accepts. The other case types a name,
 * skips, and checks that the seeded Chinese defaults are still there. cleanup clears the
 * process-wide current language after each case, so the next dialog does not start in the language
 * the last one picked.
 */
#include "app/ufrmFirstRun.h"
#include "session/PasswordHash.h"
#include "settings/AppPaths.h"
#include "settings/IniHelper.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"
#include "text/LanguageFiles.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace TestSupport;

// The first start's dialog: the language switches its texts at once; 确定 writes the language,
// the receipt title with the school's name and admin's password (audited); 跳过 writes nothing.
class TestFirstRun : public QObject
{
    Q_OBJECT

private slots:
    // CurrentLanguageName is shared state that the dialog's language box sets. Clearing it keeps
    // one case's choice from carrying into the next case.
    void cleanup() { CurrentLanguageName.clear(); }

    void choicesAreWritten()
    {
        // TempDataDir provides the folder and database that the dialog writes to. It is declared
        // before w, so it outlives the dialog.
        TempDataDir data;
        TfrmFirstRun w;
        w.show();
        // The language is picked by item data, not by index, so the order of the list does not
        // matter. The title and button text checked after each switch show that the texts change
        // at once, in both directions.
        w.cbLanguage->setCurrentIndex(w.cbLanguage->findData(u"English"_s));
        QCOMPARE(w.windowTitle(), u"Welcome to Qinghe Receipts"_s);
        QCOMPARE(w.btnSkip->text(), u"Skip"_s);
        w.cbLanguage->setCurrentIndex(w.cbLanguage->findData(u"简体中文"_s));
        QCOMPARE(w.windowTitle(), u"欢迎使用青禾培训收据助手"_s);
        w.cbLanguage->setCurrentIndex(w.cbLanguage->findData(u"English"_s));

        w.edtSchoolName->setText(u"青禾培训学校"_s);
        QTest::keyClicks(w.edtPassword, u"s3cret"_s);
        // The second password is one character short, so OK must refuse with the mismatch text and
        // keep the dialog open. The later keyClicks appends the missing t, which makes both fields
        // s3cret.
        QTest::keyClicks(w.edtPassword2, u"s3cre"_s);
        QTest::mouseClick(w.btnOK, Qt::LeftButton);
        QCOMPARE(w.lblMsg->text(), u"The two passwords differ."_s);
        QVERIFY(w.isVisible());
        QTest::keyClicks(w.edtPassword2, u"t"_s);
        QTest::mouseClick(w.btnOK, Qt::LeftButton);
        QCOMPARE(w.result(), int(QDialog::Accepted));

        // Once accepted, the chosen language is in the Main section's CurrentLanguage key. The
        // receipt title is the school name followed by 收款收据.
        QCOMPARE(IniHelper::ReadIniString(u"Main"_s, u"CurrentLanguage"_s, QString()), u"English"_s);
        QCOMPARE(textColumn(u"select ReceiptTitle from tb_PrintSetting where id = 1"_s),
                 QStringList{u"青禾培训学校收款收据"_s});
        // The password is stored as a hash, so it is checked through PasswordHash::verify rather
        // than compared as text. Exactly one admin row must exist.
        const QStringList stored = textColumn(u"select PWD from tb_User where UserName = 'admin'"_s);
        QCOMPARE(stored.size(), 1);
        QVERIFY(PasswordHash::verify(stored.at(0), u"s3cret"_s));
        QCOMPARE(textColumn(u"select count(*) from tb_AuditLog where Action = '用户'"_s), QStringList{u"1"_s});
        // the rows a new database starts with follow the language chosen
        QCOMPARE(textColumn(u"select Name from tb_PayType order by ID"_s),
                 (QStringList{u"Bank transfer"_s, u"Card"_s, u"Alipay"_s, u"WeChat"_s, u"Cash"_s}));
        QCOMPARE(textColumn(u"select Name from tb_ProductUnit order by ID"_s),
                 (QStringList{u"Set"_s, u"Book"_s, u"Month"_s, u"Semester"_s, u"Term"_s, u"Lesson"_s}));
        QCOMPARE(textColumn(u"select RealName from tb_User where UserName = 'admin'"_s),
                 QStringList{u"Administrator"_s});
        // Eight .fr3 templates are expected, named in the chosen language. The names actually
        // found are joined into the failure message.
        const QStringList templates = QDir(AppPaths::templateDir()).entryList({u"*.fr3"_s}, QDir::Files, QDir::Name);
        QCOMPARE(templates.size(), 8);
        QVERIFY2(templates.contains(u"Half sheet (fixed rows).fr3"_s), qPrintable(templates.join(u", "_s)));
        QVERIFY2(templates.contains(u"A4 (three parts on one sheet).fr3"_s), qPrintable(templates.join(u", "_s)));
    }

    void skipWritesNothing()
    {
        TempDataDir data;
        TfrmFirstRun w;
        w.show();
        w.cbLanguage->setCurrentIndex(w.cbLanguage->findData(u"English"_s));
        QTest::keyClicks(w.edtSchoolName, u"Somewhere"_s);
        QTest::mouseClick(w.btnSkip, Qt::LeftButton);
        QCOMPARE(w.result(), int(QDialog::Rejected));
        // Skipping keeps the stored language at 简体中文 even though English was picked in the box.
        // The print title, the empty admin password and the Chinese pay types also stay as they
        // were.
        QCOMPARE(IniHelper::ReadIniString(u"Main"_s, u"CurrentLanguage"_s, QString()), u"简体中文"_s);
        QCOMPARE(textColumn(u"select ReceiptTitle from tb_PrintSetting where id = 1"_s), QStringList{u"收 款 收 据"_s});
        QCOMPARE(textColumn(u"select PWD from tb_User where UserName = 'admin'"_s), QStringList{QString()});
        QCOMPARE(textColumn(u"select Name from tb_PayType order by ID desc limit 1"_s), QStringList{u"现金"_s});
    }
};

QINGHE_TEST_CLASS(TestFirstRun)
#include "tst_FirstRun.moc"
