#pragma once

#include "domain/Receipt.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// 退费: the refund of a stored receipt. The user ticks lines of the original (each with the
// amount to refund, at most the line's amount) or enters one amount, and gives the reason; 保存
// stores the refund receipt (ReceiptRefund::SaveRefund) and closes the dialog.
class TfrmRefund : public QDialog
{
    Q_OBJECT

public:
    // Shows the receipt numbered receiptNO; isReady() is false (and the user has been told)
    // when it cannot be refunded.
    explicit TfrmRefund(const QString &receiptNO, QWidget *parent = nullptr);

    bool isReady() const { return m_ready; }
    // The number the refund was stored under, after an accepted dialog.
    const QString &refundNO() const { return m_refundNO; }

    QLabel *lblOriginal;
    QRadioButton *rbLines;
    QTableWidget *sgLines;
    QRadioButton *rbAmount;
    QLineEdit *edtAmount;
    QLineEdit *edtReason;
    QLabel *lblTotal;
    QPushButton *btnSave;
    QPushButton *btnCancel;

    enum LineColumn { ColLine = 0, ColAmount, ColLeft, ColRefund, LineColumnCount };

private:
    void updateTotal();
    void save();

    Receipt m_original;
    Money m_refundable;
    bool m_ready = false;
    QString m_refundNO;
};
