#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <atomic>

// Backup copies of the database (Data/Data.db) in the backup folder, without any window.
namespace DatabaseBackup {

// The folder database backups go to in this run; read from the setting DatabaseBackupPath when
// the main window is shown.
inline QString BackupDir;

// The backup folder of a new installation: "D:\青禾培训收据助手（备份目录）" on Windows, the same
// folder name in the home folder elsewhere.
QString DefaultBackupDir();

// The backup folder of this run: BackupDir once the main window has read it; before that, the
// setting (or DefaultBackupDir() without one), which is then remembered in BackupDir.
QString CurrentBackupDir();

// Makes folder the backup folder of this run (BackupDir, with native separators) and writes it
// to the settings. False when the setting could not be written; BackupDir changes anyway.
bool SetBackupDir(const QString &folder);

// "Data_" + when as "yyyy_MM_dd_HH-mm-ss" + ".bak" (plain ASCII: the colon is not allowed in
// Windows file names). Older versions wrote "yyyy_MM_dd_HH：mm：ss" with full-width colons; those
// names still count as backups for retention.
QString BackupFileName(const QDateTime &when);

// time in the system's long time format, without a time-zone name (the form a Windows desktop
// shows as its long time).
QString LongTimeText(const QTime &time);

// Why Data.db is neither copied nor replaced when the program's database is a PostgreSQL server:
// the server is backed up and restored with pg_dump and pg_restore (ServerBackup).
QString ServerKindMessage();

// How far a backup has come, written by the thread that makes it and read by the window that
// waits: the database pages copied of all its pages. Setting cancel stops the copy at its next
// step; nothing of it stays in the folder.
struct Progress
{
    std::atomic<qint64> pages{0};
    std::atomic<qint64> done{0};
    std::atomic<bool> cancel{false};
};

struct Outcome
{
    bool ok = false;
    QString file;   // the backup file written
    QString error;  // why not, a sentence for the user; empty when ok
    // BackupAndKeep: the copy in the second folder, or why it could not be written there (the
    // backup itself stands)
    QString secondFile;
    QString secondError;
    bool cancelled = false;  // stopped through Progress::cancel; error says so
};

// Writes a consistent copy of the database into folder under BackupFileName(when). The folder
// is created when missing (one level: its parent must exist). An existing file of that name is
// never overwritten: the backup fails instead. SQLite's online backup API makes the copy, page by
// page, through a read-only connection of its own that holds one read transaction for the whole
// copy: it is the last committed state even while the shared connection has a statement or a
// transaction open, and no commit elsewhere makes it start over (other writers wait, as they
// would for any reader). It is written into a temporary file of the
// folder, which gets the backup's name only when complete, so the folder never holds a
// half-written backup under that name. The backup is readable by its owner only, and so is a
// folder made for it.
// The desk's receipt signing key (Data/SigningKey.key) is not copied: a backup never holds a
// secret key (see signing/SigningKeyTransfer.h for moving a key to another computer).
Outcome Backup(const QString &folder, const QDateTime &when, Progress *progress = nullptr);

// "Data_" + when as "yyyy_MM_dd_HH-mm-ss" + "_还原前.bak": the copy of the database a restore
// keeps before it replaces the database. It ends in ".bak" and lies among the backups, so the
// restore window offers it like any backup; its name never meets a BackupFileName.
QString SafetyCopyFileName(const QDateTime &when);

// Writes the safety copy of the database into folder under SafetyCopyFileName(when), as Backup
// writes a backup; a database SQLite cannot copy (a damaged one, the usual reason to restore) is
// copied byte for byte instead. When that name is taken (a second restore within the same
// second), "_2" … "_99" is added before ".bak".
Outcome SafetyCopy(const QString &folder, const QDateTime &when);

// How many backups stay in the folder (Settings::BackupKeepLast, BackupKeepDays,
// BackupKeepMonths).
struct Retention
{
    int keepLast = 10;    // the newest backups, whatever their dates
    int keepDays = 31;    // the newest backup of each day of the last keepDays days (today included)
    int keepMonths = 12;  // the newest backup of each month of the last keepMonths months (this one included)
};
Retention CurrentRetention();

// The backups (named BackupFileName, or ServerBackup::DumpFileName for the dumps of a database
// server) among fileNames that retention does not keep at now; the two kinds are counted apart.
// Other files, safety copies of a restore among them, are never named. Newest first per kind.
QStringList BackupsToRemove(const QStringList &fileNames, const QDateTime &now, const Retention &retention);

// Removes from folder the backups BackupsToRemove names, each with the signing-key copy older
// versions wrote beside it ("Data_<time>.key"). The number of backups removed.
int PruneBackups(const QString &folder, const QDateTime &now, const Retention &retention);

// The second backup folder of the settings (Settings::BackupSecondPath); empty when none.
QString SecondBackupDir();

// What a backup on closing does, safe to run on a thread of its own while the window waits (the
// caller makes sure the database is the SQLite file): Backup into folder, PruneBackups there,
// then, when secondFolder is set and present (a USB disk plugged in, a share mounted), the backup
// copied there too (through temporary names, never over a file) and that folder
// pruned the same way. A second folder that is missing is skipped silently.
Outcome BackupAndKeep(const QString &folder, const QString &secondFolder, const QDateTime &when,
                      const Retention &retention, Progress *progress = nullptr);

// The retention as a sentence for the backup window.
QString RetentionText(const Retention &retention);

// The message-line text after a backup: "提示：备份数据成功 " or "提示：备份数据失败 ", then
// LongTimeText(time).
QString BackupMessage(bool ok, const QTime &time);

// What the main window runs when it closes (there on a thread of its own): the same backup as the
// backup window's button "备份", into CurrentBackupDir() and SecondBackupDir() at the current time
// (BackupAndKeep). message (when given) receives the message-line text of BackupMessage, error the
// reason of a failure. Shows no box.
// Returns true when a backup file was written. On a server it writes nothing and returns false
// (the server is backed up by its own tools).
bool BackupOnClose(QString *message = nullptr, QString *error = nullptr);

}  // namespace DatabaseBackup
