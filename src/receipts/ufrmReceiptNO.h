#pragma once

#include <QDate>
#include <QDialog>

#include <functional>

class AutoHideMessage;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TfrmReceiptNO;
}

// Edits the three parts of receipt numbers (custom prefix, date part, counter) with a live
// preview of the resulting number.
class TfrmReceiptNO : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmReceiptNO(QWidget *parent = nullptr);
    ~TfrmReceiptNO() override;

    QCheckBox *chkPreCustom;
    QLineEdit *edtPreCustom;
    QCheckBox *chkPreDate;
    QLineEdit *edtPreDate;
    QLineEdit *edtBeginNum;
    QLabel *lblPreview;
    QLabel *lblMsg;
    QPushButton *btnSave;
    AutoHideMessage *tmrAutoHideMsg;

    // The day whose date part the window shows; today unless a test sets another.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

signals:
    // The settings were saved: the receipt editor proposes a new number.
    void saved();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void UpdatePreview();
    void btnSaveClick();

    Ui::TfrmReceiptNO *ui;
};
