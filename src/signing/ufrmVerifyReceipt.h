#pragma once

#include "signing/ReceiptSignature.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// 验证收据: the text read from a receipt's QR code is typed, pasted or scanned (a scanner acting
// as a keyboard ends it with Enter) and checked against this school's keys and the stored
// receipts. The answer: genuine and matching, genuine but void, genuine but differing from the
// stored receipt (and how), or not issued by this school. After an answer the text stays
// selected, so the next scan replaces it.
class TfrmVerifyReceipt : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmVerifyReceipt(QWidget *parent = nullptr);

    QLabel *lblHint;
    QLineEdit *edtText;
    QPushButton *btnVerify;
    QPushButton *btnClose;
    QLabel *lblVerdict;  // the answer in a few words, coloured
    QLabel *lblAnswer;   // the answer in full

    // Checks the text in edtText and shows the answer.
    ReceiptSignature::Answer Verify();

protected:
    void showEvent(QShowEvent *event) override;
};
