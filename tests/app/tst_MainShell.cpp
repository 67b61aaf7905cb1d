#include "app/Calculator.h"
#include "app/Skins.h"
#include "app/ufrmHelp.h"
#include "app/ufrmMain.h"
#include "helpers/IniHelper.h"
#include "session/Session.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace TestSupport;

namespace {
const QString Main = QStringLiteral("Main");

QAction *item(QWidget *owner, const char *name)
{
    return owner->findChild<QAction *>(QString::fromLatin1(name));
}
} // namespace

class TestMainShell : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { qApp->setStyleSheet(QString()); }

    void menusCarryTagsAndCaptions()
    {
        TempDataDir data;
        TfrmMain main;
        QStringList tops;
        for (QAction *a : main.menuBar()->actions())
            tops << a->text();
        QCOMPARE(tops, (QStringList{QStringLiteral("系统功能"), QStringLiteral("基础资料"), QStringLiteral("设计打印模板"),
                                    QStringLiteral("打印设置"), QStringLiteral("销售统计"), QStringLiteral("界面样式"),
                                    QStringLiteral("切换语言"), QStringLiteral("帮助")}));
        QCOMPARE(item(&main, "mniCashieer")->data().toInt(), 15);
        QCOMPARE(item(&main, "mniN9")->text(), QStringLiteral("上课地点"));
        QCOMPARE(main.mniSkin->menuAction()->data().toInt(), 99999);
        // every item opens its window, created once with the main window
        for (const char *name : {"mniUserMgr", "mniBackupDatabase", "mniRestoreDatabase", "mniTranslate", "mniReceiptNO",
                                 "mniStudent", "mniProduct", "mniRemark", "mniStatDelivery", "mniStatSale", "mniHelp"})
            QVERIFY2(item(&main, name)->isEnabled(), name);
        QVERIFY(main.mniPrintSetting->isEnabled());
        QVERIFY(main.mniTemplate->isEnabled());
        item(&main, "mniStatSale")->trigger();
        QVERIFY(main.windowNamed(QStringLiteral("TfrmStatSale"))->isVisible());
        QCOMPARE(main.windowNamed(QStringLiteral("TfrmStatSale"))->metaObject()->className(), "TfrmStatSale");
    }

    void skinMenu()
    {
        TempDataDir data;
        TfrmMain main;
        // the default skin is checked and applied
        QVERIFY(main.mniActiveSkin->isChecked());
        QCOMPARE(qApp->styleSheet(), Skins::styleSheet(QStringLiteral("Notes Sport")));

        QAction *vista = item(&main, "mniSkinVista");
        vista->trigger();
        QStringList checked;
        for (QAction *a : main.mniSkin->actions())
            if (a->isChecked())
                checked << a->text();
        QCOMPARE(checked, (QStringList{QStringLiteral("美化界面"), QStringLiteral("Vista")}));
        QCOMPARE(IniHelper::ReadIniString(Main, QStringLiteral("Skin"), QString()), QStringLiteral("Vista"));
        QCOMPARE(qApp->styleSheet(), Skins::styleSheet(QStringLiteral("Vista")));
        QCOMPARE(Skins::internalName(QStringLiteral("Vista")), QStringLiteral("Vista (internal)"));

        main.mniActiveSkin->trigger();
        QVERIFY(qApp->styleSheet().isEmpty());
        QCOMPARE(IniHelper::ReadIniString(Main, QStringLiteral("ActiveSkin"), QString()), QStringLiteral("0"));

        // ten distinct skins
        QCOMPARE(Skins::names().size(), 10);
        QSet<QString> sheets;
        for (const QString &name : Skins::names())
            sheets.insert(Skins::styleSheet(name));
        QCOMPARE(sheets.size(), 10);
        QVERIFY(!sheets.contains(QString()));
    }

    void windowStateIsRemembered()
    {
        TempDataDir data;
        {
            TfrmMain main;
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            main.showMaximized();
            QTRY_COMPARE(IniHelper::ReadIniInteger(Main, QStringLiteral("WindowState"), -5), 1);
            main.showMinimized();
            QCoreApplication::processEvents();
            QCOMPARE(IniHelper::ReadIniInteger(Main, QStringLiteral("WindowState"), -5), 1);
        }
        {
            TfrmMain main;
            QVERIFY(main.windowState() & Qt::WindowMaximized);
            main.show();
            main.showNormal();
            QTRY_COMPARE(IniHelper::ReadIniInteger(Main, QStringLiteral("WindowState"), -5), 0);
        }
        TfrmMain normal;
        QVERIFY(!(normal.windowState() & Qt::WindowMaximized));
    }

    void titleShowsTheUser()
    {
        TempDataDir data;
        CurrentRealName = QStringLiteral("王校长");
        CurrentPower = QStringLiteral("管理员");
        TfrmMain main;
        main.show();
        QCOMPARE(main.tlbrCurrentUser->text(), QStringLiteral("当前用户：王校长 [ 管理员 ]"));
        QCOMPARE(main.tlbrCalculator->text(), QStringLiteral("计算器"));
        QCOMPARE(main.tlbrCalculator->toolTip(), QStringLiteral("打开系统计算器"));
        QCOMPARE(main.centralWidget()->size(), QSize(TfrmMain::ClientWidth, TfrmMain::ClientHeight));
    }

    void calculatorIsTheFirstInstalled()
    {
#ifdef Q_OS_WIN
        QCOMPARE(Calculator::program(), QStringLiteral("calc.exe"));
#else
        QTemporaryDir bin;
        auto install = [&bin](const char *name) {
            QFile file(bin.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        };
        const QByteArray path = qgetenv("PATH");
        const auto restore = qScopeGuard([&path] { qputenv("PATH", path); });
        qputenv("PATH", QFile::encodeName(bin.path()));
        QCOMPARE(Calculator::program(), QString());
        install("xcalc");
        QCOMPARE(Calculator::program(), bin.filePath(QStringLiteral("xcalc")));
        install("kcalc");
        QCOMPARE(Calculator::program(), bin.filePath(QStringLiteral("kcalc")));
#endif
    }

    void closingBacksTheDatabaseUp()
    {
        RecordingSink sink;
        TempDataDir data;
        const QString folder = data.filePath(QStringLiteral("backups"));
        IniHelper::WriteIniString(Main, QStringLiteral("DatabaseBackupPath"), folder);
        TfrmMain main;
        main.show();
        QVERIFY(main.close());
        const QStringList files = QDir(folder).entryList({QStringLiteral("Data_*.bak")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(sink.messages.isEmpty());
    }

    void helpAndBackupFolder()
    {
        RecordingSink sink;
        TempDataDir data;
        IniHelper::WriteIniString(Main, QStringLiteral("DatabaseBackupPath"), data.filePath(QStringLiteral("no-such-folder")));
        TfrmMain main;
        main.show();
        item(&main, "mniOpenBackupFolder")->trigger();
        QCOMPARE(sink.lastText(), QStringLiteral("尚未备份，目录不存在！"));

        item(&main, "mniHelp")->trigger();
        auto *help = static_cast<TfrmHelp *>(main.windowNamed(QStringLiteral("TfrmHelp")));
        QVERIFY(help->isVisible());
        QCOMPARE(help->windowTitle(), QStringLiteral("使用说明"));
        QCOMPARE(TfrmHelp::HelpText().split(QStringLiteral("\r\n")).size(), 11);
        QVERIFY(TfrmHelp::HelpText().contains(QStringLiteral("   （3）可以添加、修改、删除收据 \r\n")));
        QVERIFY(TfrmHelp::HelpText().contains(QStringLiteral("F2 或 Ctrl+S：新增")));
        QTest::keyClick(help, Qt::Key_Escape);
        QVERIFY(!help->isVisible());
        item(&main, "mniHelp")->trigger();
        QTest::mouseClick(help->lblMsg, Qt::LeftButton);
        QVERIFY(!help->isVisible());
    }
};

QINGHE_TEST_CLASS(TestMainShell)
#include "tst_MainShell.moc"
