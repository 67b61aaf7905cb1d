#pragma once

#include "db/ADOHelper.h"
#include "money/Money.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantList>

#include <array>
#include <functional>
#include <optional>

// The student register's two shared operations: is a (number, name) pair registered, and add a
// student. A student is identified by the pair only: one number may carry two names and one
// name two numbers.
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

// True when a student with exactly this number and name (compared without regard to letter
// case) is registered; false also when the database cannot be reached or the query fails (after
// the data layer's error report).
bool StudentExists(const QString &studentNO, const QString &studentName);

// The first registered student (lowest ID) with this name, compared without regard to letter
// case; empty when there is none or the database cannot be read.
std::optional<StudentRecord> FindStudentByName(const QString &studentName);

// Adds one row to tb_Student; true when it was inserted (errors shown by the data layer).
bool InsertStudent(const StudentRecord &student);

// The same insert with its error returned instead of shown, for callers that run it inside
// their own transaction.
ADOHelper::Result InsertStudentInTransaction(const StudentRecord &student);

}  // namespace GlobalHelper
