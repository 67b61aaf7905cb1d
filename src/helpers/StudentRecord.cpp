/*
 * Reads and writes student records in tb_Student through ADOHelper. The insert statement and its
 * value list come from two shared helpers, so the plain insert and the in-transaction insert store
 * the same seventeen columns in the same order. Lookups bind their values as parameters, never as
 * SQL text.
 */
#include "helpers/StudentRecord.h"

#include <QSqlQuery>

namespace GlobalHelper {
namespace {

QString insertSql()
{
    // The column list here and the value order in insertValues must match: seventeen columns,
    // seventeen placeholders.
    return QStringLiteral(" insert into tb_Student( StudentNO, StudentName, StudentPhone, FatherPhone, MotherPhone, "
                          "Weixin, QQ, Email, IDCard, Address, School, Grade, Major, Teacher, Classtime, Classroom, "
                          "Tuition ) values ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )");
}

QVariantList insertValues(const StudentRecord &s)
{
    return {s.studentNO, s.studentName, s.studentPhone, s.fatherPhone, s.motherPhone, s.weixin, s.qq, s.email,
            s.idCard,    s.address,     s.school,       s.grade,       s.major,       s.teacher, s.classtime,
            s.classroom, s.tuition};
}

} // namespace

bool StudentExists(const QString &studentNO, const QString &studentName)
{
    // Both the number and the name must match. A student with the same number but another name
    // does not count.
    return ADOHelper::Exists(QStringLiteral(" select * from tb_Student where StudentNO = ? and StudentName = ?"),
                             {studentNO, studentName});
}

std::optional<StudentRecord> FindStudentByName(const QString &studentName)
{
    QSqlQuery *q = nullptr;
    // When several students share the name, order by ID with limit 1 returns the one with the
    // lowest ID.
    const ADOHelper::Result r = ADOHelper::selectPrepared(
        q,
        QStringLiteral(" select StudentNO, StudentName, StudentPhone, FatherPhone, MotherPhone, Weixin, QQ, Email, IDCard, "
                       "Address, School, Grade, Major, Teacher, Classtime, Classroom, Tuition from tb_Student "
                       "where StudentName = ? order by ID limit 1"),
        {studentName});
    if (!r) {
        // When the query fails for any reason other than a connection error, the report is shown.
        // Either way the caller just gets nothing.
        if (r.errorType != QLatin1String("ConnectionError"))  // an unreachable database shows nothing
            ADOHelper::ShowErrorReport(QStringLiteral("GetQuery"), r.errorType, r.error);
        return std::nullopt;
    }
    // No such student: the query is finished to release its results before returning nothing.
    if (!q->next()) {
        q->finish();
        return std::nullopt;
    }
    auto text = [q](int column) { return q->value(column).toString(); };
    // Aggregate initialisation, so the order must follow StudentRecord's members: sixteen text
    // columns in select order, then tuition read as a number from column 16.
    StudentRecord s{text(0), text(1),  text(2),  text(3),  text(4),  text(5),  text(6),  text(7),
                    text(8), text(9),  text(10), text(11), text(12), text(13), text(14), text(15),
                    q->value(16).toDouble()};
    // The single row has been copied out, so the result set is released before returning.
    q->finish();
    return s;
}

bool InsertStudent(const StudentRecord &student)
{
    return ADOHelper::ExecInsert(insertSql(), insertValues(student));
}

ADOHelper::Result InsertStudentInTransaction(const StudentRecord &student)
{
    // Returns the full Result instead of a bool, so a caller running a transaction can pass the
    // failure on.
    return ADOHelper::exec(insertSql(), insertValues(student));
}

} // namespace GlobalHelper
