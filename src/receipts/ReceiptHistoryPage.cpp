/*
 * Builds the receipt history page: a bar of filters (range, state, print template) and buttons
 * over a table bound to ReceiptHistoryModel, plus a context menu for deleting, voiding, batch
 * printing, refunding and the student's account. Editing, deleting, previewing and printing leave
 * the page as signals; voiding and refunding are done here through ReceiptVoid and TfrmRefund, and
 * after either the list is read again through LoadHistory. Rights are applied twice: OfferRights
 * draws the controls disabled whenever the menu opens, and each action checks Rights::Refusal
 * again before it acts. Row lookups fall back to row 0 when no row is current, and an empty
 * receipt number is treated as no receipt.
 */
#include "receipts/ReceiptHistoryPage.h"
#include "accounts/ufrmStudentAccount.h"
#include "receipts/ufrmRefund.h"

#include "printing/ReceiptPrint.h"
#include "printing/ReceiptPrinter.h"
#include "receipts/ReceiptHistoryModel.h"
#include "receipts/ReceiptStore.h"
#include "receipts/ReceiptVoid.h"
#include "session/Rights.h"
#include "session/Session.h"
#include "settings/IniHelper.h"
#include "settings/Settings.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"
#include "widgets/SearchFileHelper.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {

// Void receipts are listed greyed and struck through.
class VoidRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base delegate sets up the cell first; the row's state is then read from the state column
    // through RawRole, the stored value rather than its display text, so every cell of a void row
    // is struck through and greyed, not only the state cell.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant status =
            index.siblingAtColumn(ReceiptHistoryModel::ColStatus).data(ReceiptHistoryModel::RawRole);
        // Any other state, an empty or null one included, keeps the delegate's normal look.
        if (status.toString() != Receipt::VoidStatus())
            return;
        option->font.setStrikeOut(true);
        // halfway between the text and its background: greyed, still readable in every skin
        const QColor text = option->palette.color(QPalette::Text);
        const QColor base = option->palette.color(QPalette::Base);
        // Each channel is the integer mean of text and background; black text (0,0,0) on white
        // (255,255,255) becomes (127,127,127).
        option->palette.setColor(
            QPalette::Text,
            QColor((text.red() + base.red()) / 2, (text.green() + base.green()) / 2, (text.blue() + base.blue()) / 2));
    }
};

// Asks for the reason a receipt is voided; empty when the user cancels. OK waits for a reason.
QString askVoidReason(QWidget *parent, const QString &number)
{
    // The dialog lives on the stack and owns every widget made below, so they are deleted on
    // return; the reason is therefore read before the function returns.
    QDialog dialog(parent);
    dialog.setObjectName(u"dlgVoidReason"_s);
    dialog.setWindowTitle(Tr(u"作废收据"_s));
    auto *layout = new QVBoxLayout(&dialog);
    auto *note = new QLabel(Tr(u"作废收据“%1”。作废后不能恢复，收据仍保留在记录中。"_s).arg(number), &dialog);
    note->setWordWrap(true);
    auto *label = new QLabel(Tr(u"作废原因（必填）："_s), &dialog);
    auto *reason = new QLineEdit(&dialog);
    reason->setObjectName(u"edtVoidReason"_s);
    reason->setMaxLength(200);
    label->setBuddy(reason);
    // while there is no reason, "作废" is off and the dialog says what it waits for
    auto *missing = new QLabel(Tr(u"请填写作废原因。"_s), &dialog);
    missing->setObjectName(u"lblVoidReasonMissing"_s);
    missing->setStyleSheet(u"color: #b00000;"_s);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(Tr(u"作废"_s));
    buttons->button(QDialogButtonBox::Cancel)->setText(Tr(u"取消"_s));
    // OK starts disabled because textChanged fires only on a change, so the empty text the dialog
    // opens with would otherwise allow accepting without a reason; the missing-reason label is
    // visible from the start for the same case.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    QObject::connect(reason, &QLineEdit::textChanged, &dialog, [buttons, missing](const QString &text) {
        // The text is trimmed first, so a reason of only spaces keeps OK disabled and the label
        // shown.
        const bool given = !text.trimmed().isEmpty();
        buttons->button(QDialogButtonBox::Ok)->setEnabled(given);
        missing->setVisible(!given);
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(note);
    layout->addWidget(label);
    layout->addWidget(reason);
    layout->addWidget(missing);
    layout->addWidget(buttons);
    dialog.resize(420, dialog.sizeHint().height());
    // Cancel or closing the dialog yields an empty string, which VoidCurrentReceipt reads as
    // cancelled; an accepted dialog cannot yield one, since OK needs trimmed text that is not
    // empty.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // Trimmed, and at most 200 characters because of the edit's maximum length.
    return reason->text().trimmed();
}

}  // namespace

// The object names given here are looked up by OfferRights through findChild, so renaming a void
// or refund control removes it from the rights check.
ReceiptHistoryPage::ReceiptHistoryPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"tsList"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(6);
    auto *bar = new QHBoxLayout;
    outer->addLayout(bar);

    auto *lbl16 = new QLabel(u"显示范围"_s, this);
    lbl16->setObjectName(u"lbl16"_s);
    cbbListFilter = new QComboBox(this);
    cbbListFilter->setObjectName(u"cbbListFilter"_s);
    // The item order matches ReceiptHistoryModel::Filter (All, Today, ThisMonth), because
    // LoadHistory passes the combo's index to the model as it is.
    cbbListFilter->addItems({Tr(u"全部单据"_s), Tr(u"当天单据"_s), Tr(u"当月单据"_s)});
    lbl16->setBuddy(cbbListFilter);
    auto *lblStatus = new QLabel(u"状态"_s, this);
    lblStatus->setObjectName(u"lblStatusFilter"_s);
    cbbStatusFilter = new QComboBox(this);
    cbbStatusFilter->setObjectName(u"cbbStatusFilter"_s);
    // in the order of ReceiptHistoryModel::StatusFilter
    cbbStatusFilter->addItems({Tr(u"有效"_s), Tr(u"作废"_s), Tr(u"全部"_s)});
    // Index 2, both states; LoadHistory passes this index to setStatusFilter unchanged.
    cbbStatusFilter->setCurrentIndex(ReceiptHistoryModel::AnyStatus);
    lblStatus->setBuddy(cbbStatusFilter);

    auto *lbl4 = new QLabel(u"打印模板"_s, this);
    lbl4->setObjectName(u"lbl4"_s);
    cbbTemplate = new QComboBox(this);
    cbbTemplate->setObjectName(u"cbbTemplate"_s);
    cbbTemplate->setMinimumContentsLength(21);  // the longest shipped template name, in English too
    cbbTemplate->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lbl4->setBuddy(cbbTemplate);
    imgRefreshTemplate = new QToolButton(this);
    imgRefreshTemplate->setObjectName(u"imgRefreshTemplate"_s);
    imgRefreshTemplate->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    imgRefreshTemplate->setToolTip(u"刷新"_s);
    imgRefreshTemplate->setAccessibleName(Tr(u"刷新打印模板"_s));
    imgRefreshTemplate->setCursor(Qt::PointingHandCursor);
    imgRefreshTemplate->setAutoRaise(true);

    btnPreviewReceipt = new QPushButton(u"预览收据"_s, this);
    btnPreviewReceipt->setObjectName(u"btnPreviewReceipt"_s);
    btnPrintReceipt = new QPushButton(u"打印收据"_s, this);
    btnPrintReceipt->setObjectName(u"btnPrintReceipt"_s);
    btnPrintReceipt->setDefault(true);
    btnVoidReceipt = new QPushButton(u"作废收据"_s, this);
    btnVoidReceipt->setObjectName(u"btnVoidReceipt"_s);

    bar->addWidget(lbl16);
    bar->addWidget(cbbListFilter);
    bar->addWidget(lblStatus);
    bar->addWidget(cbbStatusFilter);
    bar->addSpacing(16);
    bar->addWidget(lbl4);
    bar->addWidget(cbbTemplate);
    bar->addWidget(imgRefreshTemplate);
    bar->addStretch(1);
    bar->addWidget(btnPreviewReceipt);
    bar->addWidget(btnPrintReceipt);
    bar->addWidget(btnVoidReceipt);

    model = new ReceiptHistoryModel(this);
    sgList = new QTableView(this);
    sgList->setObjectName(u"sgList"_s);
    sgList->setToolTip(Tr(u"双击修改收据"_s));
    sgList->setModel(model);
    sgList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected for batch printing; editing, deleting and the print buttons
    // act on the current row.
    sgList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    sgList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgList->setAlternatingRowColors(true);
    sgList->verticalHeader()->setVisible(false);
    sgList->verticalHeader()->setDefaultSectionSize(28);
    sgList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgList->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // With the indicator on section -1, the sort that enabling sorting issues names no column, so
    // the list opens in the model's own order.
    sgList->horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
    sgList->horizontalHeader()->setSortIndicatorShown(true);
    sgList->setSortingEnabled(true);
    for (int c = 0; c < ReceiptHistoryModel::ColumnCount; ++c)
        sgList->setColumnWidth(c, c == 0 ? 50 : c == 2 ? 190 : 100);
    // the state stands beside the number
    sgList->setColumnWidth(ReceiptHistoryModel::ColStatus, 60);
    // Only the visual position changes; the model and VoidRowDelegate still address the state by
    // its logical column ColStatus.
    sgList->horizontalHeader()->moveSection(ReceiptHistoryModel::ColStatus, ReceiptHistoryModel::ColReceiptDate);
    // The view owns the delegate, so both are deleted together.
    sgList->setItemDelegate(new VoidRowDelegate(sgList));
    outer->addWidget(sgList, 1);

    pmList = new QMenu(this);
    pmList->setObjectName(u"pmList"_s);
    QAction *deleteSelected = pmList->addAction(u"删除所选收据"_s);
    deleteSelected->setObjectName(u"mniDeleteSelected"_s);
    QAction *voidSelected = pmList->addAction(u"作废收据"_s);
    voidSelected->setObjectName(u"mniVoidReceipt"_s);
    connect(voidSelected, &QAction::triggered, this, &ReceiptHistoryPage::VoidCurrentReceipt);
    pmList->addSeparator();
    // Batch printing: the selected rows, or every receipt of the current row's day, as one job.
    QAction *previewSelected = pmList->addAction(u"批量预览所选收据"_s);
    previewSelected->setObjectName(u"mniBatchPreview"_s);
    QAction *printSelected = pmList->addAction(u"批量打印所选收据"_s);
    printSelected->setObjectName(u"mniBatchPrint"_s);
    QAction *previewDay = pmList->addAction(u"预览当天全部收据"_s);
    previewDay->setObjectName(u"mniBatchPreviewDay"_s);
    QAction *printDay = pmList->addAction(u"打印当天全部收据"_s);
    printDay->setObjectName(u"mniBatchPrintDay"_s);
    // The day is taken from the first ten characters of the date cell's display text read as
    // yyyy-MM-dd, using the current row or row 0 when none is current; the lambda is copied into
    // both day actions.
    auto dayOfCurrentRow = [this] {
        const QModelIndex current = sgList->currentIndex();
        const int row = current.isValid() ? current.row() : 0;
        const QString date = model->data(model->index(row, ReceiptHistoryModel::ColReceiptDate)).toString().left(10);
        return ReceiptPrint::receiptsOfDay(QDate::fromString(date, u"yyyy-MM-dd"_s));
    };
    connect(previewSelected, &QAction::triggered, this,
            [this] { ReceiptPrinter::previewBatch(selectedReceiptNOs(), cbbTemplate->currentText(), this); });
    connect(printSelected, &QAction::triggered, this,
            [this] { ReceiptPrinter::printBatch(selectedReceiptNOs(), cbbTemplate->currentText(), this); });
    connect(previewDay, &QAction::triggered, this, [this, dayOfCurrentRow] {
        ReceiptPrinter::previewBatch(dayOfCurrentRow(), cbbTemplate->currentText(), this);
    });
    connect(printDay, &QAction::triggered, this, [this, dayOfCurrentRow] {
        ReceiptPrinter::printBatch(dayOfCurrentRow(), cbbTemplate->currentText(), this);
    });
    pmList->addSeparator();
    QAction *deleteAll = pmList->addAction(u"删除全部收据"_s);
    deleteAll->setObjectName(u"mniDeleteAll"_s);
    sgList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sgList, &QTableView::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmList->popup(sgList->viewport()->mapToGlobal(pos)); });
    // Deleting is for administrators; others see why it is not offered.
    pmList->setToolTipsVisible(true);
    // Run once now and again each time the menu opens, so the delete items follow the user signed
    // in at that moment; when allowed, the tooltip repeats the item text because menu tooltips are
    // shown.
    auto offerDelete = [deleteSelected, deleteAll] {
        const bool allowed = CurrentUserIsAdministrator();
        const QString why = allowed ? QString() : Tr(u"只有管理员才能删除收据；作废请用“作废收据”。"_s);
        for (QAction *a : {deleteSelected, deleteAll}) {
            a->setEnabled(allowed);
            a->setToolTip(allowed ? a->text() : why);
        }
    };
    offerDelete();
    connect(pmList, &QMenu::aboutToShow, this, offerDelete);
    // OfferRights refreshes the void and refund buttons and menu items at the same point as the
    // delete items.
    connect(pmList, &QMenu::aboutToShow, this, &ReceiptHistoryPage::OfferRights);
    connect(deleteSelected, &QAction::triggered, this, [this] {
        const QStringList numbers = selectedReceiptNOs();
        if (numbers.isEmpty())
            return;
        QString question;
        if (numbers.size() == 1) {
            question = Tr(u"确定删除收据“%1”吗？删除后不能恢复！"_s).arg(numbers.constFirst());
        } else {
            // a long selection is named by its first numbers and counted
            constexpr int Named = 10;
            QString listed = numbers.mid(0, Named).join(u"、"_s);
            if (numbers.size() > Named)
                listed += u" ……"_s;
            question = Tr(u"确定删除所选的 %1 张收据吗？删除后不能恢复！"_s).arg(numbers.size()) + u"\r\r"_s + listed;
        }
        if (!MyHelper::ShowConfirmMsg(question))
            return;
        // One request per receipt, in list order, because selectedReceiptNOs sorts the rows.
        for (const QString &number : numbers)
            emit deleteSelectedRequested(number);
    });
    connect(deleteAll, &QAction::triggered, this, &ReceiptHistoryPage::deleteAllRequested);

    connect(sgList, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        const QString number = model->receiptNO(index.row());
        // A void receipt is never changed; it can still be previewed and printed.
        if (const auto stored = model->isVoid(index.row()) ? ReceiptStore::LoadReceipt(number) : std::nullopt;
            stored && stored->isVoid()) {
            MyHelper::ShowTipMsg(Tr(u"收据“%1”已作废，不能修改，仍可预览和打印。"_s).arg(stored->receiptNO) + u"\r\r"_s
                                 + Tr(u"作废人：%1"_s).arg(stored->voidUser) + u'\r'
                                 + Tr(u"作废时间：%1"_s).arg(stored->voidTime) + u'\r'
                                 + Tr(u"作废原因：%1"_s).arg(stored->voidReason));
            return;
        }
        emit editRequested(number);
    });
    // activated fires only on a choice by the user, so setting the index in code does not reload
    // the list.
    connect(cbbStatusFilter, &QComboBox::activated, this, &ReceiptHistoryPage::LoadHistory);
    connect(btnVoidReceipt, &QPushButton::clicked, this, &ReceiptHistoryPage::VoidCurrentReceipt);
    connect(cbbListFilter, &QComboBox::activated, this, &ReceiptHistoryPage::cbbListFilterChange);
    connect(imgRefreshTemplate, &QToolButton::clicked, this,
            [this] { SearchFileHelper::BindTemplateCombo(cbbTemplate); });
    // The template index is saved each time the user picks one.
    connect(cbbTemplate, &QComboBox::activated, this,
            [this](int index) { Settings::ReceiptTemplateIndex.write(index); });
    connect(btnPreviewReceipt, &QPushButton::clicked, this, &ReceiptHistoryPage::previewRequested);
    connect(btnPrintReceipt, &QPushButton::clicked, this, &ReceiptHistoryPage::printRequested);
    // The model's count after each reload is passed on as countChanged.
    connect(model, &ReceiptHistoryModel::reloaded, this, &ReceiptHistoryPage::countChanged);

    // Refunds and the student's account, from the current row; the state column is wide enough
    // for what was refunded ("已退 1680.00").
    sgList->setColumnWidth(ReceiptHistoryModel::ColStatus, 96);
    btnRefund = new QPushButton(Tr(u"退费"_s), this);
    btnRefund->setObjectName(u"btnRefund"_s);
    bar->addWidget(btnRefund);
    connect(btnRefund, &QPushButton::clicked, this, &ReceiptHistoryPage::RefundCurrentReceipt);
    pmList->addSeparator();
    QAction *refund = pmList->addAction(Tr(u"退费"_s));
    refund->setObjectName(u"mniRefund"_s);
    connect(refund, &QAction::triggered, this, &ReceiptHistoryPage::RefundCurrentReceipt);
    QAction *account = pmList->addAction(Tr(u"学生账户"_s));
    account->setObjectName(u"mniStudentAccount"_s);
    connect(account, &QAction::triggered, this, &ReceiptHistoryPage::ShowStudentAccount);
    // Called after the refund button and menu item exist, since OfferRights finds them by name and
    // skips names it cannot find.
    OfferRights();
}

// Each name is looked up first as a push button among the page's children, then as an action of
// the list menu; a name found as neither is skipped. A button's tooltip is the refusal, so an
// empty refusal clears it; an action falls back to its own text.
void ReceiptHistoryPage::OfferRights()
{
    using Rights::Right;
    const std::pair<QString, Right> controls[] = {
        {u"btnVoidReceipt"_s, Right::VoidReceipt},
        {u"mniVoidReceipt"_s, Right::VoidReceipt},
        {u"btnRefund"_s, Right::Refund},
        {u"mniRefund"_s, Right::Refund},
    };
    for (const auto &[name, right] : controls) {
        const QString refusal = Rights::Refusal(right);
        if (QPushButton *button = findChild<QPushButton *>(name)) {
            button->setEnabled(refusal.isEmpty());
            button->setToolTip(refusal);
        } else if (QAction *action = pmList->findChild<QAction *>(name)) {
            action->setEnabled(refusal.isEmpty());
            action->setToolTip(refusal.isEmpty() ? action->text() : refusal);
        }
    }
}

// Both combo indexes go to the model before the reload. The first row's receipt number becomes
// current only when the list has rows and no row is already current, so a current row that exists
// is kept.
int ReceiptHistoryPage::LoadHistory()
{
    model->setFilter(cbbListFilter->currentIndex());
    model->setStatusFilter(cbbStatusFilter->currentIndex());
    const int count = model->reload();
    if (count > 0 && !sgList->currentIndex().isValid())
        sgList->setCurrentIndex(model->index(0, 1));
    return count;
}

// The list is read with the new range before the choice is saved.
void ReceiptHistoryPage::cbbListFilterChange()
{
    LoadHistory();
    Settings::ReceiptListFilter.write(cbbListFilter->currentIndex());
}

// Rights are checked before the receipt number, so a user without the refund right sees the
// refusal even on an empty list. The dialog is not shown when it reports it is not ready, and the
// list is read again only when a refund is accepted.
void ReceiptHistoryPage::RefundCurrentReceipt()
{
    if (const QString refusal = Rights::Refusal(Rights::Right::Refund); !refusal.isEmpty()) {
        MyHelper::ShowTipMsg(refusal);
        return;
    }
    const QString number = currentReceiptNO();
    if (number.isEmpty()) {
        MyHelper::ShowTipMsg(Tr(u"没有可以退费的收据。"_s));
        return;
    }
    TfrmRefund dialog(number, this);
    if (!dialog.isReady())
        return;
    if (dialog.exec() == QDialog::Accepted)
        LoadHistory();
}

// The student's number and name come from the display text of the current row, or of row 0 when
// none is current; nothing opens when that row has no receipt number.
void ReceiptHistoryPage::ShowStudentAccount()
{
    const QModelIndex current = sgList->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    if (model->receiptNO(row).isEmpty())
        return;
    const QString studentNO = model->data(model->index(row, ReceiptHistoryModel::ColStudentNO)).toString();
    const QString studentName = model->data(model->index(row, ReceiptHistoryModel::ColStudentName)).toString();
    TfrmStudentAccount window(studentNO, studentName, this);
    window.exec();
}

QString ReceiptHistoryPage::currentReceiptNO() const
{
    const QModelIndex current = sgList->currentIndex();
    return model->receiptNO(current.isValid() ? current.row() : 0);
}

QString ReceiptHistoryPage::firstReceiptNO() const
{
    return model->receiptNO(0);
}

// Selected rows arrive in the order they were selected; sorting them puts the numbers in list
// order. With nothing selected the current row's number is used, and an empty list yields an empty
// result.
QStringList ReceiptHistoryPage::selectedReceiptNOs() const
{
    QList<int> rows;
    for (const QModelIndex &index : sgList->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    QStringList numbers;
    for (const int row : rows)
        numbers << model->receiptNO(row);
    if (numbers.isEmpty()) {
        if (const QString current = currentReceiptNO(); !current.isEmpty())
            numbers << current;
    }
    return numbers;
}

// Checks run in order: the void right, a receipt in the row, the model's void state, then a reason
// from the user. A failed void only shows its error, and the list is read again in either case.
void ReceiptHistoryPage::VoidCurrentReceipt()
{
    if (const QString refusal = Rights::Refusal(Rights::Right::VoidReceipt); !refusal.isEmpty()) {
        MyHelper::ShowTipMsg(refusal);
        return;
    }
    const QModelIndex current = sgList->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    const QString number = model->receiptNO(row);
    if (number.isEmpty()) {
        MyHelper::ShowTipMsg(Tr(u"没有可以作废的收据。"_s));
        return;
    }
    if (model->isVoid(row)) {
        MyHelper::ShowTipMsg(Tr(u"收据“%1”已作废。"_s).arg(number));
        return;
    }
    const QString reason = askVoidReason(this, number);
    if (reason.isEmpty())
        return;
    if (const ReceiptVoid::Outcome outcome = ReceiptVoid::VoidReceipt(number, reason); !outcome)
        MyHelper::ShowTipMsg(outcome.error);
    LoadHistory();
    // the voided receipt stays current when the list still shows it
    for (int r : {row, 0}) {
        if (r < model->rowCount() && model->receiptNO(r) == number) {
            sgList->setCurrentIndex(model->index(r, ReceiptHistoryModel::ColReceiptNO));
            break;
        }
    }
}
