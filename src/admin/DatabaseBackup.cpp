#include "admin/DatabaseBackup.h"

#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "settings/AppPaths.h"
#include "settings/Settings.h"
#include "signing/ReceiptSignature.h"
#include "text/LanguageText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace DatabaseBackup {
namespace {

Outcome failure(const QString &error)
{
    return {false, QString(), error};
}

// Copies the database file source into target (missing or empty) with SQLite's online backup
// API, through a read-only connection of its own inside one read transaction (see Backup), a
// thousand pages at a time; progress (may be null) learns how far it is and can stop it. Returns
// the error text, empty on success; *cancelled tells a stop asked for through progress.
QString onlineCopy(const QString &source, const QString &target, Progress *progress, bool *cancelled)
{
    sqlite3 *from = nullptr;
    sqlite3 *to = nullptr;
    auto closeBoth = qScopeGuard([&] {
        sqlite3_close(to);
        sqlite3_close(from);
    });
    auto errorOf = [](sqlite3 *db) { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : Tr(u"内存不足"_s); };
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return errorOf(from);
    sqlite3_busy_timeout(from, 3000);
    // the read transaction: begun, and made real by a read, until the copy is done
    if (sqlite3_exec(from, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return errorOf(from);
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &to, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return errorOf(to);
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        return errorOf(to);
    int rc = SQLITE_OK;
    while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (progress && progress->cancel.load()) {
            *cancelled = true;
            break;
        }
        rc = sqlite3_backup_step(backup, 1000);
        if (progress) {
            progress->pages = sqlite3_backup_pagecount(backup);
            progress->done = sqlite3_backup_pagecount(backup) - sqlite3_backup_remaining(backup);
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(20);
    }
    sqlite3_backup_finish(backup);
    if (*cancelled)
        return Tr(u"备份已取消。"_s);
    if (rc != SQLITE_DONE)
        return QString::fromUtf8(sqlite3_errstr(rc)) + u"："_s + errorOf(to);
    sqlite3_exec(from, "COMMIT", nullptr, nullptr, nullptr);
    return {};
}

}  // namespace

QString DefaultBackupDir()
{
#ifdef Q_OS_WIN
    return u"D:\\青禾培训收据助手（备份目录）"_s;
#else
    return QDir::toNativeSeparators(QDir::home().filePath(u"青禾培训收据助手（备份目录）"_s));
#endif
}

QString CurrentBackupDir()
{
    if (BackupDir.isEmpty())
        BackupDir = Settings::DatabaseBackupPath.read();
    if (BackupDir.isEmpty())  // no folder chosen yet, or an unreadable settings file
        BackupDir = DefaultBackupDir();
    return BackupDir;
}

bool SetBackupDir(const QString &folder)
{
    BackupDir = QDir::toNativeSeparators(folder);
    return Settings::DatabaseBackupPath.write(BackupDir);
}

QString BackupFileName(const QDateTime &when)
{
    // Hyphens inside the time: a name every file system, archive and mail program takes as it is.
    return u"Data_"_s + when.toString(u"yyyy_MM_dd_HH-mm-ss"_s) + u".bak"_s;
}

QString LongTimeText(const QTime &time)
{
    const QLocale locale = QLocale::system();
    const QString format = locale.timeFormat(QLocale::LongFormat);
    // Drop the time-zone letters ("t") outside quoted literals; Windows' long time has none.
    QString kept;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u't')
            continue;
        kept.append(c);
    }
    return locale.toString(time, kept.simplified());
}

namespace {

// Creates the backup folder (one level) readable by its owner only. An existing folder, which
// the user may have chosen, keeps its permissions.
bool makeFolder(const QString &folder)
{
    if (QDir(folder).exists())
        return true;
    if (!QDir().mkdir(folder))
        return false;
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

// Copies source byte for byte into target, which is new and already owner-only.
QString copyBytes(const QString &source, const QString &target)
{
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return out.errorString();
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return in.errorString();
        if (out.write(chunk) != chunk.size())
            return out.errorString();
    }
    if (!out.flush())
        return out.errorString();
    out.close();
    return out.error() == QFileDevice::NoError ? QString() : out.errorString();
}

// Writes a copy of the database into folder under fileName (see Backup). With bytesIfNeeded, a
// database SQLite cannot copy (a damaged one) is copied byte for byte instead.
Outcome copyAs(const QString &folder, const QString &fileName, bool bytesIfNeeded, Progress *progress = nullptr);

Outcome backupAs(const QString &folder, const QString &fileName, bool bytesIfNeeded)
{
    if (ADOHelper::isServer())
        return failure(ServerKindMessage());
    return copyAs(folder, fileName, bytesIfNeeded);
}

// backupAs without asking the shared connection which kind it is: for any thread.
Outcome copyAs(const QString &folder, const QString &fileName, bool bytesIfNeeded, Progress *progress)
{
    if (folder.trimmed().isEmpty())
        return failure(Tr(u"没有设置备份目录。"_s));
    const QDir dir(folder);
    if (!makeFolder(folder))
        return failure(Tr(u"无法创建备份目录：%1"_s).arg(QDir::toNativeSeparators(folder)));

    const QString target = dir.filePath(fileName);
    if (QFileInfo::exists(target))
        return failure(Tr(u"备份文件已存在：%1"_s).arg(QDir::toNativeSeparators(target)));

    if (!QFileInfo(AppPaths::databaseFile()).isFile())
        return failure(Tr(u"数据库文件不存在：%1"_s).arg(QDir::toNativeSeparators(AppPaths::databaseFile())));

    // An empty file made here first carries the owner-only permissions before any data goes in.
    const QString temp = dir.filePath(u".Data_"_s + QUuid::createUuid().toString(QUuid::Id128) + u".part"_s);
    {
        QFile file(temp);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return failure(Tr(u"无法写入备份目录：%1"_s).arg(file.errorString()));
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    bool cancelled = false;
    QString error = onlineCopy(AppPaths::databaseFile(), temp, progress, &cancelled);
    if (cancelled) {
        QFile::remove(temp);
        Outcome stopped = failure(error);
        stopped.cancelled = true;
        return stopped;
    }
    if (!error.isEmpty() && bytesIfNeeded) {
        const QString copyError = copyBytes(AppPaths::databaseFile(), temp);
        error = copyError.isEmpty() ? QString() : error + u"；"_s + copyError;
    }
    if (!error.isEmpty()) {
        QFile::remove(temp);
        return failure(Tr(u"无法复制数据库：%1"_s).arg(error));
    }
    // QFile::rename never replaces an existing file, so a backup of the same second made
    // meanwhile stays as it is.
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        return failure(Tr(u"备份文件已存在或无法命名：%1"_s).arg(QDir::toNativeSeparators(target)));
    }
    return {true, target, QString()};
}

}  // namespace

QString ServerKindMessage()
{
    return Tr(u"数据保存在数据库服务器 %1 上，关闭程序时不复制本机文件：请管理员在“备份数据”窗口用“备份服务器”备份"
              u"（pg_dump），在“还原数据”窗口用“还原服务器”还原。"_s)
        .arg(ADOHelper::ServerLocation());
}

namespace {

// Backup without the check of the kind: for any thread. The desk's signing key is never copied
// beside it: whoever holds the backup folder would sign receipts as the school (导出签名密钥
// writes it encrypted instead).
Outcome backupHere(const QString &folder, const QDateTime &when, Progress *progress)
{
    AuditTrail::CheckpointOnOwnConnection(u"备份"_s);  // the copy carries the desk's chain sealed
    return copyAs(folder, BackupFileName(when), false, progress);
}

// Copies file (new in the second folder) through a temporary name it takes when complete,
// owner-only; never over a file of that name.
QString copyToFolder(const QString &file, const QString &folder)
{
    const QString target = QDir(folder).filePath(QFileInfo(file).fileName());
    if (QFileInfo::exists(target))
        return Tr(u"备份文件已存在：%1"_s).arg(QDir::toNativeSeparators(target));
    const QString temp = QDir(folder).filePath(u".Data_"_s + QUuid::createUuid().toString(QUuid::Id128) + u".part"_s);
    {
        QFile out(temp);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
            return out.errorString();
    }
    if (const QString error = copyBytes(file, temp); !error.isEmpty()) {
        QFile::remove(temp);
        return error;
    }
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        return Tr(u"备份文件已存在或无法命名：%1"_s).arg(QDir::toNativeSeparators(target));
    }
    return {};
}

}  // namespace

Outcome Backup(const QString &folder, const QDateTime &when, Progress *progress)
{
    if (ADOHelper::isServer())
        return failure(ServerKindMessage());
    return backupHere(folder, when, progress);
}

Outcome BackupAndKeep(const QString &folder, const QString &secondFolder, const QDateTime &when,
                      const Retention &retention, Progress *progress)
{
    Outcome outcome = backupHere(folder, when, progress);
    if (!outcome.ok)
        return outcome;
    PruneBackups(folder, when, retention);
    // a USB disk or a share that is not there today is no failure: the backup stands in the first folder
    if (secondFolder.trimmed().isEmpty() || !QFileInfo(secondFolder).isDir())
        return outcome;
    const QString error = copyToFolder(outcome.file, secondFolder);
    if (!error.isEmpty()) {
        outcome.secondError = Tr(u"备份已写入 %1，但无法复制到第二个备份目录 %2：%3"_s)
                                  .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(secondFolder), error);
        return outcome;
    }
    outcome.secondFile = QDir(secondFolder).filePath(QFileInfo(outcome.file).fileName());
    PruneBackups(secondFolder, when, retention);
    return outcome;
}

QString SecondBackupDir()
{
    return Settings::BackupSecondPath.read().trimmed();
}

QString SafetyCopyFileName(const QDateTime &when)
{
    return u"Data_"_s + when.toString(u"yyyy_MM_dd_HH-mm-ss"_s) + u"_还原前.bak"_s;
}

Outcome SafetyCopy(const QString &folder, const QDateTime &when)
{
    // Two restores within one second keep both copies: the later one takes a numbered name.
    const QString name = SafetyCopyFileName(when);
    Outcome outcome = backupAs(folder, name, true);
    for (int n = 2; !outcome.ok && n <= 99 && QFileInfo::exists(QDir(folder).filePath(name)); ++n) {
        const QString numbered = name.chopped(4) + u"_%1.bak"_s.arg(n);
        if (!QFileInfo::exists(QDir(folder).filePath(numbered)))
            outcome = backupAs(folder, numbered, true);
    }
    return outcome;
}

Retention CurrentRetention()
{
    Retention r;
    r.keepLast = std::max(1, Settings::BackupKeepLast.read());
    r.keepDays = std::max(0, Settings::BackupKeepDays.read());
    r.keepMonths = std::max(0, Settings::BackupKeepMonths.read());
    return r;
}

namespace {

// The backups of one kind among fileNames (prefix + time + suffix, as BackupFileName writes it)
// that retention does not keep at now.
QStringList toRemoveOfKind(const QStringList &fileNames, const QString &prefix, const QString &suffix,
                           const QDateTime &now, const Retention &retention)
{
    struct Found
    {
        QDateTime when;
        QString name;
    };
    QList<Found> backups;
    for (const QString &name : fileNames) {
        if (!name.startsWith(prefix) || !name.endsWith(suffix))
            continue;
        // the names written now, and those of older versions with full-width colons in the time
        const QString stamp = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        for (const QString &format : {u"yyyy_MM_dd_HH-mm-ss"_s, u"yyyy_MM_dd_HH：mm：ss"_s}) {
            const QDateTime when = QDateTime::fromString(stamp, format);
            if (when.isValid() && when.toString(format) == stamp)
                backups.append({when, name});
        }
    }
    std::sort(backups.begin(), backups.end(), [](const Found &a, const Found &b) { return a.when > b.when; });
    const QDate today = now.date();
    const qint64 thisMonth = qint64(today.year()) * 12 + today.month() - 1;
    QSet<QDate> daysKept;
    QSet<qint64> monthsKept;
    QStringList remove;
    for (qsizetype i = 0; i < backups.size(); ++i) {
        const QDate day = backups.at(i).when.date();
        const qint64 month = qint64(day.year()) * 12 + day.month() - 1;
        // the newest of its day (of its month) is the first one met, newest first
        const bool newestOfDay = !daysKept.contains(day);
        const bool newestOfMonth = !monthsKept.contains(month);
        daysKept.insert(day);
        monthsKept.insert(month);
        const bool keep = i < retention.keepLast || (newestOfDay && day.daysTo(today) < retention.keepDays)
                          || (newestOfMonth && thisMonth - month < retention.keepMonths);
        if (!keep)
            remove << backups.at(i).name;
    }
    return remove;
}

}  // namespace

QStringList BackupsToRemove(const QStringList &fileNames, const QDateTime &now, const Retention &retention)
{
    // the copies of Data.db and the dumps of a server are kept each by the same rules, apart
    return toRemoveOfKind(fileNames, u"Data_"_s, u".bak"_s, now, retention)
           + toRemoveOfKind(fileNames, u"Server_"_s, u".dump"_s, now, retention);
}

int PruneBackups(const QString &folder, const QDateTime &now, const Retention &retention)
{
    const QDir dir(folder);
    int removed = 0;
    for (const QString &name : BackupsToRemove(dir.entryList(QDir::Files), now, retention)) {
        if (!QFile::remove(dir.filePath(name)))
            continue;
        ++removed;
        if (name.endsWith(u".bak"_s))
            QFile::remove(dir.filePath(name.chopped(4) + u".key"_s));
    }
    return removed;
}

QString RetentionText(const Retention &retention)
{
    return Tr(u"自动保留：最近 %1 份备份，%2 天内每天最新的一份，%3 个月内每月最新的一份；更早的备份在备份后删除。"_s)
        .arg(retention.keepLast)
        .arg(retention.keepDays)
        .arg(retention.keepMonths);
}

QString BackupMessage(bool ok, const QTime &time)
{
    return (ok ? Tr(u"提示：备份数据成功 "_s) : Tr(u"提示：备份数据失败 "_s)) + LongTimeText(time);
}

bool BackupOnClose(QString *message, QString *error)
{
    const QDateTime now = QDateTime::currentDateTime();
    const Outcome outcome = ADOHelper::isServer()
                                ? failure(ServerKindMessage())
                                : BackupAndKeep(CurrentBackupDir(), SecondBackupDir(), now, CurrentRetention());
    if (message)
        *message = BackupMessage(outcome.ok, now.time());
    if (error)
        *error = outcome.error;
    return outcome.ok;
}

}  // namespace DatabaseBackup
