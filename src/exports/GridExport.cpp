#include "exports/GridExport.h"

#include "exports/XlsxExport.h"
#include "exports/DocxWriter.h"
#include "helpers/VariantNumber.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace GridExport {
namespace {

using Result = GlobalHelper::Checked<int>;

constexpr int DefaultColumnWidth = 100;

int widthOf(const QList<int> &widths, int column)
{
    const int w = widths.value(column, DefaultColumnWidth);
    return w > 0 ? w : DefaultColumnWidth;
}

QString heading(const QAbstractItemModel &model, int column)
{
    return model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

QString text(const QAbstractItemModel &model, int row, int column)
{
    return model.data(model.index(row, column), Qt::DisplayRole).toString();
}

// The horizontal alignment of a column, as its first row shows it (left when there is none).
Qt::Alignment columnAlignment(const QAbstractItemModel &model, int column)
{
    const QVariant a = model.rowCount() > 0 ? model.data(model.index(0, column), Qt::TextAlignmentRole) : QVariant();
    return a.isValid() ? Qt::Alignment(a.toInt()) & Qt::AlignHorizontal_Mask : Qt::Alignment(Qt::AlignLeft);
}

QString htmlText(const QString &text)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace(u"\r\n"_s, u"<br>"_s).replace(u'\n', u"<br>"_s).replace(u'\r', u"<br>"_s);
    return escaped;
}

QString htmlAlign(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return u"right"_s;
    if (alignment & Qt::AlignHCenter)
        return u"center"_s;
    return u"left"_s;
}

} // namespace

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
    case Format::Excel: return u"Excel文件 (*.xlsx)"_s;
    case Format::Word: return u"Word文件 (*.docx)"_s;
    case Format::Html: break;
    }
    return u"Html文件 (*.html)"_s;
}

Result Write(Format format, const QString &path, const QAbstractItemModel &model, const QList<int> &columnWidths,
             const QString &title)
{
    switch (format) {
    case Format::Excel: return WriteXlsx(path, model, columnWidths, title);
    case Format::Word: return WriteDocx(path, model, columnWidths, title);
    case Format::Html: break;
    }
    return WriteHtml(path, model, columnWidths, title);
}

Result WriteXlsx(const QString &path, const QAbstractItemModel &model, const QList<int> &columnWidths,
                 const QString &title)
{
    const int columns = model.columnCount();
    QStringList headers;
    QList<double> widths;
    for (int c = 0; c < columns; ++c) {
        headers << heading(model, c);
        widths << widthOf(columnWidths, c) / 7.0;  // characters of about 7 pixels
    }
    const int rows = model.rowCount();
    int row = 0;
    auto nextRow = [&](QVariantList &cells, QString *) {
        if (row >= rows)
            return false;
        for (int c = 0; c < columns; ++c) {
            const QVariant number = model.data(model.index(row, c), NumberRole);
            cells << (VariantNumber::isNumber(number) ? number : QVariant(text(model, row, c)));
        }
        ++row;
        return true;
    };
    return XlsxExport::WriteTable(path, title, headers, nextRow, widths);
}

Result WriteDocx(const QString &path, const QAbstractItemModel &model, const QList<int> &columnWidths,
                 const QString &title)
{
    const int columns = model.columnCount();
    QList<DocxWriter::Column> layout;
    for (int c = 0; c < columns; ++c)
        layout.append({heading(model, c), widthOf(columnWidths, c) * 15, columnAlignment(model, c)});
    const int rows = model.rowCount();
    int row = 0;
    auto nextRow = [&](QStringList &cells, QString *) {
        if (row >= rows)
            return false;
        for (int c = 0; c < columns; ++c)
            cells << text(model, row, c);
        ++row;
        return true;
    };
    return DocxWriter::WriteTable(path, title, layout, nextRow);
}

Result WriteHtml(const QString &path, const QAbstractItemModel &model, const QList<int> &columnWidths,
                 const QString &title)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Result::failure(u"无法写入文件 %1：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));
    const int columns = model.columnCount();
    QList<QString> aligns;
    for (int c = 0; c < columns; ++c)
        aligns << htmlAlign(columnAlignment(model, c));

    QString chunk;
    auto flush = [&file, &chunk] {
        const QByteArray bytes = chunk.toUtf8();
        chunk.clear();
        return file.write(bytes) == bytes.size();
    };
    const QString safeTitle = htmlText(DocxWriter::XmlSafe(title));
    chunk += u"<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>"_s + safeTitle
             + u"</title>\n<style>\n"
               "table { border-collapse: collapse; font-family: \"Microsoft YaHei\", \"Noto Sans CJK SC\", sans-serif; font-size: 10pt; }\n"
               "caption { font-weight: bold; font-size: 12pt; padding: 6px; }\n"
               "th, td { border: 1px solid #999; padding: 4px 6px; vertical-align: middle; }\n"
               "th { background: #e7e6e6; }\n"
               "</style>\n</head>\n<body>\n<table>\n<caption>"_s
             + safeTitle + u"</caption>\n<thead>\n<tr>"_s;
    for (int c = 0; c < columns; ++c)
        chunk += u"<th style=\"width:%1px\">"_s.arg(widthOf(columnWidths, c)) + htmlText(heading(model, c)) + u"</th>"_s;
    chunk += u"</tr>\n</thead>\n<tbody>\n"_s;

    const int rows = model.rowCount();
    for (int r = 0; r < rows; ++r) {
        chunk += u"<tr>"_s;
        for (int c = 0; c < columns; ++c)
            chunk += u"<td align=\""_s + aligns.at(c) + u"\">"_s + htmlText(text(model, r, c)) + u"</td>"_s;
        chunk += u"</tr>\n"_s;
        if (chunk.size() > 1 << 16 && !flush()) {
            file.cancelWriting();
            return Result::failure(u"无法写入文件 %1：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));
        }
    }
    chunk += u"</tbody>\n</table>\n</body>\n</html>\n"_s;
    if (!flush() || !file.commit())
        return Result::failure(u"无法写入文件 %1：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));
    return Result::success(rows);
}

} // namespace GridExport
