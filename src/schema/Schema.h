#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <utility>

// The tables of Data.db, defined in this one place. The database carries its schema version in
// PRAGMA user_version; opening an older database upgrades it step by step inside a transaction,
// never by recreating it.
namespace Schema {

inline constexpr int CurrentVersion = 10;

enum class ColumnType { AutoId, Integer, Real, Text };

struct Column
{
    QString name;
    ColumnType type;
};

struct Table
{
    QString name;
    QList<Column> columns;
};

// Every table with its columns, in creation order.
const QList<Table> &tables();

// The columns of tb_ReceiptMain the receipt history sorts by besides ReceiptNO. Each has an index
// on (column, ReceiptNO), so a sorted page is read from an index whatever the number of receipts.
const QStringList &receiptSortColumns();

// Summaries the statistics read instead of every receipt, kept by triggers inside whatever
// transaction writes tb_ReceiptMain or tb_ReceiptDetail, and rebuildable from those tables.
//
// The per-day one is keyed, besides its day, by the receipt's PayType, Accountant, Recheck and
// Cashier ('' for null, compared without regard to case), so that the receipt statistics
// conditioned on those lists read it too. (The per-month one is not: with every combination of
// four lists per month and course it grows to millions of rows, slower to read than the lines.)
//
// tb_StatReceiptDay: per day (the first ten characters of ReceiptDate) the number of receipts and
// the sum of their totals; Odd = 1 for dates not written 'yyyy-MM-dd hh:mm:ss', for which the
// day does not decide whether a date range holds the receipt.
inline constexpr char16_t StatReceiptDayTable[] = u"tb_StatReceiptDay";
// tb_StatSaleMonth: per month of the receipt (the first seven characters of its ReceiptDate)
// and per course, unit and price of a line, the number of lines and the sums of their quantities
// and amounts. Only lines whose receipt exists count. Null course, unit or price are stored as
// '' or 0 with a bit in Nulls (1, 2, 4), so they stay groups of their own.
inline constexpr char16_t StatSaleMonthTable[] = u"tb_StatSaleMonth";

// Fills both summaries again from the receipts and their lines (inside the caller's
// transaction, if any).
bool rebuildStatSummaries(QSqlDatabase &db, QString *error = nullptr);

// tb_ReceiptTally (both engines): the number of receipts and of void ones, of receipts inserted
// and of changes that can move a receipt in a sorted list, kept by triggers (on a server spread
// over up to 64 rows, one per connection slot, so that desks do not queue on one row: the counts
// are the sums of the rows). Counted again from
// the receipts (after rows went in with the triggers set aside), as a change.
bool rebuildReceiptTally(QSqlDatabase &db, QString *error = nullptr);

// Deletes every receipt, every line and both summaries (inside the caller's transaction, if
// any). The triggers that keep the summaries on a delete are set aside meanwhile: with them
// SQLite deletes row by row through every index, minutes for a million receipts; without them
// it empties the tables at once.
bool emptyReceiptTables(QSqlDatabase &db, QString *error = nullptr);
// True for the columns that hold money (kept with exactly two decimals on a server).
bool isMoneyColumn(const QString &column);

// The twelve lookup tables (ID, Name), in the order of the main menu.
QStringList lookupTables();

// What a new database starts with: common payment methods and course units (table, names), so a
// new school can write its first receipt at once, and the full name of the account admin.
const QList<std::pair<QString, QStringList>> &starterLists();
QString seededAdminName();

// The statements that make the audit trail's guard: on SQLite the triggers tr_AuditLog_NoUpdate
// and tr_AuditLog_NoDelete, on a server the trigger tr_AuditLog_AppendOnly (update, delete and
// truncate) with its function. Each can run again over a guard that is there.
QStringList auditGuard(bool server);

// The user_version of the database; -1 when it cannot be read.
int version(QSqlDatabase &db);

// True when db holds the tables of this program and is not from a newer version of it. When the
// answer is false because db could not be read at all (busy, unreadable), *readError holds the
// engine's error; it stays empty when db was read and is not ours.
bool isOurDatabase(QSqlDatabase &db, QString *why = nullptr, QSqlError *readError = nullptr);

// Brings db from its version to CurrentVersion in one transaction; a database that is already
// current is left untouched. An empty database gets every table and the shipped rows.
bool upgrade(QSqlDatabase &db, QString *error = nullptr);

// Creates a new database file at path (it must not exist) with every table and the shipped
// rows, readable and writable by its owner only.
bool createDatabaseFile(const QString &path, QString *error = nullptr);

}  // namespace Schema
