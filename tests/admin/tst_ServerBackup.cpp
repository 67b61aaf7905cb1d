/*
 * Exercises server backups end to end with the real pg_dump and pg_restore against the PostgreSQL
 * test cluster. Receipts are saved through ReceiptStore. ServerBackup::Dump writes a custom-format
 * dump into the backup folder, and ServerBackup::Restore loads a dump back after first writing a
 * safety dump of the current data. The tests compare the stored receipt numbers and the audit
 * trail before and after. The other cases check that bad files, a cancelled dump and another
 * connection's open transaction leave the data and the folder as they were.
 */
#include "admin/DatabaseBackup.h"
#include "admin/ServerBackup.h"
#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "db/ServerLogin.h"
#include "receipts/ReceiptStore.h"
#include "settings/Settings.h"
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

void saveReceipt(const QString &number)
{
    // Every receipt shares one fixed timestamp and a single line, so only the number tells them
    // apart. A failed save is recorded by QVERIFY2, which returns from this helper only, not from
    // the calling test.
    const Receipt r = MakeReceipt(number, QDateTime(QDate(2026, 12, 12), QTime(10, 0)), u"S1"_s, u"张三"_s,
                                  {Line(u"C1"_s, u"数学"_s, 2, 100, u"课时"_s)});
    const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(r);
    QVERIFY2(o, qPrintable(o.error));
}

QStringList storedNumbers()
{
    // Sorted receipt numbers, which the tests compare to tell which saves a restore kept.
    return textColumn(u"select ReceiptNO from tb_ReceiptMain order by ReceiptNO"_s);
}

// pg_dump of the server the settings name, as a school's own script might make it.
bool pgDump(const QStringList &options, const QString &file)
{
    // Runs pg_dump outside ServerBackup, with the extra options first and the connection taken
    // from the settings the program uses. --no-password keeps it from waiting on a prompt. It
    // counts as a success only when it finishes within 60 seconds, exits normally and returns code
    // 0.
    QProcess p;
    p.setProcessEnvironment(ServerLogin::ClientEnvironment());
    p.start(ServerBackup::ClientProgram(u"pg_dump"_s),
            options
                + QStringList{u"--no-password"_s, u"-h"_s, Settings::ServerHost.read(), u"-p"_s,
                              QString::number(Settings::ServerPort.read()), u"-U"_s, Settings::ServerUserID.read(),
                              u"-d"_s, Settings::ServerDatabase.read(), u"-f"_s, file});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

// The server kind's backups: pg_dump -Fc into the backup folder and pg_restore back, with the real
// client programs against the test cluster.
class TestServerBackup : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before every test, so each test is skipped rather than failed when the cluster or
        // either client program is missing.
        if (!onServer())
            QSKIP("runs against the PostgreSQL test cluster (ctest -L server)");
        if (ServerBackup::ClientProgram(u"pg_dump"_s).isEmpty()
            || ServerBackup::ClientProgram(u"pg_restore"_s).isEmpty())
            QSKIP("pg_dump and pg_restore (postgresql-client) are not installed");
    }

    void dumpThenRestoreBringsTheDataBack()
    {
        TempDataDir data;
        QVERIFY(data.isValid());
        const QString folder = data.filePath(u"backups"_s);
        QVERIFY(DatabaseBackup::SetBackupDir(folder));
        UseNumbering(u"A"_s, u"001"_s);
        saveReceipt(u"A001"_s);
        saveReceipt(u"A002"_s);

        // The progress callback counts its calls and keeps the last total it was given; returning
        // true lets the dump go on.
        int calls = 0;
        int lastTotal = -1;
        const QDateTime when(QDate(2026, 12, 12), QTime(18, 0, 5));
        const ServerBackup::Outcome dump = ServerBackup::Dump(folder, when, [&](int, int total) {
            ++calls;
            lastTotal = total;
            return true;
        });
        QVERIFY2(dump.ok, qPrintable(dump.error));
        // The file name is built from the timestamp passed in: Server_, then year, month and day
        // joined by underscores, then hours-minutes-seconds.
        QCOMPARE(dump.file, QDir(folder).filePath(u"Server_2026_12_12_18-00-05.dump"_s));
        QVERIFY(calls > 0);
        QVERIFY(lastTotal > 0);
        // A dump of the whole database must not be readable by group or others.
        QVERIFY(!(QFile::permissions(dump.file) & (QFile::ReadGroup | QFile::ReadOther)));
        QCOMPARE(ServerBackup::CheckDump(dump.file), QString());
        // nothing half-written stays behind
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(dump.file).fileName()});

        // A003 is saved after the dump, so a restore that works must drop it.
        saveReceipt(u"A003"_s);
        const ServerBackup::Outcome restored = ServerBackup::Restore(dump.file);
        QVERIFY2(restored.ok, qPrintable(restored.error));
        QCOMPARE(storedNumbers(), (QStringList{u"A001"_s, u"A002"_s}));
        // the restore leaves its 还原 row, naming the dump, on the restored trail, which verifies
        const QStringList last =
            textColumn(u"select Action || '|' || Detail from tb_AuditLog order by ID desc limit 1"_s);
        QCOMPARE(last.size(), 1);
        QVERIFY2(last.first().startsWith(u"还原|从备份文件“"_s)
                     && last.first().contains(QFileInfo(dump.file).fileName()),
                 qPrintable(last.first()));
        // A zero trailBadId with an empty auditError means the restored trail checked out.
        // AuditTrail::Check then confirms this on the live connection, inside a block so the
        // handle is released before the test goes on.
        QCOMPARE(restored.trailBadId, 0);
        QVERIFY2(restored.auditError.isEmpty(), qPrintable(restored.auditError));
        {
            QSqlDatabase db = ADOHelper::database();
            const AuditTrail::CheckResult trail = AuditTrail::Check(db);
            QVERIFY2(trail.whole(), qPrintable(trail.why + trail.error));
        }
        // the data as they were before stay restorable
        QVERIFY2(QFileInfo(restored.file).fileName().endsWith(u"_还原前.dump"_s), qPrintable(restored.file));
        // Restoring the safety dump made just before the first restore brings A003 back as well.
        QVERIFY(ServerBackup::Restore(restored.file).ok);
        QCOMPARE(storedNumbers(), (QStringList{u"A001"_s, u"A002"_s, u"A003"_s}));
        // and the program goes on saving on the restored data
        saveReceipt(u"A004"_s);
    }

    void restoreRefusesWhatIsNotOurs_data()
    {
        // Each row names a kind of chosen file and part of the refusal text the restore must give.
        // The missing row writes nothing, so its path does not exist.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("told");
        QTest::newRow("text file") << u"text"_s << u"它不是 pg_dump 的备份文件"_s;
        QTest::newRow("dump of one table") << u"one table"_s << u"缺少数据表"_s;
        QTest::newRow("link to a device") << u"device"_s << u"不是普通文件"_s;
        QTest::newRow("missing") << u"missing"_s << u"不存在"_s;
    }

    void restoreRefusesWhatIsNotOurs()
    {
        QFETCH(QString, kind);
        QFETCH(QString, told);
        TempDataDir data;
        QVERIFY(data.isValid());
        QVERIFY(DatabaseBackup::SetBackupDir(data.filePath(u"backups"_s)));
        UseNumbering(u"A"_s, u"001"_s);
        saveReceipt(u"A001"_s);
        const QString file = data.filePath(u"chosen.dump"_s);
        if (kind == u"text"_s) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a dump\n");
        } else if (kind == u"one table"_s) {
            // A real custom-format dump that holds only tb_user, so it is a pg_dump file but lacks
            // the program's other tables.
            QVERIFY(pgDump({u"-Fc"_s, u"-t"_s, u"tb_user"_s}, file));
        } else if (kind == u"device"_s) {
            // A symlink to /dev/zero, which is not a regular file.
            QVERIFY(QFile::link(u"/dev/zero"_s, file));
        }
        const ServerBackup::Outcome o = ServerBackup::Restore(file);
        QVERIFY(!o.ok);
        QVERIFY2(o.error.contains(told), qPrintable(o.error));
        // refused before anything happened: no safety dump, the data as they were
        QVERIFY(!QDir(data.filePath(u"backups"_s)).exists());
        QCOMPARE(storedNumbers(), QStringList{u"A001"_s});
    }

    void cancelledDumpLeavesNothing()
    {
        TempDataDir data;
        QVERIFY(data.isValid());
        const QString folder = data.filePath(u"backups"_s);
        // Returning false from the progress callback cancels the dump. The outcome must report
        // cancelled, and the folder must hold no file, hidden files included.
        const ServerBackup::Outcome o =
            ServerBackup::Dump(folder, QDateTime::currentDateTime(), [](int, int) { return false; });
        QVERIFY(!o.ok);
        QVERIFY(o.cancelled);
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // Another desk in the middle of a save holds its tables: the restore gives up after its wait
    // and changes nothing.
    void restoreWhileAnotherDeskWorksChangesNothing()
    {
        TempDataDir data;
        QVERIFY(data.isValid());
        const QString folder = data.filePath(u"backups"_s);
        QVERIFY(DatabaseBackup::SetBackupDir(folder));
        UseNumbering(u"A"_s, u"001"_s);
        saveReceipt(u"A001"_s);
        const ServerBackup::Outcome dump = ServerBackup::Dump(folder, QDateTime(QDate(2026, 1, 1), QTime(1, 0)));
        QVERIFY2(dump.ok, qPrintable(dump.error));
        saveReceipt(u"A002"_s);

        // Closes and removes the second connection however the test ends, even when a failing
        // QVERIFY returns early. The inner block drops the local handle before removeDatabase,
        // which Qt expects to run with no handle still alive.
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
        QVERIFY(ADOHelper::OpenServerConnection(u"otherDesk"_s, 5));
        QSqlDatabase other = QSqlDatabase::database(u"otherDesk"_s, false);
        // Inside an open transaction, the select takes a PostgreSQL lock on tb_ReceiptMain that is
        // held until the transaction ends, as a desk in the middle of a save would hold it.
        QVERIFY(other.transaction());
        QSqlQuery hold(other);
        QVERIFY(hold.exec(u"select count(*) from tb_ReceiptMain"_s));

        const ServerBackup::Outcome o = ServerBackup::Restore(dump.file);
        QVERIFY(!o.ok);
        QVERIFY2(o.error.contains(u"其他前台正在使用数据库"_s), qPrintable(o.error));
        // The query is released before the rollback. Finding both A001 and A002 afterwards shows
        // the refused restore changed nothing.
        hold = QSqlQuery();
        QVERIFY(other.rollback());
        QCOMPARE(storedNumbers(), (QStringList{u"A001"_s, u"A002"_s}));
    }
};

QINGHE_TEST_CLASS(TestServerBackup)
#include "tst_ServerBackup.moc"
