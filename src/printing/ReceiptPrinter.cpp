#include "printing/ReceiptPrinter.h"

#include "helpers/MyHelper.h"
#include "printing/ReceiptPrint.h"
#include "printing/report/ReportPreview.h"
#include "printing/report/ReportPrinter.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <optional>

using namespace Qt::StringLiterals;

namespace ReceiptPrinter {
namespace {

// The receipt's datasets, or nothing when there is no receipt to print (the user was told) or
// a query failed (the database layer reported it).
std::optional<ReceiptPrint::ReceiptData> receiptData(const QString &receiptNO)
{
    if (receiptNO.trimmed().isEmpty()) {
        MyHelper::ShowTipMsg(u"没有选中的收据，无法打印。请先在收据列表中选择一张收据。"_s);
        return std::nullopt;
    }
    ReceiptPrint::ReceiptData data;
    if (!ReceiptPrint::loadReceipt(receiptNO, data))
        return std::nullopt;
    if (data.main.rowCount() == 0) {
        MyHelper::ShowTipMsg(u"找不到收据 %1，无法打印。"_s.arg(receiptNO));
        return std::nullopt;
    }
    return data;
}

} // namespace

std::unique_ptr<ReportPreview> createPreview(const QString &receiptNO, const QString &templateName, QWidget *parent)
{
    const auto data = receiptData(receiptNO);
    if (!data)
        return nullptr;
    ReceiptPrint::Result result = ReceiptPrint::prepare(ReceiptPrint::templateFile(templateName), *data,
                                                        ReceiptPrint::PrintOptions::fromSettings());
    auto preview = std::make_unique<ReportPreview>(std::move(result.report), parent);
    preview->setWindowTitle(u"打印预览 - 收据 %1（%2）"_s.arg(receiptNO, templateName));
    preview->setDocumentName(u"收据_%1"_s.arg(receiptNO));
    preview->setMessage(result.error);
    preview->setWarnings(result.warnings);
    return preview;
}

void preview(const QString &receiptNO, const QString &templateName, QWidget *parent)
{
    if (auto window = createPreview(receiptNO, templateName, parent))
        window->exec();
}

bool print(const QString &receiptNO, const QString &templateName)
{
    const auto data = receiptData(receiptNO);
    if (!data)
        return false;
    const ReceiptPrint::Result result = ReceiptPrint::prepare(ReceiptPrint::templateFile(templateName), *data,
                                                              ReceiptPrint::PrintOptions::fromSettings());
    if (!result.error.isEmpty()) {
        MyHelper::ShowTipMsg(result.error);
        return false;
    }
    if (QPrinterInfo::defaultPrinter().isNull()) {
        MyHelper::ShowTipMsg(u"没有找到可用的打印机，请先在系统中安装并设置默认打印机。"_s);
        return false;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    printer.setDocName(u"收据_%1"_s.arg(receiptNO));
    printer.setCopyCount(result.report.copies);
    QString error;
    if (!ReportPrinter::print(result.report, printer, false, nullptr, &error)) {
        MyHelper::ShowTipMsg(error);
        return false;
    }
    return true;
}

void PrintReceipt(const QString &receiptNO, const QString &templateName, bool showPreview, QWidget *parent)
{
    if (showPreview)
        preview(receiptNO, templateName, parent);
    else
        print(receiptNO, templateName);
}

} // namespace ReceiptPrinter
