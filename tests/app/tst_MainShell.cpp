/*
 * Checks the main window's shell rather than its pages: menu captions and tags, the skin menu, the
 * remembered maximised state, the user in the toolbar, rights-based disabling, the calculator, the
 * backup on closing, and help. Each case runs in a TempDataDir, and TfrmMain is built only after
 * the settings it reads at construction are written. cleanup clears the application style sheet,
 * because a skin sets it process-wide and later cases compare against it. PATH and CurrentPower
 * are restored through qScopeGuard, so the restore still runs when a failing check returns early.
 */
#include "app/Calculator.h"
#include "app/Skins.h"
#include "app/ufrmHelp.h"
#include "app/ufrmMain.h"
#include "session/Session.h"
#include "settings/IniHelper.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

using namespace TestSupport;

namespace {
// Section name of every setting these cases read or write.
const QString Main = u"Main"_s;

// Finds an action by objectName anywhere below owner. The tests therefore rely on the object names
// the window gives its actions.
QAction *item(QWidget *owner, const char *name)
{
    return owner->findChild<QAction *>(QString::fromLatin1(name));
}
}  // namespace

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
        // The nine top-level captions, in menu bar order.
        QCOMPARE(tops, (QStringList{u"系统功能"_s, u"基础资料"_s, u"设计打印模板"_s, u"打印设置"_s, u"验证收据"_s,
                                    u"销售统计"_s, u"界面样式"_s, u"切换语言 Language"_s, u"帮助"_s}));
        // data() holds the item's tag, which is compared as an int.
        QCOMPARE(item(&main, "mniCashieer")->data().toInt(), 15);
        QCOMPARE(item(&main, "mniN9")->text(), u"上课地点"_s);
        QCOMPARE(main.mniSkin->menuAction()->data().toInt(), 99999);
        // every item opens its window, created once with the main window
        for (const char *name :
             {"mniUserMgr", "mniBackupDatabase", "mniRestoreDatabase", "mniTranslate", "mniReceiptNO", "mniStudent",
              "mniProduct", "mniRemark", "mniStatDelivery", "mniStatSale", "mniHelp", "mniVerifyReceipt"})
            QVERIFY2(item(&main, name)->isEnabled(), name);
        QVERIFY(main.mniPrintSetting->isEnabled());
        QVERIFY(main.mniTemplate->isEnabled());
        // Triggering the item must show the window that windowNamed returns. Its class name is
        // checked so that the right form type was created.
        item(&main, "mniStatSale")->trigger();
        QVERIFY(main.windowNamed(u"TfrmStatSale"_s)->isVisible());
        QCOMPARE(main.windowNamed(u"TfrmStatSale"_s)->metaObject()->className(), "TfrmStatSale");
    }

    void skinMenu()
    {
        TempDataDir data;
        TfrmMain main;
        // the default skin is checked and applied
        QVERIFY(main.mniActiveSkin->isChecked());
        QCOMPARE(qApp->styleSheet(), Skins::styleSheet(u"Notes Sport"_s));

        // After choosing Vista, exactly two skin-menu items are checked: the 美化界面 toggle and
        // Vista. The choice is stored under Skin and applied as the application style sheet.
        QAction *vista = item(&main, "mniSkinVista");
        vista->trigger();
        QStringList checked;
        for (QAction *a : main.mniSkin->actions())
            if (a->isChecked())
                checked << a->text();
        QCOMPARE(checked, (QStringList{u"美化界面"_s, u"Vista"_s}));
        QCOMPARE(IniHelper::ReadIniString(Main, u"Skin"_s, QString()), u"Vista"_s);
        QCOMPARE(qApp->styleSheet(), Skins::styleSheet(u"Vista"_s));
        QCOMPARE(Skins::internalName(u"Vista"_s), u"Vista (internal)"_s);

        // Unchecking the toggle removes the style sheet and stores ActiveSkin as 0.
        main.mniActiveSkin->trigger();
        QVERIFY(qApp->styleSheet().isEmpty());
        QCOMPARE(IniHelper::ReadIniString(Main, u"ActiveSkin"_s, QString()), u"0"_s);

        // ten distinct skins
        QCOMPARE(Skins::names().size(), 10);
        // Collecting the sheets in a set proves that the ten names give ten different, non-empty
        // sheets.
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
            // Each inner scope destroys its window, so the next window reads the stored state
            // fresh at construction.
            TfrmMain main;
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            main.showMaximized();
            // QTRY_COMPARE waits because the state change arrives through events; -5 is a default
            // that no stored value can equal. Minimising afterwards must keep the stored 1, so a
            // window closed while minimised still comes back maximised.
            QTRY_COMPARE(IniHelper::ReadIniInteger(Main, u"WindowState"_s, -5), 1);
            main.showMinimized();
            QCoreApplication::processEvents();
            QCOMPARE(IniHelper::ReadIniInteger(Main, u"WindowState"_s, -5), 1);
        }
        {
            TfrmMain main;
            // A window built after 1 was stored starts maximised even before show. showNormal
            // stores 0, so the last window starts unmaximised.
            QVERIFY(main.windowState() & Qt::WindowMaximized);
            main.show();
            main.showNormal();
            QTRY_COMPARE(IniHelper::ReadIniInteger(Main, u"WindowState"_s, -5), 0);
        }
        TfrmMain normal;
        QVERIFY(!(normal.windowState() & Qt::WindowMaximized));
    }

    void titleShowsTheUser()
    {
        TempDataDir data;
        CurrentRealName = u"王校长"_s;
        CurrentPower = u"管理员"_s;
        TfrmMain main;
        main.show();
        // The toolbar label puts CurrentRealName and CurrentPower into 当前用户：name [ power ].
        QCOMPARE(main.tlbrCurrentUser->text(), u"当前用户：王校长 [ 管理员 ]"_s);
        QCOMPARE(main.tlbrCalculator->text(), u"计算器"_s);
        QCOMPARE(main.tlbrCalculator->toolTip(), u"打开系统计算器"_s);
        QCOMPARE(main.centralWidget()->size(), QSize(TfrmMain::ClientWidth, TfrmMain::ClientHeight));
    }

    // What the signed-in user may not do is drawn disabled, with the reason as tooltip.
    void rightsDrawnDisabled_data()
    {
        QTest::addColumn<QString>("power");
        QTest::newRow("administrator") << RoleAdministrator();
        QTest::newRow("ordinary user") << RoleOrdinary();
    }
    void rightsDrawnDisabled()
    {
        QFETCH(QString, power);
        TempDataDir data;
        CurrentPower = power;
        // Puts the administrator role back even if a check fails and the slot returns early.
        auto restore = qScopeGuard([] { CurrentPower = RoleAdministrator(); });
        TfrmMain main;
        main.show();
        const bool administrator = power == RoleAdministrator();
        const std::pair<QString, QString> items[] = {
            {u"mniAuditLog"_s, u"只有管理员才能查看操作日志。"_s},
            {u"mniExportSigningKey"_s, u"只有管理员才能导出或导入签名密钥。"_s},
            {u"mniRestoreDatabase"_s, u"只有管理员才能还原数据。"_s},
            {u"mniImportSigningKey"_s, u"只有管理员才能导出或导入签名密钥。"_s},
            {u"mniReceiptNO"_s, u"只有管理员才能修改收据编号。"_s},
            {u"mniTemplate"_s, u"只有管理员才能修改模板。"_s},
            {u"mniPrintSetting"_s, u"只有管理员才能修改打印设置。"_s},
            {u"mniVoidReceipt"_s, u"只有管理员才能作废收据。"_s},
            {u"mniRefund"_s, u"只有管理员才能退费。"_s},
        };
        // Every listed item stays visible. For an administrator it is enabled with its own text as
        // tooltip; otherwise it is disabled with the refusal as tooltip.
        for (const auto &[name, refusal] : items) {
            QAction *item = main.findChild<QAction *>(name);
            QVERIFY2(item, qPrintable(name));
            QVERIFY(item->isVisible());
            QCOMPARE(item->isEnabled(), administrator);
            QCOMPARE(item->toolTip(), administrator ? item->text() : refusal);
        }
        // and greyed in the skin, not just unusable: the darkest text pixel of a disabled item is
        // lighter than that of an item anybody may use
        auto darkest = [&main](QAction *action) {
            // Grabs the action's rectangle in the open menu and returns the smallest
            // red+green+blue sum among its pixels. The sum runs from 0 for black to 765 for white;
            // for example, grey 128,128,128 gives 384.
            const QImage image = main.mniSystem->grab(main.mniSystem->actionGeometry(action)).toImage();
            int least = 255 * 3;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    least = std::min(least, c.red() + c.green() + c.blue());
                }
            return least;
        };
        // The menu must be popped up and exposed before grab can capture its items.
        main.mniSystem->popup(main.mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(main.mniSystem));
        const int open = darkest(item(&main, "mniBackupDatabase"));
        const int closed = darkest(item(&main, "mniAuditLog"));
        main.mniSystem->hide();
        // For an administrator both items are enabled, so their darkest pixels differ by under 30.
        // Otherwise the disabled audit-log item must be more than 60 lighter than the backup item,
        // which is not in the restricted list.
        QVERIFY2(administrator ? std::abs(closed - open) < 30 : closed > open + 60,
                 qPrintable(u"%1 %2"_s.arg(open).arg(closed)));

        const std::pair<QString, QString> buttons[] = {
            {u"btnVoidReceipt"_s, u"只有管理员才能作废收据。"_s},
            {u"btnRefund"_s, u"只有管理员才能退费。"_s},
        };
        for (const auto &[name, refusal] : buttons) {
            auto *button = main.findChild<QAbstractButton *>(name);
            QVERIFY2(button, qPrintable(name));
            QCOMPARE(button->isEnabled(), administrator);
            // Enabled buttons carry no tooltip, unlike enabled menu items, which repeat their
            // text.
            QCOMPARE(button->toolTip(), administrator ? QString() : refusal);
        }
    }

    void calculatorIsTheFirstInstalled()
    {
#ifdef Q_OS_WIN
        QCOMPARE(Calculator::program(), u"calc.exe"_s);
#else
        QTemporaryDir bin;
        // Writes a tiny shell script into bin with owner execute rights, so it counts as an
        // installed program.
        auto install = [&bin](const char *name) {
            QFile file(bin.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        };
        const QByteArray path = qgetenv("PATH");
        const auto restore = qScopeGuard([&path] { qputenv("PATH", path); });
        // PATH now names only the empty temporary folder. With no candidate, program() returns an
        // empty string; it then finds xcalc, and prefers kcalc once both exist, so a fixed
        // preference order decides, not install order.
        qputenv("PATH", QFile::encodeName(bin.path()));
        QCOMPARE(Calculator::program(), QString());
        install("xcalc");
        QCOMPARE(Calculator::program(), bin.filePath(u"xcalc"_s));
        install("kcalc");
        QCOMPARE(Calculator::program(), bin.filePath(u"kcalc"_s));
#endif
    }

    void calculatorEvaluates_data()
    {
        QTest::addColumn<QString>("expression");
        // Full-width digits and the ÷ × （ ） signs count as their ASCII forms, so １２÷４×（１＋１） is
        // 12/4*2 = 6. Results show up to ten decimals without trailing zeros. Division by zero, a
        // dangling operator or letters give no value.
        QTest::addColumn<QString>("result");  // empty: no value
        QTest::newRow("precedence") << u"1+2*3"_s << u"7"_s;
        QTest::newRow("parentheses") << u"(1+2)*3"_s << u"9"_s;
        QTest::newRow("minus, decimals") << u"-2.5*2 - 0.1"_s << u"-5.1"_s;
        QTest::newRow("keys' signs, full width") << u"１２÷４×（１＋１）"_s << u"6"_s;
        QTest::newRow("ten decimals") << u"1/3"_s << u"0.3333333333"_s;
        QTest::newRow("division by zero") << u"1/0"_s << QString();
        QTest::newRow("incomplete") << u"2+"_s << QString();
        QTest::newRow("letters") << u"2a"_s << QString();
    }

    void calculatorEvaluates()
    {
        QFETCH(QString, expression);
        QFETCH(QString, result);
        const std::optional<double> value = Calculator::Evaluate(expression);
        // An empty optional maps to the empty expected result.
        QCOMPARE(value ? Calculator::ResultText(*value) : QString(), result);
    }

    // With no desktop calculator installed, 计算器 opens the built-in one (once).
    void builtInCalculatorWithoutADesktopOne()
    {
        TempDataDir data;
        QTemporaryDir bin;
        const QByteArray path = qgetenv("PATH");
        const auto restore = qScopeGuard([&path] { qputenv("PATH", path); });
        // PATH names an empty folder, so no desktop calculator is found and the built-in one
        // opens. The second click must reuse that window, leaving one TfrmCalculator child.
        qputenv("PATH", QFile::encodeName(bin.path()));
        TfrmMain main;
        main.show();
        main.tlbrCalculator->click();
        main.tlbrCalculator->click();
        const QList<TfrmCalculator *> windows = main.findChildren<TfrmCalculator *>();
        QCOMPARE(windows.size(), 1);
        TfrmCalculator *calculator = windows.at(0);
        QVERIFY(calculator->isVisible());
        QTest::keyClicks(calculator->edtExpression, u"12.5*4+1"_s);
        // Return evaluates in place, 12.5*4+1 = 51, and keeps the window open; Escape then hides
        // it.
        QTest::keyClick(calculator->edtExpression, Qt::Key_Return);
        QCOMPARE(calculator->lblResult->text(), u"51"_s);
        QVERIFY(calculator->isVisible());
        QTest::keyClick(calculator->edtExpression, Qt::Key_Escape);
        QVERIFY(!calculator->isVisible());
    }

    void closingBacksTheDatabaseUp()
    {
        RecordingSink sink;
        TempDataDir data;
        const QString folder = data.filePath(u"backups"_s);
        IniHelper::WriteIniString(Main, u"DatabaseBackupPath"_s, folder);
        TfrmMain main;
        main.show();
        // close() must succeed with exactly one Data_*.bak file in the configured folder and no
        // message raised.
        QVERIFY(main.close());
        const QStringList files = QDir(folder).entryList({u"Data_*.bak"_s}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(sink.messages.isEmpty());
    }

    // The backup on closing runs beside the window, which shows that it waits for it.
    void closingShowsTheWaitForTheBackup()
    {
        RecordingSink sink;
        TempDataDir data;
        const QString folder = data.filePath(u"backups"_s);
        IniHelper::WriteIniString(Main, u"DatabaseBackupPath"_s, folder);
        TfrmMain main;
        main.show();
        QString shown;
        // This zero-delay timer can only fire while close() is still running if the window spins
        // the event loop while waiting for the backup. It records the progress dialog's label if
        // that dialog is visible then; otherwise shown stays empty.
        QTimer::singleShot(0, &main, [&] {
            if (auto *wait = main.findChild<QProgressDialog *>(u"frmBackupProgress"_s); wait && wait->isVisible())
                shown = wait->labelText();
        });
        QVERIFY(main.close());
        QVERIFY2(shown.startsWith(u"正在备份数据"_s), qPrintable(shown));
        QCOMPARE(QDir(folder).entryList({u"Data_*.bak"_s}, QDir::Files).size(), 1);
        QVERIFY(sink.messages.isEmpty());
    }

    void helpAndBackupFolder()
    {
        RecordingSink sink;
        TempDataDir data;
        IniHelper::WriteIniString(Main, u"DatabaseBackupPath"_s, data.filePath(u"no-such-folder"_s));
        TfrmMain main;
        main.show();
        // The folder named in the settings does not exist, so opening it reports 尚未备份，目录不存在！.
        item(&main, "mniOpenBackupFolder")->trigger();
        QCOMPARE(sink.lastText(), u"尚未备份，目录不存在！"_s);

        item(&main, "mniHelp")->trigger();
        auto *help = static_cast<TfrmHelp *>(main.windowNamed(u"TfrmHelp"_s));
        QVERIFY(help->isVisible());
        QCOMPARE(help->windowTitle(), u"使用说明"_s);
        // HelpText uses \r\n line breaks; splitting on them gives 17 pieces.
        QCOMPARE(TfrmHelp::HelpText().split(u"\r\n"_s).size(), 17);
        QVERIFY(TfrmHelp::HelpText().contains(u"   （3）可以添加、修改、删除收据 \r\n"_s));
        QVERIFY(TfrmHelp::HelpText().contains(u"F2 或 Ctrl+S：新增"_s));
        // the keyboard road of a receipt
        QVERIFY(TfrmHelp::HelpText().contains(u"4、只用键盘开一张收据"_s));
        QVERIFY(TfrmHelp::HelpText().contains(u"F3：从任何地方回到学生姓名"_s));
        QTest::keyClick(help, Qt::Key_Escape);
        QVERIFY(!help->isVisible());
        // The same help window found earlier is shown again, and a click on its lblMsg hides it
        // just as Escape did.
        item(&main, "mniHelp")->trigger();
        QTest::mouseClick(help->lblMsg, Qt::LeftButton);
        QVERIFY(!help->isVisible());
    }
};

QINGHE_TEST_CLASS(TestMainShell)
#include "tst_MainShell.moc"
