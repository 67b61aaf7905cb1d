#pragma once

#include <QDialog>

class AutoHideMessage;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace Ui {
class TfrmUser;
}

namespace UserStore {
struct Input;
enum class Outcome;
}

// The accounts that may log in: add, change and delete them within the rights of the signed-in
// user (CurrentUserName, CurrentPower; the rules are UserStore's). Created once with the main
// window as parent and shown non-modally; closing hides it. Every showing reloads the list; the
// edit fields, the selected account and the mode survive closing, except that 增加 follows the
// role again.
//
// Two modes: adding (after 重置 and after each successful change; the user name is editable) and
// editing the account last clicked in the list (the user name is fixed; 修改 and 删除 by the
// rights). Results appear on the self-clearing message line lblMsg.
class TfrmUser : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmUser(QWidget *parent = nullptr);
    ~TfrmUser() override;

    QGroupBox *gbCtrl;
    QLineEdit *edtUserName;
    QLineEdit *edtRealName;
    QLineEdit *edtPWD;
    QLineEdit *edtConfPWD;
    QComboBox *cbStatus;
    QComboBox *cbPower;
    QLabel *lblMsg;
    QLabel *lbl6;
    QPushButton *btnAdd;
    QPushButton *btnUpdate;
    QPushButton *btnDelete;
    QPushButton *btnClean;
    QGroupBox *gbList;
    QTableWidget *sgList;
    AutoHideMessage *tmrAutoHideMsg;

    static constexpr int RowHeight = 30;
    // Columns of sgList.
    enum Column { ColNumber, ColID, ColUserName, ColRealName, ColPower, ColStatus, ColumnCount };

    // The ID of the account last clicked; 0 when none is selected.
    qint64 selectedId() const { return m_selectedId; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void LoadList();
    void btnAddClick();
    void btnUpdateClick();
    void btnDeleteClick();
    void btnCleanClick();
    void sgListClick(int row);
    // Shows text on the message line for the next five seconds.
    void ShowMsg(const QString &text);
    // The edit fields as typed.
    UserStore::Input typedInput() const;
    // Shows what became of an add, change or delete ("增加", "修改", "删除" as action) and, after a
    // success, reloads the list and returns to adding.
    void showOutcome(UserStore::Outcome outcome, const QString &action);

    Ui::TfrmUser *ui;
    qint64 m_selectedId = 0;
};
