/*
 * Builds the QFont for a template font spec: the trimmed family first, then the fallback family
 * unless it is already listed, 9 points when no positive size is given, and hinting, shaping and
 * kerning turned off.
 */
#include "printing/report/ReportFont.h"

#include <QStringList>

namespace ReportFont {

QFont font(const FontSpec &spec)
{
    QFont f;
    QStringList families;
    if (!spec.family.trimmed().isEmpty())
        families << spec.family.trimmed();
    const QString fallback = QString::fromUtf16(FallbackFontFamily);
    if (!families.contains(fallback))
        families << fallback;
    f.setFamilies(families);
    f.setPointSizeF(spec.size > 0 ? spec.size : 9);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferNoShaping | QFont::PreferAntialias));
    f.setKerning(false);
    return f;
}

}  // namespace ReportFont
