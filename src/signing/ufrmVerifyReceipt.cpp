/*
 * Checks receipt QR text in a small dialog: Enter in the text line or the Verify button runs
 * Verify, which passes the text to ReceiptSignature::verify. Verify shows a few coloured words for
 * the verdict and the full answer below them. The text is selected and focused after each answer
 * and each time the window is shown, so a scanner's next scan replaces it.
 */
#include "signing/ufrmVerifyReceipt.h"

#include "text/LanguageHelper.h"
#include "text/LanguageText.h"
#include "widgets/WindowHelper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;
using ReceiptSignature::Verdict;

TfrmVerifyReceipt::TfrmVerifyReceipt(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"frmVerifyReceipt"_s);
    setWindowTitle(u"验证收据"_s);

    auto *layout = new QVBoxLayout(this);
    lblHint = new QLabel(u"用扫码枪扫描收据上的二维码，或把二维码中的文字粘贴到下面，按回车验证。"_s, this);
    lblHint->setObjectName(u"lblHint"_s);
    lblHint->setWordWrap(true);
    layout->addWidget(lblHint);

    auto *row = new QHBoxLayout;
    edtText = new QLineEdit(this);
    edtText->setObjectName(u"edtText"_s);
    edtText->setAccessibleName(u"二维码文字"_s);
    edtText->setPlaceholderText(Tr(u"二维码中的文字，以 QH1. 开头"_s));
    edtText->setClearButtonEnabled(true);
    row->addWidget(edtText, 1);
    btnVerify = new QPushButton(u"验证"_s, this);
    btnVerify->setObjectName(u"btnVerify"_s);
    // Neither button is auto-default. Enter in edtText then only emits returnPressed, instead of
    // also pressing a button, which would verify twice or close the dialog.
    btnVerify->setAutoDefault(false);
    row->addWidget(btnVerify);
    layout->addLayout(row);

    lblVerdict = new QLabel(this);
    lblVerdict->setObjectName(u"lblVerdict"_s);
    QFont verdictFont = lblVerdict->font();
    verdictFont.setPointSizeF(verdictFont.pointSizeF() * 1.5);
    verdictFont.setBold(true);
    lblVerdict->setFont(verdictFont);
    LanguageHelper::KeepBuiltInText(lblVerdict);  // set through Tr with each answer
    layout->addWidget(lblVerdict);

    lblAnswer = new QLabel(this);
    lblAnswer->setObjectName(u"lblAnswer"_s);
    lblAnswer->setWordWrap(true);
    // Plain text, so nothing in the answer is read as markup.
    lblAnswer->setTextFormat(Qt::PlainText);
    lblAnswer->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The answer can be selected with the mouse and copied.
    lblAnswer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblAnswer->setMinimumHeight(90);
    LanguageHelper::KeepBuiltInText(lblAnswer);
    layout->addWidget(lblAnswer, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnClose = new QPushButton(u"关闭"_s, this);
    btnClose->setObjectName(u"btnClose"_s);
    btnClose->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    connect(edtText, &QLineEdit::returnPressed, this, &TfrmVerifyReceipt::Verify);
    connect(btnVerify, &QPushButton::clicked, this, &TfrmVerifyReceipt::Verify);

    setMinimumWidth(560);
    WindowHelper::CloseOnEscape(this);
}

ReceiptSignature::Answer TfrmVerifyReceipt::Verify()
{
    const ReceiptSignature::Answer answer = ReceiptSignature::verify(edtText->text());
    QString verdict;
    QColor color;
    // Each of the four verdicts sets both the words and a colour; Void and Differs share one
    // colour.
    switch (answer.verdict) {
    case Verdict::Genuine:
        verdict = Tr(u"真实有效"_s);
        color = QColor(0x1b, 0x7a, 0x2e);
        break;
    case Verdict::Void:
        verdict = Tr(u"真实，但已作废"_s);
        color = QColor(0xb0, 0x5a, 0x00);
        break;
    case Verdict::Differs:
        verdict = Tr(u"真实，但与存档不符"_s);
        color = QColor(0xb0, 0x5a, 0x00);
        break;
    case Verdict::Foreign:
        verdict = Tr(u"不是本校开具的收据"_s);
        color = QColor(0xc0, 0x1c, 0x1c);
        break;
    }
    lblVerdict->setText(verdict);
    // color.name() gives the #rrggbb form the style sheet takes.
    lblVerdict->setStyleSheet(u"color: %1;"_s.arg(color.name()));
    lblAnswer->setText(answer.text);
    edtText->selectAll();
    edtText->setFocus();
    // The answer is returned as well as shown, so a caller can read the verdict without the
    // labels.
    return answer;
}

void TfrmVerifyReceipt::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred and focused after the base class has handled the show.
    WindowHelper::CentreOnOwner(this);
    edtText->setFocus();
    edtText->selectAll();
}
