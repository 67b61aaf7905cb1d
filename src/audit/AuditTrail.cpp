/*
 * Keeps tb_AuditLog as a set of hash-linked, signed chains, one per desk chain name, each row
 * hashing its fields and its predecessor's hash. It also checks the trail against the receipts it
 * speaks of. Appends take the chain's last hash under a per-chain lock on a server, then insert a
 * row signed with the desk's key. Checkpoints verify and seal the rows since the last checkpoint,
 * recording the chain's row count and the valid receipts' count and total, and remember the sealed
 * row in a desk file. Check walks every row in ID order per chain, then compares each receipt's
 * digest with the last row about it. AtStart repairs the guard triggers, compares the desk file,
 * then writes a checkpoint only if rows were added.
 */
#include "audit/AuditTrail.h"

#include "db/QueryRun.h"
#include "money/Money.h"
#include "schema/Schema.h"
#include "session/Rights.h"
#include "session/Session.h"
#include "settings/AppPaths.h"
#include "settings/Settings.h"
#include "signing/ReceiptSignature.h"
#include "text/LanguageText.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <array>
#include <optional>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace AuditTrail {
namespace {

// Local time to the second; because the fields run from year down to second, two of these texts
// compare as strings in time order, which the restore lookup and Check's time comparisons rely on.
QString now()
{
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s);
}

// The PostgreSQL driver marks a server connection; any other driver is taken as the SQLite file.
bool onServer(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

// The ten bound values come in the order valuesOf lists a row's fields; ID is left for the
// database to assign.
const QString insertSql = u" insert into tb_AuditLog (Time, UserName, Action, ReceiptNO, Detail, PrevHash, Hash, "
                          "Chain, Digest, Signature) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
// The last row of a chain, through the index on (Chain, ID).
const QString lastHashSql = u" select Hash from tb_AuditLog where Chain = ? order by ID desc limit 1"_s;
// A server's lock of one chain, held until the transaction ends: appenders of the same chain (in
// any letter case, as the column compares) wait for each other, those of other chains do not.
// Taken in a statement of its own, so that the last hash is read after the lock is granted.
const QString lockSql = u"select pg_advisory_xact_lock(hashtextextended('qinghe.audit/' || lower(?::text), 0))"_s;

// Signed with the desk's key when it has one.
Row newRow(const QString &userName, const QString &action, const QString &receiptNO, const QString &detail,
           const QString &prevHash, const QString &chain, const QString &digest)
{
    Row row;
    row.time = now();
    row.userName = userName;
    row.action = action;
    row.receiptNO = receiptNO;
    row.detail = detail;
    row.prevHash = prevHash;
    row.chain = chain;
    row.digest = digest;
    // The hash is taken once every hashed field is set; ID is not among them, so the row can be
    // hashed before the insert gives it one.
    row.hash = RowHash(row);
    // Only the hash is signed, and it already covers the content, so a signature is verified from
    // the Hash and Signature columns alone.
    row.signature = ReceiptSignature::signBytes(SignedBytes(row.hash));
    return row;
}

// Texts as bound values: an empty text is stored as '' on every connection, never as null.
QVariantList valuesOf(const Row &row)
{
    // The order here must match insertSql's column list one for one.
    QVariantList values;
    for (const QString *field : {&row.time, &row.userName, &row.action, &row.receiptNO, &row.detail, &row.prevHash,
                                 &row.hash, &row.chain, &row.digest, &row.signature})
        values << (field->isNull() ? u""_s : *field);
    return values;
}

QString textOf(const QString &text)
{
    // The same empty-for-null rule applied to a single bound value, such as the chain of a desk
    // without a prefix.
    return text.isNull() ? u""_s : text;
}

// ---- Receipts as digested ----

struct DigestColumn
{
    QString name;
    Schema::ColumnType type;
};

// The columns a digest covers: the header's but PrintCount (a print is a row of its own), the
// lines' but their row number.
const QList<DigestColumn> &digestColumns(bool lines)
{
    // Reads the schema's list for one table, leaving out the named column and every AutoId column,
    // so a digest does not depend on the IDs the database assigned.
    static const auto build = [](const char *table, const char *left) {
        QList<DigestColumn> columns;
        for (const Schema::Table &t : Schema::tables())
            if (t.name == QLatin1String(table))
                for (const Schema::Column &c : t.columns)
                    if (c.name != QLatin1String(left) && c.type != Schema::ColumnType::AutoId)
                        columns.append({c.name, c.type});
        return columns;
    };
    // Each list is built on first use and keeps the schema's column order, which ReceiptDigest and
    // Check's joined query both rely on when reading values by position.
    static const QList<DigestColumn> header = build("tb_ReceiptMain", "PrintCount");
    static const QList<DigestColumn> detail = build("tb_ReceiptDetail", "ID");
    return lines ? detail : header;
}

QString columnList(bool lines, const QString &alias)
{
    QStringList names;
    for (const DigestColumn &c : digestColumns(lines))
        names << alias + (c.name == QLatin1String("index") ? u"\"index\""_s : c.name);
    return names.join(u", "_s);
}

// A value as the digest reads it, the same from a file and from a server: money in cents, other
// numbers in their shortest exact form, texts as they are (null as '').
QString valueText(const QVariant &v, const DigestColumn &c)
{
    // A null and an empty text both give an empty field, so the two read alike in a digest.
    if (v.isNull())
        return {};
    switch (c.type) {
    case Schema::ColumnType::Text: return v.toString();
    case Schema::ColumnType::Integer:
    case Schema::ColumnType::AutoId: return QString::number(v.toLongLong());
    case Schema::ColumnType::Real:
        // Money counts as its whole number of cents; other reals use 17 significant digits, enough
        // to tell any two distinct doubles apart.
        return Schema::isMoneyColumn(c.name) ? QString::number(Money::fromStored(v).cents())
                                             : QString::number(v.toDouble(), 'g', 17);
    }
    return v.toString();
}

class Digester
{
public:
    Digester()
        : m_hash(QCryptographicHash::Sha256)
    {
        // Every digest starts with this same fixed field before any column.
        add(u"qinghe-receipt/1"_s);
    }
    void add(const QString &field)
    {
        // Each field goes in as its byte length, a colon, then its bytes, so fields cannot run
        // together: "ab","c" hashes "2:ab1:c" and "a","bc" hashes "1:a2:bc".
        const QByteArray bytes = field.toUtf8();
        m_hash.addData(QByteArray(QByteArray::number(bytes.size()) + ':'));
        m_hash.addData(bytes);
    }
    // The columns of q from first on, as digestColumns(lines) lists them.
    void addRecord(const QSqlQuery &q, int first, bool lines)
    {
        // A marker before each line keeps header and lines apart and counts a line even when all
        // its fields are empty.
        if (lines)
            add(u"line"_s);
        const QList<DigestColumn> &columns = digestColumns(lines);
        for (int i = 0; i < columns.size(); ++i)
            add(valueText(q.value(first + i), columns.at(i)));
    }
    QString result() { return QString::fromLatin1(m_hash.result().toHex()); }

private:
    QCryptographicHash m_hash;
};

// ---- Checkpoints ----

// The checkpoint's detail, hashed and signed as it stands (never translated).
QString checkpointDetail(qint64 rowsBefore, qint64 receipts, qint64 cents, const QString &reason, qint64 badRow)
{
    // parseCheckpoint reads these figures back, so the wording before each number must stay, and
    // the money text must be digits, a point and two digits, with an optional leading minus.
    QString text = u"本链此前 %1 条记录；全库有效收据 %2 张，合计 %3；原因：%4"_s.arg(rowsBefore)
                       .arg(receipts)
                       .arg(Money::fromCents(cents).text(), reason);
    // A bad row of 0 means every signed row since the last checkpoint was verified, and nothing is
    // added.
    if (badRow > 0)
        text += u"；签名不符的记录：第 %1 号"_s.arg(badRow);
    return text;
}

struct CheckpointFigures
{
    bool ok = false;
    qint64 rowsBefore = 0;
    qint64 receipts = 0;
    qint64 cents = 0;
    qint64 badRow = 0;
};

CheckpointFigures parseCheckpoint(const QString &detail)
{
    static const QRegularExpression rows(u"本链此前 (\\d+) 条记录"_s);
    static const QRegularExpression total(u"全库有效收据 (\\d+) 张，合计 (-?)(\\d+)\\.(\\d\\d)"_s);
    static const QRegularExpression bad(u"签名不符的记录：第 (\\d+) 号"_s);
    CheckpointFigures f;
    const auto r = rows.match(detail);
    const auto t = total.match(detail);
    // Both the row count and the receipt figures must be found; otherwise ok stays false and Check
    // treats the checkpoint as not matching its chain.
    if (!r.hasMatch() || !t.hasMatch())
        return f;
    f.ok = true;
    f.rowsBefore = r.captured(1).toLongLong();
    f.receipts = t.captured(1).toLongLong();
    // The cents are rebuilt from whole and fraction parts and the sign applied last, so "-12.05"
    // gives 12 * 100 + 5 = 1205, then -1205, and "-0.50" gives -50.
    f.cents = t.captured(3).toLongLong() * 100 + t.captured(4).toLongLong();
    if (!t.captured(2).isEmpty())
        f.cents = -f.cents;
    if (const auto b = bad.match(detail); b.hasMatch())
        f.badRow = b.captured(1).toLongLong();
    return f;
}

// The public key a registration row names.
QByteArray registeredKeyOf(const QString &detail)
{
    // The key is the base64 run of at least 40 characters after the key label; a detail without
    // one gives an empty array.
    static const QRegularExpression key(u"公钥 ([A-Za-z0-9+/=]{40,})"_s);
    const auto m = key.match(detail);
    return m.hasMatch() ? QByteArray::fromBase64(m.captured(1).toLatin1()) : QByteArray();
}

QString keyRowDetail(const QByteArray &publicKey, bool earlier)
{
    // The key id is shown for the reader, and the whole key follows the label that registeredKeyOf
    // reads it back from.
    return (earlier ? u"登记此前已有的签名公钥 %1：公钥 %2"_s : u"登记本机的签名公钥 %1：公钥 %2"_s)
        .arg(ReceiptSignature::keyId(publicKey), QString::fromLatin1(publicKey.toBase64()));
}

// The database a desk file belongs to: a file by its path, a server by host, port and name.
QString databaseIdentity(const QSqlDatabase &db)
{
    // A server gives "host:port/name", a file its absolute path, so a desk file written for one
    // database is ignored on any other.
    if (onServer(db))
        return u"%1:%2/%3"_s.arg(db.hostName()).arg(db.port()).arg(db.databaseName());
    return QFileInfo(db.databaseName()).absoluteFilePath();
}

struct Remembered
{
    bool ok = false;
    QString database;
    QString chain;
    qint64 id = 0;
    QString hash;
    QString time;
};

Remembered readDeskFile()
{
    Remembered r;
    QFile file(DeskFile());
    if (!file.open(QIODevice::ReadOnly))
        return r;
    // A missing or unreadable file, or text that is not a JSON object, leaves every field empty
    // and ok false.
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    r.database = o.value(u"database"_s).toString();
    r.chain = o.value(u"chain"_s).toString();
    r.id = qint64(o.value(u"id"_s).toDouble());
    r.hash = o.value(u"hash"_s).toString();
    r.time = o.value(u"time"_s).toString();
    // Only a positive ID together with a hash counts as a remembered checkpoint.
    r.ok = r.id > 0 && !r.hash.isEmpty();
    return r;
}

void writeDeskFile(const QSqlDatabase &db, const Row &row)
{
    // QSaveFile writes a temporary file and puts it in place on commit, so an interrupted write
    // leaves the previous checkpoint file whole; only the owner may read or write it.
    QSaveFile file(DeskFile());
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QJsonObject o{{u"database"_s, databaseIdentity(db)},
                        {u"chain"_s, row.chain},
                        {u"id"_s, double(row.id)},
                        {u"hash"_s, row.hash},
                        {u"time"_s, row.time}};
    file.write(QJsonDocument(o).toJson(QJsonDocument::Indented));
    file.commit();
}

// The sentence for a trail that ends before this desk's last checkpoint; empty when it does not
// (or the desk remembers none of this database). A restore recorded since explains a missing
// checkpoint: the trail is then the restored one.
QString cutBeforeRemembered(QSqlDatabase &db, qint64 *id, QString *error)
{
    const Remembered r = readDeskFile();
    if (!r.ok || r.database != databaseIdentity(db))
        return {};
    QSqlQuery q(db);
    if (!q.prepare(u"select Hash from tb_AuditLog where ID = ?"_s)) {
        *error = q.lastError().text();
        return {};
    }
    q.addBindValue(r.id);
    if (!q.exec()) {
        *error = q.lastError().text();
        return {};
    }
    // The remembered row still present with the remembered hash means the trail reaches at least
    // as far as this desk last sealed it.
    const bool present = q.next();
    if (present && q.value(0).toString() == r.hash)
        return {};
    q.finish();
    QSqlQuery restore(db);
    // A restore row at or after the checkpoint's time marks the trail as replaced by that restore,
    // and nothing is reported; if this query cannot be prepared, the cut is reported anyway.
    if (restore.prepare(u"select 1 from tb_AuditLog where Action = ? and Time >= ? limit 1"_s)) {
        restore.addBindValue(ActionRestore());
        restore.addBindValue(r.time);
        if (restore.exec() && restore.next())
            return {};
    }
    *id = r.id;
    // A present row with another hash means the chain was recomputed; no row at that ID means the
    // trail was cut short.
    if (present)
        return Tr(u"本机最后一个检查点（第 %1 号记录，%2）在本程序之外被改写过：记录链被重新计算过。"_s)
            .arg(r.id)
            .arg(r.time);
    return Tr(u"本机最后一个检查点（第 %1 号记录，%2）已不在操作日志中：日志在本程序之外被截断过。"_s)
        .arg(r.id)
        .arg(r.time);
}

struct Keys
{
    // Keys are grouped by key id so that a signature is tried only against the keys sharing its
    // id; several keys can share one id.
    QHash<QString, QList<QByteArray>> byId;  // key id -> the registered keys of that id
    QList<QByteArray> all;
};

Keys readKeys(QSqlDatabase &db)
{
    Keys keys;
    keys.all = ReceiptSignature::registeredKeys(db);
    for (const QByteArray &k : std::as_const(keys.all))
        keys.byId[ReceiptSignature::keyId(k)].append(k);
    return keys;
}

bool verifiedBy(const Keys &keys, const QString &hash, const QString &signature)
{
    const QByteArray bytes = SignedBytes(hash);
    // A signature whose key id matches no registered key is never verified.
    for (const QByteArray &k : keys.byId.value(ReceiptSignature::signatureKeyId(signature)))
        if (ReceiptSignature::verifyBytes(bytes, signature, k))
            return true;
    return false;
}

}  // namespace

QString RowHash(const Row &row)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    auto add = [&hash](const QString &field) {
        const QByteArray bytes = field.toUtf8();
        hash.addData(QByteArray(QByteArray::number(bytes.size()) + ':'));
        hash.addData(bytes);
    };
    // The hash uses the same length-prefixed fields as the digest, starting with the six fields
    // every row has.
    for (const QString *field : {&row.time, &row.userName, &row.action, &row.receiptNO, &row.detail, &row.prevHash})
        add(*field);
    // A row with neither chain nor digest hashes only those six fields; a row with a digest but no
    // chain still adds an empty chain field, so the digest always sits in the eighth position.
    if (!row.chain.isEmpty() || !row.digest.isEmpty())
        add(row.chain);
    if (!row.digest.isEmpty())
        add(row.digest);
    return QString::fromLatin1(hash.result().toHex());
}

QByteArray SignedBytes(const QString &hash)
{
    // The fixed prefix ties each signature to an audit row's hash; the hex hash is plain ASCII, so
    // toLatin1 keeps it exactly.
    return QByteArray("qinghe-audit/1:") + hash.toLatin1();
}

QString ReceiptDigest(QSqlDatabase &db, const QString &receiptNO, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // With no header row the result is empty; *error is filled only when a query fails.
    if (!QueryRun::Exec(q, u"select "_s + columnList(false, {}) + u" from tb_ReceiptMain where ReceiptNO = ?"_s,
                        {receiptNO}, error))
        return {};
    if (!q.next())
        return {};
    Digester d;
    d.addRecord(q, 0, false);
    q.finish();
    // Lines are read by index, then ID, the same order Check's join uses, so both ways of
    // computing a receipt's digest agree.
    if (!QueryRun::Exec(q,
                        u"select "_s + columnList(true, {})
                            + u" from tb_ReceiptDetail where ReceiptNO = ? order by \"index\", ID"_s,
                        {receiptNO}, error))
        return {};
    while (q.next())
        d.addRecord(q, 0, true);
    return d.result();
}

QString ReceiptDigest(const QString &receiptNO)
{
    QSqlDatabase db = ADOHelper::database();
    return ReceiptDigest(db, receiptNO);
}

QString DeskChain()
{
    // The desk's chain is its custom receipt-number prefix setting; an empty prefix is a chain of
    // its own.
    return Settings::ReceiptNOPreCustom.read();
}

QString DeskFile()
{
    return QDir(AppPaths::dataDir()).filePath(u"SigningKey.checkpoint"_s);
}

ADOHelper::Result Append(const QString &action, const QString &receiptNO, const QString &detail, const QString &digest)
{
    return AppendTo(DeskChain(), action, receiptNO, detail, digest);
}

ADOHelper::Result AppendTo(const QString &chain, const QString &action, const QString &receiptNO, const QString &detail,
                           const QString &digest)
{
    // On a server the chain's lock is taken first; it lasts until the surrounding transaction
    // ends, so the read and insert below are kept apart from other appenders only when the caller
    // runs inside one.
    if (ADOHelper::isServer()) {
        QSqlQuery *lock = nullptr;
        ADOHelper::Result locked = ADOHelper::selectPrepared(lock, lockSql, {textOf(chain)});
        if (!locked)
            return locked;
        lock->finish();
    }
    QSqlQuery *q = nullptr;
    ADOHelper::Result read = ADOHelper::selectPrepared(q, lastHashSql, {textOf(chain)});
    if (!read)
        return read;
    // A chain with no rows gives an empty previous hash, which matches the empty hash Check
    // expects before a chain's first row.
    const QString prev = q->next() ? q->value(0).toString() : QString();
    q->finish();
    // The new row's ID is not read back here; appendOn does that when asked.
    return ADOHelper::execPrepared(insertSql,
                                   valuesOf(newRow(CurrentUserName, action, receiptNO, detail, prev, chain, digest)));
}

namespace {

// Appends on db (in its transaction) to chain; the row written in *written.
bool appendOn(QSqlDatabase &db, const QString &chain, const QString &userName, const QString &action,
              const QString &receiptNO, const QString &detail, QString *error, Row *written = nullptr)
{
    QSqlQuery q(db);
    // The same steps as AppendTo on a given connection; the caller passes a chain already run
    // through textOf.
    if (onServer(db) && !QueryRun::Exec(q, lockSql, {chain}, error))
        return false;
    if (!QueryRun::Exec(q, lastHashSql, {chain}, error))
        return false;
    const QString prev = q.next() ? q.value(0).toString() : QString();
    q.finish();
    const Row row = newRow(userName, action, receiptNO, detail, prev, chain, {});
    if (!QueryRun::Exec(q, insertSql, valuesOf(row), error))
        return false;
    if (written) {
        *written = row;
        q.finish();
        // Within the caller's transaction, and with the chain locked on a server, the chain's
        // largest ID is the row just inserted.
        if (!QueryRun::Exec(q, u"select max(ID) from tb_AuditLog where Chain = ?"_s, {chain}, error) || !q.next())
            return false;
        written->id = q.value(0).toLongLong();
    }
    return true;
}

}  // namespace

bool Append(QSqlDatabase &db, const QString &userName, const QString &action, const QString &receiptNO,
            const QString &detail, QString *error)
{
    // Writes to this desk's chain on the given connection.
    return appendOn(db, textOf(DeskChain()), userName, action, receiptNO, detail, error);
}

ADOHelper::Result RegisterKey(const QByteArray &publicKey)
{
    // a desk that has sealed this database's trail registered its key then
    QSqlDatabase db = ADOHelper::database();
    // A desk file naming this database, with the key already stored, means the key's row was
    // written before, so nothing more is done and no transaction is opened.
    if (const Remembered r = readDeskFile();
        r.ok && r.database == databaseIdentity(db) && ReceiptSignature::registeredKeys().contains(publicKey)) {
        ADOHelper::Result known;
        known.ok = true;
        return known;
    }
    return ADOHelper::transaction([&]() -> ADOHelper::Result {
        ADOHelper::Result r;
        const QList<QByteArray> keys = ReceiptSignature::registeredKeys();
        // the keys that have their row
        QSet<QByteArray> recorded;
        QSqlQuery q;
        // Collects the keys that already have a registration row, read from each row's detail.
        r = ADOHelper::select(q, u"select Detail from tb_AuditLog where Action = ?"_s, {ActionKey()});
        if (!r)
            return r;
        while (q.next())
            recorded.insert(registeredKeyOf(q.value(0).toString()));
        q.finish();
        // The key list was read before this insert, so it never holds the new key; the loop below
        // skips the own key anyway.
        if (!keys.contains(publicKey)) {
            r = ADOHelper::exec(u"insert into tb_SigningKey(PublicKey, CreatedTime) values(?, ?)"_s,
                                {QString::fromLatin1(publicKey.toBase64()), now()});
            if (!r)
                return r;
        }
        // keys from before the trail recorded keys: given their row while the trail has no signed row
        if (recorded.size() < keys.size()) {
            // Earlier keys are given rows only while no row is signed yet; once signing has begun,
            // an unrecorded key is exactly what Check reports as put in outside the program.
            r = ADOHelper::select(q, u"select 1 from tb_AuditLog where Signature <> '' limit 1"_s);
            if (!r)
                return r;
            const bool signedRows = q.next();
            q.finish();
            if (!signedRows)
                for (const QByteArray &k : keys)
                    if (k != publicKey && !recorded.contains(k))
                        if (r = Append(ActionKey(), {}, keyRowDetail(k, true)); !r)
                            return r;
        }
        // The own key's row comes after any earlier keys' rows; a key that already has a row is
        // not recorded twice.
        if (!recorded.contains(publicKey))
            return Append(ActionKey(), {}, keyRowDetail(publicKey, false));
        r.ok = true;
        return r;
    });
}

QString ShortCode(const QString &signature)
{
    // The signature is taken as key id, a dot, then base64url bytes; no dot, or a dot first, gives
    // no code.
    const qsizetype dot = signature.indexOf(u'.');
    if (dot <= 0)
        return {};
    const QByteArray raw = QByteArray::fromBase64(signature.mid(dot + 1).toLatin1(),
                                                  QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (raw.size() < 4)
        return {};
    // The first four signature bytes become eight upper-case hex digits split four and four, so
    // bytes 1a 2b 3c 4d give "1A2B-3C4D".
    const QString hex = QString::fromLatin1(raw.left(4).toHex().toUpper());
    return hex.left(4) + u'-' + hex.mid(4);
}

Seal Checkpoint(QSqlDatabase &db, const QString &userName, const QString &reason, bool onlyIfNew)
{
    Seal seal;
    seal.chain = textOf(DeskChain());
    // A checkpoint must be signed, so a desk without its own key writes none.
    if (ReceiptSignature::ownPublicKey().isEmpty()) {
        seal.error = Tr(u"本机没有签名密钥，无法写入检查点。"_s);
        return seal;
    }
    if (!db.transaction()) {
        seal.error = db.lastError().text();
        return seal;
    }
    // Every failure after the transaction has begun goes through fail, which rolls back and
    // returns the seal carrying the error.
    auto fail = [&](const QString &error) {
        db.rollback();
        seal.error = error;
        return seal;
    };
    QString error;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The chain is locked before its last checkpoint is read, so a row appended elsewhere falls
    // either before this checkpoint or after it.
    if (onServer(db) && !QueryRun::Exec(q, lockSql, {seal.chain}, &error))
        return fail(error);
    if (!QueryRun::Exec(q, u"select ID from tb_AuditLog where Chain = ? and Action = ? order by ID desc limit 1"_s,
                        {seal.chain, ActionCheckpoint()}, &error))
        return fail(error);
    // 0 means the chain has no checkpoint yet, and then all its rows are checked.
    const qint64 last = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    // the rows since then: their signatures verified before they are sealed
    const Keys keys = readKeys(db);
    if (!QueryRun::Exec(q, u"select ID, Hash, Signature from tb_AuditLog where Chain = ? and ID > ? order by ID"_s,
                        {seal.chain, last}, &error))
        return fail(error);
    // An unsigned row counts as bad only after a checkpoint or a signed row; unsigned rows before
    // any signed row are taken as written before signing. Only the first bad row is kept.
    bool signedBefore = last > 0;
    bool any = false;
    qint64 badRow = 0;
    while (q.next()) {
        any = true;
        const QString signature = q.value(2).toString();
        if (signature.isEmpty()) {
            if (signedBefore && badRow == 0)
                badRow = q.value(0).toLongLong();
            continue;
        }
        signedBefore = true;
        if (badRow == 0 && !verifiedBy(keys, q.value(1).toString(), signature))
            badRow = q.value(0).toLongLong();
    }
    if (q.lastError().isValid())
        return fail(q.lastError().text());
    q.finish();
    // With onlyIfNew and nothing added since the last checkpoint, the transaction is dropped and
    // the seal returns unwritten and without an error.
    if (onlyIfNew && !any) {
        db.rollback();
        return seal;
    }
    // Counts the chain's rows before the checkpoint is added; Check compares this with its own
    // count of intact rows before the checkpoint.
    if (!QueryRun::Exec(q, u"select count(*) from tb_AuditLog where Chain = ?"_s, {seal.chain}, &error) || !q.next())
        return fail(error.isEmpty() ? q.lastError().text() : error);
    const qint64 rowsBefore = q.value(0).toLongLong();
    q.finish();
    // Every receipt of the database whose status is not voided counts, a null status included,
    // whatever chain wrote it.
    if (!QueryRun::Exec(q, u"select count(*), sum(Total) from tb_ReceiptMain where coalesce(Status, '') <> ?"_s,
                        {u"作废"_s}, &error)
        || !q.next())
        return fail(error.isEmpty() ? q.lastError().text() : error);
    const qint64 receipts = q.value(0).toLongLong();
    const qint64 cents = Money::fromStored(q.value(1)).cents();
    q.finish();
    Row row;
    if (!appendOn(db, seal.chain, userName, ActionCheckpoint(), {},
                  checkpointDetail(rowsBefore, receipts, cents, reason, badRow), &error, &row))
        return fail(error);
    // The desk file is written only after the commit, so it never names a row that was rolled
    // back.
    if (!db.commit())
        return fail(db.lastError().text());
    seal.written = true;
    seal.id = row.id;
    // The short code comes from the stored signature; a row without one gives an empty code.
    seal.code = ShortCode(row.signature);
    writeDeskFile(db, row);
    return seal;
}

Seal Checkpoint(const QString &reason, bool onlyIfNew)
{
    QSqlDatabase db = ADOHelper::database();
    return Checkpoint(db, CurrentUserName, reason, onlyIfNew);
}

Seal CheckpointOnOwnConnection(const QString &reason)
{
    // On the user-interface thread the shared connection is used.
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        return Checkpoint(reason);
    // a file backup off the user-interface thread: the file has one writer at a time
    const QString name = u"qinghe-checkpoint-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    Seal seal;
    {
        // A name unique to this call keeps the connection apart from every other; the busy timeout
        // makes it wait up to ten seconds for the file's other writer instead of failing at once.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(AppPaths::databaseFile());
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=10000"_s);
        if (!db.open())
            seal.error = db.lastError().text();
        else
            seal = Checkpoint(db, CurrentUserName, reason, false);
        // The connection's copy goes out of scope before removeDatabase, as Qt requires when a
        // connection is removed.
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return seal;
}

QStringList MissingGuards(QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    if (onServer(db)) {
        // update, delete and truncate (bits 16, 8, 32), before (2), enabled, raising
        if (!q.exec(
                u"select t.tgtype, t.tgenabled::text, p.prosrc from pg_trigger t join pg_proc p on p.oid = t.tgfoid "
                "where t.tgrelid = to_regclass('tb_auditlog') and t.tgname = 'tr_auditlog_appendonly'"_s)) {
            if (error)
                *error = q.lastError().text();
            return {};
        }
        if (q.next()) {
            // 58 is 2 + 8 + 16 + 32, so the trigger must fire before delete, update and truncate;
            // a tgenabled of "D" means disabled, and its body must raise an exception.
            const int type = q.value(0).toInt();
            if ((type & 58) == 58 && q.value(1).toString() != QLatin1String("D")
                && q.value(2).toString().contains(u"RAISE EXCEPTION"_s, Qt::CaseInsensitive))
                return {};
        }
        // A missing, disabled or altered trigger is reported under its one name.
        return {u"tr_AuditLog_AppendOnly"_s};
    }
    if (!q.exec(u"select name, sql from sqlite_master where type = 'trigger' and lower(tbl_name) = 'tb_auditlog'"_s)) {
        if (error)
            *error = q.lastError().text();
        return {};
    }
    QHash<QString, QString> present;
    // Names are lower-cased and the stored SQL is simplified and upper-cased, so the case and
    // spacing of the stored text do not matter.
    while (q.next())
        present.insert(q.value(0).toString().toLower(), q.value(1).toString().simplified().toUpper());
    QStringList missing;
    const std::array<std::pair<QString, QString>, 2> guards = {
        {{u"tr_AuditLog_NoUpdate"_s, u"BEFORE UPDATE ON TB_AUDITLOG"_s},
         {u"tr_AuditLog_NoDelete"_s, u"BEFORE DELETE ON TB_AUDITLOG"_s}}};
    for (const auto &[name, when] : guards) {
        const QString sql = present.value(name.toLower());
        // A guard counts as present only when its text names its event on the table and aborts;
        // otherwise it is reported by name.
        if (!sql.contains(when) || !sql.contains(u"RAISE(ABORT"_s))
            missing << name;
    }
    return missing;
}

QStringList EnsureGuards(QString *error)
{
    QSqlDatabase db = ADOHelper::database();
    const QStringList missing = MissingGuards(db, error);
    if (missing.isEmpty())
        return {};
    // On a file each reported trigger is dropped before the guard statements run again; on a
    // server the statements run as they are. The alarm row goes into the same transaction, so the
    // repair and its record commit together.
    const bool server = onServer(db);
    const ADOHelper::Result r = ADOHelper::transaction([&]() -> ADOHelper::Result {
        ADOHelper::Result done;
        for (const QString &name : missing)
            if (!server && !(done = ADOHelper::exec(u"DROP TRIGGER IF EXISTS "_s + name)))
                return done;
        for (const QString &sql : Schema::auditGuard(server))
            if (!(done = ADOHelper::exec(sql)))
                return done;
        return Append(
            ActionAlarm(), {},
            u"审计保护触发器 %1 不见了或被改过，已重新建立：在此之前操作日志没有保护。"_s.arg(missing.join(u"、"_s)));
    });
    // On failure the list is empty and *error holds the reason; with no error set, an empty list
    // means nothing was missing.
    if (!r) {
        if (error)
            *error = r.error;
        return {};
    }
    return missing;
}

void AtStart()
{
    // Guards come first, then the comparison with the desk file, which may add an alarm; the
    // startup checkpoint then seals it along with any other new rows.
    EnsureGuards();
    QSqlDatabase db = ADOHelper::database();
    qint64 id = 0;
    QString error;
    if (const QString cut = cutBeforeRemembered(db, &id, &error); !cut.isEmpty())
        ADOHelper::transaction([&] {
            return Append(
                ActionAlarm(), {},
                u"启动时发现：本机最后一个检查点（第 %1 号记录）已不在操作日志中，日志在本程序之外被截断过。"_s.arg(
                    id));
        });
    Checkpoint(u"启动"_s, true);
}

// ---- The check ----

CheckResult Check()
{
    // A user without the audit right gets the refusal as the result's error, and nothing is read.
    if (const QString refusal = Rights::Refusal(Rights::Right::AuditLog); !refusal.isEmpty()) {
        CheckResult refused;
        refused.error = refusal;
        return refused;
    }
    EnsureGuards();
    QSqlDatabase db = ADOHelper::database();
    CheckOptions options;
    // The interactive check also compares the trail with this desk's remembered checkpoint.
    options.deskFile = true;
    return Check(db, options);
}

CheckResult Check(QSqlDatabase &db)
{
    return Check(db, CheckOptions());
}

namespace {

// What the trail says last about a receipt.
struct Last
{
    QString number;  // as the row wrote it
    qint64 id = 0;
    // Set from the last save, edit, void or refund row; delete rows leave it empty.
    QString digest;  // empty: a row from before digests (content not compared)
    bool deleted = false;
    // Set once the receipt is found in the database, so that afterwards the unseen ones are the
    // missing ones.
    bool seen = false;
};

// The problems found, put into the result in the order the user reads them: the trail's own
// (not tied to a row there is), the rows in ID order (with the chains' breaks), the receipts (at
// most 50 of a kind, with a sentence for the rest).
class Findings
{
public:
    void trail(Problem::Kind kind, qint64 id, const QString &why) { m_trail.append({kind, id, {}, why}); }
    void row(Problem::Kind kind, qint64 id, const QString &why) { m_rows.append({kind, id, {}, why}); }
    void last(Problem::Kind kind, qint64 id, const QString &why) { m_last.append({kind, id, {}, why}); }
    void receipt(Problem::Kind kind, const QString &receiptNO, qint64 id, const QString &why)
    {
        // Every finding is counted by kind, but only the first 50 of each kind are kept; finish
        // adds one sentence for the rest.
        if (++m_counts[kind] <= 50)
            m_receipts.append({kind, id, receiptNO, why});
    }
    void finish(CheckResult &result)
    {
        // Chain breaks and row findings are merged by ID, keeping insertion order between equal
        // IDs, so the text reads in one ID order after the trail's own findings.
        std::sort(result.breaks.begin(), result.breaks.end(),
                  [](const Break &a, const Break &b) { return a.badId < b.badId; });
        std::stable_sort(m_rows.begin(), m_rows.end(), [](const Problem &a, const Problem &b) { return a.id < b.id; });
        QList<std::pair<qint64, QString>> rowWhys;
        for (const Break &b : std::as_const(result.breaks))
            rowWhys.append({b.badId, b.why});
        for (const Problem &p : std::as_const(m_rows))
            rowWhys.append({p.id, p.why});
        std::stable_sort(rowWhys.begin(), rowWhys.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        QStringList whys;
        for (const Problem &p : std::as_const(m_trail))
            whys << p.why;
        for (const auto &[id, why] : std::as_const(rowWhys))
            whys << why;
        for (const Problem &p : std::as_const(m_receipts))
            whys << p.why;
        for (const Problem &p : std::as_const(m_last))
            whys << p.why;
        // The problems list holds breaks only in result.breaks, not here, and puts receipt
        // findings before the last-checkpoint findings.
        result.problems = m_trail + m_rows + m_receipts + m_last;
        // A kind with more than 50 gets one extra problem with ID 0: 63 findings give "13 more
        // receipts".
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it) {
            if (it.value() <= 50)
                continue;
            const QString rest = Tr(u"另有 %1 张收据有同样的问题。"_s).arg(it.value() - 50);
            result.problems.append({Problem::Kind(it.key()), 0, {}, rest});
            whys << rest;
        }
        // badId is the smallest ID among breaks and row findings; 0 when there are none.
        result.badId = rowWhys.isEmpty() ? 0 : rowWhys.constFirst().first;
        result.why = whys.join(u"\n"_s);
    }

private:
    QList<Problem> m_trail, m_rows, m_receipts, m_last;
    QHash<int, qint64> m_counts;
};

}  // namespace

CheckResult Check(QSqlDatabase &db, const CheckOptions &options)
{
    CheckResult result;
    Findings findings;
    // A failed read clears what was found so far, so the result carries only the error and
    // readable stays false.
    auto readFailed = [&result](const QSqlQuery &q) {
        result.error = q.lastError().text();
        result.breaks.clear();
        result.problems.clear();
        return result;
    };

    // the work to do, for the progress: every row and every receipt
    qint64 total = 0, done = 0;
    qint64 storedReceipts = 0;
    {
        QSqlQuery count(db);
        if (!count.exec(u"select (select count(*) from tb_AuditLog), (select count(*) from tb_ReceiptMain)"_s)
            || !count.next())
            return readFailed(count);
        // The progress counts one step per row and one per receipt.
        total = count.value(0).toLongLong() + count.value(1).toLongLong();
        storedReceipts = count.value(1).toLongLong();
    }
    auto step = [&](qint64 amount) {
        done += amount;
        // The callback runs each time done crosses a multiple of 8192: with an amount of 1, done =
        // 8192 gives 8192 & 0x1fff = 0 < 1. A false return cancels the check.
        if (options.step && (done & 0x1fff) < amount && !options.step(done, total)) {
            result.cancelled = true;
            return false;
        }
        return true;
    };
    if (options.step && !options.step(0, total)) {
        result.cancelled = true;
        return result;
    }

    // Keys are read once; every signature below is checked against this set.
    const Keys keys = readKeys(db);
    QString guardError;
    // An error while reading the triggers gives an empty list and no finding.
    if (const QStringList missing = MissingGuards(db, &guardError); !missing.isEmpty())
        findings.trail(
            Problem::Unguarded, 0,
            Tr(u"审计保护触发器 %1 现在不存在：任何人都可以改动或删除操作日志。"_s).arg(missing.join(u", "_s)));

    QSqlQuery q(db);
    q.setForwardOnly(true);
    // lower() folds letters as the column compares them (ASCII in a file, as citext on a server)
    if (!q.exec(u"select ID, Time, UserName, Action, ReceiptNO, Detail, PrevHash, Hash, Chain, lower(Chain), Digest, "
                "Signature from tb_AuditLog order by ID"_s))
        return readFailed(q);
    struct Segment
    {
        qint64 id;
        QString hash;
        QString signature;
    };
    struct Walk
    {
        // The hash from two rows back identifies a foreign row: when a row's PrevHash equals it,
        // the row in between was inserted.
        QString before;    // the hash of the row before the previous one
        QString previous;  // the hash of the previous row
        qint64 previousId = 0;
        bool broken = false;
        qint64 count = 0;         // rows of the chain so far
        bool signedSeen = false;  // a signed row came before
        bool forged = false;      // a row not written by the program was named
        QList<Segment> segment;   // the signed rows since the last checkpoint
        QString chain;
    };
    QHash<QString, Walk> chains;
    auto breakAt = [&result](const QString &chain, qint64 id, const QString &why) {
        result.breaks.append({chain, id, why});
    };
    // Holds only keys named by intact registration rows and still in tb_SigningKey, and so far
    // only those from rows earlier in ID order.
    QSet<QByteArray> trailKeys;  // the keys registered through the program
    QHash<QString, Last> receipts;
    bool legacySaves = false;
    QString firstDigestTime;
    QString firstRowTime;  // the trail's first row: receipts created before it predate the trail
    qint64 lastCheckpointId = 0;
    CheckpointFigures lastCheckpoint;
    qint64 lastReceiptRow = 0;
    const auto forgedWhy = [](qint64 id) {
        return Tr(u"第 %1 号记录的签名不符：它不是本程序写入的，或在本程序之外被改写过。"_s).arg(id);
    };
    // An unknown key id means an unregistered key; a known id none of whose keys has a
    // registration row in the trail means a key registered outside the program; an empty text
    // means neither.
    auto keyProblem = [&](const Row &row) -> QString {
        const QString id = ReceiptSignature::signatureKeyId(row.signature);
        if (!keys.byId.contains(id))
            return Tr(u"第 %1 号记录由未登记的密钥 %2 签名：它不是本程序写入的。"_s).arg(row.id).arg(id);
        bool registered = false;
        for (const QByteArray &k : keys.byId.value(id))
            registered = registered || trailKeys.contains(k);
        if (!registered)
            return Tr(u"第 %1 号记录由密钥 %2 签名，但这个密钥不是由本程序登记的。"_s).arg(row.id).arg(id);
        return {};
    };

    while (q.next()) {
        Row row;
        row.id = q.value(0).toLongLong();
        row.time = q.value(1).toString();
        row.userName = q.value(2).toString();
        row.action = q.value(3).toString();
        row.receiptNO = q.value(4).toString();
        row.detail = q.value(5).toString();
        row.prevHash = q.value(6).toString();
        row.hash = q.value(7).toString();
        row.chain = q.value(8).toString();
        row.digest = q.value(10).toString();
        row.signature = q.value(11).toString();
        ++result.rows;
        if (!step(1))
            return result;

        // The earliest time is kept, not the time of the lowest ID.
        if (firstRowTime.isEmpty() || row.time < firstRowTime)
            firstRowTime = row.time;
        // what the row says about its receipt, whatever its chain's state
        const QString key = row.receiptNO.toLower();
        // Receipts are keyed by lower-cased number, so numbers that differ only in case are one
        // receipt.
        if (row.action == ActionSave() || row.action == ActionRefund() || row.action == ActionEdit()
            || row.action == ActionVoid()) {
            lastReceiptRow = row.id;
            if (!row.digest.isEmpty() && firstDigestTime.isEmpty())
                firstDigestTime = row.time;
            // A save or refund without a digest marks the trail as having saves from before
            // digests.
            if (row.digest.isEmpty() && row.action != ActionEdit() && row.action != ActionVoid())
                legacySaves = true;
            if (row.action == ActionEdit() && row.detail.startsWith(u"收据编号："_s)) {
                // a new number: the old one is gone with this row
                const QString old = row.detail.mid(5).section(u" → "_s, 0, 0);
                // The detail of a renumbering reads "收据编号：A001 → A002": mid(5) skips the
                // five-character label and the part before the arrow, "A001", is taken as deleted
                // at this row.
                if (!old.isEmpty() && old.toLower() != key)
                    receipts.insert(old.toLower(), {old, row.id, {}, true, false});
            }
            Last &last = receipts[key];
            last.number = row.receiptNO;
            last.id = row.id;
            last.digest = row.digest;
            last.deleted = false;
        } else if (row.action == ActionDelete()) {
            lastReceiptRow = row.id;
            receipts.insert(key, {row.receiptNO, row.id, {}, true, false});
        } else if (row.action == ActionDeleteAll()) {
            lastReceiptRow = row.id;
            // Delete-all forgets every receipt; only later rows speak for receipts from then on.
            receipts.clear();
        }

        // what the program recorded against the trail itself counts in any state of its chain
        if (row.action == ActionAlarm())
            findings.row(row.detail.contains(u"触发器"_s) ? Problem::Unguarded : Problem::Truncated, row.id,
                         Tr(u"第 %1 号记录：%2"_s).arg(row.id).arg(row.detail));

        // Walk state is keyed by the lower-cased chain, matching how the column compares; the
        // spelling kept is that of the chain's latest row.
        Walk &walk = chains[q.value(9).toString()];
        walk.chain = row.chain;
        if (walk.broken)
            continue;  // the first broken row of a chain is named; the rest of it is not checked
        // A hash that does not match the row's own fields means the row was edited.
        if (RowHash(row) != row.hash) {
            walk.broken = true;
            breakAt(row.chain, row.id,
                    Tr(u"第 %1 号记录的内容与它的校验值不符：这条记录在本程序之外被修改过。"_s).arg(row.id));
            continue;
        }
        if (row.prevHash != walk.previous) {
            walk.broken = true;
            // In rows 5, 6, 7, where 6 was inserted, row 6 links to 5, but row 7 still links to
            // 5's hash, the one two back, so the report names 6; any other mismatch names the
            // current row.
            if (walk.previousId != 0 && row.prevHash == walk.before)
                breakAt(row.chain, walk.previousId,
                        Tr(u"第 %1 号记录不在记录链中：它是在本程序之外插入的。"_s).arg(walk.previousId));
            else
                breakAt(row.chain, row.id,
                        Tr(u"第 %1 号记录与前一条记录接不上：它之前的记录在本程序之外被删除或改动过。"_s).arg(row.id));
            continue;
        }
        walk.before = walk.previous;
        walk.previous = row.hash;
        walk.previousId = row.id;
        // The count includes this row, so at a checkpoint it is one more than the rows before it.
        ++walk.count;

        // A registration row counts only for a key still registered in the database.
        if (row.action == ActionKey()) {
            const QByteArray k = registeredKeyOf(row.detail);
            if (keys.all.contains(k))
                trailKeys.insert(k);
        }

        // An unsigned row after a signed one is reported once per chain; before any signed row it
        // is accepted as written before signing.
        if (row.signature.isEmpty()) {
            if (walk.signedSeen && !walk.forged) {
                walk.forged = true;
                findings.row(Problem::Forged, row.id, Tr(u"第 %1 号记录没有签名：它不是本程序写入的。"_s).arg(row.id));
            }
            continue;
        }
        walk.signedSeen = true;
        // A key problem marks the chain as forged, so no later row of the same chain is reported
        // again.
        if (const QString problem = keyProblem(row); !problem.isEmpty()) {
            if (!walk.forged) {
                walk.forged = true;
                findings.row(Problem::UnknownKey, row.id, problem);
            }
            continue;
        }
        // Ordinary signed rows are held and verified only at the next checkpoint, or after the
        // walk when no checkpoint follows.
        if (row.action != ActionCheckpoint()) {
            walk.segment.append({row.id, row.hash, row.signature});
            continue;
        }
        // a checkpoint: its signature covers the chain up to it
        ++result.checkpoints;
        const CheckpointFigures figures = parseCheckpoint(row.detail);
        // When the checkpoint's own signature fails, the first held row that also fails is named
        // as rewritten with hashes recomputed after it; if every held row verifies, the checkpoint
        // itself is named.
        if (!verifiedBy(keys, row.hash, row.signature)) {
            qint64 first = row.id;
            for (const Segment &s : std::as_const(walk.segment))
                if (!verifiedBy(keys, s.hash, s.signature)) {
                    first = s.id;
                    break;
                }
            if (!walk.forged)
                findings.row(
                    Problem::Rechained, first,
                    first == row.id
                        ? Tr(u"第 %1 号检查点的签名不符：它不是本程序写入的。"_s).arg(row.id)
                        : Tr(u"第 %1 号记录在本程序之外被改写过，其后的校验值被重新计算（第 %2 号检查点的签名不符）。"_s)
                              .arg(first)
                              .arg(row.id));
            walk.forged = true;
        } else if (!figures.ok || figures.rowsBefore != walk.count - 1) {
            // The checkpoint's recorded count must equal the intact rows before it: recorded 12
            // with walk.count 13 matches, since the 13 include the checkpoint.
            if (!walk.forged)
                findings.row(Problem::Rechained, row.id,
                             Tr(u"第 %1 号检查点记下的记录数与记录链不符：它之前的记录在本程序之外被删除或插入过。"_s)
                                 .arg(row.id));
            walk.forged = true;
        } else if (figures.badRow > 0) {
            // A bad row that Checkpoint itself found when sealing is reported under that row's ID.
            findings.row(Problem::Forged, figures.badRow, forgedWhy(figures.badRow));
        }
        // The held rows are dropped at every checkpoint, failed or not, so each is verified only
        // once.
        walk.segment.clear();
        // The latest checkpoint across all chains, by ID, is kept for the comparison of totals.
        if (row.id > lastCheckpointId) {
            lastCheckpointId = row.id;
            lastCheckpoint = figures;
        }
    }
    if (q.lastError().isValid())
        return readFailed(q);
    q.finish();
    result.chains = int(chains.size());

    // the rows no checkpoint seals yet
    for (auto it = chains.begin(); it != chains.end(); ++it) {
        // The rows after each chain's last checkpoint are verified now; only the first failing row
        // is named, and chains already marked as forged are skipped.
        Walk &walk = it.value();
        if (walk.forged)
            continue;
        for (const Segment &s : std::as_const(walk.segment))
            if (!verifiedBy(keys, s.hash, s.signature)) {
                findings.row(Problem::Forged, s.id, forgedWhy(s.id));
                break;
            }
    }
    // keys put into tb_SigningKey outside the program (once the trail records keys)
    bool anySigned = false;
    for (const Walk &walk : std::as_const(chains))
        anySigned = anySigned || walk.signedSeen;
    // Unrecorded keys are reported only once some row is signed, the same rule RegisterKey uses
    // for giving earlier keys their rows.
    if (anySigned)
        for (const QByteArray &k : keys.all)
            if (!trailKeys.contains(k))
                findings.trail(Problem::SlippedKey, 0,
                               Tr(u"签名公钥 %1 不是由本程序登记的：它是在本程序之外放进数据库的。"_s)
                                   .arg(ReceiptSignature::keyId(k)));
    // An empty trail with stored receipts means the trail was emptied.
    if (result.rows == 0 && storedReceipts > 0)
        findings.trail(
            Problem::Wiped, 0,
            Tr(u"操作日志是空的，但数据库中有 %1 张收据：操作日志在本程序之外被清空过。"_s).arg(storedReceipts));
    // The error from the desk-file comparison is not reported; only a returned sentence counts.
    if (options.deskFile) {
        qint64 id = 0;
        QString error;
        if (const QString cut = cutBeforeRemembered(db, &id, &error); !cut.isEmpty())
            findings.row(Problem::Truncated, id, cut);
    }

    // every receipt against what the trail says last about it
    q.setForwardOnly(true);
    // Header columns come first in the joined query, then the line columns from lineFirst, then
    // the line's ID at lineId, which is null for a receipt without lines.
    const int lineFirst = int(digestColumns(false).size());
    const int lineId = lineFirst + int(digestColumns(true).size());
    if (!q.exec(u"select "_s + columnList(false, u"m."_s) + u", "_s + columnList(true, u"d."_s)
                + u", d.ID from tb_ReceiptMain m left join tb_ReceiptDetail d on d.ReceiptNO = m.ReceiptNO "
                  "order by m.ReceiptNO, d.\"index\", d.ID"_s))
        return readFailed(q);
    // Column positions are found by name among the header's digest columns.
    int statusColumn = -1, totalColumn = -1, createdColumn = -1;
    for (int i = 0; i < lineFirst; ++i) {
        const QString &name = digestColumns(false).at(i).name;
        if (name == QLatin1String("Status"))
            statusColumn = i;
        else if (name == QLatin1String("Total"))
            totalColumn = i;
        else if (name == QLatin1String("CreatedTime"))
            createdColumn = i;
    }
    qint64 validReceipts = 0, validCents = 0;
    // Compares one receipt with the last row the trail has about it.
    auto judge = [&](const QString &number, const QString &digest, const QString &created) {
        ++result.receipts;
        const auto it = receipts.find(number.toLower());
        if (it == receipts.end() || it->deleted) {
            // Receipts from before digests are taken as they are: all of them while no row carries a
            // digest yet, and, in a trail with saves from before, those created before the first digest;
            // receipts created before the trail's first row come from a version without a trail.
            const bool older = firstDigestTime.isEmpty() || (legacySaves && created < firstDigestTime)
                               || (!created.isEmpty() && created < firstRowTime && created < firstDigestTime);
            // With an empty trail nothing is reported per receipt; the wiped-trail finding covers
            // it.
            if (result.rows > 0 && !older) {
                if (it == receipts.end())
                    findings.receipt(
                        Problem::ReceiptUnsaved, number, 0,
                        Tr(u"收据 %1 在操作日志中没有保存记录：它是在本程序之外写入的，或它的记录被删除了。"_s)
                            .arg(number));
                else
                    findings.receipt(Problem::ReceiptUnsaved, number, it->id,
                                     Tr(u"收据 %1 已在第 %2 号记录中删除，却仍在数据库中：它是在本程序之外写回的。"_s)
                                         .arg(number)
                                         .arg(it->id));
            }
            return;
        }
        it->seen = true;
        // A last row without a digest leaves the content uncompared.
        if (!it->digest.isEmpty() && it->digest != digest)
            findings.receipt(Problem::ReceiptChanged, number, it->id,
                             Tr(u"收据 %1 的内容与它最后一条记录（第 %2 号）不符：它在本程序之外被改动过。"_s)
                                 .arg(number)
                                 .arg(it->id));
    };
    QString number, created;
    bool open = false;
    std::optional<Digester> digester;
    // Rows come sorted by receipt number, so a new number closes the previous receipt; the header
    // and its counts are taken once, from each receipt's first row.
    while (q.next()) {
        const QString no = q.value(0).toString();
        if (!open || no != number) {
            if (open)
                judge(number, digester->result(), created);
            if (!step(1))
                return result;
            number = no;
            created = q.value(createdColumn).toString();
            open = true;
            digester.emplace();
            digester->addRecord(q, 0, false);
            // The same rule as Checkpoint: a null status reads as an empty text and so counts as
            // valid.
            if (q.value(statusColumn).toString() != u"作废"_s) {
                ++validReceipts;
                validCents += Money::fromStored(q.value(totalColumn)).cents();
            }
        }
        // A receipt without lines has a single row whose line columns are all null, and it adds no
        // line.
        if (!q.value(lineId).isNull())
            digester->addRecord(q, lineFirst, true);
    }
    if (q.lastError().isValid())
        return readFailed(q);
    // The last receipt is judged after the loop, since no later number closes it.
    if (open)
        judge(number, digester->result(), created);
    q.finish();
    // Only receipts whose last row carried a digest, and which were not deleted, are reported as
    // missing.
    for (auto it = receipts.cbegin(); it != receipts.cend(); ++it)
        if (!it->seen && !it->deleted && !it->digest.isEmpty())  // saved since rows carry digests
            findings.receipt(
                Problem::ReceiptMissing, it->number, it->id,
                Tr(u"收据 %1 已不在数据库中，但操作日志中没有删除它的记录（最后一条是第 %2 号）：它在本程序之外被删除了。"_s)
                    .arg(it->number)
                    .arg(it->id));
    // Totals are compared only when the last checkpoint comes after every receipt row, since later
    // receipt rows change the totals legitimately.
    if (lastCheckpointId > lastReceiptRow && lastCheckpoint.ok
        && (lastCheckpoint.receipts != validReceipts || lastCheckpoint.cents != validCents))
        findings.last(
            Problem::TotalChanged, lastCheckpointId,
            Tr(u"第 %1 号检查点记下有效收据 %2 张，合计 %3；现在是 %4 张，合计 %5：此后收据在本程序之外被改动过。"_s)
                .arg(lastCheckpointId)
                .arg(lastCheckpoint.receipts)
                .arg(Money::fromCents(lastCheckpoint.cents).text())
                .arg(validReceipts)
                .arg(Money::fromCents(validCents).text()));

    findings.finish(result);
    // A final call reports the whole work as done; its return value is not looked at.
    if (options.step)
        options.step(total, total);
    result.readable = true;
    return result;
}

}  // namespace AuditTrail
