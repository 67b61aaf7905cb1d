#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

// The only road from the program to its database: one SQLite connection to Data/Data.db,
// opened on first use. Every value travels as a bound parameter, never inside the SQL text.
// A text is stored exactly as it stands (a leading U+FEFF included); a statement with a text
// that has no form in the database (an unpaired surrogate) is refused with errorType
// "ValueError" and TextCheck::UnstorableReason as its error, before anything runs.
//
// The operations keep the contract the callers rely on: an error is shown in one fixed-format
// report through the message sink and the operation returns a neutral result (false, 0, an
// inactive query, an empty list). A text that cannot be stored is told in a plain sentence
// (MyHelper::ShowTipMsg with TextCheck::UnstorableReason) instead of the report; Exists answers
// false for it without a message. The lower-level functions further down return errors as
// values instead, for callers that report them themselves (stores running transactions).
namespace ADOHelper {

// The database kinds. "access" (our local SQLite file) and "postgresql" (a server shared by
// several desks) are opened; the other server kinds build their connection strings from the
// settings file. Every operation works on the program's database, the kind the settings choose
// (configuredKind); "access", the default argument, names that database too.
inline constexpr char16_t KindAccess[] = u"access";
inline constexpr char16_t KindPostgresql[] = u"postgresql";
inline constexpr char16_t KindMssql[] = u"mssql";
inline constexpr char16_t KindSybaseOledb[] = u"sybase_oledb";
inline constexpr char16_t KindSybaseOdbc[] = u"sybase_odbc";
QString access();  // KindAccess as a QString, the default kind of every operation
// The kind Main/DatabaseKind chooses: KindPostgresql, or KindAccess for anything else.
QString configuredKind();
// True when the program's database is a PostgreSQL server.
bool isServer();

// Opens a connection of its own, named connectionName, to the PostgreSQL server the settings
// describe, whatever kind the program uses now, and readies its database as TryConnect does (an
// empty database gets this program's tables). False, with connectionError() saying why, when it
// cannot; the caller removes the connection (QSqlDatabase::removeDatabase) when done.
bool OpenServerConnection(const QString &connectionName, int timeoutSeconds);
// "host:port/database" of the server the settings describe.
QString ServerLocation();

// The message for a database driver that Qt cannot load (driverName "QPSQL" or "QSQLITE"): it
// names the Debian package that brings it.
QString MissingDriverText(const QString &driverName);

// Connection string for a kind, compared exactly (case matters); any other kind gives "".
QString GetConnString(const QString &kind);

// True when the database of that kind can be reached. For "access": Data.db exists, opens as
// SQLite, and holds the tables of this program. Never creates a file. For "postgresql": the
// server answers within the timeout and its database holds this program's tables (an empty
// database gets them). Silent; connectionError() says why not.
bool TryConnect(int timeoutSeconds, const QString &kind);

// Opens a read query. On success the query is active and positioned before the first row;
// otherwise it stays inactive (an unreachable database shows nothing; a failing statement
// shows the report for GetQuery).
void GetQuery(QSqlQuery &query, const QString &sql, const QVariantList &values = {}, const QString &kind = access());

// Runs a changing statement; true when it affected at least one row. Errors show the report for
// ExecSql and give false; a statement that matches no row gives false without a report.
bool ExecSql(const QString &sql, const QVariantList &values = {}, const QString &kind = access());
bool ExecInsert(const QString &sql, const QVariantList &values = {}, const QString &kind = access());
bool ExecUpdate(const QString &sql, const QVariantList &values = {}, const QString &kind = access());
bool ExecDelete(const QString &sql, const QVariantList &values = {}, const QString &kind = access());

// True when the query returns at least one row (report for Exists on error).
bool Exists(const QString &sql, const QVariantList &values = {}, const QString &kind = access());

// True when a row of the table holds the value in the column. Case-insensitive compares the
// lower-cased column with the lower-cased value. Table and column must be plain identifiers.
bool Exists(const QString &table, const QString &column, const QString &value, bool caseInsensitive);

// The first column of every row as text; empty when the database is unreachable or the query
// fails (the failure is reported by GetQuery).
QStringList GetStringList(const QString &sql, const QVariantList &values = {}, const QString &kind = access());

// Decodes a password written as two-digit hex pairs with the key. Reports a conversion error
// for DecryptString and returns an empty text when the input is malformed.
QString DecryptString(const QString &encoded, const QString &key, bool *ok = nullptr);

// The encoded form DecryptString reads back: a random first pair, then one pair per character.
// Empty when a character (or the key) lies outside what two hex digits can carry.
QString EncryptString(const QString &plain, const QString &key);

// The key DecryptString uses: Main/DecryptKey of the settings file, by default the built-in one.
QString DecryptKey();
QString BuiltInDecryptKey();

// Shows the error report: "函数名：" + operation + "\r异常类名：" + type + "\r异常信息：" + message.
void ShowErrorReport(const QString &operation, const QString &errorType, const QString &message);

// ---- Lower level: errors as values ----

struct Result
{
    bool ok = false;
    int rowsAffected = 0;
    QVariant lastInsertId;  // SQLite only (a server would need another round trip for it)
    QString errorType;      // e.g. "StatementError"; empty when ok
    QString error;          // the engine's message; empty when ok
    QString code;           // the engine's own error code (a server's SQLSTATE); empty when ok
    // The server connection broke (the server restarted, the network dropped): the connection is
    // closed, and the next operation opens a new one.
    bool connectionLost = false;

    explicit operator bool() const { return ok; }
};

// The shared connection, opened on first use (invalid when Data.db is missing or not ours).
// The connection opens the file read-write and never creates it.
QSqlDatabase database();
// Why the last attempt to open the shared connection failed (missing file, not our database).
QString connectionError();
// Closes the shared connection (before a restore swaps the file, or when a test ends).
void closeDatabase();

// Prepares, binds and runs one statement on the shared connection. Outside a transaction, a
// read whose server connection turns out broken runs once more on a new connection; so does a
// change the server refused because it ended the session (nothing of it was stored).
Result exec(const QString &sql, const QVariantList &values = {});
// Runs a read statement; on success the query is active and before its first row.
Result select(QSqlQuery &query, const QString &sql, const QVariantList &values = {});

// The same two for statements a caller runs again and again (the save of a receipt and its
// lines): each text is prepared once per connection and kept until the connection closes. A
// read through selectPrepared hands out the kept query: read it before the next call with the
// same text, and finish() it when done so it holds no read lock.
Result execPrepared(const QString &sql, const QVariantList &values = {});
Result selectPrepared(QSqlQuery *&query, const QString &sql, const QVariantList &values = {});

// Runs body inside one transaction on the shared connection: committed when body returns an ok
// Result, rolled back otherwise (and when body throws, after which the exception goes on).
// Transactions do not nest: a body must not start another one.
// When the server connection breaks before the commit is sent, nothing of body was stored: the
// connection is opened again and body runs once more (it must start from its own beginning each
// time). When it breaks while the commit is under way, nobody can tell whether it was stored, and
// the result says so.
Result transaction(const std::function<Result()> &body);

// True when r failed because a row it needed stayed locked by another connection longer than
// the server's lock timeout (Settings::ServerLockTimeout): nothing of it was written.
bool IsLockTimeout(const Result &r);

// The clause that locks the rows a select reads until the transaction ends, appended to the
// select inside a transaction body. Empty on SQLite, whose writing transaction already holds the
// database's one write lock from its start.
QString rowLockClause();

// The clause that puts null values where SQLite puts them (first in an ascending order, last in
// a descending one), appended to an ORDER BY term: empty on SQLite, NULLS FIRST/LAST on a server.
QString nullsOrderClause(bool ascending);

// A join whose tables are read in the order written: "CROSS JOIN" keeps SQLite's planner to that
// order (and takes an ON clause there); a server plans a plain JOIN itself.
QString orderedJoin();

// An ORDER BY term that compares texts without regard to letter case: "COLLATE NOCASE" on
// SQLite; a server's text columns (citext) compare so already.
QString caseBlindOrder(const QString &expression);

// The text a LIKE pattern needs to match text literally, with "\" as the escape character
// (write the statement's LIKE with escape '\').
QString likeLiteral(const QString &text);

// True when name is a plain SQL identifier (letters, digits, underscore; not starting with a
// digit), so it can stand in SQL text as a table or column name.
bool isIdentifier(const QString &name);

}  // namespace ADOHelper
