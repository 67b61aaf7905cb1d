#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// Backups of the database server (the PostgreSQL database of every desk) with PostgreSQL's own
// client programs: pg_dump in its custom format (-Fc) into the backup folder, pg_restore back into
// the server. They come with Debian's postgresql-client and are found on PATH, or in the folder
// [postgresql] ClientDir names. They reach the server the settings name, with the desk's password
// file and SSL settings (ServerLogin::ClientEnvironment).
//
// The work is done by the client program, a process of its own; the calls wait for it, telling
// progress through a callback that may also cancel (a window keeps handling its events there).
namespace ServerBackup {

// "Server_" + when as "yyyy_MM_dd_HH-mm-ss" + ".dump" (plain ASCII, as the SQLite backups).
QString DumpFileName(const QDateTime &when);
// The dump a restore keeps of the server's data before it replaces them: "…_还原前.dump".
QString SafetyDumpFileName(const QDateTime &when);

// The full path of pg_dump or pg_restore; empty when it cannot be found.
QString ClientProgram(const QString &name);

// Told now and then while a client program works: how many tables are done of how many (total 0
// when not known yet). Returns false to cancel; the program is then stopped and nothing of it is
// kept.
using Progress = std::function<bool(int done, int total)>;

struct Outcome
{
    bool ok = false;
    bool cancelled = false;
    QString file;   // the dump written
    QString error;  // why not, a sentence for the user; empty when ok
    // Restore: the restored audit trail does not verify: its first broken row and the sentences
    // naming the break (0 and empty when it is whole). The server's data can only be checked once
    // restored, so this is told after the fact, with file the safety dump to go back to.
    qint64 trailBadId = 0;
    QString trailBreak;
    // Restore: the restore was done but its row could not be appended to the audit trail (why).
    QString auditError;
};

// Dumps the server's database into folder (created when missing, owner-only) as
// DumpFileName(when), through a temporary name the finished dump takes at the end, never over an
// existing file; the dump is readable by its owner only. The folder is pruned afterwards with the
// retention of the backups (DatabaseBackup::PruneBackups counts dumps among themselves).
Outcome Dump(const QString &folder, const QDateTime &when, const Progress &progress = {});

// Whether file is a dump of this program's server database: a file (as DatabaseRestore judges
// it), a pg_dump archive pg_restore can list, holding this program's tables. Empty when it is;
// otherwise why not.
QString CheckDump(const QString &file);

// A dump much larger than the server's database is asked about, by the rule of the SQLite
// restore: the question, or empty.
QString SizeQuestion(const QString &file);

// How long a restore waits for a table another desk is using, in seconds.
inline constexpr int RestoreLockWaitSeconds = 10;

// Replaces the server's database by the dump file: CheckDump first; then a safety dump of the
// data as they are (SafetyDumpFileName, in the backup folder; without it nothing changes); then
// pg_restore --clean in one transaction, so that the database is either wholly the dump's or as it
// was. It waits at most a few seconds for the tables other desks use; when they stay busy nothing
// is changed and the message says so. The program's own connection is closed first; other desks
// must start again afterwards. The restored audit trail is then checked (AuditTrail::Check) and
// this restore appended to it as a 还原 row by the signed-in user, naming file (and the break,
// when the trail does not verify).
Outcome Restore(const QString &file, const Progress &progress = {});

// The sentence for a missing client program.
QString MissingClientText(const QString &name);

}  // namespace ServerBackup
