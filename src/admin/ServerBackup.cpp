#include "admin/ServerBackup.h"

#include "admin/DatabaseBackup.h"
#include "admin/DatabaseRestore.h"
#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "db/ServerLogin.h"
#include "db/SqlErrorText.h"
#include "schema/Schema.h"
#include "settings/Settings.h"
#include "text/LanguageText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace ServerBackup {
namespace {

Outcome failure(const QString &error)
{
    Outcome o;
    o.error = error;
    return o;
}

// The connection arguments of a client program: the server the settings name; never a password
// prompt (the password comes from the password file).
QStringList serverArguments()
{
    QStringList args = {u"--no-password"_s};
    if (const QString host = Settings::ServerHost.read().trimmed(); !host.isEmpty())
        args << u"--host"_s << host;
    args << u"--port"_s << QString::number(Settings::ServerPort.read()) << u"--username"_s
         << Settings::ServerUserID.read().trimmed() << u"--dbname"_s << Settings::ServerDatabase.read().trimmed();
    return args;
}

struct Run
{
    bool started = false;
    bool cancelled = false;
    bool gaveUp = false;  // stopped by giveUp (it waited too long for another desk)
    int exitCode = -1;
    QString errorText;  // what the program wrote to its error output
    QByteArray output;
};

// Runs program with args, waiting for it while telling progress: verbose lines naming a table
// ("… table …") count as done tables. progress returning false stops the program.
Run runClient(const QString &program, const QStringList &args, const QProcessEnvironment &env, int totalTables,
              const Progress &progress, const QString &tableMarker, const std::function<bool()> &giveUp = {})
{
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    Run run;
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args, QIODevice::ReadOnly);
    if (!process.waitForStarted(10000)) {
        run.errorText = process.errorString();
        return run;
    }
    run.started = true;
    int done = 0;
    QByteArray pending;
    while (!process.waitForFinished(100)) {
        pending += process.readAllStandardError();
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QString line = QString::fromUtf8(pending.left(end));
            run.errorText += line + u'\n';
            if (!tableMarker.isEmpty() && line.contains(tableMarker))
                ++done;
        }
        run.output += process.readAllStandardOutput();
        if (progress && !progress(std::min(done, totalTables), totalTables)) {
            run.cancelled = true;
            process.kill();
            process.waitForFinished(10000);
            return run;
        }
        // asked once a second at most; the program then ends by itself (its statement cancelled)
        if (giveUp && !run.gaveUp && sinceAsked.elapsed() >= 1000) {
            sinceAsked.restart();
            run.gaveUp = giveUp();
        }
        if (process.state() == QProcess::NotRunning)
            break;
    }
    run.errorText += QString::fromUtf8(pending + process.readAllStandardError());
    run.output += process.readAllStandardOutput();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (progress)
        progress(totalTables, totalTables);
    return run;
}

// The tables of the server's database now (for the progress count).
int serverTableCount()
{
    QSqlQuery q;
    if (ADOHelper::select(q, u"select count(*) from information_schema.tables where table_schema = 'public'"_s)
        && q.next())
        return q.value(0).toInt();
    return 0;
}

// A sentence for a client program that failed: the server's reachability in words when that was
// it, else what the program was doing.
QString clientFailure(const QString &what, const Run &run)
{
    const QString text = run.errorText;
    if (text.contains(u"connection to server"_s) || ServerLogin::IsUnreachable(text)
        || text.contains(u"password authentication failed"_s) || text.contains(u"no password supplied"_s))
        return ServerLogin::ConnectFailureText(ADOHelper::ServerLocation(), text);
    if (text.contains(u"lock timeout"_s) || text.contains(u"could not obtain lock"_s)
        || text.contains(u"canceling statement due to lock timeout"_s))
        return Tr(u"%1没有完成：其他前台正在使用数据库，请让其他前台先退出程序再试。数据库服务器上的数据没有改变。"_s)
            .arg(what);
    if (text.contains(u"No space left"_s, Qt::CaseInsensitive))
        return Tr(u"%1没有完成：磁盘已满。"_s).arg(what);
    if (text.contains(u"server version mismatch"_s) || text.contains(u"unsupported version"_s))
        return Tr(u"%1没有完成：PostgreSQL 客户端程序的版本比数据库服务器旧，请安装与服务器相同或更新版本的 "
                  u"postgresql-client。"_s)
            .arg(what);
    return Tr(u"%1没有完成（PostgreSQL 客户端程序的退出状态 %2）。"_s).arg(what).arg(run.exitCode);
}

// Makes the backup folder (one level), owner-only when made here.
bool makeFolder(const QString &folder)
{
    if (QDir(folder).exists())
        return true;
    if (!QDir().mkdir(folder))
        return false;
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

Outcome dumpAs(const QString &folder, const QString &fileName, const Progress &progress)
{
    if (!ADOHelper::isServer())
        return failure(Tr(u"本程序没有使用数据库服务器。"_s));
    const QString pgDump = ClientProgram(u"pg_dump"_s);
    if (pgDump.isEmpty())
        return failure(MissingClientText(u"pg_dump"_s));
    if (folder.trimmed().isEmpty())
        return failure(Tr(u"没有设置备份目录。"_s));
    if (!makeFolder(folder))
        return failure(Tr(u"无法创建备份目录：%1"_s).arg(QDir::toNativeSeparators(folder)));
    const QDir dir(folder);
    const QString target = dir.filePath(fileName);
    if (QFileInfo::exists(target))
        return failure(Tr(u"备份文件已存在：%1"_s).arg(QDir::toNativeSeparators(target)));
    // owner-only before pg_dump writes into it (it keeps the permissions of the file it truncates)
    const QString temp = dir.filePath(u".Server_"_s + QUuid::createUuid().toString(QUuid::Id128) + u".part"_s);
    {
        QFile file(temp);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
            return failure(Tr(u"无法写入备份目录：%1"_s).arg(file.errorString()));
    }
    const int tables = serverTableCount();
    const QStringList args =
        QStringList{u"--format=custom"_s, u"--verbose"_s, u"--lock-wait-timeout=30000"_s, u"--file"_s, temp}
        + serverArguments();
    const Run run =
        runClient(pgDump, args, ServerLogin::ClientEnvironment(), tables, progress, u"dumping contents of table"_s);
    if (run.cancelled || !run.started || run.exitCode != 0) {
        QFile::remove(temp);
        Outcome o;
        o.cancelled = run.cancelled;
        o.error = run.cancelled  ? Tr(u"备份已取消，没有留下备份文件。"_s)
                  : !run.started ? MissingClientText(u"pg_dump"_s)
                                 : clientFailure(Tr(u"服务器备份"_s), run);
        return o;
    }
    // QFile::rename never replaces a file
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        return failure(Tr(u"备份文件已存在或无法命名：%1"_s).arg(QDir::toNativeSeparators(target)));
    }
    Outcome o;
    o.ok = true;
    o.file = target;
    return o;
}

}  // namespace

QString DumpFileName(const QDateTime &when)
{
    return u"Server_"_s + when.toString(u"yyyy_MM_dd_HH-mm-ss"_s) + u".dump"_s;
}

QString SafetyDumpFileName(const QDateTime &when)
{
    return u"Server_"_s + when.toString(u"yyyy_MM_dd_HH-mm-ss"_s) + u"_还原前.dump"_s;
}

QString ClientProgram(const QString &name)
{
    const QString dir = Settings::ServerClientDir.read().trimmed();
    if (!dir.isEmpty())
        return QStandardPaths::findExecutable(name, {QDir::fromNativeSeparators(dir)});
    return QStandardPaths::findExecutable(name);
}

QString MissingClientText(const QString &name)
{
    return Tr(u"找不到 PostgreSQL 的客户端程序 %1：请安装 Debian 软件包 postgresql-client，或在 Config.ini 的 "
              u"[postgresql] ClientDir 中填写它所在的文件夹。"_s)
        .arg(name);
}

Outcome Dump(const QString &folder, const QDateTime &when, const Progress &progress)
{
    AuditTrail::Checkpoint(u"备份"_s);  // the dump carries the desk's chain sealed
    Outcome o = dumpAs(folder, DumpFileName(when), progress);
    if (o.ok)
        DatabaseBackup::PruneBackups(folder, when, DatabaseBackup::CurrentRetention());
    return o;
}

QString CheckDump(const QString &file)
{
    if (const QString problem = DatabaseRestore::FileKindProblem(file); !problem.isEmpty())
        return problem;
    const QString pgRestore = ClientProgram(u"pg_restore"_s);
    if (pgRestore.isEmpty())
        return MissingClientText(u"pg_restore"_s);
    const Run run = runClient(pgRestore, {u"--list"_s, file}, ServerLogin::ClientEnvironment(), 0, {}, QString());
    const QString notOurs = Tr(u"所选文件不是本程序数据库服务器的备份（%1）。"_s);
    if (!run.started)
        return MissingClientText(u"pg_restore"_s);
    if (run.exitCode != 0)
        return notOurs.arg(Tr(u"它不是 pg_dump 的备份文件，或已损坏"_s));
    // every table of this program must be in it ("TABLE public tb_receiptmain owner" lines)
    const QString list = QString::fromUtf8(run.output).toLower();
    QStringList missing;
    for (const Schema::Table &t : Schema::tables())
        if (!list.contains(u" table public "_s + t.name.toLower() + u' '))
            missing << t.name;
    if (!missing.isEmpty())
        return notOurs.arg(Tr(u"缺少数据表 %1"_s).arg(missing.join(u"、"_s)));
    return {};
}

QString SizeQuestion(const QString &file)
{
    const qint64 dump = QFileInfo(file).size();
    QSqlQuery q;
    if (!ADOHelper::select(q, u"select pg_database_size(current_database())"_s) || !q.next())
        return {};
    const qint64 live = q.value(0).toLongLong();
    if (dump <= std::max(DatabaseRestore::SizeFactor * live, live + DatabaseRestore::SizeMargin))
        return {};
    auto megabytes = [](qint64 bytes) { return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1); };
    return Tr(u"所选备份文件有 %1 MB，比服务器上的数据库（%2 MB）大得多：它可能不是本程序的备份。\r\r仍要用它还原吗？"_s)
        .arg(megabytes(dump), megabytes(live));
}

Outcome Restore(const QString &file, const Progress &progress)
{
    if (!ADOHelper::isServer())
        return failure(Tr(u"本程序没有使用数据库服务器。"_s));
    if (const QString problem = CheckDump(file); !problem.isEmpty())
        return failure(problem);
    const QString pgRestore = ClientProgram(u"pg_restore"_s);

    // the data as they are stay restorable
    const QDateTime now = QDateTime::currentDateTime();
    const Outcome safety = dumpAs(DatabaseBackup::CurrentBackupDir(), SafetyDumpFileName(now), progress);
    if (!safety.ok) {
        Outcome o =
            failure(safety.cancelled ? Tr(u"还原已取消，数据库服务器上的数据没有改变。"_s)
                                     : Tr(u"无法先保存服务器当前数据的安全备份（%1），没有还原。"_s).arg(safety.error));
        o.cancelled = safety.cancelled;
        return o;
    }

    ADOHelper::closeDatabase();  // this desk's own locks and prepared statements go
    QProcessEnvironment env = ServerLogin::ClientEnvironment();
    // A table another desk is using is waited for a few seconds, not for ever. The archive resets
    // lock_timeout itself, so a connection of our own watches pg_restore's session (known by its
    // application name) and cancels the statement that waits too long: --exit-on-error then ends
    // it, and its one transaction is rolled back.
    const QString appName = u"qinghe-restore-"_s + QUuid::createUuid().toString(QUuid::Id128);
    env.insert(u"PGAPPNAME"_s, appName);
    const QString watchName = u"qinghe-restore-watch-"_s + appName;
    const bool watching = ADOHelper::OpenServerConnection(watchName, 5);
    const auto dropWatch = qScopeGuard([&watchName] { QSqlDatabase::removeDatabase(watchName); });
    auto waitedTooLong = [&]() -> bool {
        if (!watching)
            return false;
        QSqlQuery q(QSqlDatabase::database(watchName, false));
        if (!q.prepare(u"select pg_cancel_backend(pid) from pg_stat_activity where application_name = ? "
                       "and wait_event_type = 'Lock' and now() - query_start > make_interval(secs => ?)"_s))
            return false;
        q.addBindValue(appName);
        q.addBindValue(RestoreLockWaitSeconds);
        return q.exec() && q.next();
    };
    const QStringList args = QStringList{u"--clean"_s,         u"--if-exists"_s, u"--single-transaction"_s,
                                         u"--exit-on-error"_s, u"--no-owner"_s,  u"--no-privileges"_s,
                                         u"--verbose"_s}
                             + serverArguments() + QStringList{file};
    Run run = runClient(pgRestore, args, env, int(Schema::tables().size()), progress, u"processing data for table"_s,
                        waitedTooLong);
    if (run.gaveUp)
        run.errorText += u"\ncanceling statement due to lock timeout"_s;
    if (run.cancelled || !run.started || run.exitCode != 0) {
        Outcome o;
        o.cancelled = run.cancelled;
        // one transaction: a stopped or failed restore leaves the server's data as they were
        o.error = run.cancelled  ? Tr(u"还原已取消，数据库服务器上的数据没有改变。"_s)
                  : !run.started ? MissingClientText(u"pg_restore"_s)
                                 : clientFailure(Tr(u"还原"_s), run) + Tr(u"数据库服务器上的数据没有改变。"_s);
        return o;
    }
    Outcome o;
    o.ok = true;
    o.file = safety.file;
    // pg_restore commits on its own, so the restored trail is checked here, after the fact; the
    // row of this restore names the break it stands on.
    QString detail;
    {
        QSqlDatabase db = ADOHelper::database();
        const AuditTrail::CheckResult trail = db.isOpen() ? AuditTrail::Check(db) : AuditTrail::CheckResult{};
        if (trail.readable && !trail.whole()) {
            o.trailBadId = trail.badId;
            o.trailBreak = trail.why;
            QString why = trail.why;
            why.replace(u'\n', u' ');
            detail = u"从备份文件“%1”还原（还原后的记录链不完整：%2）"_s.arg(
                QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()), why);
        } else {
            detail = DatabaseRestore::RestoreDetail(file);
        }
    }
    const ADOHelper::Result appended = ADOHelper::transaction(
        [&detail] { return AuditTrail::Append(AuditTrail::ActionRestore(), QString(), detail); });
    if (!appended)
        o.auditError = Tr(u"无法在操作日志中记录这次还原：%1"_s)
                           .arg(appended.error.isEmpty() ? ADOHelper::connectionError()
                                                         : SqlErrorText::Explain(appended.error, appended.code));
    return o;
}

}  // namespace ServerBackup
