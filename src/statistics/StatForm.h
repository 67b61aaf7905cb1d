#pragma once

#include "exports/GridExport.h"
#include "statistics/StatChartData.h"
#include "statistics/StatConditions.h"
#include "statistics/StatWorker.h"

#include <QDate>
#include <QDialog>
#include <QSize>
#include <QString>

#include <functional>

class QChartView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QHideEvent;
class QShowEvent;
class QTableView;
class TStatConditionPanel;

// What the two statistics windows share: the condition panel's wiring, the run behind "统计",
// the switch between the figures grid and the chart, the exports of the grid (the Word document
// and the HTML page with the chart above the table) and the chart saved as a picture from its
// context menu.
//
// A run the summaries answer is shown at once. Any other (a receipt-number, student or course
// condition; in 销量统计 also a list condition; every run on a server) reads on a thread of its own (StatWorker): the
// result is emptied, a bar above it shows "正在统计…" with the progress and a "取消" button, and "统计" waits until the
// run ends; the rest of the window stays usable. Cancelling, or hiding the window, stops the run and leaves the result
// empty.
//
// A window is created once and shown non-modally; closing (close box or Esc) only hides it. Each
// showing resets the panel (remembered ticks and display mode, this month's dates, fresh lists);
// the result grid keeps its rows while the window is hidden.
class TfrmStatBase : public QDialog
{
    Q_OBJECT

public:
    ~TfrmStatBase() override;

    // The day the dates start from and that names export files; today unless a test sets another.
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    // Asks where to export, proposing proposedFileName in format; empty when the operator
    // cancels. By default the save dialog; tests answer it themselves.
    std::function<QString(const QString &proposedFileName, GridExport::Format format)> chooseExportFile;
    // Asks where to save the chart as a PNG picture, proposing proposedFileName; empty when the
    // operator cancels. By default the save dialog; tests answer it themselves.
    std::function<QString(const QString &proposedFileName)> chooseChartFile;

    // The size of the chart picture in the Word and HTML exports.
    static constexpr QSize ExportChartSize{960, 440};

    TStatConditionPanel *conditionPanel() const { return m_panel; }
    // The run off the user-interface thread, its bar and its button "取消".
    StatWorker *statWorker() const { return m_worker; }
    QWidget *statProgress() const { return m_progress; }
    QPushButton *btnCancelStat = nullptr;

    // The condition panel's controls, by their design names (set by setUpStat).
    TStatConditionPanel *gbCondition = nullptr;
    QCheckBox *chkReceiptDate = nullptr;
    QDateEdit *deBegein = nullptr;
    QDateEdit *deEnd = nullptr;
    QCheckBox *chkReceiptNO = nullptr;
    QLineEdit *edtReceiptNO = nullptr;
    QCheckBox *chkPayType = nullptr;
    QComboBox *cbPayType = nullptr;
    QCheckBox *chkAccountant = nullptr;
    QComboBox *cbAccountant = nullptr;
    QCheckBox *chkRecheck = nullptr;
    QComboBox *cbRecheck = nullptr;
    QCheckBox *chkCashier = nullptr;
    QComboBox *cbCashier = nullptr;
    QComboBox *cbShowStyle = nullptr;
    QPushButton *btnStat = nullptr;
    QPushButton *btnExportExcel = nullptr;
    QPushButton *btnExportDoc = nullptr;
    QPushButton *btnExportHtml = nullptr;

protected:
    explicit TfrmStatBase(QWidget *parent);

    // Called once by the window's constructor after its controls exist. grid shows the result
    // model and is what the exports write; chart stands over the same place; saveDialogName is
    // the object name of the save dialog.
    void setUpStat(TStatConditionPanel *panel, QTableView *grid, QChartView *chart, const QString &saveDialogName);

    // Runs the statistics into the grid's model for the conditions (already checked); false when
    // it could not be read.
    virtual bool runStatistics(const StatConditions::Conditions &conditions) = 0;
    // What the chart modes plot for the current result.
    virtual StatChartData chartData() const = 0;
    // Empties the result (a run refused for its conditions leaves no figures of other conditions).
    virtual void clearStatistics() = 0;
    // The reading of a run the summaries cannot answer, for another thread: it keeps what it read
    // for applyBackgroundResult, which shows it once the run has ended well.
    virtual StatWorker::Work backgroundWork(const StatConditions::Conditions &conditions) = 0;
    // True when the summaries answer the conditions, so the run is shown at once.
    virtual bool answersAtOnce(const StatConditions::Conditions &conditions) const
    {
        return StatConditions::SummariesAnswer(conditions);
    }
    virtual void applyBackgroundResult() = 0;
    // After each showing has reset the panel.
    virtual void FormShow();

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    void btnStatClick();
    void cbShowStyleChange(int style);
    void btnExportExcelClick();
    void btnExportDocClick();
    void btnExportHtmlClick();
    // The chart's menu item "保存图片…": the chart as shown, as a PNG file.
    void saveChartClick();

private:
    void startBackground(const StatConditions::Conditions &conditions);
    void backgroundFinished(bool ok, bool cancelled, const QString &error);
    void exportGrid(GridExport::Format format);
    GridExport::Picture exportChart() const;
    void refreshChart();
    QString askSaveFile(const QString &proposedFileName, GridExport::Format format);
    QString askChartFile(const QString &proposedFileName);

    TStatConditionPanel *m_panel = nullptr;
    QTableView *m_grid = nullptr;
    QChartView *m_chart = nullptr;
    QString m_saveDialogName;
    QString m_exportDir;
    StatWorker *m_worker = nullptr;
    QWidget *m_progress = nullptr;
    QProgressBar *m_progressBar = nullptr;
};
