#include "helpers/ADOHelper.h"
#include "helpers/AppPaths.h"
#include "helpers/IniHelper.h"
#include "schema/DataFolder.h"
#include "schema/Schema.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

QStringList columnsOf(const QString &table)
{
    QStringList names;
    QSqlQuery q(ADOHelper::database());
    q.exec(QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(")"));
    while (q.next())
        names << q.value(1).toString();
    return names;
}

QString scalar(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q;
    if (!ADOHelper::select(q, sql, values) || !q.next())
        return QStringLiteral("<none>");
    return q.value(0).toString();
}

// Makes a plain SQLite file with the given statements, outside the program's own code path.
void makeSqliteFile(const QString &path, const QStringList &statements)
{
    const QString name = QStringLiteral("fixture");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &s : statements)
            QVERIFY2(q.exec(s), qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    void firstStartCreatesDataFolder()
    {
        TempDataDir data;
        QVERIFY(data.isValid());
        QVERIFY(QFileInfo(data.filePath(QStringLiteral("Language"))).isDir());
        QVERIFY(QFileInfo(data.filePath(QStringLiteral("Template"))).isDir());
        QCOMPARE(IniHelper::ReadIniString(QStringLiteral("Main"), QStringLiteral("ReceiptNOPreDate"), QString()),
                 QStringLiteral("-1"));
        QCOMPARE(IniHelper::ReadIniString(QStringLiteral("Main"), QStringLiteral("ReceiptNOBeginNum"), QString()),
                 QStringLiteral("0001"));
        // nothing half-built is left beside it
        QCOMPARE(QDir(QFileInfo(data.path()).absolutePath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Data")});
#ifndef Q_OS_WIN
        QCOMPARE(QFile::permissions(AppPaths::databaseFile()) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFileDevice::Permissions());
#endif
    }

    void databaseHoldsTablesAndShippedRows()
    {
        TempDataDir data;
        QVERIFY(ADOHelper::TryConnect(3, ADOHelper::access()));
        QSqlDatabase db = ADOHelper::database();
        QCOMPARE(Schema::version(db), Schema::CurrentVersion);

        const QStringList main = columnsOf(QStringLiteral("tb_ReceiptMain"));
        for (const char *c : {"ReceiptNO", "ReceiptDate", "PayType", "Accountant", "Recheck", "Cashier", "Total",
                              "TotalBig", "TotalBig9", "TotalBig1", "Remark", "StudentNO", "StudentName",
                              "StudentPhone", "FatherPhone", "MotherPhone", "Weixin", "QQ", "Email", "IDCard",
                              "Address", "School", "Grade", "Major", "Teacher", "Classtime", "Classroom", "Tuition"})
            QVERIFY2(main.contains(QLatin1String(c)), c);
        QCOMPARE(main.size(), 35);
        const QStringList detail = columnsOf(QStringLiteral("tb_ReceiptDetail"));
        for (const char *c : {"ID", "index", "ReceiptNO", "Code", "Major", "Teacher", "Classtime", "Classroom",
                              "ProductUnit", "Num", "Price", "SubTotal", "SubTotal9", "SubTotal1", "Remark"})
            QVERIFY2(detail.contains(QLatin1String(c)), c);
        QCOMPARE(detail.size(), 22);
        QCOMPARE(columnsOf(QStringLiteral("tb_Student")).size(), 18);
        QCOMPARE(columnsOf(QStringLiteral("tb_Product")).size(), 9);
        QCOMPARE(columnsOf(QStringLiteral("tb_User")),
                 (QStringList{QStringLiteral("ID"), QStringLiteral("UserName"), QStringLiteral("RealName"),
                              QStringLiteral("PWD"), QStringLiteral("Power"), QStringLiteral("Status")}));
        QCOMPARE(columnsOf(QStringLiteral("tb_PrintSetting")).size(), 6);
        for (const QString &t : Schema::lookupTables())
            QCOMPARE(columnsOf(t), (QStringList{QStringLiteral("ID"), QStringLiteral("Name")}));

        QCOMPARE(scalar(QStringLiteral("select Power || '/' || Status || '/' || PWD from tb_User where UserName = 'admin'")),
                 QStringLiteral("管理员/有效/"));
        QCOMPARE(scalar(QStringLiteral("select ReceiptTitle from tb_PrintSetting where id = 1")),
                 QStringLiteral("收 款 收 据"));
    }

    void columnsBehaveAsTheStatementsExpect()
    {
        TempDataDir data;
        // receipt numbers are unique without regard to letter case
        QVERIFY(ADOHelper::exec(QStringLiteral("insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total) values(?, ?, ?)"),
                                {QStringLiteral("NO-0001"), QStringLiteral("2026-12-01 08:00:00"), 12.5}));
        QVERIFY(!ADOHelper::exec(QStringLiteral("insert into tb_ReceiptMain(ReceiptNO) values(?)"), {QStringLiteral("no-0001")}));
        // text compares ignore case; money keeps two decimals; [index] takes integers
        QCOMPARE(scalar(QStringLiteral("select Total from tb_ReceiptMain where ReceiptNO = ?"), {QStringLiteral("No-0001")}),
                 QStringLiteral("12.5"));
        QVERIFY(ADOHelper::exec(QStringLiteral("insert into tb_ReceiptDetail([index], ReceiptNO, Price) values(?, ?, ?)"),
                                {1, QStringLiteral("NO-0001"), 1234.56}));
        QCOMPARE(scalar(QStringLiteral("select [index] || ':' || Price from tb_ReceiptDetail")), QStringLiteral("1:1234.56"));
        // a whole last day is inside a range written with its first and last second
        QCOMPARE(scalar(QStringLiteral("select count(*) from tb_ReceiptMain where ReceiptDate between ? and ?"),
                        {QStringLiteral("2026-11-30 00:00:00"), QStringLiteral("2026-12-01 23:59:59")}),
                 QStringLiteral("1"));
    }

    void existingDataFolderIsNeverOverwritten()
    {
        TempDataDir data(false);
        QFile config(data.filePath(QStringLiteral("Config.ini")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[Main]\nLastLogin=teacher\n");
        config.close();

        QVERIFY(DataFolder::ensure(data.path()));
        QCOMPARE(QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Config.ini")});
        // the missing database is reported, and never created in its place
        QVERIFY(!ADOHelper::TryConnect(3, ADOHelper::access()));
        QVERIFY(ADOHelper::connectionError().contains(QStringLiteral("Data.db")));
        QVERIFY(!QFile::exists(AppPaths::databaseFile()));
    }

    void foreignFilesAreNotTakenForOurDatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("text file") << QByteArray("just some text\n") << QStringList();
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("other sqlite database") << QByteArray()
                                               << QStringList{QStringLiteral("create table notes(x text)")};
        QTest::newRow("from a newer version")
            << QByteArray()
            << QStringList{QStringLiteral("create table tb_User(ID integer)"), QStringLiteral("create table tb_ReceiptMain(ReceiptNO text)"),
                           QStringLiteral("create table tb_ReceiptDetail(ID integer)"), QStringLiteral("pragma user_version = 99")};
    }

    void foreignFilesAreNotTakenForOurDatabase()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, statements);
        RecordingSink sink;
        TempDataDir data(false);
        const QString path = AppPaths::databaseFile();
        if (statements.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        } else {
            makeSqliteFile(path, statements);
        }
        const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();

        QVERIFY(!ADOHelper::TryConnect(3, ADOHelper::access()));
        QVERIFY(!ADOHelper::ExecSql(QStringLiteral("insert into tb_User(UserName) values('x')")));
        QVERIFY(ADOHelper::GetStringList(QStringLiteral("select UserName from tb_User")).isEmpty());
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
    }

    void olderDatabaseIsUpgradedInPlace()
    {
        TempDataDir data(false);
        // a database of ours without a version mark, holding a receipt
        makeSqliteFile(AppPaths::databaseFile(),
                       {QStringLiteral("create table tb_User(ID integer primary key, UserName text, RealName text, PWD text, Power text, Status text)"),
                        QStringLiteral("create table tb_ReceiptMain(ReceiptNO text, Total real)"),
                        QStringLiteral("create table tb_ReceiptDetail(ID integer primary key, ReceiptNO text)"),
                        QStringLiteral("insert into tb_User(UserName, PWD, Power, Status) values('boss', 'x', '管理员', '有效')"),
                        QStringLiteral("insert into tb_ReceiptMain values('A-1', 99.5)")});
        QVERIFY2(ADOHelper::TryConnect(3, ADOHelper::access()), qPrintable(ADOHelper::connectionError()));
        QSqlDatabase db = ADOHelper::database();
        QCOMPARE(Schema::version(db), Schema::CurrentVersion);
        QCOMPARE(scalar(QStringLiteral("select ReceiptNO || '=' || Total from tb_ReceiptMain")), QStringLiteral("A-1=99.5"));
        // existing accounts are kept; no second admin is added
        QCOMPARE(scalar(QStringLiteral("select group_concat(UserName) from tb_User")), QStringLiteral("boss"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from tb_Student")), QStringLiteral("0"));
        // tables that lacked columns have them now
        QCOMPARE(columnsOf(QStringLiteral("tb_ReceiptMain")).size(), 35);
        QVERIFY(columnsOf(QStringLiteral("tb_ReceiptDetail")).contains(QStringLiteral("SubTotal9")));
    }

    // A database of version 1 (tables and indexes as that version made them, with receipts) gains
    // the sort indexes, the student indexes and the statistics summaries, kept from then on.
    void versionOneDatabaseIsUpgraded()
    {
        TempDataDir data(false);
        QStringList statements;
        for (const Schema::Table &t : Schema::tables()) {
            QStringList columns;
            for (const Schema::Column &c : t.columns) {
                const QString name = u'[' + c.name + u']';
                switch (c.type) {
                case Schema::ColumnType::AutoId: columns << name + QStringLiteral(" integer primary key autoincrement"); break;
                case Schema::ColumnType::Integer: columns << name + QStringLiteral(" integer"); break;
                case Schema::ColumnType::Real: columns << name + QStringLiteral(" real default 0"); break;
                case Schema::ColumnType::Text: columns << name + QStringLiteral(" text collate nocase default ''"); break;
                }
            }
            statements << QStringLiteral("create table ") + t.name + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + u')';
        }
        statements << QStringLiteral("create unique index ix_ReceiptMain_ReceiptNO on tb_ReceiptMain(ReceiptNO collate nocase)")
                   << QStringLiteral("create index ix_ReceiptMain_ReceiptDate on tb_ReceiptMain(ReceiptDate)")
                   << QStringLiteral("create index ix_ReceiptDetail_ReceiptNO on tb_ReceiptDetail(ReceiptNO)")
                   << QStringLiteral("insert into tb_User(UserName, PWD, Power, Status) values('admin', '', '管理员', '有效')")
                   << QStringLiteral("insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total) values('A1', '2024-01-31 10:00:00', 30), "
                                     "('A2', '2024-01-31 11:00:00', 12.5), ('A3', '2024-02-01 08:00:00', 20)")
                   << QStringLiteral("insert into tb_ReceiptDetail([index], ReceiptNO, Major, ProductUnit, Num, Price, SubTotal) values"
                                     "(1, 'A1', '钢琴', '课时', 2, 15, 30), (1, 'A2', '钢琴', '课时', 1, 12.5, 12.5), "
                                     "(1, 'A3', '钢琴', '课时', 1, 15, 15), (2, 'A3', '教材', '本', 1, 5, 5), (1, 'B9', '钢琴', '课时', 9, 9, 81)")
                   << QStringLiteral("insert into tb_Student(StudentNO, StudentName) values('S1', '张三')")
                   << QStringLiteral("pragma user_version = 1");
        makeSqliteFile(AppPaths::databaseFile(), statements);

        QVERIFY2(ADOHelper::TryConnect(3, ADOHelper::access()), qPrintable(ADOHelper::connectionError()));
        QSqlDatabase db = ADOHelper::database();
        QCOMPARE(Schema::version(db), Schema::CurrentVersion);
        // every sortable column of the history is read through an index led by it
        for (const QString &column : Schema::receiptSortColumns())
            QCOMPARE(scalar(QStringLiteral("select group_concat(name, ',') from pragma_index_info('ix_ReceiptMain_") + column + u"')"),
                     column + QStringLiteral(",ReceiptNO"));
        // the student lookups compare names as the columns do, without regard to case
        QCOMPARE(scalar(QStringLiteral("select group_concat(name || ' ' || coll, ',') from pragma_index_xinfo('ix_Student_StudentNO_StudentName') where key")),
                 QStringLiteral("StudentNO NOCASE,StudentName NOCASE"));
        QCOMPARE(scalar(QStringLiteral("select group_concat(name || ' ' || coll, ',') from pragma_index_xinfo('ix_Student_StudentName') where key")),
                 QStringLiteral("StudentName NOCASE"));
        // the summaries hold what was stored; the line without a receipt counts nowhere
        QCOMPARE(textColumn(QStringLiteral("select Day || ':' || Receipts || ':' || Total from tb_StatReceiptDay order by Day")),
                 (QStringList{QStringLiteral("2024-01-31:2:42.5"), QStringLiteral("2024-02-01:1:20.0")}));
        QCOMPARE(textColumn(QStringLiteral("select Month || ':' || Major || ':' || Price || ':' || Num || ':' || SubTotal || ':' || Lines "
                                           "from tb_StatSaleMonth order by Month, Major, Price")),
                 (QStringList{QStringLiteral("2024-01:钢琴:12.5:1.0:12.5:1"), QStringLiteral("2024-01:钢琴:15.0:2.0:30.0:1"),
                              QStringLiteral("2024-02:教材:5.0:1.0:5.0:1"), QStringLiteral("2024-02:钢琴:15.0:1.0:15.0:1")}));
        // and are kept from now on: the receipt of the stray line arrives, another goes
        QVERIFY(ADOHelper::exec(QStringLiteral("insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total) values('b9', '2024-02-03 09:00:00', 81)")));
        QVERIFY(ADOHelper::exec(QStringLiteral("delete from tb_ReceiptMain where ReceiptNO = 'A2'")));
        QCOMPARE(textColumn(QStringLiteral("select Day || ':' || Receipts || ':' || Total from tb_StatReceiptDay where Receipts > 0 order by Day")),
                 (QStringList{QStringLiteral("2024-01-31:1:30.0"), QStringLiteral("2024-02-01:1:20.0"), QStringLiteral("2024-02-03:1:81.0")}));
        QCOMPARE(scalar(QStringLiteral("select group_concat(Price || 'x' || Lines, ' ') from tb_StatSaleMonth where Month = '2024-02' and Major = '钢琴'")),
                 QStringLiteral("9.0x1 15.0x1"));
        QCOMPARE(scalar(QStringLiteral("select Lines from tb_StatSaleMonth where Month = '2024-01' and Price = 12.5")), QStringLiteral("0"));
    }

    // Emptying the receipt tables empties the summaries and leaves them kept afterwards.
    void emptyingReceiptsEmptiesTheSummaries()
    {
        TempDataDir data;
        QVERIFY(ADOHelper::exec(QStringLiteral("insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total) values('A1', '2024-01-31 10:00:00', 30)")));
        QVERIFY(ADOHelper::exec(QStringLiteral("insert into tb_ReceiptDetail([index], ReceiptNO, Major, Num, Price, SubTotal) values(1, 'A1', '钢琴', 2, 15, 30)")));
        const QString triggers = scalar(QStringLiteral("select group_concat(name) from (select name from sqlite_master where type = 'trigger' order by name)"));
        QCOMPARE(triggers.count(u','), 6);
        QVERIFY(ADOHelper::transaction([] {
            ADOHelper::Result r;
            QSqlDatabase db = ADOHelper::database();
            r.ok = Schema::emptyReceiptTables(db, &r.error);
            return r;
        }));
        QCOMPARE(scalar(QStringLiteral("select (select count(*) from tb_ReceiptMain) + (select count(*) from tb_ReceiptDetail) "
                                       "+ (select count(*) from tb_StatReceiptDay) + (select count(*) from tb_StatSaleMonth)")),
                 QStringLiteral("0"));
        QCOMPARE(scalar(QStringLiteral("select group_concat(name) from (select name from sqlite_master where type = 'trigger' order by name)")),
                 triggers);
        QVERIFY(ADOHelper::exec(QStringLiteral("insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total) values('A2', '2024-02-01 10:00:00', 15)")));
        QVERIFY(ADOHelper::exec(QStringLiteral("insert into tb_ReceiptDetail([index], ReceiptNO, Major, Num, Price, SubTotal) values(1, 'A2', '钢琴', 1, 15, 15)")));
        QVERIFY(ADOHelper::exec(QStringLiteral("delete from tb_ReceiptDetail where ReceiptNO = 'A2'")));
        QCOMPARE(scalar(QStringLiteral("select Day || ':' || Receipts || ':' || Total from tb_StatReceiptDay")), QStringLiteral("2024-02-01:1:15.0"));
        QCOMPARE(scalar(QStringLiteral("select Month || ':' || Lines || ':' || SubTotal from tb_StatSaleMonth")), QStringLiteral("2024-02:0:0.0"));
    }
};

QINGHE_TEST_CLASS(TestSchema)
#include "tst_Schema.moc"
