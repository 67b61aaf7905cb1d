#pragma once

#include "domain/Receipt.h"
#include "money/GlobalHelper.h"
#include "receipts/CoursePopup.h"
#include "receipts/LineGrid.h"
#include "widgets/StudentForm.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimeEdit;
class QTimer;
class QToolButton;

namespace Ui {
class ReceiptEditPage;
}

// The receipt editor, the first page of the main window: the student, course and payment fields,
// the receipt number, date and time, and up to 30 course lines with a course search popup.
// Amounts and the capital text follow every change of a line. The page reads and writes the
// form; storing belongs to the ReceiptController, which listens to the button signals.
class ReceiptEditPage : public QWidget
{
    Q_OBJECT

public:
    explicit ReceiptEditPage(QWidget *parent = nullptr);
    ~ReceiptEditPage() override;

    // Student section
    QLineEdit *edtStudentNO;
    QComboBox *cbbStudentName;
    QLineEdit *edtStudentPhone;
    QLineEdit *edtFatherPhone;
    QLineEdit *edtMotherPhone;
    QLineEdit *edtWeixin;
    QLineEdit *edtQQ;
    QLineEdit *edtEmail;
    QLineEdit *edtIDCard;
    QLineEdit *edtAddress;
    QComboBox *cbbSchool;
    QComboBox *cbbGrade;
    QComboBox *cbbMajor;
    QComboBox *cbbTeacher;
    QComboBox *cbbClasstime;
    QComboBox *cbbClassroom;
    QLineEdit *edtTuition;
    // Receipt section
    QLineEdit *edtReceiptNO;
    QDateEdit *edtReceiptDate;
    QTimeEdit *stmpckrReceiptTime;
    QCheckBox *chkUpdateCurTime;
    QComboBox *cbbPayType;
    QComboBox *cbbAccountant;
    QComboBox *cbbRecheck;
    QComboBox *cbbCashier;
    QComboBox *cbbRemarkMain;
    QLineEdit *edtTotalMoneyBig;
    QLineEdit *edtTotalMoney;
    QPushButton *btnOnlyAdd;
    QPushButton *btnAddPrint;
    QPushButton *btnEdit;
    QPushButton *btnClean;
    LineGridTable *sgAdd;
    CoursePopup *sgSelect;
    QTimer *tmrCurTime;

    // The lookup table behind each combo box with a refresh icon.
    struct LookupCombo
    {
        QComboBox *combo;
        QString table;
    };
    QList<LookupCombo> lookupCombos() const { return m_lookupCombos; }

    // Fills every combo box from its table (student names last-30 by ID, lookups by name).
    void BindCombos();
    // Fills the combo box bound to table again (after a lookup list changed).
    void RefreshLookupCombo(const QString &table);
    // Proposes the next receipt number; a numbering problem is shown in the number field's hint.
    void ProposeReceiptNO();
    // True when the number field holds the number the program proposed (not one typed by hand, nor
    // a receipt loaded for editing): another desk may have taken it since.
    bool HoldsProposedNO() const;
    // Proposes the number again when the field holds the proposed one, so that it follows what
    // other desks stored meanwhile; a number typed by hand stays.
    void RefreshProposedNO();
    void SetCurrentDateTime();

    void LoadStudentByName();
    void SearchCourses(const QString &text);
    void FillLineFromPopup();
    void ClearStudentSection();
    void ClearLines();
    void Clear();
    // Puts the focus into 学生姓名, its text selected: where a new receipt starts.
    void FocusStudentName();
    // Removes a line: the lines below it move up, the totals follow.
    void DeleteLine(int row);
    // True when a line has an amount (a receipt to store).
    bool HasAmounts() const;
    // Commits what is typed in an open cell editor and closes it (before a save reads the grid).
    void FinishEditing();

    // The receipt as the form holds it; refused with a message naming the field, line and
    // column when a number cannot be read.
    GlobalHelper::Checked<Receipt> CollectReceiptValues() const;
    // Shows a stored receipt for editing.
    void LoadReceipt(const Receipt &receipt);

    // The remembered number of the receipt loaded for editing ("0" when none).
    QString rememberedReceiptNO() const;

signals:
    void addRequested();
    void addPrintRequested();
    void editRequested();
    // A double click on the number field asks for the numbering window.
    void numberSettingsRequested();

private:
    void takeControls();
    void wireForm();
    void wireLineGrid();
    void buildPopup();
    void recalc();
    void updateCapital();
    void tmrCurTimeTimer();
    bool holdsLoadedReceipt() const;
    // The number field's mouse: a click proposes the number, a double click asks for the
    // numbering window; the field still gets the event.
    bool numberFieldEvent(const QEvent *event);
    // Enter in a form field runs "新增并打印", unless the field's drop-down list is open.
    bool formFieldEvent(QObject *field, const QEvent *event);
    void showStudent(const GlobalHelper::StudentRecord &student);
    // Enter in 学生姓名: the registered student's data fill the form (they are skipped; Tab still
    // visits them) and the focus goes to the code of the first line without an amount.
    void studentNameEntered();

    QString m_proposedNO;  // the last number proposed, to tell it from one typed by hand

    std::unique_ptr<Ui::ReceiptEditPage> ui;
    QList<LookupCombo> m_lookupCombos;
    StudentForm m_studentForm;
    QString m_rememberedNO = QStringLiteral("0");  // the receipt loaded for editing, "0" when none
};
