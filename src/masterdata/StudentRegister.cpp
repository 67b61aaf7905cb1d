/*
 * Runs the tb_Student queries through ADOHelper with positional ? parameters. The column list
 * comes from StudentColumns, and the insert binds StudentValues(student) to the placeholders in
 * that order. Both insert functions share the statement built by insertSql; only how the error
 * reaches the caller differs.
 */
#include "masterdata/StudentRegister.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace GlobalHelper {
namespace {

QString insertSql()
{
    const QStringList columns = StudentColumns();
    // Example: columns A, B, C give " insert into tb_Student( A, B, C ) values ( ?, ?, ? )", with
    // one placeholder per column.
    return u" insert into tb_Student( "_s + columns.join(u", "_s) + u" ) values ( "_s
           + QStringList(columns.size(), u"?"_s).join(u", "_s) + u" )"_s;
}

}  // namespace

bool StudentExists(const QString &studentNO, const QString &studentName)
{
    return ADOHelper::Exists(u" select * from tb_Student where StudentNO = ? and StudentName = ?"_s,
                             {studentNO, studentName});
}

std::optional<StudentRecord> FindStudentByName(const QString &studentName)
{
    QSqlQuery *q = nullptr;
    // Being static, the statement is built on the first call only.
    static const QString sql = u" select "_s + StudentColumns().join(u", "_s)
                               + u" from tb_Student where StudentName = ? order by ID limit 1"_s;
    const ADOHelper::Result r = ADOHelper::selectPrepared(q, sql, {studentName});
    if (!r) {
        if (r.errorType != QLatin1String("ConnectionError"))  // an unreachable database shows nothing
            ADOHelper::ShowErrorReport(u"GetQuery"_s, r.errorType, r.error);
        return std::nullopt;
    }
    // finish releases the result on both the empty and the found path before returning.
    if (!q->next()) {
        q->finish();
        return std::nullopt;
    }
    const StudentRecord s = StudentFromValues([q](int field) { return q->value(field); });
    q->finish();
    return s;
}

bool InsertStudent(const StudentRecord &student)
{
    return ADOHelper::ExecInsert(insertSql(), StudentValues(student));
}

ADOHelper::Result InsertStudentInTransaction(const StudentRecord &student)
{
    // Nothing is shown here; the caller reads the error from the Result and decides on its
    // transaction.
    return ADOHelper::execPrepared(insertSql(), StudentValues(student));
}

}  // namespace GlobalHelper
