#include "app/ufrmMain.h"
#include "db/ADOHelper.h"
#include "db/ServerWatch.h"
#include "receipts/ReceiptStore.h"
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace TestSupport;

namespace {

// pg_cluster.sh pause / resume: the test cluster goes away (its data kept) and comes back.
bool cluster(const QString &action, QString *output)
{
    const QString dir = QFileInfo(qEnvironmentVariable("QINGHE_PG_CONNECTION")).absolutePath();
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral(QINGHE_PG_CLUSTER_SCRIPT), {action, dir});
    const bool done = script.waitForFinished(90000);
    *output = QString::fromLocal8Bit(script.readAll());
    return done && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

Receipt receiptNumbered(const QString &number)
{
    return MakeReceipt(number, ReceiptDateFromText(u"2026-12-12 10:00:00"_s), u"S01"_s, u"张三"_s,
                       {Line(u"C1"_s, u"数学"_s, 2, 100, u"课时"_s)});
}

// libpq's and the server's own words, which a front desk is never shown.
bool soundsRaw(const QString &text)
{
    for (const char *raw : {"FATAL", "Connection refused", "could not", "server closed", "QPSQL", "57P01", "08006"})
        if (text.contains(QLatin1String(raw)))
            return true;
    return false;
}

}  // namespace

// The main window on a database server says in its status bar when the server cannot be reached
// and when it is back, found out by a check of its own thread; what fails meanwhile says so plainly.
class TestServerStatus : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!onServer())
            QSKIP("runs against the PostgreSQL test cluster (ctest -L server)");
    }

    void statusBarFollowsTheServer()
    {
        TempDataDir data;
        QVERIFY(data.isValid());
        UseNumbering(u"A"_s, u"001"_s);
        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QLabel *state = main.findChild<QLabel *>(u"lblServerState"_s);
        QVERIFY(state);
        QVERIFY(main.statusBar()->isVisible());
        QVERIFY(main.serverWatch->isWatching());
        QTRY_VERIFY2(state->text().contains(u"已连接"_s), qPrintable(state->text()));
        const ReceiptStore::Outcome first = ReceiptStore::SaveNewReceipt(receiptNumbered(u"A001"_s));
        QVERIFY2(first, qPrintable(first.error));

        QString output;
        const auto resumeAnyway = qScopeGuard([] {
            QString ignored;
            cluster(u"resume"_s, &ignored);
        });
        QVERIFY2(cluster(u"pause"_s, &output), qPrintable(output));
        main.serverWatch->checkNow();
        QTRY_VERIFY_WITH_TIMEOUT(state->text().contains(u"连接不上数据库服务器"_s), 20000);
        QVERIFY(!main.serverWatch->reachable());
        // a picture of the window for whoever checks by eye (QINGHE_SHOT_DIR names the folder)
        const QString shots = qEnvironmentVariable("QINGHE_SHOT_DIR");
        if (!shots.isEmpty())
            main.grab().save(shots + u"/status-bar-server-away.png"_s);
        QVERIFY2(!soundsRaw(state->text()) && !soundsRaw(state->toolTip()), qPrintable(state->toolTip()));

        // a save meanwhile is refused in a sentence, and nothing half-written remains after
        const ReceiptStore::Outcome whileAway = ReceiptStore::SaveNewReceipt(receiptNumbered(u"A002"_s));
        QVERIFY(!whileAway);
        QVERIFY2(whileAway.error.contains(u"数据库服务器"_s), qPrintable(whileAway.error));
        QVERIFY2(!soundsRaw(whileAway.error), qPrintable(whileAway.error));
        // and so is a list read meanwhile
        {
            RecordingSink sink;
            QVERIFY(ADOHelper::GetStringList(u"select ReceiptNO from tb_ReceiptMain"_s).isEmpty());
            for (const MessageSink::Message &m : sink.messages)
                QVERIFY2(!soundsRaw(m.text) && !m.text.contains(u"函数名"_s), qPrintable(m.text));
        }

        QVERIFY2(cluster(u"resume"_s, &output), qPrintable(output));
        // back by itself, without a click
        QTRY_VERIFY_WITH_TIMEOUT(state->text().contains(u"已重新连接"_s), 30000);
        QVERIFY(main.serverWatch->reachable());
        if (!shots.isEmpty())
            main.grab().save(shots + u"/status-bar-server-back.png"_s);
        const ReceiptStore::Outcome again = ReceiptStore::SaveNewReceipt(receiptNumbered(u"A002"_s));
        QVERIFY2(again, qPrintable(again.error));
        QCOMPARE(textColumn(u"select ReceiptNO from tb_ReceiptMain order by ReceiptNO"_s),
                 (QStringList{u"A001"_s, u"A002"_s}));
        main.serverWatch->stop();
    }
};

QINGHE_TEST_CLASS(TestServerStatus)
#include "tst_ServerStatus.moc"
