#pragma once

#include "printing/PrintSettingStore.h"
#include "printing/report/ReportPrinter.h"

#include <QString>
#include <QStringList>

#include <memory>

#include "printing/report/ReportDesigner.h"

class QPrinter;
class QWidget;
class ReportPreview;

// Printing a stored receipt from the main window (the history tab's "预览收据" and "打印收据",
// and "新增并打印" after the save). The caller passes the receipt number of the history list's
// current row and the template combo's text; the print settings are read from the settings
// file at every call.
//
//     ReceiptPrinter::PrintReceipt(receiptNO, cbbTemplate->currentText(), true, this);
//
// - An empty number (no receipt selected) or a number that is not stored: the user is told
//   that there is no such receipt to print; nothing is shown or printed.
// - A template file that is missing, empty or malformed: the preview opens and says which file
//   could not be read and why; direct printing says so in a message box. Nothing crashes.
// - Problems of a template (unknown fields, unreadable pictures) are listed in the preview's
//   status line; the receipt prints with those fields empty.
namespace ReceiptPrinter {

// Previews (preview true, the preview window is modal) or prints the receipt directly on the
// default printer with PrintCopies copies.
void PrintReceipt(const QString &receiptNO, const QString &templateName, bool preview, QWidget *parent);

// PrintReceipt(receiptNO, templateName, true, parent).
void preview(const QString &receiptNO, const QString &templateName, QWidget *parent);
// PrintReceipt(receiptNO, templateName, false, …): true when the pages went to the printer.
// Every print that goes to a printer (here, from the preview windows and in a batch) is counted:
// the receipt's PrintCount and a row 打印/补打 in the audit trail (PrintRecord); the first print
// is the original, every later one carries the reprint mark (field Main.ReprintMark). When that
// record cannot be written the user is told (the paper is out already).
bool print(const QString &receiptNO, const QString &templateName);
// The same on a printer the caller has set up (e.g. one writing a PDF file).
bool print(const QString &receiptNO, const QString &templateName, QPrinter &printer);

// The preview window PrintReceipt(…, true, …) shows, not yet shown; null when there is no
// receipt to preview (the user has been told). For callers that show it themselves.
std::unique_ptr<ReportPreview> createPreview(const QString &receiptNO, const QString &templateName, QWidget *parent);

// Batch printing from the history: the receipts (numbers, in this order) as one job, each in its
// parts, with a progress dialog that can cancel. The preview variant shows them in one preview;
// the print variant sends them to the remembered printer as one job.
std::unique_ptr<ReportPreview> createBatchPreview(const QStringList &receiptNOs, const QString &templateName,
                                                  QWidget *parent);
void previewBatch(const QStringList &receiptNOs, const QString &templateName, QWidget *parent);
bool printBatch(const QStringList &receiptNOs, const QString &templateName, QWidget *parent);
bool printBatch(const QStringList &receiptNOs, const QString &templateName, QPrinter &printer, QWidget *parent);

// The stored receipts for the designer's preview, the newest first.
ReportDesigner::ReceiptSource storedReceipts();

// The printer to print on: the remembered one (PrinterName) when it is installed; otherwise the
// system's default (empty name), and when a remembered printer is missing, problem says so.
struct PrinterChoice
{
    QString name;
    QString problem;
};
PrinterChoice choosePrinter(const QString &remembered, const QStringList &installed);

// The stored calibration of the printer a job goes to; none for a printer that writes a file.
ReportPrinter::Calibration calibrationFor(const QPrinter &printer);
ReportPrinter::Calibration toCalibration(const PrintSettingStore::PrinterCalibration &c);

// Prints the calibration page of a template on a printer (empty: the default) with the given
// calibration, so the user can lay it over a form. A missing printer is said so and the print
// dialog opens instead. True when the page went to the printer.
bool printCalibrationPage(const QString &templateName, const QString &printerName,
                          const PrintSettingStore::PrinterCalibration &calibration, QWidget *parent);

}  // namespace ReceiptPrinter
