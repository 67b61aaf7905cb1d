/*
 * Shows the receipt statistics: the model runs the conditions on the user-interface thread or
 * takes what a background run read, and the detail grid shows the lines of the receipt clicked or
 * reached with the keyboard in the master grid. Every new, cleared or applied result empties the
 * detail grid, since its lines belonged to the previous result.
 */
#include "statistics/ufrmStatReceipt.h"

#include "receipts/ReceiptStore.h"
#include "statistics/StatConditionPanel.h"
#include "statistics/StatDetail.h"
#include "statistics/StatReceiptModel.h"
#include "text/LanguageText.h"
#include "ui_ufrmStatReceipt.h"
#include "widgets/ListGrid.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableWidget>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {

const QString DetailCaption = u"收据明细"_s;

}  // namespace

TfrmStatReceipt::TfrmStatReceipt(QWidget *parent)
    : TfrmStatBase(parent)
    , ui(new Ui::TfrmStatReceipt)
    , m_model(new StatReceiptModel(this))
{
    ui->setupUi(this);
    setObjectName(u"frmStatReceipt"_s);
    gbResult = ui->gbResult;
    gbMain = ui->gbMain;
    sgMain = ui->sgMain;
    dbcht1 = ui->dbcht1;
    spltr2 = ui->spltr2;
    grpDetail = ui->grpDetail;
    sgDetail = ui->sgDetail;

    sgMain->setModel(m_model);
    sgMain->verticalHeader()->setVisible(false);
    sgMain->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgMain->verticalHeader()->setDefaultSectionSize(RowHeight);
    sgMain->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sgMain->horizontalHeader()->setStretchLastSection(true);
    // One width per StatReceiptModel column; the loop reads ColumnCount entries from these nine.
    const int mainWidths[] = {50, 120, 170, 100, 100, 100, 100, 100, 100};
    for (int c = 0; c < StatReceiptModel::ColumnCount; ++c)
        sgMain->setColumnWidth(c, mainWidths[c]);

    ListGrid::setUp(sgDetail, RowHeight);
    sgDetail->setColumnCount(StatDetail::ColumnCount);
    sgDetail->setHorizontalHeaderLabels(StatDetail::headers());
    const QList<int> detailWidths = StatDetail::columnWidths();
    for (int c = 0; c < StatDetail::ColumnCount; ++c)
        sgDetail->setColumnWidth(c, detailWidths.at(c));

    // The detail group starts 150 pixels high; the splitter gives the rest to the receipts.
    grpDetail->setMinimumHeight(80);
    spltr2->setStretchFactor(0, 1);
    spltr2->setStretchFactor(1, 0);
    spltr2->setSizes({10000, 150});

    setUpStat(ui->gbCondition, sgMain, dbcht1, u"dlgSave"_s);

    connect(sgMain, &QTableView::clicked, this, &TfrmStatReceipt::sgMainClick);
    // Moving through the receipts with the keyboard shows their lines as clicks do.
    connect(sgMain->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Only while the grid has focus, so a current-row change made while focus is
                // elsewhere loads no lines.
                if (sgMain->hasFocus())
                    sgMainClick(current);
            });
}

TfrmStatReceipt::~TfrmStatReceipt()
{
    delete ui;
}

bool TfrmStatReceipt::runStatistics(const StatConditions::Conditions &conditions)
{
    const int count = m_model->run(conditions);
    clearLines();  // the lines shown belonged to the previous result
    // False only for the -1 of a failed read; an empty result still counts as done.
    return count >= 0;
}

StatChartData TfrmStatReceipt::chartData() const
{
    return m_model->chartData();
}

void TfrmStatReceipt::clearStatistics()
{
    m_model->clear();
    clearLines();
}

StatWorker::Work TfrmStatReceipt::backgroundWork(const StatConditions::Conditions &conditions)
{
    // The buffer is shared between the work, which fills it on the worker thread, and m_pending; a
    // later call replaces m_pending while an older work still holds its own buffer.
    auto result = std::make_shared<StatReceiptModel::Plain>();
    m_pending = result;
    return [result, conditions](QSqlDatabase &db, const StatWorker::Step &step, QString *error) {
        return StatReceiptModel::readPlain(db, conditions, *result, step, error);
    };
}

void TfrmStatReceipt::applyBackgroundResult()
{
    // With nothing pending the model keeps its rows, but the detail grid is still emptied below.
    if (m_pending)
        m_model->applyPlain(std::move(*m_pending));
    m_pending.reset();
    clearLines();
}

void TfrmStatReceipt::sgMainClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The totals row stands for no receipt: it has no lines.
    showLines(m_model->receiptNO(index.row()));
}

void TfrmStatReceipt::clearLines()
{
    sgDetail->setRowCount(0);
    grpDetail->setTitle(Tr(DetailCaption));
}

void TfrmStatReceipt::showLines(const QString &receiptNO)
{
    QList<ReceiptLine> lines;
    // An empty receipt number reads nothing: the grid is emptied and the title counts 0.
    if (!receiptNO.isEmpty()) {
        const std::optional<QList<ReceiptLine>> read = ReceiptStore::LoadLines(receiptNO);
        if (!read)
            return;  // reported by the database layer; the grid keeps what it held
        lines = *read;
    }
    // One alignment per detail column; the loop reads ColumnCount entries from these eight.
    const Qt::Alignment alignments[] = {Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignLeft,  Qt::AlignHCenter,
                                        Qt::AlignHCenter, Qt::AlignRight,   Qt::AlignRight, Qt::AlignHCenter};
    sgDetail->setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        // The line's position is passed counted from 1.
        const QStringList cells = StatDetail::CellTexts(receiptNO, lines.at(r), r + 1);
        for (int c = 0; c < StatDetail::ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            item->setTextAlignment(alignments[c] | Qt::AlignVCenter);
            sgDetail->setItem(r, c, item);
        }
    }
    // The caption is translated before %1 is filled, so a translation keeps the placeholder and
    // the count goes in afterwards.
    grpDetail->setTitle(Tr(u"收据明细 - 明细总数: %1"_s).arg(lines.size()));
}
