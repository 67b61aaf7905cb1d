#include "db/ADOHelper.h"

#include "db/LinkObserver.h"
#include "db/ServerLogin.h"
#include "db/SqlErrorText.h"
#include "db/TextCheck.h"
#include "schema/Schema.h"
#include "settings/AppPaths.h"
#include "settings/IniHelper.h"
#include "settings/Settings.h"
#include "text/LanguageText.h"
#include "text/MessageSink.h"
#include "text/MyHelper.h"

#include <QDir>

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>
#include <algorithm>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace ADOHelper {
namespace {

const QString &connectionName()
{
    static const QString name = u"qinghe"_s;
    return name;
}

QString &lastConnectError()
{
    static QString error;
    return error;
}

QString errorTypeName(const QSqlError &error)
{
    switch (error.type()) {
    case QSqlError::NoError: return u"NoError"_s;
    case QSqlError::ConnectionError: return u"ConnectionError"_s;
    case QSqlError::StatementError: return u"StatementError"_s;
    case QSqlError::TransactionError: return u"TransactionError"_s;
    case QSqlError::UnknownError: break;
    }
    return u"UnknownError"_s;
}

QString errorText(const QSqlError &error)
{
    const QString text = error.text().trimmed();
    // what happened and what to do, in front of the engine's own text
    return SqlErrorText::Explain(text.isEmpty() ? error.nativeErrorCode() : text, error.nativeErrorCode());
}

// The error code of the last failed statement, whatever the caller made of its message (a
// transaction body hands errors on as sentences).
QString &lastFailureCode()
{
    static QString code;
    return code;
}

// True while a transaction body runs: a broken connection is then the transaction's to handle.
bool &inTransaction()
{
    static bool running = false;
    return running;
}

LinkObserver &linkObserver()
{
    static LinkObserver observer;
    return observer;
}

// Tells the observer what the shared server connection met.
void notifyLink(bool up, const QString &reason)
{
    if (linkObserver())
        linkObserver()(up, reason);
}

// The server ended the session (shut down, restarted, the session terminated): whatever the
// session had not committed was rolled back.
bool sessionEnded(const QString &code)
{
    return code == u"57P01"_s || code == u"57P02"_s || code == u"57P03"_s;
}

// A server connection that broke: SQLSTATE class 08 (connection exception), a session the server
// ended, or libpq's words for a connection that is gone.
bool looksLost(const QSqlError &error)
{
    const QString code = error.nativeErrorCode().trimmed();
    if (code.startsWith(u"08"_s) || sessionEnded(code))
        return true;
    const QString text = (error.databaseText() + u' ' + error.driverText()).toLower();
    static const QStringList markers = {u"server closed the connection"_s,    u"no connection to the server"_s,
                                        u"terminating connection"_s,          u"could not send data"_s,
                                        u"could not receive data"_s,          u"connection not open"_s,
                                        u"lost synchronization with server"_s};
    return std::any_of(markers.begin(), markers.end(), [&text](const QString &m) { return text.contains(m); });
}

bool onServer(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

// True when the server still answers on db (always for SQLite). Asked after a failure whose error
// did not say it, before a broken connection is used again.
bool answers(const QSqlDatabase &db)
{
    if (!onServer(db))
        return true;
    QSqlQuery probe(db);
    return probe.exec(u"select 1"_s);
}

Result failure(const QSqlError &error)
{
    Result r;
    r.errorType = errorTypeName(error);
    r.error = errorText(error);
    r.code = error.nativeErrorCode().trimmed();
    r.connectionLost = looksLost(error);
    lastFailureCode() = r.code;
    return r;
}

QString lostText()
{
    return Tr(u"与数据库服务器的连接中断了（服务器可能重启或网络断开），程序会在下一次操作时重新连接。"_s);
}

bool isSqlite(const QSqlQuery &query)
{
    return query.driver() && query.driver()->dbmsType() == QSqlDriver::SQLite;
}

void bindAll(QSqlQuery &query, const QVariantList &values)
{
    const bool sqlite = isSqlite(query);
    // An empty text is stored as '' rather than NULL, so text columns compare and concatenate
    // the same whether a field was never touched or cleared.
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        if (v.typeId() != QMetaType::QString) {
            query.bindValue(i, v);
            continue;
        }
        const QString text = v.toString();
        if (text.isNull())
            query.bindValue(i, u""_s);
        else if (sqlite && text.startsWith(QChar(0xFEFF)))
            // Texts travel to SQLite as UTF-16, where SQLite takes a leading U+FEFF for a
            // byte-order mark and drops it. One extra U+FEFF in front is the mark it drops; the
            // text arrives as it stands.
            query.bindValue(i, QString(QChar(0xFEFF) + text));
        else
            query.bindValue(i, v);
    }
}

// Refuses a statement whose texts cannot be stored as they stand (see TextCheck) on the open
// connection db.
bool valuesStorable(const QSqlDatabase &db, const QVariantList &values, Result *refusal)
{
    const bool forServer = db.driverName() == u"QPSQL"_s;
    for (const QVariant &v : values) {
        if (v.typeId() != QMetaType::QString)
            continue;
        if (const QString why = TextCheck::UnstorableReason(v.toString(), forServer); !why.isEmpty()) {
            refusal->ok = false;
            refusal->errorType = u"ValueError"_s;
            refusal->error = why;
            return false;
        }
    }
    return true;
}

bool prepareAndBind(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        return false;
    bindAll(query, values);
    return true;
}

// Runs a statement once: prepared with its values, or as it stands when it has none (a server
// prepares no DDL).
bool runOnce(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (values.isEmpty())
        return query.exec(sql);
    return prepareAndBind(query, sql, values) && query.exec();
}

// Statements kept prepared on the shared connection, by their text.
QHash<QString, QSqlQuery> &preparedStatements()
{
    static QHash<QString, QSqlQuery> statements;
    // released while the application object still lives, before the driver goes away
    static const bool releasedAtExit = [] {
        qAddPostRoutine([] { preparedStatements().clear(); });
        return true;
    }();
    Q_UNUSED(releasedAtExit);
    return statements;
}

// A server password of the settings file as DecryptString reads it; empty when there is none or
// it cannot be read (DecryptString has reported that).
QString decodedPassword(const QString &encoded)
{
    if (encoded.isEmpty())
        return QString();
    bool ok = false;
    const QString password = DecryptString(encoded, DecryptKey(), &ok);
    return ok ? password : QString();
}

// An open connection is kept only to a database of this program, upgraded to the current
// version; where names it in the error.
bool makeReady(QSqlDatabase &db, const QString &where)
{
    QString why;
    QSqlError readError;
    if (!Schema::isOurDatabase(db, &why, &readError)) {
        db.close();
        // a file that cannot be read now (another program holds it, the disk fails) is not a
        // foreign one
        const SqlErrorText::Kind kind = readError.isValid()
                                            ? SqlErrorText::Classify(readError.text(), readError.nativeErrorCode())
                                            : SqlErrorText::Kind::Other;
        const bool unreadable = kind == SqlErrorText::Kind::Locked || kind == SqlErrorText::Kind::IoError;
        lastConnectError() =
            unreadable
                ? QString(Tr(u"无法读取数据库：%1"_s).arg(where) + u"\n"_s + errorText(readError))
                : Tr(u"不是本程序的数据库：%1"_s).arg(where) + (why.isEmpty() ? QString() : u"（"_s + why + u"）"_s);
        return false;
    }
    if (QString error; !Schema::upgrade(db, &error)) {
        db.close();
        lastConnectError() = Tr(u"数据库升级失败：%1"_s).arg(error);
        return false;
    }
    lastConnectError().clear();
    return true;
}

QString driverOf(const QString &kind)
{
    return kind == QStringView(KindPostgresql) ? u"QPSQL"_s : u"QSQLITE"_s;
}

// Connects to the PostgreSQL server the settings describe and makes sure its database holds
// this program's tables (creating them in an empty database).
bool openServer(QSqlDatabase &db, int timeoutSeconds)
{
    const QString host = Settings::ServerHost.read().trimmed();
    const int port = Settings::ServerPort.read();
    const QString name = Settings::ServerDatabase.read().trimmed();
    const QString user = Settings::ServerUserID.read().trimmed();
    const QString where = ServerLocation();
    if (name.isEmpty() || user.isEmpty()) {
        lastConnectError() =
            Tr(u"数据库服务器设置不完整（Config.ini 的 [postgresql] 需要 Database 和 UserID）：%1"_s).arg(where);
        return false;
    }
    // The password comes from libpq's password file; an old encoded one in Config.ini moves there
    // first (and is used as it stands only when it cannot be moved).
    const QString password = ServerLogin::MoveLegacyPassword();
    db.setHostName(host);
    db.setPort(port);
    db.setDatabaseName(name);
    db.setUserName(user);
    db.setPassword(password);
    db.setConnectOptions(ServerLogin::ConnectOptions(timeoutSeconds));
    const bool shared = db.connectionName() == connectionName();
    if (!db.open()) {
        lastConnectError() = ServerLogin::ConnectFailureText(where, db.lastError().text().trimmed());
        if (shared)
            notifyLink(false, lastConnectError());
        return false;
    }
    if (shared)
        notifyLink(true, QString());
    // A row another desk holds is waited for a few seconds, not until that desk lets go; no
    // statement runs without end.
    QSqlQuery limits(db);
    if (!limits.exec(u"set lock_timeout = %1"_s.arg(std::max(1, Settings::ServerLockTimeout.read()) * 1000))
        || !limits.exec(
            u"set statement_timeout = %1"_s.arg(std::max(0, Settings::ServerStatementTimeout.read()) * 1000))) {
        lastConnectError() = ServerLogin::ConnectFailureText(where, limits.lastError().text().trimmed());
        limits = QSqlQuery();
        db.close();
        return false;
    }
    limits = QSqlQuery();
    return makeReady(db, where);
}

bool openConnection(QSqlDatabase &db, int timeoutSeconds = 5);

// Opens the file read-write through an SQLite URI with mode=rw, so a missing Data.db is an
// error instead of a new empty database.
bool openShared(QSqlDatabase &db)
{
    const QString path = AppPaths::databaseFile();
    if (!QFileInfo(path).isFile()) {
        lastConnectError() = Tr(u"数据库文件不存在：%1"_s).arg(QDir::toNativeSeparators(path));
        return false;
    }
    // A writer waits while another program (a second window, another desk on a shared folder)
    // holds the file: under four desks saving without pause a save waited more than 3 s now and
    // then, so the wait is generous; a lock held longer than this is a program that hangs.
    db.setConnectOptions(u"QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=30000"_s);
    db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + u"?mode=rw"_s);
    if (!db.open()) {
        lastConnectError() = errorText(db.lastError());
        return false;
    }
    return makeReady(db, QDir::toNativeSeparators(path));
}

bool openConnection(QSqlDatabase &db, int timeoutSeconds)
{
    if (!db.isValid()) {
        lastConnectError() = MissingDriverText(db.driverName());
        return false;
    }
    return db.driverName() == QLatin1String("QPSQL") ? openServer(db, timeoutSeconds) : openShared(db);
}

// True for the kinds that name the program's database.
bool isProgramKind(const QString &kind)
{
    return kind == access() || kind == configuredKind();
}

}  // namespace

QString access()
{
    return QString::fromUtf16(KindAccess);
}

QString configuredKind()
{
    return Settings::DatabaseKind.read().trimmed().compare(QStringView(KindPostgresql), Qt::CaseInsensitive) == 0
               ? QString::fromUtf16(KindPostgresql)
               : access();
}

QString MissingDriverText(const QString &driverName)
{
    if (driverName == u"QPSQL"_s)
        return Tr(u"缺少 PostgreSQL 数据库驱动（QPSQL），请安装 Debian 软件包 libqt6sql6-psql"_s);
    return Tr(u"缺少 SQLite 数据库驱动（QSQLITE），请安装 Debian 软件包 libqt6sql6-sqlite"_s);
}

QString ServerLocation()
{
    return u"%1:%2/%3"_s.arg(Settings::ServerHost.read().trimmed())
        .arg(Settings::ServerPort.read())
        .arg(Settings::ServerDatabase.read().trimmed());
}

bool OpenServerConnection(const QString &connectionName, int timeoutSeconds)
{
    QSqlDatabase db = QSqlDatabase::contains(connectionName) ? QSqlDatabase::database(connectionName, false)
                                                             : QSqlDatabase::addDatabase(u"QPSQL"_s, connectionName);
    if (!db.isValid()) {
        lastConnectError() = MissingDriverText(u"QPSQL"_s);
        return false;
    }
    return db.isOpen() || openServer(db, timeoutSeconds);
}

bool isServer()
{
    if (QSqlDatabase::contains(connectionName()))
        return QSqlDatabase::database(connectionName(), false).driverName() == QLatin1String("QPSQL");
    return configuredKind() != access();
}

QString GetConnString(const QString &kind)
{
    if (kind == access()) {
        return u"Provider=SQLite;Data Source="_s + QDir::toNativeSeparators(AppPaths::databaseFile()) + u";"_s;
    }
    const bool mssql = kind == QStringView(KindMssql);
    const bool sybaseOledb = kind == QStringView(KindSybaseOledb);
    const bool sybaseOdbc = kind == QStringView(KindSybaseOdbc);
    if (!mssql && !sybaseOledb && !sybaseOdbc)
        return QString();

    const QString section = kind.toLower();
    const QString dataSource = IniHelper::ReadIniString(section, u"DataSource"_s, QString());
    const QString database = IniHelper::ReadIniString(section, u"Database"_s, QString());
    const QString userId = IniHelper::ReadIniString(section, u"UserID"_s, QString());
    const QString encoded = IniHelper::ReadIniString(section, u"Password"_s, QString()).trimmed();
    const QString password = decodedPassword(encoded);

    if (mssql) {
        return u"Provider= SQLOLEDB.1; PassWord = "_s + password + u";Persist Security Info = True; User ID = "_s
               + userId + u"; Initial Catalog = "_s + database + u"; Data Source = "_s + dataSource + u";"_s;
    }
    if (sybaseOledb) {
        return u"Provider=Sybase.ASEOLEDBProvider;Data Source="_s + dataSource + u";Password="_s + password
               + u";User ID="_s + userId + u";Connect Timeout=60;"_s;
    }
    // "prodiver" is spelled so on purpose: it is the string the other desks' settings expect,
    // kept letter for letter.
    return u"prodiver={Sybase ASE ODBC Driver};dsn="_s + dataSource + u";uid="_s + userId + u";pwd="_s + password;
}

QSqlDatabase database()
{
    if (QSqlDatabase::contains(connectionName())) {
        QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
        if (db.isOpen())
            return db;  // the settings are read only to open a connection
        if (db.driverName() == driverOf(configuredKind()))
            return openConnection(db) ? db : QSqlDatabase();
        db = QSqlDatabase();
        closeDatabase();  // the settings chose another kind since
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(driverOf(configuredKind()), connectionName());
    if (openConnection(db))
        return db;
    return QSqlDatabase();
}

void setLinkObserver(LinkObserver observer)
{
    linkObserver() = std::move(observer);
}

void closeDatabase()
{
    preparedStatements().clear();  // they belong to the connection that closes
    if (!QSqlDatabase::contains(connectionName()))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName());
}

QString connectionError()
{
    return lastConnectError();
}

bool TryConnect(int timeoutSeconds, const QString &kind)
{
    if (!isProgramKind(kind))
        return false;  // the other server kinds are not reachable from this build
    if (configuredKind() != access()) {
        // a local file answers at once; a server within the timeout
        QSqlDatabase db;
        if (QSqlDatabase::contains(connectionName()))
            db = QSqlDatabase::database(connectionName(), false);
        if (db.isOpen() && db.driverName() == QLatin1String("QPSQL"))
            return true;
        closeDatabase();
        db = QSqlDatabase::addDatabase(u"QPSQL"_s, connectionName());
        return openConnection(db, timeoutSeconds);
    }
    if (QSqlDatabase::contains(connectionName()) && QSqlDatabase::database(connectionName(), false).isOpen()) {
        if (QFileInfo(AppPaths::databaseFile()).isFile())
            return true;
        closeDatabase();  // the file went away under an open connection
        lastConnectError() = Tr(u"数据库文件不存在：%1"_s).arg(QDir::toNativeSeparators(AppPaths::databaseFile()));
        return false;
    }
    return database().isOpen();
}

namespace {

// After a failed statement outside a transaction: a server connection found broken is closed (the
// next operation opens a new one), and r says so.
void dropWhenLost(Result &r, QSqlDatabase &db, QSqlQuery *query)
{
    if (inTransaction() || !onServer(db))
        return;
    if (!r.connectionLost && answers(db))
        return;
    r.connectionLost = true;
    if (query)
        *query = QSqlQuery();
    db = QSqlDatabase();
    closeDatabase();
    notifyLink(false, lostText());
}

// Whether a statement that failed on a broken connection runs once more on a new one: a read
// always, a change only when the server ended the session before it was stored.
bool retryAfter(const Result &r, bool changes, int attempt)
{
    if (r || !r.connectionLost || inTransaction() || attempt > 0)
        return false;
    return !changes || sessionEnded(r.code);
}

// The message of a statement given up on a broken connection.
void explainLost(Result &r, bool changes)
{
    if (!r.connectionLost || inTransaction())
        return;
    const QString what = changes && !sessionEnded(r.code)
                             ? Tr(u"无法确定这次更改是否已保存，请重新打开窗口查看后再操作。"_s)
                             : Tr(u"这次操作没有完成，请稍后再试。"_s);
    // the driver's words say nothing a front desk can act on
    r.error = lostText() + what;
}

Result selectOnce(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    QSqlDatabase db = database();
    if (!db.isOpen()) {
        Result r;
        r.errorType = u"ConnectionError"_s;
        r.error = lastConnectError();
        query = QSqlQuery();
        return r;
    }
    if (Result refusal; !valuesStorable(db, values, &refusal)) {
        query = QSqlQuery();
        return refusal;
    }
    query = QSqlQuery(db);
    query.setForwardOnly(true);
    if (!runOnce(query, sql, values)) {
        Result r = failure(query.lastError());
        dropWhenLost(r, db, &query);
        return r;
    }
    Result r;
    r.ok = true;
    return r;
}

Result run(QSqlQuery &query, const QString &sql, const QVariantList &values, bool changes)
{
    for (int attempt = 0;; ++attempt) {
        Result r = selectOnce(query, sql, values);
        if (!retryAfter(r, changes, attempt)) {
            explainLost(r, changes);
            return r;
        }
    }
}

Result selectPreparedOnce(QSqlQuery *&query, const QString &sql, const QVariantList &values)
{
    query = nullptr;
    QSqlDatabase db = database();
    if (!db.isOpen()) {
        Result r;
        r.errorType = u"ConnectionError"_s;
        r.error = lastConnectError();
        return r;
    }
    if (Result refusal; !valuesStorable(db, values, &refusal))
        return refusal;
    auto &statements = preparedStatements();
    auto it = statements.find(sql);
    if (it == statements.end()) {
        QSqlQuery prepared(db);
        prepared.setForwardOnly(true);
        if (!prepared.prepare(sql)) {
            Result r = failure(prepared.lastError());
            prepared = QSqlQuery();
            dropWhenLost(r, db, nullptr);
            return r;
        }
        it = statements.insert(sql, prepared);
    }
    QSqlQuery &q = it.value();
    q.finish();
    bindAll(q, values);
    if (!q.exec()) {
        Result r = failure(q.lastError());
        dropWhenLost(r, db, nullptr);
        return r;
    }
    query = &q;
    Result r;
    r.ok = true;
    return r;
}

Result runPrepared(QSqlQuery *&query, const QString &sql, const QVariantList &values, bool changes)
{
    for (int attempt = 0;; ++attempt) {
        Result r = selectPreparedOnce(query, sql, values);
        if (!retryAfter(r, changes, attempt)) {
            explainLost(r, changes);
            return r;
        }
    }
}

}  // namespace

Result select(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    return run(query, sql, values, false);
}

Result exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query;
    Result r = run(query, sql, values, true);
    if (!r)
        return r;
    r.rowsAffected = query.numRowsAffected();
    // the server's driver asks the server for it, one more round trip per insert: SQLite only
    if (isSqlite(query))
        r.lastInsertId = query.lastInsertId();
    return r;
}

Result selectPrepared(QSqlQuery *&query, const QString &sql, const QVariantList &values)
{
    return runPrepared(query, sql, values, false);
}

Result execPrepared(const QString &sql, const QVariantList &values)
{
    QSqlQuery *query = nullptr;
    Result r = runPrepared(query, sql, values, true);
    if (!r)
        return r;
    r.rowsAffected = query->numRowsAffected();
    if (isSqlite(*query))
        r.lastInsertId = query->lastInsertId();
    query->finish();
    return r;
}

QString nullsOrderClause(bool ascending)
{
    if (!isServer())
        return QString();
    return ascending ? u" NULLS FIRST"_s : u" NULLS LAST"_s;
}

QString orderedJoin()
{
    return isServer() ? u"join"_s : u"cross join"_s;
}

QString caseBlindOrder(const QString &expression)
{
    return isServer() ? expression : expression + u" collate nocase"_s;
}

QString rowLockClause()
{
    return isServer() ? u" FOR UPDATE"_s : QString();
}

bool IsLockTimeout(const Result &r)
{
    return !r && r.code == u"55P03"_s;
}

namespace {

// One run of a transaction; commitSent tells whether the commit was asked for.
Result transactionOnce(const std::function<Result()> &body, bool *commitSent)
{
    QSqlDatabase db = database();
    if (!db.isOpen()) {
        Result r;
        r.errorType = u"ConnectionError"_s;
        r.error = lastConnectError();
        return r;
    }
    const bool server = onServer(db);
    lastFailureCode().clear();
    // The write lock is taken at the start, so that a second program writing the same file makes
    // this one wait (up to the busy timeout) rather than fail: a transaction that began deferred
    // and read first cannot wait for the lock when it comes to write.
    // A server locks the rows a transaction reads for change (rowLockClause) instead.
    if (server) {
        if (!db.transaction()) {
            Result r = failure(db.lastError());
            r.connectionLost = r.connectionLost || !answers(db);
            return r;
        }
    } else if (QSqlQuery begin(db); !begin.exec(u"BEGIN IMMEDIATE"_s)) {
        return failure(begin.lastError());
    }
    Result r;
    inTransaction() = true;
    try {
        r = body();
    } catch (...) {
        inTransaction() = false;
        db.rollback();
        throw;
    }
    inTransaction() = false;
    if (!r) {
        const bool rolledBack = db.rollback();
        if (r.code.isEmpty())
            r.code = lastFailureCode();  // a body hands errors on as sentences
        if (server)
            r.connectionLost = r.connectionLost || sessionEnded(r.code) || !rolledBack || !answers(db);
        return r;
    }
    *commitSent = true;
    if (!db.commit()) {
        Result failed = failure(db.lastError());
        db.rollback();
        if (server)
            failed.connectionLost = failed.connectionLost || !answers(db);
        return failed;
    }
    return r;
}

}  // namespace

Result transaction(const std::function<Result()> &body)
{
    for (int attempt = 0;; ++attempt) {
        bool commitSent = false;
        Result r = transactionOnce(body, &commitSent);
        if (r || !r.connectionLost)
            return r;
        closeDatabase();  // the next operation opens a new connection
        notifyLink(false, lostText());
        if (commitSent) {
            r.error = lostText() + Tr(u"连接在提交时中断，无法确定这次操作是否已保存，请重新打开窗口查看后再操作。"_s);
            return r;
        }
        if (attempt > 0) {
            // a server still away says so in its own sentence (from the attempt to reconnect)
            r.error = (r.errorType == u"ConnectionError"_s && !r.error.isEmpty() ? r.error + u"\n"_s : lostText())
                      + Tr(u"这次操作没有保存任何内容，请稍后再试。"_s);
            return r;
        }
        // nothing of it was stored: once more, on a new connection
    }
}

QString likeLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

bool isIdentifier(const QString &name)
{
    static const QRegularExpression re(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    return re.match(name).hasMatch();
}

void ShowErrorReport(const QString &operation, const QString &errorType, const QString &message)
{
    MessageSink::show({MessageSink::Icon::None, MessageSink::applicationTitle(),
                       u"函数名："_s + operation + u"\r异常类名："_s + errorType + u"\r"_s + u"异常信息："_s + message,
                       MessageSink::Buttons::Ok});
}

namespace {

// A text that cannot be stored is the user's to mend: told in the same plain sentence a receipt
// gets, not in the error report.
void report(const QString &operation, const Result &r)
{
    // so is a server out of reach: its sentence says what happened and that it passes
    if (r.errorType == u"ValueError"_s || r.connectionLost || (isServer() && r.errorType == u"ConnectionError"_s))
        MyHelper::ShowTipMsg(r.error);
    else
        ShowErrorReport(operation, r.errorType, r.error);
}

}  // namespace

void GetQuery(QSqlQuery &query, const QString &sql, const QVariantList &values, const QString &kind)
{
    query = QSqlQuery();
    if (!TryConnect(3, access()))
        return;
    if (!isProgramKind(kind)) {
        ShowErrorReport(u"GetQuery"_s, u"ConnectionError"_s, u"无法连接数据库："_s + kind);
        return;
    }
    const Result r = select(query, sql, values);
    if (!r) {
        query = QSqlQuery();
        report(u"GetQuery"_s, r);
    }
}

bool ExecSql(const QString &sql, const QVariantList &values, const QString &kind)
{
    if (!TryConnect(3, access()))
        return false;
    if (!isProgramKind(kind)) {
        ShowErrorReport(u"ExecSql"_s, u"ConnectionError"_s, u"无法连接数据库："_s + kind);
        return false;
    }
    const Result r = exec(sql, values);
    if (!r) {
        report(u"ExecSql"_s, r);
        return false;
    }
    return r.rowsAffected > 0;
}

bool ExecInsert(const QString &sql, const QVariantList &values, const QString &kind)
{
    return ExecSql(sql, values, kind);
}

bool ExecUpdate(const QString &sql, const QVariantList &values, const QString &kind)
{
    return ExecSql(sql, values, kind);
}

bool ExecDelete(const QString &sql, const QVariantList &values, const QString &kind)
{
    return ExecSql(sql, values, kind);
}

bool Exists(const QString &sql, const QVariantList &values, const QString &kind)
{
    if (!TryConnect(3, access()))
        return false;
    if (!isProgramKind(kind)) {
        ShowErrorReport(u"Exists"_s, u"ConnectionError"_s, u"无法连接数据库："_s + kind);
        return false;
    }
    QSqlQuery query;
    const Result r = select(query, sql, values);
    if (!r) {
        // no stored row holds a text that cannot be stored: the store that follows says why
        if (r.errorType != u"ValueError"_s)
            report(u"Exists"_s, r);
        return false;
    }
    return query.next();
}

bool Exists(const QString &table, const QString &column, const QString &value, bool caseInsensitive)
{
    if (!isIdentifier(table) || !isIdentifier(column)) {
        ShowErrorReport(u"Exists"_s, u"StatementError"_s, u"无效的表名或列名："_s + table + u"."_s + column);
        return false;
    }
    if (caseInsensitive) {
        return Exists(u" select "_s + column + u" from "_s + table + u" where lower("_s + column + u") = ?"_s,
                      {value.toLower()});
    }
    return Exists(u" select "_s + column + u" from "_s + table + u" where "_s + column + u" = ?"_s, {value});
}

QStringList GetStringList(const QString &sql, const QVariantList &values, const QString &kind)
{
    QStringList list;
    if (!TryConnect(3, access()))
        return list;
    QSqlQuery query;
    GetQuery(query, sql, values, kind);
    while (query.isActive() && query.next())
        list.append(query.value(0).toString());
    return list;
}

QString BuiltInDecryptKey()
{
    return Settings::DecryptKey.defaultValue();
}

QString DecryptKey()
{
    const QString key = Settings::DecryptKey.read();
    return key.isEmpty() ? BuiltInDecryptKey() : key;
}

QString EncryptString(const QString &plain, const QString &key)
{
    if (key.isEmpty())
        return QString();
    int offset = int(QRandomGenerator::global()->bounded(256));
    QString out = u"%1"_s.arg(offset, 2, 16, QLatin1Char('0')).toUpper();
    qsizetype k = 0;
    for (const QChar ch : plain) {
        k = k < key.size() ? k + 1 : 1;
        int c = ch.unicode() + offset;
        if (c > 255)
            c -= 255;
        const int v = c ^ key.at(k - 1).unicode();
        if (ch.unicode() == 0 || ch.unicode() > 255 || v > 255)
            return QString();
        out += u"%1"_s.arg(v, 2, 16, QLatin1Char('0')).toUpper();
        offset = v;
    }
    return out;
}

QString DecryptString(const QString &encoded, const QString &key, bool *ok)
{
    if (ok)
        *ok = false;
    auto pairAt = [&encoded](qsizetype pos, bool *good) -> int {
        // pos is 1-based, as the encoded text is read in two-character steps from position 1
        if (pos < 1 || pos + 1 > encoded.size()) {
            *good = false;
            return 0;
        }
        return encoded.mid(pos - 1, 2).toInt(good, 16);
    };
    auto conversionError = [&encoded](qsizetype pos) {
        ShowErrorReport(u"DecryptString"_s, u"EConvertError"_s,
                        u"'"_s + encoded.mid(pos - 1, 2) + u"' is not a valid hexadecimal pair at position "_s
                            + QString::number(pos));
        return QString();
    };
    if (key.isEmpty())
        return conversionError(1);

    bool good = false;
    int offset = pairAt(1, &good);
    if (!good)
        return conversionError(1);
    QString result;
    qsizetype position = 3;
    qsizetype k = 0;
    do {
        const int v = pairAt(position, &good);
        if (!good)
            return conversionError(position);
        k = k < key.size() ? k + 1 : 1;
        int c = v ^ key.at(k - 1).unicode();
        if (c <= offset)
            c = c + 255 - offset;
        else
            c = c - offset;
        result.append(QChar(char16_t(c)));
        offset = v;
        position += 2;
    } while (position < encoded.size());
    if (ok)
        *ok = true;
    return result;
}

}  // namespace ADOHelper
