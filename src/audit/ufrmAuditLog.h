#pragma once

#include "db/HeadedTableModel.h"
#include "db/RowIdPages.h"
#include "exports/GridExport.h"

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
class QPushButton;
class QTableView;

namespace Ui {
class TfrmAuditLog;
}

// The rows of tb_AuditLog a filter lets through, newest first, read lazily: a reload counts them;
// a page's rows are read when a view shows one of them.
class AuditLogModel : public HeadedTableModel
{
    Q_OBJECT

public:
    enum Column { ColID = 0, ColTime, ColUser, ColAction, ColReceiptNO, ColDetail, ColumnCount };

    // Each condition applies when it is not empty; from and to are whole days.
    struct Filter
    {
        QDate from;
        QDate to;
        QString userName;
        QString action;     // as stored ("保存")
        QString receiptNO;  // the whole number
    };

    explicit AuditLogModel(QObject *parent = nullptr);

    void setFilter(const Filter &filter) { m_filter = filter; }
    const Filter &filter() const { return m_filter; }
    // Reads the list again; returns the number of rows listed.
    int reload();
    // Lists nothing (until the next reload).
    void clear();
    // The position of the row with this ID in the list; -1 when the filter leaves it out.
    int rowOf(qint64 id) const;
    qint64 idAt(int row) const;

    static QStringList columnHeadings();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    // The where clause of the filter (empty, or starting with " where") and its values.
    QString whereClause(QVariantList *values) const;
    QVector<qint64> idsAt(int first, int count) const;

    Filter m_filter;
    RowIdPages m_rows;
    int m_count = 0;                        // rows listed at the last reload
    mutable QHash<int, qint64> m_pageEnds;  // position after a page read -> that page's last ID
};

// 操作日志, for administrators: the audit trail listed newest first and filtered by date, user,
// action and receipt number; the list exported as an Excel workbook; 校验 walks the whole chain
// and names (and selects) the first row that does not match, or says how many rows it checked.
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
    void btnCheckClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    AuditLogModel::Filter filterFromControls() const;
    void showCount(int count);
    QString askSaveFile(const QString &proposedFileName);

    Ui::TfrmAuditLog *ui;
    AuditLogModel *m_model;
    QString m_exportDir;
};
