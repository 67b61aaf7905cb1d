#include "schema/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <functional>

namespace Schema {
namespace {

using T = ColumnType;

QList<Column> textColumns(std::initializer_list<const char16_t *> names)
{
    QList<Column> columns;
    for (const char16_t *n : names)
        columns.append({QString::fromUtf16(n), T::Text});
    return columns;
}

QList<Column> digitColumns(const QString &prefix)
{
    QList<Column> columns;
    for (int i = 9; i >= 1; --i)
        columns.append({prefix + QString::number(i), T::Text});
    return columns;
}

QList<Table> buildTables()
{
    QList<Table> all;

    Table main{QStringLiteral("tb_ReceiptMain"), {}};
    main.columns << Column{QStringLiteral("ReceiptNO"), T::Text} << Column{QStringLiteral("ReceiptDate"), T::Text};
    main.columns << textColumns({u"PayType", u"Accountant", u"Recheck", u"Cashier"});
    main.columns << Column{QStringLiteral("Total"), T::Real} << Column{QStringLiteral("TotalBig"), T::Text};
    main.columns << digitColumns(QStringLiteral("TotalBig"));
    main.columns << textColumns({u"Remark", u"StudentNO", u"StudentName", u"StudentPhone", u"FatherPhone",
                                 u"MotherPhone", u"Weixin", u"QQ", u"Email", u"IDCard", u"Address", u"School",
                                 u"Grade", u"Major", u"Teacher", u"Classtime", u"Classroom"});
    main.columns << Column{QStringLiteral("Tuition"), T::Real};
    all << main;

    Table detail{QStringLiteral("tb_ReceiptDetail"), {}};
    detail.columns << Column{QStringLiteral("ID"), T::AutoId} << Column{QStringLiteral("index"), T::Integer};
    detail.columns << textColumns({u"ReceiptNO", u"Code", u"Major", u"Teacher", u"Classtime", u"Classroom",
                                   u"ProductUnit"});
    detail.columns << Column{QStringLiteral("Num"), T::Real} << Column{QStringLiteral("Price"), T::Real}
                   << Column{QStringLiteral("SubTotal"), T::Real};
    detail.columns << digitColumns(QStringLiteral("SubTotal"));
    detail.columns << Column{QStringLiteral("Remark"), T::Text};
    all << detail;

    Table student{QStringLiteral("tb_Student"), {{QStringLiteral("ID"), T::AutoId}}};
    student.columns << textColumns({u"StudentNO", u"StudentName", u"StudentPhone", u"FatherPhone", u"MotherPhone",
                                    u"Weixin", u"QQ", u"Email", u"IDCard", u"Address", u"School", u"Grade",
                                    u"Major", u"Teacher", u"Classtime", u"Classroom"});
    student.columns << Column{QStringLiteral("Tuition"), T::Real};
    all << student;

    Table product{QStringLiteral("tb_Product"), {{QStringLiteral("ID"), T::AutoId}}};
    product.columns << textColumns({u"Code", u"Major", u"Teacher", u"Classtime", u"Classroom", u"ProductUnit"});
    product.columns << Column{QStringLiteral("Price"), T::Real} << Column{QStringLiteral("Remark"), T::Text};
    all << product;

    Table user{QStringLiteral("tb_User"), {{QStringLiteral("ID"), T::AutoId}}};
    user.columns << textColumns({u"UserName", u"RealName", u"PWD", u"Power", u"Status"});
    all << user;

    Table print{QStringLiteral("tb_PrintSetting"), {{QStringLiteral("id"), T::Integer}}};
    print.columns << textColumns({u"Logo", u"QRCode", u"ReceiptTitle", u"BottomRemark", u"RightRemark"});
    all << print;

    for (const QString &name : lookupTables())
        all << Table{name, {{QStringLiteral("ID"), T::AutoId}, {QStringLiteral("Name"), T::Text}}};
    return all;
}

QString columnSql(const Table &table, const Column &c)
{
    const QString name = QStringLiteral("[") + c.name + QStringLiteral("]");
    switch (c.type) {
    case T::AutoId: return name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    case T::Integer:
        // tb_PrintSetting.id addresses its single row
        return table.name == QLatin1String("tb_PrintSetting") ? name + QStringLiteral(" INTEGER PRIMARY KEY")
                                                               : name + QStringLiteral(" INTEGER");
    case T::Real: return name + QStringLiteral(" REAL DEFAULT 0");
    case T::Text: return name + QStringLiteral(" TEXT COLLATE NOCASE DEFAULT ''");
    }
    return name;
}

QString createTableSql(const Table &table)
{
    QStringList cols;
    for (const Column &c : table.columns)
        cols << columnSql(table, c);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table.name + QStringLiteral(" (")
           + cols.join(QStringLiteral(", ")) + QStringLiteral(")");
}

bool run(QSqlDatabase &db, const QString &sql, const QVariantList &values, QString *error)
{
    QSqlQuery q(db);
    if (values.isEmpty()) {
        // statements without values run as they stand (a server prepares no DDL)
        if (!q.exec(sql)) {
            if (error)
                *error = q.lastError().text() + QStringLiteral(" [") + sql + QStringLiteral("]");
            return false;
        }
        return true;
    }
    if (!q.prepare(sql)) {
        if (error)
            *error = q.lastError().text() + QStringLiteral(" [") + sql + QStringLiteral("]");
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text() + QStringLiteral(" [") + sql + QStringLiteral("]");
        return false;
    }
    return true;
}

// Adds the columns a table of an older database lacks (an auto-number key cannot be added).
bool addMissingColumns(QSqlDatabase &db, const Table &table, QString *error)
{
    QSqlQuery info(db);
    if (!info.exec(QStringLiteral("PRAGMA table_info(") + table.name + QStringLiteral(")"))) {
        if (error)
            *error = info.lastError().text();
        return false;
    }
    QStringList present;
    while (info.next())
        present << info.value(1).toString().toLower();
    for (const Column &c : table.columns) {
        if (c.type == T::AutoId || present.contains(c.name.toLower()))
            continue;
        if (!run(db, QStringLiteral("ALTER TABLE ") + table.name + QStringLiteral(" ADD COLUMN ") + columnSql(table, c), {}, error))
            return false;
    }
    return true;
}

// Version 1: every table, the indexes, and the rows a new installation starts with. Tables of
// an older database without a version mark are completed, never recreated.
bool upgradeTo1(QSqlDatabase &db, QString *error)
{
    for (const Table &t : tables()) {
        if (!run(db, createTableSql(t), {}, error) || !addMissingColumns(db, t, error))
            return false;
    }

    const QStringList indexes = {
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ix_ReceiptMain_ReceiptNO ON tb_ReceiptMain(ReceiptNO COLLATE NOCASE)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_ReceiptMain_ReceiptDate ON tb_ReceiptMain(ReceiptDate)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_ReceiptDetail_ReceiptNO ON tb_ReceiptDetail(ReceiptNO)"),
    };
    for (const QString &sql : indexes)
        if (!run(db, sql, {}, error))
            return false;

    // The top administrator: an empty password, replaced by its hash at the first login.
    if (!run(db,
             QStringLiteral("INSERT INTO tb_User(UserName, RealName, PWD, Power, Status) "
                            "SELECT 'admin', ?, '', ?, ? WHERE NOT EXISTS (SELECT 1 FROM tb_User)"),
             {QStringLiteral("系统管理员"), QStringLiteral("管理员"), QStringLiteral("有效")}, error))
        return false;
    if (!run(db,
             QStringLiteral("INSERT INTO tb_PrintSetting(id, Logo, QRCode, ReceiptTitle, BottomRemark, RightRemark) "
                            "SELECT 1, '', '', ?, '', '' WHERE NOT EXISTS (SELECT 1 FROM tb_PrintSetting WHERE id = 1)"),
             {QStringLiteral("收 款 收 据")}, error))
        return false;

    // Common payment methods and course units, so a new school can write its first receipt at
    // once; inserted oldest first, since lists show the newest first.
    const QList<std::pair<QString, QStringList>> starters = {
        {QStringLiteral("tb_PayType"),
         {QStringLiteral("银行转账"), QStringLiteral("刷卡"), QStringLiteral("支付宝"), QStringLiteral("微信"), QStringLiteral("现金")}},
        {QStringLiteral("tb_ProductUnit"),
         {QStringLiteral("套"), QStringLiteral("本"), QStringLiteral("月"), QStringLiteral("学期"), QStringLiteral("期"), QStringLiteral("课时")}},
    };
    for (const auto &[table, names] : starters) {
        QSqlQuery count(db);
        if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !count.next()) {
            if (error)
                *error = count.lastError().text();
            return false;
        }
        if (count.value(0).toInt() > 0)
            continue;
        for (const QString &name : names)
            if (!run(db, QStringLiteral("INSERT INTO ") + table + QStringLiteral("(Name) VALUES (?)"), {name}, error))
                return false;
    }
    return true;
}

// ---- Version 2: sorted history pages from indexes, student lookups, statistics summaries ----

// A ReceiptDate written 'yyyy-MM-dd hh:mm:ss' with an hour up to 23: for such dates "between day a
// 00:00:00 and day b 23:59:59" holds exactly when the day part lies between a and b.
QString oddDate(const QString &x)
{
    return QStringLiteral("(NOT (coalesce(%1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]', 0) "
                          "AND substr(%1, 12, 2) <= '23'))")
        .arg(x);
}
QString dayOf(const QString &x)
{
    return QStringLiteral("coalesce(substr(%1, 1, 10), '')").arg(x);
}
QString monthOf(const QString &x)
{
    return QStringLiteral("coalesce(substr(%1, 1, 7), '')").arg(x);
}
// The key columns of a line in tb_StatSaleMonth (course, unit, price, null bits), from the row
// alias r ("new", "old", "d").
QString saleKey(const QString &r, bool named = false)
{
    return named ? QStringLiteral("coalesce(%1.Major, '') AS Major, coalesce(%1.ProductUnit, '') AS ProductUnit, "
                                  "coalesce(%1.Price, 0) AS Price, "
                                  "(%1.Major IS NULL) + 2 * (%1.ProductUnit IS NULL) + 4 * (%1.Price IS NULL) AS Nulls")
                       .arg(r)
                 : QStringLiteral("coalesce(%1.Major, ''), coalesce(%1.ProductUnit, ''), coalesce(%1.Price, 0), "
                                  "(%1.Major IS NULL) + 2 * (%1.ProductUnit IS NULL) + 4 * (%1.Price IS NULL)")
                       .arg(r);
}
// Grouping of lines as the key's collations compare them.
QString saleGroup(const QString &r)
{
    return QStringLiteral("coalesce(%1.Major, '') COLLATE NOCASE, coalesce(%1.ProductUnit, '') COLLATE NOCASE, "
                          "coalesce(%1.Price, 0), (%1.Major IS NULL) + 2 * (%1.ProductUnit IS NULL) + 4 * (%1.Price IS NULL)")
        .arg(r);
}
// A number as total() counts it: null and text that is no number count 0.
QString amount(const QString &x)
{
    return QStringLiteral("(coalesce(%1, 0) + 0)").arg(x);
}

// Adds the lines of the receipt numbered `number`, in month `month`, to tb_StatSaleMonth.
QString addLinesOfReceipt(const QString &number, const QString &month)
{
    return QStringLiteral("INSERT INTO tb_StatSaleMonth(Month, Major, ProductUnit, Price, Nulls, Num, SubTotal, Lines) "
                          "SELECT %2, %3, total(d.Num), total(d.SubTotal), count(*) FROM tb_ReceiptDetail d "
                          "WHERE d.ReceiptNO = %1 GROUP BY %4 "
                          "ON CONFLICT(Month, Major, ProductUnit, Price, Nulls) DO UPDATE SET Num = Num + excluded.Num, "
                          "SubTotal = SubTotal + excluded.SubTotal, Lines = Lines + excluded.Lines;")
        .arg(number, month, saleKey(QStringLiteral("d")), saleGroup(QStringLiteral("d")));
}

// Takes the lines of the receipt numbered `number`, in month `month`, out of tb_StatSaleMonth.
// A group left without lines keeps its row with exact zeros (reads skip Lines = 0).
QString removeLinesOfReceipt(const QString &number, const QString &month)
{
    return QStringLiteral("UPDATE tb_StatSaleMonth SET Lines = tb_StatSaleMonth.Lines - x.Lines, "
                          "Num = CASE WHEN tb_StatSaleMonth.Lines = x.Lines THEN 0 ELSE tb_StatSaleMonth.Num - x.Num END, "
                          "SubTotal = CASE WHEN tb_StatSaleMonth.Lines = x.Lines THEN 0 "
                          "ELSE tb_StatSaleMonth.SubTotal - x.SubTotal END "
                          "FROM (SELECT %3, total(d.Num) AS Num, total(d.SubTotal) AS SubTotal, count(*) AS Lines "
                          "FROM tb_ReceiptDetail d WHERE d.ReceiptNO = %1 GROUP BY %4) AS x "
                          "WHERE tb_StatSaleMonth.Month = %2 AND tb_StatSaleMonth.Major = x.Major "
                          "AND tb_StatSaleMonth.ProductUnit = x.ProductUnit AND tb_StatSaleMonth.Price = x.Price "
                          "AND tb_StatSaleMonth.Nulls = x.Nulls;")
        .arg(number, month, saleKey(QStringLiteral("d"), true), saleGroup(QStringLiteral("d")));
}

// Adds / takes out one line (row alias r) when its receipt exists.
QString addLine(const QString &r)
{
    return QStringLiteral("INSERT INTO tb_StatSaleMonth(Month, Major, ProductUnit, Price, Nulls, Num, SubTotal, Lines) "
                          "SELECT %2, %3, %4, %5, 1 FROM tb_ReceiptMain m WHERE m.ReceiptNO = %1.ReceiptNO "
                          "ON CONFLICT(Month, Major, ProductUnit, Price, Nulls) DO UPDATE SET Num = Num + excluded.Num, "
                          "SubTotal = SubTotal + excluded.SubTotal, Lines = Lines + 1;")
        .arg(r, monthOf(QStringLiteral("m.ReceiptDate")), saleKey(r), amount(r + QStringLiteral(".Num")),
             amount(r + QStringLiteral(".SubTotal")));
}
QString removeLine(const QString &r)
{
    return QStringLiteral("UPDATE tb_StatSaleMonth SET Lines = Lines - 1, "
                          "Num = CASE WHEN Lines = 1 THEN 0 ELSE Num - %2 END, "
                          "SubTotal = CASE WHEN Lines = 1 THEN 0 ELSE SubTotal - %3 END "
                          "WHERE Month = (SELECT %4 FROM tb_ReceiptMain m WHERE m.ReceiptNO = %1.ReceiptNO) "
                          "AND (Major, ProductUnit, Price, Nulls) = (%5);")
        .arg(r, amount(r + QStringLiteral(".Num")), amount(r + QStringLiteral(".SubTotal")),
             monthOf(QStringLiteral("m.ReceiptDate")), saleKey(r));
}

// Adds / takes out one receipt (row alias r) in tb_StatReceiptDay.
QString addReceiptDay(const QString &r)
{
    return QStringLiteral("INSERT INTO tb_StatReceiptDay(Odd, Day, Receipts, Total) VALUES (%1, %2, 1, %3) "
                          "ON CONFLICT(Odd, Day) DO UPDATE SET Receipts = Receipts + 1, Total = Total + excluded.Total;")
        .arg(oddDate(r + QStringLiteral(".ReceiptDate")), dayOf(r + QStringLiteral(".ReceiptDate")),
             amount(r + QStringLiteral(".Total")));
}
QString removeReceiptDay(const QString &r)
{
    return QStringLiteral("UPDATE tb_StatReceiptDay SET Receipts = Receipts - 1, "
                          "Total = CASE WHEN Receipts = 1 THEN 0 ELSE Total - %3 END WHERE Odd = %1 AND Day = %2;")
        .arg(oddDate(r + QStringLiteral(".ReceiptDate")), dayOf(r + QStringLiteral(".ReceiptDate")),
             amount(r + QStringLiteral(".Total")));
}

// A trigger's name and the statement that makes it.
std::pair<QString, QString> trigger(const char *name, const QString &when, const QString &body)
{
    const QString n = QLatin1String(name);
    return {n, QStringLiteral("CREATE TRIGGER ") + n + u' ' + when + QStringLiteral(" BEGIN ") + body + QStringLiteral(" END")};
}

// The triggers that keep both summaries.
QList<std::pair<QString, QString>> summaryTriggers()
{
    const QString oldNO = QStringLiteral("old.ReceiptNO"), newNO = QStringLiteral("new.ReceiptNO");
    const QString oldMonth = monthOf(QStringLiteral("old.ReceiptDate")), newMonth = monthOf(QStringLiteral("new.ReceiptDate"));
    const QString o = QStringLiteral("old"), n = QStringLiteral("new");
    return {
        trigger("tr_ReceiptMain_Insert", QStringLiteral("AFTER INSERT ON tb_ReceiptMain"),
                addReceiptDay(n) + addLinesOfReceipt(newNO, newMonth)),
        trigger("tr_ReceiptMain_Delete", QStringLiteral("AFTER DELETE ON tb_ReceiptMain"),
                removeReceiptDay(o) + removeLinesOfReceipt(oldNO, oldMonth)),
        trigger("tr_ReceiptMain_UpdateDay", QStringLiteral("AFTER UPDATE OF ReceiptDate, Total ON tb_ReceiptMain"),
                removeReceiptDay(o) + addReceiptDay(n)),
        trigger("tr_ReceiptMain_UpdateSale",
                QStringLiteral("AFTER UPDATE OF ReceiptNO, ReceiptDate ON tb_ReceiptMain "
                               "WHEN old.ReceiptNO IS NOT new.ReceiptNO OR %1 IS NOT %2")
                    .arg(oldMonth, newMonth),
                removeLinesOfReceipt(oldNO, oldMonth) + addLinesOfReceipt(newNO, newMonth)),
        trigger("tr_ReceiptDetail_Insert", QStringLiteral("AFTER INSERT ON tb_ReceiptDetail"), addLine(n)),
        trigger("tr_ReceiptDetail_Delete", QStringLiteral("AFTER DELETE ON tb_ReceiptDetail"), removeLine(o)),
        trigger("tr_ReceiptDetail_Update",
                QStringLiteral("AFTER UPDATE OF ReceiptNO, Major, ProductUnit, Price, Num, SubTotal ON tb_ReceiptDetail"),
                removeLine(o) + addLine(n)),
    };
}

bool upgradeTo2(QSqlDatabase &db, QString *error)
{
    // The date index gains the number, so the statistics list (by date, then number) and a sort
    // of the history by date read in index order.
    QStringList statements = {QStringLiteral("DROP INDEX IF EXISTS ix_ReceiptMain_ReceiptDate")};
    for (const QString &column : receiptSortColumns())
        statements << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_ReceiptMain_%1 ON tb_ReceiptMain(%1, ReceiptNO)").arg(column);
    statements << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_Student_StudentName ON tb_Student(StudentName COLLATE NOCASE)")
               << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_Student_StudentNO_StudentName "
                                 "ON tb_Student(StudentNO COLLATE NOCASE, StudentName COLLATE NOCASE)")
               << QStringLiteral("CREATE TABLE IF NOT EXISTS tb_StatReceiptDay (Odd INTEGER NOT NULL, Day TEXT NOT NULL, "
                                 "Receipts INTEGER NOT NULL, Total REAL NOT NULL, PRIMARY KEY (Odd, Day)) WITHOUT ROWID")
               << QStringLiteral("CREATE TABLE IF NOT EXISTS tb_StatSaleMonth (Month TEXT NOT NULL, "
                                 "Major TEXT COLLATE NOCASE NOT NULL, ProductUnit TEXT COLLATE NOCASE NOT NULL, "
                                 "Price REAL NOT NULL, Nulls INTEGER NOT NULL, Num REAL NOT NULL, SubTotal REAL NOT NULL, "
                                 "Lines INTEGER NOT NULL, PRIMARY KEY (Month, Major, ProductUnit, Price, Nulls)) WITHOUT ROWID");
    for (const QString &sql : std::as_const(statements))
        if (!run(db, sql, {}, error))
            return false;
    for (const auto &trigger : summaryTriggers())
        if (!run(db, trigger.second, {}, error))
            return false;
    return rebuildStatSummaries(db, error);
}

// ---- Version 3: the receipt counters, shared by every desk on the database ----

// One row per custom prefix: the counter text (its width is the width of the numbers). Created
// empty; a prefix's row is made from the settings the first time that prefix numbers a receipt.
bool upgradeTo3(QSqlDatabase &db, QString *error)
{
    return run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS tb_ReceiptCounter (Prefix TEXT NOT NULL PRIMARY KEY, "
                                  "Counter TEXT NOT NULL)"),
               {}, error);
}

// ---- A PostgreSQL server ----
//
// The same tables, made at once in the current version. Texts are citext, so that comparisons,
// sorting, LIKE and the unique receipt number are case-blind as the NOCASE columns of the file
// are; money is numeric(15,2); tb_ReceiptMain carries a rowid column, as every SQLite table has
// one, for the lists that page by row id. The statistics read the receipts themselves (the
// summary tables and their triggers are the file's alone). The version is the one row of
// qinghe_schema.

bool isServer(QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

QString serverColumnSql(const Table &table, const Column &c)
{
    static const QStringList money = {QStringLiteral("Total"), QStringLiteral("Tuition"), QStringLiteral("Price"),
                                      QStringLiteral("SubTotal")};
    const QString name = c.name == QLatin1String("index") ? QStringLiteral("\"index\"") : c.name;
    switch (c.type) {
    case T::AutoId: return name + QStringLiteral(" bigserial PRIMARY KEY");
    case T::Integer:
        return table.name == QLatin1String("tb_PrintSetting") ? name + QStringLiteral(" integer PRIMARY KEY")
                                                               : name + QStringLiteral(" integer");
    case T::Real:
        return money.contains(c.name) ? name + QStringLiteral(" numeric(15,2) DEFAULT 0")
                                      : name + QStringLiteral(" double precision DEFAULT 0");
    case T::Text: return name + QStringLiteral(" citext DEFAULT ''");
    }
    return name;
}

bool createServerTables(QSqlDatabase &db, QString *error)
{
    QStringList statements = {QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext")};
    for (const Table &t : tables()) {
        QStringList cols;
        if (t.name == QLatin1String("tb_ReceiptMain"))
            cols << QStringLiteral("rowid bigserial");
        for (const Column &c : t.columns)
            cols << serverColumnSql(t, c);
        statements << QStringLiteral("CREATE TABLE ") + t.name + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + u')';
    }
    statements << QStringLiteral("CREATE UNIQUE INDEX ix_ReceiptMain_ReceiptNO ON tb_ReceiptMain(ReceiptNO)")
               << QStringLiteral("CREATE UNIQUE INDEX ix_ReceiptMain_rowid ON tb_ReceiptMain(rowid)")
               << QStringLiteral("CREATE INDEX ix_ReceiptDetail_ReceiptNO ON tb_ReceiptDetail(ReceiptNO)");
    for (const QString &column : receiptSortColumns())
        statements << QStringLiteral("CREATE INDEX ix_ReceiptMain_%1 ON tb_ReceiptMain(%1, ReceiptNO)").arg(column);
    statements << QStringLiteral("CREATE INDEX ix_Student_StudentName ON tb_Student(StudentName)")
               << QStringLiteral("CREATE INDEX ix_Student_StudentNO_StudentName ON tb_Student(StudentNO, StudentName)")
               << QStringLiteral("CREATE TABLE tb_ReceiptCounter (Prefix text NOT NULL PRIMARY KEY, Counter text NOT NULL)")
               << QStringLiteral("CREATE TABLE qinghe_schema (Version integer NOT NULL)")
               << QStringLiteral("INSERT INTO qinghe_schema(Version) VALUES (0)");
    for (const QString &sql : std::as_const(statements))
        if (!run(db, sql, {}, error))
            return false;

    if (!run(db, QStringLiteral("INSERT INTO tb_User(UserName, RealName, PWD, Power, Status) VALUES ('admin', ?, '', ?, ?)"),
             {QStringLiteral("系统管理员"), QStringLiteral("管理员"), QStringLiteral("有效")}, error)
        || !run(db,
                QStringLiteral("INSERT INTO tb_PrintSetting(id, Logo, QRCode, ReceiptTitle, BottomRemark, RightRemark) "
                               "VALUES (1, '', '', ?, '', '')"),
                {QStringLiteral("收 款 收 据")}, error))
        return false;
    const QList<std::pair<QString, QStringList>> starters = {
        {QStringLiteral("tb_PayType"),
         {QStringLiteral("银行转账"), QStringLiteral("刷卡"), QStringLiteral("支付宝"), QStringLiteral("微信"), QStringLiteral("现金")}},
        {QStringLiteral("tb_ProductUnit"),
         {QStringLiteral("套"), QStringLiteral("本"), QStringLiteral("月"), QStringLiteral("学期"), QStringLiteral("期"), QStringLiteral("课时")}},
    };
    for (const auto &[table, names] : starters)
        for (const QString &name : names)
            if (!run(db, QStringLiteral("INSERT INTO ") + table + QStringLiteral("(Name) VALUES (?)"), {name}, error))
                return false;
    return true;
}

bool upgradeServer(QSqlDatabase &db, int from, QString *error)
{
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    // Newer versions add their steps here; version 0 is an empty database.
    bool ok = from != 0 || createServerTables(db, error);
    ok = ok && run(db, QStringLiteral("UPDATE qinghe_schema SET Version = ?"), {CurrentVersion}, error);
    if (!ok || !db.commit()) {
        if (ok && error)
            *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

using Step = std::function<bool(QSqlDatabase &, QString *)>;

// steps[i] brings a database from version i to version i + 1.
const QList<Step> &steps()
{
    static const QList<Step> all = {upgradeTo1, upgradeTo2, upgradeTo3};
    static_assert(CurrentVersion == 3, "add an upgrade step for every new version");
    return all;
}

} // namespace

const QList<Table> &tables()
{
    static const QList<Table> all = buildTables();
    return all;
}

const QStringList &receiptSortColumns()
{
    static const QStringList columns = {
        QStringLiteral("ReceiptDate"), QStringLiteral("Total"),       QStringLiteral("StudentNO"),    QStringLiteral("StudentName"),
        QStringLiteral("StudentPhone"), QStringLiteral("FatherPhone"), QStringLiteral("MotherPhone"), QStringLiteral("Weixin"),
        QStringLiteral("QQ"),          QStringLiteral("Email"),       QStringLiteral("IDCard"),       QStringLiteral("Address"),
        QStringLiteral("School"),      QStringLiteral("Grade"),       QStringLiteral("Major"),        QStringLiteral("Teacher"),
        QStringLiteral("Classtime"),   QStringLiteral("Classroom"),   QStringLiteral("Tuition"),      QStringLiteral("PayType"),
        QStringLiteral("Accountant"),  QStringLiteral("Recheck"),     QStringLiteral("Cashier"),      QStringLiteral("Remark")};
    return columns;
}

bool rebuildStatSummaries(QSqlDatabase &db, QString *error)
{
    if (isServer(db))
        return true;  // a server keeps no summaries
    const QString date = QStringLiteral("ReceiptDate");
    const QString mDate = QStringLiteral("m.ReceiptDate");
    const QStringList statements = {
        QStringLiteral("DELETE FROM tb_StatReceiptDay"),
        QStringLiteral("INSERT INTO tb_StatReceiptDay(Odd, Day, Receipts, Total) SELECT %1, %2, count(*), total(Total) "
                       "FROM tb_ReceiptMain GROUP BY 1, 2")
            .arg(oddDate(date), dayOf(date)),
        QStringLiteral("DELETE FROM tb_StatSaleMonth"),
        QStringLiteral("INSERT INTO tb_StatSaleMonth(Month, Major, ProductUnit, Price, Nulls, Num, SubTotal, Lines) "
                       "SELECT %1, %2, total(d.Num), total(d.SubTotal), count(*) FROM tb_ReceiptDetail d "
                       "JOIN tb_ReceiptMain m ON m.ReceiptNO = d.ReceiptNO GROUP BY %1, %3")
            .arg(monthOf(mDate), saleKey(QStringLiteral("d")), saleGroup(QStringLiteral("d"))),
    };
    for (const QString &sql : statements)
        if (!run(db, sql, {}, error))
            return false;
    return true;
}

bool emptyReceiptTables(QSqlDatabase &db, QString *error)
{
    if (isServer(db))
        return run(db, QStringLiteral("DELETE FROM tb_ReceiptDetail"), {}, error)
               && run(db, QStringLiteral("DELETE FROM tb_ReceiptMain"), {}, error);
    QList<std::pair<QString, QString>> deleteTriggers;
    for (const auto &trigger : summaryTriggers())
        if (trigger.first.endsWith(QLatin1String("_Delete")))
            deleteTriggers << trigger;
    for (const auto &trigger : std::as_const(deleteTriggers))
        if (!run(db, QStringLiteral("DROP TRIGGER IF EXISTS ") + trigger.first, {}, error))
            return false;
    for (const char *table : {"tb_ReceiptMain", "tb_ReceiptDetail", "tb_StatReceiptDay", "tb_StatSaleMonth"})
        if (!run(db, QStringLiteral("DELETE FROM ") + QLatin1String(table), {}, error))
            return false;
    for (const auto &trigger : std::as_const(deleteTriggers))
        if (!run(db, trigger.second, {}, error))
            return false;
    return true;
}

QStringList lookupTables()
{
    return {QStringLiteral("tb_School"),     QStringLiteral("tb_Grade"),       QStringLiteral("tb_Major"),
            QStringLiteral("tb_Teacher"),    QStringLiteral("tb_Classtime"),   QStringLiteral("tb_Classroom"),
            QStringLiteral("tb_ProductUnit"), QStringLiteral("tb_PayType"),    QStringLiteral("tb_Accountant"),
            QStringLiteral("tb_Recheck"),    QStringLiteral("tb_Cashier"),     QStringLiteral("tb_Remark")};
}

int version(QSqlDatabase &db)
{
    if (isServer(db)) {
        if (!db.tables().contains(QStringLiteral("qinghe_schema")))
            return 0;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT Version FROM qinghe_schema")) || !q.next())
            return -1;
        return q.value(0).toInt();
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool isOurDatabase(QSqlDatabase &db, QString *why)
{
    if (isServer(db)) {
        // an empty database becomes ours; one with other tables is not
        const QStringList present = db.tables();
        if (!present.isEmpty() && !present.contains(QStringLiteral("qinghe_schema"))) {
            if (why)
                *why = QStringLiteral("数据库中已有其他程序的数据表");
            return false;
        }
        if (version(db) > CurrentVersion) {
            if (why)
                *why = QStringLiteral("数据库由较新版本的程序创建");
            return false;
        }
        return true;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                               "AND name IN ('tb_User', 'tb_ReceiptMain', 'tb_ReceiptDetail')"))
        || !q.next()) {
        if (why)
            *why = q.lastError().text();
        return false;
    }
    if (q.value(0).toInt() != 3) {
        if (why)
            *why = QStringLiteral("缺少本程序的数据表");
        return false;
    }
    if (version(db) > CurrentVersion) {
        if (why)
            *why = QStringLiteral("数据库由较新版本的程序创建");
        return false;
    }
    return true;
}

bool upgrade(QSqlDatabase &db, QString *error)
{
    const int from = version(db);
    if (from < 0) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    if (from >= CurrentVersion)
        return true;
    if (isServer(db))
        return upgradeServer(db, from, error);
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    for (int v = from; v < CurrentVersion; ++v) {
        if (!steps().at(v)(db, error)) {
            db.rollback();
            return false;
        }
    }
    // PRAGMA takes no bound value; CurrentVersion is a compile-time number.
    if (!run(db, QStringLiteral("PRAGMA user_version = ") + QString::number(CurrentVersion), {}, error)
        || !db.commit()) {
        if (error && error->isEmpty())
            *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

bool createDatabaseFile(const QString &path, QString *error)
{
    if (QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("文件已存在：") + path;
        return false;
    }
    {
        // An empty file is a valid empty database; creating it first sets its permissions
        // before any data goes in (SQLite gives its journal the same permissions).
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            if (error)
                *error = file.errorString();
            return false;
        }
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    const QString name = QStringLiteral("qinghe-create-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            ok = upgrade(db, error);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok)
        QFile::remove(path);
    return ok;
}

} // namespace Schema
