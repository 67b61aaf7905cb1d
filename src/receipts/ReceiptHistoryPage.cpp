#include "receipts/ReceiptHistoryPage.h"

#include "helpers/Settings.h"
#include "helpers/IniHelper.h"
#include "helpers/SearchFileHelper.h"
#include "printing/ReceiptPrint.h"
#include "printing/ReceiptPrinter.h"
#include "receipts/ReceiptHistoryModel.h"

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

ReceiptHistoryPage::ReceiptHistoryPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tsList"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(6);
    auto *bar = new QHBoxLayout;
    outer->addLayout(bar);

    auto *lbl16 = new QLabel(QStringLiteral("显示范围"), this);
    lbl16->setObjectName(QStringLiteral("lbl16"));
    cbbListFilter = new QComboBox(this);
    cbbListFilter->setObjectName(QStringLiteral("cbbListFilter"));
    cbbListFilter->addItems({QStringLiteral("全部单据"), QStringLiteral("当天单据"), QStringLiteral("当月单据")});
    lbl16->setBuddy(cbbListFilter);

    auto *lbl4 = new QLabel(QStringLiteral("打印模板"), this);
    lbl4->setObjectName(QStringLiteral("lbl4"));
    cbbTemplate = new QComboBox(this);
    cbbTemplate->setObjectName(QStringLiteral("cbbTemplate"));
    cbbTemplate->setMinimumContentsLength(18);
    cbbTemplate->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lbl4->setBuddy(cbbTemplate);
    imgRefreshTemplate = new QToolButton(this);
    imgRefreshTemplate->setObjectName(QStringLiteral("imgRefreshTemplate"));
    imgRefreshTemplate->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    imgRefreshTemplate->setToolTip(QStringLiteral("刷新"));
    imgRefreshTemplate->setAccessibleName(QStringLiteral("刷新打印模板"));
    imgRefreshTemplate->setCursor(Qt::PointingHandCursor);
    imgRefreshTemplate->setAutoRaise(true);

    btnPreviewReceipt = new QPushButton(QStringLiteral("预览收据"), this);
    btnPreviewReceipt->setObjectName(QStringLiteral("btnPreviewReceipt"));
    btnPrintReceipt = new QPushButton(QStringLiteral("打印收据"), this);
    btnPrintReceipt->setObjectName(QStringLiteral("btnPrintReceipt"));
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
    sgList->setObjectName(QStringLiteral("sgList"));
    sgList->setToolTip(QStringLiteral("双击修改收据"));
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
    pmList->setObjectName(QStringLiteral("pmList"));
    QAction *deleteSelected = pmList->addAction(QStringLiteral("删除所选收据"));
    deleteSelected->setObjectName(QStringLiteral("mniDeleteSelected"));
    pmList->addSeparator();
    // Batch printing: the selected rows, or every receipt of the current row's day, as one job.
    QAction *previewSelected = pmList->addAction(QStringLiteral("批量预览所选收据"));
    previewSelected->setObjectName(QStringLiteral("mniBatchPreview"));
    QAction *printSelected = pmList->addAction(QStringLiteral("批量打印所选收据"));
    printSelected->setObjectName(QStringLiteral("mniBatchPrint"));
    QAction *previewDay = pmList->addAction(QStringLiteral("预览当天全部收据"));
    previewDay->setObjectName(QStringLiteral("mniBatchPreviewDay"));
    QAction *printDay = pmList->addAction(QStringLiteral("打印当天全部收据"));
    printDay->setObjectName(QStringLiteral("mniBatchPrintDay"));
    auto dayOfCurrentRow = [this] {
        const QModelIndex current = sgList->currentIndex();
        const int row = current.isValid() ? current.row() : 0;
        const QString date = model->data(model->index(row, ReceiptHistoryModel::ColReceiptDate)).toString().left(10);
        return ReceiptPrint::receiptsOfDay(QDate::fromString(date, QStringLiteral("yyyy-MM-dd")));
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
    QAction *deleteAll = pmList->addAction(QStringLiteral("删除全部收据"));
    deleteAll->setObjectName(QStringLiteral("mniDeleteAll"));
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
