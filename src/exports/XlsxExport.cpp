/*
 * Builds an .xlsx workbook with libxlsxwriter in a temporary folder, streaming the rows a NextRow
 * callback hands over, then copies the finished file onto the destination through QSaveFile.
 * WriteTable sets the formats, column widths, frozen header and print layout before any row is
 * written, because in constant-memory mode rows go to disk as they arrive. Every cell, header or
 * data, passes through one lambda that unwraps a Cell, picks the format and writes either a number
 * or a text cut to the cell limit. The unique_ptr closes the workbook on each early failure
 * return; on success it is released and closed by hand so the close error can be reported.
 */
#include "exports/XlsxExport.h"

#include "money/VariantNumber.h"
#include "text/LanguageText.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <memory>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace XlsxExport {
namespace {

using Result = GlobalHelper::Checked<int>;

// Deleter for the unique_ptr: closing a libxlsxwriter workbook also frees it, so a failure return
// anywhere in WriteTable still disposes of the workbook.
struct WorkbookCloser
{
    void operator()(lxw_workbook *wb) const { workbook_close(wb); }
};

// A cell holds at most MaxCellText characters; the cut never splits a surrogate pair.
QByteArray cellText(const QString &text)
{
    // Sizes count UTF-16 units, so MaxCellText applies to units, not to user-visible characters.
    if (text.size() <= MaxCellText)
        return text.toUtf8();
    qsizetype end = MaxCellText;
    // Example: a 40000-unit text whose unit at index 32766 is a high surrogate is cut to 32766
    // units, so no lone half-pair reaches toUtf8.
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end).toUtf8();
}

QString libraryError(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

// Copies the finished workbook to its destination in one step: the destination is either the
// complete new file or stays as it was.
QString copyInto(const QString &source, const QString &destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return Tr(u"无法读取临时文件：%1"_s).arg(in.errorString());
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return Tr(u"无法写入文件 %1：%2"_s).arg(QDir::toNativeSeparators(destination), out.errorString());
    while (!in.atEnd()) {
        // The copy goes in 1 MiB chunks, so memory stays bounded however large the workbook is.
        const QByteArray chunk = in.read(1 << 20);
        // An empty chunk before atEnd means a read error; cancelWriting leaves the destination as
        // it was.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return Tr(u"无法写入文件 %1：%2"_s).arg(QDir::toNativeSeparators(destination), out.errorString());
        }
    }
    // Only commit puts the new file in place; up to here the destination is untouched.
    if (!out.commit())
        return Tr(u"无法写入文件 %1：%2"_s).arg(QDir::toNativeSeparators(destination), out.errorString());
    return {};
}

}  // namespace

Result WriteTable(const QString &path, const QString &sheetName, const QStringList &headers, const NextRow &nextRow,
                  const QList<double> &columnWidths)
{
    QTemporaryDir work;
    if (!work.isValid())
        return Result::failure(Tr(u"无法创建临时文件夹：%1"_s).arg(work.errorString()));
    const QString built = work.filePath(u"export.xlsx"_s);
    // The byte array must outlive the workbook, because options.tmpdir keeps a pointer into it; it
    // is declared before the unique_ptr and so destroyed after it.
    QByteArray tmpdir = QFile::encodeName(work.path());

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go to disk as they are written
    options.tmpdir = tmpdir.data();
    options.use_zip64 = LXW_TRUE;  // a very large list must not hit the 4 GB zip limit
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(
        workbook_new_opt(QFile::encodeName(built).constData(), &options));
    if (!workbook)
        return Result::failure(Tr(u"无法创建 Excel 工作簿。"_s));

    const QByteArray name = sheetName.toUtf8();
    const bool validName =
        !sheetName.isEmpty() && workbook_validate_sheet_name(workbook.get(), name.constData()) == LXW_NO_ERROR;
    // A null name makes libxlsxwriter choose its default sheet name, so an empty or rejected title
    // still gives a sheet.
    lxw_worksheet *sheet = workbook_add_worksheet(workbook.get(), validName ? name.constData() : nullptr);
    lxw_format *bold = workbook_add_format(workbook.get());
    lxw_format *money = workbook_add_format(workbook.get());
    lxw_format *boldMoney = workbook_add_format(workbook.get());
    if (!sheet || !bold || !money || !boldMoney)
        return Result::failure(Tr(u"无法创建 Excel 工作表。"_s));
    format_set_bold(bold);
    format_set_align(bold, LXW_ALIGN_CENTER);
    format_set_num_format(money, "#,##0.00");
    format_set_bold(boldMoney);
    format_set_num_format(boldMoney, "#,##0.00");

    // Column widths and the frozen header must be set before the rows are streamed out.
    for (int c = 0; c < columnWidths.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), columnWidths.at(c), nullptr);
    worksheet_freeze_panes(sheet, 1, 0);
    // Printed: the header row on every page, the columns on one page wide (turned to landscape
    // when they are many), with the grid lines.
    double totalWidth = 0;
    for (int c = 0; c < headers.size(); ++c)
        totalWidth += c < columnWidths.size() ? columnWidths.at(c) : 8.43;
    worksheet_set_paper(sheet, 9);  // A4
    if (totalWidth > 90)
        worksheet_set_landscape(sheet);
    // One page wide, any number of pages tall.
    worksheet_fit_to_pages(sheet, 1, 0);
    worksheet_repeat_rows(sheet, 0, 0);
    worksheet_gridlines(sheet, LXW_SHOW_ALL_GRIDLINES);

    auto write = [&](lxw_row_t r, lxw_col_t c, const QVariant &given, lxw_format *format) -> lxw_error {
        QVariant value = given;
        if (given.metaType() == QMetaType::fromType<Cell>()) {
            const Cell cell = given.value<Cell>();
            value = cell.value;
            // A Cell's own flags override the format passed in; a plain bold Cell takes the bold
            // format, which is also centred.
            format = cell.money ? (cell.bold ? boldMoney : money) : (cell.bold ? bold : format);
        }
        if (VariantNumber::isNumber(value))
            return worksheet_write_number(sheet, r, c, value.toDouble(), format);
        const QString text = value.toString();
        if (text.isEmpty())
            return LXW_NO_ERROR;
        return worksheet_write_string(sheet, r, c, cellText(text).constData(), format);
    };

    for (int c = 0; c < headers.size(); ++c) {
        if (const lxw_error e = write(0, lxw_col_t(c), headers.at(c), bold); e != LXW_NO_ERROR)
            return Result::failure(Tr(u"写入表头失败：%1"_s).arg(libraryError(e)));
    }

    int rows = 0;
    QVariantList row;
    while (true) {
        row.clear();
        QString error;
        const bool more = nextRow(row, &error);
        if (!error.isEmpty())
            return Result::failure(error);
        if (!more)
            break;
        // The header takes row 0, so the next data row lands at index rows + 1, which must stay
        // below LXW_ROW_MAX.
        if (rows + 1 >= int(LXW_ROW_MAX))
            return Result::failure(Tr(u"记录太多，超出了 Excel 工作表的行数上限。"_s));
        ++rows;
        for (int c = 0; c < row.size(); ++c) {
            if (const lxw_error e = write(lxw_row_t(rows), lxw_col_t(c), row.at(c), nullptr); e != LXW_NO_ERROR)
                return Result::failure(Tr(u"写入第 %1 行失败：%2"_s).arg(rows).arg(libraryError(e)));
        }
    }

    // Released first so the deleter does not close the workbook a second time; closing is what
    // writes the file, hence its error is checked.
    const lxw_error closed = workbook_close(workbook.release());
    if (closed != LXW_NO_ERROR)
        return Result::failure(Tr(u"保存 Excel 工作簿失败：%1"_s).arg(libraryError(closed)));
    if (const QString error = copyInto(built, path); !error.isEmpty())
        return Result::failure(error);
    return Result::success(rows);
}

QString ProposedFileName(const QString &caption, const QDate &day)
{
    return Tr(u"%1(统计时间%2)"_s).arg(caption, day.toString(Tr(u"yyyy年MM月dd日"_s)));
}

}  // namespace XlsxExport
