#pragma once

#include "money/GlobalHelper.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

// Writes a table into an Excel workbook (.xlsx) of one worksheet.
namespace XlsxExport {

// A cell with a look of its own, given to NextRow as QVariant::fromValue(Cell{...}): value as
// any other cell; money shows a number with two decimals and digit grouping (#,##0.00); bold
// writes it in bold (a totals row).
struct Cell
{
    QVariant value;
    bool money = false;
    bool bold = false;
};

// Called once per data row: fills row with the row's cells and returns true, or returns false
// when there are no more rows; setting *error as well fails the whole export. A cell holding a
// number type becomes a number cell, anything else a text cell; an empty text leaves the cell out.
using NextRow = std::function<bool(QVariantList &row, QString *error)>;

// Writes the header row (bold, centred, frozen at the top, repeated on every printed page; the
// columns print one page wide) and then every row nextRow gives, in order,
// streaming: memory does not grow with the number of rows. columnWidths, in characters, is
// optional (missing widths keep the default). The sheet is named sheetName when that is a valid
// sheet name, else "Sheet1". The workbook is built in a temporary folder and only a complete one
// replaces the file at path. The result is the number of data rows written, or the reason for
// failing, as a sentence for the user.
GlobalHelper::Checked<int> WriteTable(const QString &path, const QString &sheetName, const QStringList &headers,
                                      const NextRow &nextRow, const QList<double> &columnWidths = {});

// The file name every export proposes: caption + "(统计时间" + day as yyyy年MM月dd日 + ")".
QString ProposedFileName(const QString &caption, const QDate &day);

// The most characters one cell holds; longer texts are cut there.
inline constexpr int MaxCellText = 32767;

}  // namespace XlsxExport

Q_DECLARE_METATYPE(XlsxExport::Cell)
