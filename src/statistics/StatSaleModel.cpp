#include "statistics/StatSaleModel.h"

#include "helpers/ADOHelper.h"
#include "helpers/GlobalHelper.h"
#include "statistics/GridExport.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

StatSaleModel::StatSaleModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers(defaultHeaders())
{
}

QStringList StatSaleModel::defaultHeaders()
{
    return {u"序号"_s, u"上课内容"_s, u"单位"_s, u"数量"_s, u"单价"_s, u"金额"_s};
}

QString StatSaleModel::totalsCaption()
{
    return u"合计"_s;
}

QString StatSaleModel::otherCaption()
{
    return u"其他"_s;
}

QString StatSaleModel::QuantityText(double value)
{
    QString text = QString::number(std::round(value * 10000.0) / 10000.0, 'f', 4);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == u"-0"_s ? u"0"_s : text;
}

void StatSaleModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_grandTotal = 0;
    endResetModel();
}

int StatSaleModel::run(const StatConditions::Conditions &conditions)
{
    const StatConditions::Filter filter = StatConditions::ReceiptFilter(conditions, u"m"_s);
    QSqlQuery q;
    ADOHelper::GetQuery(q,
                        u"select d.Major, d.ProductUnit, d.Price, total(d.Num), total(d.SubTotal)"
                        " from tb_ReceiptDetail d join tb_ReceiptMain m on m.ReceiptNO = d.ReceiptNO"_s
                            + filter.where
                            + u" group by d.Major, d.ProductUnit, d.Price"
                              " order by total(d.SubTotal) desc, d.Major, d.ProductUnit, d.Price"_s,
                        filter.values);
    if (!q.isActive()) {
        clear();
        return -1;
    }
    QList<Row> rows;
    double sum = 0;
    while (q.next()) {
        Row r{q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble(),
              q.value(4).toDouble()};
        sum += r.subTotal;
        rows.append(std::move(r));
    }
    beginResetModel();
    m_rows = std::move(rows);
    m_grandTotal = sum;
    endResetModel();
    return int(m_rows.size());
}

StatChartData StatSaleModel::chartData() const
{
    // Courses are told apart as the database compares them: without regard to case.
    StatChartData perCourse;
    QHash<QString, qsizetype> position;
    for (const Row &r : m_rows) {
        const QString key = r.major.toCaseFolded();
        const auto it = position.constFind(key);
        if (it == position.constEnd()) {
            position.insert(key, perCourse.size());
            perCourse.append({r.major, r.subTotal});
        } else {
            perCourse[*it].value += r.subTotal;
        }
    }
    std::stable_sort(perCourse.begin(), perCourse.end(),
                     [](const StatChartPoint &a, const StatChartPoint &b) { return a.value > b.value; });
    if (perCourse.size() <= MaxChartCourses)
        return perCourse;
    StatChartPoint rest{otherCaption(), 0};
    for (qsizetype i = MaxChartCourses - 1; i < perCourse.size(); ++i)
        rest.value += perCourse.at(i).value;
    perCourse.resize(MaxChartCourses - 1);
    perCourse.append(rest);
    return perCourse;
}

int StatSaleModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || m_rows.isEmpty())
        return 0;
    return int(m_rows.size()) + 1;
}

int StatSaleModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StatSaleModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() > m_rows.size())
        return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return int((column == ColPrice || column == ColSubTotal ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter);
    const bool display = role == Qt::DisplayRole;
    if (!display && role != GridExport::NumberRole)
        return {};
    if (isTotalsRow(index.row())) {
        if (column == ColMajor)
            return display ? QVariant(totalsCaption()) : QVariant();
        if (column == ColSubTotal)
            return display ? QVariant(GlobalHelper::MoneyText(m_grandTotal)) : QVariant(m_grandTotal);
        return {};
    }
    const Row &r = m_rows.at(index.row());
    switch (column) {
    case ColIndex:
        return display ? QVariant(QString::number(index.row() + 1)) : QVariant(index.row() + 1);
    case ColMajor:
        return display ? QVariant(r.major) : QVariant();
    case ColProductUnit:
        return display ? QVariant(r.productUnit) : QVariant();
    case ColNum:
        return display ? QVariant(QuantityText(r.num)) : QVariant(r.num);
    case ColPrice:
        return display ? QVariant(GlobalHelper::MoneyText(r.price)) : QVariant(r.price);
    case ColSubTotal:
        return display ? QVariant(GlobalHelper::MoneyText(r.subTotal)) : QVariant(r.subTotal);
    default:
        return {};
    }
}

QVariant StatSaleModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool StatSaleModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0
        || section >= m_headers.size())
        return false;
    m_headers[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}
