/*
 * Shows the sales statistics in one grid and a chart: runStatistics fills the model on the
 * user-interface thread, while backgroundWork hands readPlain a buffer that applyBackgroundResult
 * later moves into the model.
 */
#include "statistics/ufrmStatSale.h"

#include "statistics/StatConditionPanel.h"
#include "statistics/StatSaleModel.h"
#include "ui_ufrmStatSale.h"

#include <QHeaderView>

using namespace Qt::StringLiterals;

TfrmStatSale::TfrmStatSale(QWidget *parent)
    : TfrmStatBase(parent)
    , ui(new Ui::TfrmStatSale)
    , m_model(new StatSaleModel(this))
{
    ui->setupUi(this);
    setObjectName(u"frmStatSale"_s);
    gbResult = ui->gbResult;
    sg1 = ui->sg1;
    dbcht1 = ui->dbcht1;

    sg1->setModel(m_model);
    sg1->verticalHeader()->setVisible(false);
    sg1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sg1->verticalHeader()->setDefaultSectionSize(RowHeight);
    sg1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sg1->horizontalHeader()->setStretchLastSection(true);
    // Six widths, one for each StatSaleModel column from the index to the amount.
    const int widths[] = {50, 300, 120, 120, 120, 120};
    for (int c = 0; c < StatSaleModel::ColumnCount; ++c)
        sg1->setColumnWidth(c, widths[c]);

    setUpStat(ui->gbCondition, sg1, dbcht1, u"dlg1"_s);
}

TfrmStatSale::~TfrmStatSale()
{
    delete ui;
}

bool TfrmStatSale::runStatistics(const StatConditions::Conditions &conditions)
{
    // False only when run returns -1, a failed read; an empty result counts as done.
    return m_model->run(conditions) >= 0;
}

StatChartData TfrmStatSale::chartData() const
{
    return m_model->chartData();
}

void TfrmStatSale::clearStatistics()
{
    m_model->clear();
}

StatWorker::Work TfrmStatSale::backgroundWork(const StatConditions::Conditions &conditions)
{
    // Shared by the work on the worker thread and m_pending, so the buffer outlives whichever of
    // them is released first.
    auto result = std::make_shared<QList<StatSaleModel::Row>>();
    m_pending = result;
    return [result, conditions](QSqlDatabase &db, const StatWorker::Step &step, QString *error) {
        return StatSaleModel::readPlain(db, conditions, *result, step, error);
    };
}

void TfrmStatSale::applyBackgroundResult()
{
    if (m_pending)
        m_model->applyRows(std::move(*m_pending));
    m_pending.reset();
}
