/*
 * Checks two things. First, that Program::qtLocaleOfLanguage turns a language file name into a Qt
 * locale code, giving an empty code for English and for names that name no language. Second, that
 * Program::installQtTranslations returns an installed translator only when the configured
 * CurrentLanguage is Chinese or missing. Translation is judged by the caption of a freshly built
 * file dialog, taken before and after installing, and by one QPlatformTheme string.
 */
#include "app/Application.h"
#include "settings/AppPaths.h"
#include "settings/IniHelper.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QTest>
#include <QTranslator>

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestSupport;

namespace {

// The "Look in" caption of Qt's own file dialog, built afresh.
QString lookInCaption()
{
    QFileDialog dialog;
    // The widget dialog is forced because a native one would have no lookInLabel child to read.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const auto *label = dialog.findChild<QLabel *>(u"lookInLabel"_s);
    return label ? label->text() : u"<none>"_s;
}

}  // namespace

// Qt's own dialogs speak the language of the current language file.
class TestQtTranslations : public QObject
{
    Q_OBJECT

private slots:
    void localeFollowsTheLanguageFileName_data()
    {
        QTest::addColumn<QString>("languageName");
        QTest::addColumn<QString>("locale");
        QTest::newRow("shipped Chinese") << u"简体中文"_s << u"zh_CN"_s;
        QTest::newRow("plain 中文") << u"中文"_s << u"zh_CN"_s;
        QTest::newRow("Chinese in English") << u"Chinese (Simplified)"_s << u"zh_CN"_s;
        QTest::newRow("locale code") << u"zh_CN"_s << u"zh_CN"_s;
        QTest::newRow("traditional") << u"繁體中文"_s << u"zh_TW"_s;
        // An empty expected code means no Qt translation is chosen, whether English is named in
        // English, in Chinese or as en_US.
        QTest::newRow("English") << u"English"_s << QString();
        QTest::newRow("英文") << u"英文"_s << QString();
        QTest::newRow("en_US") << u"en_US"_s << QString();
        QTest::newRow("German by its own name") << u"Deutsch"_s << u"de"_s;
        QTest::newRow("Japanese by code") << u"ja"_s << u"ja"_s;
        QTest::newRow("names no language") << u"我的文字"_s << QString();
    }

    void localeFollowsTheLanguageFileName()
    {
        QFETCH(QString, languageName);
        QFETCH(QString, locale);
        QCOMPARE(Program::qtLocaleOfLanguage(languageName), locale);
    }

    void chineseLanguageFileTranslatesQtDialogs_data()
    {
        QTest::addColumn<QString>("currentLanguage");  // empty: the setting is missing
        QTest::addColumn<bool>("translated");
        QTest::newRow("shipped setting") << u"简体中文"_s << true;
        QTest::newRow("no setting") << QString() << true;
        QTest::newRow("English") << u"English"_s << false;
    }

    void chineseLanguageFileTranslatesQtDialogs()
    {
        QFETCH(QString, currentLanguage);
        QFETCH(bool, translated);
        TempDataDir data;
        // A placeholder is written first so the config file surely exists; otherwise removing it
        // in the no-setting row would fail the check.
        QVERIFY(IniHelper::WriteIniString(u"Main"_s, u"CurrentLanguage"_s, u"placeholder"_s));
        if (currentLanguage.isEmpty())
            QVERIFY(QFile::remove(AppPaths::configFile()));
        else
            QVERIFY(IniHelper::WriteIniString(u"Main"_s, u"CurrentLanguage"_s, currentLanguage));
        // The caption before installing is the untranslated baseline that the English row must
        // still show afterwards.
        const QString english = lookInCaption();

        // The unique_ptr deletes the translator at the end of each row, and a QTranslator removes
        // itself from the application when destroyed, so the next row starts untranslated.
        const std::unique_ptr<QTranslator> translator(Program::installQtTranslations(*qApp));
        QCOMPARE(translator != nullptr, translated);
        if (translated) {
            QCOMPARE(lookInCaption(), u"查找范围："_s);
            QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"取消"_s);
        } else {
            QCOMPARE(lookInCaption(), english);
        }
    }
};

QINGHE_TEST_CLASS(TestQtTranslations)
#include "tst_QtTranslations.moc"
