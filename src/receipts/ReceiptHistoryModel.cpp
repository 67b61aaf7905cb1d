#include "receipts/ReceiptHistoryModel.h"

#include "db/ADOHelper.h"
#include "domain/Receipt.h"
#include "money/GlobalHelper.h"
#include "schema/Schema.h"
#include "statistics/StatWorker.h"
#include "text/LanguageText.h"

#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {

// The table column behind each list column (none for the row number).
const QStringList &tableColumns()
{
    static const QStringList columns =
        QStringList{QString(), u"ReceiptNO"_s, u"ReceiptDate"_s, u"Total"_s} + GlobalHelper::StudentColumns()
        + QStringList{u"PayType"_s, u"Accountant"_s, u"Recheck"_s, u"Cashier"_s, u"Remark"_s, u"Status"_s};
    return columns;
}

// Who voided a receipt, when and why: read with a page, after the list columns.
constexpr int SlotVoidUser = ReceiptHistoryModel::ColumnCount;
constexpr int SlotVoidTime = SlotVoidUser + 1;
constexpr int SlotVoidReason = SlotVoidUser + 2;
// A refund's original; what was refunded of a receipt (its valid refunds), as a positive amount,
// read for the receipts of a page in one further query (fillRefunds).
constexpr int SlotOriginalNO = SlotVoidUser + 3;
constexpr int SlotRefunded = SlotVoidUser + 4;
constexpr int SlotCount = SlotVoidUser + 5;

// The columns read for a page: rowid first, then the table columns of the list in order, then
// the void details and the original of a refund.
QString selectColumns()
{
    static const QString text = [] {
        QStringList names = tableColumns().mid(1);
        names.prepend(u"rowid"_s);
        names << u"VoidUser"_s << u"VoidTime"_s << u"VoidReason"_s << u"OriginalNO"_s;
        return names.join(u", "_s);
    }();
    return text;
}

// A receipt number as the database compares it: the file folds ASCII letters (NOCASE), the
// server every letter (citext).
QString comparedNumber(const QString &number)
{
    if (ADOHelper::isServer())
        return number.toLower();
    QString folded = number;
    for (QChar &c : folded)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return folded;
}

QString voidCondition()
{
    return u"Status = '%1'"_s.arg(Receipt::VoidStatus());
}

// The valid receipts as those not among the void ones, which their own small index lists: a
// condition a sort index can check without reading the table (the file compares row ids, the
// server the numbers its index holds).
QString validCondition()
{
    return ADOHelper::isServer()
               ? u"ReceiptNO not in (select ReceiptNO from tb_ReceiptMain where "_s + voidCondition()
                     + u" and ReceiptNO is not null)"_s
               : u"rowid not in (select rowid from tb_ReceiptMain where "_s + voidCondition() + u")"_s;
}

// The condition that keeps a sort index's entries at or past (">=") or before ("<") a mark of the
// order by column (empty: the number alone) and number, in the ascending order.
QString seekCondition(const QString &column, const QString &op)
{
    if (column.isEmpty())
        return u"ReceiptNO "_s + op + u" ?"_s;
    return u"("_s + column + u", ReceiptNO) "_s + op + u" (?, ?)"_s;
}

QVariantList seekValues(const ReceiptHistoryModel::Mark &mark, const QString &column)
{
    return column.isEmpty() ? QVariantList{mark.number} : QVariantList{mark.key, mark.number};
}

// Reads the tally, the greatest row id and the stamp of a learning run through db.
bool readStamp(QSqlDatabase &db, qint64 *receipts, qint64 *inserts, qint64 *changes, qint64 *maxRowid, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(
            u"select sum(Receipts), sum(Inserts), sum(Changes), (select max(rowid) from tb_ReceiptMain) from tb_ReceiptTally"_s)
        || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    *receipts = q.value(0).toLongLong();
    *inserts = q.value(1).toLongLong();
    *changes = q.value(2).toLongLong();
    *maxRowid = q.value(3).toLongLong();
    return true;
}

// Learns the marks of the order by column (empty: by number) through db, every spacing-th
// receipt of all and of the valid ones. On a server in one snapshot: one pass over the sort index
// counts the positions (only the marks are sent); on the file in pieces of the index, so that
// another desk's save waits at most for one piece, and only when nothing moved the receipts
// meanwhile (the tally's counts are the same after as before).
bool learnMarksThrough(QSqlDatabase &db, const QString &column, qint64 spacing, const StatWorker::Step &step,
                       ReceiptHistoryModel::Marks *out, QString *error)
{
    const QString voided = u"'"_s + Receipt::VoidStatus() + u"'"_s;
    qint64 receipts = 0;
    if (db.driverName() == QLatin1String("QPSQL")) {
        QSqlQuery q(db);
        if (!q.exec(u"begin isolation level repeatable read read only"_s)) {
            *error = q.lastError().text();
            return false;
        }
        const auto done = qScopeGuard([&db] { QSqlQuery(db).exec(u"rollback"_s); });
        if (!readStamp(db, &receipts, &out->inserts, &out->changes, &out->maxRowid, error))
            return false;
        const QString key = column.isEmpty() ? u"null"_s : column;
        const QString where = column.isEmpty() ? QString() : u" where "_s + column + u" is not null"_s;
        const QString sql =
            u"select k, n, ra - 1, ra - rv - 1, v from (select k, n, v, row_number() over w ra, sum(v) over w rv "
            "from (select %1 k, ReceiptNO n, (ReceiptNO in (select ReceiptNO from tb_ReceiptMain where Status = %2 "
            "and ReceiptNO is not null))::int v from tb_ReceiptMain%3) s "
            "window w as (order by %4 rows unbounded preceding)) t "
            "where (ra - 1) % %5 = 0 or (v = 0 and (ra - rv - 1) % %5 = 0) order by ra"_s.arg(
                key, voided, where, column.isEmpty() ? u"n"_s : u"k, n"_s, QString::number(spacing));
        q.setForwardOnly(true);
        if (!q.exec(sql)) {
            *error = q.lastError().text();
            return false;
        }
        while (q.next()) {
            const ReceiptHistoryModel::Mark base{q.value(0), q.value(1), 0};
            if (base.number.isNull())
                continue;
            if (q.value(2).toLongLong() % spacing == 0)
                out->all.append({base.key, base.number, q.value(2).toLongLong()});
            if (q.value(4).toInt() == 0 && q.value(3).toLongLong() % spacing == 0)
                out->valid.append({base.key, base.number, q.value(3).toLongLong()});
        }
        return step(1, 1);
    }

    qint64 inserts = 0, changes = 0, maxRowid = 0;
    if (!readStamp(db, &receipts, &out->inserts, &out->changes, &out->maxRowid, error))
        return false;
    QSet<qint64> voids;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(u"select rowid from tb_ReceiptMain where Status = "_s + voided)) {
            *error = q.lastError().text();
            return false;
        }
        while (q.next())
            voids.insert(q.value(0).toLongLong());
    }
    QVector<std::pair<qint64, qint64>> all, valid;  // row id, rank
    qint64 position = 0, validPosition = 0;
    const auto visit = [&](qint64 rowid) {
        if (position % spacing == 0)
            all.append({rowid, position});
        if (!voids.contains(rowid)) {
            if (validPosition % spacing == 0)
                valid.append({rowid, validPosition});
            ++validPosition;
        }
        ++position;
    };
    const auto read = [&](const QString &sql, const QVariantList &values, qint64 *last) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            *error = q.lastError().text();
            return qint64(-1);
        }
        qint64 n = 0;
        while (q.next()) {
            *last = q.value(0).toLongLong();
            visit(*last);
            ++n;
        }
        return n;
    };
    const QString order = column.isEmpty() ? u"ReceiptNO"_s : column + u", ReceiptNO"_s;
    qint64 last = 0;
    // a column's nulls first, by number, as the file orders them
    if (!column.isEmpty()
        && read(u"select rowid from tb_ReceiptMain where "_s + column + u" is null order by ReceiptNO"_s, {}, &last)
               < 0)
        return false;
    constexpr int Piece = 20000;
    const QString first = u"select rowid from tb_ReceiptMain"_s
                          + (column.isEmpty() ? QString() : u" where "_s + column + u" is not null"_s);
    const QString next = u"select rowid from tb_ReceiptMain where "_s + seekCondition(column, u">"_s);
    QVariantList after;
    for (bool more = true; more;) {
        const qint64 n =
            read((after.isEmpty() ? first : next) + u" order by "_s + order + u" limit "_s + QString::number(Piece),
                 after, &last);
        if (n < 0)
            return false;
        more = n == Piece;
        if (more) {
            QSqlQuery q(db);
            q.prepare(u"select "_s + (column.isEmpty() ? u"null"_s : column)
                      + u", ReceiptNO from tb_ReceiptMain where rowid = ?"_s);
            q.addBindValue(last);
            if (!q.exec() || !q.next()) {
                *error = q.lastError().text();
                return false;
            }
            after = column.isEmpty() ? QVariantList{q.value(1)} : QVariantList{q.value(0), q.value(1)};
            if (!step(int(std::min<qint64>(position, receipts)), int(receipts)))
                return false;
        }
    }
    // the keys of the marks
    QHash<qint64, std::pair<QVariant, QVariant>> keys;
    QVector<qint64> wanted;
    for (const auto &m : std::as_const(all))
        wanted << m.first;
    for (const auto &m : std::as_const(valid))
        wanted << m.first;
    for (qsizetype i = 0; i < wanted.size(); i += 500) {
        QStringList marks;
        QSqlQuery q(db);
        const auto part = wanted.mid(i, 500);
        for (qsizetype j = 0; j < part.size(); ++j)
            marks << u"?"_s;
        q.prepare(u"select rowid, "_s + (column.isEmpty() ? u"null"_s : column)
                  + u", ReceiptNO from tb_ReceiptMain where rowid in ("_s + marks.join(u',') + u')');
        for (const qint64 id : part)
            q.addBindValue(id);
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
        while (q.next())
            keys.insert(q.value(0).toLongLong(), {q.value(1), q.value(2)});
    }
    // nothing moved meanwhile, and every receipt was passed
    if (!readStamp(db, &receipts, &inserts, &changes, &maxRowid, error))
        return false;
    if (inserts != out->inserts || changes != out->changes || maxRowid != out->maxRowid || position != receipts) {
        *error = u"the receipts changed while their positions were counted"_s;
        return false;
    }
    for (const auto &[list, into] : {std::pair{&all, &out->all}, std::pair{&valid, &out->valid}})
        for (const auto &[rowid, rank] : *list) {
            const auto found = keys.constFind(rowid);
            // marks among a column's nulls are left out: they cannot be sought
            if (found == keys.constEnd() || found->second.isNull() || (!column.isEmpty() && found->first.isNull()))
                continue;
            into->append({found->first, found->second, rank});
        }
    return true;
}

}  // namespace

ReceiptHistoryModel::ReceiptHistoryModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(u"tb_ReceiptMain"_s, selectColumns(), SlotCount)
{
    m_rows.setPageFill([this](QHash<qint64, QVector<QVariant>> &rows) { fillRefunds(rows); });
}

ReceiptHistoryModel::~ReceiptHistoryModel() = default;

QStringList ReceiptHistoryModel::headers()
{
    return {u"序号"_s,     u"收据编号"_s, u"开单日期"_s, u"合计金额"_s, u"学生编号"_s, u"学生姓名"_s, u"学生电话"_s,
            u"父亲电话"_s, u"母亲电话"_s, u"微信"_s,     u"QQ"_s,       u"Email"_s,    u"身份证号"_s, u"现在住址"_s,
            u"学校信息"_s, u"班級信息"_s, u"上课内容"_s, u"上课老师"_s, u"上课时间"_s, u"上课地点"_s, u"学费"_s,
            u"付款方式"_s, u"会计"_s,     u"复核"_s,     u"出纳"_s,     u"收据备注"_s, u"状态"_s};
}

void ReceiptHistoryModel::setFilter(int filter)
{
    m_filter = filter;
}

std::pair<QString, QString> ReceiptHistoryModel::dateRange(int filter, const QDate &today)
{
    const QString format = u"yyyy-MM-dd"_s;
    if (filter == Today)
        return {today.toString(format) + u" 00:00:00"_s, today.toString(format) + u" 23:59:59"_s};
    if (filter == ThisMonth) {
        const QDate first(today.year(), today.month(), 1);
        const QDate last(today.year(), today.month(), today.daysInMonth());
        return {first.toString(format) + u" 00:00:00"_s, last.toString(format) + u" 23:59:59"_s};
    }
    return {};
}

QString ReceiptHistoryModel::statusCondition() const
{
    // Status is '' (or null on rows older than the state) for a valid receipt.
    if (m_statusFilter == ValidOnly)
        return u"coalesce(Status, '') <> '%1'"_s.arg(Receipt::VoidStatus());
    if (m_statusFilter == VoidOnly)
        return u"Status = '%1'"_s.arg(Receipt::VoidStatus());
    return {};
}

int ReceiptHistoryModel::reload()
{
    const auto [from, to] = dateRange(m_filter, m_today.isValid() ? m_today : QDate::currentDate());
    m_from = from;
    m_to = to;
    // The number of receipts: for a day or month a count through the date index; over all dates
    // the tally the triggers keep (a database without one: the void receipts counted through
    // their own small index and the valid ones, on the file, the sum of the per-day counts, which
    // leave void receipts out, on a server all receipts less the void ones).
    const QString status = statusCondition();
    const QString voided = u"(select count(*) from tb_ReceiptMain where "_s + voidCondition() + u')';
    const QString valid = ADOHelper::isServer() ? u"((select count(*) from tb_ReceiptMain) - "_s + voided + u')'
                                                : u"(select coalesce(sum(Receipts), 0) from tb_StatReceiptDay)"_s;
    const Tally tally = from.isEmpty() ? readTally() : Tally();
    int count = 0;
    qint64 voids = 0;
    if (tally.read) {
        count = int(m_statusFilter == ValidOnly  ? tally.receipts - tally.voids
                    : m_statusFilter == VoidOnly ? tally.voids
                                                 : tally.receipts);
        voids = tally.voids;
    } else {
        QSqlQuery q;
        if (!from.isEmpty())
            ADOHelper::GetQuery(q,
                                u"select count(*), 0 from tb_ReceiptMain where ReceiptDate between ? and ?"_s
                                    + (status.isEmpty() ? QString() : u" and "_s + status),
                                {from, to});
        else if (m_statusFilter == ValidOnly)
            ADOHelper::GetQuery(q, u"select "_s + valid + u", "_s + voided);
        else if (m_statusFilter == VoidOnly)
            ADOHelper::GetQuery(q, u"select "_s + voided + u", "_s + voided);
        else if (ADOHelper::isServer())
            ADOHelper::GetQuery(q, u"select (select count(*) from tb_ReceiptMain), "_s + voided);
        else
            ADOHelper::GetQuery(q, u"select "_s + valid + u" + "_s + voided + u", "_s + voided);
        const bool read = q.isActive() && q.next();
        count = read ? q.value(0).toInt() : 0;
        voids = read ? q.value(1).toLongLong() : 0;
        q.finish();
    }
    const qint64 nulls = nullCount();

    beginResetModel();
    m_loaded = true;
    m_voids = voids;
    m_nulls = nulls;
    m_tally = tally;
    m_holds.clear();
    m_rows.reset(count, [this](int first, int n) { return idsAt(first, n); });
    endResetModel();
    emit reloaded(m_rows.size());
    learnMarksIfNeeded();
    return m_rows.size();
}

ReceiptHistoryModel::Tally ReceiptHistoryModel::readTally() const
{
    Tally tally;
    QSqlQuery q;
    if (ADOHelper::select(q, u"select sum(Receipts), sum(Voids), sum(Inserts), sum(Changes) from tb_ReceiptTally"_s)
        && q.next()) {
        tally.read = true;
        tally.receipts = q.value(0).toLongLong();
        tally.voids = q.value(1).toLongLong();
        tally.inserts = q.value(2).toLongLong();
        tally.changes = q.value(3).toLongLong();
    }
    q.finish();
    return tally;
}

QString ReceiptHistoryModel::markedColumn() const
{
    if (!m_from.isEmpty())
        return {};
    const bool byColumn = m_sortColumn > ColReceiptNO && m_sortColumn < ColumnCount;
    if (!byColumn || m_sortColumn == ColStatus)
        return u""_s;  // by number (the state's parts too)
    const QString column = tableColumns().at(m_sortColumn);
    return Schema::receiptSortColumns().contains(column) ? column : QString();
}

bool ReceiptHistoryModel::marksInUse() const
{
    const QString column = markedColumn();
    return !column.isNull() && m_marks.contains(column) && marksHold(column);
}

bool ReceiptHistoryModel::marksHold(const QString &column) const
{
    if (const auto known = m_holds.constFind(column); known != m_holds.constEnd())
        return *known != 0;
    const auto it = m_marks.constFind(column);
    bool holds =
        it != m_marks.constEnd() && m_tally.read && it->changes == m_tally.changes && it->inserts <= m_tally.inserts;
    if (holds && it->inserts < m_tally.inserts) {
        // receipts only added since: each one has a greater row id than any receipt then (a
        // server hands out row ids in the order of the inserts, not of their commits, so they
        // are counted to be sure)
        const qint64 added = m_tally.inserts - it->inserts;
        QSqlQuery q;
        holds = added <= 50000
                && ADOHelper::select(q, u"select count(*) from tb_ReceiptMain where rowid > ?"_s, {it->maxRowid})
                && q.next() && q.value(0).toLongLong() == added;
        q.finish();
    }
    m_holds.insert(column, holds ? 1 : 0);
    return holds;
}

void ReceiptHistoryModel::learnMarksIfNeeded()
{
    // once the list has settled: a reload followed at once by a sort learns only the sort's
    // order, and the first screen is read before the learning reads the whole index
    if (!m_learnSoon) {
        m_learnSoon = new QTimer(this);
        m_learnSoon->setSingleShot(true);
        m_learnSoon->setInterval(400);
        connect(m_learnSoon, &QTimer::timeout, this, &ReceiptHistoryModel::learnMarks);
    }
    m_learnSoon->start();
}

void ReceiptHistoryModel::learnMarks()
{
    const QString column = markedColumn();
    if (column.isNull() || !m_tally.read || m_tally.receipts < std::max(1, m_marksFrom)
        || (m_marks.contains(column) && marksHold(column)) || (m_job && m_job->column == column))
        return;
    if (!m_learner) {
        m_learner = new StatWorker(this);
        connect(m_learner, &StatWorker::finished, this, [this](bool ok, bool cancelled, const QString &) {
            const std::shared_ptr<Job> job = std::exchange(m_job, nullptr);
            if (!job)
                return;
            if (ok) {
                m_marks.insert(job->column, job->marks);
                m_holds.remove(job->column);
            }
            if (!cancelled)
                emit marksLearned(ok);
        });
    }
    // about two thousand marks: a page is at most a thousandth of the list from one
    const qint64 spacing = std::max<qint64>(8, m_tally.receipts / 2000);
    auto job = std::make_shared<Job>();
    job->column = column;
    job->marks.spacing = spacing;
    m_learner->start([job, spacing](QSqlDatabase &db, const StatWorker::Step &step, QString *error) {
        return learnMarksThrough(db, job->column, spacing, step, &job->marks, error);
    });
    m_job = job;
}

bool ReceiptHistoryModel::idsFromMarks(const QString &column, bool descending, int status, qint64 first, int count,
                                       qint64 size, QVector<qint64> *ids) const
{
    const auto it = m_marks.constFind(column);
    if (it == m_marks.constEnd() || status == VoidOnly || !marksHold(column))
        return false;
    const QVector<Mark> &marks = status == ValidOnly ? it->valid : it->all;
    // the page as positions of the ascending order
    qint64 begin = descending ? size - first - count : first;
    if (begin < 0) {
        count += int(begin);
        begin = 0;
    }
    const bool server = ADOHelper::isServer();
    // the file's nulls of a sorted column come first and cannot be sought: pages that may hold
    // some are read by offset
    if (count <= 0 || marks.isEmpty() || (!server && !column.isEmpty() && begin < marks.front().rank))
        return false;
    const qint64 end = begin + count - 1;
    QStringList conditions;
    if (server && !column.isEmpty())
        conditions << column + u" is not null"_s;
    if (status == ValidOnly && m_voids > 0)
        conditions << validCondition();
    // The rank of a mark now: receipts added since before it move it on.
    const bool added = it->inserts < m_tally.inserts;
    const auto rankOf = [&](const Mark &mark) -> qint64 {
        if (!added)
            return mark.rank;
        // the receipts added, found through their row ids (not a sort index), then compared
        QString before = seekCondition(column, u"<"_s);
        if (!server && !column.isEmpty())
            before = u"("_s + column + u" is null or "_s + before + u')';
        QStringList where = conditions;
        where.prepend(u"rowid > ?"_s);
        QSqlQuery q;
        const bool read = ADOHelper::select(q,
                                            u"with added as materialized (select "_s
                                                + (column.isEmpty() ? QString() : column + u", "_s)
                                                + u"ReceiptNO from tb_ReceiptMain where "_s + where.join(u" and "_s)
                                                + u") select count(*) from added where "_s + before,
                                            QVariantList{it->maxRowid} + seekValues(mark, column))
                          && q.next();
        const qint64 moved = read ? q.value(0).toLongLong() : -1;
        q.finish();
        return moved < 0 ? -1 : mark.rank + moved;
    };
    // the nearest mark at or before the page's first position, and at or after its last
    const auto byRank = [](const Mark &m, qint64 r) { return m.rank < r; };
    auto upper = std::lower_bound(marks.begin(), marks.end(), end, byRank);
    auto lower =
        std::upper_bound(marks.begin(), marks.end(), begin, [](qint64 r, const Mark &m) { return r < m.rank; });
    qint64 lowerRank = -1, upperRank = -1;
    for (int tries = 0; lower != marks.begin() && tries < 3 && lowerRank < 0; ++tries) {
        --lower;
        const qint64 r = rankOf(*lower);
        if (r >= 0 && r <= begin)
            lowerRank = r;
    }
    if (upper != marks.end())
        upperRank = rankOf(*upper);
    const qint64 fromLower = lowerRank >= 0 ? begin - lowerRank : -1;
    const qint64 fromUpper = upperRank >= end ? upperRank - end : -1;
    if (fromLower < 0 && fromUpper < 0)
        return false;
    const bool forward = fromUpper < 0 || (fromLower >= 0 && fromLower <= fromUpper);
    const qint64 steps = forward ? fromLower : fromUpper;
    if (steps > 4 * it->spacing)
        return false;
    const Mark &mark = forward ? *lower : *upper;
    conditions << seekCondition(column, forward ? u">="_s : u"<="_s);
    const QString order = forward ? u" asc"_s : u" desc"_s;
    const auto terms = [&](const QString &table) {
        const QString number = table + u"ReceiptNO"_s + order;
        return column.isEmpty() ? number : table + column + order + u", "_s + number;
    };
    const QString where = u" where "_s + conditions.join(u" and "_s);
    QString sql =
        u"select rowid from tb_ReceiptMain"_s + where + u" order by "_s + terms(QString()) + u" limit ? offset ?"_s;
    if (server)
        sql = u"select m.rowid from (select ReceiptNO"_s + (column.isEmpty() ? QString() : u", "_s + column)
              + u" from tb_ReceiptMain"_s + where + u" order by "_s + terms(QString())
              + u" limit ? offset ?) p join tb_ReceiptMain m on m.ReceiptNO = p.ReceiptNO order by "_s + terms(u"p."_s);
    QVector<qint64> read;
    QSqlQuery *q = nullptr;
    if (ADOHelper::selectPrepared(q, sql, seekValues(mark, column) + QVariantList{count, steps})) {
        while (q->next())
            read.append(q->value(0).toLongLong());
        q->finish();
    }
    if (read.size() != count)
        return false;
    // read in the list's direction
    if (forward == descending)
        std::reverse(read.begin(), read.end());
    *ids = std::move(read);
    return true;
}

qint64 ReceiptHistoryModel::nullCount() const
{
    // A server's nulls of a sorted column, read apart from its values (see idsAt).
    const bool byColumn = m_sortColumn > ColReceiptNO && m_sortColumn < ColumnCount;
    const QString column = byColumn ? tableColumns().at(m_sortColumn) : QString();
    if (!m_from.isEmpty() || !ADOHelper::isServer() || !Schema::receiptSortColumns().contains(column))
        return 0;
    QString sql = u"select count(*) from tb_ReceiptMain where "_s + column + u" is null"_s;
    if (m_statusFilter == ValidOnly)
        sql += u" and "_s + validCondition();
    else if (m_statusFilter == VoidOnly)
        sql += u" and "_s + voidCondition();
    QSqlQuery q;
    ADOHelper::GetQuery(q, sql);
    const qint64 nulls = q.isActive() && q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return nulls;
}

QVector<qint64> ReceiptHistoryModel::idsAt(int first, int count) const
{
    // The order of the list: the number, newest first, unless a column is sorted; a sorted
    // column's equal values by number in the direction of the sort. Row numbers follow the list
    // order.
    const bool sorted = m_sortColumn >= ColIndex && m_sortColumn < ColumnCount;
    const bool descending = !sorted || m_sortOrder == Qt::DescendingOrder;
    const bool byColumn = m_sortColumn > ColReceiptNO && m_sortColumn < ColumnCount;
    const QString column = byColumn ? tableColumns().at(m_sortColumn) : QString();

    if (m_from.isEmpty() && (!byColumn || m_sortColumn == ColStatus || Schema::receiptSortColumns().contains(column))) {
        // Over all dates the list is read in parts, each from an index in its order. By state:
        // the valid receipts ('' or null) before the void ones when ascending, each part by
        // number. On a server, whose indexes put nulls last, a sorted column's nulls (by number)
        // come before its values when ascending, as on the file.
        struct Part
        {
            int status;
            QString column;
            QString condition;
            qint64 size;
        };
        QVector<Part> parts;
        const qint64 voids = m_statusFilter == ValidOnly ? 0 : m_voids;
        if (m_sortColumn == ColStatus)
            parts = {{ValidOnly, {}, {}, m_rows.size() - voids}, {VoidOnly, {}, {}, voids}};
        else if (byColumn && ADOHelper::isServer())
            parts = {{m_statusFilter, {}, column + u" is null"_s, m_nulls},
                     {m_statusFilter, column, column + u" is not null"_s, m_rows.size() - m_nulls}};
        else
            parts = {{m_statusFilter, column, {}, m_rows.size()}};
        if (descending)
            std::reverse(parts.begin(), parts.end());
        QVector<qint64> ids;
        qint64 position = first;
        for (const Part &part : std::as_const(parts)) {
            if (ids.size() < count && position < part.size) {
                const int wanted = int(std::min<qint64>(count - ids.size(), part.size - position));
                ids += orderedIds(part.column, descending, part.status, part.condition, position, wanted, part.size);
                position = 0;
            } else {
                position -= std::min(position, part.size);
            }
        }
        return ids;
    }

    // A day or a month: read through the date index and sorted; on SQLite "+" keeps the planner
    // from walking a whole sort index in search of the few rows in range.
    const QString order = descending ? u" desc"_s : u" asc"_s;
    const QString plus = ADOHelper::isServer() ? QString() : u"+"_s;
    QString terms = plus + u"ReceiptNO"_s + order;
    if (m_sortColumn == ColStatus)
        terms = plus + u"coalesce(Status, '')"_s + order + u", "_s + terms;
    else if (byColumn)
        terms = plus + column + order + ADOHelper::nullsOrderClause(!descending) + u", "_s + terms;

    QString sql = u"select rowid from tb_ReceiptMain"_s;
    QVariantList values;
    QStringList where;
    if (!m_from.isEmpty()) {
        where << u"ReceiptDate between ? and ?"_s;
        values << m_from << m_to;
    }
    if (const QString status = statusCondition(); !status.isEmpty())
        where << status;
    if (!where.isEmpty())
        sql += u" where "_s + where.join(u" and "_s);
    sql += u" order by "_s + terms + u" limit ? offset ?"_s;
    values << count << first;
    QVector<qint64> ids;
    QSqlQuery *q = nullptr;
    if (ADOHelper::selectPrepared(q, sql, values)) {
        while (q->next())
            ids.append(q->value(0).toLongLong());
        q->finish();
    }
    return ids;
}

QVector<qint64> ReceiptHistoryModel::orderedIds(const QString &column, bool descending, int status,
                                                const QString &condition, qint64 first, int count, qint64 size) const
{
    // From the nearest position mark when the order has marks that hold (not for the nulls of a
    // server's sorted column, a part of their own).
    if (condition.isEmpty() || condition == column + u" is not null"_s) {
        QVector<qint64> ids;
        if (idsFromMarks(column, descending, status, first, count, size, &ids))
            return ids;
    }
    // A page in the back half is the start of the reverse order, read and turned round: an
    // index yields either direction, and no read steps over more than half the list.
    const bool reversed = first + count / 2 > size / 2;
    qint64 offset = first;
    if (reversed) {
        offset = size - first - count;
        if (offset < 0) {
            count += int(offset);
            offset = 0;
        }
    }
    if (count <= 0)
        return {};
    const QString order = descending != reversed ? u" desc"_s : u" asc"_s;
    const bool server = ADOHelper::isServer();
    // "p." names the columns of the page in the server's outer query
    const auto terms = [&](const QString &table) {
        const QString number = table + u"ReceiptNO"_s + order;
        return column.isEmpty() ? number : table + column + order + u", "_s + number;
    };

    // The state condition keeps to the sort index for the valid receipts; the void ones are read
    // through their own index and sorted.
    QStringList conditions;
    if (!condition.isEmpty())
        conditions << condition;
    QString keys = terms(QString());
    if (status == ValidOnly && m_voids > 0)
        conditions << validCondition();
    else if (status == VoidOnly) {
        conditions << voidCondition();
        if (!server)
            keys = u"+"_s + keys.replace(u", "_s, u", +"_s);
    }
    const QString where = conditions.isEmpty() ? QString() : u" where "_s + conditions.join(u" and "_s);

    // On the server the page's numbers come from the sort index alone (an index-only scan; the
    // row ids are not in it) and the row ids through the number index.
    QString sql;
    if (server)
        sql = u"select m.rowid from (select ReceiptNO"_s + (column.isEmpty() ? QString() : u", "_s + column)
              + u" from tb_ReceiptMain"_s + where + u" order by "_s + keys
              + u" limit ? offset ?) p join tb_ReceiptMain m on m.ReceiptNO = p.ReceiptNO order by "_s + terms(u"p."_s);
    else
        sql = u"select rowid from tb_ReceiptMain"_s + where + u" order by "_s + keys + u" limit ? offset ?"_s;

    QVector<qint64> ids;
    QSqlQuery *q = nullptr;
    if (ADOHelper::selectPrepared(q, sql, {count, offset})) {
        while (q->next())
            ids.append(q->value(0).toLongLong());
        q->finish();
    }
    if (reversed)
        std::reverse(ids.begin(), ids.end());
    return ids;
}

void ReceiptHistoryModel::fillRefunds(QHash<qint64, QVector<QVariant>> &rows) const
{
    // What was refunded of each valid receipt that is not itself a refund: its valid refunds,
    // found through the index on OriginalNO for the page's numbers.
    QStringList marks;
    QVariantList numbers;
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        QVector<QVariant> &v = *it;
        v[SlotRefunded] = 0.0;
        const QString number = v.at(ColReceiptNO).toString();
        if (!number.isEmpty() && v.at(SlotOriginalNO).toString().isEmpty()
            && v.at(ColStatus).toString() != Receipt::VoidStatus()) {
            marks << u"?"_s;
            numbers << number;
        }
    }
    if (numbers.isEmpty())
        return;
    QSqlQuery q;
    if (!ADOHelper::select(q,
                           u"select OriginalNO, -sum(Total) from tb_ReceiptMain where OriginalNO in ("_s
                               + marks.join(QLatin1Char(',')) + u") and coalesce(Status, '') <> '"_s
                               + Receipt::VoidStatus() + u"' group by OriginalNO"_s,
                           numbers))
        return;
    QHash<QString, double> refunded;
    while (q.next())
        refunded.insert(comparedNumber(q.value(0).toString()), q.value(1).toDouble());
    q.finish();
    if (refunded.isEmpty())
        return;
    for (auto it = rows.begin(); it != rows.end(); ++it)
        if (const auto found = refunded.constFind(comparedNumber(it->at(ColReceiptNO).toString()));
            found != refunded.constEnd())
            (*it)[SlotRefunded] = *found;
}

QString ReceiptHistoryModel::receiptNO(int row) const
{
    return m_rows.value(row, ColReceiptNO).toString();
}

bool ReceiptHistoryModel::isVoid(int row) const
{
    return m_rows.value(row, ColStatus).toString() == Receipt::VoidStatus();
}

int ReceiptHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int ReceiptHistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReceiptHistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int((index.column() == ColTotal ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != RawRole && role != Qt::ToolTipRole)
        return {};
    if (index.column() == ColIndex && role != Qt::ToolTipRole)
        return index.row() + 1;
    const QVector<QVariant> *v = m_rows.row(index.row());
    if (!v)
        return {};
    const bool isVoidRow = v->at(ColStatus).toString() == Receipt::VoidStatus();
    const QString originalNO = v->at(SlotOriginalNO).toString();
    const double refunded = v->at(SlotRefunded).toDouble();
    if (role == Qt::ToolTipRole) {
        if (!isVoidRow && !originalNO.isEmpty())
            return Tr(u"原收据编号：%1"_s).arg(originalNO);
        if (!isVoidRow && refunded > 0)
            return Tr(u"已退 %1"_s).arg(GlobalHelper::MoneyText(refunded));
        if (!isVoidRow)
            return {};
        return QString(Tr(u"已作废"_s) + u'\n' + Tr(u"作废人：%1"_s).arg(v->at(SlotVoidUser).toString()) + u'\n'
                       + Tr(u"作废时间：%1"_s).arg(v->at(SlotVoidTime).toString()) + u'\n'
                       + Tr(u"作废原因：%1"_s).arg(v->at(SlotVoidReason).toString()));
    }
    const QVariant value = v->at(index.column());
    if (role == RawRole)
        return value;
    if (index.column() == ColStatus)
        return isVoidRow               ? Tr(u"作废"_s)
               : !originalNO.isEmpty() ? Tr(u"退费"_s)
               : refunded > 0          ? Tr(u"已退 %1"_s).arg(GlobalHelper::MoneyText(refunded))
                                       : Tr(u"有效"_s);
    if (index.column() == ColTotal)
        return GlobalHelper::MoneyText(value.toDouble());
    if (index.column() == ColTuition)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

QVariant ReceiptHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_headings.at(section);
    return {};
}

bool ReceiptHistoryModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount
        || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    m_headings[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

void ReceiptHistoryModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    // A view that turns its sorting on before the first load only sets the order.
    if (!m_loaded)
        return;
    if (!ADOHelper::isServer()) {
        reload();
        return;
    }
    // A server counts its receipts by reading them all (it keeps no summaries): a new order of
    // the list keeps the count of the last reload and reads only the nulls of the new column.
    const qint64 nulls = nullCount();
    beginResetModel();
    m_nulls = nulls;
    m_rows.reset(m_rows.size(), [this](int first, int n) { return idsAt(first, n); });
    endResetModel();
    emit reloaded(m_rows.size());
    learnMarksIfNeeded();
}
