#pragma once

#include "printing/report/PreparedReport.h"
#include "printing/report/ReportTemplate.h"

#include <QList>
#include <QRectF>
#include <QString>

// The text of memo and cells objects, measured and broken into lines once, while preparing, at a
// fixed reference resolution (1200 dpi, fonts without hinting), so that screen, PDF and printer
// show the same lines.
namespace ReportTextLayout {

inline constexpr double Epsilon = 0.01;  // mm; absorbs rounding of lengths written with 3 decimals

// A memo's text as it will be drawn: the font (made smaller when shrink asked for it) and the
// placed lines.
struct MemoText
{
    FontSpec font;
    QList<TextLine> lines;
};

// The smallest size (points) shrink makes a text; a font designed smaller is left as it is.
inline constexpr double MinimumShrinkSize = 7;

// Breaks a memo's text for its box (when it wraps) and places the lines. When shrink asks for
// it, the font is made smaller until the text fits, down to MinimumShrinkSize. Lines that still
// do not fit the box are left out (never the first); with elide, the last line shown ends in "…"
// when lines were left out, and a line wider than the box is cut to fit with "…".
MemoText layoutMemoText(const ReportObject &o, const QRectF &rect, const QString &text, bool shrink, bool elide = true);

// Width in mm of a line of text in a font, measured as the layout measures it.
double textWidth(const QString &text, const FontSpec &font);

// Height a growing memo needs for all its lines at its width.
double requiredMemoHeight(const ReportObject &o, const QString &text);

}  // namespace ReportTextLayout
