#pragma once

#include "money/GlobalHelper.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

// Writes a Word document (.docx, WordprocessingML in a zip container) that holds a title, an
// optional picture and one table with a repeated, bold header row and thin borders. The page is
// A4, turned to landscape when the table is wider than a portrait page; a table wider than the
// page is scaled to fit, and so is a picture.
namespace DocxWriter {

// A PNG image and its size in pixels (shown at 96 pixels an inch); empty png for none.
struct Picture
{
    QByteArray png;
    QSize size;
};

// One data row: a text per column (missing cells stay empty), written in bold when bold is set
// (a totals row).
struct Row
{
    QStringList cells;
    bool bold = false;
};

struct Column
{
    QString header;
    int width = 1500;  // in twentieths of a point (1 pixel at 96 dpi = 15)
    Qt::Alignment alignment = Qt::AlignLeft;
};

// Called once per data row: fills row (it comes empty) and returns true, or returns false when
// there are no more rows; setting *error as well fails the whole export.
using NextRow = std::function<bool(Row &row, QString *error)>;

// Rows are streamed to a temporary file, so memory does not grow with their number. Only a
// complete document replaces the file at path. picture, when given, stands centred between the
// title and the table. The result is the number of data rows written, or the reason for failing,
// as a sentence for the user.
GlobalHelper::Checked<int> WriteTable(const QString &path, const QString &title, const QList<Column> &columns,
                                      const NextRow &nextRow, const Picture &picture = {});

// The text with every character XML 1.0 cannot carry removed (controls other than tab and line
// breaks, unpaired surrogates, U+FFFE, U+FFFF).
QString XmlSafe(const QString &text);

}  // namespace DocxWriter
