/*
 * Builds the refund dialog for one stored receipt and lets the user refund chosen lines or a
 * single amount. The constructor loads the receipt and shows its refunded and refundable sums. It
 * fills one table row per line with what that line has left, and enables saving only when
 * ReceiptRefund raises no refusal and something remains; m_ready records that outcome. updateTotal
 * re-reads the table or the amount field after every edit, toggle or tick and shows the sum. save
 * turns the same entries into refund lines, requires a reason, stores them through
 * ReceiptRefund::SaveRefund and closes with the new number in m_refundNO.
 */
#include "receipts/ufrmRefund.h"

#include "money/GlobalHelper.h"
#include "receipts/ReceiptRefund.h"
#include "receipts/ReceiptStore.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {

// The amount an entry holds; nullopt when it is not a number, or is negative.
std::optional<Money> amountOf(const QString &text)
{
    // Surrounding spaces are dropped before parsing, and zero is accepted here: " 12.50 " gives
    // 12.50, while "-3" or "abc" give nullopt.
    const auto n = Money::parse(text.trimmed());
    if (!n || n->isNegative())
        return std::nullopt;
    return *n;
}

}  // namespace

TfrmRefund::TfrmRefund(const QString &receiptNO, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"frmRefund"_s);
    setWindowTitle(Tr(u"退费"_s));
    auto *outer = new QVBoxLayout(this);

    lblOriginal = new QLabel(this);
    lblOriginal->setObjectName(u"lblOriginal"_s);
    // one line: wrapped, the refundable amount was parted from its caption
    lblOriginal->setWordWrap(false);
    outer->addWidget(lblOriginal);

    rbLines = new QRadioButton(Tr(u"按明细退费"_s), this);
    rbLines->setObjectName(u"rbLines"_s);
    outer->addWidget(rbLines);
    sgLines = new QTableWidget(0, LineColumnCount, this);
    sgLines->setObjectName(u"sgLines"_s);
    sgLines->setHorizontalHeaderLabels({Tr(u"明细"_s), Tr(u"金额"_s), Tr(u"可退"_s), Tr(u"退费金额"_s)});
    sgLines->verticalHeader()->setVisible(false);
    sgLines->horizontalHeader()->setSectionResizeMode(ColLine, QHeaderView::Stretch);
    sgLines->setMinimumWidth(480);
    outer->addWidget(sgLines, 1);

    rbAmount = new QRadioButton(Tr(u"按金额退费"_s), this);
    rbAmount->setObjectName(u"rbAmount"_s);
    edtAmount = new QLineEdit(this);
    edtAmount->setObjectName(u"edtAmount"_s);
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(rbAmount);
    amountRow->addWidget(edtAmount, 1);
    outer->addLayout(amountRow);
    // Grouping makes the two modes exclusive. Lines mode is checked here, before the toggled
    // connection below exists, so no total is computed yet.
    auto *group = new QButtonGroup(this);
    group->addButton(rbLines);
    group->addButton(rbAmount);
    rbLines->setChecked(true);

    auto *form = new QFormLayout;
    edtReason = new QLineEdit(this);
    edtReason->setObjectName(u"edtReason"_s);
    edtReason->setPlaceholderText(Tr(u"必须填写"_s));
    form->addRow(Tr(u"退费原因"_s), edtReason);
    outer->addLayout(form);

    lblTotal = new QLabel(this);
    lblTotal->setObjectName(u"lblTotal"_s);
    btnSave = new QPushButton(Tr(u"保存退费"_s), this);
    btnSave->setObjectName(u"btnSave"_s);
    btnSave->setDefault(true);
    btnCancel = new QPushButton(Tr(u"取消"_s), this);
    btnCancel->setObjectName(u"btnCancel"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblTotal, 1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);

    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSave, &QPushButton::clicked, this, &TfrmRefund::save);
    connect(rbLines, &QRadioButton::toggled, this, &TfrmRefund::updateTotal);
    // Typing a non-empty amount switches to amount mode. Clearing the field leaves the mode as it
    // is.
    connect(edtAmount, &QLineEdit::textChanged, this, [this] {
        if (!edtAmount->text().isEmpty())
            rbAmount->setChecked(true);
        updateTotal();
    });
    // itemChanged also fires when a line is ticked or unticked, so ticking a box refreshes the
    // total as well.
    connect(sgLines, &QTableWidget::itemChanged, this, &TfrmRefund::updateTotal);

    const auto original = ReceiptStore::LoadReceipt(receiptNO);
    // With no receipt the dialog still opens but cannot be used: save is disabled and m_ready
    // stays false.
    if (!original) {
        lblOriginal->setText(Tr(u"没有找到收据“%1”，它可能已被删除。"_s).arg(receiptNO));
        btnSave->setEnabled(false);
        return;
    }
    m_original = *original;
    const auto refunded = ReceiptRefund::RefundedAmount(m_original.receiptNO);
    const auto refundable = ReceiptRefund::RefundableAmount(m_original);
    // An unknown refundable amount falls back to Money(), which the check further down treats as
    // nothing left to refund.
    m_refundable = refundable.value_or(Money());
    lblOriginal->setText(Tr(u"原收据编号：%1　学生：%2 %3　合计：%4　已退费：%5　可退金额：%6"_s)
                             .arg(m_original.receiptNO, m_original.student.studentNO, m_original.student.studentName,
                                  m_original.total.text(), refunded.value_or(Money()).text(), m_refundable.text()));

    // what each line has left after its earlier refunds
    const QList<Money> left = ReceiptRefund::LeftPerLine(m_original).value_or(QList<Money>());
    // Holds back itemChanged while the rows are created and filled. updateTotal dereferences the
    // caption and refund cell of every row, and would otherwise run on rows whose cells are not
    // set yet.
    const QSignalBlocker block(sgLines);
    sgLines->setRowCount(int(m_original.lines.size()));
    for (int row = 0; row < m_original.lines.size(); ++row) {
        const ReceiptLine &line = m_original.lines[row];
        auto *caption = new QTableWidgetItem(QStringList{line.code, line.major, line.teacher}.join(u' ').simplified());
        caption->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        caption->setCheckState(Qt::Unchecked);
        sgLines->setItem(row, ColLine, caption);
        auto *amount = new QTableWidgetItem(line.subTotal.text());
        amount->setFlags(Qt::ItemIsEnabled);
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        sgLines->setItem(row, ColAmount, amount);
        // When LeftPerLine failed or has no entry for this row, the line's full subtotal counts as
        // what is left. The refund cell starts at that amount, so ticking a line proposes
        // refunding all that remains.
        const Money lineLeft = left.value(row, line.subTotal);
        auto *leftItem = new QTableWidgetItem(lineLeft.text());
        leftItem->setFlags(Qt::ItemIsEnabled);
        leftItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        sgLines->setItem(row, ColLeft, leftItem);
        auto *refund = new QTableWidgetItem(lineLeft.text());
        // Only the refund cell is editable; the caption cell carries the tick box.
        refund->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsSelectable);
        if (lineLeft <= Money()) {
            // nothing left on this line: it cannot be chosen
            caption->setFlags(Qt::NoItemFlags);
            refund->setFlags(Qt::NoItemFlags);
        }
        refund->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        sgLines->setItem(row, ColRefund, refund);
    }
    sgLines->resizeColumnToContents(ColAmount);
    sgLines->resizeColumnToContents(ColLeft);
    sgLines->resizeColumnToContents(ColRefund);

    // These checks come after the table is filled, so a refused or fully refunded receipt still
    // shows its lines, and the tip tells why saving is disabled.
    if (const QString refusal = ReceiptRefund::RefusalFor(m_original); !refusal.isEmpty()) {
        MyHelper::ShowTipMsg(refusal);
        btnSave->setEnabled(false);
        return;
    }
    if (m_refundable <= Money()) {
        MyHelper::ShowTipMsg(Tr(u"收据“%1”已全部退费。"_s).arg(m_original.receiptNO));
        btnSave->setEnabled(false);
        return;
    }
    // Only this path sets m_ready. The first total is zero, because no line is ticked yet.
    m_ready = true;
    updateTotal();
}

void TfrmRefund::updateTotal()
{
    // In lines mode only ticked rows count. One unparsable entry makes the whole total invalid,
    // though the parsable ones are still summed: ticked rows reading "30" and "x" show the
    // invalid-number message instead of 30.
    Money total;
    bool valid = true;
    if (rbLines->isChecked()) {
        for (int row = 0; row < sgLines->rowCount(); ++row) {
            if (sgLines->item(row, ColLine)->checkState() != Qt::Checked)
                continue;
            const auto amount = amountOf(sgLines->item(row, ColRefund)->text());
            valid = valid && amount.has_value();
            total += amount.value_or(Money());
        }
    } else {
        const auto amount = amountOf(edtAmount->text());
        valid = amount.has_value();
        total = amount.value_or(Money());
    }
    lblTotal->setText(valid ? Tr(u"本次退费：%1"_s).arg(total.text()) : Tr(u"退费金额不是有效的数字。"_s));
}

void TfrmRefund::save()
{
    // All refund lines are built before anything is stored. The first failing row shows its
    // message, and nothing is saved.
    QList<ReceiptLine> lines;
    if (rbLines->isChecked()) {
        for (int row = 0; row < sgLines->rowCount(); ++row) {
            if (sgLines->item(row, ColLine)->checkState() != Qt::Checked)
                continue;
            // A table row and a receipt line share an index because the table was filled from
            // m_original.lines in order. row + 1 is the line's one-based number used in the
            // messages.
            const ReceiptLine &line = m_original.lines[row];
            const auto amount = amountOf(sgLines->item(row, ColRefund)->text());
            // An entry that does not parse is reported as a non-positive amount for that line.
            const auto refund = amount ? ReceiptRefund::RefundOfLine(line, *amount, row + 1)
                                       : Checked<ReceiptLine>::failure(ReceiptRefund::LineAmountNotPositive(row + 1));
            if (!refund) {
                MyHelper::ShowTipMsg(refund.error);
                return;
            }
            lines << *refund;
        }
        if (lines.isEmpty()) {
            MyHelper::ShowTipMsg(Tr(u"请勾选要退费的明细，或选择按金额退费。"_s));
            return;
        }
    } else {
        const auto amount = amountOf(edtAmount->text());
        // Amount mode rejects zero as well as unparsable text, although amountOf itself accepts 0.
        if (!amount || *amount <= Money()) {
            MyHelper::ShowTipMsg(Tr(u"退费金额必须大于零。"_s));
            return;
        }
        lines << ReceiptRefund::RefundOfAmount(*amount);
    }
    // The reason is checked only after the amounts, so amount errors are reported first. It is
    // passed on as typed, without trimming.
    if (edtReason->text().trimmed().isEmpty()) {
        MyHelper::ShowTipMsg(Tr(u"请填写退费原因。"_s));
        edtReason->setFocus();
        return;
    }
    const ReceiptStore::Outcome o = ReceiptRefund::SaveRefund(m_original.receiptNO, lines, edtReason->text());
    if (!o) {
        MyHelper::ShowTipMsg(o.error);
        return;
    }
    // m_refundNO is set before accept, so the caller can read refundNO() once the dialog returns.
    m_refundNO = o.receiptNO;
    MyHelper::ShowDoneMsg(Tr(u"退费收据已保存，编号：%1"_s).arg(o.receiptNO));
    accept();
}
