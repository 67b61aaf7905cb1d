#pragma once

#include "money/Money.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantList>

#include <array>
#include <functional>

// A student as a value: the fields every student form, the register (tb_Student) and a receipt's
// copy of its student share, declared once. The register's operations are in
// masterdata/StudentRegister.h.
namespace GlobalHelper {

// The columns of tb_Student without ID, in this order.
struct StudentRecord
{
    QString studentNO;
    QString studentName;
    QString studentPhone;
    QString fatherPhone;
    QString motherPhone;
    QString weixin;
    QString qq;
    QString email;
    QString idCard;
    QString address;
    QString school;
    QString grade;
    QString major;
    QString teacher;
    QString classtime;
    QString classroom;
    Money tuition;
};

// One field of a student, declared once: its column (the same name in tb_Student and in the
// student copy of tb_ReceiptMain), its caption on the forms, and its member. The tuition, the one
// number, is the last field and has no text member.
struct StudentField
{
    QLatin1StringView column;
    QStringView caption;
    QString StudentRecord::*text;  // nullptr for the tuition
};

inline constexpr int StudentFieldCount = 17;
inline constexpr int StudentTextFieldCount = 16;  // the fields before the tuition

// Every field in column order.
const std::array<StudentField, StudentFieldCount> &StudentFields();
// The column names in field order.
QStringList StudentColumns();
// The values in field order (texts, then the tuition as a number).
QVariantList StudentValues(const StudentRecord &student);
// A student read value by value in field order (value(0) .. value(16)).
StudentRecord StudentFromValues(const std::function<QVariant(int field)> &value);

}  // namespace GlobalHelper
