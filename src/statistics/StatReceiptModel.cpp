#include "statistics/StatReceiptModel.h"

#include "helpers/ADOHelper.h"
#include "helpers/GlobalHelper.h"
#include "statistics/GridExport.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// The table columns behind the list columns, from ColReceiptNO on; rowid comes first in a page.
const QString &pageColumns()
{
    static const QString columns = u"rowid, ReceiptNO, ReceiptDate, PayType, Accountant, Recheck, Cashier, Total, Remark"_s;
    return columns;
}

// Sums of Total per leading part of ReceiptDate ("yyyy-MM-dd" with 10, "yyyy-MM" with 7).
bool readChart(const StatConditions::Filter &filter, int prefixLength, StatChartData &out)
{
    QSqlQuery q;
    ADOHelper::GetQuery(q,
                        u"select substr(m.ReceiptDate, 1, %1) as period, total(m.Total) from tb_ReceiptMain m"_s.arg(prefixLength)
                            + filter.where + u" group by period order by period"_s,
                        filter.values);
    if (!q.isActive())
        return false;
    out.clear();
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toDouble()});
    return true;
}

// Days of one year are named "MM-dd"; the axis has no room to repeat the year.
void shortenDayLabels(StatChartData &chart)
{
    if (chart.isEmpty() || chart.constFirst().label.size() != 10)
        return;
    const QString year = chart.constFirst().label.left(5);
    for (const StatChartPoint &p : std::as_const(chart))
        if (!p.label.startsWith(year))
            return;
    for (StatChartPoint &p : chart)
        p.label = p.label.mid(5);
}

} // namespace

StatReceiptModel::StatReceiptModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers(defaultHeaders())
    , m_rows(u"tb_ReceiptMain"_s, pageColumns(), ColumnCount)
{
}

QStringList StatReceiptModel::defaultHeaders()
{
    return {u"序号"_s,     u"收据编号"_s, u"开单日期"_s, u"付款方式"_s, u"会计老师"_s,
            u"复核老师"_s, u"出纳老师"_s, u"合计总额"_s, u"收据备注"_s};
}

QString StatReceiptModel::totalsCaption()
{
    return u"合计"_s;
}

void StatReceiptModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_grandTotal = 0;
    m_chart.clear();
    endResetModel();
}

int StatReceiptModel::run(const StatConditions::Conditions &conditions)
{
    const StatConditions::Filter filter = StatConditions::ReceiptFilter(conditions, u"m"_s);

    QVector<qint64> ids;
    QSqlQuery q;
    ADOHelper::GetQuery(q,
                        u"select m.rowid from tb_ReceiptMain m"_s + filter.where
                            + u" order by m.ReceiptDate asc, m.ReceiptNO asc"_s,
                        filter.values);
    if (!q.isActive()) {
        clear();
        return -1;
    }
    while (q.next())
        ids.append(q.value(0).toLongLong());

    double sum = 0;
    StatChartData chart;
    if (!ids.isEmpty()) {
        QSqlQuery total;
        ADOHelper::GetQuery(total, u"select total(m.Total) from tb_ReceiptMain m"_s + filter.where, filter.values);
        if (!total.isActive() || !total.next()) {
            clear();
            return -1;
        }
        sum = total.value(0).toDouble();
        if (!readChart(filter, 10, chart) || (chart.size() > MaxChartDays && !readChart(filter, 7, chart))) {
            clear();
            return -1;
        }
        shortenDayLabels(chart);
    }

    beginResetModel();
    m_rows.reset(std::move(ids));
    m_grandTotal = sum;
    m_chart = std::move(chart);
    endResetModel();
    return m_rows.size();
}

const QVector<QVariant> *StatReceiptModel::rowValues(int row) const
{
    return m_rows.row(row);
}

QString StatReceiptModel::receiptNO(int row) const
{
    const QVector<QVariant> *v = rowValues(row);
    return v ? v->at(ColReceiptNO).toString() : QString();
}

int StatReceiptModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || m_rows.isEmpty())
        return 0;
    return m_rows.size() + 1;
}

int StatReceiptModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StatReceiptModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return int((column == ColTotal ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != GridExport::NumberRole)
        return {};
    if (isTotalsRow(index.row())) {
        if (column == ColReceiptNO)
            return role == Qt::DisplayRole ? QVariant(totalsCaption()) : QVariant();
        if (column == ColTotal)
            return role == Qt::DisplayRole ? QVariant(GlobalHelper::MoneyText(m_grandTotal)) : QVariant(m_grandTotal);
        return {};
    }
    if (column == ColIndex)
        return role == Qt::DisplayRole ? QVariant(QString::number(index.row() + 1)) : QVariant(index.row() + 1);
    const QVector<QVariant> *v = rowValues(index.row());
    if (!v)
        return {};
    const QVariant value = v->at(column);
    if (column == ColTotal)
        return role == Qt::DisplayRole ? QVariant(GlobalHelper::MoneyText(value.toDouble())) : QVariant(value.toDouble());
    return role == Qt::DisplayRole ? QVariant(value.toString()) : QVariant();
}

QVariant StatReceiptModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool StatReceiptModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0
        || section >= m_headers.size())
        return false;
    m_headers[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}
