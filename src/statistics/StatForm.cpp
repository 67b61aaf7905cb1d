/*
 * Carries the behaviour both statistics windows share. setUpStat wires a window's condition panel,
 * result grid and chart view, and adds a progress bar and a background worker. 统计 checks the
 * conditions, then either computes at once through runStatistics or hands backgroundWork to the
 * worker, whose finished signal leads to applyBackgroundResult; both paths redraw the chart when a
 * chart mode is shown. The display mode swaps grid and chart. Exports write the grid, with a chart
 * picture, through file choosers that remember the last folder. The window-specific work rests on
 * today, answersAtOnce, runStatistics, clearStatistics, chartData, backgroundWork and
 * applyBackgroundResult.
 */
#include "statistics/StatForm.h"

#include "db/ADOHelper.h"
#include "exports/XlsxExport.h"
#include "statistics/StatChart.h"
#include "statistics/StatConditionPanel.h"
#include "text/Guard.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"
#include "widgets/WindowHelper.h"

#include <QAction>
#include <QBoxLayout>
#include <QBuffer>
#include <QChartView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QHideEvent>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTableView>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

TfrmStatBase::TfrmStatBase(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    // The file choosers are held as callables that export and save call; by default they ask with
    // the dialogs below.
    chooseExportFile = [this](const QString &proposed, GridExport::Format format) {
        return askSaveFile(proposed, format);
    };
    chooseChartFile = [this](const QString &proposed) { return askChartFile(proposed); };
    WindowHelper::CloseOnEscape(this);
}

TfrmStatBase::~TfrmStatBase()
{
    // a run under way stops before the window it reports to goes
    if (m_worker) {
        // Disconnected first, so nothing the worker emits while it is deleted reaches this
        // window's slots. It is deleted here, while the members it reports to are still alive.
        m_worker->disconnect(this);
        delete m_worker;
    }
}

void TfrmStatBase::setUpStat(TStatConditionPanel *panel, QTableView *grid, QChartView *chart,
                             const QString &saveDialogName)
{
    gbCondition = panel;
    // Copied so that code using the window's own members reaches the shared panel's controls.
    chkReceiptDate = gbCondition->chkReceiptDate;
    deBegein = gbCondition->deBegein;
    deEnd = gbCondition->deEnd;
    chkReceiptNO = gbCondition->chkReceiptNO;
    edtReceiptNO = gbCondition->edtReceiptNO;
    chkPayType = gbCondition->chkPayType;
    cbPayType = gbCondition->cbPayType;
    chkAccountant = gbCondition->chkAccountant;
    cbAccountant = gbCondition->cbAccountant;
    chkRecheck = gbCondition->chkRecheck;
    cbRecheck = gbCondition->cbRecheck;
    chkCashier = gbCondition->chkCashier;
    cbCashier = gbCondition->cbCashier;
    cbShowStyle = gbCondition->cbShowStyle;
    btnStat = gbCondition->btnStat;
    btnExportExcel = gbCondition->btnExportExcel;
    btnExportDoc = gbCondition->btnExportDoc;
    btnExportHtml = gbCondition->btnExportHtml;

    m_panel = panel;
    m_grid = grid;
    m_chart = chart;
    m_saveDialogName = saveDialogName;

    // Starts hidden; cbShowStyleChange shows it when the panel's FormShow sets a chart mode.
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_chart->hide();
    // The action belongs to the chart view and appears in its context menu through
    // ActionsContextMenu.
    auto *saveChart = new QAction(Tr(u"保存图片…"_s), m_chart);
    saveChart->setObjectName(u"actSaveChart"_s);
    connect(saveChart, &QAction::triggered, this, &TfrmStatBase::saveChartClick);
    m_chart->addAction(saveChart);
    m_chart->setContextMenuPolicy(Qt::ActionsContextMenu);

    // The bar of a run off the user-interface thread, above the result, hidden until one starts.
    m_worker = new StatWorker(this);
    // Parented to the grid's container so it can join the same layout. If that layout is not a box
    // layout, the bar is not inserted into any layout.
    m_progress = new QWidget(m_grid->parentWidget());
    m_progress->setObjectName(u"pnlStatProgress"_s);
    auto *bar = new QHBoxLayout(m_progress);
    bar->setContentsMargins(0, 0, 0, 4);
    bar->addWidget(new QLabel(Tr(u"正在统计…"_s), m_progress));
    m_progressBar = new QProgressBar(m_progress);
    m_progressBar->setObjectName(u"pbStat"_s);
    bar->addWidget(m_progressBar, 1);
    btnCancelStat = new QPushButton(Tr(u"取消"_s), m_progress);
    btnCancelStat->setObjectName(u"btnCancelStat"_s);
    bar->addWidget(btnCancelStat);
    m_progress->hide();
    // Inserted at the grid's index, so it sits just above the grid.
    if (auto *layout = qobject_cast<QBoxLayout *>(m_grid->parentWidget()->layout()))
        layout->insertWidget(layout->indexOf(m_grid), m_progress);
    connect(btnCancelStat, &QPushButton::clicked, m_worker, &StatWorker::cancel);
    // Each report sets the range anew, so total may change between reports.
    connect(m_worker, &StatWorker::progress, this, [this](int done, int total) {
        m_progressBar->setRange(0, total);
        m_progressBar->setValue(done);
    });
    connect(m_worker, &StatWorker::finished, this, &TfrmStatBase::backgroundFinished);

    connect(m_panel->btnStat, &QPushButton::clicked, this, &TfrmStatBase::btnStatClick);
    connect(m_panel->btnExportExcel, &QPushButton::clicked, this, &TfrmStatBase::btnExportExcelClick);
    connect(m_panel->btnExportDoc, &QPushButton::clicked, this, &TfrmStatBase::btnExportDocClick);
    connect(m_panel->btnExportHtml, &QPushButton::clicked, this, &TfrmStatBase::btnExportHtmlClick);
    connect(m_panel, &TStatConditionPanel::showStyleChanged, this, &TfrmStatBase::cbShowStyleChange);
}

void TfrmStatBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;  // the window manager restoring a minimised window is not a new showing
    WindowHelper::CentreOnOwner(this);
    FormShow();
}

void TfrmStatBase::FormShow()
{
    m_panel->FormShow(today());
}

void TfrmStatBase::btnStatClick()
{
    RunGuarded([this] {
        const StatConditions::Conditions conditions = m_panel->conditions();
        // Check runs before anything reads the database, so bad texts or dates never reach the
        // SQL.
        if (const QString problem = StatConditions::Check(conditions); !problem.isEmpty()) {
            // The figures shown belong to other conditions: they go before the reason is shown.
            clearStatistics();
            refreshChart();
            MyHelper::ShowTipMsg(problem);
            return;
        }
        // When the window cannot answer at once, the run moves to the worker and this click ends;
        // backgroundFinished redraws the chart later.
        if (!answersAtOnce(conditions)) {
            startBackground(conditions);
            return;
        }
        runStatistics(conditions);
        // In Figures mode the chart is hidden and not redrawn; cbShowStyleChange redraws it on a
        // switch.
        if (m_panel->showStyle() != StatConditions::Figures)
            refreshChart();
    });
}

void TfrmStatBase::startBackground(const StatConditions::Conditions &conditions)
{
    // the figures shown belong to other conditions
    clearStatistics();
    refreshChart();
    // A 0..0 range makes QProgressBar show a busy indicator until the worker's first progress
    // report.
    m_progressBar->setRange(0, 0);  // busy until the first month is read
    m_progress->show();
    // Disabled so that no second run starts while the worker runs; backgroundFinished enables it
    // again on every outcome.
    m_panel->btnStat->setEnabled(false);
    m_worker->start(backgroundWork(conditions));
}

void TfrmStatBase::backgroundFinished(bool ok, bool cancelled, const QString &error)
{
    m_progress->hide();
    m_panel->btnStat->setEnabled(true);
    // A failed run leaves the cleared result from startBackground; only a failure that was not a
    // cancel is reported.
    if (!ok) {
        if (!cancelled)
            ADOHelper::ShowErrorReport(u"GetQuery"_s, u"StatementError"_s, error);
        return;
    }
    RunGuarded([this] {
        applyBackgroundResult();
        if (m_panel->showStyle() != StatConditions::Figures)
            refreshChart();
    });
}

void TfrmStatBase::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Spontaneous hides, such as minimising, keep the run going; a real close cancels it.
    if (!event->spontaneous() && m_worker->isRunning())
        m_worker->cancel();  // nobody is left to read the result
}

void TfrmStatBase::cbShowStyleChange(int style)
{
    const bool figures = style == StatConditions::Figures;
    // The chart is rebuilt from the current result and the new mode before it is shown.
    if (!figures)
        refreshChart();
    m_grid->setVisible(figures);
    m_chart->setVisible(!figures);
}

void TfrmStatBase::refreshChart()
{
    StatChart::Show(m_chart, m_panel->showStyle(), chartData());
}

void TfrmStatBase::btnExportExcelClick()
{
    exportGrid(GridExport::Format::Excel);
}

void TfrmStatBase::btnExportDocClick()
{
    exportGrid(GridExport::Format::Word);
}

void TfrmStatBase::btnExportHtmlClick()
{
    exportGrid(GridExport::Format::Html);
}

void TfrmStatBase::exportGrid(GridExport::Format format)
{
    RunGuarded([this, format] {
        const QString path = chooseExportFile(XlsxExport::ProposedFileName(windowTitle(), today()), format);
        // An empty or blank path means the dialog was cancelled; nothing is written.
        if (path.trimmed().isEmpty())
            return;
        // Excel gets no picture. Word and HTML get exportChart's image, which is itself empty for
        // an empty result.
        const GridExport::Picture chart = format == GridExport::Format::Excel ? GridExport::Picture() : exportChart();
        const auto written = GridExport::Write(format, path, *m_grid->model(), windowTitle(), chart);
        if (written)
            MyHelper::ShowDoneMsg(Tr(u"导出成功！"_s));
        else
            MyHelper::ShowTipMsg(Tr(u"导出失败：%1"_s).arg(written.error));
    });
}

// The chart of the result for a file: in the display mode chosen, or as bars while the figures
// are shown; none for an empty result.
GridExport::Picture TfrmStatBase::exportChart() const
{
    const StatChartData data = chartData();
    if (data.isEmpty())
        return {};
    // Figures has no chart kind of its own, so it is exported as bars.
    const int style =
        m_panel->showStyle() == StatConditions::Figures ? int(StatConditions::BarChart) : m_panel->showStyle();
    const QImage image = StatChart::Image(style, data, ExportChartSize);
    QByteArray png;
    QBuffer buffer(&png);
    // A failure to draw or encode the image gives no picture rather than a broken one, and the
    // export still goes on.
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    // The PNG bytes travel with the image size in pixels.
    return {png, image.size()};
}

void TfrmStatBase::saveChartClick()
{
    RunGuarded([this] {
        const QString path = chooseChartFile(XlsxExport::ProposedFileName(windowTitle(), today()) + u".png"_s);
        if (path.trimmed().isEmpty())
            return;
        QImageWriter writer(path, "png");
        // Unlike the export, this saves the view as it is on screen, grabbed at its current size
        // rather than redrawn at ExportChartSize.
        if (writer.write(m_chart->grab().toImage()))
            MyHelper::ShowDoneMsg(Tr(u"导出成功！"_s));
        else
            MyHelper::ShowTipMsg(Tr(u"导出失败：%1"_s).arg(writer.errorString()));
    });
}

QString TfrmStatBase::askChartFile(const QString &proposedFileName)
{
    // Starts in the folder last chosen in either dialog, else in the Documents folder.
    const QString dir =
        m_exportDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : m_exportDir;
    const QString chosen = QFileDialog::getSaveFileName(this, windowTitle(), QDir(dir).filePath(proposedFileName),
                                                        Tr(u"PNG图片 (*.png)"_s));
    // A cancelled dialog returns empty and leaves the remembered folder as it is.
    if (!chosen.isEmpty())
        m_exportDir = QFileInfo(chosen).absolutePath();
    return chosen;
}

QString TfrmStatBase::askSaveFile(const QString &proposedFileName, GridExport::Format format)
{
    QFileDialog dialog(this, windowTitle());
    dialog.setObjectName(m_saveDialogName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // With AnyFile and a default suffix, a name typed without an extension gets the format's one.
    dialog.setDefaultSuffix(GridExport::DefaultSuffix(format));
    dialog.setNameFilter(GridExport::NameFilter(format));
    dialog.setDirectory(m_exportDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                              : m_exportDir);
    dialog.selectFile(proposedFileName);
    // A rejection, or no selected file, gives empty, which exportGrid treats as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    m_exportDir = QFileInfo(chosen).absolutePath();
    return chosen;
}
