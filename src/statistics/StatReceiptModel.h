#pragma once

#include "db/HeadedTableModel.h"
#include "statistics/StatChartData.h"
#include "statistics/StatConditions.h"

#include "db/RowIdPages.h"
#include "statistics/StatWorker.h"

#include <QHash>
#include <QStringList>
#include <QVector>

// The result of the receipt statistics: every receipt header that meets the conditions, oldest
// first (by date, then number), one row each, followed by one totals row ("合计" with the sum of
// the totals) when at least one receipt matched.
//
// The model reads lazily, as the receipt history does: a row's columns are read, a page at a
// time, when a view or an export asks for them. The chart data (the sum of the totals per day,
// named "MM-dd" when all days fall in one year; when the receipts fall on more than MaxChartDays
// days, per week, named by its first and last day "MM-dd～MM-dd", or per month "yyyy-MM" when
// there are more than MaxChartWeeks weeks), the count and the sum are read with the run, so the
// chart and the grid always show the same selection.
//
// With no condition but the date range and the lists (payment method, staff), a run reads the
// per-day summary and the rows' ids a page at a time from the index on (ReceiptDate, ReceiptNO);
// with a receipt-number, student or course condition it reads the matching receipts once, in
// list order.
class StatReceiptModel : public HeadedTableModel
{
    Q_OBJECT

public:
    enum Column {
        ColIndex = 0,
        ColReceiptNO,
        ColReceiptDate,
        ColPayType,
        ColAccountant,
        ColRecheck,
        ColCashier,
        ColTotal,
        ColRemark,
        ColumnCount
    };
    static constexpr int MaxChartDays = 62;
    static constexpr int MaxChartWeeks = 26;

    explicit StatReceiptModel(QObject *parent = nullptr);

    // Runs the statistics; returns the number of receipts, or -1 when the database could not be
    // read (reported by the database layer; the model is then empty).
    int run(const StatConditions::Conditions &conditions);
    void clear();

    // A run the summaries cannot answer (StatConditions::SummariesAnswer is false) reads the
    // receipts themselves, a month at a time (StatPieces), into a Plain result; it may do so on
    // another thread through its own connection (StatWorker) and be shown here with applyPlain.
    struct DayTotal
    {
        QString label;  // the first ten characters of ReceiptDate
        qint64 receipts = 0;
        double total = 0;
    };
    struct Plain
    {
        QVector<qint64> ids;   // in list order
        QList<DayTotal> days;  // by label
    };
    // False when db could not be read (*error says why) or step stopped the run (error empty).
    static bool readPlain(QSqlDatabase &db, const StatConditions::Conditions &conditions, Plain &out,
                          const StatWorker::Step &step, QString *error);
    // Shows a plain result; returns the number of receipts.
    int applyPlain(Plain plain);

    int receiptCount() const { return m_rows.size(); }
    double grandTotal() const { return m_grandTotal; }
    bool isTotalsRow(int row) const { return !m_rows.isEmpty() && row == m_rows.size(); }
    // The receipt number of a row; empty for the totals row and outside the list.
    QString receiptNO(int row) const;
    const StatChartData &chartData() const { return m_chart; }

    static QStringList defaultHeaders();
    static QString totalsCaption();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    RowIdPages m_rows;
    double m_grandTotal = 0;
    StatChartData m_chart;
};
