#pragma once

#include <QString>
#include <QtGlobal>

// Replacing the database (Data/Data.db) by a backup copy, without any window.
namespace DatabaseRestore {

struct Outcome
{
    bool ok = false;
    QString error;  // why not, a sentence for the user; empty when ok
    // After success: what the desk's signing key means for the restored data
    // (SigningKeyTransfer::AfterRestoreNote); empty when nothing needs doing.
    QString keyNote;
    // The backup's audit trail does not verify (a row changed, inserted or removed outside the
    // program): its first broken row and the sentences naming the break, one per broken chain.
    // Set on the refusal, and on a restore forced over it. 0 and empty when the trail is whole.
    qint64 trailBadId = 0;
    QString trailBreak;
};

// What a restore does with a backup whose audit trail does not verify.
enum class BrokenTrail {
    Refuse,  // nothing changes; the outcome names the break (trailBadId, trailBreak)
    Force,   // an administrator confirmed: restored, and the restore's audit row says it was forced
};

// Why file cannot be read as a backup before its content is looked at: it does not exist, is a
// folder, a device or a pipe, or a link to anything but a file (a link to a file is followed).
// Empty when it is a file.
QString FileKindProblem(const QString &file);

// A backup much larger than the live database (more than SizeFactor times it, and more than
// SizeMargin bytes beyond it) is asked about before it is checked and copied: the question; empty
// for a backup of a usual size.
inline constexpr qint64 SizeFactor = 4;
inline constexpr qint64 SizeMargin = qint64(64) * 1024 * 1024;
QString SizeQuestion(const QString &backupFile);

// Whether file is a sound database of this program: an SQLite file (by its header) that passes
// SQLite's integrity check and holds this program's tables, from this or an older version.
// Opens the file read-only and changes nothing.
Outcome CheckDatabaseFile(const QString &file);

// Replaces the database by a copy of backupFile:
//   1. backupFile must start with the SQLite header (so no time is spent copying anything else);
//   2. it is copied beside Data.db under a temporary name, readable by its owner only;
//   3. that copy must pass CheckDatabaseFile;
//   4. the copy is put into the program's own journal mode (a backup switched to WAL comes back
//      with a rollback journal) and brought to the current schema version (as the next start would do) and must
//      then hold exactly what a new database of this version holds: every table with every
//      column, the program's own indexes and triggers and nothing else (no other tables, views,
//      triggers or indexes, no column an insert of the program could not fill); and at least one
//      active account with the role "管理员", so that somebody can sign in and restore again;
//      the copy's own audit trail must verify (AuditTrail::Check): a broken one is refused with
//      its first broken row named, unless brokenTrail is BrokenTrail::Force; the copy keeps its
//      trail, and this restore (by the signed-in user, naming backupFile, and the break when it
//      was forced over one) is appended to it;
//   5. the shared connection is closed (ADOHelper::closeDatabase()) and the current Data.db is
//      kept among the backups as DatabaseBackup::SafetyCopy; without that copy nothing changes;
//   6. the copy takes the place of Data.db in one rename.
// On every failure the temporary copy is removed and Data.db is left exactly as it was; the
// shared connection reopens by itself at the next operation. After success the running program
// must end: its windows still show the old data (the restore window does so).
Outcome Restore(const QString &backupFile, BrokenTrail brokenTrail = BrokenTrail::Refuse);

// The detail of the audit row of a restore from backupFile; forcedOver is the break of the
// backup's trail when the restore was forced over one (empty otherwise). Stored as written.
QString RestoreDetail(const QString &backupFile, const QString &forcedOver = {});

}  // namespace DatabaseRestore
