#include "admin/DatabaseRestore.h"

#include "admin/DatabaseBackup.h"

#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "db/SqlErrorText.h"
#include "schema/Schema.h"
#include "session/Session.h"
#include "settings/AppPaths.h"
#include "signing/SigningKeyTransfer.h"
#include "text/LanguageText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace DatabaseRestore {
namespace {

Outcome failure(const QString &error)
{
    Outcome o;
    o.error = error;
    return o;
}

QString notOursMessage(const QString &why)
{
    return Tr(u"所选文件不是本程序的数据备份（%1），不能用于还原。"_s).arg(why);
}

// Removes a file and whatever journal SQLite left beside it.
void removeWithJournal(const QString &file)
{
    for (const QString &suffix : {QString(), u"-journal"_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(file + suffix);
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

// What a database holds besides its rows: tables with their columns, indexes, triggers, views.
struct Shape
{
    struct Column
    {
        QString name;
        bool required = false;  // NOT NULL without a default: every insert must name it
    };
    QMap<QString, QList<Column>> tables;  // by lower-case name
    QMap<QString, QString> tableNames;    // lower-case name -> name as written
    QStringList order;                    // lower-case names in order of creation
    // Virtual tables (the course search's FTS5 table) and the shadow tables SQLite keeps their
    // data in: lower-case name -> its statement (simplified). Their columns are not read: a
    // virtual table of a module this SQLite lacks cannot even be asked for them.
    QMap<QString, QString> virtualTables;
    QMap<QString, QString> indexes;   // name -> its statement (simplified)
    QMap<QString, QString> triggers;  // name -> its statement (simplified)
    QStringList views;
};

QString lowerKey(const QString &name)
{
    return name.toLower();
}

bool readShape(QSqlDatabase &db, Shape *shape, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(
            u"SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"_s)) {
        *error = q.lastError().text();
        return false;
    }
    // which tables are virtual or shadow tables (sqlite_master calls every one a table)
    QSet<QString> special;
    {
        QSqlQuery kinds(db);
        if (!kinds.exec(
                u"SELECT name FROM pragma_table_list WHERE schema = 'main' AND type IN ('virtual', 'shadow')"_s)) {
            *error = kinds.lastError().text();
            return false;
        }
        while (kinds.next())
            special.insert(lowerKey(kinds.value(0).toString()));
    }
    QStringList tables;
    while (q.next()) {
        const QString type = q.value(0).toString(), name = q.value(1).toString();
        const QString sql = q.value(2).toString().simplified();
        if (type == u"table"_s
            && (special.contains(lowerKey(name)) || sql.startsWith(u"CREATE VIRTUAL"_s, Qt::CaseInsensitive))) {
            shape->virtualTables.insert(lowerKey(name), sql);
            shape->tableNames.insert(lowerKey(name), name);
        } else if (type == u"table"_s)
            tables << name;
        else if (type == u"index"_s)
            shape->indexes.insert(name, sql);
        else if (type == u"trigger"_s)
            shape->triggers.insert(name, sql);
        else if (type == u"view"_s)
            shape->views << name;
    }
    for (const QString &table : std::as_const(tables)) {
        QSqlQuery info(db);
        QList<Shape::Column> columns;
        info.prepare(u"SELECT name, \"notnull\", dflt_value, pk FROM pragma_table_xinfo(?)"_s);
        info.addBindValue(table);
        if (!info.exec()) {
            *error = info.lastError().text();
            return false;
        }
        while (info.next())
            columns.append({info.value(0).toString(),
                            info.value(1).toInt() != 0 && info.value(2).isNull() && info.value(3).toInt() == 0});
        shape->tables.insert(lowerKey(table), columns);
        shape->tableNames.insert(lowerKey(table), table);
        shape->order << lowerKey(table);
    }
    return true;
}

// The shape of a new database of the current version, as the schema's own steps make it.
bool currentShape(Shape *shape, QString *error)
{
    bool ok = false;
    const QString name = u"qinghe-shape-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(u":memory:"_s);
        if (!db.open())
            *error = db.lastError().text();
        else
            ok = Schema::upgrade(db, error) && readShape(db, shape, error);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Names for a sentence: the first few, then how many there are.
QString someNames(const QStringList &names)
{
    if (names.size() <= 3)
        return names.join(Tr(u"、"_s));
    return Tr(u"%1 等 %2 个"_s).arg(names.mid(0, 3).join(Tr(u"、"_s))).arg(names.size());
}

// Why a database of shape found cannot serve as the program's database of shape wanted; empty
// when it can. Missing tables, columns, indexes and triggers make saves fail or summaries wrong;
// tables, views, triggers and indexes of anybody else may change or block what the program writes.
QString shapeProblem(const Shape &wanted, const Shape &found)
{
    QStringList foreignTables;
    for (auto it = found.tableNames.cbegin(); it != found.tableNames.cend(); ++it) {
        // ours with our columns; a virtual or shadow table of ours exactly as we make it
        const bool ours = wanted.virtualTables.contains(it.key())
                              ? found.virtualTables.value(it.key()) == wanted.virtualTables.value(it.key())
                              : wanted.tables.contains(it.key()) && !found.virtualTables.contains(it.key());
        if (!ours)
            foreignTables << it.value();
    }
    if (!foreignTables.isEmpty())
        return Tr(u"含有不属于本程序的数据表 %1"_s).arg(someNames(foreignTables));
    if (!found.views.isEmpty())
        return Tr(u"含有不属于本程序的视图 %1"_s).arg(someNames(found.views));

    QStringList foreignTriggers, missingTriggers, foreignIndexes, missingIndexes;
    for (auto it = found.triggers.cbegin(); it != found.triggers.cend(); ++it)
        if (wanted.triggers.value(it.key()) != it.value())
            foreignTriggers << it.key();
    for (auto it = wanted.triggers.cbegin(); it != wanted.triggers.cend(); ++it)
        if (!found.triggers.contains(it.key()))
            missingTriggers << it.key();
    for (auto it = found.indexes.cbegin(); it != found.indexes.cend(); ++it)
        if (!it.value().isEmpty() && wanted.indexes.value(it.key()) != it.value())
            foreignIndexes << it.key();
    for (auto it = wanted.indexes.cbegin(); it != wanted.indexes.cend(); ++it)
        if (!found.indexes.contains(it.key()))
            missingIndexes << it.key();
    if (!foreignTriggers.isEmpty())
        return Tr(u"含有不属于本程序的触发器 %1"_s).arg(someNames(foreignTriggers));
    if (!foreignIndexes.isEmpty())
        return Tr(u"含有不属于本程序的索引 %1"_s).arg(someNames(foreignIndexes));

    for (const QString &key : wanted.order) {
        const QString table = wanted.tableNames.value(key);
        if (!found.tables.contains(key))
            return Tr(u"缺少数据表 %1"_s).arg(table);
        const QList<Shape::Column> &ours = wanted.tables.value(key);
        const QList<Shape::Column> &have = found.tables.value(key);
        auto has = [](const QList<Shape::Column> &columns, const QString &name) -> const Shape::Column * {
            for (const Shape::Column &c : columns)
                if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                    return &c;
            return nullptr;
        };
        QStringList missing, required;
        for (const Shape::Column &c : ours)
            if (!has(have, c.name))
                missing << c.name;
        if (!missing.isEmpty())
            return Tr(u"数据表 %1 缺少列 %2"_s).arg(table, someNames(missing));
        for (const Shape::Column &c : have) {
            const Shape::Column *same = has(ours, c.name);
            if (c.required && !(same && same->required))
                required << c.name;
        }
        if (!required.isEmpty())
            return Tr(u"数据表 %1 的列 %2 不许为空，本程序无法写入"_s).arg(table, someNames(required));
    }
    for (auto it = wanted.virtualTables.cbegin(); it != wanted.virtualTables.cend(); ++it)
        if (!found.virtualTables.contains(it.key()))
            return Tr(u"缺少数据表 %1"_s).arg(wanted.tableNames.value(it.key()));
    if (!missingTriggers.isEmpty())
        return Tr(u"缺少触发器 %1"_s).arg(someNames(missingTriggers));
    if (!missingIndexes.isEmpty())
        return Tr(u"缺少索引 %1"_s).arg(someNames(missingIndexes));
    return {};
}

// Opens the file read-write under a connection of its own, brings it to the current version
// as the program would at its next start, and checks what it then holds and its audit trail;
// then appends to the copy's own audit trail the row of this restore, naming backupFile. For a
// copy only.
// The version whose databases have an audit trail.
constexpr int TrailVersion = 4;

Outcome checkAndUpgradeCopy(const QString &file, const QString &backupFile, BrokenTrail brokenTrail)
{
    Outcome outcome;
    const QString name = u"qinghe-restore-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setConnectOptions(u"QSQLITE_OPEN_URI"_s);
        db.setDatabaseName(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) + u"?mode=rw"_s);
        Shape wanted, found;
        QString error;
        int versionBefore = 0;  // the backup's own version, before the upgrade
        if (!db.open()) {
            outcome = failure(Tr(u"无法打开所选文件：%1"_s).arg(db.lastError().text()));
        } else if (versionBefore = Schema::version(db); !Schema::upgrade(db, &error)) {
            outcome = failure(notOursMessage(Tr(u"无法升级到本版本：%1"_s).arg(error)));
        } else if (!currentShape(&wanted, &error) || !readShape(db, &found, &error)) {
            outcome = failure(Tr(u"无法检查所选文件：%1"_s).arg(error));
        } else if (const QString problem = shapeProblem(wanted, found); !problem.isEmpty()) {
            outcome = failure(notOursMessage(problem));
        } else {
            QSqlQuery q(db);
            if (!q.exec(u"SELECT count(*) FROM tb_User WHERE Power = '管理员' AND Status = '有效' "
                        "AND trim(coalesce(UserName, '')) <> ''"_s)
                || !q.next())
                outcome = failure(Tr(u"无法检查所选文件：%1"_s).arg(q.lastError().text()));
            else if (q.value(0).toInt() < 1)
                outcome = failure(Tr(u"所选备份中没有有效的管理员账户，还原后将无人能够登录，不能用于还原。"_s));
            else
                outcome.ok = true;
            q.finish();
            // A backup switched to another journal mode (WAL) comes back in the program's own
            // (rollback journal): a WAL file beside Data.db would stop every later restore.
            if (outcome.ok) {
                QSqlQuery mode(db);
                if (!mode.exec(u"PRAGMA journal_mode = DELETE"_s) || !mode.next()
                    || mode.value(0).toString().compare(u"delete"_s, Qt::CaseInsensitive) != 0)
                    outcome = failure(Tr(u"无法检查所选文件：%1"_s).arg(mode.lastError().text()));
            }
            // A trail that does not verify would carry the changed rows on as genuine, and the row of
            // this restore would stand on a broken chain.
            if (outcome.ok) {
                const AuditTrail::CheckResult trail = AuditTrail::Check(db);
                if (!trail.readable) {
                    outcome =
                        failure(Tr(u"无法校验所选备份中的操作日志：%1"_s).arg(SqlErrorText::Explain(trail.error)));
                } else if (!trail.whole() && !(versionBefore < TrailVersion && trail.rows == 0)) {
                    // (a file of a version from before the audit trail has none, which is no break)
                    outcome.trailBadId = trail.badId;
                    outcome.trailBreak = trail.why;
                    if (brokenTrail != BrokenTrail::Force) {
                        outcome.ok = false;
                        outcome.error = Tr(u"所选备份的操作日志记录链不完整，没有还原：\r%1"_s).arg(trail.why);
                    }
                }
            }
            if (outcome.ok) {
                const QString detail = RestoreDetail(backupFile, outcome.trailBreak);
                if (!db.transaction()
                    || !AuditTrail::Append(db, CurrentUserName, AuditTrail::ActionRestore(), u""_s, detail, &error)
                    || !db.commit()) {
                    if (error.isEmpty())
                        error = db.lastError().text();
                    db.rollback();
                    outcome = failure(Tr(u"无法在所选备份中记录这次还原：%1"_s).arg(error));
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return outcome;
}

}  // namespace

QString FileKindProblem(const QString &file)
{
    std::error_code ec;
    const std::filesystem::file_status own = std::filesystem::symlink_status(fsPath(file), ec);
    if (ec || !std::filesystem::exists(own))
        return Tr(u"所选文件不存在：%1"_s).arg(QDir::toNativeSeparators(file));
    if (std::filesystem::is_symlink(own)) {
        const QFileInfo link(file);
        const std::filesystem::file_status target = std::filesystem::status(fsPath(file), ec);
        if (ec || !std::filesystem::exists(target))
            return Tr(u"所选文件是一个链接，它指向的 %1 不存在，不能用于还原。"_s)
                .arg(QDir::toNativeSeparators(link.symLinkTarget()));
        if (!std::filesystem::is_regular_file(target))
            return Tr(u"所选文件是一个链接，它指向的 %1 不是普通文件（而是设备、管道或文件夹），不能用于还原。"_s)
                .arg(QDir::toNativeSeparators(link.symLinkTarget()));
        return {};
    }
    if (std::filesystem::is_directory(own))
        return Tr(u"所选的是文件夹，不是备份文件：%1"_s).arg(QDir::toNativeSeparators(file));
    if (!std::filesystem::is_regular_file(own))
        return Tr(u"所选文件不是普通文件（而是设备或管道），不能用于还原：%1"_s).arg(QDir::toNativeSeparators(file));
    return {};
}

QString SizeQuestion(const QString &backupFile)
{
    const qint64 backup = QFileInfo(backupFile).size();
    const qint64 live = QFileInfo(AppPaths::databaseFile()).size();
    if (backup <= std::max(SizeFactor * live, live + SizeMargin))
        return {};
    auto megabytes = [](qint64 bytes) { return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1); };
    return Tr(u"所选备份文件有 %1 MB，比当前数据库（%2 MB）大得多：它可能不是本程序的备份，或在备份之后被追加了"
              u"别的数据。检查和复制它需要较长时间，并在 Data 文件夹所在的磁盘上占用同样多的空间。\r\r仍要用它还原吗？"_s)
        .arg(megabytes(backup), megabytes(live));
}

Outcome CheckDatabaseFile(const QString &file)
{
    if (const QString problem = FileKindProblem(file); !problem.isEmpty())
        return failure(problem);
    if (!hasSqliteHeader(file))
        return failure(notOursMessage(Tr(u"它不是 SQLite 数据库文件"_s)));

    Outcome outcome;
    const QString name = u"qinghe-check-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        // Read-only and immutable: nothing is written beside the file, no journal is replayed.
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"_s);
        db.setDatabaseName(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) + u"?mode=ro&immutable=1"_s);
        if (!db.open()) {
            outcome = failure(Tr(u"无法打开所选文件：%1"_s).arg(db.lastError().text()));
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
                outcome = failure(Tr(u"所选备份文件已损坏（数据库完整性检查未通过），不能用于还原。"_s));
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

QString RestoreDetail(const QString &backupFile, const QString &forcedOver)
{
    QString detail = u"从备份文件“%1”还原"_s.arg(QDir::toNativeSeparators(QFileInfo(backupFile).absoluteFilePath()));
    if (!forcedOver.isEmpty()) {
        QString why = forcedOver;
        why.replace(u'\n', u' ');
        detail += u"（记录链不完整，管理员确认后强制还原：%1）"_s.arg(why);
    }
    return detail;
}

Outcome Restore(const QString &backupFile, BrokenTrail brokenTrail)
{
    // a server's database is restored with the server's own tools, never by replacing Data.db
    if (ADOHelper::isServer())
        return failure(DatabaseBackup::ServerKindMessage());
    if (const QString problem = FileKindProblem(backupFile); !problem.isEmpty())
        return failure(problem);
    if (!hasSqliteHeader(backupFile))
        return failure(notOursMessage(Tr(u"它不是 SQLite 数据库文件"_s)));

    const QString live = AppPaths::databaseFile();
    const QFileInfo liveInfo(live);
    const QString temp =
        liveInfo.dir().filePath(liveInfo.fileName() + u".restore-"_s + QUuid::createUuid().toString(QUuid::Id128));
    QString error;
    if (!copyNew(backupFile, temp, &error)) {
        removeWithJournal(temp);
        return failure(Tr(u"无法复制所选文件：%1"_s).arg(error));
    }
    // The checks run on the copy: what is checked is exactly what takes the place of Data.db,
    // already brought to the current version.
    Outcome check = CheckDatabaseFile(temp);
    if (check.ok)
        check = checkAndUpgradeCopy(temp, backupFile, brokenTrail);
    if (!check.ok) {
        removeWithJournal(temp);
        return check;
    }

    ADOHelper::closeDatabase();
    // The current data stay restorable: a copy of them among the backups before the swap.
    if (QFileInfo::exists(live)) {
        const DatabaseBackup::Outcome safety =
            DatabaseBackup::SafetyCopy(DatabaseBackup::CurrentBackupDir(), QDateTime::currentDateTime());
        if (!safety.ok) {
            removeWithJournal(temp);
            return failure(Tr(u"无法先保存当前数据的安全副本（%1），没有还原。"_s).arg(safety.error));
        }
    }
    // A journal left beside Data.db belongs to the old file; SQLite would apply it to the new one.
    for (const QString &suffix : {u"-journal"_s, u"-wal"_s}) {
        if (QFileInfo::exists(live + suffix)) {
            removeWithJournal(temp);
            return failure(Tr(u"数据库仍在使用中（存在文件 %1），请重新启动程序后再还原。"_s)
                               .arg(QDir::toNativeSeparators(live + suffix)));
        }
    }
    // One rename replaces the file as a whole (rename(2); MoveFileEx with replacing on Windows).
    std::error_code ec;
    std::filesystem::rename(fsPath(temp), fsPath(live), ec);
    if (ec) {
        removeWithJournal(temp);
        return failure(Tr(u"无法替换数据库文件：%1"_s).arg(QString::fromLocal8Bit(ec.message())));
    }
    Outcome done;
    done.ok = true;
    done.keyNote = SigningKeyTransfer::AfterRestoreNote();
    done.trailBadId = check.trailBadId;
    done.trailBreak = check.trailBreak;
    return done;
}

}  // namespace DatabaseRestore
