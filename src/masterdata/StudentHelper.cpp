#include "masterdata/StudentHelper.h"

#include "helpers/ADOHelper.h"
#include "masterdata/MasterDataHelper.h"
#include "masterdata/XlsxExport.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace StudentHelper {
namespace {

// The database column of each list column; ColNumber has none.
const QStringList &databaseColumns()
{
    static const QStringList columns = {
        QString(),        u"ID"_s,      u"StudentNO"_s, u"StudentName"_s, u"StudentPhone"_s,
        u"FatherPhone"_s, u"MotherPhone"_s, u"Weixin"_s, u"QQ"_s,         u"Email"_s,
        u"IDCard"_s,      u"Address"_s, u"School"_s,    u"Grade"_s,       u"Major"_s,
        u"Teacher"_s,     u"Classtime"_s, u"Classroom"_s, u"Tuition"_s};
    return columns;
}

QString selectSql(const Order &order)
{
    // The columns come from the fixed list above, never from input.
    const QString direction = order.direction == Qt::AscendingOrder ? u" asc"_s : u" desc"_s;
    QString orderBy;
    if (order.column <= ColID || order.column >= ColumnCount)
        orderBy = order.direction == Qt::AscendingOrder ? u"ID desc"_s : u"ID asc"_s;
    else
        orderBy = databaseColumns().at(order.column) + direction + u", ID desc"_s;
    return u" select "_s + databaseColumns().mid(ColID).join(u", "_s) + u" from tb_Student order by "_s + orderBy;
}

StudentRow readRow(const QSqlQuery &q)
{
    StudentRow row;
    row.id = q.value(0).toLongLong();
    StudentRecord &s = row.record;
    QString *texts[] = {&s.studentNO, &s.studentName, &s.studentPhone, &s.fatherPhone, &s.motherPhone, &s.weixin,
                        &s.qq,        &s.email,       &s.idCard,       &s.address,     &s.school,      &s.grade,
                        &s.major,     &s.teacher,     &s.classtime,    &s.classroom};
    int field = 1;
    for (QString *t : texts)
        *t = q.value(field++).toString();
    s.tuition = q.value(field).toDouble();
    row.tuitionText = MasterDataHelper::StoredAmountText(q.value(field));
    return row;
}

QVariantList recordValues(const StudentRecord &s)
{
    return {s.studentNO, s.studentName, s.studentPhone, s.fatherPhone, s.motherPhone, s.weixin,
            s.qq,        s.email,       s.idCard,       s.address,     s.school,      s.grade,
            s.major,     s.teacher,     s.classtime,    s.classroom,   s.tuition};
}

} // namespace

QStringList ColumnHeaders()
{
    return {u"序号"_s,     u"ID"_s,       u"学生编号"_s, u"学生姓名"_s, u"学生电话"_s, u"父亲电话"_s, u"母亲电话"_s,
            u"微信"_s,     u"QQ"_s,       u"Email"_s,    u"身份证号"_s, u"现在住址"_s, u"学校信息"_s, u"班级信息"_s,
            u"上课内容"_s, u"上课老师"_s, u"上课时间"_s, u"上课地点"_s, u"学费"_s};
}

QString StudentRow::text(int column) const
{
    const StudentRecord &s = record;
    switch (column) {
    case ColID: return QString::number(id);
    case ColStudentNO: return s.studentNO;
    case ColStudentName: return s.studentName;
    case ColStudentPhone: return s.studentPhone;
    case ColFatherPhone: return s.fatherPhone;
    case ColMotherPhone: return s.motherPhone;
    case ColWeixin: return s.weixin;
    case ColQQ: return s.qq;
    case ColEmail: return s.email;
    case ColIDCard: return s.idCard;
    case ColAddress: return s.address;
    case ColSchool: return s.school;
    case ColGrade: return s.grade;
    case ColMajor: return s.major;
    case ColTeacher: return s.teacher;
    case ColClasstime: return s.classtime;
    case ColClassroom: return s.classroom;
    case ColTuition: return tuitionText;
    default: return {};
    }
}

std::optional<int> StudentCount()
{
    QSqlQuery query;
    ADOHelper::GetQuery(query, u" select count(*) from tb_Student"_s);
    if (!query.isActive() || !query.next())
        return std::nullopt;
    return query.value(0).toInt();
}

ADOHelper::Result StudentRows(const Order &order, int offset, int limit, QList<StudentRow> &rows)
{
    QSqlQuery query;
    ADOHelper::Result r = ADOHelper::select(query, selectSql(order) + u" limit ? offset ?"_s, {limit, offset});
    if (!r)
        return r;
    while (query.next())
        rows.append(readRow(query));
    if (query.lastError().isValid()) {
        r.ok = false;
        r.errorType = u"StatementError"_s;
        r.error = query.lastError().text();
    }
    return r;
}

StudentRecord Trimmed(StudentRecord s)
{
    using MasterDataHelper::FieldText;
    for (QString *t : {&s.studentNO, &s.studentName, &s.studentPhone, &s.fatherPhone, &s.motherPhone, &s.weixin,
                       &s.qq, &s.email, &s.idCard, &s.address, &s.school, &s.grade, &s.major, &s.teacher,
                       &s.classtime, &s.classroom})
        *t = FieldText(*t);
    return s;
}

AddResult AddStudent(const StudentRecord &student)
{
    const StudentRecord s = Trimmed(student);
    if (GlobalHelper::StudentExists(s.studentNO, s.studentName))
        return AddResult::PairExists;
    return GlobalHelper::InsertStudent(s) ? AddResult::Added : AddResult::Failed;
}

bool UpdateStudent(qint64 id, const StudentRecord &student)
{
    QVariantList values = recordValues(Trimmed(student));
    values.append(id);
    return ADOHelper::ExecUpdate(u" update tb_Student set StudentNO = ?, StudentName = ?, StudentPhone = ?, "
                                 u"FatherPhone = ?, MotherPhone = ?, Weixin = ?, QQ = ?, Email = ?, IDCard = ?, "
                                 u"Address = ?, School = ?, Grade = ?, Major = ?, Teacher = ?, Classtime = ?, "
                                 u"Classroom = ?, Tuition = ? where ID = ?"_s,
                                 values);
}

bool DeleteStudent(qint64 id)
{
    return ADOHelper::ExecDelete(u" delete from tb_Student where ID = ?"_s, {id});
}

GlobalHelper::Checked<int> ExportStudents(const QString &path, const QString &sheetName, const QStringList &headers,
                                          const Order &order)
{
    using Result = GlobalHelper::Checked<int>;
    QSqlQuery query;
    if (const ADOHelper::Result r = ADOHelper::select(query, selectSql(order)); !r)
        return Result::failure(u"无法读取学生信息：%1"_s.arg(r.error));

    QStringList shown;
    QList<double> widths;
    for (int c = 0; c < ColumnCount; ++c) {
        if (c == ColID)
            continue;
        shown << headers.value(c);
        widths << (c == ColNumber ? 6.0 : c == ColAddress ? 30.0 : c == ColEmail || c == ColIDCard ? 22.0 : 14.0);
    }
    int number = 0;
    auto nextRow = [&](QVariantList &cells, QString *error) {
        if (!query.next()) {
            if (query.lastError().isValid())
                *error = u"读取学生信息时出错：%1"_s.arg(query.lastError().text());
            return false;
        }
        const StudentRow row = readRow(query);
        cells << ++number;
        for (int c = ColStudentNO; c < ColTuition; ++c)
            cells << row.text(c);
        cells << row.record.tuition;
        return true;
    };
    return XlsxExport::WriteTable(path, sheetName, shown, nextRow, widths);
}

} // namespace StudentHelper
