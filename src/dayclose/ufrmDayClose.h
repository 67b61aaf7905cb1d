#pragma once

#include "dayclose/DayClose.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QShowEvent;
class QTableWidget;
class ReportPreview;

// The daily close "日结": for one day (today when the window opens) and all operators or one,
// the receipts per payment method, cashier and operator with the totals, the refunds, void and
// late receipts listed apart; printed on A4 through the template "日结单", exported to Excel,
// and closed with "结账" (recorded with the figures and in the audit trail).
//
// Created once and shown non-modally; closing (close box or Esc) only hides it. Each showing
// starts on today with all operators.
class TfrmDayClose : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDayClose(QWidget *parent = nullptr);
    ~TfrmDayClose() override;

    // The day the window starts on; today unless a test sets another.
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    // Asks where to write the workbook; empty when cancelled. A save dialog unless a test answers.
    std::function<QString(const QString &proposedFileName)> chooseExportFile;

    QDateEdit *deDay;
    QComboBox *cbOperator;
    QPushButton *btnRefresh;
    QPushButton *btnPrint;
    QPushButton *btnExportExcel;
    QPushButton *btnCloseDay;
    QLabel *lblTotals;
    QLabel *lblClosed;
    QGroupBox *gbSummary;
    QTableWidget *sgSummary;
    QGroupBox *gbReceipts;
    QTableWidget *sgReceipts;

    const DayClose::Figures &figures() const { return m_figures; }
    // The operator chosen: '' for all.
    QString chosenOperator() const;

    // Reads the figures of the chosen day and operator again.
    void refresh();
    // The print preview of the figures shown, not yet shown.
    std::unique_ptr<ReportPreview> createPreview();
    // "导出Excel": asks for the file and writes it; true when written.
    bool exportExcel();
    // "结账": asks first, then records the close and shows the figures again; true when recorded.
    bool closeDay();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillOperators();
    void showFigures();

    DayClose::Figures m_figures;
    QString m_exportDir;
    bool m_filling = false;
};
