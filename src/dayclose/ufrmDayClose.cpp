/*
 * A dialog that shows one day's close figures, with a choice of day and operator and buttons to
 * refresh, print, export and record the close. Showing the dialog, and every change of day or
 * operator, computes the figures with DayClose::Compute into m_figures. showFigures renders
 * m_figures into the two labels and two grids, and print and export use m_figures as it stands.
 * m_filling stops the refresh that the code's own changes to the date and the combo would
 * otherwise set off. Recording a close replaces m_figures with what was recorded.
 */
#include "dayclose/ufrmDayClose.h"

#include "dayclose/DayClosePrint.h"
#include "printing/PrintSettingStore.h"
#include "printing/report/ReportPreview.h"
#include "session/Rights.h"
#include "session/Session.h"
#include "text/LanguageHelper.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"
#include "widgets/WindowHelper.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {

// A read-only grid that selects whole rows. It has one column per heading, and its last column
// stretches.
QTableWidget *makeGrid(const QString &name, const QStringList &headings, QWidget *parent)
{
    auto *grid = new QTableWidget(0, int(headings.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headings);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(24);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// right is used for numbers. bold is used for section names and total lines.
QTableWidgetItem *cell(const QString &text, bool right = false, bool bold = false)
{
    auto *item = new QTableWidgetItem(text);
    if (right)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (bold) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
    return item;
}

}  // namespace

TfrmDayClose::TfrmDayClose(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"frmDayClose"_s);
    setWindowTitle(u"日结"_s);
    resize(960, 760);

    auto *conditions = new QHBoxLayout;
    auto *lblDay = new QLabel(u"日期"_s, this);
    lblDay->setObjectName(u"lblDay"_s);
    deDay = new QDateEdit(this);
    deDay->setObjectName(u"deDay"_s);
    deDay->setCalendarPopup(true);
    deDay->setDisplayFormat(u"yyyy-MM-dd"_s);
    auto *lblOperator = new QLabel(u"操作员"_s, this);
    lblOperator->setObjectName(u"lblOperator"_s);
    cbOperator = new QComboBox(this);
    cbOperator->setObjectName(u"cbOperator"_s);
    cbOperator->setMinimumWidth(140);
    btnRefresh = new QPushButton(u"刷新"_s, this);
    btnRefresh->setObjectName(u"btnRefresh"_s);
    btnPrint = new QPushButton(u"打印"_s, this);
    btnPrint->setObjectName(u"btnPrint"_s);
    btnExportExcel = new QPushButton(u"导出Excel"_s, this);
    btnExportExcel->setObjectName(u"btnExportExcel"_s);
    btnCloseDay = new QPushButton(u"结账"_s, this);
    btnCloseDay->setObjectName(u"btnCloseDay"_s);
    conditions->addWidget(lblDay);
    conditions->addWidget(deDay);
    conditions->addSpacing(12);
    conditions->addWidget(lblOperator);
    conditions->addWidget(cbOperator);
    conditions->addWidget(btnRefresh);
    conditions->addStretch(1);
    conditions->addWidget(btnPrint);
    conditions->addWidget(btnExportExcel);
    conditions->addWidget(btnCloseDay);

    lblTotals = new QLabel(this);
    lblTotals->setObjectName(u"lblTotals"_s);
    QFont big = lblTotals->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    lblTotals->setFont(big);
    lblTotals->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblClosed = new QLabel(this);
    lblClosed->setObjectName(u"lblClosed"_s);
    lblClosed->setWordWrap(true);
    LanguageHelper::KeepBuiltInText(lblTotals);
    LanguageHelper::KeepBuiltInText(lblClosed);

    gbSummary = new QGroupBox(u"汇总"_s, this);
    gbSummary->setObjectName(u"gbSummary"_s);
    sgSummary = makeGrid(u"sgSummary"_s, {u"类别"_s, u"项目"_s, u"张数"_s, u"金额"_s}, gbSummary);
    // The item column stretches instead of the last one, so the amount column keeps its set width
    // of 150.
    sgSummary->horizontalHeader()->setStretchLastSection(false);
    sgSummary->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    sgSummary->setColumnWidth(0, 120);
    sgSummary->setColumnWidth(2, 90);
    sgSummary->setColumnWidth(3, 150);
    auto *summaryLayout = new QVBoxLayout(gbSummary);
    summaryLayout->addWidget(sgSummary);

    gbReceipts = new QGroupBox(u"退费、作废和日结后补录的收据"_s, this);
    gbReceipts->setObjectName(u"gbReceipts"_s);
    sgReceipts = makeGrid(u"sgReceipts"_s,
                          {u"类别"_s, u"收据编号"_s, u"开单日期"_s, u"学生姓名"_s, u"金额"_s, u"操作员"_s, u"说明"_s},
                          gbReceipts);
    // Only the first six columns get fixed widths. The seventh, the note, takes the rest of the
    // space because makeGrid stretches the last section.
    const int widths[] = {100, 120, 100, 90, 90, 80};
    for (int i = 0; i < 6; ++i)
        sgReceipts->setColumnWidth(i, widths[i]);
    auto *receiptsLayout = new QVBoxLayout(gbReceipts);
    receiptsLayout->addWidget(sgReceipts);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(u"spltrDayClose"_s);
    splitter->addWidget(gbSummary);
    splitter->addWidget(gbReceipts);
    splitter->setStretchFactor(0, 5);
    splitter->setStretchFactor(1, 2);
    splitter->setChildrenCollapsible(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(conditions);
    layout->addWidget(lblTotals);
    layout->addWidget(lblClosed);
    layout->addWidget(splitter, 1);

    // m_exportDir remembers the folder of the last file chosen, and the dialog starts in Documents
    // until then. The function returns an empty string when the dialog is cancelled, and
    // exportExcel treats that as nothing to do.
    chooseExportFile = [this](const QString &proposed) {
        QFileDialog dialog(this, windowTitle());
        dialog.setObjectName(u"dlgDayCloseExport"_s);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(u"xlsx"_s);
        dialog.setNameFilter(Tr(u"Excel文件 (*.xlsx)"_s));
        dialog.setDirectory(m_exportDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                                  : m_exportDir);
        dialog.selectFile(proposed);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        m_exportDir = QFileInfo(dialog.selectedFiles().constFirst()).absolutePath();
        return dialog.selectedFiles().constFirst();
    };

    connect(btnRefresh, &QPushButton::clicked, this, &TfrmDayClose::refresh);
    // setDate, setCurrentIndex and clear all emit these signals. Without the m_filling guard,
    // showEvent would refresh more than once, and fillOperators, which refresh itself calls, would
    // re-enter refresh while it clears the combo.
    connect(deDay, &QDateEdit::dateChanged, this, [this] {
        if (!m_filling)
            refresh();
    });
    connect(cbOperator, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            refresh();
    });
    connect(btnPrint, &QPushButton::clicked, this, [this] {
        // The preview runs modally and is destroyed by its unique_ptr after exec returns.
        if (auto preview = createPreview())
            preview->exec();
    });
    connect(btnExportExcel, &QPushButton::clicked, this, &TfrmDayClose::exportExcel);
    connect(btnCloseDay, &QPushButton::clicked, this, &TfrmDayClose::closeDay);
    WindowHelper::CloseOnEscape(this);
}

TfrmDayClose::~TfrmDayClose() = default;

void TfrmDayClose::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each time the dialog is shown it resets to today and all operators, then reads the figures
    // once.
    m_filling = true;
    deDay->setDate(today());
    cbOperator->setCurrentIndex(0);
    m_filling = false;
    refresh();
}

QString TfrmDayClose::chosenOperator() const
{
    return cbOperator->currentData().toString();
}

void TfrmDayClose::fillOperators()
{
    m_filling = true;
    // The choice is read before clear. It is then restored by its item data, which is the
    // operator's name, or empty for all operators. A name no longer in the list falls back to
    // index 0, which means all operators.
    const QString chosen = chosenOperator();
    cbOperator->clear();
    cbOperator->addItem(Tr(u"全部操作员"_s), QString());
    for (const QString &name : DayClose::Operators(m_figures))
        cbOperator->addItem(name, name);
    const int index = cbOperator->findData(chosen);
    cbOperator->setCurrentIndex(index < 0 ? 0 : index);
    m_filling = false;
}

void TfrmDayClose::refresh()
{
    m_figures = DayClose::Compute(deDay->date(), chosenOperator());
    // with all operators chosen the day's figures name every operator of the day
    if (chosenOperator().isEmpty())
        fillOperators();
    // showFigures still runs after a failure. It empties the labels and grids and disables print,
    // export and close, so no stale figures remain on screen.
    if (!m_figures.ok)
        MyHelper::ShowTipMsg(Tr(u"日结数据读取失败：%1"_s).arg(m_figures.error));
    showFigures();
}

void TfrmDayClose::showFigures()
{
    const DayClose::Figures &f = m_figures;
    lblTotals->setText(f.ok ? DayClose::TotalsText(f) : QString());
    lblClosed->setText(f.ok ? DayClose::ClosedText(f) : QString());

    const QList<DayClose::Line> lines = f.ok ? DayClose::SummaryLines(f) : QList<DayClose::Line>{};
    sgSummary->setRowCount(int(lines.size()));
    QString section;
    for (int row = 0; row < lines.size(); ++row) {
        const DayClose::Line &line = lines.at(row);
        // A section name is shown on its first line only, as on paper. It is always bold.
        sgSummary->setItem(row, 0, cell(line.section == section ? QString() : line.section, false, true));
        sgSummary->setItem(row, 1, cell(line.name, false, line.total));
        sgSummary->setItem(row, 2, cell(QString::number(line.receipts), true, line.total));
        sgSummary->setItem(row, 3, cell(DayClose::AmountText(line.cents), true, line.total));
        section = line.section;
    }

    const QList<DayClose::Listed> listed = f.ok ? DayClose::ListedReceipts(f) : QList<DayClose::Listed>{};
    sgReceipts->setRowCount(int(listed.size()));
    for (int row = 0; row < listed.size(); ++row) {
        const DayClose::Listed &r = listed.at(row);
        const QStringList texts{r.kind,         r.receiptNO, r.day, r.studentName, DayClose::AmountText(r.cents),
                                r.operatorText, r.note};
        for (int column = 0; column < texts.size(); ++column)
            sgReceipts->setItem(row, column, cell(texts.at(column), column == 4));
        // Notes can be longer than the column, so the whole note is also shown as a tooltip.
        // Column 6 always has an item because texts has seven entries.
        sgReceipts->item(row, 6)->setToolTip(r.note);
    }
    btnPrint->setEnabled(f.ok);
    btnExportExcel->setEnabled(f.ok);
    // 结账 is for administrators; others see the figures and why they cannot close
    const QString refusal = Rights::Refusal(Rights::Right::DayClose);
    btnCloseDay->setEnabled(f.ok && refusal.isEmpty());
    btnCloseDay->setToolTip(refusal);
}

std::unique_ptr<ReportPreview> TfrmDayClose::createPreview()
{
    // When the template cannot be read, the preview still opens with the empty report and shows
    // the error as its message.
    DayClosePrint::Result result = DayClosePrint::prepare(m_figures);
    auto preview = std::make_unique<ReportPreview>(std::move(result.report), this);
    preview->setWindowTitle(Tr(u"打印预览 - 日结 %1"_s).arg(DayClose::DayText(m_figures.day)));
    preview->setDocumentName(DayClosePrint::documentName(m_figures));
    preview->setMessage(result.error);
    preview->setWarnings(result.warnings);
    preview->setPrinterName(PrintSettingStore::PrinterName.read());
    return preview;
}

bool TfrmDayClose::exportExcel()
{
    // The proposed file name is the document name plus ".xlsx".
    const QString path = chooseExportFile(DayClosePrint::documentName(m_figures) + u".xlsx"_s);
    if (path.isEmpty())
        return false;
    const QString error = DayClosePrint::writeWorkbook(path, m_figures);
    if (!error.isEmpty()) {
        MyHelper::ShowTipMsg(error);
        return false;
    }
    MyHelper::ShowDoneMsg(Tr(u"已导出到 %1"_s).arg(QDir::toNativeSeparators(path)));
    return true;
}

bool TfrmDayClose::closeDay()
{
    const QString who = chosenOperator().isEmpty() ? Tr(u"全部操作员"_s) : chosenOperator();
    // The confirmation quotes the totals on screen. Close computes the figures again inside its
    // transaction, so what it records can differ if receipts were saved in the meantime.
    QString question =
        Tr(u"结账 %1（%2）：%3？"_s).arg(DayClose::DayText(deDay->date()), who, DayClose::TotalsText(m_figures));
    if (m_figures.closed())
        question += u"\n"_s + Tr(u"这一天已经日结过，再次结账会另记一次。"_s);
    if (!MyHelper::ShowConfirmMsg(question))
        return false;
    DayClose::Figures figures;
    // The day and operator read here match m_figures, because every change to them refreshes the
    // figures.
    const ADOHelper::Result result = DayClose::Close(deDay->date(), chosenOperator(), &figures);
    // On failure, including the "Refused" result for a user who is not an administrator, nothing
    // is written and the figures on screen are kept.
    if (!result) {
        MyHelper::ShowTipMsg(Tr(u"日结未记录：%1"_s).arg(result.error));
        return false;
    }
    // The recorded figures are shown directly, without a refresh. Their closings now include the
    // new close, so ClosedText and the late lists reflect it. The operator list is not refilled.
    m_figures = figures;
    showFigures();
    MyHelper::ShowDoneMsg(Tr(u"日结已记录。"_s));
    return true;
}
