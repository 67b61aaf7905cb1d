/*
 * Builds a .docx package for one table in two stages. WriteTable first chooses the page
 * orientation and column widths. It then streams the body XML into document.xml in a temporary
 * directory with QXmlStreamWriter, pulling data rows one at a time from the nextRow callback. Next
 * it opens a libzip archive at the destination and adds the fixed parts (content types, package
 * and document relationships, styles), the optional PNG, and the body file. The archive is only
 * written when zip_close succeeds; every earlier return discards it through ZipCloser. The helpers
 * write paragraphs, runs, cells, the inline picture and the table properties, and all of them use
 * the W namespace that WriteTable declares on the root element.
 */
#include "exports/DocxWriter.h"
#include "text/LanguageText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <zip.h>

#include <memory>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace DocxWriter {
namespace {

using Result = GlobalHelper::Checked<int>;

// Elements written under this URI get the "w" prefix declared in WriteTable. The styles part
// spells the same URI out literally.
const QString W = u"http://schemas.openxmlformats.org/wordprocessingml/2006/main"_s;

// A4 in twips, and the margin on every side.
constexpr int PageLong = 16838;
// The usable width is the page side minus both margins: 11906 - 2 * 1134 = 9638 twips in portrait
// and 16838 - 2268 = 14570 twips in landscape.
constexpr int PageShort = 11906;
constexpr int Margin = 1134;

// These four namespaces are declared only when a picture is written, since only the drawing markup
// uses them.
const QString WP = u"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"_s;
const QString A = u"http://schemas.openxmlformats.org/drawingml/2006/main"_s;
const QString PIC = u"http://schemas.openxmlformats.org/drawingml/2006/picture"_s;
const QString R = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships"_s;

// The picture's part and its relationship from the document.
const char PictureName[] = "word/media/chart.png";
// This must equal the Id that documentRels gives the image relationship; rId1 is already taken by
// the styles relationship.
const QString PictureRelation = u"rId2"_s;

// The png default is listed only when the picture part will actually be stored. Document and
// styles get explicit overrides because the plain xml default does not name their WordprocessingML
// types.
QByteArray contentTypes(bool picture)
{
    QByteArray xml =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        "\n"
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)";
    if (picture)
        xml += R"(<Default Extension="png" ContentType="image/png"/>)";
    xml +=
        R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
        R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
        R"(</Types>)";
    return xml;
}

// The package's root relationship points at word/document.xml. It is added with sizeof - 1 so the
// terminating NUL is not stored.
const char packageRels[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

// Targets are relative to word/, so media/chart.png resolves to PictureName; the rId2 entry is
// added under the same condition as that part.
QByteArray documentRels(bool picture)
{
    QByteArray xml =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        "\n"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)";
    if (picture)
        xml +=
            R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/chart.png"/>)";
    xml += R"(</Relationships>)";
    return xml;
}

// Default fonts: a Chinese font for East Asian text, 10.5 pt (五号).
const char styles[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:docDefaults><w:rPrDefault><w:rPr>)"
    R"(<w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:eastAsia="宋体" w:cs="Arial"/>)"
    R"(<w:sz w:val="21"/><w:szCs w:val="21"/><w:lang w:val="en-US" w:eastAsia="zh-CN"/>)"
    R"(</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr></w:pPrDefault>)"
    R"(</w:docDefaults>)"
    R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
    R"(<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/>)"
    R"(<w:tblPr><w:tblCellMar><w:left w:w="108" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>)"
    R"(</w:styles>)";

// zip_discard frees the archive without writing anything, so an early return after zip_open leaves
// the file at the destination untouched. WriteTable releases the pointer after a successful
// zip_close so nothing is discarded twice.
struct ZipCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

QByteArray nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(path).toUtf8();  // libzip takes UTF-8 names on Windows
#else
    return QFile::encodeName(path);
#endif
}

// Reads the archive's last error, so it is only meaningful right after a libzip call on that
// archive has failed.
QString zipError(zip_t *archive)
{
    return QString::fromUtf8(zip_strerror(archive));
}

// Right wins over centre: AlignRight | AlignHCenter gives "right". Any other flag, including
// AlignJustify, gives "left".
QString justification(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return u"right"_s;
    if (alignment & Qt::AlignHCenter)
        return u"center"_s;
    return u"left"_s;
}

// Writes an empty element of the form <w:element w:val="value"/>, the shape used here for jc, sz
// and vAlign.
void writeValue(QXmlStreamWriter &xml, const QString &element, const QString &value)
{
    xml.writeStartElement(W, element);
    xml.writeAttribute(W, u"val"_s, value);
    xml.writeEndElement();
}

// One run; line breaks in the text become breaks in the run.
// Opens a centred paragraph with room after it; the caller writes its runs and closes it.
void startCentredParagraph(QXmlStreamWriter &xml)
{
    // after="200" is 200 twips, i.e. 10 pt. It overrides the zero spacing after paragraphs set in
    // the style defaults.
    xml.writeStartElement(W, u"p"_s);
    xml.writeStartElement(W, u"pPr"_s);
    xml.writeStartElement(W, u"spacing"_s);
    xml.writeAttribute(W, u"after"_s, u"200"_s);
    xml.writeEndElement();
    writeValue(xml, u"jc"_s, u"center"_s);
    xml.writeEndElement();
}

// halfPoints is the run size in half points, so 28 gives 14 pt. Zero keeps the default size of 21
// (10.5 pt). The rPr element is only written when there is something to put in it.
void writeRun(QXmlStreamWriter &xml, const QString &text, bool bold, int halfPoints = 0)
{
    xml.writeStartElement(W, u"r"_s);
    if (bold || halfPoints > 0) {
        xml.writeStartElement(W, u"rPr"_s);
        if (bold)
            xml.writeEmptyElement(W, u"b"_s);
        if (halfPoints > 0)
            writeValue(xml, u"sz"_s, QString::number(halfPoints));
        xml.writeEndElement();
    }
    // Unencodable characters are removed before anything else. XmlSafe keeps \r and \n, so these
    // are normalised next. For example, "a\r\nb\rc" becomes three t elements, a, b and c,
    // separated by two br elements.
    QString normalised = XmlSafe(text);
    normalised.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    const QStringList lines = normalised.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            xml.writeEmptyElement(W, u"br"_s);
        xml.writeStartElement(W, u"t"_s);
        // Keeps leading and trailing spaces of each line, which XML whitespace handling would
        // otherwise let a reader drop. The xml prefix needs no declaration.
        xml.writeAttribute(u"xml:space"_s, u"preserve"_s);
        xml.writeCharacters(lines.at(i));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

// width is in twips (dxa) and should match the column's gridCol. Header cells get a grey fill, and
// header or bold makes the text bold. An empty text still gets its paragraph, because a table cell
// must contain one.
void writeCell(QXmlStreamWriter &xml, const QString &text, int width, Qt::Alignment alignment, bool header, bool bold)
{
    xml.writeStartElement(W, u"tc"_s);
    xml.writeStartElement(W, u"tcPr"_s);
    xml.writeStartElement(W, u"tcW"_s);
    xml.writeAttribute(W, u"w"_s, QString::number(width));
    xml.writeAttribute(W, u"type"_s, u"dxa"_s);
    xml.writeEndElement();
    if (header) {
        xml.writeStartElement(W, u"shd"_s);
        xml.writeAttribute(W, u"val"_s, u"clear"_s);
        xml.writeAttribute(W, u"color"_s, u"auto"_s);
        xml.writeAttribute(W, u"fill"_s, u"E7E6E6"_s);
        xml.writeEndElement();
    }
    writeValue(xml, u"vAlign"_s, u"center"_s);
    xml.writeEndElement();  // tcPr
    xml.writeStartElement(W, u"p"_s);
    xml.writeStartElement(W, u"pPr"_s);
    writeValue(xml, u"jc"_s, justification(alignment));
    xml.writeEndElement();
    if (!text.isEmpty())
        writeRun(xml, text, header || bold);
    xml.writeEndElement();  // p
    xml.writeEndElement();  // tc
}

// The picture in a centred paragraph of its own, at 96 pixels an inch, scaled down to width
// (twips) when wider.
void writePicture(QXmlStreamWriter &xml, const QSize &pixels, int width)
{
    // EMU units: 914400 per inch, which gives 9525 per pixel at 96 dpi and 635 per twip. For
    // example, a 1200 × 600 pixel picture on a 9638-twip portrait width has cx = 11,430,000 and
    // widest = 6,120,130. It is therefore scaled to cx = 6,120,130 and cy = 3,060,065.
    constexpr qint64 EmuPerPixel = 9525;
    constexpr qint64 EmuPerTwip = 635;
    // An empty or negative size still yields a one-pixel extent rather than zero.
    qint64 cx = qint64(std::max(pixels.width(), 1)) * EmuPerPixel;
    qint64 cy = qint64(std::max(pixels.height(), 1)) * EmuPerPixel;
    const qint64 widest = qint64(width) * EmuPerTwip;
    if (cx > widest) {
        // The multiplication happens before the division, in 64 bits, so the aspect ratio is kept
        // without truncating early.
        cy = cy * widest / cx;
        cx = widest;
    }
    const QString cxText = QString::number(cx);
    const QString cyText = QString::number(cy);

    startCentredParagraph(xml);
    xml.writeStartElement(W, u"r"_s);
    xml.writeStartElement(W, u"drawing"_s);
    // An inline drawing sits in the run like a character, so the centred paragraph centres it. All
    // four wrap distances are zero.
    xml.writeStartElement(WP, u"inline"_s);
    for (const QString &side : {u"distT"_s, u"distB"_s, u"distL"_s, u"distR"_s})
        xml.writeAttribute(side, u"0"_s);
    xml.writeEmptyElement(WP, u"extent"_s);
    xml.writeAttribute(u"cx"_s, cxText);
    xml.writeAttribute(u"cy"_s, cyText);
    // id 1 is unique only because the document holds at most this one drawing.
    xml.writeEmptyElement(WP, u"docPr"_s);
    xml.writeAttribute(u"id"_s, u"1"_s);
    xml.writeAttribute(u"name"_s, u"Chart"_s);
    xml.writeStartElement(WP, u"cNvGraphicFramePr"_s);
    xml.writeEmptyElement(A, u"graphicFrameLocks"_s);
    xml.writeAttribute(u"noChangeAspect"_s, u"1"_s);
    xml.writeEndElement();
    xml.writeStartElement(A, u"graphic"_s);
    xml.writeStartElement(A, u"graphicData"_s);
    xml.writeAttribute(u"uri"_s, PIC);
    xml.writeStartElement(PIC, u"pic"_s);
    xml.writeStartElement(PIC, u"nvPicPr"_s);
    xml.writeEmptyElement(PIC, u"cNvPr"_s);
    xml.writeAttribute(u"id"_s, u"0"_s);
    xml.writeAttribute(u"name"_s, u"chart.png"_s);
    xml.writeEmptyElement(PIC, u"cNvPicPr"_s);
    xml.writeEndElement();  // nvPicPr
    xml.writeStartElement(PIC, u"blipFill"_s);
    xml.writeEmptyElement(A, u"blip"_s);
    // The blip refers to the image through the relationship id, and documentRels maps that id to
    // media/chart.png.
    xml.writeAttribute(R, u"embed"_s, PictureRelation);
    xml.writeStartElement(A, u"stretch"_s);
    xml.writeEmptyElement(A, u"fillRect"_s);
    xml.writeEndElement();
    xml.writeEndElement();  // blipFill
    xml.writeStartElement(PIC, u"spPr"_s);
    xml.writeStartElement(A, u"xfrm"_s);
    xml.writeEmptyElement(A, u"off"_s);
    xml.writeAttribute(u"x"_s, u"0"_s);
    xml.writeAttribute(u"y"_s, u"0"_s);
    xml.writeEmptyElement(A, u"ext"_s);
    // The shape extent repeats the inline extent so the picture fills exactly the space it
    // reserves.
    xml.writeAttribute(u"cx"_s, cxText);
    xml.writeAttribute(u"cy"_s, cyText);
    xml.writeEndElement();  // xfrm
    xml.writeStartElement(A, u"prstGeom"_s);
    xml.writeAttribute(u"prst"_s, u"rect"_s);
    xml.writeEmptyElement(A, u"avLst"_s);
    xml.writeEndElement();
    xml.writeEndElement();  // spPr
    xml.writeEndElement();  // pic
    xml.writeEndElement();  // graphicData
    xml.writeEndElement();  // graphic
    xml.writeEndElement();  // inline
    xml.writeEndElement();  // drawing
    xml.writeEndElement();  // r
    xml.writeEndElement();  // p
}

// Auto table width, centred on the page, with single grey borders of size 4 (in eighths of a
// point) on all outer and inner edges. The fixed layout makes Word keep the tblGrid and tcW widths
// instead of refitting the columns to their contents.
void writeTableProperties(QXmlStreamWriter &xml)
{
    xml.writeStartElement(W, u"tblPr"_s);
    xml.writeStartElement(W, u"tblW"_s);
    xml.writeAttribute(W, u"w"_s, u"0"_s);
    xml.writeAttribute(W, u"type"_s, u"auto"_s);
    xml.writeEndElement();
    writeValue(xml, u"jc"_s, u"center"_s);
    xml.writeStartElement(W, u"tblBorders"_s);
    for (const QString &side : {u"top"_s, u"left"_s, u"bottom"_s, u"right"_s, u"insideH"_s, u"insideV"_s}) {
        xml.writeStartElement(W, side);
        xml.writeAttribute(W, u"val"_s, u"single"_s);
        xml.writeAttribute(W, u"sz"_s, u"4"_s);
        xml.writeAttribute(W, u"space"_s, u"0"_s);
        xml.writeAttribute(W, u"color"_s, u"808080"_s);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeStartElement(W, u"tblLayout"_s);
    xml.writeAttribute(W, u"type"_s, u"fixed"_s);
    xml.writeEndElement();
    xml.writeEndElement();
}

// The buffer is neither copied nor owned (freep 0), so data must stay alive until zip_close. On
// success the archive owns the source; on failure it is freed here so nothing leaks.
bool addBuffer(zip_t *archive, const char *name, const char *data, std::size_t size)
{
    zip_source_t *source = zip_source_buffer(archive, data, size, 0);
    if (!source)
        return false;
    if (zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        return false;
    }
    return true;
}

}  // namespace

QString XmlSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        out += c;
    }
    return out;
}

Result WriteTable(const QString &path, const QString &title, const QList<Column> &columns, const NextRow &nextRow,
                  const Picture &picture)
{
    // An empty png leaves out the picture paragraph, the extra namespaces, the png content type,
    // the image relationship and the media part together.
    const bool withPicture = !picture.png.isEmpty();
    // The directory and document.xml inside it are removed when work goes out of scope. That
    // happens after zip_close, which is when libzip reads the file.
    QTemporaryDir work;
    if (!work.isValid())
        return Result::failure(Tr(u"无法创建临时文件夹：%1"_s).arg(work.errorString()));

    // Column widths: landscape when portrait is too narrow; scaled down when even that is.
    int tableWidth = 0;
    // Widths below 1 count as 1, both here and for each column below, so tableWidth is never zero
    // when there are columns.
    for (const Column &c : columns)
        tableWidth += std::max(c.width, 1);
    // For example, three 1500-twip columns (4500) stay portrait. Eight of them (12000 > 9638)
    // switch to landscape and fit unscaled in 14570. Twelve (18000) are scaled to floor(1500 *
    // 14570 / 18000) = 1214 each. Flooring can leave the total a few twips under usable.
    const bool landscape = tableWidth > PageShort - 2 * Margin;
    const int usable = (landscape ? PageLong : PageShort) - 2 * Margin;
    QList<int> widths;
    for (const Column &c : columns) {
        const int w = std::max(c.width, 1);
        // The 64-bit product keeps w * usable from overflowing int; each width stays at least 1
        // after flooring.
        widths << (tableWidth > usable ? std::max(1, int(qint64(w) * usable / tableWidth)) : w);
    }

    const QString documentPath = work.filePath(u"document.xml"_s);
    QFile documentFile(documentPath);
    if (!documentFile.open(QIODevice::WriteOnly))
        return Result::failure(Tr(u"无法写入临时文件：%1"_s).arg(documentFile.errorString()));

    // Counts data rows only; the header row is not included. This is the value returned on
    // success.
    int rows = 0;
    {
        QXmlStreamWriter xml(&documentFile);
        // Declares the document standalone, as the package's other XML parts do.
        xml.writeStartDocument(u"1.0"_s, true);
        // Namespaces declared before the first start element are emitted on that element,
        // w:document, so every prefix is in scope for the whole body.
        xml.writeNamespace(W, u"w"_s);
        if (withPicture) {
            xml.writeNamespace(WP, u"wp"_s);
            xml.writeNamespace(A, u"a"_s);
            xml.writeNamespace(PIC, u"pic"_s);
            xml.writeNamespace(R, u"r"_s);
        }
        xml.writeStartElement(W, u"document"_s);
        xml.writeStartElement(W, u"body"_s);

        // An empty title writes no paragraph at all. Otherwise the title is bold at 28 half points
        // (14 pt).
        if (!title.isEmpty()) {
            startCentredParagraph(xml);
            writeRun(xml, title, true, 28);
            xml.writeEndElement();
        }

        // The picture is limited to the usable width of the orientation chosen above.
        if (withPicture)
            writePicture(xml, picture.size, usable);

        // One gridCol per column, with the same widths that each cell's tcW repeats.
        xml.writeStartElement(W, u"tbl"_s);
        writeTableProperties(xml);
        xml.writeStartElement(W, u"tblGrid"_s);
        for (const int w : widths) {
            xml.writeStartElement(W, u"gridCol"_s);
            xml.writeAttribute(W, u"w"_s, QString::number(w));
            xml.writeEndElement();
        }
        xml.writeEndElement();

        // The header row repeats at the top of every page.
        xml.writeStartElement(W, u"tr"_s);
        xml.writeStartElement(W, u"trPr"_s);
        xml.writeEmptyElement(W, u"tblHeader"_s);
        xml.writeEndElement();
        // Headings are always centred and bold, whatever the column's own alignment.
        for (qsizetype c = 0; c < columns.size(); ++c)
            writeCell(xml, columns.at(c).header, widths.at(c), Qt::AlignHCenter, true, true);
        xml.writeEndElement();

        // row is reset before each call so the callback always receives an empty row. The error is
        // checked before the return value, so an error fails the export whether the callback
        // returned true or false. Returning early here leaves the file at path unchanged.
        Row row;
        while (true) {
            row = Row();
            QString error;
            const bool more = nextRow(row, &error);
            if (!error.isEmpty())
                return Result::failure(error);
            if (!more)
                break;
            ++rows;
            xml.writeStartElement(W, u"tr"_s);
            for (qsizetype c = 0; c < columns.size(); ++c)
                writeCell(xml, row.cells.value(c), widths.at(c), columns.at(c).alignment, false, row.bold);
            xml.writeEndElement();
        }
        xml.writeEndElement();  // tbl

        // Word expects a paragraph between a table and the end of the body.
        xml.writeEmptyElement(W, u"p"_s);
        // The body's final sectPr sets the page size: width and height swap for landscape, with
        // orient marking it. The margins are 1134 twips on every side, and header and footer
        // distances are 567 twips.
        xml.writeStartElement(W, u"sectPr"_s);
        xml.writeStartElement(W, u"pgSz"_s);
        xml.writeAttribute(W, u"w"_s, QString::number(landscape ? PageLong : PageShort));
        xml.writeAttribute(W, u"h"_s, QString::number(landscape ? PageShort : PageLong));
        if (landscape)
            xml.writeAttribute(W, u"orient"_s, u"landscape"_s);
        xml.writeEndElement();
        xml.writeStartElement(W, u"pgMar"_s);
        for (const QString &side : {u"top"_s, u"right"_s, u"bottom"_s, u"left"_s})
            xml.writeAttribute(W, side, QString::number(Margin));
        xml.writeAttribute(W, u"header"_s, u"567"_s);
        xml.writeAttribute(W, u"footer"_s, u"567"_s);
        xml.writeAttribute(W, u"gutter"_s, u"0"_s);
        xml.writeEndElement();
        xml.writeEndElement();  // sectPr
        xml.writeEndElement();  // body
        xml.writeEndElement();  // document
        xml.writeEndDocument();
        // A write failure on the device shows up here; the reason comes from the file's
        // errorString.
        if (xml.hasError())
            return Result::failure(Tr(u"无法写入临时文件：%1"_s).arg(documentFile.errorString()));
    }
    // Buffered output must reach the disk before libzip reads document.xml by its path.
    if (!documentFile.flush())
        return Result::failure(Tr(u"无法写入临时文件：%1"_s).arg(documentFile.errorString()));
    documentFile.close();

    // libzip writes the archive beside its destination and renames it into place when closed,
    // so the file at path is either the complete new document or stays as it was.
    int openError = 0;
    // ZIP_TRUNCATE starts from an empty archive even when path already holds a zip. On failure
    // openError receives a libzip code, which is turned into text below.
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(nativePath(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &openError));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return Result::failure(Tr(u"无法写入文件 %1：%2"_s).arg(QDir::toNativeSeparators(path), reason));
    }
    const QByteArray documentName = nativePath(documentPath);
    // Start 0 and length -1 read the whole file. The source may be null; this is checked only at
    // the end of the chain below.
    zip_source_t *document = zip_source_file(archive.get(), documentName.constData(), 0, -1);
    // The buffers are read when the archive is closed: they live until then.
    const QByteArray types = contentTypes(withPicture);
    const QByteArray relations = documentRels(withPicture);
    // && short-circuits, so the first part that fails stops the rest. The body file is added last.
    const bool added =
        addBuffer(archive.get(), "[Content_Types].xml", types.constData(), std::size_t(types.size()))
        && addBuffer(archive.get(), "_rels/.rels", packageRels, sizeof packageRels - 1)
        && addBuffer(archive.get(), "word/_rels/document.xml.rels", relations.constData(),
                     std::size_t(relations.size()))
        && addBuffer(archive.get(), "word/styles.xml", styles, sizeof styles - 1)
        && (!withPicture
            || addBuffer(archive.get(), PictureName, picture.png.constData(), std::size_t(picture.png.size())))
        && document && zip_file_add(archive.get(), "word/document.xml", document, ZIP_FL_ENC_UTF_8) >= 0;
    if (!added) {
        // The document source belongs to the archive only if it was added under its name;
        // otherwise it is still ours to free.
        if (document && zip_name_locate(archive.get(), "word/document.xml", 0) < 0)
            zip_source_free(document);
        // Returning runs ZipCloser, which discards the archive, so nothing is written to path.
        return Result::failure(Tr(u"生成 Word 文档失败：%1"_s).arg(zipError(archive.get())));
    }
    // zip_close writes every part. If it fails the archive stays open, and ZipCloser discards it
    // on return.
    if (zip_close(archive.get()) < 0)
        return Result::failure(Tr(u"保存 Word 文档失败：%1"_s).arg(zipError(archive.get())));
    archive.release();  // closed: nothing left to discard
    return Result::success(rows);
}

}  // namespace DocxWriter
