/*
 * Measures and breaks report text into lines against a 1×1 image set to 1200 dots per inch, so the
 * lines do not depend on any screen or printer. The shared TextMeasure turns text, font and width
 * into lines plus line height, ascent and widest width in millimetres, and shortens lines with an
 * ellipsis. layoutMemoText runs breaking, optional shrinking, dropping of lines that do not fit,
 * elision and vertical placement in that order. requiredMemoHeight and textWidth use the same
 * measurement, so a grown memo and its drawn text agree.
 */
#include "printing/report/ReportTextLayout.h"

#include "printing/report/ReportFont.h"

#include <QFontMetricsF>
#include <QImage>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>

namespace ReportTextLayout {
namespace {

// Breaks text into lines at the reference resolution; one instance serves every prepare.
class TextMeasure
{
public:
    // Result of one break: the lines with trailing blanks removed, one empty entry per empty
    // paragraph, and the metrics in mm.
    struct Broken
    {
        QStringList lines;
        double lineHeight = 0;  // mm
        double ascent = 0;      // mm
        double maxWidth = 0;    // mm, widest line
    };

    // A function-local static, created on first use and then shared, so every caller measures
    // against the same reference image.
    static TextMeasure &instance()
    {
        static TextMeasure measure;
        return measure;
    }

    Broken breakText(const QString &text, const FontSpec &spec, double widthMm, bool wrap)
    {
        const QFont font = ReportFont::font(spec);
        const QFontMetricsF metrics(font, &m_reference);
        Broken result;
        // Metrics come in reference pixels and are scaled to mm; one pixel is 1000 / 47244 ≈
        // 0.0212 mm. They are set even for empty text, so an empty memo still has a line height.
        result.lineHeight = metrics.height() * m_mmPerPx;
        result.ascent = metrics.ascent() * m_mmPerPx;
        // Empty text gives no lines, so blockHeight of the result is 0.
        if (text.isEmpty())
            return result;

        QString normalized = text;
        // Removing carriage returns makes CRLF and LF text break alike; a lone CR is dropped
        // rather than starting a line.
        normalized.remove(u'\r');
        const QStringList paragraphs = normalized.split(u'\n');
        // The width is at least 0.1 mm, so a zero or negative width still gives a positive layout
        // width; 50 mm becomes about 50 / 0.0212 ≈ 2362 px.
        const double widthPx = std::max(widthMm, 0.1) / m_mmPerPx;
        QTextOption option;
        // WrapAtWordBoundaryOrAnywhere breaks inside a word only when the word alone is wider than
        // the line; with NoWrap each paragraph stays one line and maxWidth shows whether it
        // overflows.
        option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        for (const QString &paragraph : paragraphs) {
            // An empty paragraph, as between two newlines in a row, still takes a line.
            if (paragraph.isEmpty()) {
                result.lines << QString();
                continue;
            }
            QTextLayout layout(paragraph, font, &m_reference);
            layout.setTextOption(option);
            layout.beginLayout();
            // Each line gets the same width; the loop ends when the layout has no text left to
            // place.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                line.setLineWidth(widthPx);
            layout.endLayout();
            for (int i = 0; i < layout.lineCount(); ++i) {
                const QTextLine line = layout.lineAt(i);
                QString part = paragraph.mid(line.textStart(), line.textLength());
                // Blanks at a wrap point are dropped from the stored line, so right-aligned text
                // ends at its last visible character.
                while (!part.isEmpty() && part.back().isSpace())
                    part.chop(1);
                result.lines << part;
                result.maxWidth = std::max(result.maxWidth, line.naturalTextWidth() * m_mmPerPx);
            }
        }
        return result;
    }

    // The text shortened at its end with "…" to fit widthMm; with forceEllipsis the "…" is added
    // even when the text fits (more text follows that is not shown).
    QString elide(const QString &text, const FontSpec &spec, double widthMm, bool forceEllipsis)
    {
        const QFontMetricsF metrics(ReportFont::font(spec), &m_reference);
        const double widthPx = std::max(widthMm, 0.1) / m_mmPerPx;
        const QString ellipsis = QString(QChar(0x2026));
        // Text that fits, with Epsilon converted from mm to px as tolerance, comes back unchanged
        // and without ellipsis.
        if (!forceEllipsis && metrics.horizontalAdvance(text) <= widthPx + Epsilon / m_mmPerPx)
            return text;
        QString shown = text;
        // Removes one character at a time, or two when the last is the low half of a surrogate
        // pair, so no character is split; if nothing fits the result is the ellipsis alone.
        while (!shown.isEmpty() && metrics.horizontalAdvance(shown + ellipsis) > widthPx)
            shown.chop(shown.size() >= 2 && shown.at(shown.size() - 1).isLowSurrogate() ? 2 : 1);
        // Blanks left before the ellipsis are dropped so it follows the last visible character.
        while (!shown.isEmpty() && shown.back().isSpace())
            shown.chop(1);
        return shown + ellipsis;
    }

    double width(const QString &text, const FontSpec &spec)
    {
        return QFontMetricsF(ReportFont::font(spec), &m_reference).horizontalAdvance(text) * m_mmPerPx;
    }

private:
    TextMeasure()
        : m_reference(1, 1, QImage::Format_RGB32)
    {
        constexpr int dotsPerMeter = 47244;  // 1200 dpi
        m_reference.setDotsPerMeterX(dotsPerMeter);
        m_reference.setDotsPerMeterY(dotsPerMeter);
        m_mmPerPx = 1000.0 / dotsPerMeter;
    }

    QImage m_reference;
    double m_mmPerPx = 0;
};

// Lines plus the spacing between them, none after the last: 3 lines of 4 mm with 1 mm spacing give
// 3·4 + 2·1 = 14 mm. Zero or negative counts give 0.
double blockHeight(int lines, double lineHeight, double spacing)
{
    return lines <= 0 ? 0 : lines * lineHeight + (lines - 1) * spacing;
}

}  // namespace

MemoText layoutMemoText(const ReportObject &o, const QRectF &rect, const QString &text, bool shrink, bool elide)
{
    TextMeasure &measure = TextMeasure::instance();
    // Padding is kept between 0 and half the shorter side, so the inner rect never gets a negative
    // width or height.
    const double pad = std::clamp(o.padding, 0.0, std::min(rect.width(), rect.height()) / 2);
    const QRectF inner = rect.adjusted(pad, pad, -pad, -pad);
    MemoText result;
    result.font = o.font;
    TextMeasure::Broken broken = measure.breakText(text, result.font, inner.width(), o.wrap);
    auto fits = [&](const TextMeasure::Broken &b) {
        // The height is compared with the whole rect, not the inner one; with wrapping the width
        // always fits, without it the widest line must fit the inner width.
        return blockHeight(int(b.lines.size()), b.lineHeight, o.lineSpacing) <= rect.height() + Epsilon
               && (o.wrap || b.maxWidth <= inner.width() + Epsilon);
    };
    // Broken into lines first; then smaller, but never below a size that can still be read.
    if (shrink) {
        // A font already below MinimumShrinkSize uses its own size as the minimum, so shrinking
        // never enlarges it.
        const double minimum = std::min(o.font.size, MinimumShrinkSize);
        while (!fits(broken) && result.font.size > minimum) {
            // Steps of a quarter point, clamped at the minimum, re-breaking each time because a
            // smaller font changes where lines wrap; 10 pt that first fits at 8.5 pt takes six
            // steps.
            result.font.size = std::max(minimum, result.font.size - 0.25);
            broken = measure.breakText(text, result.font, inner.width(), o.wrap);
        }
    }
    int count = int(broken.lines.size());
    // Lines are dropped from the end until the block fits, but one line is kept even when it alone
    // is too tall.
    while (count > 1 && blockHeight(count, broken.lineHeight, o.lineSpacing) > rect.height() + Epsilon)
        --count;
    // What still does not fit is cut, and the cut is shown with "…".
    if (elide) {
        for (int i = 0; i < count; ++i) {
            // Only the last shown line gets a forced ellipsis, and only when lines were dropped;
            // the others end in one only when they are too wide.
            const bool more = i == count - 1 && count < broken.lines.size();
            broken.lines[i] = measure.elide(broken.lines.at(i), result.font, inner.width(), more);
        }
    }
    const double total = blockHeight(count, broken.lineHeight, o.lineSpacing);
    const double space = rect.height() - total;
    // Centred by default; a negative space (a block taller than the rect) puts the top above the
    // rect.
    double top = rect.top() + space / 2;
    if (o.valign == VAlign::Top)
        top = rect.top() + std::clamp(space / 2, 0.0, pad);
    else if (o.valign == VAlign::Bottom)
        top = rect.bottom() - total - std::clamp(space / 2, 0.0, pad);
    for (int i = 0; i < count; ++i) {
        // Each line starts lineHeight plus spacing below the previous one; its baseline is its top
        // plus the ascent.
        const double y = top + i * (broken.lineHeight + o.lineSpacing);
        const QRectF box(inner.left(), y, inner.width(), broken.lineHeight);
        result.lines.append({broken.lines.at(i), box, y + broken.ascent});
    }
    return result;
}

double textWidth(const QString &text, const FontSpec &font)
{
    return TextMeasure::instance().width(text, font);
}

double requiredMemoHeight(const ReportObject &o, const QString &text)
{
    const double pad = std::max(0.0, o.padding);
    // Here the padding is only kept from going negative, the width is the object's own rect less
    // padding on both sides, and the padding is added back above and below.
    const TextMeasure::Broken b = TextMeasure::instance().breakText(text, o.font, o.rect.width() - 2 * pad, o.wrap);
    return blockHeight(int(b.lines.size()), b.lineHeight, o.lineSpacing) + 2 * pad;
}

}  // namespace ReportTextLayout
