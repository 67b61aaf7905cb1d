#pragma once

#include "helpers/GlobalHelper.h"

#include <QList>
#include <QString>

class QAbstractItemModel;

// Exports a result grid, the header row included, as an Excel workbook, a Word document or an
// HTML file. The grid is read from its item model: the headings (as translated), every row's
// display texts and alignments; a cell whose NumberRole holds a number becomes a number cell in
// the workbook. Rows are read one at a time, so a lazy model is never read whole into memory.
namespace GridExport {

// The number behind a cell's display text (row number, amount, quantity); invalid for texts.
inline constexpr int NumberRole = Qt::UserRole + 1;

enum class Format { Excel, Word, Html };

// "xlsx", "docx", "html".
QString DefaultSuffix(Format format);
// The save dialog's filter in Qt's form: "Excel文件 (*.xlsx)", "Word文件 (*.docx)", "Html文件 (*.html)".
QString NameFilter(Format format);

// Writes the grid to path in format. columnWidths are the grid's column widths in pixels
// (missing ones get a default); title names the sheet, the document and the page. The result is
// the number of data rows written, or the reason for failing, as a sentence for the user.
GlobalHelper::Checked<int> Write(Format format, const QString &path, const QAbstractItemModel &model,
                                 const QList<int> &columnWidths, const QString &title);

GlobalHelper::Checked<int> WriteXlsx(const QString &path, const QAbstractItemModel &model,
                                     const QList<int> &columnWidths, const QString &title);
GlobalHelper::Checked<int> WriteDocx(const QString &path, const QAbstractItemModel &model,
                                     const QList<int> &columnWidths, const QString &title);
GlobalHelper::Checked<int> WriteHtml(const QString &path, const QAbstractItemModel &model,
                                     const QList<int> &columnWidths, const QString &title);

} // namespace GridExport
