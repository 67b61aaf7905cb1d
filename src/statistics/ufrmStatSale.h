#pragma once

#include "statistics/StatForm.h"
#include "statistics/StatSaleModel.h"

#include <memory>

class QChartView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace Ui {
class TfrmStatSale;
}

// The sales statistics "销量统计": what was sold under the conditions, summed per course, unit
// and unit price (largest amount first, with a totals row); the amount per course in the chart
// modes; exports of the grid. Clicking a row does nothing.
class TfrmStatSale : public TfrmStatBase
{
    Q_OBJECT

public:
    explicit TfrmStatSale(QWidget *parent = nullptr);
    ~TfrmStatSale() override;

    QGroupBox *gbResult;
    QTableView *sg1;
    QChartView *dbcht1;

    StatSaleModel *model() const { return m_model; }

    static constexpr int RowHeight = 30;

protected:
    bool runStatistics(const StatConditions::Conditions &conditions) override;
    StatChartData chartData() const override;
    void clearStatistics() override;
    StatWorker::Work backgroundWork(const StatConditions::Conditions &conditions) override;
    void applyBackgroundResult() override;
    bool answersAtOnce(const StatConditions::Conditions &conditions) const override
    {
        return StatSaleModel::answeredBySummary(conditions);
    }

private:
    Ui::TfrmStatSale *ui;
    std::shared_ptr<QList<StatSaleModel::Row>> m_pending;  // what the run off the user-interface thread reads
    StatSaleModel *m_model;
};
