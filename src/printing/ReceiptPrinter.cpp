#include "printing/ReceiptPrinter.h"

#include "printing/PrintRecord.h"
#include "printing/ReceiptPrint.h"
#include "printing/report/ReportEngine.h"
#include "printing/report/ReportPreview.h"
#include "printing/report/ReportPrinter.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace ReceiptPrinter {
namespace {

std::unique_ptr<QPrinter> setUpPrinter(const PrinterChoice &choice, const QString &docName, int copies, QWidget *parent)
{
    const QPrinterInfo info =
        choice.name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(choice.name);
    if (info.isNull() && QPrinterInfo::availablePrinterNames().isEmpty()) {
        MyHelper::ShowTipMsg(Tr(u"没有找到可用的打印机，请先在系统中安装并设置默认打印机。"_s));
        return nullptr;
    }
    auto printer = info.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                                 : std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer->setDocName(docName);
    printer->setCopyCount(copies);
    if (!choice.problem.isEmpty() || info.isNull()) {
        if (!choice.problem.isEmpty())
            MyHelper::ShowTipMsg(choice.problem);
        QPrintDialog dialog(printer.get(), parent);
        if (dialog.exec() != QDialog::Accepted)
            return nullptr;
    }
    return printer;
}

// The receipt's datasets, or nothing when there is no receipt to print (the user was told) or
// a query failed (the database layer reported it).
std::optional<ReceiptPrint::ReceiptData> receiptData(const QString &receiptNO)
{
    if (receiptNO.trimmed().isEmpty()) {
        MyHelper::ShowTipMsg(Tr(u"没有选中的收据，无法打印。请先在收据列表中选择一张收据。"_s));
        return std::nullopt;
    }
    ReceiptPrint::ReceiptData data;
    if (!ReceiptPrint::loadReceipt(receiptNO, data))
        return std::nullopt;
    if (data.main.rowCount() == 0) {
        MyHelper::ShowTipMsg(Tr(u"找不到收据 %1，无法打印。"_s).arg(receiptNO));
        return std::nullopt;
    }
    return data;
}

// A printer set up for the choice; with a problem (the remembered printer is missing) the user
// is told and picks one in the print dialog. Null when cancelled or no printer is installed.
std::unique_ptr<QPrinter> choosePrinterFor(const QString &docName, int copies, QWidget *parent)
{
    const PrinterChoice choice =
        choosePrinter(PrintSettingStore::PrinterName.read(), QPrinterInfo::availablePrinterNames());
    return setUpPrinter(choice, docName, copies, parent);
}

// Records the print of the receipts on the printed pages (indexes; all pages when empty), with
// the copy parts of each that went out: their print count and audit rows. The paper is out
// already, so a record that cannot be written is only said.
void recordPrint(const QList<ReceiptPrint::ReceiptPages> &receipts, const QList<int> &pages, int copies)
{
    QList<PrintRecord::Printed> job;
    for (const ReceiptPrint::ReceiptPages &r : receipts) {
        const bool printed = pages.isEmpty() || std::any_of(pages.cbegin(), pages.cend(), [&](int p) {
                                 return p >= r.firstPage && p < r.firstPage + r.pageCount;
                             });
        if (!printed)
            continue;
        if (!job.isEmpty() && job.constLast().receiptNO == r.receiptNO)
            job.last().parts += r.parts;
        else
            job << PrintRecord::Printed{r.receiptNO, r.parts};
    }
    if (job.isEmpty())
        return;
    const PrintRecord::Outcome outcome = PrintRecord::Record(job, copies);
    if (!outcome.result) {
        QStringList numbers;
        for (const PrintRecord::Printed &p : std::as_const(job))
            numbers << p.receiptNO;
        MyHelper::ShowTipMsg(Tr(u"收据 %1 已送去打印，但打印次数和操作日志没能记下：%2"_s)
                                 .arg(numbers.join(u"、"_s), outcome.result.error));
    }
}

// Sends prepared receipts to a printer that is set up and records the print.
bool sendToPrinter(const ReceiptPrint::Result &result, QPrinter &printer)
{
    ReportPrinter::Options options;
    options.calibration = calibrationFor(printer);
    QString error;
    const int copies = std::max(1, printer.copyCount());  // printing a PDF file sets it back to one
    if (!ReportPrinter::print(result.report, printer, options, nullptr, &error)) {
        MyHelper::ShowTipMsg(error);
        return false;
    }
    recordPrint(result.receipts, {}, copies);
    return true;
}

}  // namespace

ReportDesigner::ReceiptSource storedReceipts()
{
    return {[] { return ReceiptPrint::newestReceipts(); },
            [](const QString &receiptNO) -> QList<ReportDataSet> {
                ReceiptPrint::ReceiptData data;
                if (!ReceiptPrint::loadReceipt(receiptNO, data))
                    return {};
                return {data.main, data.detail, data.setting};
            }};
}

PrinterChoice choosePrinter(const QString &remembered, const QStringList &installed)
{
    if (remembered.isEmpty() || installed.contains(remembered))
        return {remembered, {}};
    return {QString(), Tr(u"找不到打印机“%1”，请在打印对话框中选择打印机。"_s).arg(remembered)};
}

ReportPrinter::Calibration toCalibration(const PrintSettingStore::PrinterCalibration &c)
{
    return {c.offsetX, c.offsetY, c.scale};
}

ReportPrinter::Calibration calibrationFor(const QPrinter &printer)
{
    if (printer.outputFormat() != QPrinter::NativeFormat || !printer.outputFileName().isEmpty())
        return {};
    return toCalibration(PrintSettingStore::LoadCalibration(printer.printerName()));
}

std::unique_ptr<ReportPreview> createPreview(const QString &receiptNO, const QString &templateName, QWidget *parent)
{
    const auto data = receiptData(receiptNO);
    if (!data)
        return nullptr;
    ReceiptPrint::Result result = ReceiptPrint::prepare(ReceiptPrint::templateFile(templateName), *data,
                                                        ReceiptPrint::PrintOptions::fromSettings());
    auto preview = std::make_unique<ReportPreview>(std::move(result.report), parent);
    preview->setWindowTitle(Tr(u"打印预览 - 收据 %1（%2）"_s).arg(receiptNO, templateName));
    preview->setDocumentName(Tr(u"收据_%1"_s).arg(receiptNO));
    preview->setMessage(result.error);
    preview->setWarnings(result.warnings);
    preview->setPrinterName(PrintSettingStore::PrinterName.read());
    // The receipt's page sets on the pages shown, for counting what a print sends out.
    auto pageSets = std::make_shared<QList<ReceiptPrint::ReceiptPages>>(result.receipts);
    // The receipt prepared now from the stored data and the template as it is saved: a print
    // carries the reprint mark of the prints counted so far, an export none (it is not a print).
    // Nothing when the receipt or the template cannot be read any more.
    const QString file = ReceiptPrint::templateFile(templateName);
    auto prepareNow = [receiptNO, file, pageSets](bool withMark) -> std::optional<PreparedReport> {
        ReceiptPrint::ReceiptData now;
        if (!ReceiptPrint::loadReceipt(receiptNO, now) || now.main.rowCount() == 0)
            return std::nullopt;
        ReceiptPrint::PrintOptions options = ReceiptPrint::PrintOptions::fromSettings();
        options.reprintMark = withMark;
        ReceiptPrint::Result again = ReceiptPrint::prepare(file, now, options);
        if (!again.error.isEmpty())
            return std::nullopt;
        if (withMark)
            *pageSets = again.receipts;
        return std::move(again.report);
    };
    preview->setOutputSource(
        [prepareNow](ReportPreview::Output output) { return prepareNow(output == ReportPreview::Output::Print); });
    // 设计: the template opens in the designer with this receipt's data as stored now; the pages
    // shown are prepared again afterwards, saved or not.
    preview->setDesignHandler([file, receiptNO, prepareNow](QWidget *over) {
        ReportEngine report;
        report.loadFromFile(file);
        ReportDesigner designer(report, file, over);
        ReceiptPrint::ReceiptData now;
        if (ReceiptPrint::loadReceipt(receiptNO, now))
            designer.setDataSets({now.main, now.detail, now.setting});
        designer.setReceiptSource(storedReceipts());
        designer.exec();
        return prepareNow(true);
    });
    preview->setCalibration(&calibrationFor);
    // A print from the preview is counted; the preview then shows what the next print carries.
    preview->setPrintedHandler([window = preview.get(), pageSets, prepareNow](const QList<int> &pages, int copies) {
        recordPrint(*pageSets, pages, copies);
        if (std::optional<PreparedReport> next = prepareNow(true)) {
            const int page = window->currentPage();
            window->setReport(std::move(*next));
            window->setCurrentPage(std::min(page, int(window->report().pages.size()) - 1));
        }
    });
    return preview;
}

void preview(const QString &receiptNO, const QString &templateName, QWidget *parent)
{
    if (auto window = createPreview(receiptNO, templateName, parent))
        window->exec();
}

namespace {

// The receipt prepared for printing; nothing when there is no receipt or no template (the user
// was told).
std::optional<ReceiptPrint::Result> prepareToPrint(const QString &receiptNO, const QString &templateName)
{
    const auto data = receiptData(receiptNO);
    if (!data)
        return std::nullopt;
    ReceiptPrint::Result result = ReceiptPrint::prepare(ReceiptPrint::templateFile(templateName), *data,
                                                        ReceiptPrint::PrintOptions::fromSettings());
    if (!result.error.isEmpty()) {
        MyHelper::ShowTipMsg(result.error);
        return std::nullopt;
    }
    return result;
}

}  // namespace

bool print(const QString &receiptNO, const QString &templateName)
{
    const auto result = prepareToPrint(receiptNO, templateName);
    if (!result)
        return false;
    const auto printer = choosePrinterFor(Tr(u"收据_%1"_s).arg(receiptNO), result->report.copies, nullptr);
    return printer && sendToPrinter(*result, *printer);
}

bool print(const QString &receiptNO, const QString &templateName, QPrinter &printer)
{
    const auto result = prepareToPrint(receiptNO, templateName);
    return result && sendToPrinter(*result, printer);
}

void PrintReceipt(const QString &receiptNO, const QString &templateName, bool showPreview, QWidget *parent)
{
    if (showPreview)
        preview(receiptNO, templateName, parent);
    else
        print(receiptNO, templateName);
}

}  // namespace ReceiptPrinter

namespace ReceiptPrinter {

bool printCalibrationPage(const QString &templateName, const QString &printerName,
                          const PrintSettingStore::PrinterCalibration &calibration, QWidget *parent)
{
    const ReceiptPrint::Result page = ReceiptPrint::calibrationPage(ReceiptPrint::templateFile(templateName));
    if (!page.error.isEmpty()) {
        MyHelper::ShowTipMsg(page.error);
        return false;
    }
    const auto printer =
        setUpPrinter(choosePrinter(printerName, QPrinterInfo::availablePrinterNames()), Tr(u"打印校准页"_s), 1, parent);
    if (!printer)
        return false;
    ReportPrinter::Options options;
    if (printer->outputFormat() == QPrinter::NativeFormat && printer->outputFileName().isEmpty())
        options.calibration = toCalibration(calibration);
    QString error;
    if (!ReportPrinter::print(page.report, *printer, options, nullptr, &error)) {
        MyHelper::ShowTipMsg(error);
        return false;
    }
    return true;
}

}  // namespace ReceiptPrinter

namespace ReceiptPrinter {
namespace {

// The receipts prepared as one document, with a progress dialog; nothing when cancelled, when
// there is nothing to print or the template could not be read (the user was told).
std::optional<ReceiptPrint::Result> batch(const QStringList &receiptNOs, const QString &templateName, QWidget *parent)
{
    if (receiptNOs.isEmpty()) {
        MyHelper::ShowTipMsg(Tr(u"没有选中的收据，无法打印。请先在收据列表中选择收据。"_s));
        return std::nullopt;
    }
    QProgressDialog progress(Tr(u"正在准备收据……"_s), Tr(u"取消"_s), 0, int(receiptNOs.size()), parent);
    progress.setObjectName(u"dlgBatchProgress"_s);
    progress.setWindowTitle(Tr(u"批量打印"_s));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    ReceiptPrint::Result result =
        ReceiptPrint::prepareBatch(ReceiptPrint::templateFile(templateName), receiptNOs,
                                   ReceiptPrint::PrintOptions::fromSettings(), [&](int done) {
                                       progress.setValue(done);
                                       progress.setLabelText(Tr(u"正在准备第 %1 张，共 %2 张收据……"_s)
                                                                 .arg(std::min(done + 1, int(receiptNOs.size())))
                                                                 .arg(receiptNOs.size()));
                                       return !progress.wasCanceled();
                                   });
    if (progress.wasCanceled())
        return std::nullopt;
    if (!result.error.isEmpty()) {
        MyHelper::ShowTipMsg(result.error);
        return std::nullopt;
    }
    return result;
}

}  // namespace

std::unique_ptr<ReportPreview> createBatchPreview(const QStringList &receiptNOs, const QString &templateName,
                                                  QWidget *parent)
{
    std::optional<ReceiptPrint::Result> result = batch(receiptNOs, templateName, parent);
    if (!result)
        return nullptr;
    auto preview = std::make_unique<ReportPreview>(std::move(result->report), parent);
    preview->setWindowTitle(Tr(u"打印预览 - %1 张收据（%2）"_s).arg(receiptNOs.size()).arg(templateName));
    preview->setDocumentName(Tr(u"收据_%1等%2张"_s).arg(receiptNOs.constFirst()).arg(receiptNOs.size()));
    preview->setWarnings(result->warnings);
    preview->setPrinterName(PrintSettingStore::PrinterName.read());
    preview->setCalibration(&calibrationFor);
    auto pageSets = std::make_shared<QList<ReceiptPrint::ReceiptPages>>(result->receipts);
    // As for one receipt: prepared again when printed (the marks of the counts stored by then) or
    // exported (no marks).
    auto prepareNow = [receiptNOs, file = ReceiptPrint::templateFile(templateName),
                       pageSets](bool withMark) -> std::optional<PreparedReport> {
        ReceiptPrint::PrintOptions options = ReceiptPrint::PrintOptions::fromSettings();
        options.reprintMark = withMark;
        ReceiptPrint::Result again = ReceiptPrint::prepareBatch(file, receiptNOs, options);
        if (!again.error.isEmpty() || again.report.isEmpty())
            return std::nullopt;
        if (withMark)
            *pageSets = again.receipts;
        return std::move(again.report);
    };
    preview->setOutputSource(
        [prepareNow](ReportPreview::Output output) { return prepareNow(output == ReportPreview::Output::Print); });
    preview->setPrintedHandler([window = preview.get(), pageSets, prepareNow](const QList<int> &pages, int copies) {
        recordPrint(*pageSets, pages, copies);
        if (std::optional<PreparedReport> next = prepareNow(true)) {
            const int page = window->currentPage();
            window->setReport(std::move(*next));
            window->setCurrentPage(std::min(page, int(window->report().pages.size()) - 1));
        }
    });
    return preview;
}

void previewBatch(const QStringList &receiptNOs, const QString &templateName, QWidget *parent)
{
    if (auto window = createBatchPreview(receiptNOs, templateName, parent))
        window->exec();
}

bool printBatch(const QStringList &receiptNOs, const QString &templateName, QWidget *parent)
{
    std::optional<ReceiptPrint::Result> result = batch(receiptNOs, templateName, parent);
    if (!result)
        return false;
    const auto printer = choosePrinterFor(Tr(u"收据_%1等%2张"_s).arg(receiptNOs.constFirst()).arg(receiptNOs.size()),
                                          result->report.copies, parent);
    return printer && sendToPrinter(*result, *printer);
}

bool printBatch(const QStringList &receiptNOs, const QString &templateName, QPrinter &printer, QWidget *parent)
{
    std::optional<ReceiptPrint::Result> result = batch(receiptNOs, templateName, parent);
    return result && sendToPrinter(*result, printer);
}

}  // namespace ReceiptPrinter
