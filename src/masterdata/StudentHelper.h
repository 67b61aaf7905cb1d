#pragma once

#include "db/ADOHelper.h"
#include "domain/StudentRecord.h"
#include "money/GlobalHelper.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The student register as the student window edits and lists it. A student is identified by the
// pair student number + student name: one number may carry two names and one name two numbers,
// but a pair is refused a second time when a student is added.
namespace StudentHelper {

using GlobalHelper::StudentRecord;

// The columns of the student list, in their order.
enum Column {
    ColNumber,  // running number from 1 at the top
    ColID,      // hidden
    ColStudentNO,
    ColStudentName,
    ColStudentPhone,
    ColFatherPhone,
    ColMotherPhone,
    ColWeixin,
    ColQQ,
    ColEmail,
    ColIDCard,
    ColAddress,
    ColSchool,
    ColGrade,
    ColMajor,
    ColTeacher,
    ColClasstime,
    ColClassroom,
    ColTuition,
    ColumnCount
};

// The built-in column headings, one per Column.
QStringList ColumnHeaders();

struct StudentRow
{
    qint64 id = 0;
    StudentRecord record;
    QString tuitionText;  // the tuition as the list and the edit box show it (MasterDataHelper::StoredAmountText)

    // The text of a list column (ColNumber has none: the list numbers its rows).
    QString text(int column) const;
};

// The order of the list: by a column of the list, then newest first. The running number (and
// the hidden ID) stand for the age: ascending is newest first, as the list starts.
struct Order
{
    int column = ColNumber;
    Qt::SortOrder direction = Qt::AscendingOrder;
};

// A search of the list: the students whose number, name, own, father's or mother's phone holds
// the search text (blanks around it ignored, letters without regard to case, "%" and "_" matched
// as themselves); an empty search lists everyone.

// The number of students the search lists; nullopt when the register cannot be read (after the
// data layer's report, where it shows one).
std::optional<int> StudentCount(const QString &search = {});

// At most limit students from position offset of the list in the given order, appended to rows.
// Errors are returned, not shown: a list view reads rows while it paints.
ADOHelper::Result StudentRows(const Order &order, int offset, int limit, QList<StudentRow> &rows,
                              const QString &search = {});

// Every text field of record trimmed and never null; the tuition as it is.
StudentRecord Trimmed(StudentRecord record);

enum class AddResult { Added, PairExists, Failed };

// Adds the student unless its number + name pair is registered already (compared as stored,
// without regard to letter case). Failed covers errors, which the data layer has shown.
AddResult AddStudent(const StudentRecord &student);

// Writes every column of the student with this ID. Another student's pair is not checked: two
// rows may end up with one pair. True when a row was changed.
bool UpdateStudent(qint64 id, const StudentRecord &student);
bool DeleteStudent(qint64 id);

// Writes the students the search lists (the whole register for none) into an .xlsx workbook at
// path, in the given order: one header row
// (headers gives a heading per Column) and one row per student, the hidden ID column left out,
// the running number and the tuition as numbers, every other field as text. The result is the
// number of students written or the reason for failing.
GlobalHelper::Checked<int> ExportStudents(const QString &path, const QString &sheetName, const QStringList &headers,
                                          const Order &order, const QString &search = {});

}  // namespace StudentHelper
