// qinghe-bench: what the daily operations cost on years of receipts, each figure measured side by
// side with a reference doing the same work through the raw C API (sqlite3 or libpq) in the same
// run, on data the benchmark builds itself.
//
// Usage: qinghe-bench [100k|1m] [--shape uniform|school] [--engine sqlite|postgresql]
//   100k, 1m   the number of receipts (default 100k; 10k for a quick try of the benchmark itself)
//   --shape    uniform (default): 300 receipts a day of three lines, 500,000 students;
//              school: five years, about 200 receipts per student (5,000 students at 1m), 1 to
//              30 lines (most receipts few), several payment methods, cashiers and operators,
//              about 1.5% refunds and 1.5% voids, the audit trail of every action, a daily close
//              per past day; both with 100,000 courses
//   --engine   sqlite (default): the program's file in a temporary Data folder;
//              postgresql: a private cluster the benchmark starts (bench/bench_cluster.sh: an
//              unprivileged owner, a loopback port, fsync on) and removes at the end, the data
//              loaded with COPY, the schema made by the program, then VACUUM ANALYZE
// A group of figures that hangs (a figure over 60 s skips the rest of its sorted column, three skip
// every sort left; QINGHE_BENCH_GIVE_UP_S sets the limit, 0 for none) prints its remaining figures
// as skipped and missed.
// With QINGHE_BENCH_KEEP set, the temporary Data folder is left in place for inspection; with
// QINGHE_BENCH_BUILD_ONLY set, the benchmark stops after building the data (to time the building).
//
// One line per figure:
//   <figure>: <value> ms; reference <value> ms (<what the reference is>); ratio <r>; goal <op> <g>; met|MISSED
// The ratio is program / reference. A figure whose work runs off the UI thread by design says so
// on its line. Nothing here is asserted; the test suite never runs it.

#include "BenchData.h"
#include "admin/DatabaseBackup.h"
#include "admin/ServerBackup.h"
#include "audit/AuditTrail.h"

#include "dayclose/DayClose.h"
#include "db/ADOHelper.h"
#include "db/ServerLogin.h"
#include "domain/StudentRecord.h"
#include "masterdata/MasterDataImport.h"
#include "masterdata/StudentRegister.h"
#include "money/GlobalHelper.h"
#include "receipts/CourseSearch.h"
#include "receipts/ReceiptHistoryModel.h"
#include "receipts/ReceiptHistoryPage.h"
#include "receipts/ReceiptNOHelper.h"
#include "receipts/ReceiptStore.h"
#include "schema/DataFolder.h"
#include "schema/Schema.h"
#include "session/Session.h"
#include "settings/AppPaths.h"
#include "settings/IniHelper.h"
#include "settings/Settings.h"
#include "statistics/StatConditions.h"
#include "statistics/StatReceiptModel.h"
#include "statistics/StatSaleModel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QSqlDriver>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>
#ifdef QINGHE_BENCH_LIBPQ
#include <libpq-fe.h>
#endif

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// ---- Measuring ----

double elapsedMs(const std::function<void()> &f)
{
    // Starts a monotonic timer just before f and converts the nanoseconds afterwards to fractional
    // milliseconds, so 2,500,000 ns is reported as 2.5 ms rather than being rounded to whole
    // milliseconds.
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// Takes the times by value, so sorting never reorders the caller's vector. An even count picks the
// upper of the two middle values ({1, 2, 3, 4} gives index 2, the value 3), and an empty list
// gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Calls f `runs` times in a row and returns the median. The student lookup relies on this: its
// closures advance an index, so each run reads a different name. With runs 0 the result is 0.
double medianOf(int runs, const std::function<void()> &f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(elapsedMs(f));
    return median(times);
}

// Runs f once; when that took less than a second and a half, twice more, and gives the median:
// quick figures are steadied, slow ones cost one run.
double timed(const std::function<void()> &f)
{
    // A first run of 2,000 ms is returned alone. A first run of 10 ms is followed by two more
    // runs, and the middle of the three is returned, so a single cold-cache outlier on a quick
    // figure does not decide it.
    const double first = elapsedMs(f);
    if (first >= 1500)
        return first;
    return median({first, elapsedMs(f), elapsedMs(f)});
}

// Writes out what the building left in the page cache, so the disk is idle when saves are timed.
void settleDisk()
{
#ifdef Q_OS_UNIX
    ::sync();
#endif
}

// Running tallies shared by report, GiveUp::skipped and the setup failures in measure. main prints
// both and exits with 1 whenever missedCount is above zero.
int figureCount = 0;
int missedCount = 0;

// The goals of a figure: a bound on its value in ms (0 for none) and on its ratio to the
// reference (0 for none).
struct Goal
{
    // 0 disables the bound. The ratio bound defaults to 1.5, so {100} means under 100 ms and at
    // most 1.5 times the reference; {0, 1.3} sets a ratio only, {10000, 0} sets a time only, and
    // {} leaves only the 1.5 ratio.
    double ms = 0;
    double ratio = 1.5;
};

void report(const QString &figure, double ms, double referenceMs, const QString &reference, const Goal &goal)
{
    // A reference time of zero or less gives a ratio of 0, and a ratio of 0 meets any ratio bound.
    const double ratio = referenceMs > 0 ? ms / referenceMs : 0;
    // Both bounds must hold. The time must be strictly below goal.ms, and the ratio at or below
    // goal.ratio. For example, 80 ms against a 40 ms reference under {100} has ratio 2.0, so the
    // figure is MISSED even though it is under 100 ms.
    const bool met = (goal.ms <= 0 || ms < goal.ms) && (goal.ratio <= 0 || ratio <= goal.ratio);
    ++figureCount;
    if (!met)
        ++missedCount;
    // Builds the goal text from whichever bounds are set. {100} prints as "< 100 ms and ratio <=
    // 1.5", and {0, 1.3} prints as "ratio <= 1.3".
    QStringList goals;
    if (goal.ms > 0)
        goals << u"< %1 ms"_s.arg(goal.ms, 0, 'f', 0);
    if (goal.ratio > 0)
        goals << u"ratio <= %1"_s.arg(goal.ratio, 0, 'f', 1);
    // The single line format described at the top of the file, with "met" or "MISSED" at the end.
    // Flushing after each line keeps the output current when stdout is piped to a file or another
    // program.
    std::printf("%s: %.2f ms; reference %.2f ms (%s); ratio %.2f; goal %s; %s\n", qUtf8Printable(figure), ms,
                referenceMs, qUtf8Printable(reference), ratio, qUtf8Printable(goals.join(u" and "_s)),
                met ? "met" : "MISSED");
    std::fflush(stdout);
}

// A group of figures (the history screens, one sorted column, all sorted columns) is given up once
// one (for all sorted columns: three) of its figures took longer than this: its remaining figures
// are printed as skipped and missed, so that a path that hangs does not keep the benchmark running
// for hours. 60 s unless QINGHE_BENCH_GIVE_UP_S says otherwise (0: never give up).
struct GiveUp
{
    // 1 for the history screens and for each sorted column; the group covering every sorted column
    // is built with 3.
    int strikes = 1;  // how many figures over the limit give the group up
    // Counts the figures of this group that took longer than limitMs; skipped compares it with
    // strikes.
    int slow = 0;
    QString slowFigure;  // the last figure over the limit
    double slowMs = 0;

    static double limitMs()
    {
        static const double limit = qEnvironmentVariableIsSet("QINGHE_BENCH_GIVE_UP_S")
                                        ? qEnvironmentVariable("QINGHE_BENCH_GIVE_UP_S").toDouble() * 1000
                                        : 60000;
        return limit;
    }
    // Notes how long a figure of the group took.
    void took(const QString &figure, double ms)
    {
        // Only times strictly above the limit count, and nothing counts when the limit is 0. The
        // last slow figure and its time are kept for the skip message.
        if (limitMs() > 0 && ms > limitMs()) {
            ++slow;
            slowFigure = figure;
            slowMs = ms;
        }
    }
    // True (after printing the figure as skipped) when the group was given up.
    bool skipped(const QString &figure, const QString &reference, const Goal &goal)
    {
        // Until strikes slow figures have been seen, nothing is printed and the caller measures as
        // usual. After that, each call counts one figure and one miss and prints it with the
        // figure that caused the give-up, in seconds.
        if (slow < strikes)
            return false;
        ++figureCount;
        ++missedCount;
        QStringList goals;
        if (goal.ms > 0)
            goals << u"< %1 ms"_s.arg(goal.ms, 0, 'f', 0);
        if (goal.ratio > 0)
            goals << u"ratio <= %1"_s.arg(goal.ratio, 0, 'f', 1);
        std::printf(
            "%s: skipped; reference skipped (%s); ratio -; goal %s; MISSED (given up after \"%s\" took %.1f s)\n",
            qUtf8Printable(figure), qUtf8Printable(reference), qUtf8Printable(goals.join(u" and "_s)),
            qUtf8Printable(slowFigure), slowMs / 1000);
        std::fflush(stdout);
        return true;
    }
};

// Prints an indented informational line that is not a figure: it counts toward neither tally.
void note(const QString &text)
{
    std::printf("  %s\n", qUtf8Printable(text));
    std::fflush(stdout);
}

// ---- The raw SQLite C API on the program's own connection ----

class Raw
{
public:
    // Borrows the sqlite3 handle of the program's own Qt connection, so raw statements see the
    // same file, cache and locks as the program. On a server the handle's type name differs and
    // m_db stays null. Raw never closes the handle.
    Raw()
    {
        const QVariant h = ADOHelper::database().driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            m_db = *static_cast<sqlite3 *const *>(h.constData());
    }
    bool ok() const { return m_db != nullptr; }

    // Finalizes on destruction. sqlite3_finalize on a null statement does nothing, so a statement
    // whose preparation failed is harmless here.
    struct Stmt
    {
        sqlite3_stmt *s = nullptr;
        ~Stmt() { sqlite3_finalize(s); }
    };
    // A failed prepare is only printed. st.s stays null, and later steps on it fail rather than
    // run.
    void prepare(Stmt &st, const QByteArray &sql)
    {
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st.s, nullptr) != SQLITE_OK)
            std::printf("  raw prepare failed: %s [%s]\n", sqlite3_errmsg(m_db), sql.constData());
    }
    sqlite3 *db() const { return m_db; }

private:
    // Valid only while the Qt connection it came from is open. measure builds a new Raw after
    // closing and reopening that connection.
    sqlite3 *m_db = nullptr;
};

// ---- The references: statements run through the raw C API ----

// A row as the reference reads it: every column as text.
struct RawRow
{
    // One entry per result column, in select order. The read loops reuse and overwrite the same
    // row for each result row.
    std::vector<QByteArray> values;
};

// Runs a statement (values bound as text, "?" placeholders) and reads every column of every
// row; each row is handed to the callback when one is given. Statements are prepared once.
class Reference
{
public:
    // Destroyed through the base pointer held in measure, so the derived destructors (finalizing
    // cached statements) run.
    virtual ~Reference() = default;
    // Returns the number of rows read, or -1 when preparing or running fails. The callback is
    // optional; without it the values are still fetched but not copied out.
    virtual qint64 read(const QByteArray &sql, const QList<QByteArray> &values = {},
                        const std::function<void(const RawRow &)> &each = {}) = 0;
    // True for the libpq reference, false for the SQLite one.
    virtual bool server() const = 0;
};

class SqliteReference : public Reference
{
public:
    // Holds a reference to the Raw, so the Raw must outlive it. measure resets this object before
    // replacing the Raw.
    explicit SqliteReference(Raw &raw)
        : m_raw(raw)
    {}
    ~SqliteReference() override
    {
        for (auto &[sql, s] : m_statements)
            sqlite3_finalize(s);
    }
    bool server() const override { return false; }
    qint64 read(const QByteArray &sql, const QList<QByteArray> &values,
                const std::function<void(const RawRow &)> &each) override
    {
        // The map entry is created null the first time a given SQL text is seen. The statement is
        // then prepared once and kept. The key is the exact text, so queries differing only in
        // their LIMIT or OFFSET numbers are prepared separately.
        sqlite3_stmt *&s = m_statements[sql];
        // On failure sqlite3_prepare_v2 leaves the pointer null, so the entry stays empty and the
        // next call with the same text tries to prepare again.
        if (!s && sqlite3_prepare_v2(m_raw.db(), sql.constData(), int(sql.size()), &s, nullptr) != SQLITE_OK) {
            std::printf("  reference failed: %s [%s]\n", sqlite3_errmsg(m_raw.db()), sql.constData());
            return -1;
        }
        for (int i = 0; i < values.size(); ++i)
            sqlite3_bind_text(s, i + 1, values.at(i).constData(), int(values.at(i).size()), SQLITE_TRANSIENT);
        qint64 rows = 0;
        // The column count is fixed per statement, so it is read once and used to size the reused
        // row.
        const int columns = sqlite3_column_count(s);
        RawRow row;
        row.values.resize(std::size_t(columns));
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                // sqlite3_column_text is called for every column even without a callback. Each
                // value is therefore converted to text on every row, as a real reader would pay
                // for it.
                const char *text = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
                if (each)
                    row.values[std::size_t(c)] = QByteArray(text, sqlite3_column_bytes(s, c));
            }
            if (each)
                each(row);
            ++rows;
        }
        // Reset returns the cached statement to its start, and clearing the bindings ensures a
        // later call with fewer values does not reuse old ones.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rows;
    }

private:
    Raw &m_raw;
    std::map<QByteArray, sqlite3_stmt *> m_statements;
};

#ifdef QINGHE_BENCH_LIBPQ
// Keeps the PGconn it is given. The connection is closed by measure's scope guard, not here.
class ServerReference : public Reference
{
public:
    explicit ServerReference(PGconn *conn)
        : m_conn(conn)
    {}
    bool server() const override { return true; }
    qint64 read(const QByteArray &sql, const QList<QByteArray> &values,
                const std::function<void(const RawRow &)> &each) override
    {
        // Statements are named r0, r1, … in the order they are first prepared, using the map's
        // size at that moment as the number.
        auto it = m_names.find(sql);
        if (it == m_names.end()) {
            const QByteArray name = "r" + QByteArray::number(qsizetype(m_names.size()));
            // The parameter count is taken from this first call's values, and the types are left
            // to the server to infer.
            PGresult *r = PQprepare(m_conn, name.constData(), numbered(sql).constData(), int(values.size()), nullptr);
            // On failure the name is not recorded, so the next call with the same SQL tries to
            // prepare again under the same name.
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (!ok) {
                std::printf("  reference failed: %s [%s]\n", PQerrorMessage(m_conn), sql.constData());
                return -1;
            }
            it = m_names.emplace(sql, name).first;
        }
        std::vector<const char *> params;
        std::vector<int> lengths;
        for (const QByteArray &v : values) {
            params.push_back(v.constData());
            lengths.push_back(int(v.size()));
        }
        // Parameters are sent as text (no formats array), and results are asked for in text format
        // (the final 0).
        PGresult *r = PQexecPrepared(m_conn, it->second.constData(), int(params.size()), params.data(), lengths.data(),
                                     nullptr, 0);
        // Commands such as begin and commit return COMMAND_OK rather than TUPLES_OK. Accepting
        // both lets importFigure run them through read.
        if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK) {
            std::printf("  reference failed: %s [%s]\n", PQerrorMessage(m_conn), sql.constData());
            PQclear(r);
            return -1;
        }
        // libpq has the whole result in memory at this point. The loop walks every cell, as the
        // SQLite reference steps every row.
        const int rows = PQntuples(r), columns = PQnfields(r);
        RawRow row;
        row.values.resize(std::size_t(columns));
        for (int i = 0; i < rows; ++i) {
            for (int c = 0; c < columns; ++c) {
                const char *text = PQgetvalue(r, i, c);
                if (each)
                    row.values[std::size_t(c)] = QByteArray(text, PQgetlength(r, i, c));
            }
            if (each)
                each(row);
        }
        PQclear(r);
        return rows;
    }

private:
    // "?" placeholders as "$1", "$2", … (outside quoted text)
    static QByteArray numbered(const QByteArray &sql)
    {
        // Turns "a = ? and b = '?'" into "a = $1 and b = '?'". Each single quote toggles the
        // quoted state, so a doubled quote inside text toggles twice and leaves the state as it
        // was.
        QByteArray out;
        int n = 0;
        bool quoted = false;
        for (const char c : sql) {
            if (c == '\'')
                quoted = !quoted;
            if (c == '?' && !quoted)
                out += '$' + QByteArray::number(++n);
            else
                out += c;
        }
        return out;
    }

    PGconn *m_conn;
    std::map<QByteArray, QByteArray> m_names;
};
#endif

// Converts each value with QVariant::toString and encodes it as UTF-8, the text form both
// references bind. Dates and numbers therefore go in as their Qt string form.
QList<QByteArray> utf8(const QVariantList &values)
{
    QList<QByteArray> out;
    for (const QVariant &v : values)
        out << v.toString().toUtf8();
    return out;
}

// ---- The receipt saved in the save figures ----

Receipt receiptWith30Lines(int studentIndex)
{
    // Dated now, with one generated student and the first 30 generated courses, so both save paths
    // write the same 30 lines for a registered student.
    Receipt r;
    r.receiptDate = QDateTime::currentDateTime();
    r.payType = u"微信"_s;
    r.accountant = u"王会计"_s;
    r.recheck = u"周复核"_s;
    r.cashier = u"孙出纳"_s;
    r.remark = u"新生报名"_s;
    const BenchData::Student s = BenchData::student(studentIndex);
    GlobalHelper::StudentRecord &st = r.student;
    st.studentNO = QString::fromStdString(s.no);
    st.studentName = QString::fromStdString(s.name);
    st.studentPhone = QString::fromStdString(s.phone);
    st.fatherPhone = QString::fromStdString(s.father);
    st.motherPhone = QString::fromStdString(s.mother);
    st.weixin = QString::fromStdString(s.weixin);
    st.qq = QString::fromStdString(s.qq);
    st.email = QString::fromStdString(s.email);
    st.idCard = QString::fromStdString(s.idCard);
    st.address = QString::fromStdString(s.address);
    st.school = QString::fromStdString(s.school);
    st.grade = QString::fromStdString(s.grade);
    st.major = QString::fromStdString(s.major);
    st.teacher = QString::fromStdString(s.teacher);
    st.classtime = QString::fromStdString(s.classtime);
    st.classroom = QString::fromStdString(s.classroom);
    st.tuition = *Money::fromDouble(s.tuition);
    for (int i = 0; i < 30; ++i) {
        const BenchData::Course c = BenchData::course(i);
        ReceiptLine l;
        l.code = QString::fromStdString(c.code);
        l.major = QString::fromStdString(c.major);
        l.teacher = QString::fromStdString(c.teacher);
        l.classtime = QString::fromStdString(c.classtime);
        l.classroom = QString::fromStdString(c.classroom);
        l.productUnit = QString::fromStdString(c.unit);
        l.num = 1 + i % 4;
        l.price = *Money::fromDouble(c.price);
        // Each line amount comes from quantity times price through ReceiptMath, and the receipt
        // total is the sum of the 30 line amounts.
        l.subTotal = *ReceiptMath::LineAmount(l.num, l.price);
        l.remark = QString::fromStdString(c.remark);
        r.total += l.subTotal;
        r.lines << l;
    }
    return r;
}

// The same rows as the program writes for a receipt, inserted with statements prepared once:
// the header, the lines, the check that the student is registered and the audit row chained to
// the last one, in one transaction.
class RawSave
{
public:
    RawSave(Raw &raw, const Receipt &r)
        : m_raw(raw)
    {
        // The header insert has 35 columns: 8 up to TotalBig, TotalBig9 down to TotalBig1 (9),
        // Remark, 16 student columns and Tuition. One "?" plus 34 more gives 35 placeholders.
        QByteArray header =
            "insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, PayType, Accountant, Recheck, Cashier, Total, TotalBig";
        for (int i = 9; i >= 1; --i)
            header += ", TotalBig" + QByteArray::number(i);
        header +=
            ", Remark, StudentNO, StudentName, StudentPhone, FatherPhone, MotherPhone, Weixin, QQ, Email, IDCard, "
            "Address, School, Grade, Major, Teacher, Classtime, Classroom, Tuition) values(?";
        for (int i = 1; i < 35; ++i)
            header += ", ?";
        raw.prepare(m_header, header + ')');
        // The line insert has 21 columns: 11 up to SubTotal, SubTotal9 down to SubTotal1, and
        // Remark. One "?" plus 20 more gives 21 placeholders.
        QByteArray line =
            "insert into tb_ReceiptDetail([index], ReceiptNO, Code, Major, Teacher, Classtime, Classroom, "
            "ProductUnit, Num, Price, SubTotal";
        for (int i = 9; i >= 1; --i)
            line += ", SubTotal" + QByteArray::number(i);
        line += ", Remark) values(?";
        for (int i = 1; i < 21; ++i)
            line += ", ?";
        raw.prepare(m_line, line + ')');
        // Bound with the student's number and name in save. A receipt for a student who is not in
        // tb_Student yields no row and rolls the whole save back.
        raw.prepare(m_student, "select 1 from tb_Student where StudentNO = ? and StudentName = ? limit 1");
        // The newest audit row by ID supplies the previous hash that the new row chains to.
        raw.prepare(m_lastHash, "select Hash from tb_AuditLog order by ID desc limit 1");
        raw.prepare(m_audit, "insert into tb_AuditLog (Time, UserName, Action, ReceiptNO, Detail, PrevHash, Hash) "
                             "values (?, ?, ?, ?, ?, ?, ?)");
        // The audit detail depends only on the receipt, so it is formatted once here instead of on
        // every save.
        m_auditDetail =
            u"学生：%1 %2；合计：%3；%4 行"_s.arg(r.student.studentNO, r.student.studentName, r.total.text())
                .arg(r.lines.size());

        // The total in capitals is split into digit columns. Walking them from index 8 down to 0
        // matches the TotalBig9 … TotalBig1 column order of the insert.
        const QString capital = *r.total.capitals();
        const GlobalHelper::DigitColumns digits = GlobalHelper::ReceiptDigitColumns(capital);
        // These fill placeholders 2 to 6. Placeholder 1 is the receipt number, bound per save.
        m_headerValues = {ReceiptDateText(r.receiptDate).toUtf8(), r.payType.toUtf8(), r.accountant.toUtf8(),
                          r.recheck.toUtf8(), r.cashier.toUtf8()};
        m_headerTail << capital.toUtf8();
        for (int i = 8; i >= 0; --i)
            m_headerTail << digits[std::size_t(i)].toUtf8();
        const GlobalHelper::StudentRecord &s = r.student;
        for (const QString *f : {&r.remark, &s.studentNO, &s.studentName, &s.studentPhone, &s.fatherPhone,
                                 &s.motherPhone, &s.weixin, &s.qq, &s.email, &s.idCard, &s.address, &s.school, &s.grade,
                                 &s.major, &s.teacher, &s.classtime, &s.classroom})
            m_headerTail << f->toUtf8();
        // Total, tuition and the line amounts are bound as doubles in save, between the text
        // groups.
        m_total = r.total.toDouble();
        m_tuition = s.tuition.toDouble();
        m_studentNO = s.studentNO.toUtf8();
        m_studentName = s.studentName.toUtf8();
        // Each line keeps its six texts, its three numbers, and the nine digit columns (9 down to
        // 1) followed by the remark, in the order save binds them.
        for (const ReceiptLine &l : r.lines) {
            QList<QByteArray> texts = {l.code.toUtf8(),      l.major.toUtf8(),     l.teacher.toUtf8(),
                                       l.classtime.toUtf8(), l.classroom.toUtf8(), l.productUnit.toUtf8()};
            const GlobalHelper::DigitColumns d = GlobalHelper::LineDigitColumns(l.subTotal.text());
            QList<QByteArray> tail;
            for (int i = 8; i >= 0; --i)
                tail << d[std::size_t(i)].toUtf8();
            tail << l.remark.toUtf8();
            m_lines.push_back({texts, tail, l.num, l.price.toDouble(), l.subTotal.toDouble()});
        }
    }

    // SQLITE_STATIC binds without copying. Every bound array must therefore stay alive until the
    // step that reads it; the members and the number argument do.
    bool save(const QByteArray &number)
    {
        auto text = [](sqlite3_stmt *s, int i, const QByteArray &v) {
            sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_STATIC);
        };
        // If begin fails, nothing was written, so the save fails with no rollback.
        if (sqlite3_exec(m_raw.db(), "begin", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        // The bind order must match the column list: number 1, the five header texts 2 to 6, total
        // 7, capitals 8, digits 9 to 17, remark and student texts 18 to 34, tuition 35.
        int c = 0;
        text(m_header.s, ++c, number);
        for (const QByteArray &v : m_headerValues)
            text(m_header.s, ++c, v);
        sqlite3_bind_double(m_header.s, ++c, m_total);
        for (const QByteArray &v : m_headerTail)
            text(m_header.s, ++c, v);
        sqlite3_bind_double(m_header.s, ++c, m_tuition);
        // The header must be inserted before its lines. Once any insert fails, the loop below
        // stops adding lines and the transaction is rolled back.
        bool ok = sqlite3_step(m_header.s) == SQLITE_DONE;
        sqlite3_reset(m_header.s);
        int index = 0;
        for (const Line &l : m_lines) {
            if (!ok)
                break;
            c = 0;
            // The line index counts from 1 within each receipt.
            sqlite3_bind_int(m_line.s, ++c, ++index);
            text(m_line.s, ++c, number);
            for (const QByteArray &v : l.texts)
                text(m_line.s, ++c, v);
            sqlite3_bind_double(m_line.s, ++c, l.num);
            sqlite3_bind_double(m_line.s, ++c, l.price);
            sqlite3_bind_double(m_line.s, ++c, l.subTotal);
            for (const QByteArray &v : l.tail)
                text(m_line.s, ++c, v);
            ok = sqlite3_step(m_line.s) == SQLITE_DONE;
            sqlite3_reset(m_line.s);
        }
        text(m_student.s, 1, m_studentNO);
        text(m_student.s, 2, m_studentName);
        // Requires the student row to exist, in the same transaction as the inserts, so an unknown
        // student makes the whole receipt roll back.
        ok = ok && sqlite3_step(m_student.s) == SQLITE_ROW;
        sqlite3_reset(m_student.s);
        if (ok) {
            AuditTrail::Row row{0,
                                QDateTime::currentDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s),
                                u"admin"_s,
                                AuditTrail::ActionSave(),
                                QString::fromUtf8(number),
                                m_auditDetail,
                                {},
                                {}};
            // With an empty audit table there is no row, and prevHash stays empty for the first
            // link.
            if (sqlite3_step(m_lastHash.s) == SQLITE_ROW)
                row.prevHash = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_lastHash.s, 0)));
            sqlite3_reset(m_lastHash.s);
            // The hash covers the row including prevHash. Reading the last hash inside the same
            // transaction keeps the chain unbroken for this connection's own saves.
            row.hash = AuditTrail::RowHash(row);
            const QList<QByteArray> values = {row.time.toUtf8(),   row.userName.toUtf8(), row.action.toUtf8(), number,
                                              row.detail.toUtf8(), row.prevHash.toUtf8(), row.hash.toUtf8()};
            for (int i = 0; i < values.size(); ++i)
                text(m_audit.s, i + 1, values[i]);
            ok = sqlite3_step(m_audit.s) == SQLITE_DONE;
            sqlite3_reset(m_audit.s);
        }
        // Commits when everything succeeded, otherwise rolls back. True is returned only when both
        // the statements and the commit succeeded.
        ok = sqlite3_exec(m_raw.db(), ok ? "commit" : "rollback", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
        return ok;
    }

private:
    // texts are the six line columns after ReceiptNO; tail is the nine digit columns followed by
    // the remark.
    struct Line
    {
        QList<QByteArray> texts, tail;
        double num, price, subTotal;
    };
    Raw &m_raw;
    Raw::Stmt m_header, m_line, m_student, m_lastHash, m_audit;
    QString m_auditDetail;
    QList<QByteArray> m_headerValues, m_headerTail;
    std::vector<Line> m_lines;
    double m_total = 0, m_tuition = 0;
    QByteArray m_studentNO, m_studentName;
};

#ifdef QINGHE_BENCH_LIBPQ
// ---- The server: a 30-line save through the program and through raw libpq ----

// The same rows as the program writes for a receipt, through libpq with statements prepared
// once, in one transaction: header, lines, the student check, the audit row chained to the last
// one (the trail locked against other writers as the program locks it).
class PqSave
{
public:
    // Mirrors RawSave, but with $n placeholders and every value sent as text. Money goes as its
    // text form rather than as a double, and the statements are prepared under the fixed names h,
    // l, s, a1 and a2 on this connection.
    PqSave(PGconn *conn, const Receipt &r)
        : m_conn(conn)
    {
        QByteArray header =
            "insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, PayType, Accountant, Recheck, Cashier, Total, TotalBig";
        for (int i = 9; i >= 1; --i)
            header += ", TotalBig" + QByteArray::number(i);
        header +=
            ", Remark, StudentNO, StudentName, StudentPhone, FatherPhone, MotherPhone, Weixin, QQ, Email, IDCard, "
            "Address, School, Grade, Major, Teacher, Classtime, Classroom, Tuition) values($1";
        for (int i = 2; i <= 35; ++i)
            header += ", $" + QByteArray::number(i);
        // Prepare failures only record m_error. The later run of that name then fails, and the
        // save rolls back.
        prepare("h", header + ')', 35);
        QByteArray line =
            "insert into tb_ReceiptDetail(\"index\", ReceiptNO, Code, Major, Teacher, Classtime, Classroom, "
            "ProductUnit, Num, Price, SubTotal";
        for (int i = 9; i >= 1; --i)
            line += ", SubTotal" + QByteArray::number(i);
        line += ", Remark) values($1";
        for (int i = 2; i <= 21; ++i)
            line += ", $" + QByteArray::number(i);
        prepare("l", line + ')', 21);
        prepare("s", "select 1 from tb_Student where StudentNO = $1 and StudentName = $2 limit 1", 2);
        prepare("a1", "select Hash from tb_AuditLog order by ID desc limit 1", 0);
        prepare("a2",
                "insert into tb_AuditLog (Time, UserName, Action, ReceiptNO, Detail, PrevHash, Hash) "
                "values ($1, $2, $3, $4, $5, $6, $7)",
                7);
        m_auditDetail =
            u"学生：%1 %2；合计：%3；%4 行"_s.arg(r.student.studentNO, r.student.studentName, r.total.text())
                .arg(r.lines.size());

        const QString capital = *r.total.capitals();
        const GlobalHelper::DigitColumns digits = GlobalHelper::ReceiptDigitColumns(capital);
        // Slot 0 is left empty and filled with the receipt number on each save. The 35 values are:
        // number, date, four names, total, capitals, nine digits, remark plus 16 student texts,
        // and tuition.
        m_header = {QByteArray(),
                    ReceiptDateText(r.receiptDate).toUtf8(),
                    r.payType.toUtf8(),
                    r.accountant.toUtf8(),
                    r.recheck.toUtf8(),
                    r.cashier.toUtf8(),
                    r.total.text().toUtf8(),
                    capital.toUtf8()};
        for (int i = 8; i >= 0; --i)
            m_header << digits[std::size_t(i)].toUtf8();
        const GlobalHelper::StudentRecord &s = r.student;
        for (const QString *f : {&r.remark, &s.studentNO, &s.studentName, &s.studentPhone, &s.fatherPhone,
                                 &s.motherPhone, &s.weixin, &s.qq, &s.email, &s.idCard, &s.address, &s.school, &s.grade,
                                 &s.major, &s.teacher, &s.classtime, &s.classroom})
            m_header << f->toUtf8();
        m_header << s.tuition.text().toUtf8();
        m_student = {s.studentNO.toUtf8(), s.studentName.toUtf8()};
        int index = 0;
        for (const ReceiptLine &l : r.lines) {
            // Slot 1 of each line is the receipt number, set on each save. The index and quantity
            // are stored as decimal text.
            QList<QByteArray> v = {QByteArray::number(++index),
                                   QByteArray(),
                                   l.code.toUtf8(),
                                   l.major.toUtf8(),
                                   l.teacher.toUtf8(),
                                   l.classtime.toUtf8(),
                                   l.classroom.toUtf8(),
                                   l.productUnit.toUtf8(),
                                   QByteArray::number(l.num),
                                   l.price.text().toUtf8(),
                                   l.subTotal.text().toUtf8()};
            const GlobalHelper::DigitColumns d = GlobalHelper::LineDigitColumns(l.subTotal.text());
            for (int i = 8; i >= 0; --i)
                v << d[std::size_t(i)].toUtf8();
            v << l.remark.toUtf8();
            m_lines << v;
        }
    }

    bool save(const QByteArray &number)
    {
        // Each step runs only if every earlier one succeeded. After the first failure the rest are
        // skipped and the transaction is rolled back.
        bool ok = command("begin");
        m_header[0] = number;
        ok = ok && run("h", m_header);
        for (QList<QByteArray> &line : m_lines) {
            line[1] = number;
            ok = ok && run("l", line);
        }
        ok = ok && run("s", m_student);
        // SHARE ROW EXCLUSIVE conflicts with itself. Two savers taking it therefore queue up, so
        // each reads the last hash and appends its row before the next one can read. The lock is
        // held until commit or rollback.
        ok = ok && command("LOCK TABLE tb_AuditLog IN SHARE ROW EXCLUSIVE MODE");
        if (ok) {
            AuditTrail::Row row{0,
                                QDateTime::currentDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s),
                                u"admin"_s,
                                AuditTrail::ActionSave(),
                                QString::fromUtf8(number),
                                m_auditDetail,
                                {},
                                {}};
            PGresult *last = PQexecPrepared(m_conn, "a1", 0, nullptr, nullptr, nullptr, 0);
            // A result with no rows (an empty trail) is still a success and leaves prevHash empty.
            ok = PQresultStatus(last) == PGRES_TUPLES_OK;
            if (ok && PQntuples(last) > 0)
                row.prevHash = QString::fromUtf8(PQgetvalue(last, 0, 0));
            PQclear(last);
            row.hash = AuditTrail::RowHash(row);
            ok = ok
                 && run("a2", {row.time.toUtf8(), row.userName.toUtf8(), row.action.toUtf8(), number,
                               row.detail.toUtf8(), row.prevHash.toUtf8(), row.hash.toUtf8()});
        }
        // Ends the transaction either way. True is returned only if the work succeeded and the
        // commit went through.
        return command(ok ? "commit" : "rollback") && ok;
    }

    QByteArray error() const { return m_error; }

private:
    // Only remembers the error. The constructor cannot fail, so problems show up when save runs
    // the statement.
    void prepare(const char *name, const QByteArray &sql, int params)
    {
        PGresult *r = PQprepare(m_conn, name, sql.constData(), params, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            m_error = PQerrorMessage(m_conn);
        PQclear(r);
    }
    // For statements without parameters (begin, commit, rollback, lock). Anything other than
    // COMMAND_OK counts as failure.
    bool command(const char *sql)
    {
        PGresult *r = PQexec(m_conn, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok)
            m_error = PQerrorMessage(m_conn);
        PQclear(r);
        return ok;
    }
    // Lengths are passed explicitly, so the byte arrays need no terminator and empty values are
    // sent as empty text.
    bool run(const char *name, const QList<QByteArray> &values)
    {
        std::vector<const char *> params;
        std::vector<int> lengths;
        for (const QByteArray &v : values) {
            params.push_back(v.constData());
            lengths.push_back(int(v.size()));
        }
        PGresult *r = PQexecPrepared(m_conn, name, int(params.size()), params.data(), lengths.data(), nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok)
            m_error = PQerrorMessage(m_conn);
        PQclear(r);
        return ok;
    }

    PGconn *m_conn;
    QString m_auditDetail;
    QList<QByteArray> m_header, m_student;
    QList<QList<QByteArray>> m_lines;
    QByteArray m_error;
};
#endif

#ifdef QINGHE_BENCH_LIBPQ
// ---- The private server ----

// A free loopback port, as the system hands one out.
int freePort()
{
    // Binding port 0 on loopback (the zeroed address) lets the kernel pick a free port, and
    // getsockname reads back which one. The socket is closed before the cluster starts. 54399 is
    // used when the socket calls fail or off Unix.
    int port = 54399;
#ifdef Q_OS_UNIX
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0)
        ::close(s);
#endif
    return port;
}

// The folder of the running cluster, for a stop on Ctrl-C or a kill (fixed buffers: read by the
// signal handler).
char runningClusterDir[256] = {};

#ifdef Q_OS_UNIX
// Runs the cluster script's stop in a forked child and waits for it, then exits with 128 plus the
// signal number, so Ctrl-C (SIGINT, 2) exits with 130. With no cluster folder recorded, it only
// exits.
extern "C" void stopClusterAndExit(int signal)
{
    if (runningClusterDir[0]) {
        // only async-signal-safe calls here
        const pid_t child = ::fork();
        // The child replaces itself with the script. _exit(127) is reached only if exec fails.
        if (child == 0) {
            ::execl(QINGHE_BENCH_CLUSTER_SCRIPT, QINGHE_BENCH_CLUSTER_SCRIPT, "stop", runningClusterDir,
                    static_cast<char *>(nullptr));
            ::_exit(127);
        }
        if (child > 0)
            ::waitpid(child, nullptr, 0);
    }
    ::_exit(128 + signal);
}
#endif

// A cluster started by bench_cluster.sh in a folder under /tmp (its unprivileged owner can reach
// it there), removed again when this object goes.
class Cluster
{
public:
    // Stopping in the destructor means every early return from measure still takes the cluster
    // down.
    ~Cluster() { stop(); }

    bool start(QString *error)
    {
        // The process id in the folder name keeps concurrent runs from sharing a cluster folder.
        m_dir = u"/tmp/qinghe-bench-pg-%1"_s.arg(QCoreApplication::applicationPid());
        // Copied into the fixed buffer before the handlers are installed. qstrncpy cuts a longer
        // path and always ends it with a terminator.
        qstrncpy(runningClusterDir, m_dir.toLocal8Bit().constData(), sizeof runningClusterDir);
#ifdef Q_OS_UNIX
        // Installed before the script starts, so an interrupt during a slow start still stops
        // whatever was started.
        std::signal(SIGINT, stopClusterAndExit);
        std::signal(SIGTERM, stopClusterAndExit);
        std::signal(SIGHUP, stopClusterAndExit);
#endif
        // The script gets start, the folder and a port chosen just before.
        if (!script({u"start"_s, m_dir, QString::number(freePort())}, error))
            return false;
        // Set only after a successful start, so stop does not run the script for a cluster that
        // never came up.
        m_started = true;
        // The script writes the connection settings into connection.ini in the folder. The keys
        // read here are the ones the program's settings use.
        const QSettings ini(m_dir + u"/connection.ini"_s, QSettings::IniFormat);
        host = ini.value(u"postgresql/Host"_s).toString();
        port = ini.value(u"postgresql/Port"_s).toString();
        database = ini.value(u"postgresql/Database"_s).toString();
        user = ini.value(u"postgresql/UserID"_s).toString();
        password = ini.value(u"postgresql/Password"_s).toString();
        return true;
    }
    void stop()
    {
        if (m_started)
            script({u"stop"_s, m_dir}, nullptr);
        m_started = false;
        // Clearing the buffer stops a signal arriving after this point from running the stop a
        // second time.
        runningClusterDir[0] = 0;
    }
    QByteArray conninfo() const
    {
        // A libpq key=value string. It is used by the references, the server sink and pg_dump.
        return u"host=%1 port=%2 dbname=%3 user=%4 password=%5"_s.arg(host, port, database, user, password).toUtf8();
    }

    QString host, port, database, user, password;

private:
    static bool script(const QStringList &arguments, QString *error)
    {
        // Output and errors are merged, so a failing start reports everything the script printed.
        // The wait is capped at 180 s, and the error text also carries QProcess's own message.
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QString::fromUtf8(QINGHE_BENCH_CLUSTER_SCRIPT), arguments);
        const bool ok = p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok && error)
            *error = QString::fromLocal8Bit(p.readAll()) + p.errorString();
        return ok;
    }

    QString m_dir;
    bool m_started = false;
};
#endif

// ---- The history list ----

// The table column behind each list column, as the list sorts by it ("" for the row number,
// which sorts by the receipt number).
QByteArray historyColumn(int column)
{
    // Built once. Index 0 (the row number) is empty, followed by ReceiptNO, ReceiptDate, Total,
    // the student columns, and the six trailing columns up to Status.
    static const QStringList columns =
        QStringList{QString(), u"ReceiptNO"_s, u"ReceiptDate"_s, u"Total"_s} + GlobalHelper::StudentColumns()
        + QStringList{u"PayType"_s, u"Accountant"_s, u"Recheck"_s, u"Cashier"_s, u"Remark"_s, u"Status"_s};
    return columns.at(column).toUtf8();
}

// The order of the list for a sorted column, as the program defines it: the column, nulls as an
// ascending sort puts them, equal values by number in the direction of the sort.
QByteArray historyOrder(int column, Qt::SortOrder order)
{
    // Total descending gives "Total desc", the nulls clause, then ", ReceiptNO desc". Any column
    // up to ColReceiptNO gives "ReceiptNO asc" or "ReceiptNO desc" alone.
    const bool ascending = order == Qt::AscendingOrder;
    const QByteArray direction = ascending ? " asc" : " desc";
    if (column <= ReceiptHistoryModel::ColReceiptNO)
        return "ReceiptNO" + direction;
    return historyColumn(column) + direction + ADOHelper::nullsOrderClause(ascending).toUtf8() + ", ReceiptNO"
           + direction;
}

// Waits for the position marks of the order the model shows; the time waited, -1 when none came.
double waitForMarks(ReceiptHistoryModel *model)
{
    // Returns 0 when the model already uses marks. Otherwise it runs a local event loop until
    // marksLearned fires or 120 s pass, and returns the wait in milliseconds, or -1 on failure,
    // timeout, or marks not in use.
    if (model->marksInUse())
        return 0;
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    bool learned = false;
    const auto connection = QObject::connect(model, &ReceiptHistoryModel::marksLearned, &loop, [&](bool ok) {
        learned = ok;
        loop.quit();
    });
    // The timer is parented to the loop, so it is discarded with the loop if the signal came
    // first.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return learned && model->marksInUse() ? double(t.nsecsElapsed()) / 1e6 : -1;
}

void historyFigures(Reference &ref, const QDate &today)
{
    // Bound wherever a condition compares Status with the void status.
    const QByteArray voidText = Receipt::VoidStatus().toUtf8();
    // The list's columns in the model's order, plus the void and refund columns, so the reference
    // reads as many values per row as the screen has.
    QByteArray listColumns = "ReceiptNO, ReceiptDate, Total";
    for (const QString &c : GlobalHelper::StudentColumns())
        listColumns += ", " + c.toUtf8();
    listColumns +=
        ", PayType, Accountant, Recheck, Cashier, Remark, Status, VoidUser, VoidTime, VoidReason, OriginalNO";

    // The reference of a screen: the count, the page of rows at offset in that order with every
    // listed column, and what was refunded of those receipts through the index on OriginalNO.
    auto referencePage = [&](const QByteArray &where, const QList<QByteArray> &values, const QByteArray &order,
                             int offset) {
        // The count's result is not used. It is timed because the list reads the count as part of
        // loading.
        ref.read("select count(*) from tb_ReceiptMain" + where, values);
        QList<QByteArray> numbers;
        // Only the first column, the receipt number, is kept from the page. It feeds the refunds
        // query below.
        ref.read("select " + listColumns + " from tb_ReceiptMain" + where + " order by " + order + " limit "
                     + QByteArray::number(RowIdPages::PageSize) + " offset " + QByteArray::number(offset),
                 values, [&](const RawRow &r) { numbers << r.values[0]; });
        QByteArray marks;
        // Padding to a full page keeps the IN list the same length for every page. The SQL text
        // therefore stays the same, and the prepared statement is reused instead of prepared per
        // page.
        while (numbers.size() < RowIdPages::PageSize)
            numbers << QByteArray("\x01");  // no receipt has this number
        for (int i = 0; i < numbers.size(); ++i)
            marks += i ? ", ?" : "?";
        // The last placeholder, in the Status condition, takes the void status.
        numbers << voidText;
        ref.read("select OriginalNO, sum(Total) from tb_ReceiptMain where OriginalNO in (" + marks
                     + ") and coalesce(Status, '') <> ? group by OriginalNO",
                 numbers);
    };
    const QString pageText = u"raw page of %1 rows, all listed columns, in the same order with LIMIT/OFFSET, "
                             "plus count(*) and the page's refunds"_s.arg(RowIdPages::PageSize);

    // The reference of a jump in a list with position marks, as the list reads it: the key of the
    // mark at or before the page (found beforehand, untimed), the page read by keyset from it in
    // ascending order with every listed column, and the page's refunds. Null for an order the
    // list reads in parts (the state) or an empty list. Not for the void list, read by offset.
    const auto markedPage = [&](int column, Qt::SortOrder order, const QByteArray &where,
                                const QList<QByteArray> &values, qint64 receipts, int size,
                                int top) -> std::function<void()> {
        // The status column is read in parts and an empty list has nothing to seek. For both, the
        // null function makes the caller fall back to the offset page.
        if (column == ReceiptHistoryModel::ColStatus || size <= 0)
            return {};
        const QByteArray key = column <= ReceiptHistoryModel::ColReceiptNO ? QByteArray() : historyColumn(column);
        // Marks sit every max(8, receipts / 2000) rows: 1,000,000 receipts gives 500, and 10,000
        // gives 8 (5 is raised to the minimum).
        const qint64 spacing = std::max<qint64>(8, receipts / 2000);
        // Rounds the top row down to the start of its page. With a page size of 100, row 250 would
        // give 200.
        const int first = top / RowIdPages::PageSize * RowIdPages::PageSize;
        // Ranks count in ascending order. A descending list's page start is counted from the other
        // end and clamped at 0: size 1,000, start 200, page 100 gives 700.
        const qint64 begin =
            std::max<qint64>(0, order == Qt::AscendingOrder ? first : qint64(size) - first - RowIdPages::PageSize);
        // The nearest mark at or before the page: rank 700 with spacing 500 gives mark 500.
        const qint64 rank = begin / spacing * spacing;
        const QByteArray ascending = key.isEmpty() ? QByteArray("ReceiptNO") : QByteArray(key + ", ReceiptNO");
        QList<QByteArray> from;
        // This read of the mark's key happens while building the closure, outside the timed part,
        // as the list has its marks beforehand.
        ref.read("select " + (key.isEmpty() ? QByteArray("ReceiptNO") : ascending) + " from tb_ReceiptMain" + where
                     + " order by " + ascending + " limit 1 offset " + QByteArray::number(rank),
                 values, [&](const RawRow &r) { from = QList<QByteArray>(r.values.begin(), r.values.end()); });
        if (from.isEmpty())
            return {};
        // With a sort column, the row comparison (key, ReceiptNO) >= (?, ?) continues exactly from
        // the mark even across equal keys.
        const QByteArray seek =
            key.isEmpty() ? QByteArray("ReceiptNO >= ?") : QByteArray("(" + ascending + ") >= (?, ?)");
        // The remaining offset is only the distance from the mark to the page, 700 − 500 = 200 in
        // the example, instead of 700 from the start.
        const QByteArray sql = "select " + listColumns + " from tb_ReceiptMain"
                               + (where.isEmpty() ? QByteArray(" where " + seek) : QByteArray(where + " and " + seek))
                               + " order by " + ascending + " limit " + QByteArray::number(RowIdPages::PageSize)
                               + " offset " + QByteArray::number(begin - rank);
        // Captures the SQL and values by copy, because the closure outlives this call. ref is
        // captured by reference and lives through historyFigures.
        return [&ref, sql, seekValues = values + from, voidText] {
            QList<QByteArray> numbers;
            ref.read(sql, seekValues, [&](const RawRow &r) { numbers << r.values[0]; });
            QByteArray marks;
            while (numbers.size() < RowIdPages::PageSize)
                numbers << QByteArray("\x01");
            for (int i = 0; i < numbers.size(); ++i)
                marks += i ? ", ?" : "?";
            numbers << voidText;
            ref.read("select OriginalNO, sum(Total) from tb_ReceiptMain where OriginalNO in (" + marks
                         + ") and coalesce(Status, '') <> ? group by OriginalNO",
                     numbers);
        };
    };
    const QString markedText = u"raw page of %1 rows, all listed columns, read by keyset from the position mark "
                               "at or before it, plus the page's refunds"_s.arg(RowIdPages::PageSize);

    // Shown on the platform main selects (offscreen unless set otherwise), so the view lays out as
    // it would on a desk.
    auto page = std::make_unique<ReceiptHistoryPage>();
    page->resize(1280, 800);
    page->show();
    QTableView *view = page->sgList;
    QAbstractItemModel *model = view->model();
    // What the view asks of the model to paint the rows on screen.
    auto screen = [&] {
        QCoreApplication::processEvents();
        const int first = std::max(0, view->rowAt(0));
        int last = view->rowAt(view->viewport()->height() - 1);
        if (last < 0)
            last = model->rowCount() - 1;
        for (int r = first; r <= last; ++r)
            for (int c = 0; c < model->columnCount(); ++c) {
                const QModelIndex i = model->index(r, c);
                (void)model->data(i, Qt::DisplayRole);
                (void)model->data(i, Qt::TextAlignmentRole);
            }
        return first;
    };
    QCoreApplication::processEvents();
    (void)page->grab();  // fonts and styles are loaded by the empty page
    // The figures leave the painting out: the view lays itself out and the rows on screen are read
    // as painting reads them, but no pixels are drawn (the painting is told once below).
    view->setUpdatesEnabled(false);

    // First screen of each state and date filter.
    const struct
    {
        int filter;
        const char *name;
    } dates[] = {{ReceiptHistoryModel::Today, "today"},
                 {ReceiptHistoryModel::ThisMonth, "this month"},
                 {ReceiptHistoryModel::All, "all"}};
    const struct
    {
        int status;
        const char *name;
        const char *where;
    } states[] = {{ReceiptHistoryModel::AnyStatus, "all states", ""},
                  {ReceiptHistoryModel::ValidOnly, "valid", "coalesce(Status, '') <> ?"},
                  {ReceiptHistoryModel::VoidOnly, "void", "Status = ?"}};
    // One figure over the limit skips the rest of the nine first-screen figures.
    GiveUp screens;
    for (const auto &d : dates) {
        for (const auto &s : states) {
            const QString figure =
                u"history first screen, %1, %2"_s.arg(QString::fromLatin1(d.name), QString::fromLatin1(s.name));
            if (screens.skipped(figure, pageText, {100}))
                continue;
            page->cbbListFilter->setCurrentIndex(d.filter);
            page->cbbStatusFilter->setCurrentIndex(s.status);
            int rows = 0;
            // Timed from the reload to the reading of the visible rows, the wait a user has after
            // changing a filter.
            const double ms = timed([&] {
                rows = page->LoadHistory();
                screen();
            });
            QList<QByteArray> conditions;
            QList<QByteArray> values;
            // The model's own date range for the filter. It is empty for All, which then gets no
            // date condition.
            const auto [from, to] = ReceiptHistoryModel::dateRange(d.filter, today);
            if (!from.isEmpty()) {
                conditions << "ReceiptDate between ? and ?";
                values << from.toUtf8() << to.toUtf8();
            }
            // Valid and void each add one Status condition and one voidText value; all states adds
            // none.
            if (*s.where) {
                conditions << s.where;
                values << voidText;
            }
            const QByteArray where = conditions.isEmpty() ? QByteArray() : " where " + conditions.join(" and ");
            // The first screen is the newest receipts, so the reference reads the first page by
            // receipt number descending.
            const double refMs = timed([&] { referencePage(where, values, "ReceiptNO desc", 0); });
            report(figure + u" (%1 rows)"_s.arg(rows), ms, refMs, pageText, {100});
            // Recorded after reporting, so the figure that crossed the limit is still printed
            // normally.
            screens.took(figure, ms);
        }
    }
    // The count of the whole list of each state, as a reload reads it: the receipts' tally.
    for (const auto &s : states) {
        const QString figure = u"history count of the receipts, %1"_s.arg(QString::fromLatin1(s.name));
        // A separate model whose marks are never started, so only the count is timed.
        ReceiptHistoryModel counted;
        counted.setStatusFilter(s.status);
        counted.setMarksFrom(std::numeric_limits<int>::max());  // the count alone
        int rows = 0;
        const double ms = timed([&] { rows = counted.reload(); });
        // The tally table holds the counts the triggers keep, so the reference only sums it.
        const double refMs = timed(
            [&] { ref.read("select sum(Receipts), sum(Voids), sum(Inserts), sum(Changes) from tb_ReceiptTally"); });
        report(figure + u" (%1)"_s.arg(rows), ms, refMs, u"the tally row read raw"_s, {100});
    }

    // Painting is switched on only for this untimed note and switched off again before the sort
    // figures.
    view->setUpdatesEnabled(true);
    note(u"painting one screen of the history (not in the figures): %1 ms"_s.arg(
        medianOf(3, [&] { (void)page->grab(); }), 0, 'f', 2));
    view->setUpdatesEnabled(false);

    // Every sortable column in both directions, then a jump to the last screen and to the middle,
    // on the whole list of every state.
    page->cbbListFilter->setCurrentIndex(ReceiptHistoryModel::All);
    // Every sort starts from the whole list of every state. The void and valid lists are loaded
    // per jump below.
    page->cbbStatusFilter->setCurrentIndex(ReceiptHistoryModel::AnyStatus);
    const int rows = page->LoadHistory();
    screen();
    const QStringList headings = ReceiptHistoryModel::headers();
    // Across all columns, three figures over the limit give up every sort left. Each column also
    // gives up its own figures after one.
    GiveUp sorts{3};
    for (int column = 0; column < ReceiptHistoryModel::ColumnCount; ++column) {
        GiveUp thisColumn;
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            const QString name = u"history sorted by %1 %2"_s.arg(
                headings.at(column), order == Qt::AscendingOrder ? u"ascending"_s : u"descending"_s);
            // Once the all-column group has its three strikes, it decides every remaining figure.
            // Until then the column's own group does.
            GiveUp &given = sorts.slow >= sorts.strikes ? sorts : thisColumn;
            if (given.skipped(name + u", first screen"_s, pageText, {100})) {
                given.skipped(name + u", jump to the last screen"_s, pageText, {100});
                given.skipped(name + u", jump to the middle"_s, pageText, {100});
                continue;
            }
            // The order the program defines for this column, used by the offset references.
            const QByteArray by = historyOrder(column, order);
            // Sorting through the view, as a header click does, and reading the new first screen.
            const double sortMs = timed([&] {
                view->sortByColumn(column, order);
                screen();
            });
            const double sortRef = timed([&] { referencePage({}, {}, by, 0); });
            report(name + u", first screen (%1 rows)"_s.arg(rows), sortMs, sortRef, pageText, {100});
            sorts.took(name + u", first screen"_s, sortMs);
            thisColumn.took(name + u", first screen"_s, sortMs);

            // the position marks of the new order, learned off the UI thread
            const double learnMs = waitForMarks(page->model);
            note(learnMs < 0
                     ? u"%1: no position marks (pages read by offset)"_s.arg(name)
                     : u"%1: position marks learned off the UI thread in %2 ms"_s.arg(name).arg(learnMs, 0, 'f', 1));

            // the jumps, on the whole list of every state
            for (const auto &s : states) {
                const QString prefix =
                    s.status == ReceiptHistoryModel::AnyStatus ? name : name + u", "_s + QString::fromLatin1(s.name);
                const QByteArray where = *s.where ? QByteArray(" where ") + s.where : QByteArray();
                const QList<QByteArray> values = *s.where ? QList<QByteArray>{voidText} : QList<QByteArray>{};
                // Valid and void reload with their status filter, because jumps are measured on
                // each state's whole list.
                if (s.status != ReceiptHistoryModel::AnyStatus) {
                    page->cbbStatusFilter->setCurrentIndex(s.status);
                    page->LoadHistory();
                    screen();
                }
                int top = 0;
                // Measured once, not through timed: after the first scroll the view already sits
                // at the bottom, and a repeat would measure nothing.
                const double lastMs = elapsedMs([&] {
                    view->scrollToBottom();
                    top = screen();
                });
                // the void receipts, few, are read by offset
                const bool marked = page->model->marksInUse() && s.status != ReceiptHistoryModel::VoidOnly;
                std::function<void()> seek =
                    marked ? markedPage(column, order, where, values, rows, model->rowCount(), top) : nullptr;
                // With marks, the keyset closure is the reference; otherwise it is the page at the
                // same top row by LIMIT/OFFSET.
                const double lastRef = timed([&] { seek ? seek() : referencePage(where, values, by, top); });
                report(prefix + u", jump to the last screen (row %1)"_s.arg(top + 1), lastMs, lastRef,
                       seek ? markedText : pageText, {100});
                sorts.took(name + u", jump to the last screen"_s, lastMs);
                thisColumn.took(name + u", jump to the last screen"_s, lastMs);

                const double middleMs = elapsedMs([&] {
                    // Half the scroll range, which lands near the middle row of the list.
                    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
                    top = screen();
                });
                seek = marked ? markedPage(column, order, where, values, rows, model->rowCount(), top) : nullptr;
                const double middleRef = timed([&] { seek ? seek() : referencePage(where, values, by, top); });
                report(prefix + u", jump to the middle (row %1)"_s.arg(top + 1), middleMs, middleRef,
                       seek ? markedText : pageText, {100});
                sorts.took(name + u", jump to the middle"_s, middleMs);
                thisColumn.took(name + u", jump to the middle"_s, middleMs);
                // Back to the top, so the next state's jump to the end starts from the same place.
                view->scrollToTop();
            }
            // Restores the all-states list for the next sort direction.
            page->cbbStatusFilter->setCurrentIndex(ReceiptHistoryModel::AnyStatus);
            page->LoadHistory();
        }
    }
    // Removes the sort indicator so the header shows no sorted column after the figures.
    view->horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
}

// ---- Statistics ----

struct Condition
{
    // A named condition that adds itself to a Conditions object. A date condition and another
    // condition are applied together for each figure.
    QString name;
    std::function<void(StatConditions::Conditions &)> set;
};

QList<Condition> dateConditions(const QDate &today)
{
    // Each date condition sets both ends of the range. This month runs from the 1st to the month's
    // last day (the 30th in a 30-day month), and all dates turns date filtering off.
    return {{u"today"_s,
             [today](StatConditions::Conditions &c) {
                 c.byDate = true;
                 c.from = c.to = today;
             }},
            {u"this month"_s,
             [today](StatConditions::Conditions &c) {
                 c.byDate = true;
                 c.from = QDate(today.year(), today.month(), 1);
                 c.to = QDate(today.year(), today.month(), today.daysInMonth());
             }},
            {u"this year"_s,
             [today](StatConditions::Conditions &c) {
                 c.byDate = true;
                 c.from = QDate(today.year(), 1, 1);
                 c.to = QDate(today.year(), 12, 31);
             }},
            {u"all dates"_s, [](StatConditions::Conditions &c) { c.byDate = false; }}};
}

QList<Condition> otherConditions(const BenchData::Sizes &sizes, const QDate &today)
{
    // The modulo keeps the index inside small student counts: with 5,000 students it is 42, and
    // with 30 students it is 12.
    const QString student = QString::fromStdString(BenchData::student(42 % sizes.students).name);
    const QString course = QString::fromStdString(BenchData::course(3).major);
    // The prefix plus today's yyMM matches every receipt number of this month, as the numbers
    // carry their date.
    const QString number = QString::fromLatin1(BenchData::Prefix) + today.toString(u"yyMM"_s);
    return {{u"no other condition"_s, [](StatConditions::Conditions &) {}},
            {u"payment method %1"_s.arg(QString::fromUtf8(BenchData::SomePayType)),
             [](StatConditions::Conditions &c) { c.payType = QString::fromUtf8(BenchData::SomePayType); }},
            {u"student %1"_s.arg(student), [student](StatConditions::Conditions &c) { c.student = student; }},
            {u"course %1"_s.arg(course), [course](StatConditions::Conditions &c) { c.course = course; }},
            {u"cashier %1"_s.arg(QString::fromUtf8(BenchData::SomeCashier)),
             [](StatConditions::Conditions &c) { c.cashier = QString::fromUtf8(BenchData::SomeCashier); }},
            {u"accountant %1"_s.arg(QString::fromUtf8(BenchData::SomeAccountant)),
             [](StatConditions::Conditions &c) { c.accountant = QString::fromUtf8(BenchData::SomeAccountant); }},
            {u"recheck %1"_s.arg(QString::fromUtf8(BenchData::SomeRecheck)),
             [](StatConditions::Conditions &c) { c.recheck = QString::fromUtf8(BenchData::SomeRecheck); }},
            {u"receipt number containing %1"_s.arg(number),
             [number](StatConditions::Conditions &c) { c.receiptNO = number; }}};
}

// Reads what a window shows first: the first rows of the grid.
void firstScreen(const QAbstractItemModel &model)
{
    // At most 30 rows, every column, through the default display role.
    for (int r = 0; r < std::min(30, model.rowCount()); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            (void)model.data(model.index(r, c));
}

// The months of a date condition the per-month summary holds whole, and the days it cuts (as
// the sales statistics split a range).
struct MonthSplit
{
    QDate firstWhole, afterWhole;
};
// From the 15th of one month to the 10th of the month after next: firstWhole is the 1st of the
// next month and afterWhole the 1st of the last month, so one whole month lies between. A range
// starting on a 1st keeps its start, and one ending on a month's last day ends at the next day.
MonthSplit splitMonths(const StatConditions::Conditions &c)
{
    return {c.from.day() == 1 ? c.from : QDate(c.from.year(), c.from.month(), 1).addMonths(1),
            c.to.day() == c.to.daysInMonth() ? c.to.addDays(1) : QDate(c.to.year(), c.to.month(), 1)};
}

void statisticsFigures(Reference &ref, const BenchData::Sizes &sizes, const QDate &today)
{
    // The condition that leaves out void receipts, with the receipt table aliased as m.
    const QByteArray notVoid = StatConditions::NotVoid(u"m"_s).toUtf8();
    const QByteArray pageColumns = "m.ReceiptNO, m.ReceiptDate, m.PayType, m.Accountant, m.Recheck, m.Cashier, "
                                   "m.Total, m.Remark";
    const QByteArray listOrder = " order by m.ReceiptDate asc, m.ReceiptNO asc";
    const QByteArray page = " limit " + QByteArray::number(RowIdPages::PageSize);
    // Groups on Nulls as well, which the per-month summary holds. It orders by the fifth column,
    // the sales sum, descending, then by the first three columns.
    const QByteArray saleGroups = " group by Major, ProductUnit, abs(Price), Nulls order by 5 desc, 1, 2, 3";
    const QList<Condition> dates = dateConditions(today);
    const QList<Condition> others = otherConditions(sizes, today);

    // Two kinds of statistics, eight other conditions and four date conditions: 64 figures.
    for (const bool sales : {false, true}) {
        for (const Condition &other : others) {
            for (const Condition &date : dates) {
                StatConditions::Conditions c;
                date.set(c);
                other.set(c);
                // the summaries answer nothing but a date range
                const bool summarised = StatConditions::DateOnly(c) && StatConditions::SummariesAnswer(c);
                const QString figure =
                    (sales ? u"销量统计 (sales statistics), "_s : u"收据统计 (receipt statistics), "_s) + date.name
                    + u", "_s + other.name;
                double ms = 0, refMs = 0;
                int rows = 0;
                QString what;
                if (!sales) {
                    StatReceiptModel model;
                    ms = timed([&] {
                        rows = model.run(c);
                        (void)model.chartData();
                        firstScreen(model);
                    });
                    if (StatConditions::SummariesAnswer(c)) {
                        // the per-day summary (count, sum, chart) and the first page from the date index, or
                        // with a list condition from that list's (value, date) index
                        QByteArray days =
                            "select Day, sum(Receipts), sum(Total) from tb_StatReceiptDay where Receipts > 0";
                        QByteArray where = " where " + notVoid;
                        QList<QByteArray> dayValues, values;
                        if (c.byDate) {
                            // Only the rows with Odd = 0 are summed for a date range.
                            days += " and Odd = 0 and Day between ? and ?";
                            dayValues << c.from.toString(u"yyyy-MM-dd"_s).toUtf8()
                                      << c.to.toString(u"yyyy-MM-dd"_s).toUtf8();
                            // Turns the dates into the text bounds that ReceiptDate is compared
                            // with.
                            const auto [from, to] = StatConditions::DateRange(c.from, c.to);
                            where = " where m.ReceiptDate between ? and ? and " + notVoid;
                            values << from.toUtf8() << to.toUtf8();
                        }
                        // The list conditions (payment method, cashier and the like) apply both to
                        // the day summary and to the page.
                        if (const StatConditions::Filter lists = StatConditions::ListFilter(c);
                            !lists.where.isEmpty()) {
                            days += " and " + lists.where.toUtf8();
                            dayValues << utf8(lists.values);
                            where += " and " + StatConditions::ListFilter(c, u"m"_s).where.toUtf8();
                            values << utf8(lists.values);
                        }
                        refMs = timed([&] {
                            ref.read(days + " group by Day order by Day", dayValues);
                            ref.read("select " + pageColumns + " from tb_ReceiptMain m" + where + listOrder + page,
                                     values);
                        });
                        what =
                            u"per-day summary read plus the first page through the date index, or the list's (value, date) index"_s;
                    } else {
                        // No summary answers these conditions, so every matching receipt is read
                        // once, followed by the first page.
                        const StatConditions::Filter filter = StatConditions::ReceiptFilter(c, u"m"_s);
                        const QList<QByteArray> values = utf8(filter.values);
                        const QByteArray where = filter.where.toUtf8();
                        refMs = timed([&] {
                            ref.read("select m.rowid, substr(m.ReceiptDate, 1, 10), m.Total from tb_ReceiptMain m"
                                         + where + listOrder,
                                     values);
                            ref.read("select " + pageColumns + " from tb_ReceiptMain m" + where + listOrder + page,
                                     values);
                        });
                        what = u"the matching receipts read once in list order, plus the first page"_s;
                    }
                    if (!StatConditions::SummariesAnswer(c))
                        what += u"; the window runs this off the UI thread, with progress and cancel"_s;
                    // Goal: under 300 ms, and at most 1.5 times the reference.
                    report(figure + u" (%1 receipts), first screen and chart"_s.arg(rows), ms, refMs, what, {300});
                } else {
                    StatSaleModel model;
                    ms = timed([&] {
                        rows = model.run(c);
                        (void)model.chartData();
                        firstScreen(model);
                    });
                    if (summarised) {
                        // Whole months come from the month summary. The cut days' lines are added
                        // by union all with 0 for Nulls, and everything is then grouped again.
                        QByteArray sql =
                            "select Major, ProductUnit, abs(Price), sum(Num), sum(SubTotal) from (select Major, "
                            "ProductUnit, Price, Nulls, Num, SubTotal from tb_StatSaleMonth where Lines > 0";
                        QList<QByteArray> values;
                        const QByteArray days = " union all select d.Major, d.ProductUnit, d.Price, 0, d.Num, "
                                                "d.SubTotal from tb_ReceiptMain "
                                                "m join tb_ReceiptDetail d on d.ReceiptNO = m.ReceiptNO where "
                                                "m.ReceiptDate between ? and ? "
                                                "and "
                                                + notVoid;
                        // Each cut range appends one union branch and two date values, in the
                        // order of its placeholders.
                        auto cut = [&](const QDate &a, const QDate &b) {
                            const auto [from, to] = StatConditions::DateRange(a, b);
                            sql += days;
                            values << from.toUtf8() << to.toUtf8();
                        };
                        if (c.byDate) {
                            const MonthSplit m = splitMonths(c);
                            // At least one whole month: the summary is limited to those months,
                            // and the days before and after them are read from the lines.
                            if (m.firstWhole < m.afterWhole) {
                                sql += " and Month between ? and ?";
                                // The last whole month is the month of the day before afterWhole.
                                values << m.firstWhole.toString(u"yyyy-MM"_s).toUtf8()
                                       << m.afterWhole.addDays(-1).toString(u"yyyy-MM"_s).toUtf8();
                                if (c.from < m.firstWhole)
                                    cut(c.from, m.firstWhole.addDays(-1));
                                if (m.afterWhole <= c.to)
                                    cut(m.afterWhole, c.to);
                            } else {
                                // With no whole month (today, or part of a single month), the
                                // summary branch is emptied and the whole range is read from the
                                // lines.
                                sql += " and 0 = 1";
                                cut(c.from, c.to);
                            }
                        }
                        sql += ")" + saleGroups;
                        refMs = timed([&] { ref.read(sql, values); });
                        what = u"per-month summary read (and the lines of the days a month is cut at), grouped"_s;
                    } else {
                        // Conditions no summary can answer join every matching receipt with its
                        // lines and group them.
                        const StatConditions::Filter filter = StatConditions::ReceiptFilter(c, u"m"_s, u"d"_s);
                        const QList<QByteArray> values = utf8(filter.values);
                        const QByteArray sql =
                            "select d.Major, d.ProductUnit, abs(d.Price), sum(d.Num), sum(d.SubTotal) "
                            "from tb_ReceiptMain m join tb_ReceiptDetail d on d.ReceiptNO = m.ReceiptNO"
                            + filter.where.toUtf8()
                            + " group by d.Major, d.ProductUnit, abs(d.Price) order by 5 desc, 1, 2, 3";
                        refMs = timed([&] { ref.read(sql, values); });
                        what = u"the join of the matching receipts with their lines, grouped"_s;
                    }
                    if (!StatSaleModel::answeredBySummary(c))
                        what += u"; the window runs this off the UI thread, with progress and cancel"_s;
                    report(figure + u" (%1 rows), first screen and chart"_s.arg(rows), ms, refMs, what, {300});
                }
            }
        }
    }
}

// ---- The course popup ----

void popupFigures(Reference &ref, int courses)
{
    // Chinese of one to four characters, code prefixes, a code's middle, misses of every length
    const QStringList keystrokes = {u"钢"_s,    u"钢琴"_s, u"钢琴高"_s, u"钢琴高级"_s, u"K"_s,       u"K09"_s,
                                    u"K0999"_s, u"0999"_s, u"无"_s,     u"无此"_s,     u"无此课程"_s};
    // The popup's first page, used both by the program's Find and by the reference LIMIT.
    const int pageSize = 20;  // the popup's first page
    // Matches text anywhere in the code or major. An exact code comes first, then code prefixes,
    // then the rest, each ordered case-blind by code and then by ID.
    const QByteArray sql =
        "select Code, Major, Teacher, Classtime, Classroom, ProductUnit, Price, Remark from tb_Product "
        "where Code like ? escape '\\' or Major like ? escape '\\' order by case when Code = ? then "
        "0 when Code like ? escape '\\' then 1 else 2 end, "
        + ADOHelper::caseBlindOrder(u"Code"_s).toUtf8() + ", ID limit " + QByteArray::number(pageSize);
    for (const QString &text : keystrokes) {
        int found = 0;
        const double ms = timed([&] { found = int(CourseSearch::Find(text, pageSize).size()); });
        // likeLiteral escapes the text for LIKE with a backslash escape, matching the escape
        // clause in the query.
        const QByteArray literal = ADOHelper::likeLiteral(text).toUtf8();
        const QByteArray contains = '%' + literal + '%';
        // Values in placeholder order: contains, contains, the exact text, and the escaped prefix
        // followed by %.
        const double refMs = timed([&] { ref.read(sql, {contains, contains, text.toUtf8(), literal + '%'}); });
        report(u"course popup, keystroke \"%1\" (%2 of %3 courses shown)"_s.arg(text).arg(found).arg(courses), ms,
               refMs, u"the same LIKE search for its first page"_s, {30});
    }
}

// ---- 校验 and 日结 ----

void auditFigure(Reference &ref)
{
    AuditTrail::CheckResult result;
    const double ms = timed([&] { result = AuditTrail::Check(); });
    qint64 broken = 0;
    // Walks the trail in ID order, recomputing each hash and checking that it chains to the
    // previous one. It then reads every receipt with its lines, the other half of what the
    // program's check does.
    const double refMs = timed([&] {
        QString previous;
        ref.read("select ID, Time, UserName, Action, ReceiptNO, Detail, PrevHash, Hash from tb_AuditLog order by ID",
                 {}, [&](const RawRow &r) {
                     AuditTrail::Row row{r.values[0].toLongLong(),       QString::fromUtf8(r.values[1]),
                                         QString::fromUtf8(r.values[2]), QString::fromUtf8(r.values[3]),
                                         QString::fromUtf8(r.values[4]), QString::fromUtf8(r.values[5]),
                                         QString::fromUtf8(r.values[6]), QString::fromUtf8(r.values[7])};
                     // The first row must have an empty prevHash. After that, each prevHash must
                     // equal the hash of the row before.
                     if (AuditTrail::RowHash(row) != row.hash || row.prevHash != previous)
                         ++broken;
                     previous = row.hash;
                 });
        // every receipt with its lines, as the check digests them
        ref.read("select m.*, d.* from tb_ReceiptMain m left join tb_ReceiptDetail d on d.ReceiptNO = m.ReceiptNO "
                 "order by m.ReceiptNO, d.\"index\", d.ID",
                 {}, [](const RawRow &) {});
    });
    // the full check: hashes, signatures, checkpoints, and every receipt digested and compared
    report(u"校验 (audit trail and receipts check), %1 rows, %2 receipts, %3"_s.arg(result.rows)
               .arg(result.receipts)
               .arg(result.whole() ? u"whole"_s : u"not whole: %1"_s.arg(result.why.section(u'\n', 0, 0))),
           ms, refMs, u"every row read in ID order and its hash computed, every receipt read with its lines"_s, {});
    // Reported apart from the figure, so a broken chain in the generated data is visible without
    // failing the timing.
    if (broken > 0)
        note(u"the reference found %1 rows that do not chain"_s.arg(broken));
}

void dayCloseFigure(Reference &ref, const QDate &today)
{
    DayClose::Figures f;
    const double ms = timed([&] {
        f = DayClose::Compute(today);
        (void)DayClose::SummaryLines(f);
        (void)DayClose::ListedReceipts(f);
    });
    // The day's text form, used as given for the close lookup and with 00:00:00 and 23:59:59
    // appended for the receipt range.
    const QByteArray day = DayClose::DayText(today).toUtf8();
    const QByteArray columns = "m.ReceiptNO, m.ReceiptDate, m.StudentName, m.PayType, m.Cashier, m.Operator, "
                               "m.CreatedTime, m.Total, m.Status, m.OriginalNO, m.VoidReason, m.RefundReason, "
                               "m.VoidUser, m.VoidTime";
    const double refMs = timed([&] {
        ref.read("select Operator, ClosedBy, ClosedTime, Receipts, Total from tb_DayClose where Day = ? order by "
                 "ClosedTime, ID",
                 {day});
        // Every receipt dated today, within the whole day's time range.
        ref.read("select " + columns + " from tb_ReceiptMain m where m.ReceiptDate between ? and ?",
                 {day + " 00:00:00", day + " 23:59:59"});
        QByteArray since;
        // The time of the newest close on any day. With no closes at all it stays empty and the
        // third query is not run.
        ref.read("select max(ClosedTime) from tb_DayClose", {}, [&](const RawRow &r) { since = r.values[0]; });
        // Saves and refunds created since that close, and voids since it, of receipts dated on
        // other days than today.
        if (!since.isEmpty())
            ref.read("select " + columns
                         + " from tb_AuditLog a join tb_ReceiptMain m on m.ReceiptNO = a.ReceiptNO where a.Time >= ? "
                           "and (a.Action in (?, ?) and m.CreatedTime >= ? or a.Action = ?) and (m.ReceiptDate < ? or "
                           "m.ReceiptDate > ?)",
                     {since, AuditTrail::ActionSave().toUtf8(), AuditTrail::ActionRefund().toUtf8(), since,
                      AuditTrail::ActionVoid().toUtf8(), day + " 00:00:00", day + " 23:59:59"});
    });
    report(u"日结 (daily close) of today, %1 receipts, %2 void, %3 refunds"_s.arg(f.receipts())
               .arg(f.voids.size())
               .arg(f.refunds.size()),
           ms, refMs, u"the day's closes, its receipts through the date index, the saves since the last close"_s, {});
}

// A school's student list brought in from a spreadsheet: the file read, every row judged against the
// register, the new ones written in one transaction. The reference splits the same file into
// fields, reads the register's number and name pairs of the file's numbers and inserts the same
// rows in one transaction; it does not judge the rows (amounts, storable texts), so the goal is
// the time a school waits (seconds), not a ratio.
void importFigure(Reference &ref, const QString &folder)
{
    // Both sides import this many rows.
    constexpr int Count = 10000;
    auto csvOf = [](const char *numberPrefix) {
        // The first line holds the import's own captions for students, so ReadTable can match the
        // columns.
        QByteArray csv = MasterDataImport::FieldCaptions(MasterDataImport::Kind::Students).join(u',').toUtf8() + '\n';
        for (int i = 0; i < Count; ++i) {
            const BenchData::Student s = BenchData::student(i);
            QStringList fields;
            for (int f = 0; f < GlobalHelper::StudentFieldCount; ++f)
                fields << QString();
            // The program's file uses IMP numbers and the reference uses REF numbers, so neither
            // finds the other's rows registered and each writes all 10,000.
            fields[0] = QString::fromLatin1(numberPrefix) + QString::number(i);
            fields[1] = u"新生"_s + QString::fromStdString(s.name);
            fields[2] = QString::fromStdString(s.phone);
            // The last student field gets the same amount on every row.
            fields[GlobalHelper::StudentFieldCount - 1] = u"1200.00"_s;
            csv += fields.join(u',').toUtf8() + '\n';
        }
        return csv;
    };
    // each side runs once: a second run would find every row registered
    const QString path = folder + u"/students.csv"_s;
    // When the file cannot be written, no import figure is reported at all.
    if (QFile file(path); !file.open(QIODevice::WriteOnly) || file.write(csvOf("IMP")) < 0) {
        std::printf("  cannot write %s\n", qUtf8Printable(path));
        return;
    }
    int written = 0;
    QString error;
    const double ms = elapsedMs([&] {
        // The program's path, in order: read the file, judge the rows against the register, then
        // write the plan. The path is passed on to Apply along with the plan.
        const Checked<MasterDataImport::Table> table = MasterDataImport::ReadTable(path);
        if (!table) {
            error = table.error;
            return;
        }
        const MasterDataImport::Plan plan = MasterDataImport::Prepare(MasterDataImport::Kind::Students, *table);
        const Checked<int> applied = MasterDataImport::Apply(plan, path);
        if (applied)
            written = *applied;
        else
            error = applied.error;
    });
    const QByteArray referenceCsv = csvOf("REF");
    QByteArray insert =
        "insert into tb_Student (" + GlobalHelper::StudentColumns().join(u", "_s).toUtf8() + ") values (";
    for (int f = 0; f < GlobalHelper::StudentFieldCount; ++f)
        insert += f == 0 ? "?" : ", ?";
    insert += ")";
    const double refMs = elapsedMs([&] {
        const QList<QByteArray> lines = referenceCsv.split('\n');
        QSet<QByteArray> registered;
        QList<QByteArray> numbers;
        // Runs one past the last line so the final partial batch is flushed. 10,000 numbers make
        // 25 full batches of 400.
        for (qsizetype i = 1; i <= lines.size(); ++i) {
            if (i < lines.size() && !lines.at(i).isEmpty())
                numbers << lines.at(i).left(lines.at(i).indexOf(','));
            if (numbers.size() == 400 || (i == lines.size() && !numbers.isEmpty())) {
                QByteArray marks = "?";
                for (qsizetype n = 1; n < numbers.size(); ++n)
                    marks += ", ?";
                ref.read("select StudentNO, StudentName from tb_Student where StudentNO in (" + marks + ")", numbers,
                         [&](const RawRow &r) { registered.insert(r.values[0] + '\x1f' + r.values[1]); });
                numbers.clear();
            }
        }
        // begin and commit go through read. Both references accept a statement that returns no
        // rows.
        ref.read("begin");
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (lines.at(i).isEmpty())
                continue;
            QList<QByteArray> values = lines.at(i).split(',');
            // The same number and name already registered are skipped, as a reimport would skip
            // them.
            if (registered.contains(values.at(0) + '\x1f' + values.at(1)))
                continue;
            for (QByteArray &v : values)
                if (v.isEmpty())
                    v = QByteArray("");  // empty text, not null, as the program stores it
            ref.read(insert, values);
        }
        ref.read("commit");
    });
    // Goal: under 10 s, with no ratio bound, since the reference does not judge the rows.
    report(
        u"import of %1 students from a CSV file (MasterDataImport ReadTable, Prepare, Apply), %2 written%3"_s.arg(Count)
            .arg(written)
            .arg(error.isEmpty() ? QString() : u", failed: "_s + error),
        ms, refMs,
        u"the same file split, the register's pairs of its numbers read 400 at a time, the same rows inserted in one "
        u"transaction; no row judged"_s,
        {10000, 0});
}

// The backup a desk makes when it closes (and 备份 in the backup window), run on a thread of its own
// with progress and cancel: on SQLite the online backup of the whole file, on a server pg_dump -Fc.
// The reference makes the same copy directly: sqlite3_backup in one step into a new file, or
// pg_dump -Fc of the same database into a file.
void backupFigure(bool server, const QString &folder, const QByteArray &conninfo)
{
    // The program writes into its own backups folder, and the reference writes a separate file
    // removed afterwards.
    const QString programFolder = folder + u"/backups"_s;
    const QString referenceFile = folder + u"/reference.backup"_s;
    const QDateTime when = QDateTime::currentDateTime();
    QString stored;
    double ms = 0, refMs = 0;
    QString what;
    if (!server) {
        DatabaseBackup::Progress progress;
        ms = elapsedMs([&] {
            const DatabaseBackup::Outcome o = DatabaseBackup::Backup(programFolder, when, &progress);
            // Shifting by 20 gives whole megabytes rounded down: 157,286,400 bytes shows as 150
            // MB.
            stored = o.ok ? u"%1 MB"_s.arg(QFileInfo(o.file).size() >> 20) : u"failed: "_s + o.error;
        });
        refMs = elapsedMs([&] {
            sqlite3 *from = nullptr, *to = nullptr;
            // The reference opens its own read-only connection to the program's file and copies
            // every page in a single backup step (-1).
            sqlite3_open_v2(QFile::encodeName(AppPaths::databaseFile()).constData(), &from, SQLITE_OPEN_READONLY,
                            nullptr);
            sqlite3_open_v2(QFile::encodeName(referenceFile).constData(), &to,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            if (sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main")) {
                sqlite3_backup_step(b, -1);
                sqlite3_backup_finish(b);
            }
            sqlite3_close(to);
            sqlite3_close(from);
        });
        what = u"sqlite3_backup of the same file in one step into a new file"_s;
    } else {
        ms = elapsedMs([&] {
            const ServerBackup::Outcome o = ServerBackup::Dump(programFolder, when);
            stored = o.ok ? u"%1 MB"_s.arg(QFileInfo(o.file).size() >> 20) : u"failed: "_s + o.error;
        });
        refMs = elapsedMs([&] {
            QProcess dump;
            // pg_dump receives the whole conninfo string as its database argument.
            dump.start(ServerBackup::ClientProgram(u"pg_dump"_s),
                       {u"-Fc"_s, u"-f"_s, referenceFile, u"-d"_s, QString::fromUtf8(conninfo)});
            dump.waitForFinished(-1);
        });
        what = u"pg_dump -Fc of the same database into a file"_s;
    }
    // Only the reference copy is removed; the program's backup stays in the temporary folder.
    QFile::remove(referenceFile);
    // Goal: at most 1.5 times the reference, with no time bound.
    report(u"backup of the whole database (%1), %2; the window runs this off the UI thread, with progress and cancel"_s
               .arg(server ? u"ServerBackup::Dump"_s : u"DatabaseBackup::Backup"_s, stored),
           ms, refMs, what, {0, 1.5});
}

// ---- One run ----

QString counterTextOf(qint64 counter)
{
    // Zero-pads the counter to CounterWidth digits, so 100,001 becomes "0100001".
    return u"%1"_s.arg(counter, BenchData::CounterWidth, 10, QLatin1Char('0'));
}

void measure(const BenchData::Sizes &sizes, bool server)
{
    QTemporaryDir dir;
    // Any non-empty QINGHE_BENCH_KEEP keeps the folder after the run.
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("QINGHE_BENCH_KEEP"));  // keep the data to inspect it
    // The data folder must be set before ensure and before any connection opens, so the program's
    // file is created inside the temporary folder.
    AppPaths::setDataDir(dir.filePath(u"Data"_s));
    QString error;
    if (!DataFolder::ensure(AppPaths::dataDir(), &error)) {
        std::printf("cannot create the Data folder: %s\n", qUtf8Printable(error));
        ++missedCount;
        return;
    }
    // 校验 and the daily close are an administrator's
    CurrentUserName = u"admin"_s;
    // The administrator's identity, set as globals the program's code reads.
    CurrentRealName = Schema::seededAdminName();
    CurrentPower = RoleAdministrator();

#ifdef QINGHE_BENCH_LIBPQ
    Cluster cluster;
    PGconn *conn = nullptr;
    // Declared after the cluster, so it runs first when measure returns: both connections are
    // closed before the cluster's destructor stops the server.
    auto finishConnection = qScopeGuard([&] {
        ADOHelper::closeDatabase();
        if (conn)
            PQfinish(conn);
    });
    if (server) {
        // Timed so the note below can report how long the server took to start.
        const double startMs = elapsedMs([&] {
            if (!cluster.start(&error))
                std::printf("cannot start the server: %s\n", qUtf8Printable(error));
        });
        // The error text is filled only when the start failed.
        if (!error.isEmpty()) {
            ++missedCount;
            return;
        }
        // Written to the program's settings so its own connection goes to the private cluster.
        Settings::DatabaseKind.write(u"postgresql"_s);
        Settings::ServerHost.write(cluster.host);
        Settings::ServerPort.write(cluster.port.toInt());
        Settings::ServerDatabase.write(cluster.database);
        Settings::ServerUserID.write(cluster.user);
        ServerLogin::StorePassword(cluster.password);
        ADOHelper::closeDatabase();
        // the program makes its tables on the empty database, as on a school's first start
        if (!ADOHelper::TryConnect(10, ADOHelper::access()) || !ADOHelper::isServer()) {
            std::printf("the program cannot open the server: %s\n", qUtf8Printable(ADOHelper::connectionError()));
            ++missedCount;
            return;
        }
        // A second connection of its own for the references and the libpq save, next to the
        // program's Qt connection.
        conn = PQconnectdb(cluster.conninfo().constData());
        if (PQstatus(conn) != CONNECTION_OK) {
            std::printf("cannot reach the server: %s\n", PQerrorMessage(conn));
            ++missedCount;
            return;
        }
        note(u"server started in %1 s: PostgreSQL on 127.0.0.1:%2, fsync on"_s.arg(startMs / 1000, 0, 'f', 1)
                 .arg(cluster.port));
    }
#else
    if (server) {
        std::printf("this benchmark was built without libpq (libpq-dev)\n");
        ++missedCount;
        return;
    }
#endif

    const QDate today = QDate::currentDate();
    BenchData::Facts facts;
    // The sink is created and destroyed inside the timed lambda, so whatever it does when it goes
    // is part of the building time.
    const double fillMs = elapsedMs([&] {
#ifdef QINGHE_BENCH_LIBPQ
        std::unique_ptr<BenchData::Sink> sink = server ? BenchData::serverSink(cluster.conninfo(), dir.path())
                                                       : BenchData::sqliteSink(AppPaths::databaseFile());
#else
        std::unique_ptr<BenchData::Sink> sink = BenchData::sqliteSink(AppPaths::databaseFile());
#endif
        if (!BenchData::fill(*sink, sizes, today, &facts))
            std::printf("filling failed: %s\n", qUtf8Printable(sink->error));
    });
    std::printf("== %s, %s shape: %lld receipts from %s to %s, %lld lines (at most %d per receipt), %lld refunds, %lld "
                "void, %d students, %d courses, %lld audit rows, %lld daily closes; built in %.1f s\n",
                server ? "postgresql" : "sqlite", BenchData::shapeName(sizes.shape), facts.receipts,
                qUtf8Printable(facts.firstDay.toString(Qt::ISODate)), qUtf8Printable(today.toString(Qt::ISODate)),
                facts.lines, facts.maxLines, facts.refunds, facts.voids, sizes.students, sizes.courses, facts.auditRows,
                facts.closes, fillMs / 1000);
    std::fflush(stdout);
    // Any non-empty value stops after the build line has been printed.
    if (!qEnvironmentVariableIsEmpty("QINGHE_BENCH_BUILD_ONLY"))
        return;  // timing the building of the data alone

    // Receipt numbering settings: the fixed prefix and a begin number one past the generated
    // receipts. With 100,000 receipts that is "0100001", so the program's first number follows the
    // generated ones.
    IniHelper::WriteIniString(u"Main"_s, u"ReceiptNOPreCustom"_s, QString::fromLatin1(BenchData::Prefix));
    IniHelper::WriteIniString(u"Main"_s, u"ReceiptNOPreDate"_s, u"-1"_s);
    IniHelper::WriteIniString(u"Main"_s, u"ReceiptNOBeginNum"_s, counterTextOf(facts.receipts + 1));
    // The statistics summaries and the receipts' tally must be rebuilt before any figure, because
    // the triggers that keep them were set aside while the rows went in.
    const double summaryMs = elapsedMs([&] {
        QSqlDatabase db = ADOHelper::database();
        if (!Schema::rebuildStatSummaries(db, &error))
            std::printf("rebuilding the statistics summaries failed: %s\n", qUtf8Printable(error));
        if (!Schema::rebuildReceiptTally(db, &error))  // the triggers were set aside while the rows went in
            std::printf("counting the receipts' tally failed: %s\n", qUtf8Printable(error));
    });
    note(u"statistics summaries rebuilt in %1 s"_s.arg(summaryMs / 1000, 0, 'f', 1));
    settleDisk();

    // On a server this Raw finds no sqlite3 handle and is not used for references.
    Raw raw;
    std::unique_ptr<Reference> ref;
#ifdef QINGHE_BENCH_LIBPQ
    if (server)
        ref = std::make_unique<ServerReference>(conn);
#endif
    if (!server) {
        if (!raw.ok()) {
            std::printf("cannot open the database: %s\n", qUtf8Printable(ADOHelper::connectionError()));
            ++missedCount;
            return;
        }
        ref = std::make_unique<SqliteReference>(raw);
    }

    // The read figures come first. The saves and the import that follow add rows and would change
    // what they read.
    historyFigures(*ref, today);
    statisticsFigures(*ref, sizes, today);
    popupFigures(*ref, sizes.courses);
    auditFigure(*ref);
    dayCloseFigure(*ref, today);

    // -- Student lookup by name --
    {
        // Spreads 50 lookups over the students. With 500,000 students, i = 1 gives index 9,973.
        QList<QString> names;
        for (int i = 0; i < 50; ++i)
            names << QString::fromStdString(BenchData::student(i * 9973 % sizes.students).name);
        int index = 0;
        // The index advances on each run, so every run looks up a different name. It is reset so
        // the reference looks up the same 50 names in the same order.
        const double ms =
            medianOf(int(names.size()), [&] { (void)GlobalHelper::FindStudentByName(names.at(index++)); });
        index = 0;
        const double refMs = medianOf(int(names.size()), [&] {
            ref->read("select * from tb_Student where StudentName = ? order by ID limit 1",
                      {names.at(index++).toUtf8()});
        });
        report(u"LoadStudentByName (GlobalHelper::FindStudentByName), %1 students"_s.arg(sizes.students), ms, refMs,
               u"the first student of that name"_s, {5});
    }

    // -- Saving a 30-line receipt --
    Receipt receipt = receiptWith30Lines(std::min(12345, sizes.students - 1));
    // Reference saves use numbers with the RAW prefix and their own counter, so they never collide
    // with the program's numbers.
    qint64 rawCounter = 1;
    std::function<bool(const QByteArray &)> referenceSave;
    std::unique_ptr<RawSave> rawSave;
    QString saveReference;
#ifdef QINGHE_BENCH_LIBPQ
    std::unique_ptr<PqSave> pqSave;
    if (server) {
        pqSave = std::make_unique<PqSave>(conn, receipt);
        referenceSave = [&](const QByteArray &number) {
            const bool ok = pqSave->save(number);
            if (!ok)
                std::printf("  libpq save failed: %s\n", pqSave->error().constData());
            return ok;
        };
        saveReference = u"libpq, same rows in one transaction, prepared statements, same server"_s;
    }
#endif
    if (!server) {
        rawSave = std::make_unique<RawSave>(raw, receipt);
        referenceSave = [&](const QByteArray &number) {
            const bool ok = rawSave->save(number);
            if (!ok)
                std::printf("  raw save failed: %s\n", sqlite3_errmsg(raw.db()));
            return ok;
        };
        saveReference = u"C API, same rows in one transaction, prepared statements, same connection and disk"_s;
    }
    // A refused save is printed but still timed.
    auto programSave = [&] {
        const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(receipt);
        if (!o)
            std::printf("  save refused: %s\n", qUtf8Printable(o.error));
    };
    auto nextRawNumber = [&] {
        return QByteArray::fromStdString(BenchData::receiptNumber(today, rawCounter++, "RAW"));
    };
    {
        std::vector<double> programTimes, rawTimes;
        settleDisk();
        // Two untimed saves on each path fill caches and prepare statements before measuring.
        for (int i = 0; i < 2; ++i) {  // warm both paths
            receipt.receiptNO = *ReceiptNOHelper::GenerateReceiptNO();
            programSave();
            referenceSave(nextRawNumber());
        }
        // Program and reference alternate, so slow periods of the disk hit both sides alike. The
        // median of 15 runs is reported for each.
        for (int i = 0; i < 15; ++i) {
            // the number is proposed before the save, as the editor proposes it when the form is cleared
            receipt.receiptNO = *ReceiptNOHelper::GenerateReceiptNO();
            programTimes.push_back(elapsedMs(programSave));
            const QByteArray number = nextRawNumber();
            rawTimes.push_back(elapsedMs([&] { referenceSave(number); }));
        }
        // Goal: at most 1.3 times the reference, with no time bound.
        report(u"save of a 30-line receipt (ReceiptStore::SaveNewReceipt)"_s, median(programTimes), median(rawTimes),
               saveReference, {0, 1.3});
    }

    // -- Saving when the next K generated numbers are taken --
    {
        constexpr int K = 1000;
        // The taken numbers begin 1,000 past the generated receipts. Resetting the counter to
        // first puts the next generated number right on the first taken one.
        const qint64 first = facts.receipts + 1000;
        bool added = false;
        if (!server) {
            // The cached statements, the reference and the Qt connection are let go before another
            // connection writes the taken receipts into the same file.
            rawSave.reset();
            ref.reset();
            ADOHelper::closeDatabase();
            const auto sink = BenchData::sqliteSink(AppPaths::databaseFile(), false);
            added = BenchData::addTakenNumbers(*sink, today, first, K);
            if (!added)
                std::printf("  adding taken numbers failed: %s\n", qUtf8Printable(sink->error));
            // A fresh Raw takes the handle of the connection ADOHelper::database() gives
            // afterwards, and the raw save is rebuilt on it.
            raw = Raw();
            rawSave = std::make_unique<RawSave>(raw, receipt);
        }
#ifdef QINGHE_BENCH_LIBPQ
        if (server) {
            const auto sink = BenchData::serverSink(cluster.conninfo(), dir.path(), false);
            added = BenchData::addTakenNumbers(*sink, today, first, K);
            if (!added)
                std::printf("  adding taken numbers failed: %s\n", qUtf8Printable(sink->error));
        }
#endif
        std::vector<double> times, refs;
        QString stored;
        for (int i = 0; i < 3; ++i) {
            // The counter goes back to first before each of the three saves, so every save starts
            // at the taken run of K numbers.
            ReceiptNOHelper::StoreCounter(QString::fromLatin1(BenchData::Prefix), counterTextOf(first));
            receipt.receiptNO = *ReceiptNOHelper::GenerateReceiptNO();
            ReceiptStore::Outcome o;
            times.push_back(elapsedMs([&] { o = ReceiptStore::SaveNewReceipt(receipt); }));
            // The number the last save got, or why it was refused, shown by the note after the
            // figure.
            stored = o ? o.receiptNO : u"refused: "_s + o.error;
            const QByteArray number = nextRawNumber();
            refs.push_back(elapsedMs([&] { referenceSave(number); }));
        }
        // Goal: under 50 ms, with no ratio bound.
        report(u"save when %1 generated numbers in a row are taken"_s.arg(K), median(times), median(refs),
               saveReference, {50, 0});
        note(u"stored as %1"_s.arg(stored));
    }

    if (!ref)  // the SQLite reference was closed with its connection to add the taken numbers
        ref = std::make_unique<SqliteReference>(raw);
    // The import and the backup run last. The backup then copies everything written before it,
    // including the imported students.
    importFigure(*ref, dir.path());
    QByteArray conninfo;
#ifdef QINGHE_BENCH_LIBPQ
    if (server)
        conninfo = cluster.conninfo();
#endif
    backupFigure(server, dir.path(), conninfo);
}

}  // namespace

int main(int argc, char **argv)
{
    // Offscreen unless the environment names a platform, so the history page lays out without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int receipts = 100000;
    BenchData::Shape shape = BenchData::Shape::Uniform;
    bool server = false;
    const QStringList args = app.arguments().mid(1);
    bool usage = false;
    // An option and its value are consumed together (the ++i in the comma expression). Anything
    // unknown asks for the usage line. A later size wins, so "1m 10k" measures 10,000.
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i).toLower();
        const QString value = i + 1 < args.size() ? args.at(i + 1).toLower() : QString();
        if (a == u"10k"_s)
            receipts = 10000;
        else if (a == u"100k"_s)
            receipts = 100000;
        else if (a == u"1m"_s)
            receipts = 1000000;
        else if (a == u"--shape"_s && (value == u"uniform"_s || value == u"school"_s))
            shape = value == u"school"_s ? BenchData::Shape::School : BenchData::Shape::Uniform, ++i;
        else if (a == u"--engine"_s && (value == u"sqlite"_s || value == u"postgresql"_s))
            server = value == u"postgresql"_s, ++i;
        else
            usage = true;
    }
    if (usage) {
        std::fprintf(stderr, "usage: qinghe-bench [100k|1m] [--shape uniform|school] [--engine sqlite|postgresql]\n");
        return 2;
    }
    // Everything, the build included, is timed for the final line.
    const double totalMs = elapsedMs([&] { measure(BenchData::sizesFor(receipts, shape), server); });
    std::printf("== %d figures, %s in %.0f s; %d missed\n", figureCount,
                missedCount == 0 ? "all goals met" : "goals missed", totalMs / 1000, missedCount);
    // Exits 0 when every goal was met and 1 when any was missed; usage errors return 2 earlier.
    return missedCount == 0 ? 0 : 1;
}
