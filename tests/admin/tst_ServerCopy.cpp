/*
 * Tests ServerCopy::CopyDataToServer, which moves the local database's data into the server
 * database and, on success, switches the DatabaseKind setting to postgresql. Local receipts are
 * stored with gaps in row numbers and student IDs, copied, and then read back from the server to
 * compare totals, prices, dates, the receipt counter and new IDs. The refusal cases check that a
 * non-empty server, or text the server cannot hold, leaves both the setting and the server
 * unchanged.
 */
#include "admin/DatabaseBackup.h"
#include "admin/DatabaseRestore.h"
#include "admin/ServerCopy.h"
#include "db/ADOHelper.h"
#include "receipts/ReceiptStore.h"
#include "settings/IniHelper.h"
#include "settings/Settings.h"
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

// Each receipt has two lines: three of the first at the given price and two of the second at 100,
// so its total is 3 × price + 200.
Receipt receipt(const QString &number, const QString &studentNO, double price)
{
    return MakeReceipt(number, QDateTime(QDate(2026, 12, 12), QTime(10, 0)), studentNO, u"张三"_s,
                       {Line(u"C1"_s, u"数学"_s, 3, price, u"课时"_s), Line(u"C2"_s, u"英语"_s, 2, 100, u"课时"_s)});
}

// The test's Data folder back on its local Data.db (the server settings stay).
void useLocalDatabase()
{
    // Closes the open connection before rewriting the kind, then reconnects and checks that the
    // program no longer sees the server.
    ADOHelper::closeDatabase();
    QVERIFY(Settings::DatabaseKind.write(u"access"_s));
    QVERIFY(ADOHelper::TryConnect(3, ADOHelper::access()));
    QVERIFY(!ADOHelper::isServer());
}

void storeLocalReceipts()
{
    UseNumbering(u"A"_s, u"001"_s);
    // The numbers come from NextFreeReceiptNO, giving A001 to A004 for students S1 to S4, with
    // prices of 19.99 + i.
    for (int i = 1; i <= 4; ++i) {
        const auto number = ReceiptStore::NextFreeReceiptNO(QDate(2026, 12, 12));
        QVERIFY(number.ok());
        const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(receipt(*number, u"S%1"_s.arg(i), 19.99 + i));
        QVERIFY2(o, qPrintable(o.error));
    }
    // a gap in the row numbers and in the students' IDs
    QVERIFY(ReceiptStore::DeleteReceipt(u"A002"_s));
    QVERIFY(ADOHelper::exec(u"delete from tb_Student where StudentNO = 'S2'"_s));
}

}  // namespace

class TestServerCopy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!onServer())
            QSKIP("copies to the server of the server tests");
    }

    void copiesEverythingAndSwitchesToTheServer()
    {
        TempDataDir data;
        useLocalDatabase();
        storeLocalReceipts();
        const Receipt local = *ReceiptStore::LoadReceipt(u"A003"_s);

        const ServerCopy::Report report = ServerCopy::CopyDataToServer();
        QVERIFY2(report.ok, qPrintable(report.text()));
        // Worked total: with A002 gone, 3 × 20.99 + 200 = 262.97, 3 × 22.99 + 200 = 268.97 and 3 ×
        // 23.99 + 200 = 271.97, which add up to 803.91.
        QVERIFY2(
            report.text().contains(u"tb_ReceiptMain：本机 3 行，服务器 3 行；Total 合计：本机 803.91，服务器 803.91"_s),
            qPrintable(report.text()));
        for (const ServerCopy::TableCheck &t : report.tables)
            QVERIFY2(t.matches && t.localRows == t.serverRows, qPrintable(t.table));
        QCOMPARE(Settings::DatabaseKind.read(), u"postgresql"_s);

        // the program reads the server now, and finds the same receipts
        QVERIFY(ADOHelper::isServer());
        QCOMPARE(textColumn(u"select ReceiptNO from tb_ReceiptMain order by rowid"_s),
                 (QStringList{u"A001"_s, u"A003"_s, u"A004"_s}));
        const std::optional<Receipt> copied = ReceiptStore::LoadReceipt(u"A003"_s);
        QVERIFY(copied);
        QCOMPARE(copied->total, local.total);
        QCOMPARE(copied->lines.size(), 2);
        QCOMPARE(copied->lines.at(0).price, Yuan(22.99));
        QCOMPARE(copied->receiptDate, local.receiptDate);
        // the counter came along, and new rows get IDs after the copied ones
        QCOMPARE(*ReceiptStore::NextFreeReceiptNO(QDate(2026, 12, 12)), u"A005"_s);
        const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(receipt(u"A005"_s, u"S9"_s, 1));
        QVERIFY2(o, qPrintable(o.error));
        QVERIFY(o.studentAdded);
        QCOMPARE(textColumn(u"select count(distinct ID) from tb_Student"_s), QStringList{u"4"_s});
    }

    void refusesWhatWouldLoseOrOverwriteData_data()
    {
        QTest::addColumn<bool>("serverHoldsReceipts");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("server database not empty") << true << u"服务器上的数据库不是空的（tb_ReceiptMain 有 3 行"_s;
        QTest::newRow("text the server cannot hold")
            << false << u"本机数据表 tb_ReceiptMain 第 1 行的 Remark 不能存到服务器"_s;
    }

    void refusesWhatWouldLoseOrOverwriteData()
    {
        QFETCH(bool, serverHoldsReceipts);
        QFETCH(QString, refusal);
        TempDataDir data;
        useLocalDatabase();
        storeLocalReceipts();
        // The first copy leaves three receipts on the server. Deleting A004 locally afterwards
        // makes the two sides differ, and the second copy must refuse rather than overwrite.
        if (serverHoldsReceipts) {
            QVERIFY(ServerCopy::CopyDataToServer().ok);
            useLocalDatabase();
            QVERIFY(ADOHelper::exec(u"delete from tb_ReceiptMain where ReceiptNO = 'A004'"_s));
        } else {
            // SQLite keeps a leading U+FEFF; the server's driver would drop it
            QVERIFY(ADOHelper::exec(u"update tb_ReceiptMain set Remark = ? where ReceiptNO = 'A001'"_s,
                                    {QString(QChar(0xFEFF) + u"备注"_s)}));
        }
        const ServerCopy::Report report = ServerCopy::CopyDataToServer();
        QVERIFY(!report.ok);
        QVERIFY2(report.error.contains(refusal), qPrintable(report.error));
        QCOMPARE(Settings::DatabaseKind.read(), u"access"_s);
        // the server holds what it held before
        QVERIFY(ADOHelper::OpenServerConnection(u"check"_s, 5));
        {
            QSqlQuery q(QSqlDatabase::database(u"check"_s));
            QVERIFY(q.exec(u"select count(*) from tb_ReceiptMain"_s) && q.next());
            QCOMPARE(q.value(0).toInt(), serverHoldsReceipts ? 3 : 0);
        }
        QSqlDatabase::removeDatabase(u"check"_s);
    }

    // The server is backed up and restored with its own tools: the program touches no Data.db.
    void serverIsNeitherBackedUpNorRestoredHere()
    {
        TempDataDir data;
        // With the server kind in use, the file-based backup must refuse, name pg_dump and not
        // create the folder, and the restore must fail with ServerKindMessage.
        QVERIFY(ADOHelper::isServer());
        const DatabaseBackup::Outcome backup =
            DatabaseBackup::Backup(data.filePath(u"backups"_s), QDateTime::currentDateTime());
        QVERIFY(!backup.ok);
        QVERIFY(backup.error.contains(u"pg_dump"_s));
        QVERIFY(!QFileInfo::exists(data.filePath(u"backups"_s)));
        const DatabaseRestore::Outcome restore = DatabaseRestore::Restore(data.filePath(u"Data.db"_s));
        QVERIFY(!restore.ok);
        QCOMPARE(restore.error, DatabaseBackup::ServerKindMessage());
    }
};

QINGHE_TEST_CLASS(TestServerCopy)
#include "tst_ServerCopy.moc"
