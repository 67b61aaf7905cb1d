#pragma once

#include "audit/AuditLogModel.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QDialog>
#include <QHash>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class StatWorker;

namespace AuditTrail {
struct CheckResult;
}

namespace Ui {
class TfrmAuditLog;
}

// 操作日志, for administrators: the audit trail listed newest first and filtered by date, user,
// action and receipt number; the list exported as an Excel workbook; 校验 walks the whole trail
// and every receipt (AuditTrail::Check) on a thread and connection of its own, with its progress
// and a 取消 button, and names (and selects) the first row that does not match, or says how many
// rows and receipts it checked.
//
// Created once and shown non-modally; closing only hides it. Each showing reads the list again.
class TfrmAuditLog : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAuditLog(QWidget *parent = nullptr);
    ~TfrmAuditLog() override;

    QCheckBox *chkDate;
    QDateEdit *deBegin;
    QDateEdit *deEnd;
    QComboBox *cbUser;
    QComboBox *cbAction;
    QLineEdit *edtReceiptNO;
    QPushButton *btnQuery;
    QPushButton *btnExportExcel;
    QPushButton *btnCheck;
    QProgressBar *pbCheck;
    QPushButton *btnCancelCheck;
    QTableView *sgLog;
    QLabel *lblMsg;

    AuditLogModel *model() const { return m_model; }

    // The day the dates start from and that names export files; today unless a test sets another.
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    // Asks where to export, proposing proposedFileName; empty when the operator cancels. By
    // default the save dialog; tests answer it themselves.
    std::function<QString(const QString &proposedFileName)> chooseExportFile;

    // The buttons' work.
    void btnQueryClick();
    void btnExportExcelClick();
    void btnCheckClick();  // starts the check; its answer comes into lblMsg when it ends
    void btnCancelCheckClick();
    bool isChecking() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    AuditLogModel::Filter filterFromControls() const;
    void showCount(int count);
    QString askSaveFile(const QString &proposedFileName);
    void showCheck(const AuditTrail::CheckResult &check);

    Ui::TfrmAuditLog *ui;
    AuditLogModel *m_model;
    QString m_exportDir;
    StatWorker *m_checkWorker;
};
