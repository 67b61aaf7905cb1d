#include "audit/AuditLogModel.h"

#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "session/Rights.h"
#include "text/LanguageFiles.h"
#include "text/LanguageText.h"

#include <QRegularExpression>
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

// The forms of the stored details' parts (see where each is written); a %n is a value, shown as
// stored unless it is a text of the language file itself (a caption, a role, "（无）"). The first
// form that matches a whole part wins.
struct DetailForm
{
    const char16_t *form;
    int nestedArg;  // the argument that is itself a list of parts; 0 for none
};
constexpr DetailForm DetailForms[] = {
    {u"学生：%1", 0},
    {u"合计：%1", 0},
    {u"%1 行", 0},
    {u"原收据编号：%1", 0},
    {u"第 %1 次打印，%2 联，%3 份", 0},
    {u"第 %1 次打印，%2 联", 0},
    {u"共删除 %1 张收据", 0},
    {u"计数器（无前缀）：%1 → %2", 0},
    {u"前缀“%1”的计数器：%2 → %3", 0},
    {u"用户“%1”（真实姓名：%2，角色：%3，状态：%4）", 0},
    {u"修改用户“%1”：%2", 2},
    {u"第%1行：%2 → %3", 0},
    {u"%1：%2 → %3", 0},
};

struct CompiledForm
{
    QString form;
    QRegularExpression pattern;
    int nestedArg;
};

const QList<CompiledForm> &compiledForms()
{
    static const QList<CompiledForm> forms = [] {
        QList<CompiledForm> list;
        static const QRegularExpression placeholder(u"%\\d"_s);
        for (const DetailForm &f : DetailForms) {
            const QString form = QString::fromUtf16(f.form);
            // the form's own text matched as it is, each %n as the shortest run of anything
            QString pattern = u"^"_s;
            qsizetype from = 0;
            for (const QRegularExpressionMatch &m : placeholder.globalMatch(form)) {
                pattern += QRegularExpression::escape(form.mid(from, m.capturedStart() - from)) + u"(.*?)"_s;
                from = m.capturedEnd();
            }
            pattern += QRegularExpression::escape(form.mid(from)) + u"$"_s;
            list.append({form, QRegularExpression(pattern), f.nestedArg});
        }
        return list;
    }();
    return forms;
}

// form with each %n replaced by values[n - 1] in one pass (a value holding "%1" stays as it is).
QString filled(const QString &form, const QStringList &values)
{
    QString out;
    for (qsizetype i = 0; i < form.size(); ++i) {
        const int n = i + 1 < form.size() ? form.at(i + 1).digitValue() : -1;
        if (form.at(i) == u'%' && n >= 1 && n <= values.size()) {
            out += values.at(n - 1);
            ++i;
        } else {
            out += form.at(i);
        }
    }
    return out;
}

QString detailPart(const QString &part, int depth);

QString detailParts(const QString &stored, int depth)
{
    QStringList parts = stored.split(u'；');
    for (QString &part : parts)
        part = detailPart(part, depth);
    QString separator = Tr(u"；"_s);
    if (separator != u"；"_s)
        separator += u' ';
    return parts.join(separator);
}

QString detailPart(const QString &part, int depth)
{
    if (depth > 2)
        return part;
    for (const CompiledForm &f : compiledForms()) {
        const QRegularExpressionMatch match = f.pattern.match(part);
        if (!match.hasMatch())
            continue;
        QStringList values;
        for (int n = 1; n <= match.lastCapturedIndex(); ++n) {
            const QString value = match.captured(n);
            values << (n == f.nestedArg ? detailParts(value, depth + 1) : Tr(value));
        }
        return filled(Tr(f.form), values);
    }
    return Tr(part);
}

}  // namespace

QString AuditLogModel::DetailText(const QString &stored)
{
    if (CurrentLanguageName.isEmpty())
        return stored;
    return detailParts(stored, 0);
}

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
        return index.column() == ColDetail ? QVariant(DetailText(value.toString())) : QVariant();
    if (index.column() == ColAction)
        return Tr(value.toString());
    if (index.column() == ColDetail)
        return DetailText(value.toString());
    return value.toString();
}
