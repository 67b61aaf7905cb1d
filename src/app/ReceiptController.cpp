#include "app/ReceiptController.h"

#include "money/GlobalHelper.h"
#include "receipts/ReceiptEditPage.h"
#include "receipts/ReceiptHistoryPage.h"
#include "receipts/ReceiptRefund.h"
#include "receipts/ReceiptStore.h"
#include "session/Session.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

ReceiptController::ReceiptController(ReceiptEditPage *edit, ReceiptHistoryPage *history, QObject *parent)
    : QObject(parent)
    , m_edit(edit)
    , m_history(history)
{
    connect(m_edit, &ReceiptEditPage::addRequested, this, &ReceiptController::btnOnlyAddClick);
    connect(m_edit, &ReceiptEditPage::addPrintRequested, this, &ReceiptController::btnAddPrintClick);
    connect(m_edit, &ReceiptEditPage::editRequested, this, &ReceiptController::btnEditClick);
    connect(m_history, &ReceiptHistoryPage::editRequested, this, &ReceiptController::sgListDblClick);
    connect(m_history, &ReceiptHistoryPage::deleteSelectedRequested, this, &ReceiptController::DeleteSelectedReceipt);
    connect(m_history, &ReceiptHistoryPage::deleteAllRequested, this, &ReceiptController::DeleteAllReceipts);
    // Both buttons open the preview, from which the operator prints.
    connect(m_history, &ReceiptHistoryPage::previewRequested, this, &ReceiptController::previewFromHistory);
    connect(m_history, &ReceiptHistoryPage::printRequested, this, &ReceiptController::previewFromHistory);
}

template <typename F>
void ReceiptController::whileSaving(F &&save)
{
    if (m_saving)
        return;  // a save in progress ignores further clicks and keys
    m_saving = true;
    // Disabling the button that has the focus (a mouse click gives it) hands the focus on to the
    // next control, the 自动 check box: it is put back afterwards.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    const QList<QPushButton *> buttons = {m_edit->btnOnlyAdd, m_edit->btnAddPrint, m_edit->btnEdit, m_edit->btnClean};
    QList<bool> enabled;
    for (QPushButton *b : buttons) {
        enabled << b->isEnabled();
        b->setEnabled(false);
    }
    bool editEnabled = enabled[2];
    const bool stored = save(editEnabled);  // a completed edit switches 修改 off
    enabled[2] = editEnabled;
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setEnabled(enabled[i]);
    m_saving = false;
    // a stored receipt: the next one starts at the name; a refused one: where the operator was
    if (stored)
        m_edit->FocusStudentName();
    else if (focused)
        focused->setFocus(Qt::OtherFocusReason);
}

std::optional<Receipt> ReceiptController::receiptToSave()
{
    m_edit->FinishEditing();
    const auto receipt = m_edit->CollectReceiptValues();
    if (!receipt) {
        MyHelper::ShowTipMsg(receipt.error);
        return std::nullopt;
    }
    const bool negative = receipt->total.isNegative()
                          || std::any_of(receipt->lines.cbegin(), receipt->lines.cend(),
                                         [](const ReceiptLine &line) { return line.subTotal.isNegative(); });
    if (negative && !MyHelper::ShowConfirmMsg(Tr(u"金额为负数，确定保存吗？"_s)))
        return std::nullopt;
    return *receipt;
}

QString ReceiptController::SaveNewReceipt()
{
    // The second click of a double click (or a key repeated as fast) finds the form the first
    // one has just cleared: it is not a receipt of its own.
    if (m_lastSave.isValid() && m_lastSave.elapsed() < QApplication::doubleClickInterval() && !m_edit->HasAmounts())
        return QString();
    QString number;
    whileSaving([&](bool &) {
        // The proposal may be minutes old: another desk may have stored that number since. A number
        // the operator did not type follows the counter as it is now.
        const bool proposed = m_edit->HoldsProposedNO();
        if (proposed)
            m_edit->RefreshProposedNO();
        const auto receipt = receiptToSave();
        if (!receipt)
            return false;
        // the same payment entered twice is the usual slip at a busy desk
        if (const QString same = ReceiptStore::SameDayDuplicate(*receipt);
            !same.isEmpty()
            && !MyHelper::ShowConfirmMsg(
                Tr(u"学生“%1”当天已有一张合计 %2 元的收据“%3”，可能是重复录入。仍要保存这张收据吗？"_s)
                    .arg(receipt->student.studentName.trimmed(), receipt->total.text(), same)))
            return false;
        const ReceiptStore::Outcome outcome = ReceiptStore::SaveNewReceipt(*receipt);
        if (!outcome) {
            MyHelper::ShowTipMsg(outcome.error);
            return false;
        }
        m_history->LoadHistory();
        m_edit->Clear();
        m_edit->ProposeReceiptNO();
        if (outcome.studentAdded) {
            // the new student can be picked at once; the cleared name field stays empty
            m_edit->RefreshLookupCombo(u"tb_Student"_s);
            m_edit->cbbStudentName->setCurrentIndex(-1);
            m_edit->cbbStudentName->setEditText(QString());
        }
        number = outcome.receiptNO;
        m_lastSave.start();
        // a typed number taken meanwhile is told; a proposal taken within the last instant is not
        // the operator's choice, and the saved number is the one printed and listed
        if (outcome.numberReplaced && !proposed)
            MyHelper::ShowTipMsg(Tr(u"收据编号“%1”已被其他收据使用，本张收据已保存为“%2”。"_s)
                                     .arg(receipt->receiptNO.trimmed(), outcome.receiptNO));
        return true;
    });
    return number;
}

void ReceiptController::btnOnlyAddClick()
{
    SaveNewReceipt();
}

void ReceiptController::btnAddPrintClick()
{
    // The receipt just saved, whatever the list's filter and order put first.
    const QString number = SaveNewReceipt();
    if (!number.isEmpty())
        emit previewRequested(number, m_history->cbbTemplate->currentText());
}

void ReceiptController::btnEditClick()
{
    whileSaving([&](bool &editEnabled) {
        const auto receipt = receiptToSave();
        if (!receipt)
            return false;
        const ReceiptStore::Outcome outcome = ReceiptStore::ReplaceReceipt(m_edit->rememberedReceiptNO(), *receipt);
        if (!outcome) {
            MyHelper::ShowTipMsg(outcome.error);
            return false;
        }
        m_history->LoadHistory();
        editEnabled = false;
        m_edit->Clear();
        m_edit->ProposeReceiptNO();
        return true;
    });
}

void ReceiptController::sgListDblClick(const QString &receiptNO)
{
    if (!CurrentUserIsAdministrator()) {
        MyHelper::ShowTipMsg(Tr(u"只有管理员才能修改收据！"_s));
        return;
    }
    m_edit->btnEdit->setEnabled(true);
    m_edit->Clear();
    if (receiptNO.isEmpty())
        return;
    const auto receipt = ReceiptStore::LoadReceipt(receiptNO);
    if (!receipt) {
        MyHelper::ShowTipMsg(Tr(u"找不到收据“%1”，它可能已被删除。"_s).arg(receiptNO));
        return;
    }
    m_edit->LoadReceipt(*receipt);
    emit receiptOpened();
    // A refund names its original; an original says how much of it was refunded.
    if (!receipt->originalNO.isEmpty())
        MyHelper::ShowTipMsg(Tr(u"收据“%1”是收据“%2”的退费收据，退费原因：%3"_s)
                                 .arg(receipt->receiptNO, receipt->originalNO, receipt->refundReason));
    else if (const auto refunded = ReceiptRefund::RefundedAmount(receipt->receiptNO); refunded && *refunded > Money())
        MyHelper::ShowTipMsg(Tr(u"收据“%1”已退费 %2，还可退 %3。"_s)
                                 .arg(receipt->receiptNO, refunded->text(),
                                      ReceiptRefund::RefundableAmount(*receipt).value_or(Money()).text()));
}

void ReceiptController::DeleteSelectedReceipt(const QString &receiptNO)
{
    if (!CurrentUserIsAdministrator()) {
        MyHelper::ShowTipMsg(Tr(u"只有管理员才能删除收据！"_s));
        return;
    }
    if (const ReceiptStore::Outcome outcome = ReceiptStore::DeleteReceipt(receiptNO); !outcome)
        MyHelper::ShowTipMsg(outcome.error);
    m_history->LoadHistory();
}

void ReceiptController::DeleteAllReceipts()
{
    if (!CurrentUserIsAdministrator()) {
        MyHelper::ShowTipMsg(Tr(u"只有管理员才能删除收据！"_s));
        return;
    }
    if (!MyHelper::ShowConfirmMsg(Tr(u"将删除全部收据，删除后不能恢复！\r\r选【是】继续删除，选【否】取消操作"_s)))
        return;
    if (const ReceiptStore::Outcome outcome = ReceiptStore::DeleteAllReceipts(); !outcome)
        MyHelper::ShowTipMsg(outcome.error);
    m_history->LoadHistory();
}

void ReceiptController::previewFromHistory()
{
    const QString number = m_history->currentReceiptNO();
    if (number.isEmpty()) {
        MyHelper::ShowTipMsg(Tr(u"没有可以打印的收据。"_s));
        return;
    }
    emit previewRequested(number, m_history->cbbTemplate->currentText());
}
