/*
 * Copies every schema table, plus the receipt counter table, from the local database into the
 * server's database, and checks the result before anything is committed. CopyDataToServer opens a
 * server connection of its own and starts a transaction on both sides, then hands both to copyAll.
 * copyAll refuses a server that holds rows in any of seven data tables, then empties and refills
 * each table with copyRows and moves the serial sequences past the copied IDs. It then compares
 * row counts and money sums in cents, filling the Report. Only when copyAll succeeds is the
 * server's transaction committed; the local one only reads and is always rolled back.
 */
#include "admin/ServerCopy.h"

#include "money/Money.h"

#include "db/ADOHelper.h"
#include "db/TextCheck.h"
#include "schema/Schema.h"
#include "settings/Settings.h"
#include "text/LanguageText.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace ServerCopy {
namespace {

// The name of this copy's own server connection, kept apart from the program's shared connection
// so that it can be removed at the end.
constexpr char16_t ConnectionName[] = u"qinghe-server-copy";
// Values per insert statement: one round trip carries many rows.
constexpr int ValuesPerStatement = 4000;

// Only a column named index is put in double quotes, since index is an SQL keyword; every other
// name is used as it stands.
QString quoted(const QString &column)
{
    return column == QLatin1String("index") ? u"\"index\""_s : column;
}

// Returns the first column of the first row of sql as a 64-bit integer, read through its text so
// any value that prints as digits is accepted. A failed statement, no row, or text that is not a
// whole number gives nullopt with error set.
std::optional<qint64> integer(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next()) {
        *error = q.lastError().text();
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = q.value(0).toString().toLongLong(&ok);
    if (!ok) {
        *error = Tr(u"无法读取 %1 的结果"_s).arg(sql);
        return std::nullopt;
    }
    return value;
}

// Inserts the rows select gives on local into table of server, in statements of many rows.
bool copyRows(QSqlDatabase &local, QSqlDatabase &server, const QString &table, const QStringList &columns,
              const QString &select, QString *error)
{
    QSqlQuery read(local);
    read.setForwardOnly(true);
    if (!read.exec(select)) {
        *error = Tr(u"读取本机数据表 %1 失败：%2"_s).arg(table, read.lastError().text());
        return false;
    }
    QStringList names;
    for (const QString &c : columns)
        names << quoted(c);
    // One row's group of placeholders, e.g. "(?,?,?)" for three columns.
    const QString one = u'(' + QStringList(columns.size(), u"?"_s).join(u',') + u')';
    // Rows per statement, so that one statement binds about ValuesPerStatement values: 7 columns
    // give 4000 / 7 = 571 rows, 3997 values. A table of more than 4000 columns still gets one row
    // per statement.
    const int perStatement = std::max<int>(1, ValuesPerStatement / int(columns.size()));
    auto statement = [&](int rows) -> QString {
        return u"INSERT INTO "_s + table + u" ("_s + names.join(u", "_s) + u") VALUES "_s
               + QStringList(rows, one).join(u',');
    };
    // The full-size statement is prepared once and reused for every full batch; only the last,
    // shorter batch needs a statement of its own.
    QSqlQuery full(server);
    if (!full.prepare(statement(perStatement))) {
        *error = Tr(u"无法在服务器上写入数据表 %1：%2"_s).arg(table, full.lastError().text());
        return false;
    }
    QVariantList pending;
    qint64 row = 0;
    // Binds the collected values by position, row after row, and runs the statement; pending is
    // emptied only when it succeeded.
    auto flush = [&](QSqlQuery &q) {
        for (int i = 0; i < pending.size(); ++i)
            q.bindValue(i, pending.at(i));
        if (!q.exec()) {
            *error = Tr(u"写入服务器数据表 %1 失败：%2"_s).arg(table, q.lastError().text());
            return false;
        }
        pending.clear();
        return true;
    };
    while (read.next()) {
        // Counted from 1, for the message naming the row whose text cannot be stored.
        ++row;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = read.value(i);
            // Only text values are checked; the first one TextCheck refuses stops the copy, and
            // the caller then rolls the whole server transaction back.
            if (v.typeId() == QMetaType::QString) {
                if (const QString why = TextCheck::UnstorableReason(v.toString(), true); !why.isEmpty()) {
                    *error = Tr(u"本机数据表 %1 第 %2 行的 %3 不能存到服务器：%4"_s)
                                 .arg(table)
                                 .arg(row)
                                 .arg(columns.at(i), why);
                    return false;
                }
            }
            pending << v;
        }
        // A batch is full at perStatement rows' worth of values, e.g. 571 rows × 7 columns = 3997
        // values.
        if (pending.size() == perStatement * columns.size() && !flush(full))
            return false;
    }
    // next() also returns false when reading fails; this tells a read error apart from the end of
    // the rows.
    if (read.lastError().isValid()) {
        *error = Tr(u"读取本机数据表 %1 失败：%2"_s).arg(table, read.lastError().text());
        return false;
    }
    if (!pending.isEmpty()) {
        QSqlQuery rest(server);
        // The leftover rows get a statement with exactly their number of groups: 1200 rows at 571
        // per statement leave 58 rows here.
        if (!rest.prepare(statement(int(pending.size() / columns.size())))) {
            *error = Tr(u"无法在服务器上写入数据表 %1：%2"_s).arg(table, rest.lastError().text());
            return false;
        }
        if (!flush(rest))
            return false;
    }
    return true;
}

bool exec(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

// Everything inside the server's open transaction: the emptiness check, the copy, the comparison.
bool copyAll(QSqlDatabase &local, QSqlDatabase &server, Report &report, QString *error)
{
    // One table to copy: its columns, its real columns that hold money (compared in cents), and
    // its AutoId column, if any.
    struct Piece
    {
        QString table;
        QStringList columns;
        QStringList money;
        QString idColumn;  // the server's serial column, set after the copy
    };
    QList<Piece> pieces;
    for (const Schema::Table &t : Schema::tables()) {
        Piece p{t.name, {}, {}, {}};
        for (const Schema::Column &c : t.columns) {
            p.columns << c.name;
            if (c.type == Schema::ColumnType::AutoId)
                p.idColumn = c.name;
            if (c.type == Schema::ColumnType::Real && Schema::isMoneyColumn(c.name))
                p.money << c.name;
        }
        pieces << p;
    }
    // tb_ReceiptCounter is not among Schema::tables(), so it is added here with its two columns.
    pieces << Piece{u"tb_ReceiptCounter"_s, {u"Prefix"_s, u"Counter"_s}, {}, {}};

    // a database that already holds a school's data is never overwritten
    QStringList occupied;
    // Any of these seven tables with a row counts as a school's data, and every such table is
    // named in the message.
    for (const QString &table : {u"tb_ReceiptMain"_s, u"tb_ReceiptDetail"_s, u"tb_Student"_s, u"tb_Product"_s,
                                 u"tb_ReceiptCounter"_s, u"tb_AuditLog"_s, u"tb_DayClose"_s}) {
        const auto rows = integer(server, u"SELECT count(*) FROM "_s + table, error);
        if (!rows)
            return false;
        if (*rows > 0)
            occupied << Tr(u"%1 有 %2 行"_s).arg(table).arg(*rows);
    }
    if (!occupied.isEmpty()) {
        *error = Tr(u"服务器上的数据库不是空的（%1），没有复制任何内容。"_s).arg(occupied.join(u"，"_s));
        return false;
    }

    for (const Piece &p : std::as_const(pieces)) {
        QStringList names;
        for (const QString &c : p.columns)
            names << quoted(c);
        // the audit trail takes no delete, and was found empty above
        if (p.table != QLatin1String("tb_AuditLog") && !exec(server, u"DELETE FROM "_s + p.table, error))
            return false;
        // the receipts in the order they were stored: the server numbers them in that order
        if (!copyRows(local, server, p.table, p.columns,
                      u"SELECT "_s + names.join(u", "_s) + u" FROM "_s + p.table + u" ORDER BY rowid"_s, error))
            return false;
        // The rows keep their own IDs, so the serial sequence is moved past them: with rows it is
        // set to max(ID) as used, and the next insert gets max + 1; for an empty table it is set
        // to 1 as not used, and the next insert gets 1. The names are lowercased to match the
        // server's names for unquoted identifiers.
        if (!p.idColumn.isEmpty()
            && !exec(
                server,
                u"SELECT setval(pg_get_serial_sequence('%1', '%2'), coalesce(max(%2), 1), max(%2) IS NOT NULL) FROM %1"_s
                    .arg(p.table.toLower(), p.idColumn.toLower()),
                error))
            return false;
    }

    bool allMatch = true;
    for (const Piece &p : std::as_const(pieces)) {
        TableCheck check;
        check.table = p.table;
        const auto localRows = integer(local, u"SELECT count(*) FROM "_s + p.table, error);
        const auto serverRows = integer(server, u"SELECT count(*) FROM "_s + p.table, error);
        if (!localRows || !serverRows)
            return false;
        check.localRows = *localRows;
        check.serverRows = *serverRows;
        check.matches = check.localRows == check.serverRows;
        for (const QString &column : p.money) {
            // Each amount is rounded to whole cents before summing, on both sides, e.g. 12.34
            // becomes 1234; coalesce gives 0 for a table with no rows.
            const auto localCents = integer(
                local, u"SELECT coalesce(sum(cast(round(%1 * 100) AS integer)), 0) FROM %2"_s.arg(column, p.table),
                error);
            const auto serverCents = integer(
                server, u"SELECT coalesce(sum(round(%1 * 100)), 0)::bigint FROM %2"_s.arg(column, p.table), error);
            if (!localCents || !serverCents)
                return false;
            check.sums << Tr(u"%1 合计：本机 %2，服务器 %3"_s)
                              .arg(column, Money::fromCents(*localCents).text(), Money::fromCents(*serverCents).text());
            // A table matches only when its row count and every one of its money sums agree.
            check.matches = check.matches && *localCents == *serverCents;
        }
        allMatch = allMatch && check.matches;
        report.tables << check;
    }
    // Every table's check is still added to the report first, so the user sees which tables
    // differ; returning false makes the caller roll the server back.
    if (!allMatch) {
        *error = Tr(u"复制后两边的数据不一致，已撤销服务器上的全部写入。"_s);
        return false;
    }
    return true;
}

}  // namespace

// The first line tells success with the time in seconds to one decimal (12345 ms gives 12.3) or
// the reason for failure; then one line per table checked, with its sums and its verdict.
QString Report::text() const
{
    QStringList lines;
    lines << (ok ? Tr(u"已把本机数据库复制到数据库服务器 %1（用时 %2 秒）。"_s)
                       .arg(server)
                       .arg(milliseconds / 1000.0, 0, 'f', 1)
                 : Tr(u"没有复制到数据库服务器 %1：%2"_s).arg(server, error));
    for (const TableCheck &t : tables) {
        QString line = Tr(u"  %1：本机 %2 行，服务器 %3 行"_s).arg(t.table).arg(t.localRows).arg(t.serverRows);
        if (!t.sums.isEmpty())
            line += Tr(u"；"_s) + t.sums.join(u"；"_s);
        line += t.matches ? Tr(u"，一致"_s) : Tr(u"，不一致"_s);
        lines << line;
    }
    return lines.join(u'\n');
}

Report CopyDataToServer(bool switchKind)
{
    Report report;
    QElapsedTimer timer;
    timer.start();
    report.server = ADOHelper::ServerLocation();
    // The copy runs only while the settings still name the local database.
    if (ADOHelper::configuredKind() != ADOHelper::access()) {
        report.error = Tr(u"本程序已在使用数据库服务器，没有本机数据库可复制。"_s);
        return report;
    }
    // The local database is opened through the program's shared connection first; without it no
    // server connection is attempted.
    if (!ADOHelper::TryConnect(5, ADOHelper::access())) {
        report.error = Tr(u"无法打开本机数据库：%1"_s).arg(ADOHelper::connectionError());
        return report;
    }
    const QString name = QString::fromUtf16(ConnectionName);
    {
        QSqlDatabase local = ADOHelper::database();  // released before the connection may close below
        if (!ADOHelper::OpenServerConnection(name, 10)) {
            report.error = ADOHelper::connectionError();
        } else {
            QSqlDatabase server = QSqlDatabase::database(name, false);
            // the local side is read in one transaction too, so both sides are compared at one moment
            QString error;
            // Server transaction first; when the local one then cannot start, the server's is
            // rolled back, so that none stays open.
            if (!server.transaction()) {
                report.error = server.lastError().text();
            } else if (!local.transaction()) {
                report.error = local.lastError().text();
                server.rollback();
            } else {
                const bool copied = copyAll(local, server, report, &error);
                // The local side was only read, so it is rolled back whether the copy succeeded or
                // not.
                local.rollback();
                if (!copied) {
                    server.rollback();
                    report.error = error;
                } else if (!server.commit()) {
                    report.error = server.lastError().text();
                    server.rollback();
                } else {
                    report.ok = true;
                }
            }
            server.close();
        }
    }
    // Removed only after the scope above ends, when no QSqlDatabase handle to this connection
    // remains.
    QSqlDatabase::removeDatabase(name);
    report.milliseconds = timer.elapsed();
    if (report.ok && switchKind) {
        // Written only after the commit: when the setting cannot be written, the data are already
        // on the server, so ok becomes false and the message tells the user what to change by
        // hand.
        if (!Settings::DatabaseKind.write(QString::fromUtf16(ADOHelper::KindPostgresql))) {
            report.ok = false;
            report.error =
                Tr(u"数据已复制，但设置文件 Config.ini 无法写入：请把 [Main] DatabaseKind 改为 postgresql。"_s);
        }
        // The shared connection is closed even when the setting could not be written, so the next
        // operation opens whatever kind the settings then name.
        ADOHelper::closeDatabase();
    }
    return report;
}

}  // namespace ServerCopy
