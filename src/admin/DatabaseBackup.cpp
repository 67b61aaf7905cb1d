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
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace DatabaseBackup {
namespace {

Outcome failure(const QString &error)
{
    return {false, QString(), error};
}

// Copies the database file source into target (missing or empty) through a connection of its
// own, read-only: it sees the last committed state whatever the shared connection is doing (a
// statement in progress there would make VACUUM refuse). Returns the error text, empty on success.
QString vacuumInto(const QString &source, const QString &target)
{
    QString error;
    const QString name = u"qinghe-backup-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=3000"_s);
        db.setDatabaseName(QUrl::fromLocalFile(source).toString(QUrl::FullyEncoded) + u"?mode=ro"_s);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.prepare(u"VACUUM INTO ?"_s)) {
                error = query.lastError().text();
            } else {
                query.addBindValue(target);
                if (!query.exec())
                    error = query.lastError().text();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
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
Outcome copyAs(const QString &folder, const QString &fileName, bool bytesIfNeeded);

Outcome backupAs(const QString &folder, const QString &fileName, bool bytesIfNeeded)
{
    if (ADOHelper::isServer())
        return failure(ServerKindMessage());
    return copyAs(folder, fileName, bytesIfNeeded);
}

// backupAs without asking the shared connection which kind it is: for any thread.
Outcome copyAs(const QString &folder, const QString &fileName, bool bytesIfNeeded)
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

    // VACUUM INTO writes into a file that is missing or empty. An empty file made here first
    // carries the owner-only permissions before any data goes in.
    const QString temp = dir.filePath(u".Data_"_s + QUuid::createUuid().toString(QUuid::Id128) + u".part"_s);
    {
        QFile file(temp);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return failure(Tr(u"无法写入备份目录：%1"_s).arg(file.errorString()));
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    QString error = vacuumInto(AppPaths::databaseFile(), temp);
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

// Backup without the check of the kind: for any thread.
Outcome backupHere(const QString &folder, const QDateTime &when)
{
    AuditTrail::CheckpointOnOwnConnection(u"备份"_s);  // the copy carries the desk's chain sealed
    Outcome outcome = copyAs(folder, BackupFileName(when), false);
    // The desk's signing key goes beside it, owner-only from the start, never over a file.
    QFile key(ReceiptSignature::keyFile());
    if (!outcome.ok || !key.exists())
        return outcome;
    const QString copy = QFileInfo(outcome.file).path() + u'/' + QFileInfo(outcome.file).completeBaseName() + u".key"_s;
    QFile target(copy);
    const bool copied = key.open(QIODevice::ReadOnly)
                        && target.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)
                        && target.write(key.readAll()) >= 0 && target.flush();
    if (!copied) {
        if (target.isOpen())
            target.remove();
        return failure(Tr(u"数据已备份到 %1，但无法把签名密钥复制到 %2"_s)
                           .arg(QDir::toNativeSeparators(outcome.file), QDir::toNativeSeparators(copy)));
    }
    return outcome;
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

Outcome Backup(const QString &folder, const QDateTime &when)
{
    if (ADOHelper::isServer())
        return failure(ServerKindMessage());
    return backupHere(folder, when);
}

Outcome BackupAndKeep(const QString &folder, const QString &secondFolder, const QDateTime &when,
                      const Retention &retention)
{
    Outcome outcome = backupHere(folder, when);
    if (!outcome.ok)
        return outcome;
    PruneBackups(folder, when, retention);
    // a USB disk or a share that is not there today is no failure: the backup stands in the first folder
    if (secondFolder.trimmed().isEmpty() || !QFileInfo(secondFolder).isDir())
        return outcome;
    QString error = copyToFolder(outcome.file, secondFolder);
    const QString key = QFileInfo(outcome.file).path() + u'/' + QFileInfo(outcome.file).completeBaseName() + u".key"_s;
    if (error.isEmpty() && QFileInfo::exists(key))
        error = copyToFolder(key, secondFolder);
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
