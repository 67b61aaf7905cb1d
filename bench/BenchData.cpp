/*
 * Generates a fixed, repeatable set of students, courses, receipts, receipt lines, audit rows and
 * day closes, and hands each row to a Sink as text values in column order. fill calls begin,
 * writes every student and course, then walks the days from receiptsPerDay. For each day a
 * Generator writes every receipt with its lines and audit rows, then that day's close if the day
 * is past, and fill ends with finish. SqliteSink inserts through prepared statements inside one
 * transaction. ServerSink, built only with libpq, writes each table to a file and sends it with
 * COPY in finish; in bulk mode both sinks drop indexes and triggers first and rebuild them at the
 * end.
 */
#include "BenchData.h"

#include "audit/AuditTrail.h"
#include "money/GlobalHelper.h"

#include <QElapsedTimer>
#include <QHash>

#include <sqlite3.h>
#ifdef QINGHE_BENCH_LIBPQ
#include <libpq-fe.h>
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace BenchData {
namespace {

// A small deterministic generator, so every run measures the same data.
struct Random
{
    // Advanced by a fixed increment on each draw; the same seed always yields the same sequence.
    quint64 state;
    explicit Random(quint64 seed)
        : state(seed * 0x9E3779B97F4A7C15ULL + 1)
    {}
    // Adds the increment to the state, then scrambles the sum with xor-shifts and multiplies, so
    // nearby states give unrelated outputs.
    quint64 next()
    {
        quint64 z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Returns a value in 0..n-1 by taking the remainder, so n must be positive; n = 0 would divide
    // by zero.
    int below(int n) { return int(next() % quint64(n)); }
};

const std::vector<std::string> Surnames = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                           "徐", "孙", "马", "朱", "胡", "郭", "何", "高", "林", "罗",
                                           "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯", "邓", "曹",
                                           "彭", "曾", "肖", "田", "董", "袁", "潘", "于", "蒋", "蔡"};
const std::vector<std::string> GivenChars = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳",
                                             "杰", "娟", "涛", "明", "超", "秀", "霞", "平", "刚", "桂", "英", "华",
                                             "玉", "萍", "红", "鹏", "辉", "建", "宇", "浩", "欣", "怡", "佳", "子",
                                             "梓", "涵", "轩", "睿", "雨", "思", "晨", "博", "文", "诗", "琪", "嘉",
                                             "一", "泽", "可", "馨", "悦", "晴", "然", "豪", "航", "阳", "晓", "彤"};
const std::vector<std::string> Schools = {"第一中学", "第二中学", "实验中学", "外国语学校", "育才小学",
                                          "实验小学", "光明小学", "希望小学", "第三中学",   "第四中学",
                                          "师大附中", "青禾小学", "阳光小学", "新华小学",   "启明中学",
                                          "东方小学", "南湖中学", "北辰小学", "西城中学",   "城关小学"};
const std::vector<std::string> Grades = {"一年级", "二年级", "三年级", "四年级", "五年级", "六年级",
                                         "初一",   "初二",   "初三",   "高一",   "高二",   "高三"};
const std::vector<std::string> Subjects = {
    "钢琴", "小提琴", "古筝",   "书法", "国画", "素描", "舞蹈", "围棋",   "象棋",   "英语", "数学", "语文", "物理",
    "化学", "编程",   "机器人", "口才", "播音", "声乐", "吉他", "架子鼓", "跆拳道", "游泳", "篮球", "足球"};
const std::vector<std::string> Levels = {"启蒙", "初级", "中级", "高级", "提高", "冲刺", "精品", "一对一"};
const std::vector<std::string> Teachers = {
    "王老师", "李老师", "张老师", "刘老师", "陈老师", "杨老师", "黄老师", "赵老师", "吴老师", "周老师",
    "徐老师", "孙老师", "马老师", "朱老师", "胡老师", "郭老师", "何老师", "高老师", "林老师", "罗老师",
    "郑老师", "梁老师", "谢老师", "宋老师", "唐老师", "许老师", "韩老师", "冯老师", "邓老师", "曹老师"};
const std::vector<std::string> Classtimes = {"周一 18:00", "周二 18:00", "周三 18:00", "周四 18:00", "周五 18:00",
                                             "周六 09:00", "周六 14:00", "周日 09:00", "周日 14:00", "周日 19:00"};
const std::vector<std::string> Classrooms = {"101教室", "102教室", "103教室",  "201教室", "202教室",
                                             "203教室", "301教室", "302教室",  "琴房一",  "琴房二",
                                             "舞蹈室",  "画室",    "多功能厅", "机房",    "泳池"};
const std::vector<std::string> Units = {"课时", "期", "学期", "月", "本", "套"};
const std::vector<std::string> PayTypes = {"现金", "微信", "支付宝", "刷卡", "银行转账"};
const std::vector<std::string> Staff = {"王会计", "李会计", "赵会计", "钱会计"};
const std::vector<std::string> Checkers = {"周复核", "吴复核", "郑复核"};
const std::vector<std::string> Cashiers = {"孙出纳", "钱出纳", "冯出纳", "陈出纳"};
const std::vector<std::string> Operators = {"admin", "qiantai1", "qiantai2", "qiantai3", "caiwu", "xiaozhang"};
// Seven of the eleven entries are blank, so about 7 in 11 ordinary receipts get no remark.
const std::vector<std::string> Remarks = {"", "", "", "", "", "", "", "续费", "新生报名", "含教材费", "优惠价"};
const std::vector<std::string> VoidReasons = {"金额开错", "重复开票", "学生信息有误", "付款方式有误"};
const std::vector<std::string> RefundReasons = {"学生退班", "课程取消", "重复缴费", "转班退差价"};

// Formats into a 256-byte stack buffer and returns it as a std::string; the arguments must match
// the printf pattern.
template <typename... A>
std::string format(const char *pattern, A... args)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Writes a cent count as a signed decimal with two fraction digits, from its absolute value: -1234
// gives "-12.34" and 5 gives "0.05".
std::string centsText(qint64 cents)
{
    const qint64 a = cents < 0 ? -cents : cents;
    return format("%s%lld.%02lld", cents < 0 ? "-" : "", a / 100, a % 100);
}

// The capital text and digit columns of an amount, computed once per distinct amount.
struct MoneyTexts
{
    // Keyed by amount in cents; index 0 holds the full capital text and indexes 1..9 the digit
    // columns.
    QHash<qint64, std::array<std::string, 10>> capitals;   // TotalBig, TotalBig9 … TotalBig1
    // Keyed by line subtotal in cents, one string per digit column.
    QHash<qint64, std::array<std::string, 9>> lineDigits;  // SubTotal9 … SubTotal1

    // Looks up or computes the capital text and digit columns for an amount. The returned
    // reference points into the hash, so callers read it at once before any later call can insert
    // and grow the hash.
    const std::array<std::string, 10> &capital(qint64 cents)
    {
        auto it = capitals.find(cents);
        if (it == capitals.end()) {
            const QString text = *GlobalHelper::AmountToCapital(double(cents) / 100);
            const GlobalHelper::DigitColumns d = GlobalHelper::ReceiptDigitColumns(text);
            std::array<std::string, 10> v;
            v[0] = utf8(text);
            for (int i = 0; i < 9; ++i)
                v[std::size_t(i) + 1] = utf8(d[std::size_t(8 - i)]);
            it = capitals.insert(cents, v);
        }
        return *it;
    }
    // Same caching as capital, for a line subtotal's nine digit columns, also reversed so v[0]
    // feeds SubTotal9.
    const std::array<std::string, 9> &line(qint64 cents)
    {
        auto it = lineDigits.find(cents);
        if (it == lineDigits.end()) {
            const GlobalHelper::DigitColumns d =
                GlobalHelper::LineDigitColumns(GlobalHelper::MoneyText(double(cents) / 100));
            std::array<std::string, 9> v;
            for (int i = 0; i < 9; ++i)
                v[std::size_t(i)] = utf8(d[std::size_t(8 - i)]);
            it = lineDigits.insert(cents, v);
        }
        return *it;
    }
};

// Appends prefix9 down to prefix1, so "SubTotal" adds SubTotal9 … SubTotal1 after the given names.
std::vector<std::string> withDigits(std::vector<std::string> names, const char *prefix)
{
    for (int i = 9; i >= 1; --i)
        names.push_back(format("%s%d", prefix, i));
    return names;
}

// Seventeen columns whose order must match both the student rows written by fill and the student
// fields copied into each receipt.
const std::vector<std::string> StudentColumns = {
    "StudentNO", "StudentName", "StudentPhone", "FatherPhone", "MotherPhone", "Weixin",
    "QQ",        "Email",       "IDCard",       "Address",     "School",      "Grade",
    "Major",     "Teacher",     "Classtime",    "Classroom",   "Tuition"};

// ---- SQLite: prepared inserts in one transaction ----

class SqliteSink : public Sink
{
public:
    // Opens an existing database read-write without creating it; on failure the error text is kept
    // and begin later returns false.
    SqliteSink(const QString &path, bool bulk)
        : m_bulk(bulk)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_close(m_db);
            m_db = nullptr;
        }
        sqlite3_busy_timeout(m_db, 30000);
    }
    ~SqliteSink() override
    {
        for (sqlite3_stmt *s : m_inserts)
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }

    bool begin() override
    {
        if (!m_db)
            return false;
        if (m_bulk
            && (!exec("pragma cache_size = -1000000") || !exec("pragma synchronous = off")
                || !exec("pragma temp_store = memory")))
            return false;
        if (!exec("begin"))
            return false;
        if (m_bulk) {
            // The indexes and triggers are set aside while the rows go in and made again
            // afterwards, as the program defined them.
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(
                    m_db,
                    "select type, name, sql from sqlite_master where type in ('index', 'trigger') and sql is not null",
                    -1, &st, nullptr)
                != SQLITE_OK)
                return failed("schema");
            // Each set-aside entry pairs "index name" or "trigger name" with the SQL that created
            // it, so finish can replay it unchanged.
            while (sqlite3_step(st) == SQLITE_ROW)
                m_setAside.emplace_back(std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))) + ' '
                                            + reinterpret_cast<const char *>(sqlite3_column_text(st, 1)),
                                        reinterpret_cast<const char *>(sqlite3_column_text(st, 2)));
            sqlite3_finalize(st);
            for (const auto &[what, sql] : m_setAside)
                if (!exec(("drop " + what).c_str()))
                    return false;
        }
        // Builds an insert for table t with bracketed column names, so a column such as "index" is
        // accepted. For example, tb_DayClose becomes "insert into tb_DayClose([Day], [Operator],
        // …) values(?, ?, …)".
        for (int t = 0; t < TableCount; ++t) {
            std::string sql = std::string("insert into ") + tableName(t) + "(";
            std::string marks;
            for (const std::string &c : tableColumns(t)) {
                sql += (marks.empty() ? "[" : ", [") + c + "]";
                marks += marks.empty() ? "?" : ", ?";
            }
            sql += ") values(" + marks + ")";
            if (sqlite3_prepare_v2(m_db, sql.c_str(), int(sql.size()), &m_inserts[std::size_t(t)], nullptr)
                != SQLITE_OK)
                return failed(sql.c_str());
        }
        return true;
    }

    // Binds values by position and so expects exactly as many values as the table has columns.
    // SQLITE_TRANSIENT makes SQLite copy each text, and reset lets the statement be reused for the
    // next row.
    bool row(int table, const std::vector<std::string> &values) override
    {
        sqlite3_stmt *s = m_inserts[std::size_t(table)];
        for (std::size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(s, int(i) + 1, values[i].data(), int(values[i].size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        // failed always returns false, so this yields true only when the step finished.
        return rc == SQLITE_DONE || failed(tableName(table));
    }

    // Replays the saved index and trigger SQL, rebuilds the full-text table when present, and
    // commits. Any failure returns before commit, so none of the rows are committed.
    bool finish() override
    {
        QElapsedTimer timer;
        timer.start();
        for (const auto &[what, sql] : m_setAside)
            if (!exec(sql.c_str()))
                return false;
        // the course search's FTS5 index, which triggers keep, reads its texts again
        bool searchIndex = false;
        // The full-text table is looked up only in bulk mode, because only then were the triggers
        // that fill it dropped during the load.
        if (sqlite3_stmt *st = nullptr;
            m_bulk
            && sqlite3_prepare_v2(m_db, "select 1 from sqlite_master where name = 'tb_ProductSearch'", -1, &st, nullptr)
                   == SQLITE_OK) {
            searchIndex = sqlite3_step(st) == SQLITE_ROW;
            sqlite3_finalize(st);
        }
        if (searchIndex && !exec("insert into tb_ProductSearch(tb_ProductSearch) values ('rebuild')"))
            return false;
        if (m_bulk)
            std::fprintf(stderr, "  indexes made again in %.1f s\n", double(timer.elapsed()) / 1000);
        return exec("commit");
    }

private:
    // Runs SQL that returns no rows; on error, stores SQLite's message with the statement appended
    // in brackets, or "?" when there is no message.
    bool exec(const char *sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            error = QString::fromUtf8(message ? message : "?") + u" ["_s + QString::fromUtf8(sql) + u']';
            sqlite3_free(message);
            return false;
        }
        return true;
    }
    // Always returns false after recording the context and SQLite's last error, so callers can
    // write "return failed(…)".
    bool failed(const char *what)
    {
        error = QString::fromUtf8(what) + u": "_s + QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }

    sqlite3 *m_db = nullptr;
    bool m_bulk;
    // Zero-initialised so the destructor can finalize every slot even if begin stopped early;
    // finalizing a null statement does nothing.
    std::array<sqlite3_stmt *, TableCount> m_inserts{};
    std::vector<std::pair<std::string, std::string>> m_setAside;  // "type name" -> sql
};

#ifdef QINGHE_BENCH_LIBPQ
// ---- A server: COPY through libpq ----

class ServerSink : public Sink
{
public:
    // A failed connection only records the error; begin checks it before doing anything else.
    ServerSink(const QByteArray &conninfo, const QString &folder, bool bulk)
        : m_folder(folder)
        , m_bulk(bulk)
    {
        m_conn = PQconnectdb(conninfo.constData());
        if (PQstatus(m_conn) != CONNECTION_OK)
            error = QString::fromUtf8(PQerrorMessage(m_conn));
    }
    ~ServerSink() override
    {
        for (std::FILE *f : m_files)
            if (f)
                std::fclose(f);
        PQfinish(m_conn);
    }

    // Opens one scratch file per table in the folder, in "w+b" mode so the same handle can later
    // be rewound and read back by copy.
    bool begin() override
    {
        if (!error.isEmpty())
            return false;
        for (int t = 0; t < TableCount; ++t) {
            const QString path = m_folder + u"/copy-"_s + QString::fromLatin1(tableName(t)) + u".tsv"_s;
            m_paths[std::size_t(t)] = path.toStdString();
            m_files[std::size_t(t)] = std::fopen(m_paths[std::size_t(t)].c_str(), "w+b");
            if (!m_files[std::size_t(t)]) {
                error = u"cannot write "_s + path;
                return false;
            }
        }
        return true;
    }

    // Appends one COPY text line per row to that table's file. Each value's backslash, tab,
    // newline and carriage return is escaped, so "a<tab>b" is written as "a\tb".
    bool row(int table, const std::vector<std::string> &values) override
    {
        // COPY's text format: tab between fields, backslash escapes
        std::string &b = m_line;
        b.clear();
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i)
                b += '\t';
            for (const char c : values[i]) {
                switch (c) {
                case '\\': b += "\\\\"; break;
                case '\t': b += "\\t"; break;
                case '\n': b += "\\n"; break;
                case '\r': b += "\\r"; break;
                default: b += c;
                }
            }
        }
        b += '\n';
        // The row is counted before the write, and finish uses these counts to skip tables that
        // received no rows.
        ++m_rows[std::size_t(table)];
        return std::fwrite(b.data(), 1, b.size(), m_files[std::size_t(table)]) == b.size()
               || (error = u"cannot write the copy file"_s, false);
    }

    // Order matters: indexes are dropped and user triggers disabled before the copies, then
    // indexes are recreated and triggers re-enabled after all data is loaded, and vacuum runs
    // last. Outside bulk mode, the index list stays empty, so only the copy and vacuum steps run.
    bool finish() override
    {
        QElapsedTimer timer;
        timer.start();
        if (!command("set maintenance_work_mem = '512MB'"))
            return false;
        std::vector<std::string> indexes;  // definitions, made again after the copy
        if (m_bulk) {
            std::string tables;
            for (int t = 0; t < TableCount; ++t)
                tables += std::string(tables.empty() ? "'" : ", '") + lower(tableName(t)) + "'";
            // Skips indexes whose name matches a constraint, since those indexes belong to a
            // constraint and are not dropped here.
            PGresult *r =
                PQexec(m_conn, ("select indexname, indexdef from pg_indexes where schemaname = current_schema() "
                                "and tablename in ("
                                + tables + ") and indexname not in (select conname from pg_constraint)")
                                   .c_str());
            if (PQresultStatus(r) != PGRES_TUPLES_OK) {
                error = QString::fromUtf8(PQerrorMessage(m_conn));
                PQclear(r);
                return false;
            }
            std::vector<std::string> names;
            for (int i = 0; i < PQntuples(r); ++i) {
                names.emplace_back(PQgetvalue(r, i, 0));
                indexes.emplace_back(PQgetvalue(r, i, 1));
            }
            PQclear(r);
            for (const std::string &n : names)
                if (!command(("drop index \"" + n + "\"").c_str()))
                    return false;
            for (int t = 0; t < TableCount; ++t)
                if (!command((std::string("alter table ") + tableName(t) + " disable trigger user").c_str()))
                    return false;
        }
        for (int t = 0; t < TableCount; ++t)
            if (m_rows[std::size_t(t)] > 0 && !copy(t))
                return false;
        const double copyMs = double(timer.elapsed());
        for (const std::string &sql : indexes)
            if (!command(sql.c_str()))
                return false;
        if (m_bulk) {
            for (int t = 0; t < TableCount; ++t)
                if (!command((std::string("alter table ") + tableName(t) + " enable trigger user").c_str()))
                    return false;
            std::fprintf(stderr, "  copied in %.1f s, indexes made again in %.1f s\n", copyMs / 1000,
                         (double(timer.elapsed()) - copyMs) / 1000);
        }
        // what autovacuum does to a table in use: the visibility map for index-only scans and
        // the planner's statistics
        for (int t = 0; t < TableCount; ++t)
            if (m_rows[std::size_t(t)] > 0 && !command((std::string("vacuum (analyze) ") + tableName(t)).c_str()))
                return false;
        return true;
    }

private:
    // Lowercases byte by byte through unsigned char, so negative char values are never passed to
    // tolower.
    static std::string lower(std::string s)
    {
        for (char &c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    // Runs one statement and succeeds only on PGRES_COMMAND_OK; the result is always cleared, and
    // on failure the server's message is stored with the SQL.
    bool command(const char *sql)
    {
        PGresult *r = PQexec(m_conn, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok)
            error = QString::fromUtf8(PQerrorMessage(m_conn)) + u" ["_s + QString::fromUtf8(sql) + u']';
        PQclear(r);
        return ok;
    }
    // Starts COPY FROM STDIN with the column list quoted where needed, streams the file in 1 MiB
    // chunks, then ends the copy. A read or send failure passes an error message to PQputCopyEnd,
    // which makes the server abort the copy.
    bool copy(int t)
    {
        std::string sql = std::string("copy ") + tableName(t) + " (";
        bool first = true;
        for (const std::string &c : tableColumns(t)) {
            sql += (first ? "" : ", ") + (c == "index" ? "\"index\"" : c);
            first = false;
        }
        sql += ") from stdin";
        PGresult *r = PQexec(m_conn, sql.c_str());
        const bool started = PQresultStatus(r) == PGRES_COPY_IN;
        PQclear(r);
        if (!started) {
            error = QString::fromUtf8(PQerrorMessage(m_conn));
            return false;
        }
        std::FILE *f = m_files[std::size_t(t)];
        std::fflush(f);
        std::rewind(f);
        std::vector<char> buffer(1 << 20);
        bool ok = true;
        for (std::size_t n; ok && (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;)
            ok = PQputCopyData(m_conn, buffer.data(), int(n)) == 1;
        // The file is closed and removed whether or not sending succeeded; nulling the slot keeps
        // the destructor from closing it again.
        std::fclose(f);
        m_files[std::size_t(t)] = nullptr;
        std::remove(m_paths[std::size_t(t)].c_str());
        ok = PQputCopyEnd(m_conn, ok ? nullptr : "read error") == 1 && ok;
        // Reads results until none remain, because libpq needs the copy's results drained before
        // the connection can run the next command.
        while (PGresult *end = PQgetResult(m_conn)) {
            if (PQresultStatus(end) != PGRES_COMMAND_OK) {
                ok = false;
                error = QString::fromUtf8(PQerrorMessage(m_conn));
            }
            PQclear(end);
        }
        return ok;
    }

    PGconn *m_conn = nullptr;
    QString m_folder;
    bool m_bulk;
    std::string m_line;
    std::array<std::FILE *, TableCount> m_files{};
    std::array<std::string, TableCount> m_paths;
    std::array<qint64, TableCount> m_rows{};
};
#endif

// ---- The generator ----

struct GenLine
{
    // Index into course(); refunds carry the original line's index.
    int course;
    qint64 num;
    qint64 priceCents;
    // num × priceCents; negated together with the price on refund lines.
    qint64 subTotalCents;
};

// Holds one random stream shared by every receipt, so the order of draws in receipt and lineCount
// fixes all generated data. Adding or moving a draw changes every row that follows.
struct Generator
{
    Sink &sink;
    Sizes sizes;
    Random random;
    MoneyTexts money;
    Facts facts;
    // Each audit row's PrevHash is the Hash of the row this Generator wrote just before it.
    QString lastHash;  // the audit chain
    std::vector<std::string> values;

    // The recent valid receipts a refund may name, newest last.
    struct Refundable
    {
        std::string number;
        int student;
        int pay;
        std::vector<GenLine> lines;
    };
    // Capped at 3000 entries, dropping the oldest; an entry is removed when refunded, so a receipt
    // is refunded at most once.
    std::vector<Refundable> recent;

    // The day being written, for its close.
    int dayReceipts = 0;
    // Sums the totals of non-voided receipts, refunds included as negative amounts, until close
    // resets it.
    qint64 dayCents = 0;

    Generator(Sink &s, const Sizes &z, quint64 seed)
        : sink(s)
        , sizes(z)
        , random(seed)
    {}

    // Hashes the row after setting its PrevHash to the chain head, then advances the head before
    // writing. This way the next row links to this one.
    bool audit(const std::string &time, const std::string &user, const QString &action, const std::string &number,
               const QString &detail)
    {
        AuditTrail::Row row{0,
                            QString::fromStdString(time),
                            QString::fromStdString(user),
                            action,
                            QString::fromStdString(number),
                            detail,
                            lastHash,
                            {}};
        row.hash = AuditTrail::RowHash(row);
        lastHash = row.hash;
        ++facts.auditRows;
        return sink.row(AuditLog, {time, user, utf8(action), number, utf8(detail), utf8(row.prevHash), utf8(row.hash)});
    }

    // Uniform always gives 3 lines and draws nothing. School draws r in 0..999 to give these line
    // counts: 35% get 1, 25% get 2, 15% get 3, 8% get 4, 5% get 5, 8% get 6..10, and 4% get
    // 11..30.
    int lineCount()
    {
        if (sizes.shape == Shape::Uniform)
            return 3;
        const int r = random.below(1000);  // most receipts have one to three lines
        return r < 350   ? 1
               : r < 600 ? 2
               : r < 750 ? 3
               : r < 830 ? 4
               : r < 880 ? 5
               : r < 960 ? 6 + random.below(5)
                         : 11 + random.below(20);
    }

    // One receipt at date (also its CreatedTime) by an operator.
    bool receipt(const std::string &number, const std::string &date)
    {
        // Only the school shape produces refunds and voids; uniform fixes kind at 999, which picks
        // neither.
        const bool school = sizes.shape == Shape::School;
        std::vector<GenLine> lines;
        std::string originalNO, refundReason, status, voidReason, voidUser, voidTime;
        int studentIndex = 0, pay = 0;
        const int kind = school ? random.below(1000) : 999;
        // With kind in 0..14 (1.5%) and a refundable receipt at hand, writes a refund. When the
        // list is empty, the receipt falls through as an ordinary one and is never voided, because
        // kind is below 15.
        if (kind < 15 && !recent.empty()) {
            // a refund of some lines of a recent receipt, at their negative price
            const std::size_t i = std::size_t(random.below(int(recent.size())));
            Refundable original = std::move(recent[i]);
            recent.erase(recent.begin() + std::ptrdiff_t(i));
            const int n = 1 + random.below(int(original.lines.size()));
            for (int k = 0; k < n; ++k) {
                GenLine l = original.lines[std::size_t(k)];
                l.priceCents = -l.priceCents;
                l.subTotalCents = -l.subTotalCents;
                lines.push_back(l);
            }
            originalNO = original.number;
            refundReason = RefundReasons[std::size_t(random.below(int(RefundReasons.size())))];
            studentIndex = original.student;
            pay = original.pay;
            ++facts.refunds;
        } else {
            const int count = lineCount();
            for (int k = 0; k < count; ++k) {
                GenLine l;
                l.course = random.below(SoldCourses);
                const Course c = course(l.course);
                // Lesson-hour courses sell 1..40 units and every other unit 1..3; a price of 50.5
                // becomes 5050 cents, so 3 units make 15150.
                l.num = 1 + random.below(c.unit == "课时" ? 40 : 3);
                l.priceCents = std::llround(c.price * 100);
                l.subTotalCents = l.num * l.priceCents;
                lines.push_back(l);
            }
            studentIndex = random.below(sizes.students);
            const int p = random.below(100);  // cash first, then the phone wallets
            // Index into PayTypes: 50% get 0, 25% get 1, 15% get 2, 7% get 3, and 3% get 4.
            pay = p < 50 ? 0 : p < 75 ? 1 : p < 90 ? 2 : p < 97 ? 3 : 4;
            // kind 15..29, another 1.5% of school receipts, marks the receipt void.
            if (kind >= 15 && kind < 30) {
                status = "作废";
                voidReason = VoidReasons[std::size_t(random.below(int(VoidReasons.size())))];
            }
        }
        qint64 total = 0;
        for (const GenLine &l : lines)
            total += l.subTotalCents;
        const std::string &operatorName = Operators[std::size_t(random.below(int(Operators.size())))];
        if (!status.empty()) {
            voidUser = Operators[std::size_t(random.below(int(Operators.size())))];
            // Keeps "yyyy-MM-dd hh:mm:" and sets the seconds to 59, so a receipt at 08:12:30 is
            // voided at 08:12:59.
            voidTime = date.substr(0, 17) + "59";
            ++facts.voids;
        } else {
            // Voided receipts stay out of the day's totals and can never be refunded; refunds
            // count toward the totals but are not themselves refundable.
            ++dayReceipts;
            dayCents += total;
            if (school && originalNO.empty()) {
                recent.push_back({number, studentIndex, pay, lines});
                if (recent.size() > 3000)
                    recent.erase(recent.begin());
            }
        }

        const Student s = student(studentIndex);
        values.clear();
        // Values follow tableColumns(ReceiptMain) exactly: 7 fields, 10 capital texts, Remark, 17
        // student fields, then 9 status fields ending with OriginalNO and RefundReason.
        values = {number,
                  date,
                  PayTypes[std::size_t(pay)],
                  Staff[std::size_t(random.below(int(Staff.size())))],
                  Checkers[std::size_t(random.below(int(Checkers.size())))],
                  Cashiers[std::size_t(random.below(int(Cashiers.size())))],
                  centsText(total)};
        for (const std::string &c : money.capital(total))
            values.push_back(c);
        // Refunds carry no remark; other receipts draw one from Remarks.
        values.push_back(originalNO.empty() ? Remarks[std::size_t(random.below(int(Remarks.size())))] : std::string());
        for (const std::string *f :
             {&s.no, &s.name, &s.phone, &s.father, &s.mother, &s.weixin, &s.qq, &s.email, &s.idCard, &s.address,
              &s.school, &s.grade, &s.major, &s.teacher, &s.classtime, &s.classroom})
            values.push_back(*f);
        values.push_back(centsText(std::llround(s.tuition * 100)));
        for (const std::string *f : std::initializer_list<const std::string *>{&operatorName, &date, &status,
                                                                               &voidReason, &voidUser, &voidTime})
            values.push_back(*f);
        values.push_back("1");
        values.push_back(originalNO);
        values.push_back(refundReason);
        if (!sink.row(ReceiptMain, values))
            return false;
        ++facts.receipts;

        int index = 0;
        for (const GenLine &l : lines) {
            const Course c = course(l.course);
            // Values follow the detail columns: 11 fields, 9 digit columns, then a remark that
            // only the first line carries.
            values = {format("%d", ++index),
                      number,
                      c.code,
                      c.major,
                      c.teacher,
                      c.classtime,
                      c.classroom,
                      c.unit,
                      format("%lld", l.num),
                      centsText(l.priceCents),
                      centsText(l.subTotalCents)};
            for (const std::string &d : money.line(l.subTotalCents))
                values.push_back(d);
            values.push_back(index == 1 ? c.remark : std::string());
            if (!sink.row(ReceiptDetail, values))
                return false;
            ++facts.lines;
        }
        facts.maxLines = std::max(facts.maxLines, int(lines.size()));

        const QString detail = u"学生：%1 %2；合计：%3；%4 行"_s
                                   .arg(QString::fromStdString(s.no), QString::fromStdString(s.name),
                                        QString::fromStdString(centsText(total)))
                                   .arg(lines.size());
        // A refund is logged with the refund action and any other receipt as a save; a voided
        // receipt also gets a second audit row at its void time.
        if (!audit(date, operatorName, originalNO.empty() ? AuditTrail::ActionSave() : AuditTrail::ActionRefund(),
                   number, detail))
            return false;
        if (!status.empty()
            && !audit(voidTime, voidUser, AuditTrail::ActionVoid(), number,
                      u"原因："_s + QString::fromStdString(voidReason)))
            return false;
        return true;
    }

    // The close of a day, after its last receipt, for every operator.
    bool close(const QDate &day)
    {
        // Writes one close row for the day at 20:45 with an empty Operator field, resets the day
        // counters, and logs the close in the audit chain.
        const std::string dayText = day.toString(u"yyyy-MM-dd"_s).toStdString();
        const std::string time = dayText + " 20:45:00";
        const std::string detail = format("收费 %d 张 合计 %s", dayReceipts, centsText(dayCents).c_str());
        if (!sink.row(DayClose, {dayText, "", "admin", time, format("%d", dayReceipts), centsText(dayCents), detail}))
            return false;
        ++facts.closes;
        dayReceipts = 0;
        dayCents = 0;
        return audit(time, "admin", AuditTrail::ActionDayClose(), std::string(), QString::fromStdString(detail));
    }
};

// The number of receipts of each day from first to today (inclusive) for the shape.
std::vector<int> receiptsPerDay(const Sizes &sizes, const QDate &today, QDate *first)
{
    // Uniform uses 300 a day, the last day taking the remainder: 1000 receipts span 4 days of 300,
    // 300, 300 and 100 ending today. Zero receipts give no days.
    std::vector<int> perDay;
    if (sizes.shape == Shape::Uniform) {
        constexpr int PerDay = 300;
        const int days = (sizes.receipts + PerDay - 1) / PerDay;
        *first = today.addDays(1 - days);
        for (int d = 0; d < days; ++d)
            perDay.push_back(std::min(PerDay, sizes.receipts - d * PerDay));
        return perDay;
    }
    // Five years: busier weekends and enrolment months (spring, summer, autumn), a school that grows.
    *first = today.addYears(-5).addDays(1);
    const int days = int(first->daysTo(today)) + 1;
    // Indexed by Qt's dayOfWeek, 1 for Monday through 7 for Sunday, so a Saturday weighs 2.5 times
    // a Monday; slot 0 is unused.
    static const double weekday[8] = {0, 0.8, 0.8, 0.8, 0.8, 1.0, 2.0, 1.6};
    // Indexed by month 1..12; slot 0 is unused.
    static const double month[13] = {0, 0.6, 1.3, 1.4, 1.0, 1.0, 1.1, 1.5, 1.5, 1.6, 1.0, 0.9, 0.9};
    std::vector<double> weight(static_cast<std::size_t>(days));
    double sum = 0;
    for (int d = 0; d < days; ++d) {
        const QDate day = first->addDays(d);
        // The last factor grows linearly from 0.7 on the first day toward 1.3 on the last.
        weight[std::size_t(d)] = weekday[day.dayOfWeek()] * month[day.month()] * (0.7 + 0.6 * d / days);
        sum += weight[std::size_t(d)];
    }
    double cumulative = 0;
    qint64 given = 0;
    for (int d = 0; d < days; ++d) {
        cumulative += weight[std::size_t(d)];
        // Rounds the running share instead of each day's share, so the counts add up exactly to
        // receipts and never go negative. For example, 10 receipts over three equal days give 3, 7
        // and 10, that is 3, 4 and 3.
        const qint64 upTo = std::llround(double(sizes.receipts) * cumulative / sum);
        perDay.push_back(int(upTo - given));
        given = upTo;
    }
    return perDay;
}
}  // namespace

// Seeds a private generator from i, so student i is the same whatever the call order and
// independent of the Generator's stream. For example, i = 0 gets number S0000001.
Student student(int i)
{
    Random r(quint64(i) + 7);
    Student s;
    s.no = format("S%07d", i + 1);
    s.name =
        Surnames[std::size_t(r.below(int(Surnames.size())))] + GivenChars[std::size_t(r.below(int(GivenChars.size())))];
    // Three in four names get a second given character.
    if (r.below(4) != 0)
        s.name += GivenChars[std::size_t(r.below(int(GivenChars.size())))];
    s.phone = format("13%09d", r.below(1000000000));
    s.father = format("13%09d", r.below(1000000000));
    s.mother = format("15%09d", r.below(1000000000));
    s.weixin = format("wx%08d", i + 1);
    s.qq = format("%d", 100000000 + r.below(900000000));
    s.email = format("student%d@example.com", i + 1);
    s.idCard = format("3101%02d20%02d%02d%02d%04d", r.below(20), 5 + r.below(15), 1 + r.below(12), 1 + r.below(28),
                      r.below(10000));
    s.address = format("青禾市第%d街%d号", 1 + r.below(200), 1 + r.below(300));
    s.school = Schools[std::size_t(r.below(int(Schools.size())))];
    s.grade = Grades[std::size_t(r.below(int(Grades.size())))];
    const Course c = course(r.below(SoldCourses));
    s.major = c.major;
    s.teacher = c.teacher;
    s.classtime = c.classtime;
    s.classroom = c.classroom;
    // Tuition is ten times the price of the student's drawn course.
    s.tuition = c.price * 10;
    return s;
}

// Also derived only from i. Major cycles through the 25 subjects, then the 8 levels, and past 200
// gets a class number: i = 230 gives subject 5, level 1 and class 1.
Course course(int i)
{
    Random r(quint64(i) * 31 + 3);
    Course c;
    c.code = format("K%06d", i + 1);
    c.major = Subjects[std::size_t(i % int(Subjects.size()))]
              + Levels[std::size_t((i / int(Subjects.size())) % int(Levels.size()))];
    if (i >= int(Subjects.size() * Levels.size()))
        c.major += format("%d班", i / int(Subjects.size() * Levels.size()));
    c.teacher = Teachers[std::size_t(r.below(int(Teachers.size())))];
    c.classtime = Classtimes[std::size_t(r.below(int(Classtimes.size())))];
    c.classroom = Classrooms[std::size_t(r.below(int(Classrooms.size())))];
    c.unit = Units[std::size_t(r.below(int(Units.size())))];
    // Lesson-hour prices run 50..240 in steps of 10 and others 200..2150 in steps of 50; one in
    // three adds 0.5.
    c.price = c.unit == "课时" ? 50 + 10 * r.below(20) : 200 + 50 * r.below(40);
    if (r.below(3) == 0)
        c.price += 0.5;
    c.remark = r.below(5) == 0 ? "含教材" : "";
    return c;
}

std::string receiptNumber(const QDate &day, qint64 counter, const char *prefix)
{
    // The prefix, the day as yyMMdd, then the counter zero-padded to CounterWidth digits.
    return prefix + day.toString(u"yyMMdd"_s).toStdString() + format("%0*lld", CounterWidth, counter);
}

Sizes sizesFor(int receipts, Shape shape)
{
    Sizes s;
    s.shape = shape;
    s.receipts = receipts;
    // a school: about 200 receipts per student (5,000 students for a million receipts)
    s.students = shape == Shape::School ? std::max(100, receipts / 200) : 500000;
    s.courses = 100000;
    return s;
}

const char *shapeName(Shape shape)
{
    return shape == Shape::School ? "school" : "uniform";
}

// The table index must lie in 0..TableCount-1; names are in the same order as the lists in
// tableColumns.
const char *tableName(int table)
{
    static const char *names[TableCount] = {"tb_Student",       "tb_Product",  "tb_ReceiptMain",
                                            "tb_ReceiptDetail", "tb_AuditLog", "tb_DayClose"};
    return names[table];
}

const std::vector<std::string> &tableColumns(int table)
{
    // Built once on first use; each list's order is the order the writers in this file supply
    // values in.
    static const std::vector<std::vector<std::string>> columns = [] {
        std::vector<std::string> main =
            withDigits({"ReceiptNO", "ReceiptDate", "PayType", "Accountant", "Recheck", "Cashier", "Total", "TotalBig"},
                       "TotalBig");
        main.push_back("Remark");
        main.insert(main.end(), StudentColumns.begin(), StudentColumns.end());
        for (const char *c : {"Operator", "CreatedTime", "Status", "VoidReason", "VoidUser", "VoidTime", "PrintCount",
                              "OriginalNO", "RefundReason"})
            main.push_back(c);
        std::vector<std::string> detail = withDigits({"index", "ReceiptNO", "Code", "Major", "Teacher", "Classtime",
                                                      "Classroom", "ProductUnit", "Num", "Price", "SubTotal"},
                                                     "SubTotal");
        detail.push_back("Remark");
        return std::vector<std::vector<std::string>>{
            StudentColumns,
            {"Code", "Major", "Teacher", "Classtime", "Classroom", "ProductUnit", "Price", "Remark"},
            main,
            detail,
            {"Time", "UserName", "Action", "ReceiptNO", "Detail", "PrevHash", "Hash"},
            {"Day", "Operator", "ClosedBy", "ClosedTime", "Receipts", "Total", "Detail"}};
    }();
    return columns[std::size_t(table)];
}

std::unique_ptr<Sink> sqliteSink(const QString &path, bool bulk)
{
    return std::make_unique<SqliteSink>(path, bulk);
}

#ifdef QINGHE_BENCH_LIBPQ
std::unique_ptr<Sink> serverSink(const QByteArray &conninfo, const QString &folder, bool bulk)
{
    return std::make_unique<ServerSink>(conninfo, folder, bulk);
}
#endif

// Rows go in a fixed order: students, then courses, then receipts day by day with the Generator
// seeded 42. facts is filled only when every step, finish included, succeeds.
bool fill(Sink &sink, const Sizes &sizes, const QDate &today, Facts *facts)
{
    if (!sink.begin())
        return false;
    std::vector<std::string> values;
    for (int i = 0; i < sizes.students; ++i) {
        const Student s = student(i);
        values = {s.no,
                  s.name,
                  s.phone,
                  s.father,
                  s.mother,
                  s.weixin,
                  s.qq,
                  s.email,
                  s.idCard,
                  s.address,
                  s.school,
                  s.grade,
                  s.major,
                  s.teacher,
                  s.classtime,
                  s.classroom,
                  centsText(std::llround(s.tuition * 100))};
        if (!sink.row(Students, values))
            return false;
    }
    for (int i = sizes.courses - 1; i >= 0; --i) {  // the sold courses are the newest
        const Course c = course(i);
        if (!sink.row(Products, {c.code, c.major, c.teacher, c.classtime, c.classroom, c.unit,
                                 centsText(std::llround(c.price * 100)), c.remark}))
            return false;
    }

    Generator g(sink, sizes, 42);
    QDate first;
    const std::vector<int> perDay = receiptsPerDay(sizes, today, &first);
    g.facts.firstDay = first;
    qint64 counter = 0;
    // The counter runs across all days, so every receipt number is distinct even though each
    // carries its day.
    for (std::size_t d = 0; d < perDay.size(); ++d) {
        const QDate day = first.addDays(qint64(d));
        const std::string dayText = day.toString(u"yyyy-MM-dd"_s).toStdString();
        const int n = perDay[d];
        for (int k = 0; k < n; ++k) {
            // spread over 08:00 to 20:30
            const int second = 8 * 3600 + int(qint64(k) * (12 * 3600 + 1800) / n);
            const std::string date = dayText + format(" %02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
            if (!g.receipt(receiptNumber(day, ++counter), date))
                return false;
        }
        // Only past days that had receipts get a close, so today stays open.
        if (day < today && n > 0 && !g.close(day))
            return false;
    }
    if (!sink.finish())
        return false;
    if (facts)
        *facts = g.facts;
    return true;
}

// Writes count extra receipts for today numbered first..first+count-1, all at 21:00:00, in its own
// begin/finish pass. The uniform shape means 3 lines each and no refunds or voids, with students
// drawn from the first 1000.
bool addTakenNumbers(Sink &sink, const QDate &today, qint64 first, int count)
{
    if (!sink.begin())
        return false;
    Sizes sizes;
    sizes.shape = Shape::Uniform;
    sizes.students = 1000;
    Generator g(sink, sizes, 7);
    const std::string date = today.toString(u"yyyy-MM-dd"_s).toStdString() + " 21:00:00";
    for (int i = 0; i < count; ++i)
        if (!g.receipt(receiptNumber(today, first + i), date))
            return false;
    return sink.finish();
}

}  // namespace BenchData
