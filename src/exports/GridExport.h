#pragma once

#include "exports/DocxWriter.h"
#include "money/GlobalHelper.h"

#include <QList>
#include <QString>

class QAbstractItemModel;

// Exports a result grid, the header row included, as an Excel workbook, a Word document or an
// HTML file. The grid is read from its item model: the headings (as translated), every row's
// display texts and alignments; a cell whose NumberRole holds a number becomes a number cell in
// the workbook, and one whose display text is that number's money text (two decimals) an amount:
// number format #,##0.00 in the workbook, right-aligned in the document and the page. A row whose
// cells answer EmphasisRole with true (the totals row) is bold. Column widths follow the texts:
// the headings, the first SampledRows rows and the last one. Rows are read one at a time, so a
// lazy model is never read whole into memory.
namespace GridExport {

// The number behind a cell's display text (row number, amount, quantity); invalid for texts.
inline constexpr int NumberRole = Qt::UserRole + 1;
// True on the cells of a row that files write in bold (the totals row).
inline constexpr int EmphasisRole = Qt::UserRole + 2;
// The rows whose texts set the column widths, besides the headings and the last row.
inline constexpr int SampledRows = 500;

// A picture for the Word document and the HTML page (the chart), shown above the table.
using Picture = DocxWriter::Picture;

enum class Format { Excel, Word, Html };

// "xlsx", "docx", "html".
QString DefaultSuffix(Format format);
// The save dialog's filter in Qt's form: "Excel文件 (*.xlsx)", "Word文件 (*.docx)", "Html文件 (*.html)".
QString NameFilter(Format format);

// Writes the grid to path in format. title names the sheet, the document and the page; picture,
// when given, goes into the document and the page (a workbook has none). The result is the
// number of data rows written, or the reason for failing, as a sentence for the user.
GlobalHelper::Checked<int> Write(Format format, const QString &path, const QAbstractItemModel &model,
                                 const QString &title, const Picture &picture = {});

GlobalHelper::Checked<int> WriteXlsx(const QString &path, const QAbstractItemModel &model, const QString &title);
GlobalHelper::Checked<int> WriteDocx(const QString &path, const QAbstractItemModel &model, const QString &title,
                                     const Picture &picture = {});
GlobalHelper::Checked<int> WriteHtml(const QString &path, const QAbstractItemModel &model, const QString &title,
                                     const Picture &picture = {});

// The width a text takes, in widths of a digit: a wide (East Asian) character counts two; of
// several lines the longest counts.
double TextUnits(const QString &text);

}  // namespace GridExport
