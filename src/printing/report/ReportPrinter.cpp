/*
 * Sends prepared pages to a QPrinter. Each page gets its own page layout unless the printer's
 * paper is kept, and is painted through ReportPainter under the calibration's offset and scale. On
 * a native printer the pages are checked against the printer's minimum margins until one page
 * touches them, and a warning is added after the last page. PDF output carries its copies as
 * repeated passes over all pages. The painter begins on the first page and newPage separates every
 * later one; a failure at either point returns false with an error text.
 */
#include "printing/report/ReportPrinter.h"

#include "printing/report/ReportPainter.h"
#include "text/LanguageText.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace ReportPrinter {
namespace {

// The area an item covers, in the page's own coordinates. A line is padded by half its pen on
// every side, so a horizontal line with a 0.4 pen gives a box 0.4 tall. Text is the union of its
// line boxes, which is null when it has no lines. A stamp returns an empty box, so it is never
// tested against the margins.
QRectF bounds(const DrawItem &item)
{
    switch (item.kind) {
    case DrawItem::Line: {
        const double half = item.penWidth / 2;
        return QRectF(item.line.p1(), item.line.p2()).normalized().adjusted(-half, -half, half, half);
    }
    case DrawItem::Text: {
        QRectF r;
        for (const TextLine &l : item.lines)
            r = r.united(l.box);
        return r;
    }
    case DrawItem::Rect:
    case DrawItem::Image:
    case DrawItem::QRCode: return item.rect;
    case DrawItem::Stamp:  // a mark across the paper, which may well reach into the margin
        return {};
    }
    return {};
}

// The part of the paper outside the printer's printable area that a page's items touch.
bool touchesUnprintableMargin(const PreparedPage &page, const QMarginsF &minimumMm)
{
    // Null minimum margins mean the whole paper is printable, so no item can fall outside it.
    if (minimumMm.isNull())
        return false;
    const QSizeF paper = page.paperSize();
    const QRectF printable = QRectF(QPointF(0, 0), paper).marginsRemoved(minimumMm);
    for (const DrawItem &item : page.items) {
        QRectF r = bounds(item);
        // Lines are kept even when empty: a straight line with a zero pen has a zero-height box
        // and still needs checking.
        if (r.isEmpty() && item.kind != DrawItem::Line)
            continue;
        // Example: page width 210, box x 10..30, y 5..15 becomes x 5..15, y 180..200.
        if (page.turned)  // designed (x, y) lies at (y, W - x) on the turned paper
            r = QRectF(r.top(), page.size.width() - r.right(), r.height(), r.width());
        // contains is true only when the box lies wholly inside, so a box crossing the printable
        // edge by any amount counts.
        if (!printable.contains(r))
            return true;
    }
    return false;
}

}  // namespace

QSizeF printerPaper(const QPrinter &printer)
{
    // The full rectangle, margins included, in the page layout's orientation.
    return printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
}

bool pagesLargerThanPaper(const PreparedReport &report, const QPrinter &printer)
{
    const QSizeF paper = printerPaper(printer);
    return std::any_of(report.pages.cbegin(), report.pages.cend(), [&](const PreparedPage &page) {
        const QSizeF size = page.paperSize();
        // Example: a page 210.3 mm wide on 210 mm paper is within the half-millimetre allowance
        // and does not count.
        return size.width() > paper.width() + 0.5 || size.height() > paper.height() + 0.5;
    });
}

bool print(const PreparedReport &report, QPrinter &printer, bool keepPrinterPaper, QStringList *warnings,
           QString *error)
{
    // The remaining options stay at their defaults: identity calibration and no scale-to-fit.
    Options options;
    options.keepPrinterPaper = keepPrinterPaper;
    return print(report, printer, options, warnings, error);
}

bool print(const PreparedReport &report, QPrinter &printer, const Options &options, QStringList *warnings,
           QString *error)
{
    const bool keepPrinterPaper = options.keepPrinterPaper;
    // Fails before the printer is touched, so an empty report leaves its settings as they were.
    if (report.pages.isEmpty()) {
        if (error)
            *error = Tr(u"没有可打印的页面"_s);
        return false;
    }
    // With full page the painter's origin is the paper's corner, not the corner of the printable
    // area.
    printer.setFullPage(true);
    // A PDF file cannot ask for copies: write them out.
    int repeats = 1;
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // Example: a copy count of 3 gives three passes over all pages. The count is then set to 1
        // on the caller's printer, so the copies come only from the repeats.
        repeats = std::max(1, printer.copyCount());
        printer.setCopyCount(1);
    }
    QPainter painter;
    bool marginWarning = false;
    bool first = true;
    for (int r = 0; r < repeats; ++r) {
        for (const PreparedPage &page : report.pages) {
            // Set before begin or newPage, because the layout applies to the page that is about to
            // start.
            if (!keepPrinterPaper)
                printer.setPageLayout(ReportPainter::pageLayout(page));
            if (first) {
                // Only the first page begins the painter, and on failure nothing has been painted
                // yet.
                if (!painter.begin(&printer)) {
                    if (error)
                        *error = Tr(u"无法开始打印：打印机 %1 不可用"_s).arg(printer.printerName());
                    return false;
                }
                first = false;
            } else if (!printer.newPage()) {
                painter.end();
                if (error)
                    *error = Tr(u"打印中断：无法开始新的一页"_s);
                return false;
            }
            // Checked on native printers only, and once a page has hit the margins no later page
            // is checked.
            if (!marginWarning && printer.outputFormat() == QPrinter::NativeFormat) {
                QPageLayout layout = printer.pageLayout();
                layout.setUnits(QPageLayout::Millimeter);
                marginWarning = touchesUnprintableMargin(page, layout.minimumMargins());
            }
            // Example: at 600 dpi that is about 23.62 dots per mm.
            const double dotsPerMmX = painter.device()->logicalDpiX() / 25.4;
            const double dotsPerMmY = painter.device()->logicalDpiY() / 25.4;
            const Calibration &c = options.calibration;
            // A scale of zero or below is treated as 1.
            double factor = c.scale > 0 ? c.scale : 1;
            if (keepPrinterPaper && options.scaleToFit) {
                const QSizeF paper = printerPaper(printer);
                const QSizeF size = page.paperSize();
                // The min with 1.0 means a page is never enlarged. Example: a 297×210 page on
                // 210×297 paper gives min(1, 0.707, 1.414) = 0.707.
                factor *= std::min({1.0, paper.width() / size.width(), paper.height() / size.height()});
            }
            painter.save();
            // The translation comes before the scale, so the offset stays in true millimetres
            // while the content scales around the paper's corner.
            painter.translate(c.offsetX * dotsPerMmX, c.offsetY * dotsPerMmY);
            painter.scale(factor, factor);
            ReportPainter::paintPage(painter, page, dotsPerMmX, dotsPerMmY);
            painter.restore();
        }
    }
    painter.end();
    // At most one warning is added, whatever the number of pages that hit the margins.
    if (marginWarning && warnings)
        warnings->append(Tr(u"部分内容位于打印机无法打印的页边区域，可能印不出来。"_s));
    return true;
}

}  // namespace ReportPrinter
