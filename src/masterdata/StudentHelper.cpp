/*
 * Lists, searches, edits and exports the student register in tb_Student. databaseColumns maps each
 * list Column to its database column, so the select, the order by and the search only name columns
 * from one fixed list. searchFilter turns search text into a where clause with bound values, and
 * selectSql joins it to an order. readRow turns a result row into a StudentRow for both the paged
 * list and the export. Trimmed is applied before each add and update.
 */
#include "masterdata/StudentHelper.h"

#include "db/ADOHelper.h"
#include "exports/XlsxExport.h"
#include "masterdata/MasterDataHelper.h"
#include "masterdata/StudentRegister.h"
#include "text/LanguageText.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace StudentHelper {
namespace {

// The database column of each list column; ColNumber has none.
const QStringList &databaseColumns()
{
    // Index 0 is empty for ColNumber and index 1 is ID, so from ColStudentNO onward the Column
    // enum must follow StudentColumns' order; mid(ColID) then selects ID first, as readRow
    // expects.
    static const QStringList columns = QStringList{QString(), u"ID"_s} + GlobalHelper::StudentColumns();
    return columns;
}

// The where clause of a search (with its leading blank) and its values; nothing for no search.
// The search is matched literally: "%" and "_" are no wildcards, control characters are dropped.
struct SearchFilter
{
    QString where;
    QVariantList values;
};

SearchFilter searchFilter(const QString &search)
{
    QString text;
    // Control characters are dropped after trimming, e.g. " ab\tc " becomes "abc"; a search of
    // only blanks or control characters gives no filter.
    for (const QChar c : search.trimmed())
        if (c.unicode() >= 0x20)
            text += c;
    if (text.isEmpty())
        return {};
    const QString pattern = u'%' + ADOHelper::likeLiteral(text) + u'%';
    SearchFilter filter;
    QStringList terms;
    // The one pattern is bound once per searched column, so values holds five copies in the order
    // of the placeholders.
    for (const int column : {ColStudentNO, ColStudentName, ColStudentPhone, ColFatherPhone, ColMotherPhone}) {
        terms << databaseColumns().at(column) + u" like ? escape '\\'"_s;
        filter.values << pattern;
    }
    filter.where = u" where ("_s + terms.join(u" or "_s) + u')';
    return filter;
}

QString selectSql(const Order &order, const QString &where = {})
{
    // The columns come from the fixed list above, never from input.
    const QString direction = order.direction == Qt::AscendingOrder ? u" asc"_s : u" desc"_s;
    QString orderBy;
    // ColNumber, ColID and any out-of-range column sort by ID with the direction inverted: the
    // default Order{} gives "ID desc", newest first. Other columns break ties by ID desc so paging
    // stays stable.
    if (order.column <= ColID || order.column >= ColumnCount)
        orderBy = order.direction == Qt::AscendingOrder ? u"ID desc"_s : u"ID asc"_s;
    else
        orderBy = databaseColumns().at(order.column) + direction + u", ID desc"_s;
    return u" select "_s + databaseColumns().mid(ColID).join(u", "_s) + u" from tb_Student"_s + where + u" order by "_s
           + orderBy;
}

StudentRow readRow(const QSqlQuery &q)
{
    StudentRow row;
    row.id = q.value(0).toLongLong();
    row.record = GlobalHelper::StudentFromValues([&q](int field) { return q.value(1 + field); });
    // The tuition sits right after the text fields, at position 1 + StudentTextFieldCount of the
    // select.
    row.tuitionText = MasterDataHelper::StoredAmountText(q.value(1 + GlobalHelper::StudentTextFieldCount));
    return row;
}

}  // namespace

QStringList ColumnHeaders()
{
    // The first two headings stand for ColNumber and ColID; the field captions follow in Column
    // order.
    QStringList headers = {u"序号"_s, u"ID"_s};
    for (const GlobalHelper::StudentField &f : GlobalHelper::StudentFields())
        headers << f.caption.toString();
    return headers;
}

QString StudentRow::text(int column) const
{
    if (column == ColID)
        return QString::number(id);
    if (column == ColTuition)
        return tuitionText;
    // A column maps to StudentFields by its offset from ColStudentNO through the field's pointer
    // to member.
    if (column >= ColStudentNO && column < ColTuition)
        return record.*GlobalHelper::StudentFields()[std::size_t(column - ColStudentNO)].text;
    return {};
}

std::optional<int> StudentCount(const QString &search)
{
    const SearchFilter filter = searchFilter(search);
    QSqlQuery query;
    ADOHelper::GetQuery(query, u" select count(*) from tb_Student"_s + filter.where, filter.values);
    // next() must succeed to land on the single count row; a failed move counts as unreadable.
    if (!query.isActive() || !query.next())
        return std::nullopt;
    return query.value(0).toInt();
}

ADOHelper::Result StudentRows(const Order &order, int offset, int limit, QList<StudentRow> &rows, const QString &search)
{
    const SearchFilter filter = searchFilter(search);
    QSqlQuery query;
    // Limit and offset are bound after the search values because their placeholders come last.
    ADOHelper::Result r = ADOHelper::select(query, selectSql(order, filter.where) + u" limit ? offset ?"_s,
                                            filter.values + QVariantList{limit, offset});
    if (!r)
        return r;
    while (query.next())
        rows.append(readRow(query));
    // A fetch error shows only after the loop; rows appended before it stay in rows while r
    // reports the failure.
    if (query.lastError().isValid()) {
        r.ok = false;
        r.errorType = u"StatementError"_s;
        r.error = query.lastError().text();
    }
    return r;
}

StudentRecord Trimmed(StudentRecord s)
{
    for (const GlobalHelper::StudentField &f : GlobalHelper::StudentFields())
        if (f.text)
            s.*f.text = MasterDataHelper::FieldText(s.*f.text);
    return s;
}

AddResult AddStudent(const StudentRecord &student)
{
    const StudentRecord s = Trimmed(student);
    // The pair is checked in its trimmed form, so " 001" and "001" count as the same number.
    if (GlobalHelper::StudentExists(s.studentNO, s.studentName))
        return AddResult::PairExists;
    return GlobalHelper::InsertStudent(s) ? AddResult::Added : AddResult::Failed;
}

bool UpdateStudent(qint64 id, const StudentRecord &student)
{
    QVariantList values = GlobalHelper::StudentValues(Trimmed(student));
    values.append(id);
    return ADOHelper::ExecUpdate(u" update tb_Student set "_s + GlobalHelper::StudentColumns().join(u" = ?, "_s)
                                     + u" = ? where ID = ?"_s,
                                 values);
}

bool DeleteStudent(qint64 id)
{
    return ADOHelper::ExecDelete(u" delete from tb_Student where ID = ?"_s, {id});
}

GlobalHelper::Checked<int> ExportStudents(const QString &path, const QString &sheetName, const QStringList &headers,
                                          const Order &order, const QString &search)
{
    using Result = GlobalHelper::Checked<int>;
    const SearchFilter filter = searchFilter(search);
    QSqlQuery query;
    if (const ADOHelper::Result r = ADOHelper::select(query, selectSql(order, filter.where), filter.values); !r)
        return Result::failure(Tr(u"无法读取学生信息：%1"_s).arg(r.error));

    QStringList shown;
    QList<double> widths;
    for (int c = 0; c < ColumnCount; ++c) {
        if (c == ColID)
            continue;
        shown << headers.value(c);
        // One width per shown column: 6 for the running number, 30 for the address, 22 for email
        // and ID card, 14 for the rest.
        widths << (c == ColNumber ? 6.0 : c == ColAddress ? 30.0 : c == ColEmail || c == ColIDCard ? 22.0 : 14.0);
    }
    int number = 0;
    // WriteTable calls this once per data row; false ends the table, and error is set only when
    // fetching failed, which keeps a failure apart from the end of the result.
    auto nextRow = [&](QVariantList &cells, QString *error) {
        if (!query.next()) {
            if (query.lastError().isValid())
                *error = Tr(u"读取学生信息时出错：%1"_s).arg(query.lastError().text());
            return false;
        }
        const StudentRow row = readRow(query);
        cells << ++number;
        for (int c = ColStudentNO; c < ColTuition; ++c)
            cells << row.text(c);
        // The tuition goes in its stored form rather than as text, so the cell holds a number.
        cells << row.record.tuition.stored();
        return true;
    };
    return XlsxExport::WriteTable(path, sheetName, shown, nextRow, widths);
}

}  // namespace StudentHelper
