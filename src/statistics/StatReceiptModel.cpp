#include "statistics/StatReceiptModel.h"

#include "db/ADOHelper.h"
#include "exports/GridExport.h"
#include "money/GlobalHelper.h"
#include "text/LanguageText.h"

#include <QDate>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {

// The table columns behind the list columns, from ColReceiptNO on; rowid comes first in a page.
const QString &pageColumns()
{
    static const QString columns =
        u"rowid, ReceiptNO, ReceiptDate, PayType, Accountant, Recheck, Cashier, Total, Remark"_s;
    return columns;
}

// One day of the chart: its label (the first ten characters of ReceiptDate), receipts, sum.
using Day = StatReceiptModel::DayTotal;

// The per-day sums from the summary kept beside the receipts: the days in range, or every day.
bool readDaysFromSummary(const StatConditions::Conditions &conditions, QList<Day> &out)
{
    QString sql = u"select Day, sum(Receipts), total(Total) from tb_StatReceiptDay where Receipts > 0"_s;
    QVariantList values;
    if (conditions.byDate) {
        sql += u" and Odd = 0 and Day between ? and ?"_s;
        values << conditions.from.toString(u"yyyy-MM-dd"_s) << conditions.to.toString(u"yyyy-MM-dd"_s);
    }
    if (const StatConditions::Filter lists = StatConditions::ListFilter(conditions); !lists.where.isEmpty()) {
        sql += u" and "_s + lists.where;
        values << lists.values;
    }
    sql += u" group by Day order by Day"_s;
    QSqlQuery q;
    ADOHelper::GetQuery(q, sql, values);
    if (!q.isActive())
        return false;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toDouble()});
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

// The sum per week (Monday to Sunday), named by its first and last day ("03-07～03-13"; the
// first and the last week end at the first and the last day with receipts; with the year when
// the days fall in more than one year); empty when there would be more than maxWeeks weeks or a
// day is not written yyyy-MM-dd.
StatChartData weeksOf(const QList<Day> &days, int maxWeeks)
{
    struct Week
    {
        QDate monday, first, last;
        double total = 0;
    };
    QList<Week> weeks;
    for (const Day &d : days) {
        const QDate day = QDate::fromString(d.label, u"yyyy-MM-dd"_s);
        if (!day.isValid())
            return {};
        const QDate monday = day.addDays(1 - day.dayOfWeek());
        if (!weeks.isEmpty() && weeks.constLast().monday == monday)
            weeks.last().total += d.total;
        else
            weeks.append({monday, monday, monday.addDays(6), d.total});
        if (weeks.size() > maxWeeks)
            return {};
    }
    if (weeks.isEmpty())
        return {};
    weeks.first().first = QDate::fromString(days.constFirst().label, u"yyyy-MM-dd"_s);
    weeks.last().last = QDate::fromString(days.constLast().label, u"yyyy-MM-dd"_s);
    const bool oneYear = weeks.constFirst().first.year() == weeks.constLast().last.year();
    const QString format = oneYear ? u"MM-dd"_s : u"yyyy-MM-dd"_s;
    StatChartData chart;
    for (const Week &w : std::as_const(weeks))
        chart.append({w.first.toString(format) + u"～"_s + w.last.toString(format), w.total});
    return chart;
}

// The chart: the sum per day when there are at most maxDays days, else per week when there are
// at most maxWeeks weeks, else per month ("yyyy-MM").
StatChartData chartOf(const QList<Day> &days, int maxDays, int maxWeeks)
{
    StatChartData chart;
    if (days.size() <= maxDays) {
        for (const Day &d : days)
            chart.append({d.label, d.total});
        shortenDayLabels(chart);
        return chart;
    }
    chart = weeksOf(days, maxWeeks);
    if (!chart.isEmpty())
        return chart;
    for (const Day &d : days) {
        const QString label = d.label.left(7);
        if (!chart.isEmpty() && chart.constLast().label == label)
            chart.last().value += d.total;
        else
            chart.append({label, d.total});
    }
    return chart;
}

}  // namespace

StatReceiptModel::StatReceiptModel(QObject *parent)
    : HeadedTableModel(defaultHeaders(), parent)
    , m_rows(u"tb_ReceiptMain"_s, pageColumns(), ColumnCount)
{}

QStringList StatReceiptModel::defaultHeaders()
{
    return {u"序号"_s,     u"收据编号"_s, u"开单日期"_s, u"付款方式"_s, u"会计老师"_s,
            u"复核老师"_s, u"出纳老师"_s, u"合计总额"_s, u"收据备注"_s};
}

QString StatReceiptModel::totalsCaption()
{
    return Tr(u"合计"_s);
}

void StatReceiptModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_grandTotal = 0;
    m_chart.clear();
    endResetModel();
}

bool StatReceiptModel::readPlain(QSqlDatabase &db, const StatConditions::Conditions &conditions, Plain &out,
                                 const StatWorker::Step &step, QString *error)
{
    const StatConditions::Filter filter = StatConditions::ReceiptFilter(conditions, u"m"_s);
    const QList<StatPieces::Piece> pieces = StatPieces::ByMonth(db, conditions, error);
    if (pieces.isEmpty())
        return false;
    QMap<QString, Day> perDay;
    out.ids.clear();
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // the receipts of one month that meet the conditions, in list order
        QSqlQuery q(db);
        q.setForwardOnly(true);
        const QString sql = u"select m.rowid, substr(m.ReceiptDate, 1, 10), m.Total from tb_ReceiptMain m"_s
                            + filter.where + u" and "_s + pieces.at(i).where
                            + u" order by m.ReceiptDate asc, m.ReceiptNO asc"_s;
        bool read = q.prepare(sql);
        for (const QVariant &v : filter.values + pieces.at(i).values)
            q.addBindValue(v);
        read = read && q.exec();
        if (!read) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
        while (q.next()) {
            out.ids.append(q.value(0).toLongLong());
            Day &d = perDay[q.value(1).toString()];
            ++d.receipts;
            d.total += q.value(2).toDouble();
        }
        if (!step(int(i + 1), int(pieces.size())))
            return false;
    }
    out.days.clear();
    for (auto it = perDay.cbegin(); it != perDay.cend(); ++it)
        out.days.append({it.key(), it->receipts, it->total});
    return true;
}

int StatReceiptModel::applyPlain(Plain plain)
{
    double sum = 0;
    for (const Day &d : std::as_const(plain.days))
        sum += d.total;
    StatChartData chart = chartOf(plain.days, MaxChartDays, MaxChartWeeks);
    beginResetModel();
    const bool any = !plain.ids.isEmpty();
    m_rows.reset(std::move(plain.ids));
    m_grandTotal = any ? sum : 0;
    m_chart = any ? std::move(chart) : StatChartData();
    endResetModel();
    return m_rows.size();
}

int StatReceiptModel::run(const StatConditions::Conditions &conditions)
{
    if (!StatConditions::SummariesAnswer(conditions)) {
        // the receipts themselves, a month at a time
        Plain plain;
        QString error;
        QSqlDatabase db = ADOHelper::database();
        if (!readPlain(
                db, conditions, plain, [](int, int) { return true; }, &error)) {
            ADOHelper::ShowErrorReport(u"GetQuery"_s, u"StatementError"_s, error);
            clear();
            return -1;
        }
        return applyPlain(std::move(plain));
    }
    const StatConditions::Filter filter = StatConditions::ReceiptFilter(conditions, u"m"_s);

    // Count, sum and chart from the per-day summary; the rows a page at a time from the index on
    // (ReceiptDate, ReceiptNO).
    QList<Day> days;
    qint64 count = 0;
    if (!readDaysFromSummary(conditions, days)) {
        clear();
        return -1;
    }
    for (const Day &d : std::as_const(days))
        count += d.receipts;

    double sum = 0;
    for (const Day &d : std::as_const(days))
        sum += d.total;
    StatChartData chart = chartOf(days, MaxChartDays, MaxChartWeeks);

    beginResetModel();
    {
        // A page after the one read last continues from its last row (an export reads them all
        // in order); any other page counts its way in from the start of the index.
        struct Cursor
        {
            int next = -1;          // the position after the last page read
            QVariant date, number;  // the order key of its last row
        };
        auto cursor = std::make_shared<Cursor>();
        const StatConditions::Filter f = filter;  // nothing but the date range and the lists
        const StatConditions::Filter lists = StatConditions::ListFilter(conditions, u"m"_s);
        const QString last =
            conditions.byDate ? StatConditions::DateRange(conditions.from, conditions.to).second : QString();
        m_rows.reset(int(count), [f, lists, last, cursor](int first, int n) {
            QString sql = u"select m.rowid, m.ReceiptDate, m.ReceiptNO from tb_ReceiptMain m"_s;
            QVariantList values;
            if (first == cursor->next && !cursor->date.isNull() && !cursor->number.isNull()) {
                // The last row read bounds the range from below, so the index is entered there.
                sql += last.isEmpty() ? u" where"_s : u" where m.ReceiptDate <= ? and"_s;
                if (!last.isEmpty())
                    values << last;
                sql += u" (m.ReceiptDate, m.ReceiptNO) > (?, ?) and "_s + StatConditions::NotVoid(u"m"_s);
                values << cursor->date << cursor->number;
                if (!lists.where.isEmpty()) {
                    sql += u" and "_s + lists.where;
                    values << lists.values;
                }
                sql += u" order by m.ReceiptDate asc, m.ReceiptNO asc limit ?"_s;
                values << n;
            } else {
                sql += f.where + u" order by m.ReceiptDate asc, m.ReceiptNO asc limit ? offset ?"_s;
                values << f.values << n << first;
            }
            QVector<qint64> page;
            QSqlQuery *q = nullptr;
            if (ADOHelper::selectPrepared(q, sql, values)) {
                while (q->next()) {
                    page.append(q->value(0).toLongLong());
                    cursor->date = q->value(1);
                    cursor->number = q->value(2);
                }
                q->finish();
            }
            cursor->next = page.isEmpty() ? -1 : first + int(page.size());
            return page;
        });
    }
    m_grandTotal = count > 0 ? sum : 0;
    m_chart = count > 0 ? std::move(chart) : StatChartData();
    endResetModel();
    return m_rows.size();
}

QString StatReceiptModel::receiptNO(int row) const
{
    return m_rows.value(row, ColReceiptNO).toString();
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
    if (role == GridExport::EmphasisRole)
        return isTotalsRow(index.row());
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
    const QVector<QVariant> *v = m_rows.row(index.row());
    if (!v)
        return {};
    const QVariant value = v->at(column);
    if (column == ColTotal)
        return role == Qt::DisplayRole ? QVariant(GlobalHelper::MoneyText(value.toDouble()))
                                       : QVariant(value.toDouble());
    return role == Qt::DisplayRole ? QVariant(value.toString()) : QVariant();
}
