#pragma once

#include <QList>
#include <QString>

// Moving a school from its Data.db to a PostgreSQL server: every table of the local database is
// copied into the server's database in one transaction, the two sides are compared (rows per
// table, the sums of the money columns in cents), and only when everything matches is the copy
// committed and the settings switched to the server. Nothing is written to the server otherwise.
namespace ServerCopy {

struct TableCheck
{
    QString table;
    qint64 localRows = 0;
    qint64 serverRows = 0;
    QStringList sums;  // "Total 1234567 分 = 1234567 分" per money column
    bool matches = false;
};

struct Report
{
    bool ok = false;
    QString server;  // host:port/database
    QString error;   // why nothing was copied, a sentence for the user; empty when ok
    QList<TableCheck> tables;
    qint64 milliseconds = 0;

    // The whole report for the user, one line per table.
    QString text() const;
};

// Copies the program's local database (Data.db, opened and upgraded as the program does) into
// the server that the [postgresql] settings name. The server's database must hold no receipts,
// lines, students, courses or counters (an empty database gets the tables first); the rows a new
// database is created with (the admin account, the print settings, the starter lists) are
// replaced by the local ones. When switchKind and everything matched, Main/DatabaseKind becomes
// postgresql and the program's connection is closed, so the next operation opens the server.
Report CopyDataToServer(bool switchKind = true);

}  // namespace ServerCopy
