/*
 * A dialog that shows one student's account as a read-only table with the totals below it. It
 * prints the account as a statement through the report engine and exports it to an xlsx workbook.
 * The constructor builds and wires the widgets, sets the default file chooser and then calls load,
 * which fills m_account once. preview and exportExcel both work from that stored account and do
 * not query again. PrepareStatement and ExportAccount are static and take any account, so they can
 * also be used without the dialog.
 */
#include "accounts/ufrmStudentAccount.h"

#include "db/ADOHelper.h"
#include "exports/XlsxExport.h"
#include "money/GlobalHelper.h"
#include "printing/report/ReportDataSet.h"
#include "printing/report/ReportEngine.h"
#include "printing/report/ReportPreview.h"
#include "settings/AppPaths.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {

// The last column of a row: the original's number for a refund, and the reason or the remark.
// The note of an entry; as built (Chinese) with asPrinted, for the printed statement.
QString noteOf(const StudentAccount::Entry &e, bool asPrinted = false)
{
    // A refund's original number comes first, then the reason, or the remark if there is no
    // reason. For example, a refund of R1 with reason 退学 gives "原收据编号：R1；退学".
    QStringList parts;
    if (e.isRefund())
        parts << (asPrinted ? u"原收据编号：%1"_s : Tr(u"原收据编号：%1"_s)).arg(e.originalNO);
    if (!e.refundReason.isEmpty())
        parts << e.refundReason;
    else if (!e.remark.isEmpty())
        parts << e.remark;
    return parts.join(u"；"_s);
}

}  // namespace

TfrmStudentAccount::TfrmStudentAccount(const QString &studentNO, const QString &studentName, QWidget *parent)
    : QDialog(parent)
    , m_studentNO(studentNO)
    , m_studentName(studentName)
{
    setObjectName(u"frmStudentAccount"_s);
    setWindowTitle(Tr(u"学生账户"_s));
    resize(860, 520);
    auto *outer = new QVBoxLayout(this);
    lblStudent = new QLabel(this);
    lblStudent->setObjectName(u"lblStudent"_s);
    outer->addWidget(lblStudent);

    sgAccount = new QTableWidget(0, ColumnCount, this);
    sgAccount->setObjectName(u"sgAccount"_s);
    sgAccount->setHorizontalHeaderLabels({Tr(u"序号"_s), Tr(u"收据编号"_s), Tr(u"开单日期"_s), Tr(u"类别"_s),
                                          Tr(u"金额"_s), Tr(u"付款方式"_s), Tr(u"原收据编号 / 原因"_s)});
    sgAccount->verticalHeader()->setVisible(false);
    sgAccount->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgAccount->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgAccount->horizontalHeader()->setStretchLastSection(true);
    outer->addWidget(sgAccount, 1);

    lblTotals = new QLabel(this);
    lblTotals->setObjectName(u"lblTotals"_s);
    btnPreview = new QPushButton(Tr(u"打印对账单"_s), this);
    btnPreview->setObjectName(u"btnPreview"_s);
    btnExportExcel = new QPushButton(Tr(u"导出Excel"_s), this);
    btnExportExcel->setObjectName(u"btnExportExcel"_s);
    btnClose = new QPushButton(Tr(u"关闭"_s), this);
    btnClose->setObjectName(u"btnClose"_s);
    auto *bar = new QHBoxLayout;
    bar->addWidget(lblTotals, 1);
    bar->addWidget(btnPreview);
    bar->addWidget(btnExportExcel);
    bar->addWidget(btnClose);
    outer->addLayout(bar);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnPreview, &QPushButton::clicked, this, &TfrmStudentAccount::preview);
    connect(btnExportExcel, &QPushButton::clicked, this, &TfrmStudentAccount::exportExcel);
    // The default chooser opens a save dialog in the Documents folder. exportExcel calls it only
    // through this member, so a test can replace it and skip the dialog.
    chooseExportFile = [this](const QString &proposed) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return QFileDialog::getSaveFileName(this, windowTitle(), QDir(dir).filePath(proposed),
                                            Tr(u"Excel文件 (*.xlsx)"_s));
    };
    // load must run last because it writes into lblStudent, sgAccount and lblTotals, which must
    // already exist.
    load();
}

void TfrmStudentAccount::load()
{
    lblStudent->setText(Tr(u"学生编号：%1　　学生姓名：%2"_s).arg(m_studentNO, m_studentName));
    const auto account = StudentAccount::Load(m_studentNO, m_studentName);
    // A failed read becomes an empty account, so the dialog still opens with no rows. The database
    // layer has already reported the error.
    m_account = account.value_or(StudentAccount::Account{});
    sgAccount->setRowCount(int(m_account.entries.size()));
    int row = 0;
    for (const StudentAccount::Entry &e : std::as_const(m_account.entries)) {
        // The order of these seven texts must match the Column enum, since texts[c] is placed in
        // column c for c up to ColumnCount.
        const QStringList texts = {QString::number(row + 1), e.receiptNO, e.receiptDate, StudentAccount::KindText(e),
                                   e.total.text(),           e.payType,   noteOf(e)};
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            if (c == ColTotal)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // A void entry stays listed with every cell greyed out; Load already leaves it out of
            // the totals.
            if (e.isVoid())
                item->setForeground(Qt::gray);
            sgAccount->setItem(row, c, item);
        }
        ++row;
    }
    sgAccount->resizeColumnsToContents();
    lblTotals->setText(Tr(u"已收合计：%1　　已退合计：%2　　净额：%3"_s)
                           .arg(m_account.paid.text(), m_account.refunded.text(), m_account.net().text()));
}

QString TfrmStudentAccount::StatementTemplateFile()
{
    const QString name = u"Report/学生对账单.fr3"_s;
    const QString own = QDir(AppPaths::dataDir()).filePath(name);
    // A copy in the data folder wins. Otherwise the copy built into the program under
    // ":/defaults/" is used.
    return QFileInfo::exists(own) ? own : u":/defaults/"_s + name;
}

PreparedReport TfrmStudentAccount::PrepareStatement(const StudentAccount::Account &account, const QDate &today,
                                                    QStringList *warnings)
{
    ReportEngine engine;
    // If the template is unreadable, its load error goes to warnings and an empty report is
    // returned, which preview recognises by its lack of pages.
    if (!engine.loadFromFile(StatementTemplateFile())) {
        if (warnings)
            *warnings << engine.loadError();
        return {};
    }
    // The Account data set has one row. The amounts are stored values, Receipts is the entry
    // count, and PrintDate comes from the today parameter rather than the clock.
    engine.addDataSet(ReportDataSet(
        u"Account"_s,
        {u"StudentNO"_s, u"StudentName"_s, u"Paid"_s, u"Refunded"_s, u"Net"_s, u"Receipts"_s, u"PrintDate"_s},
        {{account.studentNO, account.studentName, account.paid.stored(), account.refunded.stored(),
          account.net().stored(), int(account.entries.size()), today.toString(u"yyyy-MM-dd"_s)}}));
    ReportDataSet entries(u"Entry"_s, {u"index"_s, u"ReceiptNO"_s, u"ReceiptDate"_s, u"Kind"_s, u"Total"_s,
                                       u"PayType"_s, u"OriginalNO"_s, u"Note"_s});
    // ++index numbers the Entry rows from 1.
    int index = 0;
    for (const StudentAccount::Entry &e : account.entries)
        // the statement is a Chinese form: its words stay Chinese in any language of the screen
        entries.appendRow({++index, e.receiptNO, e.receiptDate, StudentAccount::KindText(e, true), e.total.stored(),
                           e.payType, e.originalNO, noteOf(e, true)});
    engine.addDataSet(entries);
    QSqlQuery q;
    // The Setting data set is added only when the query succeeds; otherwise the template runs
    // without it.
    if (ADOHelper::select(q, u"select * from tb_PrintSetting where id = 1"_s))
        engine.addDataSet(ReportDataSet::fromQuery(u"Setting"_s, q));
    engine.prepare(PrepareMode::Discard, Tr(u"学生对账单"_s));
    if (warnings)
        *warnings << engine.warnings();
    return engine.prepared();
}

void TfrmStudentAccount::preview()
{
    QStringList warnings;
    PreparedReport report = PrepareStatement(m_account, QDate::currentDate(), &warnings);
    // No pages means nothing to show, so the warnings are shown as a tip and no preview opens.
    if (report.pages.isEmpty()) {
        MyHelper::ShowTipMsg(warnings.join(u"\n"_s));
        return;
    }
    ReportPreview window(std::move(report), this);
    window.setDocumentName(Tr(u"学生对账单"_s) + u" "_s + m_account.studentName);
    // Any warnings from a report that did prepare are handed to the preview window.
    window.setWarnings(warnings);
    window.exec();
}

QString TfrmStudentAccount::ExportAccount(const StudentAccount::Account &account, const QString &path)
{
    const QStringList headers = {Tr(u"序号"_s), Tr(u"收据编号"_s), Tr(u"开单日期"_s),         Tr(u"类别"_s),
                                 Tr(u"金额"_s), Tr(u"付款方式"_s), Tr(u"原收据编号 / 原因"_s)};
    // next and totals are cursors for the row callback, which returns one row per call. Entries
    // come first, then the three total rows, and returning false ends the table. With 2 entries,
    // five calls return true and the sixth returns false.
    qsizetype next = 0;
    int totals = 0;
    const auto written = XlsxExport::WriteTable(
        path, Tr(u"学生账户"_s), headers,
        [&](QVariantList &row, QString *) {
            if (next < account.entries.size()) {
                const StudentAccount::Entry &e = account.entries[next++];
                // next has already been advanced, so int(next) is the 1-based row number.
                row = {int(next),
                       e.receiptNO,
                       e.receiptDate,
                       StudentAccount::KindText(e),
                       QVariant::fromValue(XlsxExport::Cell{e.total.stored(), true, false}),
                       e.payType,
                       noteOf(e)};
                return true;
            }
            const QList<std::pair<QString, Money>> sums = {{Tr(u"已收合计"_s), account.paid},
                                                           {Tr(u"已退合计"_s), account.refunded},
                                                           {Tr(u"净额"_s), account.net()}};
            if (totals >= sums.size())
                return false;
            const auto &[caption, amount] = sums[totals++];
            // A total row puts its caption under 收据编号 and its amount under 金额, lining up with the
            // entry amounts.
            row = {QVariant(), QVariant::fromValue(XlsxExport::Cell{caption, false, true}), QVariant(), QVariant(),
                   QVariant::fromValue(XlsxExport::Cell{amount.stored(), true, true})};
            return true;
        },
        {6, 18, 20, 12, 12, 10, 40});
    // An empty string means success; otherwise the writer's error text is returned.
    return written ? QString() : written.error;
}

void TfrmStudentAccount::exportExcel()
{
    const QString path = chooseExportFile(
        XlsxExport::ProposedFileName(Tr(u"学生账户"_s) + m_account.studentName, QDate::currentDate()) + u".xlsx"_s);
    // A cancelled or blank choice writes nothing.
    if (path.trimmed().isEmpty())
        return;
    // ExportAccount returns an empty string on success, so the done message is shown only then.
    if (const QString error = ExportAccount(m_account, path); error.isEmpty())
        MyHelper::ShowDoneMsg(Tr(u"导出成功！"_s));
    else
        MyHelper::ShowTipMsg(Tr(u"导出失败：%1"_s).arg(error));
}
