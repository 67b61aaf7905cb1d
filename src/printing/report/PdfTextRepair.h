#pragma once

#include <QByteArray>

// Qt's PDF writer maps each embedded glyph back to the lowest code point that shows it. CJK
// fonts show common ideographs also for their radical code points (生 for ⽣ U+2F63, 角 for
// ⻆ U+2EC6) and a space also for a tab, so text searched or copied from the PDF came out as
// radicals. repairPdfText rewrites those entries of the fonts' ToUnicode maps with the ordinary
// character; the glyphs on the page are not touched. A PDF it cannot follow is returned
// unchanged.
QByteArray repairPdfText(const QByteArray &pdf);
