/*
 * Opens the main window in a fresh data folder and checks the About window reached from its menu.
 * The window shows the version from QINGHE_PROJECT_VERSION, a build date, the Qt version in use,
 * the SQLite version and the database path. A second test runs the program with --version and
 * reads its standard output. A third writes CurrentLanguage=English to the settings before
 * building the main window, then checks the menu titles, the window title and the About texts.
 * cleanup clears CurrentLanguageName after each test so that one test's language does not carry
 * into the next.
 */
#include "app/ufrmAbout.h"
#include "app/ufrmMain.h"
#include "settings/AppPaths.h"
#include "settings/IniHelper.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"
#include "text/LanguageHelper.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace TestSupport;

// 帮助 → 关于 and --version show the version CMake's project() names; the English language file
// turns the main window's texts into English.
class TestAbout : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { CurrentLanguageName.clear(); }

    void aboutShowsVersionBuildQtAndDatabase()
    {
        TempDataDir data;
        TfrmMain main;
        auto *item = main.findChild<QAction *>(u"mniAbout"_s);
        QVERIFY(item);
        QCOMPARE(item->text(), u"关于"_s);
        item->trigger();
        // The About window is looked up on the main window by the name TfrmAbout.
        auto *about = qobject_cast<TfrmAbout *>(main.windowNamed(u"TfrmAbout"_s));
        QVERIFY(about && about->isVisible());
        QCOMPARE(about->windowTitle(), u"关于"_s);
        QCOMPARE(about->lblVersion->text(), QStringLiteral(QINGHE_PROJECT_VERSION));
        // Only the form of the build date is checked: a year from 2000 to 2099, then month and
        // day, since the value changes with each build.
        QVERIFY2(QRegularExpression(u"^20\\d\\d-\\d\\d-\\d\\d$"_s).match(about->lblBuildDate->text()).hasMatch(),
                 qPrintable(about->lblBuildDate->text()));
        // qVersion gives the Qt library the program runs with.
        QCOMPARE(about->lblQtVersion->text(), QString::fromLatin1(qVersion()));
        // Only the start is fixed: SQLite 3 and two more version numbers.
        QVERIFY2(QRegularExpression(u"^SQLite 3\\.\\d+\\.\\d+"_s).match(about->lblDatabase->text()).hasMatch(),
                 qPrintable(about->lblDatabase->text()));
        QCOMPARE(about->lblDatabaseFile->text(), QDir::toNativeSeparators(AppPaths::databaseFile()));
    }

    void versionOption()
    {
        QProcess program;
        program.start(QStringLiteral(QINGHE_PROGRAM), {u"--version"_s});
        // Waits up to 60 seconds for the program to exit.
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
        // The output must be exactly the program name, a space, the version and one newline.
        QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()),
                 u"qinghe-receipts "_s + QStringLiteral(QINGHE_PROJECT_VERSION) + u"\n"_s);
    }

    void englishLanguageFileTranslatesTheMainWindow()
    {
        TempDataDir data;
        // The setting is written before the main window is built, so the window starts in English.
        QVERIFY(IniHelper::WriteIniString(u"Main"_s, u"CurrentLanguage"_s, u"English"_s));
        TfrmMain main;
        QStringList tops;
        for (QAction *a : main.menuBar()->actions())
            tops << a->text();
        QCOMPARE(tops, (QStringList{u"System"_s, u"Master Data"_s, u"Templates"_s, u"Print Settings"_s,
                                    u"Verify Receipt"_s, u"Statistics"_s, u"Skin"_s, u"Language"_s, u"Help"_s}));
        QCOMPARE(main.windowTitle(), u"Qinghe Receipts"_s);
        // the language menu keeps each language's own name
        QStringList languages;
        for (QAction *a : main.mniLanguage->actions())
            languages << a->text();
        QCOMPARE(languages, (QStringList{u"English"_s, u"简体中文"_s}));
        // The About window is found without being opened, and its texts are already in English
        // too.
        auto *about = qobject_cast<TfrmAbout *>(main.windowNamed(u"TfrmAbout"_s));
        QVERIFY(about);
        QCOMPARE(about->windowTitle(), u"About"_s);
        QCOMPARE(about->btnClose->text(), u"Close"_s);
    }
};

QINGHE_TEST_CLASS(TestAbout)
#include "tst_About.moc"
