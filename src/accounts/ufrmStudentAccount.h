#pragma once

#include "accounts/StudentAccount.h"
#include "printing/report/PreparedReport.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

// 学生账户: every receipt and refund of one student (number and name) with the totals paid,
// refunded and the net; printed as an A4 statement through the report engine (the template
// Report/学生对账单.fr3 of the Data folder, or the program's own copy when that file is missing)
// and exported to Excel.
class TfrmStudentAccount : public QDialog
{
    Q_OBJECT

public:
    TfrmStudentAccount(const QString &studentNO, const QString &studentName, QWidget *parent = nullptr);

    QLabel *lblStudent;
    QTableWidget *sgAccount;
    QLabel *lblTotals;
    QPushButton *btnPreview;
    QPushButton *btnExportExcel;
    QPushButton *btnClose;

    enum Column { ColIndex = 0, ColReceiptNO, ColDate, ColKind, ColTotal, ColPayType, ColNote, ColumnCount };

    const StudentAccount::Account &account() const { return m_account; }

    // The statement of an account prepared for printing, dated today; the template's problems
    // land in warnings. Empty (no pages) when the template cannot be read.
    static PreparedReport PrepareStatement(const StudentAccount::Account &account, const QDate &today,
                                           QStringList *warnings = nullptr);
    // The statement template: Data/Report/学生对账单.fr3, else the built-in one.
    static QString StatementTemplateFile();
    // Writes the account as an Excel workbook: the rows, then the totals; the reason on failure.
    static QString ExportAccount(const StudentAccount::Account &account, const QString &path);

    // The file the Excel export writes; asks the user unless a test sets it.
    std::function<QString(const QString &proposed)> chooseExportFile;

private:
    void load();
    void preview();
    void exportExcel();

    QString m_studentNO;
    QString m_studentName;
    StudentAccount::Account m_account;
};
