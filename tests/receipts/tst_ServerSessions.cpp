/*
 * Checks ReceiptStore against the PostgreSQL test cluster when a second connection holds rows or
 * the server restarts between saves. Each test is skipped off the server, starts from a fresh
 * TempDataDir and numbering series, and the lock tests open a second connection, "otherDesk", that
 * takes rows inside an open transaction. A save in the locked series must then fail quickly with
 * LockedMessage and write nothing, while a save in another series goes through. A scope guard
 * rolls back and removes that connection however the test ends. The restart test runs the cluster
 * script between saves and expects both a later save and a later read to succeed.
 */
#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "receipts/ReceiptStore.h"
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace TestSupport;

namespace {

// Builds receipt `number` for student S01, dated 2026-12-12 10:00, with one line of 2 × 100. Every
// call differs only by number, so the same content can be saved under different numbers.
Receipt receiptNumbered(const QString &number)
{
    return MakeReceipt(number, ReceiptDateFromText(u"2026-12-12 10:00:00"_s), u"S01"_s, u"张三"_s,
                       {Line(u"C1"_s, u"数学"_s, 2, 100, u"课时"_s)});
}

// Restarts the test cluster (its data kept), as a school server restarted at lunch.
bool restartCluster(QString *output)
{
    // The script is given the directory that holds the path named in QINGHE_PG_CONNECTION.
    const QString dir = QFileInfo(qEnvironmentVariable("QINGHE_PG_CONNECTION")).absolutePath();
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral(QINGHE_PG_CLUSTER_SCRIPT), {u"restart"_s, dir});
    // The wait is capped at 90 seconds. On a timeout `done` is false, and whatever the script
    // printed is still collected for the failure message.
    const bool done = script.waitForFinished(90000);
    *output = QString::fromLocal8Bit(script.readAll());
    // Success needs all three conditions: finishing in time, a normal exit and exit code 0. A
    // crash or a non-zero code both count as failure.
    return done && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

}  // namespace

// What a desk meets on a school's server: a row another desk holds, a server restarted between
// two saves. Server only.
class TestServerSessions : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // init runs before each test function, so every test in this class is skipped when not on
        // the server.
        if (!onServer())
            QSKIP("runs against the PostgreSQL test cluster (ctest -L server)");
    }

    void saveIsRefusedWhileAnotherDeskHoldsTheCounter()
    {
        TempDataDir data;
        UseNumbering(u"A"_s, u"001"_s);
        QVERIFY(
            ReceiptStore::NextFreeReceiptNO(QDate(2026, 12, 12)).ok());  // the editor's proposal makes the counter row
        // the other desk lets go whatever happens here, before the test database is emptied
        const auto letGo = qScopeGuard([] {
            {
                // The inner block destroys this handle before removeDatabase runs; Qt's
                // removeDatabase expects no QSqlDatabase copy of the connection to be alive.
                // Passing false does not open a connection that was never opened.
                QSqlDatabase other = QSqlDatabase::database(u"otherDesk"_s, false);
                if (other.isOpen()) {
                    other.rollback();
                    other.close();
                }
            }
            QSqlDatabase::removeDatabase(u"otherDesk"_s);
        });
        {
            // A failure here reports ADOHelper::connectionError() in the test output.
            QVERIFY2(ADOHelper::OpenServerConnection(u"otherDesk"_s, 5), qPrintable(ADOHelper::connectionError()));
            QSqlDatabase other = QSqlDatabase::database(u"otherDesk"_s, false);
            QVERIFY(other.transaction());
            QSqlQuery hold(other);
            // `for update` locks the A counter row inside otherDesk's transaction until that
            // transaction rolls back. SaveNewReceipt needs the same row to number A001.
            QVERIFY(hold.exec(u"select Counter from tb_ReceiptCounter where Prefix = 'A' for update"_s));
            QVERIFY(hold.next());

            QElapsedTimer waited;
            waited.start();
            // The save runs on the default connection while the row is still held by otherDesk.
            const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(receiptNumbered(u"A001"_s));
            QVERIFY(!o);
            QCOMPARE(o.error, ReceiptStore::LockedMessage());
            // The 30-second bound holds only if the save gives up while the lock is still held.
            // Waiting for the lock would hang until the rollback below, which comes after this
            // line.
            QVERIFY2(waited.elapsed() < 30000, "the save must not wait until the other desk lets go");
            // A refused save leaves neither the receipt nor a student row behind.
            QVERIFY(textColumn(u"select ReceiptNO from tb_ReceiptMain"_s).isEmpty());
            QVERIFY(textColumn(u"select StudentNO from tb_Student"_s).isEmpty());

            // The query is released before the rollback, so nothing still refers to the
            // transaction being ended.
            hold = QSqlQuery();
            QVERIFY(other.rollback());
        }
        // once the other desk is done, the same save goes through
        const ReceiptStore::Outcome again = ReceiptStore::SaveNewReceipt(receiptNumbered(u"A001"_s));
        QVERIFY2(again, qPrintable(again.error));
    }

    // A desk holding its save open at the end (the counter of its series, its audit chain, or
    // only the chain, as a print does) keeps the desks of its own series waiting, and no others:
    // a save in another series goes through at once.
    void saveInAnotherSeriesDoesNotWait_data()
    {
        // When true, the row locks the A counter row and appends an audit row. When false, it only
        // appends the audit row.
        QTest::addColumn<bool>("holdCounter");
        QTest::newRow("counter and chain") << true;
        QTest::newRow("chain only") << false;
    }
    void saveInAnotherSeriesDoesNotWait()
    {
        QFETCH(bool, holdCounter);
        TempDataDir data;
        UseNumbering(u"A"_s, u"001"_s);
        QVERIFY(ReceiptStore::NextFreeReceiptNO(QDate(2026, 12, 12)).ok());
        const auto letGo = qScopeGuard([] {
            {
                QSqlDatabase other = QSqlDatabase::database(u"otherDesk"_s, false);
                if (other.isOpen()) {
                    other.rollback();
                    other.close();
                }
            }
            QSqlDatabase::removeDatabase(u"otherDesk"_s);
        });
        {
            QVERIFY2(ADOHelper::OpenServerConnection(u"otherDesk"_s, 5), qPrintable(ADOHelper::connectionError()));
            QSqlDatabase other = QSqlDatabase::database(u"otherDesk"_s, false);
            QVERIFY(other.transaction());
            QSqlQuery hold(other);
            if (holdCounter) {
                QVERIFY(hold.exec(u"select Counter from tb_ReceiptCounter where Prefix = 'A' for update"_s));
                QVERIFY(hold.next());
            }
            QString error;
            // Appends a print audit row for A000 on otherDesk inside its open transaction, which
            // holds series A's audit chain until the rollback.
            QVERIFY2(AuditTrail::Append(other, u"other"_s, AuditTrail::ActionPrint(), u"A000"_s, {}, &error),
                     qPrintable(error));

            // Series B has its own counter and chain, so neither of the held rows stands in its
            // way.
            UseNumbering(u"B"_s, u"001"_s);
            const ReceiptStore::Outcome b = ReceiptStore::SaveNewReceipt(receiptNumbered(u"B001"_s));
            QVERIFY2(b, qPrintable(b.error));
            QCOMPARE(b.receiptNO, u"B001"_s);

            UseNumbering(u"A"_s, u"001"_s);
            const ReceiptStore::Outcome a = ReceiptStore::SaveNewReceipt(receiptNumbered(u"A001"_s));
            // The save is refused in both data rows, so holding only the chain is enough to block
            // a save in series A.
            QVERIFY(!a);
            QCOMPARE(a.error, ReceiptStore::LockedMessage());
            QCOMPARE(textColumn(u"select ReceiptNO from tb_ReceiptMain"_s), QStringList{u"B001"_s});
            hold = QSqlQuery();
            // The rollback also discards the A000 audit row, which is why only the two saved
            // receipts are counted below.
            QVERIFY(other.rollback());
        }
        const ReceiptStore::Outcome again = ReceiptStore::SaveNewReceipt(receiptNumbered(u"A001"_s));
        QVERIFY2(again, qPrintable(again.error));
        QCOMPARE(textColumn(u"select ReceiptNO from tb_ReceiptMain order by ReceiptNO"_s),
                 (QStringList{u"A001"_s, u"B001"_s}));
        QSqlDatabase db = ADOHelper::database();
        const AuditTrail::CheckResult check = AuditTrail::Check(db);
        QVERIFY(check.whole());
        QCOMPARE(check.chains, 2);
        // Two chains, one for series A and one for series B, with one row each for the two saves.
        QCOMPARE(check.rows, 2);
    }

    void saveAfterTheServerRestartedGoesThrough()
    {
        TempDataDir data;
        UseNumbering(u"A"_s, u"001"_s);
        // This first save opens the process's connection, which the restart then breaks.
        const ReceiptStore::Outcome first = ReceiptStore::SaveNewReceipt(receiptNumbered(u"A001"_s));
        QVERIFY2(first, qPrintable(first.error));

        QString output;
        QVERIFY2(restartCluster(&output), qPrintable(output));
        qInfo("server restarted between two saves of this process");

        // The second save must succeed on a connection opened again after the restart.
        const ReceiptStore::Outcome second = ReceiptStore::SaveNewReceipt(receiptNumbered(u"A002"_s));
        QVERIFY2(second, qPrintable(second.error));
        qInfo("second save after the restart: %s", qPrintable(second.receiptNO));
        QCOMPARE(textColumn(u"select ReceiptNO from tb_ReceiptMain order by ReceiptNO"_s),
                 (QStringList{u"A001"_s, u"A002"_s}));

        // a read on a connection the restart broke: answered on a new one
        QVERIFY(restartCluster(&output));
        // After a second restart, a read, not only a save, must be answered on a new connection.
        QVERIFY(ReceiptStore::ReceiptExists(u"A002"_s));
    }
};

QINGHE_TEST_CLASS(TestServerSessions)
#include "tst_ServerSessions.moc"
