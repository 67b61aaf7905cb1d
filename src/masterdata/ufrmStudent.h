#pragma once

#include "masterdata/StudentHelper.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AutoHideMessage;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QShowEvent;
class QTableView;
class QTimer;
class QToolButton;
class StudentForm;
class StudentListModel;

namespace Ui {
class TfrmStudent;
}

// The student register: the fields of one student, 增加 / 修改 / 删除 / 清空, the list of every
// student (read page by page, so a register of tens of thousands stays quick), narrowed as the
// operator types into the search box (number, name or phone), and its export to an Excel
// workbook (the students listed).
//
// The window is created once and shown non-modally; closing (close box or Esc) only hides it.
// Every showing refills the six combo boxes (the 30 newest names of their lists) and the list;
// typed fields, the selected student and the button states survive closing.
class TfrmStudent : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmStudent(QWidget *parent = nullptr);
    ~TfrmStudent() override;

    QGroupBox *grpCtrl;
    QLineEdit *edtStudentNO;
    QLineEdit *edtStudentName;
    QLineEdit *edtStudentPhone;
    QLineEdit *edtFatherPhone;
    QLineEdit *edtMotherPhone;
    QLineEdit *edtWeixin;
    QLineEdit *edtQQ;
    QLineEdit *edtEmail;
    QLineEdit *edtIDcard;
    QLineEdit *edtAddress;
    QComboBox *cbbSchool;
    QComboBox *cbbGrade;
    QComboBox *cbbMajor;
    QComboBox *cbbTeacher;
    QComboBox *cbbClasstime;
    QComboBox *cbbClassroom;
    QLineEdit *edtTuition;
    QLabel *lblTuition;
    QToolButton *imgRefreshSchool;
    QToolButton *imgRefreshGrade;
    QToolButton *imgRefreshMajor;
    QToolButton *imgRefreshTeacher;
    QToolButton *imgRefreshClasstime;
    QToolButton *imgRefreshClassroom;
    QLabel *lblMsg;
    QPushButton *btnAdd;
    QPushButton *btnUpdate;
    QPushButton *btnDelete;
    QPushButton *btnClean;
    QPushButton *btnRefreshStudent;
    QPushButton *btnExportExcel;
    QPushButton *btnImport;   // 导入: a school's list from .xlsx or .csv, through a preview
    QPushButton *btnAccount;  // 学生账户 of the student chosen in the list
    QGroupBox *grpList;
    QLineEdit *edtSearch;
    QTableView *sgList;
    AutoHideMessage *tmrAutoHideMsg;
    // Restarted by every change of the search box; when it runs out, the list shows what the
    // search finds. Enter in the box searches at once.
    QTimer *tmrSearch;
    static constexpr int SearchDelayMs = 300;

    StudentListModel *listModel() const { return m_model; }

    // The ID of the student last clicked in the list; empty until the first click.
    QString selectionId() const { return m_selectionId; }

    // The day that names the export file; today unless a test sets another.
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    // Asks where to export, proposing proposedFileName; empty when the operator cancels.
    // By default the save dialog; tests answer it themselves.
    std::function<QString(const QString &proposedFileName)> chooseExportFile;
    // Asks which file to import; empty when the operator cancels. Tests answer it themselves.
    std::function<QString()> chooseImportFile;

    static constexpr int RowHeight = 30;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void btnAddClick();
    void btnUpdateClick();
    void btnDeleteClick();
    void btnCleanClick();
    void btnRefreshStudentClick();
    void btnExportExcelClick();
    void btnImportClick();
    void sgListClick(const QModelIndex &index);
    void edtSearchChange();
    bool eventFilter(QObject *watched, QEvent *event) override;

    void FillList();
    // The fields as they are stored; nullopt, after telling the operator, when the tuition is not
    // a number.
    std::optional<StudentHelper::StudentRecord> ReadFields();
    void ClearFields();
    void ShowMsg(const QString &text);
    QString askSaveFile(const QString &proposedFileName);

    struct LookupCombo
    {
        QComboBox *combo;
        QToolButton *refresh;
        QString table;
    };
    QList<LookupCombo> lookupCombos() const;
    // The student's text fields in field order.
    StudentForm studentForm() const;

    Ui::TfrmStudent *ui;
    StudentListModel *m_model;
    QString m_selectionId;
    QString m_exportDir;
};
