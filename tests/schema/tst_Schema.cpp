/*
 * Checks the program's data folder and database schema from the outside, one slot per case. Each
 * slot makes its own TempDataDir and, where it needs the database, connects through ADOHelper
 * before it reads tables, columns, indexes, triggers and shipped rows with plain SQL. Older,
 * foreign and version-1 files are written straight through the Qt SQLite driver by makeSqliteFile,
 * so the program first sees them at TryConnect. columnsOf and scalar read through ADOHelper's
 * current connection and only give real answers after a successful connect. onServer() picks the
 * server's expected column counts and makes the summary slots skip.
 */
#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "schema/DataFolder.h"
#include "schema/Schema.h"
#include "settings/AppPaths.h"
#include "settings/IniHelper.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

// Column names in small letters: the server folds unquoted names to small letters.
QStringList columnsOf(const QString &table)
{
    // Names are lowered here so that the lists match on both back ends, whatever case the driver
    // reports.
    QStringList names;
    // On the server the table is looked up by its lowered name, because it was stored folded. On
    // SQLite the given spelling is kept. A table that does not exist gives an empty record, and so
    // an empty list.
    const QSqlRecord record = ADOHelper::database().record(onServer() ? table.toLower() : table);
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i).toLower();
    return names;
}

// Gives the first column of the first row as text.
QString scalar(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q;
    if (!ADOHelper::select(q, sql, values) || !q.next())
        return u"<none>"_s;
    return q.value(0).toString();
}

// Makes a plain SQLite file with the given statements, outside the program's own code path.
void makeSqliteFile(const QString &path, const QStringList &statements)
{
    // A named connection keeps this fixture apart from the default connection that ADOHelper works
    // through.
    const QString name = u"fixture"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &s : statements)
            QVERIFY2(q.exec(s), qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

}  // namespace

// Each slot stands alone and builds its data folder in a TempDataDir that lives only as long as
// the slot.
class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    // A default TempDataDir goes through first start, so the folder must already hold its
    // subfolders and the seeded receipt-number settings.
    void firstStartCreatesDataFolder()
    {
        TempDataDir data;
        QVERIFY(data.isValid());
        QVERIFY(QFileInfo(data.filePath(u"Language"_s)).isDir());
        QVERIFY(QFileInfo(data.filePath(u"Template"_s)).isDir());
        // The Main section starts with ReceiptNOPreDate at -1 and ReceiptNOBeginNum at 0001.
        QCOMPARE(IniHelper::ReadIniString(u"Main"_s, u"ReceiptNOPreDate"_s, QString()), u"-1"_s);
        QCOMPARE(IniHelper::ReadIniString(u"Main"_s, u"ReceiptNOBeginNum"_s, QString()), u"0001"_s);
        // nothing half-built is left beside it
        QCOMPARE(QDir(QFileInfo(data.path()).absolutePath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{u"Data"_s});
#ifndef Q_OS_WIN
        // Off Windows the mask keeps only the group and other read and write bits. An empty result
        // means only the owner can open the database file.
        QCOMPARE(QFile::permissions(AppPaths::databaseFile())
                     & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFileDevice::Permissions());
#endif
    }

    void databaseHoldsTablesAndShippedRows()
    {
        TempDataDir data;
        // A connect must succeed before the record and version reads below have a database to look
        // at.
        QVERIFY(ADOHelper::TryConnect(3, ADOHelper::access()));
        QSqlDatabase db = ADOHelper::database();
        // A fresh database is stamped with the current schema version.
        QCOMPARE(Schema::version(db), Schema::CurrentVersion);

        // These names are checked one by one for presence. The size check below then catches any
        // column that is extra or missing.
        const QStringList main = columnsOf(u"tb_ReceiptMain"_s);
        for (const char *c :
             {"ReceiptNO",   "ReceiptDate", "PayType",   "Accountant", "Recheck",   "Cashier",     "Total",
              "TotalBig",    "TotalBig9",   "TotalBig1", "Remark",     "StudentNO", "StudentName", "StudentPhone",
              "FatherPhone", "MotherPhone", "Weixin",    "QQ",         "Email",     "IDCard",      "Address",
              "School",      "Grade",       "Major",     "Teacher",    "Classtime", "Classroom",   "Tuition"})
            QVERIFY2(main.contains(QString::fromLatin1(c).toLower()), c);
        // the server numbers the rows in a column of their own (SQLite's rowid is built in)
        QCOMPARE(main.size(), onServer() ? 45 : 44);
        // The detail table is checked the same way: listed names by presence, then the total
        // count.
        const QStringList detail = columnsOf(u"tb_ReceiptDetail"_s);
        for (const char *c : {"ID", "index", "ReceiptNO", "Code", "Major", "Teacher", "Classtime", "Classroom",
                              "ProductUnit", "Num", "Price", "SubTotal", "SubTotal9", "SubTotal1", "Remark"})
            QVERIFY2(detail.contains(QString::fromLatin1(c).toLower()), c);
        QCOMPARE(detail.size(), 22);
        // For these tables only the count is checked, not the names.
        QCOMPARE(columnsOf(u"tb_Student"_s).size(), 18);
        // the server keeps the course search's letters and letter pairs in a generated column
        QCOMPARE(columnsOf(u"tb_Product"_s).size(), onServer() ? 10 : 9);
        // The user table is compared in order, so a reordered or renamed column fails here.
        QCOMPARE(columnsOf(u"tb_User"_s),
                 (QStringList{u"id"_s, u"username"_s, u"realname"_s, u"pwd"_s, u"power"_s, u"status"_s}));
        QCOMPARE(columnsOf(u"tb_PrintSetting"_s).size(), 6);
        // Every lookup table holds exactly an id and a name.
        for (const QString &t : Schema::lookupTables())
            QCOMPARE(columnsOf(t), (QStringList{u"id"_s, u"name"_s}));

        // Power, Status and PWD are joined with slashes. The trailing slash after Status shows
        // that the shipped admin account has an empty password.
        QCOMPARE(scalar(u"select Power || '/' || Status || '/' || PWD from tb_User where UserName = 'admin'"_s),
                 u"管理员/有效/"_s);
        // Row 1 of the print settings ships with its receipt title filled in.
        QCOMPARE(scalar(u"select ReceiptTitle from tb_PrintSetting where id = 1"_s), u"收 款 收 据"_s);
    }

    void columnsBehaveAsTheStatementsExpect()
    {
        TempDataDir data;
        // receipt numbers are unique without regard to letter case
        QVERIFY(ADOHelper::exec(u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total) values(?, ?, ?)"_s,
                                {u"NO-0001"_s, u"2026-12-01 08:00:00"_s, 12.5}));
        // A second receipt number that differs only in letter case is refused by the unique rule.
        QVERIFY(!ADOHelper::exec(u"insert into tb_ReceiptMain(ReceiptNO) values(?)"_s, {u"no-0001"_s}));
        // text compares ignore case; money keeps two decimals; "index" takes integers
        QCOMPARE(scalar(u"select Total from tb_ReceiptMain where ReceiptNO = ?"_s, {u"No-0001"_s}), u"12.5"_s);
        // The column index is quoted because it is an SQL keyword.
        QVERIFY(ADOHelper::exec(u"insert into tb_ReceiptDetail(\"index\", ReceiptNO, Price) values(?, ?, ?)"_s,
                                {1, u"NO-0001"_s, 1234.56}));
        // The detail row joins as 1:1234.56. The index reads back as a whole number and the price
        // keeps both decimals.
        QCOMPARE(scalar(u"select \"index\" || ':' || Price from tb_ReceiptDetail"_s), u"1:1234.56"_s);
        // a whole last day is inside a range written with its first and last second
        QCOMPARE(scalar(u"select count(*) from tb_ReceiptMain where ReceiptDate between ? and ?"_s,
                        {u"2026-11-30 00:00:00"_s, u"2026-12-01 23:59:59"_s}),
                 u"1"_s);
    }

    void existingDataFolderIsNeverOverwritten()
    {
        // The folder is given only a Config.ini before DataFolder::ensure runs.
        TempDataDir data(false);
        QFile config(data.filePath(u"Config.ini"_s));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[Main]\nLastLogin=teacher\n");
        config.close();

        // DataFolder::ensure must accept a folder that already exists.
        QVERIFY(DataFolder::ensure(data.path()));
        // ensure adds nothing beside the existing Config.ini, so first-start setup does not run
        // over it.
        QCOMPARE(QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"Config.ini"_s});
        // the missing database is reported, and never created in its place
        QVERIFY(!ADOHelper::TryConnect(3, ADOHelper::access()));
        // The error text names the missing Data.db file.
        QVERIFY(ADOHelper::connectionError().contains(u"Data.db"_s));
        // The failed connect leaves no database file behind.
        QVERIFY(!QFile::exists(AppPaths::databaseFile()));
    }

    // Each row is a file that must not be taken for the program's database. Rows without
    // statements are written as raw bytes. The others are built as SQLite files from their
    // statements. The last row has the three core tables, but its user_version is 99.
    void foreignFilesAreNotTakenForOurDatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("text file") << QByteArray("just some text\n") << QStringList();
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("other sqlite database") << QByteArray() << QStringList{u"create table notes(x text)"_s};
        QTest::newRow("from a newer version")
            << QByteArray()
            << QStringList{u"create table tb_User(ID integer)"_s, u"create table tb_ReceiptMain(ReceiptNO text)"_s,
                           u"create table tb_ReceiptDetail(ID integer)"_s, u"pragma user_version = 99"_s};
    }

    void foreignFilesAreNotTakenForOurDatabase()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, statements);
        // The sink is held for the whole test while the refused connect runs.
        RecordingSink sink;
        TempDataDir data(false);
        const QString path = AppPaths::databaseFile();
        // Rows without statements write their bytes raw. For the empty row this leaves a
        // zero-length file at the database path.
        if (statements.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        } else {
            makeSqliteFile(path, statements);
        }
        // The file's bytes are read before connecting, so the test can show the refused file was
        // left untouched.
        const QByteArray before = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        // The connect must fail. After that, writes fail and reads come back empty, rather than
        // acting on the foreign file.
        QVERIFY(!ADOHelper::TryConnect(3, ADOHelper::access()));
        QVERIFY(!ADOHelper::ExecSql(u"insert into tb_User(UserName) values('x')"_s));
        QVERIFY(ADOHelper::GetStringList(u"select UserName from tb_User"_s).isEmpty());
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        // The file is byte for byte as it was, so nothing was written into it.
        QCOMPARE(after.readAll(), before);
    }

    void olderDatabaseIsUpgradedInPlace()
    {
        // Here the test itself writes the database file, not TempDataDir.
        TempDataDir data(false);
        // a database of ours without a version mark, holding a receipt
        makeSqliteFile(
            AppPaths::databaseFile(),
            {u"create table tb_User(ID integer primary key, UserName text, RealName text, PWD text, Power text, Status text)"_s,
             u"create table tb_ReceiptMain(ReceiptNO text, Total real)"_s,
             u"create table tb_ReceiptDetail(ID integer primary key, ReceiptNO text)"_s,
             u"insert into tb_User(UserName, PWD, Power, Status) values('boss', 'x', '管理员', '有效')"_s,
             u"insert into tb_ReceiptMain values('A-1', 99.5)"_s});
        // On failure the connection error is shown, to tell an upgrade failure apart from a
        // refusal.
        QVERIFY2(ADOHelper::TryConnect(3, ADOHelper::access()), qPrintable(ADOHelper::connectionError()));
        QSqlDatabase db = ADOHelper::database();
        // After the upgrade the file carries the current version mark.
        QCOMPARE(Schema::version(db), Schema::CurrentVersion);
        // The receipt stored before the upgrade reads back whole, as A-1=99.5.
        QCOMPARE(scalar(u"select ReceiptNO || '=' || Total from tb_ReceiptMain"_s), u"A-1=99.5"_s);
        // existing accounts are kept; no second admin is added
        QCOMPARE(scalar(u"select group_concat(UserName) from tb_User"_s), u"boss"_s);
        // Tables the old file lacked are created empty.
        QCOMPARE(scalar(u"select count(*) from tb_Student"_s), u"0"_s);
        // tables that lacked columns have them now
        QCOMPARE(columnsOf(u"tb_ReceiptMain"_s).size(), 44);
        QVERIFY(columnsOf(u"tb_ReceiptDetail"_s).contains(u"subtotal9"_s));
    }

    // A database of version 1 (tables and indexes as that version made them, with receipts) gains
    // the sort indexes, the student indexes and the statistics summaries, kept from then on.
    void versionOneDatabaseIsUpgraded()
    {
        TempDataDir data(false);
        QStringList statements;
        // Builds every table of the current list with the column types of version 1, so this
        // fixture follows any table added to Schema::tables().
        for (const Schema::Table &t : Schema::tables()) {
            QStringList columns;
            for (const Schema::Column &c : t.columns) {
                const QString name = u'[' + c.name + u']';
                switch (c.type) {
                // The auto id becomes an SQLite integer primary key, so every row gets an id
                // without one being given.
                case Schema::ColumnType::AutoId: columns << name + u" integer primary key autoincrement"_s; break;
                case Schema::ColumnType::Integer: columns << name + u" integer"_s; break;
                case Schema::ColumnType::Real: columns << name + u" real default 0"_s; break;
                // Text columns compare without regard to case and default to an empty string.
                case Schema::ColumnType::Text: columns << name + u" text collate nocase default ''"_s; break;
                }
            }
            statements << u"create table "_s + t.name + u" ("_s + columns.join(u", "_s) + u')';
        }
        // Only the three indexes of version 1 are created. The rows are three receipts over two
        // days, plus five detail lines. One line, B9, has no receipt.
        statements
            << u"create unique index ix_ReceiptMain_ReceiptNO on tb_ReceiptMain(ReceiptNO collate nocase)"_s
            << u"create index ix_ReceiptMain_ReceiptDate on tb_ReceiptMain(ReceiptDate)"_s
            << u"create index ix_ReceiptDetail_ReceiptNO on tb_ReceiptDetail(ReceiptNO)"_s
            << u"insert into tb_User(UserName, PWD, Power, Status) values('admin', '', '管理员', '有效')"_s
            << u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total) values('A1', '2024-01-31 10:00:00', 30), "
               "('A2', '2024-01-31 11:00:00', 12.5), ('A3', '2024-02-01 08:00:00', 20)"_s
            << u"insert into tb_ReceiptDetail(\"index\", ReceiptNO, Major, ProductUnit, Num, Price, SubTotal) values"
               "(1, 'A1', '钢琴', '课时', 2, 15, 30), (1, 'A2', '钢琴', '课时', 1, 12.5, 12.5), "
               "(1, 'A3', '钢琴', '课时', 1, 15, 15), (2, 'A3', '教材', '本', 1, 5, 5), (1, 'B9', '钢琴', '课时', 9, 9, 81)"_s
            << u"insert into tb_Student(StudentNO, StudentName) values('S1', '张三')"_s
            << u"insert into tb_Product(Code, Major) values('P1', '钢琴高级班'), ('P2', '舞蹈')"_s
            << u"pragma user_version = 1"_s;
        makeSqliteFile(AppPaths::databaseFile(), statements);

        QVERIFY2(ADOHelper::TryConnect(3, ADOHelper::access()), qPrintable(ADOHelper::connectionError()));
        QSqlDatabase db = ADOHelper::database();
        // Reaching the current version means every step from version 1 ran.
        QCOMPARE(Schema::version(db), Schema::CurrentVersion);
        // the tally counts the receipts stored before it
        QCOMPARE(scalar(u"select Receipts || ':' || Voids || ':' || Inserts || ':' || Changes from tb_ReceiptTally"_s),
                 u"3:0:0:0"_s);
        // every sortable column of the history is read through an index led by it
        for (const QString &column : Schema::receiptSortColumns())
            QCOMPARE(
                scalar(u"select group_concat(name, ',') from pragma_index_info('ix_ReceiptMain_"_s + column + u"')"),
                column + u",ReceiptNO"_s);
        // the student lookups compare names as the columns do, without regard to case
        QCOMPARE(
            scalar(
                u"select group_concat(name || ' ' || coll, ',') from pragma_index_xinfo('ix_Student_StudentNO_StudentName') where key"_s),
            u"StudentNO NOCASE,StudentName NOCASE"_s);
        // Like the index above, this one must use NOCASE on its key column.
        QCOMPARE(
            scalar(
                u"select group_concat(name || ' ' || coll, ',') from pragma_index_xinfo('ix_Student_StudentName') where key"_s),
            u"StudentName NOCASE"_s);
        // the summaries hold what was stored; the line without a receipt counts nowhere
        QCOMPARE(textColumn(u"select Day || ':' || Receipts || ':' || Total from tb_StatReceiptDay order by Day"_s),
                 (QStringList{u"2024-01-31:2:42.5"_s, u"2024-02-01:1:20.0"_s}));
        // Sale lines are grouped by month, course and price. The two first-month lines for the
        // same course differ in price, so they stay in separate groups. B9's line has no receipt
        // and is missing.
        QCOMPARE(
            textColumn(u"select Month || ':' || Major || ':' || Price || ':' || Num || ':' || SubTotal || ':' || Lines "
                       "from tb_StatSaleMonth order by Month, Major, Price"_s),
            (QStringList{u"2024-01:钢琴:12.5:1.0:12.5:1"_s, u"2024-01:钢琴:15.0:2.0:30.0:1"_s,
                         u"2024-02:教材:5.0:1.0:5.0:1"_s, u"2024-02:钢琴:15.0:1.0:15.0:1"_s}));
        // and are kept from now on: the receipt of the stray line arrives, another goes
        QVERIFY(ADOHelper::exec(
            u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total) values('b9', '2024-02-03 09:00:00', 81)"_s));
        // Inserting lower-case b9 gives the stray B9 line a receipt, because the numbers match
        // without regard to case. Its 81 then counts on a new day. Deleting A2 takes its 12.5 off
        // the first day, which leaves one receipt and 30.
        QVERIFY(ADOHelper::exec(u"delete from tb_ReceiptMain where ReceiptNO = 'A2'"_s));
        QCOMPARE(
            textColumn(
                u"select Day || ':' || Receipts || ':' || Total from tb_StatReceiptDay where Receipts > 0 order by Day"_s),
            (QStringList{u"2024-01-31:1:30.0"_s, u"2024-02-01:1:20.0"_s, u"2024-02-03:1:81.0"_s}));
        // For the second month the course now has B9's price of 9 with one line next to A3's price
        // of 15.
        QCOMPARE(
            scalar(
                u"select group_concat(Price || 'x' || Lines, ' ') from tb_StatSaleMonth where Month = '2024-02' and Major = '钢琴'"_s),
            u"9.0x1 15.0x1"_s);
        // A2's group stays in the summary with zero lines rather than disappearing.
        QCOMPARE(scalar(u"select Lines from tb_StatSaleMonth where Month = '2024-01' and Price = 12.5"_s), u"0"_s);

        // the courses are in the course search's index, and changes reach it
        const QString searched = u"select group_concat(Code) from (select Code from tb_Product where ID in "
                                 "(select rowid from tb_ProductSearch where tb_ProductSearch match '\"高级班\"') "
                                 "order by Code)"_s;
        // The full-text search for the phrase finds only P1 at first.
        QCOMPARE(scalar(searched), u"P1"_s);
        QVERIFY(ADOHelper::exec(u"update tb_Product set Major = '舞蹈高级班' where Code = 'P2'"_s));
        QVERIFY(ADOHelper::exec(u"update tb_Product set Major = '钢琴' where Code = 'P1'"_s));
        // After the two updates the phrase is in P2's name and gone from P1's, so the search index
        // followed both changes.
        QCOMPARE(scalar(searched), u"P2"_s);
    }

    // Emptying the receipt tables empties the summaries and the tally and leaves them kept afterwards.
    void emptyingReceiptsEmptiesTheSummaries()
    {
        // The server keeps no summaries, so only SQLite is checked.
        if (onServer())
            QSKIP("the server keeps no summaries");
        TempDataDir data;
        QVERIFY(ADOHelper::exec(
            u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total) values('A1', '2024-01-31 10:00:00', 30)"_s));
        QVERIFY(ADOHelper::exec(
            u"insert into tb_ReceiptDetail(\"index\", ReceiptNO, Major, Num, Price, SubTotal) values(1, 'A1', '钢琴', 2, 15, 30)"_s));
        // Trigger names are sorted so that the same list can be compared after emptying.
        const QString triggers = scalar(
            u"select group_concat(name) from (select name from sqlite_master where type = 'trigger' order by name)"_s);
        // Fourteen commas mean fifteen trigger names.
        QCOMPARE(triggers.count(u','), 8 + 3 + 3);  // three keep the receipts' tally, three the course search's index
        // emptyReceiptTables runs inside ADOHelper::transaction. The lambda reports success and
        // any error through a Result.
        QVERIFY(ADOHelper::transaction([] {
            ADOHelper::Result r;
            QSqlDatabase db = ADOHelper::database();
            r.ok = Schema::emptyReceiptTables(db, &r.error);
            return r;
        }));
        // Receipts, detail lines and both summaries all hold zero rows.
        QCOMPARE(scalar(u"select (select count(*) from tb_ReceiptMain) + (select count(*) from tb_ReceiptDetail) "
                        "+ (select count(*) from tb_StatReceiptDay) + (select count(*) from tb_StatSaleMonth)"_s),
                 u"0"_s);
        // Emptying keeps every trigger, so the summaries go on being kept afterwards.
        QCOMPARE(
            scalar(
                u"select group_concat(name) from (select name from sqlite_master where type = 'trigger' order by name)"_s),
            triggers);
        QVERIFY(ADOHelper::exec(
            u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total) values('A2', '2024-02-01 10:00:00', 15)"_s));
        QVERIFY(ADOHelper::exec(
            u"insert into tb_ReceiptDetail(\"index\", ReceiptNO, Major, Num, Price, SubTotal) values(1, 'A2', '钢琴', 1, 15, 15)"_s));
        // Deleting only the detail line keeps the receipt in the day summary, while its sale group
        // drops to zero lines.
        QVERIFY(ADOHelper::exec(u"delete from tb_ReceiptDetail where ReceiptNO = 'A2'"_s));
        QCOMPARE(scalar(u"select Day || ':' || Receipts || ':' || Total from tb_StatReceiptDay"_s),
                 u"2024-02-01:1:15.0"_s);
        // The tally restarted from zero and now counts only A2.
        QCOMPARE(scalar(u"select Receipts || ':' || Voids from tb_ReceiptTally"_s), u"1:0"_s);
        QCOMPARE(scalar(u"select Month || ':' || Lines || ':' || SubTotal from tb_StatSaleMonth"_s),
                 u"2024-02:0:0.0"_s);
    }

    // A void receipt leaves both summaries at once, and stays out of them when rebuilt or deleted.
    void voidReceiptsLeaveTheSummaries()
    {
        // Without summaries on the server there is nothing to check.
        if (onServer())
            QSKIP("the server keeps no summaries");
        TempDataDir data;
        QVERIFY(ADOHelper::exec(u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total) values"
                                "('A1', '2024-01-31 10:00:00', 30), ('A2', '2024-01-31 11:00:00', 15)"_s));
        QVERIFY(
            ADOHelper::exec(u"insert into tb_ReceiptDetail(\"index\", ReceiptNO, Major, Num, Price, SubTotal) values"
                            "(1, 'A1', '钢琴', 2, 15, 30), (1, 'A2', '钢琴', 1, 15, 15)"_s));
        const QString day = u"select Day || ':' || Receipts || ':' || Total from tb_StatReceiptDay"_s;
        const QString sale = u"select Month || ':' || Num || ':' || SubTotal || ':' || Lines from tb_StatSaleMonth"_s;
        // Both receipts count on their day: 30 + 15 = 45.
        QCOMPARE(scalar(day), u"2024-01-31:2:45.0"_s);
        // Setting A1 to the void status takes it out of both summaries at once. The day keeps A2's
        // 15, and the sale group keeps only A2's line.
        QVERIFY(ADOHelper::exec(u"update tb_ReceiptMain set Status = '作废' where ReceiptNO = 'A1'"_s));
        QCOMPARE(scalar(day), u"2024-01-31:1:15.0"_s);
        QCOMPARE(scalar(sale), u"2024-01:1.0:15.0:1"_s);
        // editing a void receipt's date or total changes nothing counted
        QVERIFY(ADOHelper::exec(
            u"update tb_ReceiptMain set Total = 99, ReceiptDate = '2024-03-01 09:00:00' where ReceiptNO = 'A1'"_s));
        // The filter hides zero rows. No new day and no new month were counted for the moved, void
        // receipt.
        QCOMPARE(textColumn(day + u" where Receipts > 0"_s), QStringList{u"2024-01-31:1:15.0"_s});
        QCOMPARE(textColumn(sale + u" where Lines > 0"_s), QStringList{u"2024-01:1.0:15.0:1"_s});
        // The rebuild runs inside a transaction, like the emptying does.
        QVERIFY(ADOHelper::transaction([] {
            ADOHelper::Result r;
            QSqlDatabase db = ADOHelper::database();
            r.ok = Schema::rebuildStatSummaries(db, &r.error);
            return r;
        }));
        // Unfiltered, the rebuild leaves a single row in each summary, with the void receipt still
        // left out.
        QCOMPARE(textColumn(day), QStringList{u"2024-01-31:1:15.0"_s});
        QCOMPARE(textColumn(sale), QStringList{u"2024-01:1.0:15.0:1"_s});
        // Deleting the void receipt's line and then the receipt itself subtracts nothing a second
        // time.
        QVERIFY(ADOHelper::exec(u"delete from tb_ReceiptDetail where ReceiptNO = 'A1'"_s));
        QVERIFY(ADOHelper::exec(u"delete from tb_ReceiptMain where ReceiptNO = 'A1'"_s));
        QCOMPARE(textColumn(day), QStringList{u"2024-01-31:1:15.0"_s});
        QCOMPARE(textColumn(sale), QStringList{u"2024-01:1.0:15.0:1"_s});
    }

    // The audit trail takes new rows only: the database itself refuses to change or remove one.
    void auditRowsAreNeverChanged()
    {
        TempDataDir data;
        // An entry is added through AuditTrail::Append inside a transaction.
        QVERIFY(ADOHelper::transaction([] { return AuditTrail::Append(AuditTrail::ActionSave(), u"A1"_s, u"x"_s); }));
        // Both the update and the delete must be refused by the database.
        QVERIFY(!ADOHelper::exec(u"update tb_AuditLog set Detail = 'y'"_s));
        QVERIFY(!ADOHelper::exec(u"delete from tb_AuditLog"_s));
        // Exactly one row with the detail x is still there.
        QCOMPARE(scalar(u"select count(*) || Detail from tb_AuditLog group by Detail"_s), u"1x"_s);
    }
};

QINGHE_TEST_CLASS(TestSchema)
#include "tst_Schema.moc"
