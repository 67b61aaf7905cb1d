// The template file format: reading and writing ".fr3" XML (docs/report-template-format.md).
// Whatever a file holds that this version does not know is read into the model's extra nodes and
// written back as it was.

#include "printing/report/ReportTemplate.h"
#include "text/LanguageText.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {

// ---- Names written in the file ----

// Each value of an enumeration and its name in the file, for reading and writing alike.
template <typename Enum>
struct EnumName
{
    Enum value;
    const char16_t *name;
};

// nameOf returns the first entry holding a value and valueOf the first entry spelled a name, so
// each value and each spelling must appear once in a table for reading and writing to agree.
constexpr EnumName<BandType> BandTypeNames[] = {
    {BandType::ReportTitle, u"ReportTitle"}, {BandType::PageHeader, u"PageHeader"}, {BandType::Header, u"Header"},
    {BandType::MasterData, u"MasterData"},   {BandType::Footer, u"Footer"},         {BandType::Summary, u"Summary"},
    {BandType::PageFooter, u"PageFooter"},   {BandType::Overlay, u"Overlay"},
};
// readBand uses these names to tell objects from other children, so an element whose name is not
// listed here is kept whole as an unknown node instead of becoming an object.
constexpr EnumName<ObjectKind> ObjectKindNames[] = {
    {ObjectKind::Memo, u"Memo"}, {ObjectKind::Picture, u"Picture"}, {ObjectKind::Cells, u"Cells"},
    {ObjectKind::Line, u"Line"}, {ObjectKind::Rect, u"Rect"},       {ObjectKind::QRCode, u"QRCode"},
};
// Alignments and line styles are written in lower case and read in any case.
constexpr EnumName<HAlign> HAlignNames[] = {
    {HAlign::Left, u"left"}, {HAlign::Center, u"center"}, {HAlign::Right, u"right"}};
constexpr EnumName<VAlign> VAlignNames[] = {
    {VAlign::Top, u"top"}, {VAlign::Center, u"center"}, {VAlign::Bottom, u"bottom"}};
constexpr EnumName<LineStyle> LineStyleNames[] = {
    {LineStyle::Solid, u"solid"}, {LineStyle::Dash, u"dash"}, {LineStyle::Dot, u"dot"}};
// QR levels are written in upper case; readObject trims and upper-cases the attribute first, so "
// h " reads as QrLevel::H.
constexpr EnumName<QrLevel> QrLevelNames[] = {
    {QrLevel::L, u"L"}, {QrLevel::M, u"M"}, {QrLevel::Q, u"Q"}, {QrLevel::H, u"H"}};

// Linear search; a value with no entry in the table yields an empty string.
template <typename Enum, std::size_t N>
QString nameOf(const EnumName<Enum> (&names)[N], Enum value)
{
    for (const EnumName<Enum> &n : names) {
        if (n.value == value)
            return QString::fromUtf16(n.name);
    }
    return {};
}

// The value spelled exactly name, or nothing.
template <typename Enum, std::size_t N>
std::optional<Enum> valueOf(const EnumName<Enum> (&names)[N], QStringView name)
{
    // The comparison is case-sensitive, so callers lower- or upper-case the attribute first where
    // any case is accepted; band types and object kinds must match exactly.
    for (const EnumName<Enum> &n : names) {
        if (name == QStringView(n.name))
            return n.value;
    }
    return std::nullopt;
}

// Lengths are written with a "." and at most three decimals, the same in every locale.
QString numberText(double v)
{
    // Rounding to thousandths, then trimming trailing zeros: 12.3456 becomes "12.346", 10.5
    // becomes "10.500" then "10.5", and 10 becomes "10.000", then "10.", then "10".
    QString s = QString::number(std::round(v * 1000.0) / 1000.0, 'f', 3);
    // The 'f' format with three decimals always contains a point, so this loop stops at the point
    // at the latest and never eats integer digits.
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    // A tiny negative value such as -0.0004 rounds to negative zero and would otherwise be written
    // as "-0".
    return s == u"-0"_s ? u"0"_s : s;
}

QString colorText(const QColor &c)
{
    // Opaque colours are written as #rrggbb and translucent ones as #aarrggbb; QColor::fromString
    // in Attributes::color reads both back.
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

// Reads the known attributes of one element; whatever is never asked for is unknown and kept.
class Attributes
{
public:
    // Every reader of a known attribute goes through has, which records the name, so a caller must
    // ask for each known name, even one whose value it ignores, before calling unknown().
    explicit Attributes(const QXmlStreamAttributes &attributes)
        : m_attributes(attributes)
    {}

    // The name is recorded even when the attribute is absent; recording is what makes it known,
    // not its presence.
    bool has(const QString &name)
    {
        m_used.insert(name);
        return m_attributes.hasAttribute(name);
    }

    QString text(const QString &name, const QString &defaultValue = {})
    {
        return has(name) ? m_attributes.value(name).toString() : defaultValue;
    }

    // Also accepts a decimal comma, as a file edited by hand in such a locale may carry.
    double number(const QString &name, double defaultValue)
    {
        if (!has(name))
            return defaultValue;
        // A decimal comma is turned into a point, so "1,5" reads as 1.5.
        QString s = m_attributes.value(name).trimmed().toString();
        s.replace(u',', u'.');
        bool ok = false;
        const double v = s.toDouble(&ok);
        // Text that does not parse, or parses to infinity or NaN, falls back to the default.
        return ok && std::isfinite(v) ? v : defaultValue;
    }

    int integer(const QString &name, int defaultValue)
    {
        if (!has(name))
            return defaultValue;
        bool ok = false;
        // Only a whole number parses: " 12 " gives 12, while "1.5" or "12a" gives the default.
        const int v = m_attributes.value(name).trimmed().toInt(&ok);
        return ok ? v : defaultValue;
    }

    bool flag(const QString &name, bool defaultValue)
    {
        if (!has(name))
            return defaultValue;
        // Case and surrounding spaces do not matter: "TRUE" and " Yes " are true, "No" is false,
        // and any other spelling such as "on" keeps the default.
        const QString v = m_attributes.value(name).trimmed().toString().toLower();
        if (v == u"1"_s || v == u"true"_s || v == u"yes"_s)
            return true;
        if (v == u"0"_s || v == u"false"_s || v == u"no"_s)
            return false;
        return defaultValue;
    }

    QColor color(const QString &name, const QColor &defaultValue)
    {
        if (!has(name))
            return defaultValue;
        // Colour names and hex forms are both accepted; a value QColor cannot parse keeps the
        // default.
        const QColor c = QColor::fromString(m_attributes.value(name).trimmed());
        return c.isValid() ? c : defaultValue;
    }

    // Attributes are matched by qualified name, so a prefixed attribute counts as known only when
    // it was asked for with its prefix.
    QXmlStreamAttributes unknown() const
    {
        QXmlStreamAttributes rest;
        for (const QXmlStreamAttribute &a : m_attributes) {
            if (!m_used.contains(a.qualifiedName().toString()))
                rest.append(a);
        }
        return rest;
    }

private:
    // The element's attributes as read, kept whole so unknown() can return the rest in their
    // original order.
    QXmlStreamAttributes m_attributes;
    // Every name asked for through has, present in the element or not.
    QSet<QString> m_used;
};

// ---- Reading ----

// Reads the element the reader stands on, with everything inside it, into a node. Whitespace
// between child elements is layout, not content, and is dropped.
// Elements kept as read may nest this deep inside the element that holds them; a file nested
// deeper is refused (reading it element by element would exhaust the stack).
constexpr int MaxNesting = 64;
// Kept elements nested deeper than this are written without line breaks and indentation, so the
// file grows with its content and not with the square of its depth.
constexpr int IndentedNesting = 4;

// The nesting of the kept element being read or written (reading and writing happen on one
// thread at a time per template, but tests and tools may read on several).
thread_local int keptNesting = 0;

// Raises keptNesting for the lifetime of one readNode or writeNode call and lowers it on every way
// out, including the early return on too deep a nesting.
struct NestingGuard
{
    NestingGuard() { ++keptNesting; }
    ~NestingGuard() { --keptNesting; }
    NestingGuard(const NestingGuard &) = delete;
    NestingGuard &operator=(const NestingGuard &) = delete;
};

// Runs with the reader on a start element and leaves it on the matching end element; each nested
// element is read by a recursive call, so the depth of keptNesting matches the depth of the C++
// stack.
XmlNode readNode(QXmlStreamReader &xml)
{
    const NestingGuard guard;
    XmlNode node;
    // The guard is built first, so the count includes this element: the 65th nested call raises an
    // error, and the caller's readNext then returns Invalid, unwinding every level.
    if (keptNesting > MaxNesting) {
        xml.raiseError(Tr(u"模板的元素嵌套过深（超过 %1 层），不能读取"_s).arg(MaxNesting));
        return node;
    }
    node.name = xml.qualifiedName().toString();
    node.attributes = xml.attributes();
    // Comments and processing instructions are neither elements nor characters and are not kept;
    // Invalid also ends the loop on a malformed or truncated file.
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isEndElement())
            break;
        if (xml.isStartElement()) {
            node.children.append(readNode(xml));
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            XmlNode text;
            text.text = xml.text().toString();
            node.children.append(text);
        }
    }
    return node;
}

// Reads the content of a Memo, Cells or Picture element: its own text, and unknown children
// into extra. Whitespace-only text around child elements is indentation.
QString readTextContent(QXmlStreamReader &xml, XmlNode &extra)
{
    // Whitespace-only tokens wait here until real text follows; an element in between discards
    // them as indentation.
    QString text;
    QString pendingWhitespace;
    bool sawElement = false;
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isEndElement())
            break;
        if (xml.isStartElement()) {
            sawElement = true;
            pendingWhitespace.clear();
            extra.children.append(readNode(xml));
        } else if (xml.isCharacters()) {
            if (xml.isWhitespace())
                pendingWhitespace += xml.text();
            else {
                // Whitespace between two runs of text, such as around an entity, is kept inside
                // the text.
                text += pendingWhitespace + xml.text();
                pendingWhitespace.clear();
            }
        }
    }
    // With no child element, whitespace-only content is the object's text itself, e.g. a memo
    // holding a single space, so it is kept; once an element was seen, trailing whitespace is
    // indentation and dropped.
    if (!sawElement)
        text += pendingWhitespace;
    return text;
}

// Each attribute defaults to the font's current value, so a missing one leaves the FontSpec
// default, the fallback family at 9 points.
void readFont(Attributes &a, FontSpec &font)
{
    font.family = a.text(u"font"_s, font.family);
    font.size = a.number(u"size"_s, font.size);
    font.bold = a.flag(u"bold"_s, font.bold);
    font.italic = a.flag(u"italic"_s, font.italic);
    font.underline = a.flag(u"underline"_s, font.underline);
}

// Every known attribute is asked for before a.unknown() and before readTextContent moves the
// reader past the element; the result is false only when the reader is in error.
bool readObject(QXmlStreamReader &xml, ObjectKind kind, ReportObject &o)
{
    Attributes a(xml.attributes());
    o.kind = kind;
    o.name = a.text(u"name"_s);
    if (kind == ObjectKind::Line) {
        // A Line never asks for x, y, w or h, so those attributes stay in extra and are written
        // back unchanged, and likewise for x1 .. y2 on other kinds.
        o.line = QLineF(a.number(u"x1"_s, 0), a.number(u"y1"_s, 0), a.number(u"x2"_s, 0), a.number(u"y2"_s, 0));
    } else {
        o.rect = QRectF(a.number(u"x"_s, 0), a.number(u"y"_s, 0), a.number(u"w"_s, 0), a.number(u"h"_s, 0));
    }
    switch (kind) {
    case ObjectKind::Memo:
    case ObjectKind::Cells:
        readFont(a, o.font);
        o.color = a.color(u"color"_s, o.color);
        // Cells default to right alignment and memos to left; writeObject omits halign when it
        // equals this same per-kind default, so the two places must agree.
        o.halign = valueOf(HAlignNames, a.text(u"halign"_s).toLower())
                       .value_or(kind == ObjectKind::Cells ? HAlign::Right : HAlign::Left);
        o.valign = valueOf(VAlignNames, a.text(u"valign"_s).toLower()).value_or(VAlign::Center);
        o.frame = a.text(u"frame"_s);
        o.frameWidth = a.number(u"frameWidth"_s, o.frameWidth);
        o.frameColor = a.color(u"frameColor"_s, o.frameColor);
        // An invalid QColor means no fill, so a missing or unreadable fill gives an object without
        // fill.
        o.fill = a.color(u"fill"_s, QColor());
        o.format = a.text(u"format"_s);
        if (kind == ObjectKind::Memo) {
            o.wrap = a.flag(u"wrap"_s, true);
            o.grow = a.flag(u"grow"_s, false);
            o.shrink = a.flag(u"shrink"_s, false);
            o.hideIfEmpty = a.flag(u"hideIfEmpty"_s, false);
            o.padding = a.number(u"padding"_s, o.padding);
            o.lineSpacing = a.number(u"lineSpacing"_s, 0);
        } else {
            // Cells never ask for wrap, grow, shrink, hideIfEmpty, padding or lineSpacing, so such
            // attributes on a Cells element are kept as unknown.
            o.cellCount = a.integer(u"count"_s, 0);
            o.cellWidth = a.number(u"cellWidth"_s, 0);
            o.cellGap = a.number(u"gap"_s, 0);
        }
        o.stretch = a.flag(u"stretch"_s, false);
        o.extra.attributes = a.unknown();
        o.text = readTextContent(xml, o.extra);
        break;
    case ObjectKind::Picture: {
        o.file = a.text(u"file"_s);
        o.keepAspect = a.flag(u"keepAspect"_s, true);
        o.halign = valueOf(HAlignNames, a.text(u"halign"_s).toLower()).value_or(HAlign::Center);
        o.valign = valueOf(VAlignNames, a.text(u"valign"_s).toLower()).value_or(VAlign::Center);
        o.frame = a.text(u"frame"_s);
        o.frameWidth = a.number(u"frameWidth"_s, o.frameWidth);
        o.frameColor = a.color(u"frameColor"_s, o.frameColor);
        o.stretch = a.flag(u"stretch"_s, false);
        o.extra.attributes = a.unknown();
        // simplified then removing spaces strips every kind of whitespace, so base64 wrapped over
        // several indented lines decodes as one run.
        const QString data = readTextContent(xml, o.extra).simplified().remove(u' ');
        if (!data.isEmpty()) {
            o.embedded = QByteArray::fromBase64(data.toLatin1());
            // If the bytes do not decode to an image, image stays null but embedded keeps the
            // bytes, and they are written back on save.
            o.image = QImage::fromData(o.embedded);
        }
        // An embedded image takes precedence; the file is loaded only when there is none that
        // decodes, and a failed load leaves the image null while file keeps its name.
        if (o.image.isNull() && !o.file.isEmpty())
            o.loadPicture(o.file);
        break;
    }
    case ObjectKind::QRCode:
        o.color = a.color(u"color"_s, o.color);
        o.fill = a.color(u"fill"_s, QColor());
        // Any unknown or missing level gives M, which writeObject then omits as the default.
        o.qrLevel = valueOf(QrLevelNames, a.text(u"level"_s).trimmed().toUpper()).value_or(QrLevel::M);
        o.frame = a.text(u"frame"_s);
        o.frameWidth = a.number(u"frameWidth"_s, o.frameWidth);
        o.frameColor = a.color(u"frameColor"_s, o.frameColor);
        o.extra.attributes = a.unknown();
        o.text = readTextContent(xml, o.extra);
        break;
    case ObjectKind::Line:
    case ObjectKind::Rect:
        // Line and Rect keep their pen in frameWidth and frameColor, but the file names these
        // width and color, not frameWidth and frameColor.
        o.frameWidth = a.number(u"width"_s, o.frameWidth);
        o.frameColor = a.color(u"color"_s, o.frameColor);
        o.lineStyle = valueOf(LineStyleNames, a.text(u"style"_s).toLower()).value_or(LineStyle::Solid);
        if (kind == ObjectKind::Rect) {
            o.fill = a.color(u"fill"_s, QColor());
            o.stretch = a.flag(u"stretch"_s, false);
        } else {
            o.follow = a.text(u"follow"_s);
        }
        o.extra.attributes = a.unknown();
        // Lines and rectangles have no text: any text inside is discarded, while child elements
        // still go to extra.
        readTextContent(xml, o.extra);
        break;
    }
    return !xml.hasError();
}

void readBand(QXmlStreamReader &xml, BandType type, ReportBand &band)
{
    Attributes a(xml.attributes());
    // The type was already decided by readPage; asking for it here only keeps it out of extra,
    // since writeBand writes type itself.
    a.text(u"type"_s);
    band.type = type;
    band.name = a.text(u"name"_s);
    band.height = a.number(u"height"_s, band.height);
    band.dataset = a.text(u"dataset"_s);
    // Any rows value other than "fixed", in any case, including a missing one, means adaptive.
    band.rows = a.text(u"rows"_s).toLower() == u"fixed"_s ? RowMode::Fixed : RowMode::Adaptive;
    band.rowCount = a.integer(u"rowCount"_s, 0);
    band.extra.attributes = a.unknown();
    // readNextStartElement skips text between children and returns false at the band's end
    // element; unknown children are written after all objects, so their place among the objects is
    // not kept.
    while (xml.readNextStartElement()) {
        if (const std::optional<ObjectKind> kind = valueOf(ObjectKindNames, xml.name())) {
            ReportObject o;
            readObject(xml, *kind, o);
            band.objects.append(std::move(o));
        } else {
            band.extra.children.append(readNode(xml));
        }
    }
}

void readPage(QXmlStreamReader &xml, ReportPage &page)
{
    Attributes a(xml.attributes());
    // index is asked for so it is not kept, since writePage numbers pages by position; kind is
    // consumed the same way and is not written back.
    a.text(u"index"_s);
    a.text(u"kind"_s);
    page.name = a.text(u"name"_s);
    page.width = a.number(u"width"_s, page.width);
    page.height = a.number(u"height"_s, page.height);
    // Only "landscape", in any case, turns the paper; every other value, or none, is portrait.
    page.landscape = a.text(u"orientation"_s).toLower() == u"landscape"_s;
    page.margins = QMarginsF(a.number(u"marginLeft"_s, 0), a.number(u"marginTop"_s, 0), a.number(u"marginRight"_s, 0),
                             a.number(u"marginBottom"_s, 0));
    page.extra.attributes = a.unknown();
    while (xml.readNextStartElement()) {
        // A band of a type this version does not know is kept as it is.
        const std::optional<BandType> type =
            xml.name() == u"Band"_s ? valueOf(BandTypeNames, xml.attributes().value(u"type"_s)) : std::nullopt;
        if (type) {
            ReportBand band;
            readBand(xml, *type, band);
            page.bands.append(std::move(band));
        } else {
            page.extra.children.append(readNode(xml));
        }
    }
}

// Page 0 as toXml writes it when a template has no data page of its own.
XmlNode emptyDataPage()
{
    XmlNode node;
    node.name = u"Page"_s;
    node.attributes.append(u"index"_s, u"0"_s);
    node.attributes.append(u"kind"_s, u"data"_s);
    return node;
}

// ---- Writing ----

void writeNode(QXmlStreamWriter &xml, const XmlNode &node)
{
    // Text nodes have no nesting of their own and skip the guard; the writer escapes their
    // characters.
    if (node.isText()) {
        xml.writeCharacters(node.text);
        return;
    }
    const NestingGuard guard;
    // The caller's setting is saved and restored on exit, so siblings at a shallower depth are
    // indented again; below four kept levels deeper calls save false and restore false, and only
    // the outermost unindented call restores true.
    const bool indented = xml.autoFormatting();
    if (keptNesting > IndentedNesting)
        xml.setAutoFormatting(false);
    xml.writeStartElement(node.name);
    xml.writeAttributes(node.attributes);
    for (const XmlNode &child : node.children)
        writeNode(xml, child);
    xml.writeEndElement();
    xml.setAutoFormatting(indented);
}

void writeExtraChildren(QXmlStreamWriter &xml, const XmlNode &extra)
{
    for (const XmlNode &child : extra.children)
        writeNode(xml, child);
}

void writeFont(QXmlStreamWriter &xml, const FontSpec &font)
{
    // The family is written only when it differs from the fallback family, the size always, and
    // each style flag only when set, since the reader defaults them to off.
    const FontSpec d;
    if (font.family != d.family)
        xml.writeAttribute(u"font"_s, font.family);
    xml.writeAttribute(u"size"_s, numberText(font.size));
    if (font.bold)
        xml.writeAttribute(u"bold"_s, u"1"_s);
    if (font.italic)
        xml.writeAttribute(u"italic"_s, u"1"_s);
    if (font.underline)
        xml.writeAttribute(u"underline"_s, u"1"_s);
}

void writeObject(QXmlStreamWriter &xml, const ReportObject &o)
{
    // A default object supplies the defaults: a field equal to it is omitted, and the reader
    // restores the same value, e.g. a frameWidth of 0.2 is never written.
    const ReportObject d;
    xml.writeStartElement(nameOf(ObjectKindNames, o.kind));
    if (!o.name.isEmpty())
        xml.writeAttribute(u"name"_s, o.name);
    if (o.kind == ObjectKind::Line) {
        xml.writeAttribute(u"x1"_s, numberText(o.line.x1()));
        xml.writeAttribute(u"y1"_s, numberText(o.line.y1()));
        xml.writeAttribute(u"x2"_s, numberText(o.line.x2()));
        xml.writeAttribute(u"y2"_s, numberText(o.line.y2()));
    } else {
        xml.writeAttribute(u"x"_s, numberText(o.rect.x()));
        xml.writeAttribute(u"y"_s, numberText(o.rect.y()));
        xml.writeAttribute(u"w"_s, numberText(o.rect.width()));
        xml.writeAttribute(u"h"_s, numberText(o.rect.height()));
    }
    // Shared by Memo, Cells, Picture and QRCode objects; Line and Rect write their pen as width
    // and color instead.
    auto writeFrame = [&] {
        if (!o.frame.isEmpty())
            xml.writeAttribute(u"frame"_s, o.frame);
        if (o.frameWidth != d.frameWidth)
            xml.writeAttribute(u"frameWidth"_s, numberText(o.frameWidth));
        if (o.frameColor != d.frameColor)
            xml.writeAttribute(u"frameColor"_s, colorText(o.frameColor));
    };
    switch (o.kind) {
    case ObjectKind::Memo:
    case ObjectKind::Cells:
        writeFont(xml, o.font);
        if (o.color != d.color)
            xml.writeAttribute(u"color"_s, colorText(o.color));
        if (o.halign != (o.kind == ObjectKind::Cells ? HAlign::Right : HAlign::Left))
            xml.writeAttribute(u"halign"_s, nameOf(HAlignNames, o.halign));
        if (o.valign != VAlign::Center)
            xml.writeAttribute(u"valign"_s, nameOf(VAlignNames, o.valign));
        writeFrame();
        if (o.fill.isValid())
            xml.writeAttribute(u"fill"_s, colorText(o.fill));
        if (!o.format.isEmpty())
            xml.writeAttribute(u"format"_s, o.format);
        if (o.kind == ObjectKind::Memo) {
            if (!o.wrap)
                xml.writeAttribute(u"wrap"_s, u"0"_s);
            if (o.grow)
                xml.writeAttribute(u"grow"_s, u"1"_s);
            if (o.shrink)
                xml.writeAttribute(u"shrink"_s, u"1"_s);
            if (o.hideIfEmpty)
                xml.writeAttribute(u"hideIfEmpty"_s, u"1"_s);
            if (o.padding != d.padding)
                xml.writeAttribute(u"padding"_s, numberText(o.padding));
            if (o.lineSpacing != 0)
                xml.writeAttribute(u"lineSpacing"_s, numberText(o.lineSpacing));
        } else {
            // count and cellWidth are written for every Cells object, even at zero.
            xml.writeAttribute(u"count"_s, QString::number(o.cellCount));
            xml.writeAttribute(u"cellWidth"_s, numberText(o.cellWidth));
            if (o.cellGap != 0)
                xml.writeAttribute(u"gap"_s, numberText(o.cellGap));
        }
        if (o.stretch)
            xml.writeAttribute(u"stretch"_s, u"1"_s);
        // Unknown attributes follow the known ones, then comes the text, and unknown child
        // elements follow in writeExtraChildren.
        xml.writeAttributes(o.extra.attributes);
        if (!o.text.isEmpty())
            xml.writeCharacters(o.text);
        break;
    case ObjectKind::Picture:
        if (!o.file.isEmpty())
            xml.writeAttribute(u"file"_s, o.file);
        if (!o.keepAspect)
            xml.writeAttribute(u"keepAspect"_s, u"0"_s);
        if (o.halign != HAlign::Center)
            xml.writeAttribute(u"halign"_s, nameOf(HAlignNames, o.halign));
        if (o.valign != VAlign::Center)
            xml.writeAttribute(u"valign"_s, nameOf(VAlignNames, o.valign));
        writeFrame();
        if (o.stretch)
            xml.writeAttribute(u"stretch"_s, u"1"_s);
        xml.writeAttributes(o.extra.attributes);
        // A picture only loaded from a file has no embedded bytes, so only its file name is saved
        // and the image is read from the file again on load.
        if (!o.embedded.isEmpty())
            xml.writeCharacters(QString::fromLatin1(o.embedded.toBase64()));
        break;
    case ObjectKind::QRCode:
        if (o.color != d.color)
            xml.writeAttribute(u"color"_s, colorText(o.color));
        if (o.fill.isValid())
            xml.writeAttribute(u"fill"_s, colorText(o.fill));
        if (o.qrLevel != d.qrLevel)
            xml.writeAttribute(u"level"_s, nameOf(QrLevelNames, o.qrLevel));
        writeFrame();
        xml.writeAttributes(o.extra.attributes);
        if (!o.text.isEmpty())
            xml.writeCharacters(o.text);
        break;
    case ObjectKind::Line:
    case ObjectKind::Rect:
        if (o.frameWidth != d.frameWidth)
            xml.writeAttribute(u"width"_s, numberText(o.frameWidth));
        if (o.frameColor != d.frameColor)
            xml.writeAttribute(u"color"_s, colorText(o.frameColor));
        if (o.lineStyle != LineStyle::Solid)
            xml.writeAttribute(u"style"_s, nameOf(LineStyleNames, o.lineStyle));
        if (o.kind == ObjectKind::Rect) {
            if (o.fill.isValid())
                xml.writeAttribute(u"fill"_s, colorText(o.fill));
            if (o.stretch)
                xml.writeAttribute(u"stretch"_s, u"1"_s);
        } else if (!o.follow.isEmpty()) {
            xml.writeAttribute(u"follow"_s, o.follow);
        }
        xml.writeAttributes(o.extra.attributes);
        break;
    }
    // Unknown child elements of every kind come last, after the object's text or picture data.
    writeExtraChildren(xml, o.extra);
    xml.writeEndElement();
}

void writeBand(QXmlStreamWriter &xml, const ReportBand &band)
{
    xml.writeStartElement(u"Band"_s);
    xml.writeAttribute(u"type"_s, nameOf(BandTypeNames, band.type));
    if (!band.name.isEmpty())
        xml.writeAttribute(u"name"_s, band.name);
    xml.writeAttribute(u"height"_s, numberText(band.height));
    if (!band.dataset.isEmpty())
        xml.writeAttribute(u"dataset"_s, band.dataset);
    // rows and rowCount are written for MasterData bands only, and rowCount only for fixed rows;
    // other bands drop these on the next save because readBand consumes them.
    if (band.type == BandType::MasterData) {
        xml.writeAttribute(u"rows"_s, band.rows == RowMode::Fixed ? u"fixed"_s : u"adaptive"_s);
        if (band.rows == RowMode::Fixed)
            xml.writeAttribute(u"rowCount"_s, QString::number(band.rowCount));
    }
    xml.writeAttributes(band.extra.attributes);
    for (const ReportObject &o : band.objects)
        writeObject(xml, o);
    writeExtraChildren(xml, band.extra);
    xml.writeEndElement();
}

void writePage(QXmlStreamWriter &xml, const ReportPage &page, int index)
{
    xml.writeStartElement(u"Page"_s);
    // Report pages are numbered from 1 by their position in the list; the data page is page 0.
    xml.writeAttribute(u"index"_s, QString::number(index));
    if (!page.name.isEmpty())
        xml.writeAttribute(u"name"_s, page.name);
    xml.writeAttribute(u"width"_s, numberText(page.width));
    xml.writeAttribute(u"height"_s, numberText(page.height));
    // Orientation and all four margins are always written, even at their defaults.
    xml.writeAttribute(u"orientation"_s, page.landscape ? u"landscape"_s : u"portrait"_s);
    xml.writeAttribute(u"marginLeft"_s, numberText(page.margins.left()));
    xml.writeAttribute(u"marginTop"_s, numberText(page.margins.top()));
    xml.writeAttribute(u"marginRight"_s, numberText(page.margins.right()));
    xml.writeAttribute(u"marginBottom"_s, numberText(page.margins.bottom()));
    xml.writeAttributes(page.extra.attributes);
    for (const ReportBand &band : page.bands)
        writeBand(xml, band);
    writeExtraChildren(xml, page.extra);
    xml.writeEndElement();
}

}  // namespace

ReportTemplate ReportTemplate::fromXml(const QByteArray &xmlText, QString *error)
{
    // Every failure returns an empty template, so callers test pages.isEmpty() to tell failure
    // from success.
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return ReportTemplate();
    };
    if (xmlText.trimmed().isEmpty())
        return fail(Tr(u"文件是空的"_s));

    QXmlStreamReader xml(xmlText);
    // Fails with the reader's position when the XML is malformed before any element, and with the
    // no-content message when there is simply no element.
    if (!xml.readNextStartElement()) {
        return fail(
            xml.hasError()
                ? Tr(u"第 %1 行第 %2 列：%3"_s).arg(xml.lineNumber()).arg(xml.columnNumber()).arg(xml.errorString())
                : Tr(u"没有内容"_s));
    }
    if (xml.name() != u"Report"_s)
        return fail(Tr(u"不是报表模板（根元素是 %1，应为 Report）"_s).arg(xml.name().toString()));

    ReportTemplate result;
    Attributes rootAttributes(xml.attributes());
    // version is consumed so it is not kept twice; toXml always writes its own value.
    rootAttributes.text(u"version"_s);
    result.extra.attributes = rootAttributes.unknown();
    bool haveDataPage = false;
    while (xml.readNextStartElement()) {
        // Only the first Page whose kind is exactly "data" becomes the data page; any later one is
        // read as a report page.
        if (xml.name() == u"Page"_s && !haveDataPage && xml.attributes().value(u"kind"_s) == u"data"_s) {
            result.dataPage = readNode(xml);
            haveDataPage = true;
        } else if (xml.name() == u"Page"_s) {
            ReportPage page;
            readPage(xml, page);
            result.pages.append(std::move(page));
        } else {
            result.extra.children.append(readNode(xml));
        }
    }
    // Errors raised deep inside, such as the nesting limit of readNode, surface here with the line
    // and column where reading stopped.
    if (xml.hasError())
        return fail(Tr(u"第 %1 行第 %2 列：%3"_s).arg(xml.lineNumber()).arg(xml.columnNumber()).arg(xml.errorString()));
    // A file with only a data page is refused, which also keeps pages non-empty on every success.
    if (result.pages.isEmpty())
        return fail(Tr(u"模板中没有报表页"_s));
    // A missing data page is supplied so toXml always has a page 0 to write back.
    if (!haveDataPage)
        result.dataPage = emptyDataPage();
    if (error)
        error->clear();
    return result;
}

ReportTemplate ReportTemplate::fromFile(const QString &fileName, QString *error)
{
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return ReportTemplate();
    };
    const QString shown = QFileInfo(fileName).absoluteFilePath();
    // Checked before opening so that a missing path and a directory get the not-found message
    // instead of an open error.
    if (!QFileInfo(fileName).isFile())
        return fail(Tr(u"找不到打印模板文件：%1"_s).arg(shown));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(Tr(u"无法读取打印模板文件：%1（%2）"_s).arg(shown, file.errorString()));
    QString why;
    ReportTemplate t = fromXml(file.readAll(), &why);
    // Success is judged by pages as in fromXml, and the parser's reason is shown in parentheses
    // after the file's absolute path.
    if (t.pages.isEmpty())
        return fail(Tr(u"无法读取打印模板文件：%1（%2）"_s).arg(shown, why));
    if (error)
        error->clear();
    return t;
}

QByteArray ReportTemplate::toXml() const
{
    QByteArray out;
    QBuffer buffer(&out);
    // The buffer writes into out; QXmlStreamWriter writes UTF-8 and starts with the XML
    // declaration.
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(u"Report"_s);
    xml.writeAttribute(u"version"_s, u"1"_s);
    xml.writeAttributes(extra.attributes);
    // A default-constructed template has an unnamed data page, which is replaced so every written
    // file has a page 0.
    writeNode(xml, dataPage.name.isEmpty() ? emptyDataPage() : dataPage);
    for (int i = 0; i < pages.size(); ++i)
        writePage(xml, pages.at(i), i + 1);
    // The root's unknown children are written after all pages.
    writeExtraChildren(xml, extra);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

bool ReportTemplate::save(const QString &fileName, QString *error) const
{
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit; the checks
    // short-circuit, and an uncommitted QSaveFile discards its temporary file, so a failed save
    // leaves the existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(toXml()) < 0 || !file.commit()) {
        if (error)
            *error =
                Tr(u"无法写入打印模板文件：%1（%2）"_s).arg(QFileInfo(fileName).absoluteFilePath(), file.errorString());
        return false;
    }
    return true;
}
