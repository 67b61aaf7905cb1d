/*
 * Paints prepared pages onto any QPainter and builds image rendering, PDF export and PNG export on
 * that. paintPage() maps each draw item from millimetres to device units through Mapper, turning
 * the whole page when it is marked turned. It draws the items in list order, so later items cover
 * earlier ones. renderPage() paints onto a white image at a dpi and pixel ratio. writePdf() paints
 * every page into an in-memory PDF with each page's own paper layout, passes the bytes through
 * repairPdfText() and saves them through QSaveFile. writePng() renders one file per page.
 */
#include "printing/report/ReportPainter.h"

#include "printing/report/PdfTextRepair.h"
#include "printing/report/ReportFont.h"
#include "printing/report/ReportQrCode.h"
#include "text/LanguageText.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>

#include <cmath>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace ReportPainter {
namespace {

// PDF device units per inch; the PDF's dots per millimetre are 1200 / 25.4 ≈ 47.24.
constexpr int PdfResolution = 1200;

Qt::PenStyle penStyle(LineStyle s)
{
    switch (s) {
    case LineStyle::Solid: return Qt::SolidLine;
    case LineStyle::Dash: return Qt::DashLine;
    case LineStyle::Dot: return Qt::DotLine;
    }
    // Any other value falls back to a solid line.
    return Qt::SolidLine;
}

// Maps millimetres of the designed page to device pixels.
struct Mapper
{
    double sx;
    double sy;

    QPointF point(QPointF mm) const { return {mm.x() * sx, mm.y() * sy}; }
    QRectF rect(const QRectF &mm) const { return {point(mm.topLeft()), point(mm.bottomRight())}; }
};

// A stamp's text as outlines, turned along the area's rising diagonal and made as large as fits
// inside the area with a little room to spare; the same on every device.
void paintStamp(QPainter &painter, const QRectF &area, const DrawItem &item)
{
    const QString text = item.plainText();
    if (text.isEmpty() || area.isEmpty())
        return;
    QFont font = ReportFont::font(item.font);
    // The text is laid out at 100 points only to get its shape; the scale below sets the size
    // drawn.
    font.setPointSizeF(100);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF glyphs = path.boundingRect();
    if (glyphs.isEmpty())
        return;
    // A glyph box w×h turned by the diagonal's angle needs w·cos + h·sin of width and w·sin +
    // h·cos of height; the scale is the smaller fit times 0.85. Example: a 100×100 area gives 45°,
    // a 100×20 glyph box needs about 84.9 each way, and the scale is 0.85 × 100 / 84.9 ≈ 1.0.
    const double angle = std::atan2(area.height(), area.width());
    const double c = std::cos(angle), s = std::sin(angle);
    const double scale = 0.85
                         * std::min(area.width() / (glyphs.width() * c + glyphs.height() * s),
                                    area.height() / (glyphs.width() * s + glyphs.height() * c));
    painter.save();
    painter.translate(area.center());
    // Negative because y grows downward, so the text rises from lower left to upper right.
    painter.rotate(-angle * 180 / M_PI);
    painter.scale(scale, scale);
    // Puts the glyph box's centre on the area's centre after rotation and scaling.
    painter.translate(-glyphs.center());
    painter.fillPath(path, item.color);
    painter.restore();
}

QPen makePen(const DrawItem &item, double dotsPerMm, const PaintOptions &options)
{
    // The width is scaled to device units, but never drawn thinner than minPenWidthPx.
    QPen pen(item.penColor, std::max(item.penWidth * dotsPerMm, options.minPenWidthPx), penStyle(item.penStyle),
             Qt::SquareCap, Qt::MiterJoin);
    return pen;
}

}  // namespace

void paintPage(QPainter &painter, const PreparedPage &page, double dotsPerMmX, double dotsPerMmY,
               const PaintOptions &options)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);

    Mapper map{dotsPerMmX, dotsPerMmY};
    if (page.turned) {
        // Designed (x, y) goes to paper (y, W - x): a quarter turn counter-clockwise.
        painter.translate(0, page.size.width() * dotsPerMmY);
        painter.rotate(-90);
        // After the turn, the painter's x runs along the device's y axis, so the two scales swap.
        map = Mapper{dotsPerMmY, dotsPerMmX};
    }
    // Pen widths use the smaller scale, so lines are not drawn thicker on a device with unequal x
    // and y resolution.
    const double penScale = std::min(map.sx, map.sy);

    for (int index = 0; index < page.items.size(); ++index) {
        const DrawItem &item = page.items.at(index);
        switch (item.kind) {
        case DrawItem::Line:
            painter.setPen(makePen(item, penScale, options));
            painter.drawLine(QLineF(map.point(item.line.p1()), map.point(item.line.p2())));
            break;
        case DrawItem::Rect:
            // A zero pen width means no frame and an invalid fill means no fill; the brush is
            // reset afterwards so later items are not filled.
            painter.setPen(item.penWidth > 0 ? makePen(item, penScale, options) : QPen(Qt::NoPen));
            painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(map.rect(item.rect));
            painter.setBrush(Qt::NoBrush);
            break;
        case DrawItem::Image:
            if (!item.image.isNull())
                painter.drawImage(map.rect(item.rect), item.image);
            break;
        case DrawItem::QRCode:
            ReportQrCode::paint(painter, map.rect(item.rect), {item.moduleCount, item.modules}, item.color);
            break;
        case DrawItem::Stamp: paintStamp(painter, map.rect(item.rect), item); break;
        case DrawItem::Text: {
            // The highlight covers the union of the line boxes and is painted before the clip is
            // set, behind the text.
            if (options.highlightedItems.contains(index)) {
                QRectF hit;
                for (const TextLine &l : item.lines)
                    hit = hit.united(l.box);
                painter.fillRect(map.rect(hit), QColor(255, 220, 0, 140));
            }
            // A text never shows outside its object's box.
            painter.save();
            painter.setClipRect(map.rect(item.rect), Qt::IntersectClip);
            painter.setFont(ReportFont::font(item.font));
            painter.setPen(item.color);
            // Metrics come from the painter's device, so the widths used for alignment match what
            // drawText draws at this resolution.
            const QFontMetricsF metrics(painter.font(), painter.device());
            for (const TextLine &l : item.lines) {
                const QRectF box = map.rect(l.box);
                const double width = metrics.horizontalAdvance(l.text);
                double x = box.left();
                if (item.halign == HAlign::Center)
                    x = box.center().x() - width / 2;
                else if (item.halign == HAlign::Right)
                    x = box.right() - width;
                // The baseline is in designed millimetres and is scaled by sy; x comes from the
                // alignment inside the line's box.
                painter.drawText(QPointF(x, l.baseline * map.sy), l.text);
            }
            painter.restore();
            break;
        }
        }
    }
    painter.restore();
}

QImage renderPage(const PreparedPage &page, double dpi, qreal devicePixelRatio, const PaintOptions &options)
{
    // Example: 96 dpi at ratio 2 gives about 7.56 dots per mm, so a 210 mm wide page becomes 1588
    // pixels wide.
    const double dotsPerMm = dpi * devicePixelRatio / 25.4;
    const QSizeF paper = page.paperSize();
    QImage image(std::max(1, int(std::ceil(paper.width() * dotsPerMm))),
                 std::max(1, int(std::ceil(paper.height() * dotsPerMm))), QImage::Format_RGB32);
    const int dotsPerMeter = int(std::lround(dotsPerMm * 1000));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintPage(painter, page, dotsPerMm, dotsPerMm, options);
    }
    // The ratio is set only after painting, so the painting above works in raw device pixels.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QPageLayout pageLayout(const PreparedPage &page)
{
    // Portrait at the page's paper size with zero margins in full page mode, so what paintPage
    // draws fills the sheet.
    const QPageSize size(page.paperSize(), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    QPageLayout layout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

// With no pages, fails with its own message. The PDF is built in memory first, so its text can be
// repaired before the file is touched. QSaveFile replaces the file only on commit, so a failed
// write leaves an existing file unchanged.
bool writePdf(const PreparedReport &report, const QString &fileName, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why.isEmpty() ? Tr(u"无法写入文件：%1"_s).arg(QFileInfo(fileName).absoluteFilePath())
                                   : Tr(u"无法写入文件：%1（%2）"_s).arg(QFileInfo(fileName).absoluteFilePath(), why);
        return false;
    };
    if (report.pages.isEmpty()) {
        if (error)
            *error = Tr(u"没有可导出的页面"_s);
        return false;
    }
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(PdfResolution);
        writer.setCreator(u"青禾培训收据助手"_s);
        writer.setTitle(QFileInfo(fileName).completeBaseName());
        writer.setPageLayout(pageLayout(report.pages.constFirst()));
        QPainter painter;
        // The failure message then has no reason attached.
        if (!painter.begin(&writer))
            return fail({});
        const double dotsPerMm = PdfResolution / 25.4;
        for (int i = 0; i < report.pages.size(); ++i) {
            if (i > 0) {
                // Each later page sets its own layout before newPage(), so pages of different
                // paper sizes each get their own sheet size.
                writer.setPageLayout(pageLayout(report.pages.at(i)));
                writer.newPage();
            }
            paintPage(painter, report.pages.at(i), dotsPerMm, dotsPerMm);
        }
        if (!painter.end())
            return fail({});
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(repairPdfText(pdf)) < 0 || !file.commit())
        return fail(file.errorString());
    return true;
}

bool writePng(const PreparedReport &report, const QString &fileName, double dpi, QStringList *written, QString *error)
{
    const QFileInfo info(fileName);
    const QString base = info.path() + u'/' + info.completeBaseName();
    for (int i = 0; i < report.pages.size(); ++i) {
        // A single page is saved as base.png and several as base-1.png, base-2.png and so on, next
        // to the given name, whose suffix is replaced.
        const QString name = report.pages.size() == 1 ? base + u".png"_s : u"%1-%2.png"_s.arg(base).arg(i + 1);
        QImage image = renderPage(report.pages.at(i), dpi);
        // Saved as plain pixels, without a device pixel ratio.
        image.setDevicePixelRatio(1);
        // Stops at the first page that cannot be saved; files saved before it remain and are
        // already listed in written.
        if (!image.save(name, "PNG")) {
            if (error)
                *error = Tr(u"无法写入文件：%1"_s).arg(QFileInfo(name).absoluteFilePath());
            return false;
        }
        if (written)
            written->append(name);
    }
    return true;
}

}  // namespace ReportPainter
