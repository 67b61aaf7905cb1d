/*
 * Shows an import plan before anything is written. openFor reads the file with ReadTable, judges
 * its rows with Prepare, and only when both succeed builds the dialog. The constructor lays out a
 * summary of counts and columns, a read-only grid with one row per planned row coloured by
 * verdict, and the 导入 and 取消 buttons. 导入 hands the kept plan and file name to Apply, stores the
 * count written and accepts. AskImportFile remembers the folder of the last chosen file for the
 * rest of the run.
 */
#include "masterdata/ufrmImportPreview.h"

#include "text/LanguageText.h"
#include "text/MyHelper.h"
#include "widgets/WindowHelper.h"

#include <QBrush>
#include <QColor>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;
using MasterDataImport::Kind;
using MasterDataImport::Verdict;

QString TfrmImportPreview::VerdictText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::New: return Tr(u"将新增"_s);
    case Verdict::Registered: return Tr(u"已登记"_s);
    case Verdict::Refused: return Tr(u"拒绝"_s);
    }
    // Reached only for a value outside the three enumerators; it yields empty text.
    return {};
}

TfrmImportPreview::TfrmImportPreview(MasterDataImport::Plan plan, const QString &fileName, QWidget *parent)
    : QDialog(parent)
    , m_plan(std::move(plan))
    , m_fileName(fileName)
{
    setObjectName(u"TfrmImportPreview"_s);
    setWindowTitle(m_plan.kind == Kind::Students ? Tr(u"导入学生信息"_s) : Tr(u"导入课程信息"_s));
    resize(960, 560);

    lblSummary = new QLabel(this);
    lblSummary->setObjectName(u"lblSummary"_s);
    lblSummary->setWordWrap(true);
    const QStringList captions = MasterDataImport::FieldCaptions(m_plan.kind);
    QStringList missing;
    // A field counts as missing when columnOfField has no entry for it (value gives -1) or maps it
    // below zero. Example: three captions and columnOfField {0: 2} list fields 1 and 2.
    for (int f = 0; f < captions.size(); ++f)
        if (m_plan.columnOfField.value(f, -1) < 0)
            missing << Tr(captions.at(f));
    QString summary = Tr(u"文件：%1"_s).arg(QFileInfo(fileName).fileName()) + u"\n"_s
                      + Tr(u"新增 %1 行，已登记 %2 行，拒绝 %3 行。"_s)
                            .arg(m_plan.count(Verdict::New))
                            .arg(m_plan.count(Verdict::Registered))
                            .arg(m_plan.count(Verdict::Refused));
    if (!missing.isEmpty())
        summary += u"\n"_s + Tr(u"文件里没有的列（留空）：%1"_s).arg(missing.join(u", "_s));
    if (!m_plan.ignoredHeaders.isEmpty())
        summary += u"\n"_s + Tr(u"不导入的列：%1"_s).arg(m_plan.ignoredHeaders.join(u", "_s));
    lblSummary->setText(summary);

    // Three fixed columns plus one per field caption; five captions give eight columns.
    sgPreview = new QTableWidget(int(m_plan.rows.size()), FirstFieldColumn + int(captions.size()), this);
    sgPreview->setObjectName(u"sgPreview"_s);
    sgPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgPreview->verticalHeader()->setVisible(false);
    QStringList headers = {Tr(u"行"_s), Tr(u"结果"_s), Tr(u"原因"_s)};
    for (const QString &caption : captions)
        headers << Tr(caption);
    sgPreview->setHorizontalHeaderLabels(headers);
    const QBrush refused(QColor(0xfd, 0xe2, 0xe2));
    const QBrush registered(QColor(0xee, 0xee, 0xee));
    for (int r = 0; r < m_plan.rows.size(); ++r) {
        const MasterDataImport::RowPlan &row = m_plan.rows.at(r);
        QStringList cells = {QString::number(row.line), VerdictText(row.verdict), row.reason};
        // Field values follow the three fixed cells, so value i lands in column FirstFieldColumn +
        // i; a row with fewer values leaves its last columns without items.
        cells << row.values;
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            if (c == ColReason)
                item->setToolTip(cells.at(c));  // the column is kept narrow; the whole reason on hover
            // New rows keep the grid's default background.
            if (row.verdict == Verdict::Refused)
                item->setBackground(refused);
            else if (row.verdict == Verdict::Registered)
                item->setBackground(registered);
            sgPreview->setItem(r, c, item);
        }
    }
    sgPreview->resizeColumnsToContents();
    // The reason column first fits its contents and is then capped at 360 pixels; narrower reasons
    // keep their fitted width.
    sgPreview->setColumnWidth(ColReason, std::min(sgPreview->columnWidth(ColReason), 360));

    btnImport = new QPushButton(Tr(u"导入"_s), this);
    btnImport->setObjectName(u"btnImport"_s);
    // With no new rows there is nothing to write, so only 取消 is left.
    btnImport->setEnabled(m_plan.count(Verdict::New) > 0);
    btnImport->setDefault(true);
    btnCancel = new QPushButton(Tr(u"取消"_s), this);
    btnCancel->setObjectName(u"btnCancel"_s);
    connect(btnImport, &QPushButton::clicked, this, &TfrmImportPreview::btnImportClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnImport);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary);
    layout->addWidget(sgPreview, 1);
    layout->addLayout(buttons);
    WindowHelper::CloseOnEscape(this);
}

void TfrmImportPreview::btnImportClick()
{
    const Checked<int> written = MasterDataImport::Apply(m_plan, m_fileName);
    // On failure the dialog stays open and m_written keeps its previous value, so the operator can
    // still cancel.
    if (!written) {
        MyHelper::ShowTipMsg(written.error);
        return;
    }
    m_written = *written;
    MyHelper::ShowDoneMsg(MasterDataImport::Summary(m_plan, m_written));
    accept();
}

TfrmImportPreview *TfrmImportPreview::openFor(Kind kind, const QString &path, QWidget *parent)
{
    const Checked<MasterDataImport::Table> table = MasterDataImport::ReadTable(path);
    if (!table) {
        MyHelper::ShowTipMsg(table.error);
        return nullptr;
    }
    MasterDataImport::Plan plan = MasterDataImport::Prepare(kind, *table);
    if (!plan.error.isEmpty()) {
        MyHelper::ShowTipMsg(plan.error);
        return nullptr;
    }
    auto *preview = new TfrmImportPreview(std::move(plan), path, parent);
    // The dialog deletes itself when closed, so a caller may use the returned pointer only to
    // connect to it, not keep it.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, which leaves the caller time to connect to accepted before the
    // operator can press 导入.
    preview->open();
    return preview;
}

QString TfrmImportPreview::AskImportFile(QWidget *parent)
{
    // Initialised once, on the first call, to the Documents folder; later calls start in the
    // folder of the last file chosen.
    static QString lastDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString chosen =
        QFileDialog::getOpenFileName(parent, Tr(u"导入"_s), lastDir, Tr(u"表格文件 (*.xlsx *.csv)"_s));
    if (!chosen.isEmpty())
        lastDir = QFileInfo(chosen).absolutePath();
    return chosen;
}
