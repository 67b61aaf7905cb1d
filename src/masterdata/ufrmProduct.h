#pragma once

#include "masterdata/ProductHelper.h"
#include "widgets/ufrmBaseForm.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QToolButton;

namespace Ui {
class TfrmProduct;
}

// The course catalogue on the base window: the eight fields of a course in place of the name
// field (which stays hidden), 增加 / 修改 / 删除 / 清空, and the list of every course.
//
// The window is created once and shown non-modally; closing only hides it. Every showing refills
// the six combo boxes (the 30 newest names of their lists) and the list; typed fields, the
// selected course and the button states survive closing.
class TfrmProduct : public TfrmBaseForm
{
    Q_OBJECT

public:
    explicit TfrmProduct(QWidget *parent = nullptr);
    ~TfrmProduct() override;

    QLineEdit *edtCode;
    QComboBox *cbbMajor;
    QComboBox *cbbTeacher;
    QComboBox *cbbClasstime;
    QComboBox *cbbClassroom;
    QComboBox *cbbProductUnit;
    QLineEdit *edtPrice;
    QLabel *lblPrice;
    QComboBox *cbbRemark;
    QToolButton *imgRefreshMajor;
    QToolButton *imgRefreshTeacher;
    QToolButton *imgimgRefreshClasstime;
    QToolButton *imgimgRefreshClassroom;
    QToolButton *imgRefreshUnit;
    QToolButton *imgRefreshRemark;
    QPushButton *btnExportExcel;  // the catalogue in the layout 导入 reads
    QPushButton *btnImport;       // 导入: a school's list from .xlsx or .csv, through a preview

    // The day that names the export file; today unless a test sets another.
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    // Ask where to export (proposing a file name) and which file to import; empty when the
    // operator cancels. By default the file dialogs; tests answer them themselves.
    std::function<QString(const QString &proposedFileName)> chooseExportFile;
    std::function<QString()> chooseImportFile;

    // The columns of the list.
    enum Column {
        ColNumber,
        ColID,
        ColCode,
        ColMajor,
        ColProductUnit,
        ColPrice,
        ColTeacher,
        ColClasstime,
        ColClassroom,
        ColRemark,
        ColumnCount
    };

    // The ID of the course last clicked in the list; empty until the first click.
    QString selectionId() const { return m_selectionId; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void btnAddClick();
    void btnUpdateClick();
    void btnDeleteClick();
    void btnCleanClick();
    void btnExportExcelClick();
    void btnImportClick();
    void sgListClick(int row);

    void FillList();
    // The fields as they are stored; nullopt, after telling the operator, when the price is not a
    // number.
    std::optional<ProductHelper::ProductRecord> ReadFields();
    void ClearFields();

    struct LookupCombo
    {
        QComboBox *combo;
        QToolButton *refresh;
        QString table;
    };
    QList<LookupCombo> lookupCombos() const;

    Ui::TfrmProduct *ui;
    QString m_selectionId;
};
