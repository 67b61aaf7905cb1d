#include "receipts/ReceiptHistoryModel.h"

#include "db/ADOHelper.h"
#include "domain/Receipt.h"
#include "money/GlobalHelper.h"
#include "schema/Schema.h"
#include "text/LanguageText.h"

#include <QSqlQuery>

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
// A refund's original; what was refunded of a receipt (its valid refunds, through the index on
// OriginalNO), as a positive amount.
constexpr int SlotOriginalNO = SlotVoidUser + 3;
constexpr int SlotRefunded = SlotVoidUser + 4;
constexpr int SlotCount = SlotVoidUser + 5;

// The columns read for a page: rowid first, then the table columns of the list in order, then
// the void details and the refund state.
QString selectColumns()
{
    static const QString text = [] {
        QStringList names = tableColumns().mid(1);
        names.prepend(u"rowid"_s);
        names << u"VoidUser"_s << u"VoidTime"_s << u"VoidReason"_s << u"OriginalNO"_s
              << u"(select -coalesce(sum(r.Total), 0) from tb_ReceiptMain r where r.OriginalNO = "
                 u"tb_ReceiptMain.ReceiptNO "
                 "and coalesce(r.Status, '') <> '%1')"_s.arg(Receipt::VoidStatus());
        return names.join(u", "_s);
    }();
    return text;
}

}  // namespace

ReceiptHistoryModel::ReceiptHistoryModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(u"tb_ReceiptMain"_s, selectColumns(), SlotCount)
{}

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
    // The number of receipts: on the file, for the whole list, the per-day counts (which leave
    // void receipts out) plus, for every state, the void ones (their own small index counts
    // them); otherwise a count: on a server, which keeps no summaries, or through the date index
    // for a day or month.
    const QString status = statusCondition();
    QSqlQuery q;
    const QString valid = u"(select coalesce(sum(Receipts), 0) from tb_StatReceiptDay)"_s;
    const QString voided = u"(select count(*) from tb_ReceiptMain where Status = '%1')"_s.arg(Receipt::VoidStatus());
    if (!from.isEmpty())
        ADOHelper::GetQuery(q,
                            u"select count(*) from tb_ReceiptMain where ReceiptDate between ? and ?"_s
                                + (status.isEmpty() ? QString() : u" and "_s + status),
                            {from, to});
    else if (!ADOHelper::isServer())
        ADOHelper::GetQuery(q, u"select "_s
                                   + (m_statusFilter == ValidOnly  ? valid
                                      : m_statusFilter == VoidOnly ? voided
                                                                   : valid + u" + "_s + voided));
    else
        ADOHelper::GetQuery(q, u"select count(*) from tb_ReceiptMain"_s
                                   + (status.isEmpty() ? QString() : u" where "_s + status));
    const int count = q.isActive() && q.next() ? q.value(0).toInt() : 0;
    q.finish();

    beginResetModel();
    m_loaded = true;
    m_groups.clear();
    m_groupsComplete = false;
    m_rows.reset(count, [this](int first, int n) { return idsAt(first, n); });
    endResetModel();
    emit reloaded(m_rows.size());
    return m_rows.size();
}

QVector<qint64> ReceiptHistoryModel::idsAt(int first, int count) const
{
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    const QString order = ascending ? u" asc"_s : u" desc"_s;
    const bool byColumn = m_sortColumn > ColReceiptNO && m_sortColumn < ColumnCount;
    const QString column = byColumn ? tableColumns().at(m_sortColumn) : QString();
    const bool indexed = byColumn && Schema::receiptSortColumns().contains(column);
    const QString status = statusCondition();
    if (m_from.isEmpty() && status.isEmpty() && indexed && ascending)
        return idsByGroups(first, count);

    // The order of the list: the number unless a column is sorted; a sorted column's equal
    // values by number, newest first. Row numbers follow the list order.
    QString terms;
    if (byColumn)
        terms = column + order + ADOHelper::nullsOrderClause(ascending) + u", ReceiptNO desc"_s;
    else if (m_sortColumn == ColIndex || m_sortColumn == ColReceiptNO)
        terms = u"ReceiptNO"_s + order;
    else
        terms = u"ReceiptNO desc"_s;

    QString sql = u"select rowid from tb_ReceiptMain"_s;
    QVariantList values;
    QStringList where;
    if (!m_from.isEmpty()) {
        // A day or a month: read through the date index and sorted; on SQLite "+" keeps the
        // planner from walking a whole sort index in search of the few rows in range.
        where << u"ReceiptDate between ? and ?"_s;
        values << m_from << m_to;
        if (!ADOHelper::isServer())
            terms = u"+"_s + terms.replace(u", "_s, u", +"_s);
    }
    if (!status.isEmpty())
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

QVector<qint64> ReceiptHistoryModel::idsByGroups(int first, int count) const
{
    // The last group known to start at or before first. A group not yet counted may hold first;
    // reading it tells.
    if (m_groups.isEmpty() && !nextGroup())
        return {};
    qsizetype g = 0;
    for (;;) {
        while (g + 1 < m_groups.size() && m_groups.at(g + 1).start <= first)
            ++g;
        const Group &group = m_groups.at(g);
        if (g + 1 < m_groups.size() || group.count < 0 || group.start + group.count > first || !nextGroup())
            break;
    }

    const QString column = tableColumns().at(m_sortColumn);
    QVector<qint64> ids;
    qint64 position = first;
    while (ids.size() < count) {
        const qint64 offset = position - m_groups.at(g).start;
        if (m_groups.at(g).count < 0 || offset < m_groups.at(g).count) {
            const int wanted = count - int(ids.size());
            QVariantList values;
            QString sql = u"select rowid from tb_ReceiptMain where "_s + column;
            if (m_groups.at(g).value.isValid()) {
                sql += u" = ?"_s;
                values << m_groups.at(g).value;
            } else {
                sql += u" is null"_s;
            }
            sql += u" order by ReceiptNO desc limit ? offset ?"_s;
            values << wanted << offset;
            QSqlQuery *q = nullptr;
            if (!ADOHelper::selectPrepared(q, sql, values))
                break;
            int read = 0;
            while (q->next()) {
                ids.append(q->value(0).toLongLong());
                ++read;
            }
            q->finish();
            if (read == wanted)
                break;
            position += read;
            // The group ended before the page did: its size is known now, or it ended before
            // the position asked for and is counted.
            if (m_groups.at(g).count < 0) {
                if (read > 0 || offset == 0)
                    m_groups[g].count = offset + read;
                else if (!countGroup(m_groups[g]))
                    break;
            }
        }
        if (g + 1 == m_groups.size() && !nextGroup())
            break;
        ++g;
    }
    return ids;
}

// Learns the value of the group after the last one known (the null group comes first, as in
// an ascending sort); false when there is none.
bool ReceiptHistoryModel::nextGroup() const
{
    if (m_groupsComplete)
        return false;
    const QString column = tableColumns().at(m_sortColumn);
    Group next;
    if (!m_groups.isEmpty()) {
        Group &last = m_groups.last();
        if (last.count < 0 && !countGroup(last))
            return false;
        next.start = last.start + last.count;
    }
    QSqlQuery *q = nullptr;
    ADOHelper::Result r;
    if (m_groups.isEmpty()) {
        r = ADOHelper::selectPrepared(q, u"select 1 from tb_ReceiptMain where "_s + column + u" is null limit 1"_s);
        const bool nulls = r && q->next();
        if (q)
            q->finish();
        if (!r)
            return false;
        if (nulls) {
            m_groups.append(next);
            return true;
        }
    }
    if (m_groups.isEmpty() || !m_groups.last().value.isValid())
        r = ADOHelper::selectPrepared(q, u"select "_s + column + u" from tb_ReceiptMain where "_s + column
                                             + u" is not null order by "_s + column + u" limit 1"_s);
    else
        r = ADOHelper::selectPrepared(q,
                                      u"select "_s + column + u" from tb_ReceiptMain where "_s + column
                                          + u" > ? order by "_s + column + u" limit 1"_s,
                                      {m_groups.last().value});
    const bool found = r && q->next();
    if (found)
        next.value = q->value(0);
    if (q)
        q->finish();
    if (!found) {
        m_groupsComplete = true;
        return false;
    }
    m_groups.append(next);
    return true;
}

bool ReceiptHistoryModel::countGroup(Group &g) const
{
    const QString column = tableColumns().at(m_sortColumn);
    QSqlQuery *q = nullptr;
    const ADOHelper::Result r =
        g.value.isValid()
            ? ADOHelper::selectPrepared(q, u"select count(*) from tb_ReceiptMain where "_s + column + u" = ?"_s,
                                        {g.value})
            : ADOHelper::selectPrepared(q, u"select count(*) from tb_ReceiptMain where "_s + column + u" is null"_s);
    const bool ok = r && q->next();
    if (ok)
        g.count = q->value(0).toLongLong();
    if (q)
        q->finish();
    return ok;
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
    if (m_loaded)
        reload();
}
