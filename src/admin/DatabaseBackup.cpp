#include "admin/DatabaseBackup.h"

#include "helpers/AppPaths.h"
#include "helpers/IniHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

using namespace Qt::StringLiterals;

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

} // namespace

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
        BackupDir = IniHelper::ReadIniString(u"Main"_s, QString::fromUtf16(BackupPathKey), DefaultBackupDir());
    if (BackupDir.isEmpty())  // an unreadable settings file reads as ""
        BackupDir = DefaultBackupDir();
    return BackupDir;
}

bool SetBackupDir(const QString &folder)
{
    BackupDir = QDir::toNativeSeparators(folder);
    return IniHelper::WriteIniString(u"Main"_s, QString::fromUtf16(BackupPathKey), BackupDir);
}

QString BackupFileName(const QDateTime &when)
{
    // The full-width colons are not format letters, so they can stand in the format as they are.
    return u"Data_"_s + when.toString(u"yyyy_MM_dd_HH：mm：ss"_s) + u".bak"_s;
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

Outcome Backup(const QString &folder, const QDateTime &when)
{
    if (folder.trimmed().isEmpty())
        return failure(u"没有设置备份目录。"_s);
    const QDir dir(folder);
    if (!dir.exists() && !QDir().mkdir(folder))
        return failure(u"无法创建备份目录：%1"_s.arg(QDir::toNativeSeparators(folder)));

    const QString target = dir.filePath(BackupFileName(when));
    if (QFileInfo::exists(target))
        return failure(u"备份文件已存在：%1"_s.arg(QDir::toNativeSeparators(target)));

    if (!QFileInfo(AppPaths::databaseFile()).isFile())
        return failure(u"数据库文件不存在：%1"_s.arg(QDir::toNativeSeparators(AppPaths::databaseFile())));

    // VACUUM INTO writes into a file that is missing or empty. An empty file made here first
    // carries the owner-only permissions before any data goes in.
    const QString temp = dir.filePath(u".Data_"_s + QUuid::createUuid().toString(QUuid::Id128) + u".part"_s);
    {
        QFile file(temp);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return failure(u"无法写入备份目录：%1"_s.arg(file.errorString()));
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    const QString error = vacuumInto(AppPaths::databaseFile(), temp);
    if (!error.isEmpty()) {
        QFile::remove(temp);
        return failure(u"无法复制数据库：%1"_s.arg(error));
    }
    // QFile::rename never replaces an existing file, so a backup of the same second made
    // meanwhile stays as it is.
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        return failure(u"备份文件已存在或无法命名：%1"_s.arg(QDir::toNativeSeparators(target)));
    }
    return {true, target, QString()};
}

QString BackupMessage(bool ok, const QTime &time)
{
    return (ok ? u"提示：备份数据成功 "_s : u"提示：备份数据失败 "_s) + LongTimeText(time);
}

bool BackupOnClose(QString *message, QString *error)
{
    const QDateTime now = QDateTime::currentDateTime();
    const Outcome outcome = Backup(CurrentBackupDir(), now);
    if (message)
        *message = BackupMessage(outcome.ok, now.time());
    if (error)
        *error = outcome.error;
    return outcome.ok;
}

} // namespace DatabaseBackup
