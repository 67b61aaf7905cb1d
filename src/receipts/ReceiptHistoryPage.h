#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;
class ReceiptHistoryModel;

// The receipt history, the second page of the main window: stored receipts over all time, today
// or this month, valid, void or both, with the template choice and the print buttons. Voiding is
// done here; deleting (administrators only, after a confirmation) and loading for editing are the
// ReceiptController's; this page reports the user's requests as signals.
class ReceiptHistoryPage : public QWidget
{
    Q_OBJECT

public:
    explicit ReceiptHistoryPage(QWidget *parent = nullptr);

    QComboBox *cbbListFilter;
    QComboBox *cbbStatusFilter;
    QComboBox *cbbTemplate;
    QToolButton *imgRefreshTemplate;
    QPushButton *btnPreviewReceipt;
    QPushButton *btnPrintReceipt;
    QPushButton *btnVoidReceipt;
    QTableView *sgList;
    QMenu *pmList;
    ReceiptHistoryModel *model;

    // Reads the list again with the current filter; returns the number of receipts listed.
    int LoadHistory();
    // The number in the current row (or the first row when none is current); empty when the
    // list is empty.
    QString currentReceiptNO() const;
    QString firstReceiptNO() const;
    // The numbers of the selected rows, in list order (the current row's when none is selected).
    QStringList selectedReceiptNOs() const;

    // Voids the receipt in the current row, after asking for the reason (Cancel does nothing).
    void VoidCurrentReceipt();

    // Draws void and refund (buttons and list menu) disabled, with the reason as tooltip, when the
    // signed-in user may not use them.
    void OfferRights();

signals:
    void countChanged(int count);
    void previewRequested();
    void printRequested();
    void editRequested(const QString &receiptNO);
    void deleteSelectedRequested(const QString &receiptNO);
    void deleteAllRequested();

public:
    // 退费 of the current row's receipt (TfrmRefund); the list is read again after a refund.
    QPushButton *btnRefund = nullptr;
    void RefundCurrentReceipt();
    // 学生账户 of the current row's student (TfrmStudentAccount).
    void ShowStudentAccount();

private:
    void cbbListFilterChange();
};
