#pragma once

#include "domain/StudentRecord.h"
#include "masterdata/ProductHelper.h"
#include "text/Checked.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Bringing a school's lists of students and courses from a spreadsheet into the register: reading
// the file (.xlsx, or .csv in UTF-8 or GB18030), finding the columns by their headings, judging
// every row (new, already registered, refused and why) and writing the new rows in one
// transaction with one audit row. No widgets: the preview window shows a Plan and calls Apply.
namespace MasterDataImport {

enum class Kind { Students, Courses };

// A sheet as text: the first non-empty row is the heading row, the others the data rows. line
// gives each data row's line in the file (1 for the heading row of a file that starts with it).
struct Table
{
    QStringList headers;
    QList<QStringList> rows;
    QList<int> lines;
};

// The first sheet of an .xlsx workbook, or a .csv file; chosen by the file's ending.
Checked<Table> ReadTable(const QString &path);
// A .csv file's bytes: UTF-8 (with or without BOM) when they are valid UTF-8, otherwise GB18030.
// Fields separated by commas (or by tabs, or semicolons, when the heading row holds no comma),
// quoted with '"' as spreadsheet programs write them.
Table ReadCsv(const QByteArray &bytes);
Checked<Table> ReadXlsx(const QString &path);

// The fields a kind imports, in the order of its window's list (the order the export writes):
// the built-in captions.
QStringList FieldCaptions(Kind kind);

enum class Verdict { New, Registered, Refused };

struct RowPlan
{
    int line = 0;  // the row's line in the file
    Verdict verdict = Verdict::Refused;
    QString reason;                       // for Registered and Refused: a sentence for the user
    QStringList values;                   // one per field of FieldCaptions, as read (trimmed)
    GlobalHelper::StudentRecord student;  // Kind::Students
    ProductHelper::ProductRecord course;  // Kind::Courses
};

struct Plan
{
    Kind kind = Kind::Students;
    QString error;               // the file cannot be imported at all (no usable heading); rows empty
    QList<int> columnOfField;    // per field: the file's column, -1 when the file has none
    QStringList ignoredHeaders;  // headings that name no field (the running number aside)
    QList<RowPlan> rows;
    int count(Verdict verdict) const;
};

// Finds the fields by heading: a field's built-in caption, its English caption, its caption in
// the current language, or a usual synonym (姓名, 学生姓名, Name …), compared without blanks, dots,
// colons and letter case. A student list needs a name or number column; a course list a code or
// content column.
Plan Prepare(Kind kind, const Table &table);

// The duplicate rules are the windows' own. Students: a number + name pair that is registered,
// or that an earlier row of the file brings, is already registered. Courses: the catalogue takes
// two courses with one code, so only a course equal in every field to one in the catalogue (or
// to an earlier row) is already registered. Refused: a row with neither number nor name (code
// nor content), a tuition or price that is no amount, a text that cannot be stored.
// Prepare reads the register to judge; it changes nothing.

// Writes the New rows of plan in one transaction with one audit row (action 导入) that names the
// kind, the file and the counts. The number of rows written, or why nothing was written.
Checked<int> Apply(const Plan &plan, const QString &fileName);

// The one-line summary after an import: written, already registered, refused.
QString Summary(const Plan &plan, int written);

// Writes the course catalogue into an .xlsx workbook in the layout the import reads: a heading
// row (headers: the running number, then one per field of FieldCaptions(Courses)) and one row
// per course, newest first. The number of courses written, or why it failed.
Checked<int> ExportCourses(const QString &path, const QString &sheetName, const QStringList &headers);

}  // namespace MasterDataImport
