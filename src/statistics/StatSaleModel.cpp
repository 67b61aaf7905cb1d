/*
 * Computes the sales statistics: the quantity and amount sold per course, unit and price, as grid
 * rows followed by one totals row, plus per-course chart data. A run that is a plain date range
 * the summaries answer is one statement over the per-month summary (summaryStatement); any other
 * run goes through readPlain, which sums each month of receipts into a temporary table and groups
 * those sums. readPlain only takes a connection and a step callback, so it can run on another
 * thread, with applyRows showing its rows afterwards. run does the same work on the program's own
 * connection, reporting failures and leaving the model empty.
 */
#include "statistics/StatSaleModel.h"

#include "db/ADOHelper.h"
#include "db/QueryRun.h"
#include "exports/GridExport.h"
#include "money/GlobalHelper.h"
#include "text/LanguageText.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

StatSaleModel::StatSaleModel(QObject *parent)
    : HeadedTableModel(defaultHeaders(), parent)
{}

QStringList StatSaleModel::defaultHeaders()
{
    return {u"序号"_s, u"上课内容"_s, u"单位"_s, u"数量"_s, u"单价"_s, u"金额"_s};
}

QString StatSaleModel::totalsCaption()
{
    return Tr(u"合计"_s);
}

QString StatSaleModel::otherCaption()
{
    return StatChartCategories::OtherCaption();
}

// Rounds to four decimals and drops trailing zeros and a bare point: 2.50004 gives "2.5000", then
// "2.5"; 3.0 gives "3". A tiny negative such as -0.00001 rounds to "-0", which is shown as "0".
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

namespace {

// The grouped result, largest amount first (as shown, in cents), then by course, unit and price.
// On a server (citext columns) null values are put first as SQLite puts them; on SQLite texts are
// compared without regard to case as the columns are. server tells the engine, so that a worker
// thread's statement needs nothing of the program's own connection.
QString resultOrder(const QString &major, const QString &unit, const QString &price, const QString &amount, bool server)
{
    // These two suffixes make both engines order rows the same way: nulls first, and texts
    // compared without regard to case.
    const QString nulls = server ? u" NULLS FIRST"_s : QString();
    const QString caseBlind = server ? QString() : u" collate nocase"_s;
    // Rounding the amount to cents first means rows that show the same amount compare as equal.
    // The order then falls to course, unit and price instead of to float noise.
    return u" order by round(%1, 2) desc, "_s.arg(amount) + major + caseBlind + nulls + u", "_s + unit + caseBlind
           + nulls + u", "_s + price + nulls;
}

// A line's quantity as sold: a line at a negative price gives money back (a refund), so its
// quantity counts against the sales of its course at the positive price.
QString signedQuantity(const QString &num, const QString &price)
{
    // For example, Num 2 at Price -50 counts as -2. Grouping on abs(Price) then nets it against
    // the sales of that course at 50.
    return u"(case when %2 < 0 then -(%1) else %1 end)"_s.arg(num, price);
}

// The lines of the receipts dated in a stretch of whole days (and on the lists, lists: terms on
// "m"), as rows of the summary's shape.
QString linesOfDays(const QString &lists)
{
    // Nulls records which columns were null (1 Major, 2 ProductUnit, 4 Price), so that the
    // coalesced values can be turned back into nulls later. It also keeps an empty text apart from
    // a null one. The two date placeholders come first, before the list values.
    return u"select coalesce(d.Major, '') as Major, coalesce(d.ProductUnit, '') as ProductUnit,"
           " coalesce(d.Price, 0) as Price, (d.Major is null) + 2 * (d.ProductUnit is null) + 4 * (d.Price is null) as "
           "Nulls,"
           " d.Num as Num, d.SubTotal as SubTotal"
           " from tb_ReceiptMain m cross join tb_ReceiptDetail d on d.ReceiptNO = m.ReceiptNO"
           " where m.ReceiptDate between ? and ? and "_s
           + StatConditions::NotVoid(u"m"_s) + (lists.isEmpty() ? QString() : u" and "_s + lists);
}

// The statement over the per-month summary for the conditions (nothing but a date range): the
// months inside the range from the summary, the days of a month cut by the range from the lines.
std::pair<QString, QVariantList> summaryStatement(const StatConditions::Conditions &c)
{
    QStringList parts;
    QVariantList values;
    const StatConditions::Filter lists = StatConditions::ListFilter(c);
    const StatConditions::Filter receiptLists = StatConditions::ListFilter(c, u"m"_s);
    const QString months =
        u"select Major, ProductUnit, Price, Nulls, Num, SubTotal from tb_StatSaleMonth where Lines > 0"_s
        + (lists.where.isEmpty() ? QString() : u" and "_s + lists.where);
    if (!c.byDate) {
        parts << months;
        values << lists.values;
    } else {
        // Example: 2024-03-15 to 2024-06-10 gives firstWhole 2024-04-01 and afterWhole 2024-06-01.
        // April and May come from the summary, while 03-15..03-31 and 06-01..06-10 come from the
        // lines. For 2024-03-05 to 2024-03-20, firstWhole (04-01) is not before afterWhole
        // (03-01), so the whole range is read from the lines.
        const QDate firstWhole = c.from.day() == 1 ? c.from : QDate(c.from.year(), c.from.month(), 1).addMonths(1);
        const QDate afterWhole =
            c.to.day() == c.to.daysInMonth() ? c.to.addDays(1) : QDate(c.to.year(), c.to.month(), 1);
        auto days = [&](const QDate &a, const QDate &b) {
            const auto [from, to] = StatConditions::DateRange(a, b);
            parts << linesOfDays(receiptLists.where);
            // The values are appended in the same order as the parts, so each part's placeholders
            // match its values.
            values << from << to << receiptLists.values;
        };
        if (firstWhole < afterWhole) {
            // The list values are bound before the month bounds because the list terms come before
            // "Month between" in the statement.
            parts << months + u" and Month between ? and ?"_s;
            values << lists.values << firstWhole.toString(u"yyyy-MM"_s)
                   << afterWhole.addDays(-1).toString(u"yyyy-MM"_s);
            if (c.from < firstWhole)
                days(c.from, firstWhole.addDays(-1));
            if (afterWhole <= c.to)
                days(afterWhole, c.to);
        } else {
            days(c.from, c.to);
        }
    }
    const QString major = u"case when Nulls & 1 then null else Major end"_s;
    const QString unit = u"case when Nulls & 2 then null else ProductUnit end"_s;
    // The price restored here is abs(Price). This matches the grouping on abs(Price), so refunds
    // and sales at the same price share one row.
    const QString price = u"case when Nulls & 4 then null else abs(Price) end"_s;
    const QString sql = u"select %1, %2, %3, total(%4), total(SubTotal) from ("_s.arg(
                            major, unit, price, signedQuantity(u"Num"_s, u"Price"_s))
                        + parts.join(u" union all "_s) + u")"_s
                        + u" group by Major collate nocase, ProductUnit collate nocase, abs(Price), Nulls"_s
                        + resultOrder(major, unit, price, u"total(SubTotal)"_s, false);
    return {sql, values};
}

}  // namespace

namespace {

// Runs sql with values on db; false with *error set when it fails.
bool exec(QSqlQuery &q, const QString &sql, const QVariantList &values, QString *error)
{
    // A forward-only query does not keep the rows it has already passed.
    q.setForwardOnly(true);
    return QueryRun::Exec(q, sql, values, error);
}

StatSaleModel::Row rowOf(const QSqlQuery &q)
{
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble(),
            q.value(4).toDouble()};
}

}  // namespace

bool StatSaleModel::readPlain(QSqlDatabase &db, const StatConditions::Conditions &conditions, QList<Row> &out,
                              const StatWorker::Step &step, QString *error)
{
    // The engine is taken from this connection's own driver, so nothing from the main connection
    // is used on a worker thread.
    const bool server = db.driverName() == QLatin1String("QPSQL");
    const QList<StatPieces::Piece> pieces = StatPieces::ByMonth(db, conditions, error);
    if (pieces.isEmpty())
        return false;
    // The sums of each month, grouped as the lines' own columns compare (without regard to case).
    QSqlQuery q(db);
    // The temp table belongs to this connection. It is created on first use and emptied before
    // each run, so rows left by a run that stopped early are not counted.
    if (!exec(q,
              server ? u"create temp table if not exists stat_sale_part (Major citext, ProductUnit citext,"
                       " Price numeric(15,2), Num double precision, SubTotal numeric(15,2))"_s
                     : u"create temp table if not exists stat_sale_part (Major text collate nocase,"
                       " ProductUnit text collate nocase, Price real, Num real, SubTotal real)"_s,
              {}, error)
        || !exec(q, u"delete from stat_sale_part"_s, {}, error))
        return false;
    // Each piece's statement binds the filter's values first, then the piece's values, matching
    // the order of their terms in the where clause.
    const StatConditions::Filter filter = StatConditions::ReceiptFilter(conditions, u"m"_s, u"d"_s);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString sql =
            u"insert into stat_sale_part select d.Major, d.ProductUnit, abs(d.Price), coalesce(sum(%1), 0),"
            " coalesce(sum(d.SubTotal), 0) from tb_ReceiptMain m "_s.arg(signedQuantity(u"d.Num"_s, u"d.Price"_s))
            + (server ? u"join"_s : u"cross join"_s) + u" tb_ReceiptDetail d on d.ReceiptNO = m.ReceiptNO"_s
            + filter.where + u" and "_s + pieces.at(i).where + u" group by d.Major, d.ProductUnit, abs(d.Price)"_s;
        if (!exec(q, sql, filter.values + pieces.at(i).values, error))
            return false;
        // A step that returns false stops the run with no rows and error left untouched. The temp
        // table keeps its partial sums until the next run empties it.
        if (!step(int(i + 1), int(pieces.size())))
            return false;
    }
    // The per-month rows are grouped once more, because the same course, unit and price can appear
    // in several months.
    if (!exec(q,
              u"select Major, ProductUnit, Price, coalesce(sum(Num), 0), coalesce(sum(SubTotal), 0)"
              " from stat_sale_part group by Major, ProductUnit, Price"_s
                  + resultOrder(u"Major"_s, u"ProductUnit"_s, u"Price"_s, u"coalesce(sum(SubTotal), 0)"_s, server),
              {}, error))
        return false;
    out.clear();
    while (q.next())
        out.append(rowOf(q));
    // The select is finished before the delete so that the table is no longer being read.
    q.finish();
    return exec(q, u"delete from stat_sale_part"_s, {}, error);
}

bool StatSaleModel::answeredBySummary(const StatConditions::Conditions &conditions)
{
    // Only a run on nothing but a date range, which the summaries can answer, uses the summary
    // statement. Any other condition reads the lines.
    return StatConditions::DateOnly(conditions) && StatConditions::SummariesAnswer(conditions);
}

int StatSaleModel::applyRows(QList<Row> rows)
{
    double sum = 0;
    for (const Row &r : std::as_const(rows))
        sum += r.subTotal;
    beginResetModel();
    m_rows = std::move(rows);
    // The total is the sum of the rows' amounts, so the totals row always agrees with the grid.
    m_grandTotal = sum;
    endResetModel();
    return int(m_rows.size());
}

int StatSaleModel::run(const StatConditions::Conditions &conditions)
{
    QList<Row> rows;
    if (!answeredBySummary(conditions)) {
        // the lines themselves, a month of receipts at a time
        QString error;
        QSqlDatabase db = ADOHelper::database();
        if (!readPlain(
                db, conditions, rows, [](int, int) { return true; }, &error)) {
            ADOHelper::ShowErrorReport(u"GetQuery"_s, u"StatementError"_s, error);
            clear();
            return -1;
        }
        return applyRows(std::move(rows));
    }
    const auto [sql, values] = summaryStatement(conditions);
    QSqlQuery q;
    ADOHelper::GetQuery(q, sql, values);
    if (!q.isActive()) {
        clear();
        return -1;
    }
    while (q.next())
        rows.append(rowOf(q));
    return applyRows(std::move(rows));
}

StatChartData StatSaleModel::chartData() const
{
    // Courses are told apart as the database compares them: without regard to case.
    StatChartData perCourse;
    QHash<QString, qsizetype> position;
    // The first spelling of a course names its bar. For example, "Piano" followed by "piano" gives
    // one bar labelled "Piano" with both amounts.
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
    // A stable sort keeps courses with equal sums in result order. KeepLargest then keeps at most
    // MaxChartCourses of them.
    std::stable_sort(perCourse.begin(), perCourse.end(),
                     [](const StatChartPoint &a, const StatChartPoint &b) { return a.value > b.value; });
    return StatChartCategories::KeepLargest(perCourse, MaxChartCourses);
}

int StatSaleModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || m_rows.isEmpty())
        return 0;
    // The extra row is the totals row. An empty result shows no rows at all, not even a totals
    // row.
    return int(m_rows.size()) + 1;
}

int StatSaleModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StatSaleModel::data(const QModelIndex &index, int role) const
{
    // Row m_rows.size() is the totals row; any row after it has no data.
    if (!index.isValid() || index.row() > m_rows.size())
        return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return int((column == ColPrice || column == ColSubTotal ? Qt::AlignRight : Qt::AlignHCenter)
                   | Qt::AlignVCenter);
    if (role == GridExport::EmphasisRole)
        return isTotalsRow(index.row());
    const bool display = role == Qt::DisplayRole;
    // NumberRole gives the raw number that an export writes, and an empty value for text columns.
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
    case ColIndex: return display ? QVariant(QString::number(index.row() + 1)) : QVariant(index.row() + 1);
    case ColMajor: return display ? QVariant(r.major) : QVariant();
    case ColProductUnit: return display ? QVariant(r.productUnit) : QVariant();
    case ColNum: return display ? QVariant(QuantityText(r.num)) : QVariant(r.num);
    case ColPrice: return display ? QVariant(GlobalHelper::MoneyText(r.price)) : QVariant(r.price);
    case ColSubTotal: return display ? QVariant(GlobalHelper::MoneyText(r.subTotal)) : QVariant(r.subTotal);
    default: return {};
    }
}
