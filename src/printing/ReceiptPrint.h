#pragma once

#include "printing/report/PreparedReport.h"
#include "printing/report/ReportDataSet.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

// Printing a stored receipt through a template file, without widgets: the receipt's datasets,
// the print settings of the settings file, and the prepared pages with one page set per copy
// part. The preview and direct printing on top of this are in ReceiptPrinter.h.
namespace ReceiptPrint {

// The keys of section "Main" read at every print.
struct PrintOptions
{
    bool onePaperOneLian = true;  // isOnePaperOneLian: the template holds one part per sheet
    bool portrait = true;         // isPortrait: orientation of every report page
    int copies = 1;               // PrintCopies
    bool lian2 = false;           // isLian2: one part per sheet: also the second part
    bool lian3 = false;           // isLian3: one part per sheet: also the third part
    QString caption1;             // Lian1, default "① 存根联"
    QString caption2;             // Lian2, default "② 客户联"
    QString caption3;             // Lian3, default "③ 财务联"
    bool reprintMark = true;      // false: Main.ReprintMark stays empty (an export is not a print)

    PrintOptions();
    // Reads the keys; a PrintCopies that is empty, not a whole number or below 1 means one copy.
    static PrintOptions fromSettings();
};

// The datasets a template addresses: "Setting" (the print settings row), "Main" (the receipt
// header, field ReceiptQR: its signed text for a QR code, see signing/ReceiptSignature.h, and
// field ReprintMark: the reprint mark, see loadReceipt) and "Detail" (its lines).
struct ReceiptData
{
    ReportDataSet setting;
    ReportDataSet main;
    ReportDataSet detail;
};

// Loads the datasets of one receipt, values bound: the print settings row 1, the header with
// that number, and its lines in the order they were stored. False when a query failed; the
// database layer has then shown its error report. A number that is not stored gives an empty
// "Main". "Main" also gets field ReprintMark: what a print made on printDay carries near the
// title after the prints stored so far (PrintRecord::ReprintMark; empty for the first print).
bool loadReceipt(const QString &receiptNO, ReceiptData &data, const QDate &printDay = QDate::currentDate());

// Whether the receipt is void (Status 作废): its prepared pages carry a large diagonal "作废".
bool isVoid(const ReceiptData &data);

// The numbers of the receipts stored for a day (its ReceiptDate), in number order.
QStringList receiptsOfDay(const QDate &day);

// The numbers of the newest stored receipts (by receipt date, then number), at most limit.
QStringList newestReceipts(int limit = 200);

// A receipt with lineCount course lines (1 to 30) and every column of the tables, whose amounts,
// total, capital text and digit columns agree; for template authors and tests. The receipt
// number is SampleReceiptNO.
ReceiptData sampleReceipt(int lineCount);
inline constexpr char16_t SampleReceiptNO[] = u"A2612120001";

// The template file of a template name: Data/Template/<name>.fr3.
QString templateFile(const QString &templateName);

// The pages of one page set of a receipt in a prepared document (one outline entry), and how
// many copy parts they hold (one, or three when all parts share a sheet).
struct ReceiptPages
{
    QString receiptNO;
    int firstPage = 0;
    int pageCount = 0;
    int parts = 1;
};

struct Result
{
    PreparedReport report;         // no pages when the template could not be read
    QString error;                 // which template file could not be read, and why
    QStringList warnings;          // problems of the template found while preparing
    QList<ReceiptPages> receipts;  // the page sets of the stored receipts, in page order
};

// Loads the template and prepares the receipt as printing does:
// 1. every report page portrait, or landscape (paper turned) when options.portrait is false;
// 2. the datasets; the logo (Setting.Logo) into PicLogo1..3 and the QR code (Setting.QRCode)
//    into picQRCode1..3, each when the file exists and the object is in the template;
// 3. copies from the options;
// 4. onePaperOneLian: mmLian1..3 all show caption1 for a first page set, then caption2 and
//    caption3 for further page sets when lian2 / lian3; otherwise one page set with mmLian1..3
//    showing caption1..3 (lian2 and lian3 play no part).
// Each page set is one outline entry titled with its caption. The pages of a void receipt carry
// a large diagonal "作废" (a DrawItem::Stamp) across each part: one per page, or one per caption
// object mmLian1..3 on a page that holds several parts.
Result prepare(const QString &templateFile, const ReceiptData &data, const PrintOptions &options);

// Several stored receipts as one document: each receipt prepared as prepare() does (its parts
// one after another), the receipts in the order given; each outline entry is titled with the
// receipt's number and the part. progress(done) is called before each receipt (done receipts so
// far) and cancels the whole when it returns false (error then says so and there are no pages).
// A number that is not stored is skipped with a warning. Each receipt's reprint mark is that of a
// print on printDay.
Result prepareBatch(const QString &templateFile, const QStringList &receiptNOs, const PrintOptions &options,
                    const std::function<bool(int done)> &progress = {}, const QDate &printDay = QDate::currentDate());

// The calibration page of a template: on the template's paper, a millimetre grid (a line every
// mm, stronger every 5 and 10 mm, numbered every 10 mm from the paper's corner) and, in red, the
// outlines of the template's digit boxes where a receipt puts them. Printed through a printer's
// calibration and laid over a pre-printed form, it shows how far the printer is off.
Result calibrationPage(const QString &templateFile);

}  // namespace ReceiptPrint
