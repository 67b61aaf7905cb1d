#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QXmlStreamAttributes>

// The model of a report template (".fr3" file, our own XML; docs/report-template-format.md).
// All lengths are millimetres, font sizes points. The model is plain data: the engine reads it
// to prepare pages, and a designer may edit it and save it back without losing anything the
// reader did not understand.

// XML kept as it was read: the data page, and elements and attributes this version does not
// know. A node with an empty name is a text node.
struct XmlNode
{
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
    QList<XmlNode> children;

    bool isText() const { return name.isEmpty(); }
};

enum class ObjectKind { Memo, Picture, Cells, Line, Rect, QRCode };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };
enum class LineStyle { Solid, Dash, Dot };
// Error correction of a QR code: about 7, 15, 25 and 30 % of the symbol may be lost.
enum class QrLevel : quint8 { L, M, Q, H };

// Every font list ends in this family, so Chinese text has glyphs on any machine that has the
// Noto CJK fonts, whatever family a template names.
inline constexpr char16_t FallbackFontFamily[] = u"Noto Sans CJK SC";

struct FontSpec
{
    QString family = QString::fromUtf16(FallbackFontFamily);
    double size = 9;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;

    friend bool operator==(const FontSpec &, const FontSpec &) = default;
};

// One object of a band. Which fields matter depends on the kind:
// - Memo: text (plain text mixed with [Dataset."Field"] expressions), font, alignment, frame
//   sides, display format, wrap/grow/shrink/stretch.
// - Cells: one character of the expanded text per box; count boxes of cellWidth, cellGap apart.
// - Picture: an image from the file named at run time or embedded in the template.
// - Line: from line.p1() to line.p2(). Rect: a rectangle with frameWidth and optional fill.
// - QRCode: a QR code of the expanded text (expressions as in a memo), in color, the largest
//   square centred in rect, with qrLevel error correction; frame sides as a memo's.
struct ReportObject
{
    ObjectKind kind = ObjectKind::Memo;
    QString name;
    QRectF rect;  // relative to the band's top-left corner (Line: unused)
    QLineF line;  // Line only, relative to the band

    QString text;
    FontSpec font;
    QColor color = Qt::black;
    HAlign halign = HAlign::Left;
    VAlign valign = VAlign::Center;
    bool wrap = true;          // break long text into lines
    bool grow = false;         // in a flowing band, the object (and its band) grows to show all lines
    bool shrink = false;       // the font shrinks until the text fits the object
    bool stretch = false;      // the object's height follows its band when the band grows
    bool hideIfEmpty = false;  // Memo: printed (text, frame, fill) only when a field of its text has a value
    double padding = 0.5;      // inner margin on every side
    double lineSpacing = 0;    // extra space between lines
    QString format;            // display format of field values: money, number:N, date:PATTERN

    QString frame;            // Memo: sides drawn, any of "LTRB"; Cells: non-empty draws the boxes
    double frameWidth = 0.2;  // also the pen width of Line and Rect
    QColor frameColor = Qt::black;
    QColor fill;  // invalid: no fill
    LineStyle lineStyle = LineStyle::Solid;

    int cellCount = 0;
    double cellWidth = 0;
    double cellGap = 0;

    QString follow;       // Line: the memo of its band whose text it spans (a title's underline),
                          // reaching 2 mm past the text's ends; empty: drawn as designed
    QString file;         // Picture: file loaded when the template is loaded
    QByteArray embedded;  // Picture: image bytes stored in the template (written back on save)
    QImage image;         // Picture: what is shown; set from embedded/file or at run time
    bool keepAspect = true;
    QrLevel qrLevel = QrLevel::M;  // QRCode only

    XmlNode extra;  // attributes and child elements this version does not know

    bool isVisual() const { return kind != ObjectKind::Line; }
    // Memo, Cells and QRCode objects show a text, with field expressions, that the designer edits.
    bool hasText() const { return kind == ObjectKind::Memo || kind == ObjectKind::Cells || kind == ObjectKind::QRCode; }
    // Memo and Cells objects draw their text in a font.
    bool hasFont() const { return kind == ObjectKind::Memo || kind == ObjectKind::Cells; }
    // Loads the picture from an image file; false (picture unchanged) when it cannot be read.
    bool loadPicture(const QString &fileName);
};

enum class BandType { ReportTitle, PageHeader, Header, MasterData, Footer, Summary, PageFooter, Overlay };
enum class RowMode { Adaptive, Fixed };

struct ReportBand
{
    BandType type = BandType::MasterData;
    QString name;
    double height = 10;
    QString dataset;  // MasterData: the dataset whose rows it repeats
    RowMode rows = RowMode::Adaptive;
    int rowCount = 0;  // Fixed: row slots per page
    QList<ReportObject> objects;
    XmlNode extra;
};

// A report page as designed: the layout always uses width x height; the orientation flag says
// whether the paper is turned (landscape), which swaps the paper's width and height and turns
// the designed content a quarter on it.
struct ReportPage
{
    QString name;
    double width = 210;
    double height = 297;
    bool landscape = false;
    QMarginsF margins;
    QList<ReportBand> bands;
    XmlNode extra;

    QSizeF designSize() const { return {width, height}; }
    QSizeF paperSize() const { return landscape ? QSizeF(height, width) : QSizeF(width, height); }
};

class ReportTemplate
{
public:
    // Page 0, the data page, kept exactly as read (an empty <Page kind="data"/> when absent).
    XmlNode dataPage;
    // Report pages 1 .. pageCount() - 1.
    QList<ReportPage> pages;
    // The root element's unknown attributes and children.
    XmlNode extra;

    int pageCount() const { return 1 + int(pages.size()); }

    // The first object of that name (case-sensitive) on any report page, or null.
    ReportObject *findObject(const QString &name);

    // ---- The file format (ReportTemplateXml.cpp) ----

    // Reads a template. On failure the result is empty and error says why in a sentence for
    // the user (missing file, empty file, malformed XML with its line, no report page).
    static ReportTemplate fromFile(const QString &fileName, QString *error);
    static ReportTemplate fromXml(const QByteArray &xml, QString *error);

    QByteArray toXml() const;
    // Writes atomically; false with a message when the file cannot be written.
    bool save(const QString &fileName, QString *error = nullptr) const;
};
