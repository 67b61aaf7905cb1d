#include "schema/Schema.h"

#include "domain/StudentRecord.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <functional>

using namespace Qt::StringLiterals;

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

// A student's fields (the register's columns, and the copy every receipt keeps), the tuition a
// number.
QList<Column> studentColumns()
{
    QList<Column> columns;
    for (const GlobalHelper::StudentField &f : GlobalHelper::StudentFields())
        columns.append({QString(f.column), f.text ? T::Text : T::Real});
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

    Table main{u"tb_ReceiptMain"_s, {}};
    main.columns << Column{u"ReceiptNO"_s, T::Text} << Column{u"ReceiptDate"_s, T::Text};
    main.columns << textColumns({u"PayType", u"Accountant", u"Recheck", u"Cashier"});
    main.columns << Column{u"Total"_s, T::Real} << Column{u"TotalBig"_s, T::Text};
    main.columns << digitColumns(u"TotalBig"_s);
    main.columns << Column{u"Remark"_s, T::Text} << studentColumns();
    // Who saved the receipt and when; its state (Status '' or "作废", with who voided it, when and
    // why); how often it was printed; for a refund, the number of the receipt it refunds.
    main.columns << textColumns({u"Operator", u"CreatedTime", u"Status", u"VoidReason", u"VoidUser", u"VoidTime"});
    main.columns << Column{u"PrintCount"_s, T::Integer};
    main.columns << textColumns({u"OriginalNO", u"RefundReason"});
    all << main;

    Table detail{u"tb_ReceiptDetail"_s, {}};
    detail.columns << Column{u"ID"_s, T::AutoId} << Column{u"index"_s, T::Integer};
    detail.columns << textColumns(
        {u"ReceiptNO", u"Code", u"Major", u"Teacher", u"Classtime", u"Classroom", u"ProductUnit"});
    detail.columns << Column{u"Num"_s, T::Real} << Column{u"Price"_s, T::Real} << Column{u"SubTotal"_s, T::Real};
    detail.columns << digitColumns(u"SubTotal"_s);
    detail.columns << Column{u"Remark"_s, T::Text};
    all << detail;

    Table student{u"tb_Student"_s, {{u"ID"_s, T::AutoId}}};
    student.columns << studentColumns();
    all << student;

    Table product{u"tb_Product"_s, {{u"ID"_s, T::AutoId}}};
    product.columns << textColumns({u"Code", u"Major", u"Teacher", u"Classtime", u"Classroom", u"ProductUnit"});
    product.columns << Column{u"Price"_s, T::Real} << Column{u"Remark"_s, T::Text};
    all << product;

    Table user{u"tb_User"_s, {{u"ID"_s, T::AutoId}}};
    user.columns << textColumns({u"UserName", u"RealName", u"PWD", u"Power", u"Status"});
    all << user;

    Table print{u"tb_PrintSetting"_s, {{u"id"_s, T::Integer}}};
    print.columns << textColumns({u"Logo", u"QRCode", u"ReceiptTitle", u"BottomRemark", u"RightRemark"});
    all << print;

    for (const QString &name : lookupTables())
        all << Table{name, {{u"ID"_s, T::AutoId}, {u"Name"_s, T::Text}}};

    // Append-only: one row per recorded action, chained by hashes, one chain per receipt-number
    // series, each row signed by the desk that wrote it; a receipt's rows carry the digest of the
    // receipt as stored (see audit/AuditTrail.h).
    Table audit{u"tb_AuditLog"_s, {{u"ID"_s, T::AutoId}}};
    audit.columns << textColumns({u"Time", u"UserName", u"Action", u"ReceiptNO", u"Detail", u"PrevHash", u"Hash",
                                  u"Chain", u"Digest", u"Signature"});
    all << audit;

    // One row per daily close: the day, the operator it was limited to ('' for all), who closed
    // it and when, and the figures it showed.
    Table close{u"tb_DayClose"_s, {{u"ID"_s, T::AutoId}}};
    close.columns << textColumns({u"Day", u"Operator", u"ClosedBy", u"ClosedTime"});
    close.columns << Column{u"Receipts"_s, T::Integer} << Column{u"Total"_s, T::Real} << Column{u"Detail"_s, T::Text};
    all << close;

    // The public keys receipts are signed with, one per desk that signs.
    Table keys{u"tb_SigningKey"_s, {{u"ID"_s, T::AutoId}}};
    keys.columns << textColumns({u"PublicKey", u"CreatedTime"});
    all << keys;
    return all;
}

QString columnSql(const Table &table, const Column &c)
{
    const QString name = u"["_s + c.name + u"]"_s;
    switch (c.type) {
    case T::AutoId: return name + u" INTEGER PRIMARY KEY AUTOINCREMENT"_s;
    case T::Integer:
        // tb_PrintSetting.id addresses its single row
        return table.name == QLatin1String("tb_PrintSetting") ? name + u" INTEGER PRIMARY KEY"_s
                                                              : name + u" INTEGER DEFAULT 0"_s;
    case T::Real: return name + u" REAL DEFAULT 0"_s;
    case T::Text: return name + u" TEXT COLLATE NOCASE DEFAULT ''"_s;
    }
    return name;
}

QString createTableSql(const Table &table)
{
    QStringList cols;
    for (const Column &c : table.columns)
        cols << columnSql(table, c);
    return u"CREATE TABLE IF NOT EXISTS "_s + table.name + u" ("_s + cols.join(u", "_s) + u")"_s;
}

bool run(QSqlDatabase &db, const QString &sql, const QVariantList &values, QString *error)
{
    QSqlQuery q(db);
    if (values.isEmpty()) {
        // statements without values run as they stand (a server prepares no DDL)
        if (!q.exec(sql)) {
            if (error)
                *error = q.lastError().text() + u" ["_s + sql + u"]"_s;
            return false;
        }
        return true;
    }
    if (!q.prepare(sql)) {
        if (error)
            *error = q.lastError().text() + u" ["_s + sql + u"]"_s;
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text() + u" ["_s + sql + u"]"_s;
        return false;
    }
    return true;
}

// Adds the columns a table of an older database lacks (an auto-number key cannot be added).
bool addMissingColumns(QSqlDatabase &db, const Table &table, QString *error)
{
    QSqlQuery info(db);
    if (!info.exec(u"PRAGMA table_info("_s + table.name + u")"_s)) {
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
        if (!run(db, u"ALTER TABLE "_s + table.name + u" ADD COLUMN "_s + columnSql(table, c), {}, error))
            return false;
    }
    return true;
}

// Inserts the starter lists into the lists that are still empty, oldest first, since lists show
// the newest first.
bool insertStarterLists(QSqlDatabase &db, QString *error)
{
    for (const auto &[table, names] : starterLists()) {
        QSqlQuery count(db);
        if (!count.exec(u"SELECT COUNT(*) FROM "_s + table) || !count.next()) {
            if (error)
                *error = count.lastError().text();
            return false;
        }
        if (count.value(0).toInt() > 0)
            continue;
        for (const QString &name : names)
            if (!run(db, u"INSERT INTO "_s + table + u"(Name) VALUES (?)"_s, {name}, error))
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
        u"CREATE UNIQUE INDEX IF NOT EXISTS ix_ReceiptMain_ReceiptNO ON tb_ReceiptMain(ReceiptNO COLLATE NOCASE)"_s,
        u"CREATE INDEX IF NOT EXISTS ix_ReceiptMain_ReceiptDate ON tb_ReceiptMain(ReceiptDate)"_s,
        u"CREATE INDEX IF NOT EXISTS ix_ReceiptDetail_ReceiptNO ON tb_ReceiptDetail(ReceiptNO)"_s,
    };
    for (const QString &sql : indexes)
        if (!run(db, sql, {}, error))
            return false;

    // The top administrator: an empty password, replaced by its hash at the first login.
    if (!run(db,
             u"INSERT INTO tb_User(UserName, RealName, PWD, Power, Status) "
             "SELECT 'admin', ?, '', ?, ? WHERE NOT EXISTS (SELECT 1 FROM tb_User)"_s,
             {seededAdminName(), u"管理员"_s, u"有效"_s}, error))
        return false;
    if (!run(db,
             u"INSERT INTO tb_PrintSetting(id, Logo, QRCode, ReceiptTitle, BottomRemark, RightRemark) "
             "SELECT 1, '', '', ?, '', '' WHERE NOT EXISTS (SELECT 1 FROM tb_PrintSetting WHERE id = 1)"_s,
             {u"收 款 收 据"_s}, error))
        return false;

    return insertStarterLists(db, error);
}

// ---- Version 2: sorted history pages from indexes, student lookups, statistics summaries ----

// A ReceiptDate written 'yyyy-MM-dd hh:mm:ss' with an hour up to 23: for such dates "between day a
// 00:00:00 and day b 23:59:59" holds exactly when the day part lies between a and b.
QString oddDate(const QString &x)
{
    return u"(NOT (coalesce(%1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]', 0) "
           "AND substr(%1, 12, 2) <= '23'))"_s.arg(x);
}
QString dayOf(const QString &x)
{
    return u"coalesce(substr(%1, 1, 10), '')"_s.arg(x);
}
QString monthOf(const QString &x)
{
    return u"coalesce(substr(%1, 1, 7), '')"_s.arg(x);
}
// The key columns of a line in tb_StatSaleMonth (course, unit, price, null bits), from the row
// alias r ("new", "old", "d").
QString saleKey(const QString &r, bool named = false)
{
    return named ? u"coalesce(%1.Major, '') AS Major, coalesce(%1.ProductUnit, '') AS ProductUnit, "
                   "coalesce(%1.Price, 0) AS Price, "
                   "(%1.Major IS NULL) + 2 * (%1.ProductUnit IS NULL) + 4 * (%1.Price IS NULL) AS Nulls"_s.arg(r)
                 : u"coalesce(%1.Major, ''), coalesce(%1.ProductUnit, ''), coalesce(%1.Price, 0), "
                   "(%1.Major IS NULL) + 2 * (%1.ProductUnit IS NULL) + 4 * (%1.Price IS NULL)"_s.arg(r);
}
// Grouping of lines as the key's collations compare them.
QString saleGroup(const QString &r)
{
    return u"coalesce(%1.Major, '') COLLATE NOCASE, coalesce(%1.ProductUnit, '') COLLATE NOCASE, "
           "coalesce(%1.Price, 0), (%1.Major IS NULL) + 2 * (%1.ProductUnit IS NULL) + 4 * (%1.Price IS NULL)"_s.arg(r);
}
// A number as total() counts it: null and text that is no number count 0.
QString amount(const QString &x)
{
    return u"(coalesce(%1, 0) + 0)"_s.arg(x);
}

// True when the receipt (row alias r) is not void: only such receipts count in the summaries.
QString counts(const QString &r)
{
    return u"(%1.Status IS NOT '作废')"_s.arg(r);
}

// The lists the statistics condition on by name, kept as keys of both summaries so that a
// condition on any of them reads the summaries too.
const QStringList &summaryLists()
{
    static const QStringList lists = {u"PayType"_s, u"Accountant"_s, u"Recheck"_s, u"Cashier"_s};
    return lists;
}
// The list columns as summary keys, from the receipt row alias r: "" for null.
QString listKey(const QString &r)
{
    QStringList terms;
    for (const QString &column : summaryLists())
        terms << u"coalesce(%1.%2, '')"_s.arg(r, column);
    return terms.join(u", "_s);
}
// Grouping by the list keys as the summaries compare them, without regard to case.
QString listGroup(const QString &r)
{
    QStringList terms;
    for (const QString &column : summaryLists())
        terms << u"coalesce(%1.%2, '') COLLATE NOCASE"_s.arg(r, column);
    return terms.join(u", "_s);
}
// The key columns of the summaries for the lists: "PayType, Accountant, Recheck, Cashier".
QString listColumns()
{
    return summaryLists().join(u", "_s);
}

// Adds the lines of the receipt numbered `number`, in month `month`, to tb_StatSaleMonth, when
// `when` holds.
QString addLinesOfReceipt(const QString &number, const QString &month, const QString &when)
{
    return u"INSERT INTO tb_StatSaleMonth(Month, Major, ProductUnit, Price, Nulls, Num, SubTotal, Lines) "
           "SELECT %2, %3, total(d.Num), total(d.SubTotal), count(*) FROM tb_ReceiptDetail d "
           "WHERE d.ReceiptNO = %1 AND %5 GROUP BY %4 "
           "ON CONFLICT(Month, Major, ProductUnit, Price, Nulls) DO UPDATE SET Num = Num + excluded.Num, "
           "SubTotal = SubTotal + excluded.SubTotal, Lines = Lines + excluded.Lines;"_s.arg(
               number, month, saleKey(u"d"_s), saleGroup(u"d"_s), when);
}

// Takes the lines of the receipt numbered `number`, in month `month`, out of tb_StatSaleMonth,
// when `when` holds. A group left without lines keeps its row with exact zeros (reads skip
// Lines = 0).
QString removeLinesOfReceipt(const QString &number, const QString &month, const QString &when)
{
    return u"UPDATE tb_StatSaleMonth SET Lines = tb_StatSaleMonth.Lines - x.Lines, "
           "Num = CASE WHEN tb_StatSaleMonth.Lines = x.Lines THEN 0 ELSE tb_StatSaleMonth.Num - x.Num END, "
           "SubTotal = CASE WHEN tb_StatSaleMonth.Lines = x.Lines THEN 0 "
           "ELSE tb_StatSaleMonth.SubTotal - x.SubTotal END "
           "FROM (SELECT %3, total(d.Num) AS Num, total(d.SubTotal) AS SubTotal, count(*) AS Lines "
           "FROM tb_ReceiptDetail d WHERE d.ReceiptNO = %1 AND %5 GROUP BY %4) AS x "
           "WHERE tb_StatSaleMonth.Month = %2 AND tb_StatSaleMonth.Major = x.Major "
           "AND tb_StatSaleMonth.ProductUnit = x.ProductUnit AND tb_StatSaleMonth.Price = x.Price "
           "AND tb_StatSaleMonth.Nulls = x.Nulls;"_s.arg(number, month, saleKey(u"d"_s, true), saleGroup(u"d"_s), when);
}

// Adds / takes out one line (row alias r) when its receipt exists and is not void.
QString addLine(const QString &r)
{
    return u"INSERT INTO tb_StatSaleMonth(Month, Major, ProductUnit, Price, Nulls, Num, SubTotal, Lines) "
           "SELECT %2, %3, %4, %5, 1 FROM tb_ReceiptMain m WHERE m.ReceiptNO = %1.ReceiptNO AND %6 "
           "ON CONFLICT(Month, Major, ProductUnit, Price, Nulls) DO UPDATE SET Num = Num + excluded.Num, "
           "SubTotal = SubTotal + excluded.SubTotal, Lines = Lines + 1;"_s.arg(
               r, monthOf(u"m.ReceiptDate"_s), saleKey(r), amount(r + u".Num"_s), amount(r + u".SubTotal"_s),
               counts(u"m"_s));
}
QString removeLine(const QString &r)
{
    return u"UPDATE tb_StatSaleMonth SET Lines = Lines - 1, "
           "Num = CASE WHEN Lines = 1 THEN 0 ELSE Num - %2 END, "
           "SubTotal = CASE WHEN Lines = 1 THEN 0 ELSE SubTotal - %3 END "
           "WHERE Month = (SELECT %4 FROM tb_ReceiptMain m WHERE m.ReceiptNO = %1.ReceiptNO AND %6) "
           "AND (Major, ProductUnit, Price, Nulls) = (%5);"_s.arg(r, amount(r + u".Num"_s), amount(r + u".SubTotal"_s),
                                                                  monthOf(u"m.ReceiptDate"_s), saleKey(r),
                                                                  counts(u"m"_s));
}

// Adds / takes out one receipt (row alias r) in tb_StatReceiptDay, when it is not void.
QString addReceiptDay(const QString &r)
{
    return u"INSERT INTO tb_StatReceiptDay(Odd, Day, %5, Receipts, Total) SELECT %1, %2, %6, 1, %3 WHERE %4 "
           "ON CONFLICT(Odd, Day, %5) DO UPDATE SET Receipts = Receipts + 1, Total = Total + excluded.Total;"_s.arg(
               oddDate(r + u".ReceiptDate"_s), dayOf(r + u".ReceiptDate"_s), amount(r + u".Total"_s), counts(r),
               listColumns(), listKey(r));
}
QString removeReceiptDay(const QString &r)
{
    return u"UPDATE tb_StatReceiptDay SET Receipts = Receipts - 1, "
           "Total = CASE WHEN Receipts = 1 THEN 0 ELSE Total - %3 END "
           "WHERE Odd = %1 AND Day = %2 AND (%5) = (%6) AND %4;"_s.arg(
               oddDate(r + u".ReceiptDate"_s), dayOf(r + u".ReceiptDate"_s), amount(r + u".Total"_s), counts(r),
               listColumns(), listKey(r));
}

// A trigger's name and the statement that makes it.
std::pair<QString, QString> trigger(const char *name, const QString &when, const QString &body)
{
    const QString n = QLatin1String(name);
    return {n, u"CREATE TRIGGER "_s + n + u' ' + when + u" BEGIN "_s + body + u" END"_s};
}

// The triggers that keep both summaries.
QList<std::pair<QString, QString>> summaryTriggers()
{
    const QString oldNO = u"old.ReceiptNO"_s, newNO = u"new.ReceiptNO"_s;
    const QString oldMonth = monthOf(u"old.ReceiptDate"_s), newMonth = monthOf(u"new.ReceiptDate"_s);
    const QString o = u"old"_s, n = u"new"_s;
    return {
        trigger("tr_ReceiptMain_Insert", u"AFTER INSERT ON tb_ReceiptMain"_s,
                addReceiptDay(n) + addLinesOfReceipt(newNO, newMonth, counts(n))),
        trigger("tr_ReceiptMain_Delete", u"AFTER DELETE ON tb_ReceiptMain"_s,
                removeReceiptDay(o) + removeLinesOfReceipt(oldNO, oldMonth, counts(o))),
        trigger("tr_ReceiptMain_UpdateDay",
                u"AFTER UPDATE OF ReceiptDate, Total, Status, %1 ON tb_ReceiptMain"_s.arg(listColumns()),
                removeReceiptDay(o) + addReceiptDay(n)),
        trigger("tr_ReceiptMain_UpdateSale",
                u"AFTER UPDATE OF ReceiptNO, ReceiptDate, Status ON tb_ReceiptMain "
                "WHEN old.ReceiptNO IS NOT new.ReceiptNO OR %1 IS NOT %2 OR %3 IS NOT %4"_s.arg(oldMonth, newMonth,
                                                                                                counts(o), counts(n)),
                removeLinesOfReceipt(oldNO, oldMonth, counts(o)) + addLinesOfReceipt(newNO, newMonth, counts(n))),
        trigger("tr_ReceiptDetail_Insert", u"AFTER INSERT ON tb_ReceiptDetail"_s, addLine(n)),
        trigger("tr_ReceiptDetail_Delete", u"AFTER DELETE ON tb_ReceiptDetail"_s, removeLine(o)),
        trigger("tr_ReceiptDetail_Update",
                u"AFTER UPDATE OF ReceiptNO, Major, ProductUnit, Price, Num, SubTotal ON tb_ReceiptDetail"_s,
                removeLine(o) + addLine(n)),
    };
}

// The two summary tables: per day and the lists the statistics condition on; per month and course.
QStringList summaryTables()
{
    QString lists;
    for (const QString &column : summaryLists())
        lists += column + u" TEXT COLLATE NOCASE NOT NULL, "_s;
    return {u"CREATE TABLE IF NOT EXISTS tb_StatReceiptDay (Odd INTEGER NOT NULL, Day TEXT NOT NULL, %1"
            "Receipts INTEGER NOT NULL, Total REAL NOT NULL, PRIMARY KEY (Odd, Day, %2)) WITHOUT ROWID"_s.arg(
                lists, listColumns()),
            u"CREATE TABLE IF NOT EXISTS tb_StatSaleMonth (Month TEXT NOT NULL, "
            "Major TEXT COLLATE NOCASE NOT NULL, ProductUnit TEXT COLLATE NOCASE NOT NULL, "
            "Price REAL NOT NULL, Nulls INTEGER NOT NULL, Num REAL NOT NULL, SubTotal REAL NOT NULL, "
            "Lines INTEGER NOT NULL, PRIMARY KEY (Month, Major, ProductUnit, Price, Nulls)) WITHOUT ROWID"_s};
}

bool upgradeTo2(QSqlDatabase &db, QString *error)
{
    // The date index gains the number, so the statistics list (by date, then number) and a sort
    // of the history by date read in index order.
    QStringList statements = {u"DROP INDEX IF EXISTS ix_ReceiptMain_ReceiptDate"_s};
    for (const QString &column : receiptSortColumns())
        statements << u"CREATE INDEX IF NOT EXISTS ix_ReceiptMain_%1 ON tb_ReceiptMain(%1, ReceiptNO)"_s.arg(column);
    statements << u"CREATE INDEX IF NOT EXISTS ix_Student_StudentName ON tb_Student(StudentName COLLATE NOCASE)"_s
               << u"CREATE INDEX IF NOT EXISTS ix_Student_StudentNO_StudentName "
                  "ON tb_Student(StudentNO COLLATE NOCASE, StudentName COLLATE NOCASE)"_s
               << summaryTables();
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
    return run(db,
               u"CREATE TABLE IF NOT EXISTS tb_ReceiptCounter (Prefix TEXT NOT NULL PRIMARY KEY, "
               "Counter TEXT NOT NULL)"_s,
               {}, error);
}

// ---- Version 4: who saved a receipt, void receipts, refunds, print counts, the audit trail,
// daily closes and signing keys ----

}  // namespace

// The audit trail is written by appending only: an update or delete of a row is refused.
QStringList auditGuard(bool server)
{
    if (server)
        return {u"CREATE OR REPLACE FUNCTION qinghe_audit_append_only() RETURNS trigger LANGUAGE plpgsql AS "
                "$$ BEGIN RAISE EXCEPTION 'tb_AuditLog is append-only'; END $$"_s,
                u"DROP TRIGGER IF EXISTS tr_AuditLog_AppendOnly ON tb_AuditLog"_s,
                u"CREATE TRIGGER tr_AuditLog_AppendOnly BEFORE UPDATE OR DELETE OR TRUNCATE ON tb_AuditLog "
                "FOR EACH STATEMENT EXECUTE FUNCTION qinghe_audit_append_only()"_s};
    return {u"CREATE TRIGGER IF NOT EXISTS tr_AuditLog_NoUpdate BEFORE UPDATE ON tb_AuditLog "
            "BEGIN SELECT RAISE(ABORT, 'tb_AuditLog is append-only'); END"_s,
            u"CREATE TRIGGER IF NOT EXISTS tr_AuditLog_NoDelete BEFORE DELETE ON tb_AuditLog "
            "BEGIN SELECT RAISE(ABORT, 'tb_AuditLog is append-only'); END"_s};
}

namespace {

// The indexes of version 4, the same on both engines.
QStringList version4Indexes()
{
    // the void receipts, few among many: counted and listed without reading every receipt
    return {u"CREATE INDEX IF NOT EXISTS ix_ReceiptMain_Void ON tb_ReceiptMain(ReceiptNO) WHERE Status = '作废'"_s,
            u"CREATE INDEX IF NOT EXISTS ix_ReceiptMain_OriginalNO ON tb_ReceiptMain(OriginalNO)"_s,
            u"CREATE INDEX IF NOT EXISTS ix_AuditLog_Time ON tb_AuditLog(Time)"_s,
            u"CREATE INDEX IF NOT EXISTS ix_AuditLog_ReceiptNO ON tb_AuditLog(ReceiptNO)"_s,
            u"CREATE INDEX IF NOT EXISTS ix_DayClose_Day ON tb_DayClose(Day)"_s};
}

bool upgradeTo4(QSqlDatabase &db, QString *error)
{
    for (const Table &t : tables())
        if (!run(db, createTableSql(t), {}, error) || !addMissingColumns(db, t, error))
            return false;
    for (const QString &sql : version4Indexes() + auditGuard(false))
        if (!run(db, sql, {}, error))
            return false;
    // the summaries leave void receipts out; every stored receipt is still valid, so they hold
    for (const auto &trigger : summaryTriggers())
        if (!run(db, u"DROP TRIGGER IF EXISTS "_s + trigger.first, {}, error) || !run(db, trigger.second, {}, error))
            return false;
    return true;
}

// ---- Version 5: the audit trail in one chain per receipt-number series ----

// A chain's last row is found through its own index; the rows of older versions form the chain ''.
QStringList version5Indexes()
{
    return {u"CREATE INDEX IF NOT EXISTS ix_AuditLog_Chain ON tb_AuditLog(Chain, ID)"_s};
}

bool upgradeTo5(QSqlDatabase &db, QString *error)
{
    for (const Table &t : tables())
        if (t.name == QLatin1String("tb_AuditLog") && !addMissingColumns(db, t, error))
            return false;
    for (const QString &sql : version5Indexes())
        if (!run(db, sql, {}, error))
            return false;
    return true;
}

// ---- Version 6: summaries by payment method and staff, the course search index ----

// The course popup's index on the code: in the popup's order, with the content, so a search in
// code order reads no course it does not show.
bool addCourseSearchIndex(QSqlDatabase &db, QString *error)
{
    return run(db, u"CREATE INDEX IF NOT EXISTS ix_Product_Code ON tb_Product(Code COLLATE NOCASE, Major)"_s, {},
               error);
}

// On a server: the index on the code.
bool addServerCourseSearchIndex(QSqlDatabase &db, QString *error)
{
    return run(db, u"CREATE INDEX IF NOT EXISTS ix_Product_Code ON tb_Product(Code, ID)"_s, {}, error);
}

// The summaries gain the four lists as keys: rebuilt in their new shape with their triggers.
bool upgradeTo6(QSqlDatabase &db, QString *error)
{
    for (const auto &trigger : summaryTriggers())
        if (!run(db, u"DROP TRIGGER IF EXISTS "_s + trigger.first, {}, error))
            return false;
    for (const char *table : {"tb_StatReceiptDay", "tb_StatSaleMonth"})
        if (!run(db, u"DROP TABLE IF EXISTS "_s + QLatin1String(table), {}, error))
            return false;
    for (const QString &sql : summaryTables())
        if (!run(db, sql, {}, error))
            return false;
    for (const auto &trigger : summaryTriggers())
        if (!run(db, trigger.second, {}, error))
            return false;
    return rebuildStatSummaries(db, error) && addCourseSearchIndex(db, error);
}

// ---- Version 7: the statistics' lists by date ----

// A payment method, 会计, 复核 or 出纳 condition reads the matching receipts of a date range in
// list order (date, number) through one index, on both engines: without it the planner reads every
// receipt of that method (a fifth of all) and sorts them, for a single day as for five years.
QStringList version7Indexes()
{
    QStringList statements;
    for (const char *column : {"PayType", "Accountant", "Recheck", "Cashier"})
        statements
            << u"CREATE INDEX IF NOT EXISTS ix_ReceiptMain_%1_Date ON tb_ReceiptMain(%1, ReceiptDate, ReceiptNO)"_s.arg(
                   QLatin1String(column));
    return statements;
}

bool upgradeTo7(QSqlDatabase &db, QString *error)
{
    for (const QString &sql : version7Indexes())
        if (!run(db, sql, {}, error))
            return false;
    return true;
}

// ---- Version 8: the receipts' tally ----

// One row kept by triggers in the transaction of every change to tb_ReceiptMain: the number of
// receipts and of void ones (so the history counts them without reading them), the number of
// receipts inserted, and the number of changes that can move a receipt in a sorted list (an
// update of its number, state or a sorted column, a delete). The history's sparse position marks
// hold while the last two are as they were when the marks were taken.
QStringList tallyMovingColumns()
{
    return QStringList{u"ReceiptNO"_s, u"Status"_s} + receiptSortColumns();
}

QStringList tallyStatements(bool server)
{
    const QString voided = u"'作废'"_s;
    const QString table =
        u"CREATE TABLE IF NOT EXISTS tb_ReceiptTally (ID integer PRIMARY KEY CHECK (ID BETWEEN 1 AND 64), "
        "Receipts bigint NOT NULL, Voids bigint NOT NULL, Inserts bigint NOT NULL, Changes bigint NOT NULL)"_s;
    const QString fill =
        u"INSERT INTO tb_ReceiptTally(ID, Receipts, Voids, Inserts, Changes) "
        "SELECT 1, count(*), count(CASE WHEN Status = %1 THEN 1 END), 0, 0 FROM tb_ReceiptMain"_s.arg(voided);
    if (server) {
        QStringList differs;
        for (const QString &c : tallyMovingColumns())
            differs << u"o."_s + c + u" IS DISTINCT FROM n."_s + c;
        // statement triggers with the rows changed, so that a COPY or a many-row statement
        // writes the tally once; statements that change nothing of it leave it unlocked. Each
        // connection adds to a row of its own among 64 (the counts are their sums), so that desks
        // saving at the same time do not wait on one row.
        const QString function =
            u"CREATE OR REPLACE FUNCTION qinghe_receipt_tally() RETURNS trigger LANGUAGE plpgsql AS $$ "
            "DECLARE delta_added bigint := 0; delta_removed bigint := 0; delta_voids bigint := 0; delta_moved bigint "
            ":= 0; "
            "BEGIN "
            "IF TG_OP = 'INSERT' THEN "
            "SELECT count(*), count(CASE WHEN Status = %1 THEN 1 END) INTO delta_added, delta_voids FROM n; "
            "ELSIF TG_OP = 'DELETE' THEN "
            "SELECT count(*), -count(CASE WHEN Status = %1 THEN 1 END) INTO delta_removed, delta_voids FROM o; "
            "delta_moved := delta_removed; "
            "ELSE "
            "SELECT (SELECT count(*) FROM n WHERE Status = %1) - (SELECT count(*) FROM o WHERE Status = %1) INTO "
            "delta_voids; "
            "SELECT count(*) INTO delta_moved FROM o JOIN n ON n.rowid = o.rowid WHERE %2; "
            "END IF; "
            "IF delta_added <> 0 OR delta_removed <> 0 OR delta_voids <> 0 OR delta_moved <> 0 THEN "
            "INSERT INTO tb_ReceiptTally AS t (ID, Receipts, Voids, Inserts, Changes) VALUES "
            "(1 + pg_backend_pid() % 64, delta_added - delta_removed, delta_voids, delta_added, delta_moved) "
            "ON CONFLICT (ID) DO UPDATE SET Receipts = t.Receipts + excluded.Receipts, "
            "Voids = t.Voids + excluded.Voids, Inserts = t.Inserts + excluded.Inserts, "
            "Changes = t.Changes + excluded.Changes; "
            "END IF; "
            "RETURN NULL; END $$"_s.arg(voided, differs.join(u" OR "_s));
        return {
            table,
            fill + u" WHERE NOT EXISTS (SELECT 1 FROM tb_ReceiptTally)"_s,
            function,
            u"CREATE TRIGGER tr_ReceiptMain_TallyInsert AFTER INSERT ON tb_ReceiptMain "
            "REFERENCING NEW TABLE AS n FOR EACH STATEMENT EXECUTE FUNCTION qinghe_receipt_tally()"_s,
            u"CREATE TRIGGER tr_ReceiptMain_TallyUpdate AFTER UPDATE ON tb_ReceiptMain "
            "REFERENCING OLD TABLE AS o NEW TABLE AS n FOR EACH STATEMENT EXECUTE FUNCTION qinghe_receipt_tally()"_s,
            u"CREATE TRIGGER tr_ReceiptMain_TallyDelete AFTER DELETE ON tb_ReceiptMain "
            "REFERENCING OLD TABLE AS o FOR EACH STATEMENT EXECUTE FUNCTION qinghe_receipt_tally()"_s};
    }
    QStringList differs;
    for (const QString &c : tallyMovingColumns())
        differs << u"old."_s + c + u" IS NOT new."_s + c;
    const QString isVoid = u"coalesce(%1.Status = "_s + voided + u", 0)"_s;
    return {
        table, u"INSERT OR REPLACE"_s + fill.mid(6),
        u"CREATE TRIGGER IF NOT EXISTS tr_ReceiptMain_TallyInsert AFTER INSERT ON tb_ReceiptMain BEGIN "
        "UPDATE tb_ReceiptTally SET Receipts = Receipts + 1, Voids = Voids + %1, Inserts = Inserts + 1; END"_s.arg(
            isVoid.arg(u"new"_s)),
        u"CREATE TRIGGER IF NOT EXISTS tr_ReceiptMain_TallyDelete AFTER DELETE ON tb_ReceiptMain BEGIN "
        "UPDATE tb_ReceiptTally SET Receipts = Receipts - 1, Voids = Voids - %1, Changes = Changes + 1; END"_s.arg(
            isVoid.arg(u"old"_s)),
        u"CREATE TRIGGER IF NOT EXISTS tr_ReceiptMain_TallyUpdate AFTER UPDATE OF %1 ON tb_ReceiptMain "
        "WHEN %2 BEGIN UPDATE tb_ReceiptTally SET Voids = Voids + %3 - %4, Changes = Changes + 1; END"_s.arg(
            tallyMovingColumns().join(u", "_s), differs.join(u" OR "_s), isVoid.arg(u"new"_s), isVoid.arg(u"old"_s))};
}

// ---- Version 9: the course popup's substring index ----

// tb_ProductSearch: an FTS5 table with the trigram tokenizer over tb_Product's code and content,
// reading its texts from tb_Product itself (content=) and kept by three triggers. A phrase of the
// typed text names the courses whose code or content contains it, letter case aside (texts of
// fewer than three characters it cannot answer). An SQLite without FTS5 or its trigram tokenizer
// gets no such table: the search then reads the courses themselves.
bool addCourseSubstringIndex(QSqlDatabase &db, QString *error)
{
    {
        QSqlQuery probe(db);
        if (!probe.exec(u"CREATE VIRTUAL TABLE IF NOT EXISTS tb_ProductSearch USING fts5(Code, Major, "
                        "content='tb_Product', content_rowid='ID', tokenize='trigram', columnsize=0)"_s)) {
            if (probe.lastError().text().contains(u"no such"_s))
                return true;  // no FTS5 or no trigram tokenizer in this SQLite
            if (error)
                *error = probe.lastError().text();
            return false;
        }
    }
    const QString add = u"INSERT INTO tb_ProductSearch(rowid, Code, Major) VALUES (new.ID, new.Code, new.Major);"_s;
    const QString remove = u"INSERT INTO tb_ProductSearch(tb_ProductSearch, rowid, Code, Major) "
                           "VALUES ('delete', old.ID, old.Code, old.Major);"_s;
    const QStringList statements = {
        u"CREATE TRIGGER IF NOT EXISTS tr_Product_SearchInsert AFTER INSERT ON tb_Product BEGIN "_s + add + u" END"_s,
        u"CREATE TRIGGER IF NOT EXISTS tr_Product_SearchDelete AFTER DELETE ON tb_Product BEGIN "_s + remove
            + u" END"_s,
        // only a change of code or content touches the index
        u"CREATE TRIGGER IF NOT EXISTS tr_Product_SearchUpdate AFTER UPDATE OF ID, Code, Major ON tb_Product BEGIN "_s
            + remove + add + u" END"_s,
        u"INSERT INTO tb_ProductSearch(tb_ProductSearch) VALUES ('rebuild')"_s};
    for (const QString &sql : statements)
        if (!run(db, sql, {}, error))
            return false;
    return true;
}

bool upgradeTo8(QSqlDatabase &db, QString *error)
{
    for (const QString &sql : tallyStatements(false))
        if (!run(db, sql, {}, error))
            return false;
    return true;
}

bool upgradeTo9(QSqlDatabase &db, QString *error)
{
    return addCourseSubstringIndex(db, error);
}

// ---- Version 10: the audit trail's rows signed, a receipt's rows with its digest ----

bool upgradeTo10(QSqlDatabase &db, QString *error)
{
    for (const Table &t : tables())
        if (t.name == QLatin1String("tb_AuditLog") && !addMissingColumns(db, t, error))
            return false;
    return true;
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
    const QString name = c.name == QLatin1String("index") ? u"\"index\""_s : c.name;
    switch (c.type) {
    case T::AutoId: return name + u" bigserial PRIMARY KEY"_s;
    case T::Integer:
        return table.name == QLatin1String("tb_PrintSetting") ? name + u" integer PRIMARY KEY"_s
                                                              : name + u" integer DEFAULT 0"_s;
    case T::Real:
        return isMoneyColumn(c.name) ? name + u" numeric(15,2) DEFAULT 0"_s : name + u" double precision DEFAULT 0"_s;
    case T::Text: return name + u" citext DEFAULT ''"_s;
    }
    return name;
}

// On a server: every letter and every pair of neighbouring letters of a course's code and of its
// content, in lower case as citext compares them, in a generated column with a GIN index
// (ix_Product_Grams). A course containing a text has every letter and pair of it, so the index
// answers texts of any length (one Chinese character too) and needs neither an extension nor a
// locale that counts Chinese characters as letters, as pg_trgm does. The codes starting with a
// text come from an index on the lower-case code (ix_Product_CodePattern, with the code and ID
// so that they are read from it alone), which citext's own LIKE cannot use. The earlier pg_trgm
// index (ix_Product_Search) goes.
QStringList serverCourseSubstringIndexSql()
{
    return {u"CREATE OR REPLACE FUNCTION qinghe_course_grams(code text, major text) RETURNS text[] "
            "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ "
            "SELECT coalesce(array_agg(DISTINCT substr(t, i, n)), '{}') "
            "FROM unnest(ARRAY[lower(coalesce(code, '')), lower(coalesce(major, ''))]) AS t, "
            "generate_series(1, 2) AS n, generate_series(1, length(t) - n + 1) AS i $$"_s,
            // what a typed text asks of them: its pairs (its letter, when it has one letter
            // only); its letters add nothing but long lists to read
            u"CREATE OR REPLACE FUNCTION qinghe_text_grams(needle text) RETURNS text[] "
            "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ "
            "SELECT CASE WHEN length(n) < 2 THEN ARRAY[n] "
            "ELSE ARRAY(SELECT DISTINCT substr(n, i, 2) FROM generate_series(1, length(n) - 1) AS i) END "
            "FROM lower(needle) AS n $$"_s,
            u"ALTER TABLE tb_Product ADD COLUMN IF NOT EXISTS SearchGrams text[] "
            "GENERATED ALWAYS AS (qinghe_course_grams(Code::text, Major::text)) STORED"_s,
            u"CREATE INDEX IF NOT EXISTS ix_Product_Grams ON tb_Product USING gin (SearchGrams)"_s,
            u"CREATE INDEX IF NOT EXISTS ix_Product_CodePattern ON tb_Product (lower(Code::text) text_pattern_ops) "
            "INCLUDE (Code, ID)"_s,
            u"DROP INDEX IF EXISTS ix_Product_Search"_s};
}

QString createServerTableSql(const Table &t)
{
    QStringList cols;
    if (t.name == QLatin1String("tb_ReceiptMain"))
        cols << u"rowid bigserial"_s;
    for (const Column &c : t.columns)
        cols << serverColumnSql(t, c);
    return u"CREATE TABLE IF NOT EXISTS "_s + t.name + u" ("_s + cols.join(u", "_s) + u')';
}

bool createServerTables(QSqlDatabase &db, QString *error)
{
    QStringList statements = {u"CREATE EXTENSION IF NOT EXISTS citext"_s};
    for (const Table &t : tables())
        statements << createServerTableSql(t);
    statements << u"CREATE UNIQUE INDEX ix_ReceiptMain_ReceiptNO ON tb_ReceiptMain(ReceiptNO)"_s
               << u"CREATE UNIQUE INDEX ix_ReceiptMain_rowid ON tb_ReceiptMain(rowid)"_s
               << u"CREATE INDEX ix_ReceiptDetail_ReceiptNO ON tb_ReceiptDetail(ReceiptNO)"_s;
    for (const QString &column : receiptSortColumns())
        statements << u"CREATE INDEX ix_ReceiptMain_%1 ON tb_ReceiptMain(%1, ReceiptNO)"_s.arg(column);
    statements << u"CREATE INDEX ix_Student_StudentName ON tb_Student(StudentName)"_s
               << u"CREATE INDEX ix_Student_StudentNO_StudentName ON tb_Student(StudentNO, StudentName)"_s
               << u"CREATE TABLE tb_ReceiptCounter (Prefix text NOT NULL PRIMARY KEY, Counter text NOT NULL)"_s
               << u"CREATE TABLE qinghe_schema (Version integer NOT NULL)"_s
               << u"INSERT INTO qinghe_schema(Version) VALUES (0)"_s;
    statements << version4Indexes() << version5Indexes() << version7Indexes() << auditGuard(true)
               << tallyStatements(true);
    for (const QString &sql : std::as_const(statements))
        if (!run(db, sql, {}, error))
            return false;
    if (!addServerCourseSearchIndex(db, error))
        return false;
    for (const QString &sql : serverCourseSubstringIndexSql())
        if (!run(db, sql, {}, error))
            return false;

    if (!run(db, u"INSERT INTO tb_User(UserName, RealName, PWD, Power, Status) VALUES ('admin', ?, '', ?, ?)"_s,
             {seededAdminName(), u"管理员"_s, u"有效"_s}, error)
        || !run(db,
                u"INSERT INTO tb_PrintSetting(id, Logo, QRCode, ReceiptTitle, BottomRemark, RightRemark) "
                "VALUES (1, '', '', ?, '', '')"_s,
                {u"收 款 收 据"_s}, error))
        return false;
    return insertStarterLists(db, error);
}

bool upgradeServer(QSqlDatabase &db, int from, QString *error)
{
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    // Version 0 is an empty database; newer versions add their steps here.
    bool ok = from != 0 || createServerTables(db, error);
    if (ok && from != 0 && from < 4) {
        // version 4: new tables and columns, their indexes, the audit trail's guard
        for (const Table &t : tables()) {
            ok = ok && run(db, createServerTableSql(t), {}, error);
            for (const Column &c : t.columns)
                if (c.type != T::AutoId)
                    ok =
                        ok
                        && run(db, u"ALTER TABLE "_s + t.name + u" ADD COLUMN IF NOT EXISTS "_s + serverColumnSql(t, c),
                               {}, error);
        }
        for (const QString &sql : version4Indexes() + auditGuard(true))
            ok = ok && run(db, sql, {}, error);
    }
    if (ok && from != 0 && from < 5) {
        // version 5: the audit trail's chains
        ok = run(db, u"ALTER TABLE tb_AuditLog ADD COLUMN IF NOT EXISTS Chain citext DEFAULT ''"_s, {}, error);
        for (const QString &sql : version5Indexes())
            ok = ok && run(db, sql, {}, error);
    }
    if (ok && from != 0 && from < 6)
        ok = addServerCourseSearchIndex(db, error);  // version 6
    if (ok && from != 0 && from < 7)
        for (const QString &sql : version7Indexes())  // version 7
            ok = ok && run(db, sql, {}, error);
    if (ok && from != 0 && from < 8)
        for (const QString &sql : tallyStatements(true))  // version 8: the receipts' tally
            ok = ok && run(db, sql, {}, error);
    if (ok && from != 0 && from < 9) {
        // version 9: the course popup's substring index
        for (const QString &sql : serverCourseSubstringIndexSql())
            ok = ok && run(db, sql, {}, error);
    }
    if (ok && from != 0 && from < 10) {
        // version 10: the audit trail's digests and signatures
        for (const char *column : {"Digest", "Signature"})
            ok = ok
                 && run(db,
                        u"ALTER TABLE tb_AuditLog ADD COLUMN IF NOT EXISTS "_s + QLatin1String(column)
                            + u" citext DEFAULT ''"_s,
                        {}, error);
    }
    ok = ok && run(db, u"UPDATE qinghe_schema SET Version = ?"_s, {CurrentVersion}, error);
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
    static const QList<Step> all = {upgradeTo1, upgradeTo2, upgradeTo3, upgradeTo4, upgradeTo5,
                                    upgradeTo6, upgradeTo7, upgradeTo8, upgradeTo9, upgradeTo10};
    static_assert(CurrentVersion == 10, "add an upgrade step for every new version");
    return all;
}

}  // namespace

bool isMoneyColumn(const QString &column)
{
    static const QStringList money = {u"Total"_s, u"Tuition"_s, u"Price"_s, u"SubTotal"_s};
    return money.contains(column);
}

const QList<Table> &tables()
{
    static const QList<Table> all = buildTables();
    return all;
}

const QStringList &receiptSortColumns()
{
    static const QStringList columns =
        QStringList{u"ReceiptDate"_s, u"Total"_s} + GlobalHelper::StudentColumns()
        + QStringList{u"PayType"_s, u"Accountant"_s, u"Recheck"_s, u"Cashier"_s, u"Remark"_s};
    return columns;
}

bool rebuildReceiptTally(QSqlDatabase &db, QString *error)
{
    // into row 1, the others gone; Changes moves on, so that positions learned before are not trusted
    return run(db,
               u"INSERT INTO tb_ReceiptTally(ID, Receipts, Voids, Inserts, Changes) "
               "SELECT 1, count(*), count(CASE WHEN Status = '作废' THEN 1 END), "
               "(SELECT coalesce(sum(Inserts), 0) FROM tb_ReceiptTally), "
               "(SELECT coalesce(sum(Changes), 0) + 1 FROM tb_ReceiptTally) FROM tb_ReceiptMain WHERE 1 = 1 "
               "ON CONFLICT(ID) DO UPDATE SET Receipts = excluded.Receipts, Voids = excluded.Voids, "
               "Inserts = excluded.Inserts, Changes = excluded.Changes"_s,
               {}, error)
           && run(db, u"DELETE FROM tb_ReceiptTally WHERE ID <> 1"_s, {}, error);
}

bool rebuildStatSummaries(QSqlDatabase &db, QString *error)
{
    if (isServer(db))
        return true;  // a server keeps no summaries
    const QString date = u"ReceiptDate"_s;
    const QString mDate = u"m.ReceiptDate"_s;
    const QStringList statements = {
        u"DELETE FROM tb_StatReceiptDay"_s,
        u"INSERT INTO tb_StatReceiptDay(Odd, Day, %4, Receipts, Total) SELECT %1, %2, %5, count(*), total(Total) "
        "FROM tb_ReceiptMain WHERE %3 GROUP BY 1, 2, %6"_s.arg(oddDate(date), dayOf(date), counts(u"tb_ReceiptMain"_s),
                                                               listColumns(), listKey(u"tb_ReceiptMain"_s),
                                                               listGroup(u"tb_ReceiptMain"_s)),
        u"DELETE FROM tb_StatSaleMonth"_s,
        u"INSERT INTO tb_StatSaleMonth(Month, Major, ProductUnit, Price, Nulls, Num, SubTotal, Lines) "
        "SELECT %1, %2, total(d.Num), total(d.SubTotal), count(*) FROM tb_ReceiptDetail d "
        "JOIN tb_ReceiptMain m ON m.ReceiptNO = d.ReceiptNO WHERE %4 GROUP BY %1, %3"_s.arg(
            monthOf(mDate), saleKey(u"d"_s), saleGroup(u"d"_s), counts(u"m"_s)),
    };
    for (const QString &sql : statements)
        if (!run(db, sql, {}, error))
            return false;
    return true;
}

bool emptyReceiptTables(QSqlDatabase &db, QString *error)
{
    if (isServer(db))
        return run(db, u"DELETE FROM tb_ReceiptDetail"_s, {}, error)
               && run(db, u"DELETE FROM tb_ReceiptMain"_s, {}, error);
    QList<std::pair<QString, QString>> deleteTriggers;
    for (const auto &trigger : summaryTriggers())
        if (trigger.first.endsWith(QLatin1String("_Delete")))
            deleteTriggers << trigger;
    for (const auto &trigger : std::as_const(deleteTriggers))
        if (!run(db, u"DROP TRIGGER IF EXISTS "_s + trigger.first, {}, error))
            return false;
    // the tally's own delete trigger too: it is set to none at once
    const QString tallyDelete = tallyStatements(false).at(3);
    if (!run(db, u"DROP TRIGGER IF EXISTS tr_ReceiptMain_TallyDelete"_s, {}, error))
        return false;
    for (const char *table : {"tb_ReceiptMain", "tb_ReceiptDetail", "tb_StatReceiptDay", "tb_StatSaleMonth"})
        if (!run(db, u"DELETE FROM "_s + QLatin1String(table), {}, error))
            return false;
    for (const auto &trigger : std::as_const(deleteTriggers))
        if (!run(db, trigger.second, {}, error))
            return false;
    return run(db, u"UPDATE tb_ReceiptTally SET Receipts = 0, Voids = 0, Changes = Changes + 1"_s, {}, error)
           && run(db, tallyDelete, {}, error);
}

const QList<std::pair<QString, QStringList>> &starterLists()
{
    static const QList<std::pair<QString, QStringList>> lists = {
        {u"tb_PayType"_s, {u"银行转账"_s, u"刷卡"_s, u"支付宝"_s, u"微信"_s, u"现金"_s}},
        {u"tb_ProductUnit"_s, {u"套"_s, u"本"_s, u"月"_s, u"学期"_s, u"期"_s, u"课时"_s}},
    };
    return lists;
}

QString seededAdminName()
{
    return u"系统管理员"_s;
}

QStringList lookupTables()
{
    return {u"tb_School"_s,     u"tb_Grade"_s,     u"tb_Major"_s,       u"tb_Teacher"_s,
            u"tb_Classtime"_s,  u"tb_Classroom"_s, u"tb_ProductUnit"_s, u"tb_PayType"_s,
            u"tb_Accountant"_s, u"tb_Recheck"_s,   u"tb_Cashier"_s,     u"tb_Remark"_s};
}

int version(QSqlDatabase &db)
{
    if (isServer(db)) {
        if (!db.tables().contains(u"qinghe_schema"_s))
            return 0;
        QSqlQuery q(db);
        if (!q.exec(u"SELECT Version FROM qinghe_schema"_s) || !q.next())
            return -1;
        return q.value(0).toInt();
    }
    QSqlQuery q(db);
    if (!q.exec(u"PRAGMA user_version"_s) || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool isOurDatabase(QSqlDatabase &db, QString *why, QSqlError *readError)
{
    if (isServer(db)) {
        // an empty database becomes ours; one with other tables is not
        const QStringList present = db.tables();
        if (!present.isEmpty() && !present.contains(u"qinghe_schema"_s)) {
            if (why)
                *why = u"数据库中已有其他程序的数据表"_s;
            return false;
        }
    } else {
        QSqlQuery q(db);
        if (!q.exec(u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                    "AND name IN ('tb_User', 'tb_ReceiptMain', 'tb_ReceiptDetail')"_s)
            || !q.next()) {
            if (why)
                *why = q.lastError().text();
            if (readError)
                *readError = q.lastError();
            return false;
        }
        if (q.value(0).toInt() != 3) {
            if (why)
                *why = u"缺少本程序的数据表"_s;
            return false;
        }
    }
    if (version(db) > CurrentVersion) {
        if (why)
            *why = u"数据库由较新版本的程序创建"_s;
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
    if (!run(db, u"PRAGMA user_version = "_s + QString::number(CurrentVersion), {}, error) || !db.commit()) {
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
            *error = u"文件已存在："_s + path;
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
    const QString name = u"qinghe-create-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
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

}  // namespace Schema
