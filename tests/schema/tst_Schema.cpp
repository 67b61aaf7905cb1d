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
};

QINGHE_TEST_CLASS(TestSchema)
#include "tst_Schema.moc"
