/*
 * Writes a PreparedReport to a versioned QDataStream binary and reads it back, with file wrappers
 * that turn failures into translated messages. save writes a header (magic, format version,
 * copies, page count), then each page's size, turned flag and items, then the outline. load reads
 * in the same order and checks the counts and enum bytes it can. It fills a local report that
 * replaces the caller's only when the whole stream read without error. The stream operators for
 * FontSpec and DrawItem are local here, so their field order is the format: writer and reader must
 * change together, along with FormatVersion.
 */
#include "printing/report/PreparedReport.h"
#include "text/LanguageText.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {

constexpr quint32 Magic = 0x51485052;  // "QHPR"
// load accepts only this exact value, so raising it makes files in the older layout fail to load
// instead of being misread.
constexpr quint16 FormatVersion = 1;

QDataStream &operator<<(QDataStream &s, const FontSpec &f)
{
    return s << f.family << f.size << f.bold << f.italic << f.underline;
}

QDataStream &operator>>(QDataStream &s, FontSpec &f)
{
    return s >> f.family >> f.size >> f.bold >> f.italic >> f.underline;
}

QDataStream &operator<<(QDataStream &s, const DrawItem &item)
{
    // Enums go out as single bytes and the line count as qint32; the reader range-checks these
    // bytes before casting them back.
    s << quint8(item.kind) << item.objectName << item.rect << item.line << item.font << item.color
      << quint8(item.halign) << qint32(item.lines.size());
    for (const TextLine &l : item.lines)
        s << l.text << l.box << l.baseline;
    s << item.penWidth << item.penColor << quint8(item.penStyle) << item.fill << item.image;
    // Only QR items carry module data, so the item's kind decides how many fields follow in its
    // record.
    if (item.kind == DrawItem::QRCode)
        s << qint32(item.moduleCount) << item.modules;
    return s;
}

QDataStream &operator>>(QDataStream &s, DrawItem &item)
{
    quint8 kind = 0, halign = 0, style = 0;
    qint32 lineCount = 0;
    s >> kind >> item.objectName >> item.rect >> item.line >> item.font >> item.color >> halign >> lineCount;
    // Out-of-range enum bytes or an implausible line count mark the stream corrupt before any
    // lines are read. kind is bounded by Stamp, so a Kind added after Stamp needs this bound moved
    // too.
    if (kind > DrawItem::Stamp || halign > quint8(HAlign::Right) || lineCount < 0 || lineCount > 100000) {
        s.setStatus(QDataStream::ReadCorruptData);
        return s;
    }
    item.kind = DrawItem::Kind(kind);
    item.halign = HAlign(halign);
    // Stopping on a bad status keeps a truncated stream from appending up to lineCount empty
    // lines.
    for (qint32 i = 0; i < lineCount && s.status() == QDataStream::Ok; ++i) {
        TextLine l;
        s >> l.text >> l.box >> l.baseline;
        item.lines.append(l);
    }
    s >> item.penWidth >> item.penColor >> style >> item.fill >> item.image;
    // The style byte is still cast after the corrupt status is set; the caller sees the failed
    // status and discards the whole report.
    if (style > quint8(LineStyle::Dot))
        s.setStatus(QDataStream::ReadCorruptData);
    item.penStyle = LineStyle(style);
    if (item.kind == DrawItem::QRCode) {
        qint32 count = 0;
        s >> count >> item.modules;
        item.moduleCount = count;
        // The side is limited to 0..177 and the byte array must hold exactly count × count bytes;
        // for example, 21 needs 441.
        if (count < 0 || count > 177 || item.modules.size() != qsizetype(count) * count)
            s.setStatus(QDataStream::ReadCorruptData);
    }
    return s;
}

}  // namespace

QString DrawItem::plainText() const
{
    QStringList texts;
    for (const TextLine &l : lines)
        texts << l.text;
    return texts.join(u'\n');
}

void PreparedReport::clear()
{
    pages.clear();
    outline.clear();
}

bool PreparedReport::save(QIODevice *device) const
{
    QDataStream s(device);
    // Pinning the stream version keeps the encoding of Qt types such as QRectF, QColor and QImage
    // the same on both save and load.
    s.setVersion(QDataStream::Qt_6_4);
    s << Magic << FormatVersion << qint32(copies) << qint32(pages.size());
    for (const PreparedPage &page : pages) {
        s << page.size << page.turned << qint32(page.items.size());
        for (const DrawItem &item : page.items)
            s << item;
    }
    s << qint32(outline.size());
    for (const OutlineEntry &e : outline)
        s << e.title << qint32(e.firstPage) << qint32(e.pageCount);
    // Only the stream status is checked, and device write errors are reported through it.
    return s.status() == QDataStream::Ok;
}

bool PreparedReport::load(QIODevice *device, PreparedReport &report)
{
    QDataStream s(device);
    s.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint16 version = 0;
    qint32 copies = 1, pageCount = 0;
    s >> magic >> version;
    // A file with a foreign magic or another format version is rejected before the rest is read.
    if (magic != Magic || version != FormatVersion)
        return false;
    s >> copies >> pageCount;
    if (pageCount < 0)
        return false;
    PreparedReport result;
    result.copies = copies;
    // Checking the status on every page and item ends the loops early on a truncated file; the
    // final status check then returns false.
    for (qint32 p = 0; p < pageCount && s.status() == QDataStream::Ok; ++p) {
        PreparedPage page;
        qint32 itemCount = 0;
        s >> page.size >> page.turned >> itemCount;
        if (itemCount < 0)
            return false;
        for (qint32 i = 0; i < itemCount && s.status() == QDataStream::Ok; ++i) {
            DrawItem item;
            s >> item;
            page.items.append(std::move(item));
        }
        result.pages.append(std::move(page));
    }
    qint32 outlineCount = 0;
    s >> outlineCount;
    for (qint32 i = 0; i < outlineCount && s.status() == QDataStream::Ok; ++i) {
        OutlineEntry e;
        qint32 first = 0, count = 0;
        s >> e.title >> first >> count;
        e.firstPage = first;
        e.pageCount = count;
        result.outline.append(e);
    }
    // On any error the caller's report is left untouched; only a complete read replaces it.
    if (s.status() != QDataStream::Ok)
        return false;
    report = std::move(result);
    return true;
}

bool PreparedReport::save(const QString &fileName, QString *error) const
{
    // QSaveFile writes to a temporary file and replaces fileName only on commit, so a failed save
    // leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || !save(&file) || !file.commit()) {
        if (error)
            *error = Tr(u"无法保存文件：%1（%2）"_s).arg(QFileInfo(fileName).absoluteFilePath(), file.errorString());
        return false;
    }
    return true;
}

bool PreparedReport::load(const QString &fileName, PreparedReport &report, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = Tr(u"无法打开文件：%1（%2）"_s).arg(QFileInfo(fileName).absoluteFilePath(), file.errorString());
        return false;
    }
    // A file that opens but does not parse gets its own message, without a device error string.
    if (!load(&file, report)) {
        if (error)
            *error = Tr(u"不是本程序保存的报表文件：%1"_s).arg(QFileInfo(fileName).absoluteFilePath());
        return false;
    }
    return true;
}
