#include "helpers/StudentRecord.h"

namespace GlobalHelper {
namespace {

QString insertSql()
{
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
    return ADOHelper::Exists(QStringLiteral(" select * from tb_Student where StudentNO = ? and StudentName = ?"),
                             {studentNO, studentName});
}

bool InsertStudent(const StudentRecord &student)
{
    return ADOHelper::ExecInsert(insertSql(), insertValues(student));
}

ADOHelper::Result InsertStudentInTransaction(const StudentRecord &student)
{
    return ADOHelper::exec(insertSql(), insertValues(student));
}

} // namespace GlobalHelper
