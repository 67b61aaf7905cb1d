#pragma once

#include <QString>

// Replacing the database (Data/Data.db) by a backup copy, without any window.
namespace DatabaseRestore {

struct Outcome
{
    bool ok = false;
    QString error;  // why not, a sentence for the user; empty when ok
};

// Whether file is a sound database of this program: an SQLite file (by its header) that passes
// SQLite's integrity check and holds this program's tables, from this or an older version.
// Opens the file read-only and changes nothing.
Outcome CheckDatabaseFile(const QString &file);

// Replaces the database by a copy of backupFile:
//   1. backupFile must start with the SQLite header (so no time is spent copying anything else);
//   2. it is copied beside Data.db under a temporary name, readable by its owner only;
//   3. that copy must pass CheckDatabaseFile;
//   4. the shared connection is closed (ADOHelper::closeDatabase()) and the copy takes the place
//      of Data.db in one rename.
// On every failure the temporary copy is removed and Data.db is left exactly as it was; the
// shared connection reopens by itself at the next operation. After success the running program
// must end: its windows still show the old data (the restore window does so).
Outcome Restore(const QString &backupFile);

} // namespace DatabaseRestore
