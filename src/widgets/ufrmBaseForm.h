#pragma once

#include <QDialog>

class AutoHideMessage;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace Ui {
class TfrmBaseForm;
}

// The base window of the list editors: an editing box with a name field, a self-clearing message
// line and four buttons above a list. Deriving windows fill the list and give the buttons their
// actions; this class only provides the controls and the common behaviour (Esc closes, centred on
// its parent, list cells centred).
class TfrmBaseForm : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmBaseForm(QWidget *parent = nullptr);
    ~TfrmBaseForm() override;

    QGroupBox *grpCtrl;
    QLabel *lblName;
    QLineEdit *edtName;
    QLabel *lblMsg;
    QPushButton *btnAdd;
    QPushButton *btnUpdate;
    QPushButton *btnDelete;
    QPushButton *btnClean;
    QGroupBox *gbList;
    QTableWidget *sgList;
    AutoHideMessage *tmrAutoHideMsg;

    static constexpr int RowHeight = 30;

    // Shows text in the message line for the next five seconds.
    void ShowMsg(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::TfrmBaseForm *ui;
};
