#pragma once

#include "statistics/StatForm.h"
#include "statistics/StatReceiptModel.h"

#include <memory>

class QChartView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QSplitter;
class QTableView;
class QTableWidget;
class QToolButton;

namespace Ui {
class TfrmStatReceipt;
}

// The receipt statistics "收据统计": the receipts that meet the conditions in the master grid
// (oldest first, with a totals row), the course lines of the receipt under the cursor in the
// detail grid, the sum of the totals per day (or month) in the chart modes, and exports of the
// master grid.
class TfrmStatReceipt : public TfrmStatBase
{
    Q_OBJECT

public:
    explicit TfrmStatReceipt(QWidget *parent = nullptr);
    ~TfrmStatReceipt() override;

    QGroupBox *gbResult;
    QGroupBox *gbMain;
    QTableView *sgMain;
    QChartView *dbcht1;
    QSplitter *spltr2;
    QGroupBox *grpDetail;
    QTableWidget *sgDetail;

    StatReceiptModel *model() const { return m_model; }

    static constexpr int RowHeight = 30;

protected:
    bool runStatistics(const StatConditions::Conditions &conditions) override;
    StatChartData chartData() const override;
    void clearStatistics() override;
    StatWorker::Work backgroundWork(const StatConditions::Conditions &conditions) override;
    void applyBackgroundResult() override;

private:
    void sgMainClick(const QModelIndex &index);
    void showLines(const QString &receiptNO);
    void clearLines();

    Ui::TfrmStatReceipt *ui;
    std::shared_ptr<StatReceiptModel::Plain> m_pending;  // what the run off the user-interface thread reads
    StatReceiptModel *m_model;
};
