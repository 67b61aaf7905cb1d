#pragma once

#include "db/HeadedTableModel.h"
#include "statistics/StatChartData.h"
#include "statistics/StatConditions.h"
#include "statistics/StatWorker.h"

#include <QList>
#include <QStringList>

// The result of the sales statistics: the course lines of the receipts that meet the conditions,
// summed per course, unit and unit price (one row each: the quantity sold and the amount taken),
// largest amount first, then by course, unit and price; followed by one totals row ("合计" with
// the sum of the amounts) when any line matched. Quantities of different units are not added up.
//
// The grouped result has one row per distinct course, unit and price, however many receipts there
// are, so it is held in memory. With no condition but the date range it is summed from the
// per-month summary (the months inside the range) and the lines of the days of a month the range
// cuts; with any other condition from the lines of the receipts that meet it. Amounts equal to
// the cent are ordered by course, unit and price.
class StatSaleModel : public HeadedTableModel
{
    Q_OBJECT

public:
    enum Column { ColIndex = 0, ColMajor, ColProductUnit, ColNum, ColPrice, ColSubTotal, ColumnCount };
    // The chart shows the largest courses and gathers the rest into one "其他" category.
    static constexpr int MaxChartCourses = StatChartCategories::MaxShown;

    struct Row
    {
        QString major;
        QString productUnit;
        double price = 0;
        double num = 0;
        double subTotal = 0;
    };

    explicit StatSaleModel(QObject *parent = nullptr);

    // Runs the statistics; returns the number of result rows (without the totals row), or -1 when
    // the database could not be read (reported by the database layer; the model is then empty).
    int run(const StatConditions::Conditions &conditions);
    void clear();

    // A run the summaries cannot answer (StatConditions::SummariesAnswer is false) reads the
    // lines themselves, a month of receipts at a time (StatPieces), summing each month into a
    // temporary table of db and the months at the end; it may do so on another thread through
    // its own connection (StatWorker) and be shown here with applyRows. False when db could not
    // be read (*error says why) or step stopped the run (error empty).
    static bool readPlain(QSqlDatabase &db, const StatConditions::Conditions &conditions, QList<Row> &out,
                          const StatWorker::Step &step, QString *error);
    // True when the per-month summary answers the conditions (nothing but a date range restricts
    // them, StatConditions::SummariesAnswer); otherwise a run reads the lines (readPlain).
    static bool answeredBySummary(const StatConditions::Conditions &conditions);
    // Shows a result; returns its number of rows.
    int applyRows(QList<Row> rows);

    const QList<Row> &rows() const { return m_rows; }
    double grandTotal() const { return m_grandTotal; }
    bool isTotalsRow(int row) const { return !m_rows.isEmpty() && row == m_rows.size(); }
    // Amount per course (all units and prices together), largest first, the courses beyond
    // MaxChartCourses summed as "其他".
    StatChartData chartData() const;

    static QStringList defaultHeaders();
    static QString totalsCaption();
    static QString otherCaption();
    // A quantity as shown: up to four decimals, no trailing zeros (3, 1.5).
    static QString QuantityText(double value);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<Row> m_rows;
    double m_grandTotal = 0;
};
