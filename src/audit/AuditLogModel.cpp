#include "audit/AuditLogModel.h"

#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "session/Rights.h"
#include "text/LanguageText.h"

#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {

// The select list of a page: the ID as "rowid" first (what RowIdPages reads pages by), then the
// columns in the order of the list. The table is a subquery so that the same text serves a server,
// whose tb_AuditLog has no rowid.
const QString pageTable = u"(select ID as rowid, ID, Time, UserName, Action, ReceiptNO, Detail from tb_AuditLog) a"_s;
const QString pageColumns = u"rowid, ID, Time, UserName, Action, ReceiptNO, Detail"_s;

}  // namespace

QStringList AuditLogModel::actions()
{
    using namespace AuditTrail;
    return {ActionSave(),    ActionEdit(),     ActionVoid(),   ActionDelete(), ActionDeleteAll(),
            ActionPrint(),   ActionReprint(),  ActionRefund(), ActionUser(),   ActionRestore(),
            ActionCounter(), ActionDayClose(), ActionImport()};
}

AuditLogModel::AuditLogModel(QObject *parent)
    : HeadedTableModel(columnHeadings(), parent)
    , m_rows(pageTable, pageColumns, ColumnCount + 1)
{}

QStringList AuditLogModel::columnHeadings()
{
    return {u"记录号"_s, u"时间"_s, u"用户"_s, u"操作"_s, u"收据编号"_s, u"内容"_s};
}

QString AuditLogModel::whereClause(QVariantList *values) const
{
    QStringList terms;
    if (m_filter.from.isValid()) {
        terms << u"Time >= ?"_s;
        *values << QString(m_filter.from.toString(u"yyyy-MM-dd"_s) + u" 00:00:00"_s);
    }
    if (m_filter.to.isValid()) {
        terms << u"Time <= ?"_s;
        *values << QString(m_filter.to.toString(u"yyyy-MM-dd"_s) + u" 23:59:59"_s);
    }
    if (!m_filter.userName.isEmpty()) {
        terms << u"UserName = ?"_s;
        *values << m_filter.userName;
    }
    if (!m_filter.action.isEmpty()) {
        terms << u"Action = ?"_s;
        *values << m_filter.action;
    }
    if (!m_filter.receiptNO.isEmpty()) {
        terms << u"ReceiptNO = ?"_s;
        *values << m_filter.receiptNO;
    }
    return terms.isEmpty() ? QString() : u" where "_s + terms.join(u" and "_s);
}

int AuditLogModel::reload()
{
    // the trail is listed to administrators only
    if (!Rights::Allowed(Rights::Right::AuditLog)) {
        clear();
        return 0;
    }
    QVariantList values;
    QSqlQuery q;
    ADOHelper::GetQuery(q, u"select count(*) from tb_AuditLog"_s + whereClause(&values), values);
    const int count = q.isActive() && q.next() ? q.value(0).toInt() : 0;
    q.finish();
    beginResetModel();
    m_count = count;
    m_pageEnds.clear();
    m_rows.reset(count, [this](int first, int n) { return idsAt(first, n); });
    endResetModel();
    return count;
}

QVector<qint64> AuditLogModel::idsAt(int first, int count) const
{
    // Newest first. A page right after one already read goes on from that page's last ID; a page
    // in the older half is counted from the oldest row; only a jump into the newer half skips rows
    // by an offset, so no page skips more than half the list.
    QVariantList values;
    const QString where = whereClause(&values);
    const QString and_ = where.isEmpty() ? u" where "_s : u" and "_s;
    QString sql = u"select ID from tb_AuditLog"_s + where;
    bool ascending = false;
    if (const auto end = m_pageEnds.constFind(first); end != m_pageEnds.cend()) {
        sql += and_ + u"ID < ? order by ID desc limit ?"_s;
        values << end.value() << count;
    } else if (first > m_count / 2 && m_count - first - count >= 0) {
        ascending = true;
        sql += u" order by ID asc limit ? offset ?"_s;
        values << count << m_count - first - count;
    } else {
        sql += u" order by ID desc limit ? offset ?"_s;
        values << count << first;
    }
    QVector<qint64> ids;
    QSqlQuery *q = nullptr;
    if (ADOHelper::selectPrepared(q, sql, values)) {
        while (q->next())
            ids.append(q->value(0).toLongLong());
        q->finish();
    }
    if (ascending)
        std::reverse(ids.begin(), ids.end());
    if (ids.size() == count)
        m_pageEnds.insert(first + count, ids.last());
    return ids;
}

int AuditLogModel::rowOf(qint64 id) const
{
    QVariantList values;
    const QString where = whereClause(&values);
    const QString and_ = where.isEmpty() ? u" where "_s : u" and "_s;
    QSqlQuery q;
    if (!ADOHelper::select(q, u"select count(*) from tb_AuditLog"_s + where + and_ + u"ID = ?"_s,
                           values + QVariantList{id})
        || !q.next() || q.value(0).toLongLong() == 0)
        return -1;
    q.finish();
    // newest first: the row stands after every listed row with a greater ID
    if (!ADOHelper::select(q, u"select count(*) from tb_AuditLog"_s + where + and_ + u"ID > ?"_s,
                           values + QVariantList{id})
        || !q.next())
        return -1;
    return q.value(0).toInt();
}

void AuditLogModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

qint64 AuditLogModel::idAt(int row) const
{
    return m_rows.value(row, ColID + 1).toLongLong();
}

int AuditLogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int AuditLogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AuditLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int((index.column() == ColDetail ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != GridExport::NumberRole)
        return {};
    const QVector<QVariant> *v = m_rows.row(index.row());
    if (!v)
        return {};
    const QVariant value = v->at(index.column() + 1);
    if (role == GridExport::NumberRole)
        return index.column() == ColID ? QVariant(value.toLongLong()) : QVariant();
    if (role == Qt::ToolTipRole)
        return index.column() == ColDetail ? value : QVariant();
    if (index.column() == ColAction)
        return Tr(value.toString());
    return value.toString();
}
