/*
 * Maps StudentRecord to and from database rows through one static table of fields. StudentFields
 * builds the table once, in column order, pairing each column with its caption and a pointer to
 * member. StudentColumns, StudentValues and StudentFromValues all walk the table in that order, so
 * a column list and its values line up by index. The tuition has a null member pointer and goes
 * through Money's stored form rather than text.
 */
#include "domain/StudentRecord.h"

#include <QVariant>

using namespace Qt::StringLiterals;

namespace GlobalHelper {
const std::array<StudentField, StudentFieldCount> &StudentFields()
{
    using R = StudentRecord;
    // This function-local static is initialised on the first call and returned as the same array
    // afterwards. Its order is the column order callers bind by. Listing more entries than
    // StudentFieldCount does not compile, and listing fewer leaves value-initialised entries at
    // the end.
    static const std::array<StudentField, StudentFieldCount> fields = {{
        {QLatin1StringView("StudentNO"), u"学生编号", &R::studentNO},
        {QLatin1StringView("StudentName"), u"学生姓名", &R::studentName},
        {QLatin1StringView("StudentPhone"), u"学生电话", &R::studentPhone},
        {QLatin1StringView("FatherPhone"), u"父亲电话", &R::fatherPhone},
        {QLatin1StringView("MotherPhone"), u"母亲电话", &R::motherPhone},
        {QLatin1StringView("Weixin"), u"微信", &R::weixin},
        {QLatin1StringView("QQ"), u"QQ", &R::qq},
        {QLatin1StringView("Email"), u"Email", &R::email},
        {QLatin1StringView("IDCard"), u"身份证号", &R::idCard},
        {QLatin1StringView("Address"), u"现在住址", &R::address},
        {QLatin1StringView("School"), u"学校信息", &R::school},
        {QLatin1StringView("Grade"), u"班级信息", &R::grade},
        {QLatin1StringView("Major"), u"上课内容", &R::major},
        {QLatin1StringView("Teacher"), u"上课老师", &R::teacher},
        {QLatin1StringView("Classtime"), u"上课时间", &R::classtime},
        {QLatin1StringView("Classroom"), u"上课地点", &R::classroom},
        {QLatin1StringView("Tuition"), u"学费", nullptr},
    }};
    return fields;
}

QStringList StudentColumns()
{
    QStringList columns;
    for (const StudentField &f : StudentFields())
        columns << QString(f.column);
    return columns;
}

QVariantList StudentValues(const StudentRecord &student)
{
    QVariantList values;
    for (const StudentField &f : StudentFields())
        values << (f.text ? QVariant(student.*f.text) : student.tuition.stored());
    return values;
}

StudentRecord StudentFromValues(const std::function<QVariant(int field)> &value)
{
    StudentRecord s;
    for (int i = 0; i < StudentFieldCount; ++i) {
        // value is called once per field with i from 0 to 16, the same index as in StudentColumns.
        const StudentField &f = StudentFields()[std::size_t(i)];
        if (f.text)
            s.*f.text = value(i).toString();
        else
            s.tuition = Money::fromStored(value(i));
    }
    return s;
}

}  // namespace GlobalHelper
