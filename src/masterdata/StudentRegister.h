#pragma once

#include "db/ADOHelper.h"
#include "domain/StudentRecord.h"

#include <QString>

#include <optional>

// The student register's shared operations: is a (number, name) pair registered, find a student
// by name, and add a student. A student is identified by the pair only: one number may carry two
// names and one name two numbers.
namespace GlobalHelper {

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
