#include "admin/DatabaseRestore.h"

#include "helpers/ADOHelper.h"
#include "helpers/AppPaths.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace DatabaseRestore {
namespace {

Outcome failure(const QString &error)
{
    return {false, error};
}

QString notOursMessage(const QString &why)
{
    return u"所选文件不是本程序的数据备份（%1），不能用于还原。"_s.arg(why);
}

// The 16 bytes every SQLite 3 database file starts with.
bool hasSqliteHeader(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray header("SQLite format 3\0", 16);
    return f.read(16) == header;
}

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

// Copies source to target, which must not exist; target is made readable by its owner only
// before any data goes in.
bool copyNew(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = out.errorString();
        return false;
    }
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            *error = in.errorString();
            return false;
        }
        if (out.write(chunk) != chunk.size()) {
            *error = out.errorString();
            return false;
        }
    }
    if (!out.flush()) {
        *error = out.errorString();
        return false;
    }
    out.close();
    if (out.error() != QFileDevice::NoError) {
        *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace

Outcome CheckDatabaseFile(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return failure(u"所选文件不存在：%1"_s.arg(QDir::toNativeSeparators(file)));
    if (!hasSqliteHeader(file))
        return failure(notOursMessage(u"它不是 SQLite 数据库文件"_s));

    Outcome outcome;
    const QString name = u"qinghe-check-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        // Read-only and immutable: nothing is written beside the file, no journal is replayed.
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"_s);
        db.setDatabaseName(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) + u"?mode=ro&immutable=1"_s);
        if (!db.open()) {
            outcome = failure(u"无法打开所选文件：%1"_s.arg(db.lastError().text()));
        } else {
            QSqlQuery query(db);
            QStringList problems;
            if (!query.exec(u"PRAGMA integrity_check"_s)) {
                problems << query.lastError().text();
            } else {
                while (query.next())
                    problems << query.value(0).toString();
                if (problems == QStringList{u"ok"_s})
                    problems.clear();
                else if (problems.isEmpty())
                    problems << u"no result"_s;
            }
            query.finish();
            QString why;
            if (!problems.isEmpty())
                outcome = failure(u"所选备份文件已损坏（数据库完整性检查未通过），不能用于还原。"_s);
            else if (!Schema::isOurDatabase(db, &why))
                outcome = failure(notOursMessage(why));
            else
                outcome.ok = true;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return outcome;
}

Outcome Restore(const QString &backupFile)
{
    if (!QFileInfo(backupFile).isFile())
        return failure(u"所选文件不存在：%1"_s.arg(QDir::toNativeSeparators(backupFile)));
    if (!hasSqliteHeader(backupFile))
        return failure(notOursMessage(u"它不是 SQLite 数据库文件"_s));

    const QString live = AppPaths::databaseFile();
    const QFileInfo liveInfo(live);
    const QString temp = liveInfo.dir().filePath(liveInfo.fileName() + u".restore-"_s
                                                 + QUuid::createUuid().toString(QUuid::Id128));
    QString error;
    if (!copyNew(backupFile, temp, &error)) {
        QFile::remove(temp);
        return failure(u"无法复制所选文件：%1"_s.arg(error));
    }
    // The check runs on the copy: what is checked is exactly what takes the place of Data.db.
    if (const Outcome check = CheckDatabaseFile(temp); !check.ok) {
        QFile::remove(temp);
        return check;
    }

    ADOHelper::closeDatabase();
    // A journal left beside Data.db belongs to the old file; SQLite would apply it to the new one.
    for (const QString &suffix : {u"-journal"_s, u"-wal"_s}) {
        if (QFileInfo::exists(live + suffix)) {
            QFile::remove(temp);
            return failure(u"数据库仍在使用中（存在文件 %1），请重新启动程序后再还原。"_s.arg(
                QDir::toNativeSeparators(live + suffix)));
        }
    }
    // One rename replaces the file as a whole (rename(2); MoveFileEx with replacing on Windows).
    std::error_code ec;
    std::filesystem::rename(fsPath(temp), fsPath(live), ec);
    if (ec) {
        QFile::remove(temp);
        return failure(u"无法替换数据库文件：%1"_s.arg(QString::fromLocal8Bit(ec.message())));
    }
    return {true, QString()};
}

} // namespace DatabaseRestore
