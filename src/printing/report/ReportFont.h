#pragma once

#include "printing/report/ReportTemplate.h"

#include <QFont>

// The one place that turns a template's font into a QFont. Text measurement while preparing,
// painting on every device and the PDF text repair all use it, so they agree on the font.
namespace ReportFont {

// The font of a template object: the named family, then the CJK fallback; sized in points on
// whatever device it is used, without hinting, so widths scale exactly with the resolution.
// Text is drawn unshaped: it needs no complex shaping, and shaped runs may pick glyphs that a
// PDF reader cannot map back to characters.
QFont font(const FontSpec &spec);

}  // namespace ReportFont
