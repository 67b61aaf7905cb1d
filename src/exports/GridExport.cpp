/*
 * Exports the table shown by an item model as xlsx, docx or HTML. Every writer first calls measure
 * to get each column's width in text units, taken from the heading and a sample of rows, and its
 * alignment. It converts those units into its own format's width unit, then reads the model row by
 * row through DisplayRole, NumberRole and EmphasisRole. The Excel and Word paths hand a row
 * callback to XlsxExport and DocxWriter. The HTML path writes the file itself through QSaveFile in
 * bounded chunks. Write picks the writer, with HTML as the fallback.
 */
#include "exports/GridExport.h"

#include "exports/DocxWriter.h"
#include "exports/XlsxExport.h"
#include "money/VariantNumber.h"
#include "text/LanguageText.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace GridExport {
namespace {

using Result = GlobalHelper::Checked<int>;

QString heading(const QAbstractItemModel &model, int column)
{
    return model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

QString text(const QAbstractItemModel &model, int row, int column)
{
    return model.data(model.index(row, column), Qt::DisplayRole).toString();
}

// EmphasisRole is read from column 0 only and marks the whole row, as in a totals row.
bool emphasised(const QAbstractItemModel &model, int row)
{
    return model.data(model.index(row, 0), EmphasisRole).toBool();
}

// An amount: a number shown as its money text.
bool isMoney(const QVariant &number, const QString &shown)
{
    // A number counts as an amount only when its display text is exactly MoneyText of its value;
    // any other rendering of a number is not treated as money.
    return VariantNumber::isNumber(number) && shown == GlobalHelper::MoneyText(number.toDouble());
}

bool isMoneyCell(const QAbstractItemModel &model, int row, int column)
{
    const QModelIndex index = model.index(row, column);
    return isMoney(index.data(NumberRole), index.data(Qt::DisplayRole).toString());
}

// The columns as the texts need them: each one's width in digit widths and its alignment (that
// of its first row, right for amounts; left when there are no rows).
struct Layout
{
    // units holds each column's widest text in units where a narrow character is 1 and a wide East
    // Asian character is 2.
    QList<double> units;
    QList<Qt::Alignment> alignments;
};

// Headings are weighted by 1.1 for their bold face. Alignment comes from the first row's
// TextAlignmentRole, horizontal bits only, and becomes right when that cell is money.
Layout measure(const QAbstractItemModel &model)
{
    const int columns = model.columnCount();
    const int rows = model.rowCount();
    Layout layout;
    for (int c = 0; c < columns; ++c) {
        layout.units << TextUnits(heading(model, c)) * 1.1;  // the headings are bold
        Qt::Alignment alignment = Qt::AlignLeft;
        if (rows > 0) {
            const QVariant a = model.data(model.index(0, c), Qt::TextAlignmentRole);
            if (a.isValid())
                alignment = Qt::Alignment(a.toInt()) & Qt::AlignHorizontal_Mask;
            if (isMoneyCell(model, 0, c))
                alignment = Qt::AlignRight;
        }
        layout.alignments << alignment;
    }
    auto take = [&](int row) {
        for (int c = 0; c < columns; ++c) {
            const QModelIndex index = model.index(row, c);
            const QString shown = index.data(Qt::DisplayRole).toString();
            double units = TextUnits(shown);
            if (isMoney(index.data(NumberRole), shown))
                units += double(std::max<qsizetype>(0, shown.indexOf(u'.') - 1) / 3);  // the digit grouping
            if (emphasised(model, row))
                units *= 1.1;
            // Each column keeps the widest value seen so far, starting from the heading.
            layout.units[c] = std::max(layout.units.at(c), units);
        }
    };
    // Only the first SampledRows rows and the last row are measured. Longer texts elsewhere can
    // exceed the computed width.
    for (int r = 0; r < std::min(rows, SampledRows); ++r)
        take(r);
    if (rows > SampledRows)
        take(rows - 1);
    return layout;
}

// Escaping comes first so the inserted <br> tags are not escaped. "\r\n" is replaced before the
// single characters so it yields one break, not two.
QString htmlText(const QString &text)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace(u"\r\n"_s, u"<br>"_s).replace(u'\n', u"<br>"_s).replace(u'\r', u"<br>"_s);
    return escaped;
}

// Uses the same precedence as the Word writer: right over centre, anything else left.
QString htmlAlign(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return u"right"_s;
    if (alignment & Qt::AlignHCenter)
        return u"center"_s;
    return u"left"_s;
}

}  // namespace

// The Html case breaks out to the common return, which also covers any value outside the enum.
QString DefaultSuffix(Format format)
{
    switch (format) {
    case Format::Excel: return u"xlsx"_s;
    case Format::Word: return u"docx"_s;
    case Format::Html: break;
    }
    return u"html"_s;
}

QString NameFilter(Format format)
{
    switch (format) {
    case Format::Excel: return Tr(u"Excel文件 (*.xlsx)"_s);
    case Format::Word: return Tr(u"Word文件 (*.docx)"_s);
    case Format::Html: break;
    }
    return Tr(u"Html文件 (*.html)"_s);
}

// Returns the width of the longest line. A surrogate pair is combined first, so a supplementary
// ideograph counts 2 once. For example, "总计\nAB" gives max(4, 2) = 4. "\r\n" just ends an extra
// empty line, which measures 0.
double TextUnits(const QString &text)
{
    double longest = 0;
    double line = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t u = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            u = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (u == u'\n' || u == u'\r') {
            longest = std::max(longest, line);
            line = 0;
            continue;
        }
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3)
                          || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F)
                          || (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6)
                          || (u >= 0x20000 && u <= 0x3FFFD);
        line += wide ? 2 : 1;
    }
    return std::max(longest, line);
}

Result Write(Format format, const QString &path, const QAbstractItemModel &model, const QString &title,
             const Picture &picture)
{
    switch (format) {
    case Format::Excel: return WriteXlsx(path, model, title);
    case Format::Word: return WriteDocx(path, model, title, picture);
    case Format::Html: break;
    }
    return WriteHtml(path, model, title, picture);
}

// Excel widths are the units plus 2, clamped to 6–60 characters; 10 units give 12. The callback
// never sets an error. Numbers go through as numbers and everything else as its display text.
Result WriteXlsx(const QString &path, const QAbstractItemModel &model, const QString &title)
{
    const int columns = model.columnCount();
    const Layout layout = measure(model);
    QStringList headers;
    QList<double> widths;
    for (int c = 0; c < columns; ++c) {
        headers << heading(model, c);
        widths << std::clamp(layout.units.at(c) + 2, 6.0, 60.0);  // characters of the default font
    }
    const int rows = model.rowCount();
    int row = 0;
    auto nextRow = [&](QVariantList &cells, QString *) {
        if (row >= rows)
            return false;
        const bool bold = emphasised(model, row);
        for (int c = 0; c < columns; ++c) {
            const QVariant number = model.data(model.index(row, c), NumberRole);
            const QString shown = text(model, row, c);
            const bool money = isMoney(number, shown);
            const QVariant value = VariantNumber::isNumber(number) ? number : QVariant(shown);
            // The Cell wrapper is used only for amounts or bold rows; other cells stay plain
            // values.
            cells << (money || bold ? QVariant::fromValue(XlsxExport::Cell{value, money, bold}) : value);
        }
        ++row;
        return true;
    };
    return XlsxExport::WriteTable(path, title, headers, nextRow, widths);
}

Result WriteDocx(const QString &path, const QAbstractItemModel &model, const QString &title, const Picture &picture)
{
    const int columns = model.columnCount();
    const Layout layout = measure(model);
    QList<DocxWriter::Column> docColumns;
    // A character of the 10.5 point font is up to about 135 twips wide (a digit 120, a capital
    // more); the cell margins take 216.
    for (int c = 0; c < columns; ++c)
        docColumns.append({heading(model, c), int(std::ceil(layout.units.at(c) * 135)) + 300, layout.alignments.at(c)});
    const int rows = model.rowCount();
    int row = 0;
    // DocxWriter passes a fresh Row each call, so appending fills it from empty. The error pointer
    // is never set.
    auto nextRow = [&](DocxWriter::Row &out, QString *) {
        if (row >= rows)
            return false;
        for (int c = 0; c < columns; ++c)
            out.cells << text(model, row, c);
        out.bold = emphasised(model, row);
        ++row;
        return true;
    };
    return DocxWriter::WriteTable(path, title, docColumns, nextRow, picture);
}

Result WriteHtml(const QString &path, const QAbstractItemModel &model, const QString &title, const Picture &picture)
{
    // QSaveFile writes to a temporary file and replaces path only on commit. cancelWriting and
    // failure both leave any old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Result::failure(Tr(u"无法写入文件 %1：%2"_s).arg(QDir::toNativeSeparators(path), file.errorString()));
    const int columns = model.columnCount();
    const Layout layout = measure(model);
    QList<QString> aligns;
    for (int c = 0; c < columns; ++c)
        aligns << htmlAlign(layout.alignments.at(c));

    QString chunk;
    // Converts the chunk to UTF-8, writes it and empties the chunk. A short write returns false.
    auto flush = [&file, &chunk] {
        const QByteArray bytes = chunk.toUtf8();
        chunk.clear();
        return file.write(bytes) == bytes.size();
    };
    // The title is cleaned with XmlSafe and then escaped once, and is reused for the page title,
    // the image alt text and the caption.
    const QString safeTitle = htmlText(DocxWriter::XmlSafe(title));
    chunk += u"<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>"_s + safeTitle
             + u"</title>\n<style>\n"
               "body { font-family: \"Microsoft YaHei\", \"Noto Sans CJK SC\", sans-serif; }\n"
               "table { border-collapse: collapse; font-family: \"Microsoft YaHei\", \"Noto Sans CJK SC\", sans-serif; "
               "font-size: 10pt; }\n"
               "caption { font-weight: bold; font-size: 12pt; padding: 6px; }\n"
               "th, td { border: 1px solid #999; padding: 4px 6px; vertical-align: middle; }\n"
               "th { background: #e7e6e6; }\n"
               "tr.totals td { font-weight: bold; }\n"
               ".chart { margin: 0 0 12px 0; }\n"
               ".chart img { max-width: 100%; height: auto; }\n"
               "</style>\n</head>\n<body>\n"_s;
    // The PNG is embedded as a base64 data URI with its pixel size. The CSS max-width shrinks it
    // to the page while height:auto keeps its proportions.
    if (!picture.png.isEmpty())
        chunk += u"<div class=\"chart\"><img src=\"data:image/png;base64,"_s
                 + QString::fromLatin1(picture.png.toBase64())
                 + u"\" width=\"%1\" height=\"%2\" alt=\""_s.arg(picture.size.width()).arg(picture.size.height())
                 + safeTitle + u"\"></div>\n"_s;
    chunk += u"<table>\n<caption>"_s + safeTitle + u"</caption>\n<thead>\n<tr>"_s;
    // A digit of the 10 point font is about 7.5 pixels wide; the padding takes 12.
    for (int c = 0; c < columns; ++c)
        chunk += u"<th style=\"width:%1px\">"_s.arg(int(std::ceil(layout.units.at(c) * 7.5)) + 16)
                 + htmlText(heading(model, c)) + u"</th>"_s;
    chunk += u"</tr>\n</thead>\n<tbody>\n"_s;

    const int rows = model.rowCount();
    for (int r = 0; r < rows; ++r) {
        chunk += emphasised(model, r) ? u"<tr class=\"totals\">"_s : u"<tr>"_s;
        for (int c = 0; c < columns; ++c)
            chunk += u"<td align=\""_s + aligns.at(c) + u"\">"_s + htmlText(text(model, r, c)) + u"</td>"_s;
        chunk += u"</tr>\n"_s;
        // Flushing whenever the chunk passes 65536 UTF-16 units keeps memory bounded however many
        // rows there are.
        if (chunk.size() > 1 << 16 && !flush()) {
            file.cancelWriting();
            return Result::failure(
                Tr(u"无法写入文件 %1：%2"_s).arg(QDir::toNativeSeparators(path), file.errorString()));
        }
    }
    chunk += u"</tbody>\n</table>\n</body>\n</html>\n"_s;
    // The last flush and the commit both have to succeed; commit also fails if any earlier write
    // to the file failed.
    if (!flush() || !file.commit())
        return Result::failure(Tr(u"无法写入文件 %1：%2"_s).arg(QDir::toNativeSeparators(path), file.errorString()));
    return Result::success(rows);
}

}  // namespace GridExport
