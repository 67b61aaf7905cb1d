#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The tables of Data.db, defined in this one place. The database carries its schema version in
// PRAGMA user_version; opening an older database upgrades it step by step inside a transaction,
// never by recreating it.
namespace Schema {

inline constexpr int CurrentVersion = 1;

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
// The twelve lookup tables (ID, Name), in the order of the main menu.
QStringList lookupTables();

// The user_version of the database; -1 when it cannot be read.
int version(QSqlDatabase &db);

// True when db holds the tables of this program and is not from a newer version of it.
bool isOurDatabase(QSqlDatabase &db, QString *why = nullptr);

// Brings db from its version to CurrentVersion in one transaction; a database that is already
// current is left untouched. An empty database gets every table and the shipped rows.
bool upgrade(QSqlDatabase &db, QString *error = nullptr);

// Creates a new database file at path (it must not exist) with every table and the shipped
// rows, readable and writable by its owner only.
bool createDatabaseFile(const QString &path, QString *error = nullptr);

} // namespace Schema
