#include "receipts/ReceiptHistoryModel.h"

#include "helpers/ADOHelper.h"
#include "helpers/GlobalHelper.h"

#include <QSqlQuery>

namespace {

// The table column behind each list column (none for the row number).
const QStringList &tableColumns()
{
    static const QStringList columns = {
        QString(),                   QStringLiteral("ReceiptNO"),   QStringLiteral("ReceiptDate"),
        QStringLiteral("Total"),     QStringLiteral("StudentNO"),   QStringLiteral("StudentName"),
        QStringLiteral("StudentPhone"), QStringLiteral("FatherPhone"), QStringLiteral("MotherPhone"),
        QStringLiteral("Weixin"),    QStringLiteral("QQ"),          QStringLiteral("Email"),
        QStringLiteral("IDCard"),    QStringLiteral("Address"),     QStringLiteral("School"),
        QStringLiteral("Grade"),     QStringLiteral("Major"),       QStringLiteral("Teacher"),
        QStringLiteral("Classtime"), QStringLiteral("Classroom"),   QStringLiteral("Tuition"),
        QStringLiteral("PayType"),   QStringLiteral("Accountant"),  QStringLiteral("Recheck"),
        QStringLiteral("Cashier"),   QStringLiteral("Remark")};
    return columns;
}

// The columns read for a page: rowid first, then the table columns of the list in order.
QString selectColumns()
{
    static const QString text = [] {
        QStringList names = tableColumns().mid(1);
        names.prepend(QStringLiteral("rowid"));
        return names.join(QStringLiteral(", "));
    }();
    return text;
}

} // namespace

ReceiptHistoryModel::ReceiptHistoryModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(QStringLiteral("tb_ReceiptMain"), selectColumns(), ColumnCount)
{
}

QStringList ReceiptHistoryModel::headers()
{
    return {QStringLiteral("序号"),     QStringLiteral("收据编号"), QStringLiteral("开单日期"), QStringLiteral("合计金额"),
            QStringLiteral("学生编号"), QStringLiteral("学生姓名"), QStringLiteral("学生电话"), QStringLiteral("父亲电话"),
            QStringLiteral("母亲电话"), QStringLiteral("微信"),     QStringLiteral("QQ"),       QStringLiteral("Email"),
            QStringLiteral("身份证号"), QStringLiteral("现在住址"), QStringLiteral("学校信息"), QStringLiteral("班級信息"),
            QStringLiteral("上课内容"), QStringLiteral("上课老师"), QStringLiteral("上课时间"), QStringLiteral("上课地点"),
            QStringLiteral("学费"),     QStringLiteral("付款方式"), QStringLiteral("会计"),     QStringLiteral("复核"),
            QStringLiteral("出纳"),     QStringLiteral("收据备注")};
}

void ReceiptHistoryModel::setFilter(int filter)
{
    m_filter = filter;
}

std::pair<QString, QString> ReceiptHistoryModel::dateRange(int filter, const QDate &today)
{
    const QString format = QStringLiteral("yyyy-MM-dd");
    if (filter == Today)
        return {today.toString(format) + QStringLiteral(" 00:00:00"), today.toString(format) + QStringLiteral(" 23:59:59")};
    if (filter == ThisMonth) {
        const QDate first(today.year(), today.month(), 1);
        const QDate last(today.year(), today.month(), today.daysInMonth());
        return {first.toString(format) + QStringLiteral(" 00:00:00"), last.toString(format) + QStringLiteral(" 23:59:59")};
    }
    return {};
}

int ReceiptHistoryModel::reload()
{
    const auto [from, to] = dateRange(m_filter, m_today.isValid() ? m_today : QDate::currentDate());
    QString sql = QStringLiteral(" select rowid from tb_ReceiptMain");
    QVariantList values;
    if (!from.isEmpty()) {
        sql += QStringLiteral(" where ReceiptDate between ? and ?");
        values << from << to;
    }
    const QString order = m_sortOrder == Qt::AscendingOrder ? QStringLiteral(" asc") : QStringLiteral(" desc");
    if (m_sortColumn > ColIndex && m_sortColumn < ColumnCount)
        sql += QStringLiteral(" order by ") + tableColumns().at(m_sortColumn) + order + QStringLiteral(", ReceiptNO desc");
    else if (m_sortColumn == ColIndex)
        sql += QStringLiteral(" order by ReceiptNO") + order;  // row numbers follow the list order
    else
        sql += QStringLiteral(" order by ReceiptNO desc");

    QVector<qint64> ids;
    QSqlQuery q;
    ADOHelper::GetQuery(q, sql, values);
    while (q.isActive() && q.next())
        ids.append(q.value(0).toLongLong());
    beginResetModel();
    m_rows.reset(std::move(ids));
    endResetModel();
    emit reloaded(m_rows.size());
    return m_rows.size();
}

const QVector<QVariant> *ReceiptHistoryModel::rowValues(int row) const
{
    return m_rows.row(row);
}

QString ReceiptHistoryModel::receiptNO(int row) const
{
    const QVector<QVariant> *v = rowValues(row);
    return v ? v->at(ColReceiptNO).toString() : QString();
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
    if (role != Qt::DisplayRole && role != RawRole)
        return {};
    if (index.column() == ColIndex)
        return index.row() + 1;
    const QVector<QVariant> *v = rowValues(index.row());
    if (!v)
        return {};
    const QVariant value = v->at(index.column());
    if (role == RawRole)
        return value;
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
        return headers().at(section);
    return {};
}

void ReceiptHistoryModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    reload();
}
