#pragma once

#include <QDate>
#include <QString>

#include <string>
#include <vector>

// The data the benchmark measures on, written straight through the SQLite C API into a database
// the program has created: one transaction, prepared statements, so a million receipts take
// seconds rather than minutes.
namespace BenchData {

struct Sizes
{
    int receipts = 100000;  // 300 a day, the newest today, 3 course lines each
    int students = 500000;
    int courses = 100000;
};

// How the generated receipts are numbered: prefix, the receipt's date "yyMMdd", and a counter
// of CounterWidth digits running over all receipts from 1.
inline constexpr char Prefix[] = "QH";
inline constexpr int CounterWidth = 7;
inline constexpr int ReceiptsPerDay = 300;
// The receipt lines name the first SoldCourses courses: what a school sells in a year.
inline constexpr int SoldCourses = 500;

// A student as generated (all the text columns a receipt copies).
struct Student
{
    std::string no, name, phone, father, mother, weixin, qq, email, idCard, address, school, grade, major, teacher,
        classtime, classroom;
    double tuition = 0;
};
Student student(int i);

struct Course
{
    std::string code, major, teacher, classtime, classroom, unit, remark;
    double price = 0;
};
Course course(int i);

// The receipt number of the receipt with this counter on that day.
std::string receiptNumber(const QDate &day, qint64 counter, const char *prefix = Prefix);

// Fills the database at path (created by the program, empty of receipts, students and courses).
// Its indexes and triggers are dropped while the rows go in and created again afterwards, so
// whatever the triggers keep must be rebuilt by the caller. Returns false with a message on
// failure.
bool fill(const QString &path, const Sizes &sizes, const QDate &today, QString *error);

// Adds count receipts dated today, numbered with the counters first, first + 1, …, each with 3
// lines (the numbers a save would generate next, taken).
bool addTakenNumbers(const QString &path, const QDate &today, qint64 first, int count, QString *error);

}  // namespace BenchData
