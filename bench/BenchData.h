#pragma once

#include <QDate>
#include <QString>

#include <memory>
#include <string>
#include <vector>

// The data the benchmark measures on, generated deterministically (seeded) and written straight
// into a database the program has created: through the SQLite C API (one transaction, prepared
// statements) or, on a server, with COPY through libpq. Either way the indexes and triggers are
// set aside while the rows go in and made again afterwards, so a million receipts take minutes.
namespace BenchData {

// Uniform: 300 receipts a day, three lines each, 500,000 students, no voids or refunds.
// School: five years of a school's receipts, about 200 per student, 1 to 30 lines (most receipts
// few), busier weekends and enrolment months, several payment methods, cashiers and operators,
// refunds and voids.
enum class Shape { Uniform, School };

struct Sizes
{
    Shape shape = Shape::Uniform;
    int receipts = 100000;  // the newest dated today
    int students = 500000;
    int courses = 100000;
};
Sizes sizesFor(int receipts, Shape shape);
const char *shapeName(Shape shape);

// How the generated receipts are numbered: prefix, the receipt's date "yyMMdd", and a counter
// of CounterWidth digits running over all receipts from 1.
inline constexpr char Prefix[] = "QH";
inline constexpr int CounterWidth = 7;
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

// Names the generated receipts use, for the conditions of the figures.
inline constexpr char SomePayType[] = "微信";
inline constexpr char SomeCashier[] = "孙出纳";
inline constexpr char SomeAccountant[] = "王会计";
inline constexpr char SomeRecheck[] = "周复核";

// The receipt number of the receipt with this counter on that day.
std::string receiptNumber(const QDate &day, qint64 counter, const char *prefix = Prefix);

// What a fill wrote.
struct Facts
{
    qint64 receipts = 0, lines = 0, refunds = 0, voids = 0, auditRows = 0, closes = 0;
    QDate firstDay;
    int maxLines = 0;
};

// Where the rows go. One table at a time is opened in the order the rows come; the values are
// text in the columns' order (numbers as decimal text).
class Sink
{
public:
    virtual ~Sink() = default;
    // The column list of a table as the sink writes it (the same for every sink).
    virtual bool row(int table, const std::vector<std::string> &values) = 0;
    // Called once before the first row and once after the last one.
    virtual bool begin() = 0;
    virtual bool finish() = 0;
    QString error;
};

enum Table { Students = 0, Products, ReceiptMain, ReceiptDetail, AuditLog, DayClose, TableCount };
// The table names and the columns written, in order.
const char *tableName(int table);
const std::vector<std::string> &tableColumns(int table);

// The rows of the SQLite file at path (created by the program): prepared inserts in one
// transaction, indexes and triggers set aside meanwhile. The caller rebuilds what the triggers
// would have kept.
// bulk false: a few rows into a filled database, indexes kept.
std::unique_ptr<Sink> sqliteSink(const QString &path, bool bulk = true);
#ifdef QINGHE_BENCH_LIBPQ
// The rows of the server named by conninfo (tables created by the program): each table written
// to a file in folder as COPY text, then copied in at finish, the indexes (other than those of
// constraints) and user triggers set aside meanwhile, then VACUUM ANALYZE.
std::unique_ptr<Sink> serverSink(const QByteArray &conninfo, const QString &folder, bool bulk = true);
#endif

// Writes students, courses, receipts with their lines, the audit trail of every save, void and
// refund and one daily close per past day. Returns false with sink.error on failure.
bool fill(Sink &sink, const Sizes &sizes, const QDate &today, Facts *facts);

// Adds count receipts dated today, numbered with the counters first, first + 1, …, each with 3
// lines (the numbers a save would generate next, taken).
bool addTakenNumbers(Sink &sink, const QDate &today, qint64 first, int count);

}  // namespace BenchData
