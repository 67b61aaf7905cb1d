#include "receipts/ReceiptHistoryPage.h"

#include "helpers/Settings.h"
#include "helpers/IniHelper.h"
#include "helpers/SearchFileHelper.h"
#include "printing/ReceiptPrint.h"
#include "printing/ReceiptPrinter.h"
#include "receipts/ReceiptHistoryModel.h"
#include "helpers/LanguageText.h"

#include <QAction>
#include <QDate>
#include <QItemSelectionModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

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
    cbbListFilter->addItems({Tr(u"全部单据"_s), Tr(u"当天单据"_s), Tr(u"当月单据"_s)});
    lbl16->setBuddy(cbbListFilter);

    auto *lbl4 = new QLabel(u"打印模板"_s, this);
    lbl4->setObjectName(u"lbl4"_s);
    cbbTemplate = new QComboBox(this);
    cbbTemplate->setObjectName(u"cbbTemplate"_s);
    cbbTemplate->setMinimumContentsLength(18);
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

    bar->addWidget(lbl16);
    bar->addWidget(cbbListFilter);
    bar->addSpacing(16);
    bar->addWidget(lbl4);
    bar->addWidget(cbbTemplate);
    bar->addWidget(imgRefreshTemplate);
    bar->addStretch(1);
    bar->addWidget(btnPreviewReceipt);
    bar->addWidget(btnPrintReceipt);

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
    sgList->horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
    sgList->horizontalHeader()->setSortIndicatorShown(true);
    sgList->setSortingEnabled(true);
    for (int c = 0; c < ReceiptHistoryModel::ColumnCount; ++c)
        sgList->setColumnWidth(c, c == 0 ? 50 : c == 2 ? 190 : 100);
    outer->addWidget(sgList, 1);

    pmList = new QMenu(this);
    pmList->setObjectName(u"pmList"_s);
    QAction *deleteSelected = pmList->addAction(u"删除所选收据"_s);
    deleteSelected->setObjectName(u"mniDeleteSelected"_s);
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
    connect(previewDay, &QAction::triggered, this,
            [this, dayOfCurrentRow] { ReceiptPrinter::previewBatch(dayOfCurrentRow(), cbbTemplate->currentText(), this); });
    connect(printDay, &QAction::triggered, this,
            [this, dayOfCurrentRow] { ReceiptPrinter::printBatch(dayOfCurrentRow(), cbbTemplate->currentText(), this); });
    pmList->addSeparator();
    QAction *deleteAll = pmList->addAction(u"删除全部收据"_s);
    deleteAll->setObjectName(u"mniDeleteAll"_s);
    sgList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sgList, &QTableView::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmList->popup(sgList->viewport()->mapToGlobal(pos)); });
    connect(deleteSelected, &QAction::triggered, this, [this] {
        if (const QString number = currentReceiptNO(); !number.isEmpty())
            emit deleteSelectedRequested(number);
    });
    connect(deleteAll, &QAction::triggered, this, &ReceiptHistoryPage::deleteAllRequested);

    connect(sgList, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit editRequested(model->receiptNO(index.row()));
    });
    connect(cbbListFilter, &QComboBox::activated, this, &ReceiptHistoryPage::cbbListFilterChange);
    connect(imgRefreshTemplate, &QToolButton::clicked, this, [this] { SearchFileHelper::BindTemplateCombo(cbbTemplate); });
    connect(cbbTemplate, &QComboBox::activated, this, [this](int index) {
        Settings::ReceiptTemplateIndex.write(index);
    });
    connect(btnPreviewReceipt, &QPushButton::clicked, this, &ReceiptHistoryPage::previewRequested);
    connect(btnPrintReceipt, &QPushButton::clicked, this, &ReceiptHistoryPage::printRequested);
    connect(model, &ReceiptHistoryModel::reloaded, this, &ReceiptHistoryPage::countChanged);
}

int ReceiptHistoryPage::LoadHistory()
{
    model->setFilter(cbbListFilter->currentIndex());
    const int count = model->reload();
    if (count > 0 && !sgList->currentIndex().isValid())
        sgList->setCurrentIndex(model->index(0, 1));
    return count;
}

void ReceiptHistoryPage::cbbListFilterChange()
{
    LoadHistory();
    Settings::ReceiptListFilter.write(cbbListFilter->currentIndex());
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
