/*
 * Keeps one named Qt SQL connection to the program's database, an SQLite file or a PostgreSQL
 * server as the settings choose, and runs statements on it. database() reuses the open connection
 * or opens it, checking on every open that the database is the program's and upgrading its schema;
 * an open failure is kept in a shared text that connectionError and ConnectionError results pass
 * on. select and exec run a statement once, while selectPrepared and execPrepared keep prepared
 * statements by SQL text until closeDatabase drops them with the connection. The GetQuery, Exec*
 * and Exists wrappers call TryConnect first and show failures to the user, returning empty or
 * false. It also builds connection strings for other server kinds and encodes and decodes
 * passwords with a keyed hex scheme.
 */
#include "helpers/ADOHelper.h"

#include "helpers/AppPaths.h"
#include "helpers/IniHelper.h"
#include "helpers/MessageSink.h"
#include "helpers/Settings.h"
#include "helpers/SqlErrorText.h"
#include "helpers/TextCheck.h"
#include "schema/Schema.h"

#include <QDir>

#include <algorithm>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>

namespace ADOHelper {
namespace {

// The name under which QSqlDatabase registers the single shared connection; every function here
// looks the connection up by it.
const QString &connectionName()
{
    static const QString name = QStringLiteral("qinghe");
    return name;
}

// Shared last failure of opening: set by openServer, openShared and TryConnect, cleared after a
// successful open, read by connectionError and copied into ConnectionError results.
QString &lastConnectError()
{
    static QString error;
    return error;
}

// Gives the name that goes into Result::errorType and into the error report's class line.
QString errorTypeName(const QSqlError &error)
{
    switch (error.type()) {
    case QSqlError::NoError: return QStringLiteral("NoError");
    case QSqlError::ConnectionError: return QStringLiteral("ConnectionError");
    case QSqlError::StatementError: return QStringLiteral("StatementError");
    case QSqlError::TransactionError: return QStringLiteral("TransactionError");
    case QSqlError::UnknownError: break;
    }
    return QStringLiteral("UnknownError");
}

QString errorText(const QSqlError &error)
{
    const QString text = error.text().trimmed();
    // what happened and what to do, in front of the engine's own text
    return SqlErrorText::Explain(text.isEmpty() ? error.nativeErrorCode() : text, error.nativeErrorCode());
}

Result failure(const QSqlError &error)
{
    Result r;
    r.errorType = errorTypeName(error);
    r.error = errorText(error);
    return r;
}

// A query without a driver counts as not SQLite.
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
        // Numbers, dates, nulls and every other non-text value are bound as given.
        if (v.typeId() != QMetaType::QString) {
            query.bindValue(i, v);
            continue;
        }
        const QString text = v.toString();
        // A null QString would bind as SQL NULL, so it is replaced by an empty text.
        if (text.isNull())
            query.bindValue(i, QStringLiteral(""));
        else if (sqlite && text.startsWith(QChar(0xFEFF)))
            // Texts travel to SQLite as UTF-16, where SQLite takes a leading U+FEFF for a
            // byte-order mark and drops it. One extra U+FEFF in front is the mark it drops; the
            // text arrives as it stands.
            query.bindValue(i, QString(QChar(0xFEFF) + text));
        else
            query.bindValue(i, v);
    }
}

// Refuses a statement whose texts cannot be stored as they stand (see TextCheck).
bool valuesStorable(const QVariantList &values, Result *refusal)
{
    // Only texts are checked; the first unstorable one refuses the whole statement before anything
    // runs.
    for (const QVariant &v : values) {
        if (v.typeId() != QMetaType::QString)
            continue;
        if (const QString why = TextCheck::UnstorableReason(v.toString()); !why.isEmpty()) {
            refusal->ok = false;
            refusal->errorType = QStringLiteral("ValueError");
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
    // Each entry holds a QSqlQuery tied to the shared connection, so entries must go before that
    // connection is removed.
    static QHash<QString, QSqlQuery> statements;
    // released while the application object still lives, before the driver goes away
    static const bool releasedAtExit = [] {
        // The lambda runs once, on the first call, registering a routine Qt runs while the
        // QCoreApplication is destroyed.
        qAddPostRoutine([] { preparedStatements().clear(); });
        return true;
    }();
    Q_UNUSED(releasedAtExit);
    return statements;
}

QString driverOf(const QString &kind)
{
    // Any kind other than PostgreSQL maps to the SQLite driver.
    return kind == QStringView(KindPostgresql) ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

// Connects to the PostgreSQL server the settings describe and makes sure its database holds
// this program's tables (creating them in an empty database).
bool openServer(QSqlDatabase &db, int timeoutSeconds)
{
    const QString host = Settings::ServerHost.read().trimmed();
    const int port = Settings::ServerPort.read();
    const QString name = Settings::ServerDatabase.read().trimmed();
    const QString user = Settings::ServerUserID.read().trimmed();
    const QString encoded = Settings::ServerPassword.read().trimmed();
    QString password;
    if (!encoded.isEmpty()) {
        bool ok = false;
        // A password that fails to decode connects with an empty one.
        password = DecryptString(encoded, DecryptKey(), &ok);
        if (!ok)
            password.clear();
    }
    QString sslMode = Settings::ServerSSLMode.read().trimmed().toLower();
    static const QStringList sslModes = {QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                         QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    // A missing or unknown SSL mode falls back to prefer.
    if (!sslModes.contains(sslMode))
        sslMode = QStringLiteral("prefer");
    const QString where = QStringLiteral("%1:%2/%3").arg(host).arg(port).arg(name);
    // Host may be empty, but the database name and user are required before any connection is
    // tried.
    if (name.isEmpty() || user.isEmpty()) {
        lastConnectError() = QStringLiteral("数据库服务器设置不完整（Config.ini 的 [postgresql] 需要 Database 和 UserID）：") + where;
        return false;
    }
    db.setHostName(host);
    db.setPort(port);
    db.setDatabaseName(name);
    db.setUserName(user);
    db.setPassword(password);
    // The timeout is at least 1 second, since libpq reads a connect_timeout of 0 as waiting
    // without limit.
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;sslmode=%2;application_name=qinghe-receipts")
                             .arg(std::max(1, timeoutSeconds))
                             .arg(sslMode));
    if (!db.open()) {
        lastConnectError() = QStringLiteral("无法连接数据库服务器 ") + where + QStringLiteral("：")
                             + db.lastError().text().trimmed();
        return false;
    }
    QString why;
    // The identity check comes before the upgrade, so a database that is not the program's is
    // never altered.
    if (!Schema::isOurDatabase(db, &why)) {
        db.close();
        lastConnectError() = QStringLiteral("不是本程序的数据库：") + where
                             + (why.isEmpty() ? QString() : QStringLiteral("（") + why + QStringLiteral("）"));
        return false;
    }
    if (QString error; !Schema::upgrade(db, &error)) {
        db.close();
        lastConnectError() = QStringLiteral("数据库升级失败：") + error;
        return false;
    }
    lastConnectError().clear();
    return true;
}

// This declaration carries the 5-second default that database() relies on.
bool openConnection(QSqlDatabase &db, int timeoutSeconds = 5);

// Opens the file read-write through an SQLite URI with mode=rw, so a missing Data.db is an
// error instead of a new empty database.
bool openShared(QSqlDatabase &db)
{
    const QString path = AppPaths::databaseFile();
    if (!QFileInfo(path).isFile()) {
        lastConnectError() = QStringLiteral("数据库文件不存在：") + QDir::toNativeSeparators(path);
        return false;
    }
    // URI mode lets the ?mode=rw query take effect; the busy timeout makes a locked file wait up
    // to 3000 ms instead of failing at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=3000"));
    db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw"));
    if (!db.open()) {
        lastConnectError() = errorText(db.lastError());
        return false;
    }
    QString why;
    if (!Schema::isOurDatabase(db, &why)) {
        db.close();
        lastConnectError() = QStringLiteral("不是本程序的数据库：") + QDir::toNativeSeparators(path)
                             + (why.isEmpty() ? QString() : QStringLiteral("（") + why + QStringLiteral("）"));
        return false;
    }
    if (QString error; !Schema::upgrade(db, &error)) {
        db.close();
        lastConnectError() = QStringLiteral("数据库升级失败：") + error;
        return false;
    }
    lastConnectError().clear();
    return true;
}

bool openConnection(QSqlDatabase &db, int timeoutSeconds)
{
    // The driver the connection was added with decides which way it opens, not the current
    // settings.
    return db.driverName() == QLatin1String("QPSQL") ? openServer(db, timeoutSeconds) : openShared(db);
}

// True for the kinds that name the program's database.
bool isProgramKind(const QString &kind)
{
    // The SQLite kind always counts; the configured kind counts as well, so a server setup also
    // accepts its own kind name.
    return kind == access() || kind == configuredKind();
}

} // namespace

QString access()
{
    return QString::fromUtf16(KindAccess);
}

QString configuredKind()
{
    // Compared case-insensitively; any other text, empty included, means the SQLite file.
    return Settings::DatabaseKind.read().trimmed().compare(QStringView(KindPostgresql), Qt::CaseInsensitive) == 0
               ? QString::fromUtf16(KindPostgresql)
               : access();
}

bool isServer()
{
    // An existing connection's driver wins over the settings, which may have changed since it
    // opened.
    if (QSqlDatabase::contains(connectionName()))
        return QSqlDatabase::database(connectionName(), false).driverName() == QLatin1String("QPSQL");
    return configuredKind() != access();
}

QString GetConnString(const QString &kind)
{
    if (kind == access()) {
        return QStringLiteral("Provider=SQLite;Data Source=")
               + QDir::toNativeSeparators(AppPaths::databaseFile()) + QStringLiteral(";");
    }
    const bool mssql = kind == QStringView(KindMssql);
    const bool sybaseOledb = kind == QStringView(KindSybaseOledb);
    const bool sybaseOdbc = kind == QStringView(KindSybaseOdbc);
    // Unknown kinds give an empty connection string.
    if (!mssql && !sybaseOledb && !sybaseOdbc)
        return QString();

    // Each server kind reads its settings from an ini section named by the lowercased kind.
    const QString section = kind.toLower();
    const QString dataSource = IniHelper::ReadIniString(section, QStringLiteral("DataSource"), QString());
    const QString database = IniHelper::ReadIniString(section, QStringLiteral("Database"), QString());
    const QString userId = IniHelper::ReadIniString(section, QStringLiteral("UserID"), QString());
    const QString encoded = IniHelper::ReadIniString(section, QStringLiteral("Password"), QString()).trimmed();
    QString password;
    if (!encoded.isEmpty()) {
        bool ok = false;
        password = DecryptString(encoded, DecryptKey(), &ok);
        if (!ok)
            password.clear();
    }

    if (mssql) {
        return QStringLiteral("Provider= SQLOLEDB.1; PassWord = ") + password
               + QStringLiteral(";Persist Security Info = True; User ID = ") + userId
               + QStringLiteral("; Initial Catalog = ") + database + QStringLiteral("; Data Source = ")
               + dataSource + QStringLiteral(";");
    }
    if (sybaseOledb) {
        return QStringLiteral("Provider=Sybase.ASEOLEDBProvider;Data Source=") + dataSource
               + QStringLiteral(";Password=") + password + QStringLiteral(";User ID=") + userId
               + QStringLiteral(";Connect Timeout=60;");
    }
    // "prodiver" is spelled so on purpose: it is the string the other desks' settings expect,
    // kept letter for letter.
    return QStringLiteral("prodiver={Sybase ASE ODBC Driver};dsn=") + dataSource + QStringLiteral(";uid=")
           + userId + QStringLiteral(";pwd=") + password;
}

QSqlDatabase database()
{
    if (QSqlDatabase::contains(connectionName())) {
        QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
        if (db.isOpen())
            return db;  // the settings are read only to open a connection
        // A closed connection of the kind still configured is reopened in place.
        if (db.driverName() == driverOf(configuredKind()))
            return openConnection(db) ? db : QSqlDatabase();
        // The handle is dropped before closeDatabase, because Qt's removeDatabase warns about a
        // connection still referenced.
        db = QSqlDatabase();
        closeDatabase();  // the settings chose another kind since
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(driverOf(configuredKind()), connectionName());
    if (openConnection(db))
        return db;
    return QSqlDatabase();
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
    // For a server, an open PostgreSQL connection counts as reachable; anything else is replaced
    // by a fresh QPSQL connection opened with the caller's timeout.
    if (configuredKind() != access()) {
        // a local file answers at once; a server within the timeout
        QSqlDatabase db;
        if (QSqlDatabase::contains(connectionName()))
            db = QSqlDatabase::database(connectionName(), false);
        if (db.isOpen() && db.driverName() == QLatin1String("QPSQL"))
            return true;
        closeDatabase();
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName());
        return openConnection(db, timeoutSeconds);
    }
    // For the SQLite file, an open connection is only trusted while the file still exists.
    if (QSqlDatabase::contains(connectionName()) && QSqlDatabase::database(connectionName(), false).isOpen()) {
        if (QFileInfo(AppPaths::databaseFile()).isFile())
            return true;
        closeDatabase(); // the file went away under an open connection
        lastConnectError() = QStringLiteral("数据库文件不存在：") + QDir::toNativeSeparators(AppPaths::databaseFile());
        return false;
    }
    // Otherwise database() opens or reopens the connection with its default timeout.
    return database().isOpen();
}

Result select(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    QSqlDatabase db = database();
    if (!db.isOpen()) {
        Result r;
        r.errorType = QStringLiteral("ConnectionError");
        r.error = lastConnectError();
        // The query is reset on every failure, so the caller never reads from a query it passed
        // in.
        query = QSqlQuery();
        return r;
    }
    if (Result refusal; !valuesStorable(values, &refusal)) {
        query = QSqlQuery();
        return refusal;
    }
    query = QSqlQuery(db);
    // Forward-only: results are read once in order, which needs less memory for long results.
    query.setForwardOnly(true);
    if (!runOnce(query, sql, values))
        return failure(query.lastError());
    Result r;
    r.ok = true;
    return r;
}

Result exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query;
    Result r = select(query, sql, values);
    if (!r)
        return r;
    // The counts are read from the query select ran, before it goes out of scope.
    r.rowsAffected = query.numRowsAffected();
    r.lastInsertId = query.lastInsertId();
    return r;
}

Result selectPrepared(QSqlQuery *&query, const QString &sql, const QVariantList &values)
{
    // query stays null on every failure; a caller may only use it when the Result is ok.
    query = nullptr;
    QSqlDatabase db = database();
    if (!db.isOpen()) {
        Result r;
        r.errorType = QStringLiteral("ConnectionError");
        r.error = lastConnectError();
        return r;
    }
    if (Result refusal; !valuesStorable(values, &refusal))
        return refusal;
    auto &statements = preparedStatements();
    auto it = statements.find(sql);
    if (it == statements.end()) {
        QSqlQuery prepared(db);
        prepared.setForwardOnly(true);
        if (!prepared.prepare(sql))
            return failure(prepared.lastError());
        // A statement is cached only once it has prepared without error, so a failing text is
        // prepared again on the next call.
        it = statements.insert(sql, prepared);
    }
    QSqlQuery &q = it.value();
    // finish releases the previous result of this same cached statement before it is bound again;
    // query then points at the cached entry itself.
    q.finish();
    bindAll(q, values);
    if (!q.exec())
        return failure(q.lastError());
    query = &q;
    Result r;
    r.ok = true;
    return r;
}

Result execPrepared(const QString &sql, const QVariantList &values)
{
    QSqlQuery *query = nullptr;
    Result r = selectPrepared(query, sql, values);
    if (!r)
        return r;
    r.rowsAffected = query->numRowsAffected();
    r.lastInsertId = query->lastInsertId();
    // finish after reading the counts, so the cached statement holds no result until its next use.
    query->finish();
    return r;
}

QString rowLockClause()
{
    // Example: "select * from t where id = ?" plus this clause locks the row on a server; on
    // SQLite BEGIN IMMEDIATE already holds the write lock, so nothing is added.
    return isServer() ? QStringLiteral(" FOR UPDATE") : QString();
}

Result transaction(const std::function<Result()> &body)
{
    QSqlDatabase db = database();
    if (!db.isOpen()) {
        Result r;
        r.errorType = QStringLiteral("ConnectionError");
        r.error = lastConnectError();
        return r;
    }
    // The write lock is taken at the start, so that a second program writing the same file makes
    // this one wait (up to the busy timeout) rather than fail: a transaction that began deferred
    // and read first cannot wait for the lock when it comes to write.
    // A server locks the rows a transaction reads for change (rowLockClause) instead.
    if (db.driverName() == QLatin1String("QPSQL")) {
        if (!db.transaction())
            return failure(db.lastError());
    } else if (QSqlQuery begin(db); !begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        return failure(begin.lastError());
    }
    Result r;
    try {
        // An exception from body rolls the transaction back and is passed on unchanged.
        r = body();
    } catch (...) {
        db.rollback();
        throw;
    }
    // A failed Result from body rolls back and is returned as body gave it.
    if (!r) {
        db.rollback();
        return r;
    }
    // A failed commit is rolled back and reported with the commit's own error.
    if (!db.commit()) {
        Result failed = failure(db.lastError());
        db.rollback();
        return failed;
    }
    return r;
}

// Escapes with backslash, so the statement's LIKE must take backslash as its escape character;
// example: 50%_a becomes 50\%\_a.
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
    // Only plain ASCII identifiers pass, since table and column names are pasted into the SQL
    // text, not bound.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

void ShowErrorReport(const QString &operation, const QString &errorType, const QString &message)
{
    // The three lines of the report are separated by carriage returns.
    MessageSink::show({MessageSink::Icon::None, MessageSink::applicationTitle(),
                       QStringLiteral("函数名：") + operation + QStringLiteral("\r异常类名：") + errorType
                           + QStringLiteral("\r") + QStringLiteral("异常信息：") + message,
                       MessageSink::Buttons::Ok});
}

void GetQuery(QSqlQuery &query, const QString &sql, const QVariantList &values, const QString &kind)
{
    query = QSqlQuery();
    // TryConnect is asked for the SQLite kind, which always counts as the program's, so this
    // checks the connection the settings choose, within 3 seconds.
    if (!TryConnect(3, access()))
        return;
    if (!isProgramKind(kind)) {
        ShowErrorReport(QStringLiteral("GetQuery"), QStringLiteral("ConnectionError"),
                        QStringLiteral("无法连接数据库：") + kind);
        return;
    }
    const Result r = select(query, sql, values);
    if (!r) {
        query = QSqlQuery();
        ShowErrorReport(QStringLiteral("GetQuery"), r.errorType, r.error);
    }
}

bool ExecSql(const QString &sql, const QVariantList &values, const QString &kind)
{
    if (!TryConnect(3, access()))
        return false;
    if (!isProgramKind(kind)) {
        ShowErrorReport(QStringLiteral("ExecSql"), QStringLiteral("ConnectionError"),
                        QStringLiteral("无法连接数据库：") + kind);
        return false;
    }
    const Result r = exec(sql, values);
    if (!r) {
        ShowErrorReport(QStringLiteral("ExecSql"), r.errorType, r.error);
        return false;
    }
    // True only when the statement changed at least one row; a statement that matches nothing
    // returns false without a report.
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
        ShowErrorReport(QStringLiteral("Exists"), QStringLiteral("ConnectionError"),
                        QStringLiteral("无法连接数据库：") + kind);
        return false;
    }
    QSqlQuery query;
    const Result r = select(query, sql, values);
    if (!r) {
        ShowErrorReport(QStringLiteral("Exists"), r.errorType, r.error);
        return false;
    }
    // True when the query returns at least one row.
    return query.next();
}

bool Exists(const QString &table, const QString &column, const QString &value, bool caseInsensitive)
{
    if (!isIdentifier(table) || !isIdentifier(column)) {
        ShowErrorReport(QStringLiteral("Exists"), QStringLiteral("StatementError"),
                        QStringLiteral("无效的表名或列名：") + table + QStringLiteral(".") + column);
        return false;
    }
    if (caseInsensitive) {
        // Both sides are lowercased, the column in SQL and the value here.
        return Exists(QStringLiteral(" select ") + column + QStringLiteral(" from ") + table
                          + QStringLiteral(" where lower(") + column + QStringLiteral(") = ?"),
                      {value.toLower()});
    }
    return Exists(QStringLiteral(" select ") + column + QStringLiteral(" from ") + table
                      + QStringLiteral(" where ") + column + QStringLiteral(" = ?"),
                  {value});
}

QStringList GetStringList(const QString &sql, const QVariantList &values, const QString &kind)
{
    QStringList list;
    if (!TryConnect(3, access()))
        return list;
    QSqlQuery query;
    GetQuery(query, sql, values, kind);
    // isActive guards the case where GetQuery failed and left an empty query.
    while (query.isActive() && query.next())
        list.append(query.value(0).toString());
    return list;
}

QString BuiltInDecryptKey()
{
    return QStringLiteral("QingHeReceipt");
}

QString DecryptKey()
{
    const QString key = IniHelper::ReadIniString(QStringLiteral("Main"), QStringLiteral("DecryptKey"), BuiltInDecryptKey());
    // An empty DecryptKey in the ini also falls back to the built-in key.
    return key.isEmpty() ? BuiltInDecryptKey() : key;
}

// Output starts with a random offset as two hex digits; each character is shifted by the offset,
// XORed with the key's characters in turn, and written as two hex digits, that pair becoming the
// next offset. Example: offset 16, character code 65 gives 81; with a key character of code 1 the
// pair is 50 and 80 the next offset.
QString EncryptString(const QString &plain, const QString &key)
{
    if (key.isEmpty())
        return QString();
    int offset = int(QRandomGenerator::global()->bounded(256));
    QString out = QStringLiteral("%1").arg(offset, 2, 16, QLatin1Char('0')).toUpper();
    qsizetype k = 0;
    for (const QChar ch : plain) {
        // k cycles 1, 2, up to key.size(), then back to 1.
        k = k < key.size() ? k + 1 : 1;
        int c = ch.unicode() + offset;
        // Wraps by subtracting 255; example: 250 + 10 = 260 becomes 5.
        if (c > 255)
            c -= 255;
        const int v = c ^ key.at(k - 1).unicode();
        // Any character of code 0 or above 255, or a pair above 255, makes the whole result empty.
        if (ch.unicode() == 0 || ch.unicode() > 255 || v > 255)
            return QString();
        out += QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
        offset = v;
    }
    return out;
}

QString DecryptString(const QString &encoded, const QString &key, bool *ok)
{
    if (ok)
        *ok = false;
    // A pair past the end of the text reports failure through good instead of reading out of
    // range.
    auto pairAt = [&encoded](qsizetype pos, bool *good) -> int {
        // pos is 1-based, as the encoded text is read in two-character steps from position 1
        if (pos < 1 || pos + 1 > encoded.size()) {
            *good = false;
            return 0;
        }
        return encoded.mid(pos - 1, 2).toInt(good, 16);
    };
    auto conversionError = [&encoded](qsizetype pos) {
        // Shows the bad pair to the user and returns an empty text with *ok left false.
        ShowErrorReport(QStringLiteral("DecryptString"), QStringLiteral("EConvertError"),
                        QStringLiteral("'") + encoded.mid(pos - 1, 2)
                            + QStringLiteral("' is not a valid hexadecimal pair at position ")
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
    // The do loop reads at least one pair after the offset, stepping two characters at a time
    // while position is inside the text.
    do {
        const int v = pairAt(position, &good);
        if (!good)
            return conversionError(position);
        k = k < key.size() ? k + 1 : 1;
        int c = v ^ key.at(k - 1).unicode();
        // Undoes the encoding's wrap; example: offset 10 and c 5 give 5 + 255 - 10 = 250, which
        // EncryptString had turned into 5.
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

} // namespace ADOHelper
