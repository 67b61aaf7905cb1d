#include "BenchData.h"

#include "money/GlobalHelper.h"

#include <QElapsedTimer>
#include <QHash>

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace BenchData {
namespace {

// A small deterministic generator, so every run measures the same data.
struct Random
{
    quint64 state;
    explicit Random(quint64 seed)
        : state(seed * 0x9E3779B97F4A7C15ULL + 1)
    {}
    quint64 next()
    {
        quint64 z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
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
const std::vector<std::string> Staff = {"王会计", "李会计", "赵会计"};
const std::vector<std::string> Checkers = {"周复核", "吴复核", "郑复核"};
const std::vector<std::string> Cashiers = {"孙出纳", "钱出纳", "冯出纳"};
const std::vector<std::string> Remarks = {"", "", "", "", "", "", "", "续费", "新生报名", "含教材费", "优惠价"};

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

struct Statement
{
    sqlite3_stmt *stmt = nullptr;
    int column = 0;
    ~Statement() { sqlite3_finalize(stmt); }
    void text(const std::string &s) { sqlite3_bind_text(stmt, ++column, s.data(), int(s.size()), SQLITE_TRANSIENT); }
    void real(double v) { sqlite3_bind_double(stmt, ++column, v); }
    void integer(qint64 v) { sqlite3_bind_int64(stmt, ++column, v); }
    bool run()
    {
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        column = 0;
        return rc == SQLITE_DONE;
    }
};

class Connection
{
public:
    explicit Connection(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~Connection() { sqlite3_close(m_db); }
    bool ok() const { return m_db != nullptr && m_error.isEmpty(); }
    QString error() const { return m_error; }

    bool exec(const char *sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            m_error = QString::fromUtf8(message ? message : "?") + u" ["_s + QString::fromUtf8(sql) + u']';
            sqlite3_free(message);
            return false;
        }
        return true;
    }
    bool prepare(Statement &s, const std::string &sql)
    {
        if (sqlite3_prepare_v2(m_db, sql.c_str(), int(sql.size()), &s.stmt, nullptr) != SQLITE_OK) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db)) + u" ["_s + QString::fromStdString(sql) + u']';
            return false;
        }
        return true;
    }
    bool failed(const char *what)
    {
        m_error = QString::fromUtf8(what) + u": "_s + QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }

private:
    sqlite3 *m_db = nullptr;
    QString m_error;
};

std::string placeholders(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += i ? ", ?" : "?";
    return s;
}

std::string digitNames(const char *prefix)
{
    std::string s;
    for (int i = 9; i >= 1; --i)
        s += format(", %s%d", prefix, i);
    return s;
}

const std::string &headerSql()
{
    static const std::string sql =
        "insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, PayType, Accountant, Recheck, Cashier, Total, "
        "TotalBig"
        + digitNames("TotalBig")
        + ", Remark, StudentNO, StudentName, StudentPhone, FatherPhone, MotherPhone, Weixin, QQ, Email, "
          "IDCard, Address, School, Grade, Major, Teacher, Classtime, Classroom, Tuition) values("
        + placeholders(35) + ")";
    return sql;
}

const std::string &lineSql()
{
    static const std::string sql =
        "insert into tb_ReceiptDetail([index], ReceiptNO, Code, Major, Teacher, Classtime, Classroom, "
        "ProductUnit, Num, Price, SubTotal"
        + digitNames("SubTotal") + ", Remark) values(" + placeholders(21) + ")";
    return sql;
}

// The capital text and digit columns of an amount, computed once per distinct amount.
struct MoneyTexts
{
    QHash<qint64, std::array<std::string, 10>> capitals;   // TotalBig, TotalBig9 … TotalBig1
    QHash<qint64, std::array<std::string, 9>> lineDigits;  // SubTotal9 … SubTotal1

    const std::array<std::string, 10> &capital(double amount)
    {
        const qint64 cents = std::llround(amount * 100);
        auto it = capitals.find(cents);
        if (it == capitals.end()) {
            const QString text = *GlobalHelper::AmountToCapital(amount);
            const GlobalHelper::DigitColumns d = GlobalHelper::ReceiptDigitColumns(text);
            std::array<std::string, 10> v;
            v[0] = utf8(text);
            for (int i = 0; i < 9; ++i)
                v[std::size_t(i) + 1] = utf8(d[std::size_t(8 - i)]);
            it = capitals.insert(cents, v);
        }
        return *it;
    }
    const std::array<std::string, 9> &line(double amount)
    {
        const qint64 cents = std::llround(amount * 100);
        auto it = lineDigits.find(cents);
        if (it == lineDigits.end()) {
            const GlobalHelper::DigitColumns d = GlobalHelper::LineDigitColumns(GlobalHelper::MoneyText(amount));
            std::array<std::string, 9> v;
            for (int i = 0; i < 9; ++i)
                v[std::size_t(i)] = utf8(d[std::size_t(8 - i)]);
            it = lineDigits.insert(cents, v);
        }
        return *it;
    }
};

struct Writer
{
    Connection &db;
    Statement header, line;
    MoneyTexts money;
    int studentCount;

    bool prepare() { return db.prepare(header, headerSql()) && db.prepare(line, lineSql()); }

    // One receipt of the given student with three lines.
    bool receipt(const std::string &number, const std::string &date, Random &random)
    {
        struct L
        {
            Course c;
            double num, subTotal;
        };
        std::array<L, 3> lines;
        double total = 0;
        for (L &l : lines) {
            l.c = course(random.below(SoldCourses));
            l.num = double(1 + random.below(l.c.unit == "课时" ? 40 : 3));
            l.subTotal = std::round(l.num * l.c.price * 100) / 100;
            total += l.subTotal;
        }
        total = std::round(total * 100) / 100;
        const Student s = student(random.below(studentCount));
        const auto &capital = money.capital(total);
        header.text(number);
        header.text(date);
        const int pay = random.below(100);  // cash first, then the phone wallets
        header.text(PayTypes[pay < 50 ? 0 : pay < 75 ? 1 : pay < 90 ? 2 : pay < 97 ? 3 : 4]);
        header.text(Staff[std::size_t(random.below(3))]);
        header.text(Checkers[std::size_t(random.below(3))]);
        header.text(Cashiers[std::size_t(random.below(3))]);
        header.real(total);
        for (const std::string &c : capital)
            header.text(c);
        header.text(Remarks[std::size_t(random.below(int(Remarks.size())))]);
        for (const std::string *f :
             {&s.no, &s.name, &s.phone, &s.father, &s.mother, &s.weixin, &s.qq, &s.email, &s.idCard, &s.address,
              &s.school, &s.grade, &s.major, &s.teacher, &s.classtime, &s.classroom})
            header.text(*f);
        header.real(s.tuition);
        if (!header.run())
            return db.failed("receipt header");
        int index = 0;
        for (const L &l : lines) {
            line.integer(++index);
            line.text(number);
            for (const std::string *f :
                 {&l.c.code, &l.c.major, &l.c.teacher, &l.c.classtime, &l.c.classroom, &l.c.unit})
                line.text(*f);
            line.real(l.num);
            line.real(l.c.price);
            line.real(l.subTotal);
            for (const std::string &d : money.line(l.subTotal))
                line.text(d);
            line.text(index == 1 ? l.c.remark : std::string());
            if (!line.run())
                return db.failed("receipt line");
        }
        return true;
    }
};

}  // namespace

Student student(int i)
{
    Random r(quint64(i) + 7);
    Student s;
    s.no = format("S%07d", i + 1);
    s.name =
        Surnames[std::size_t(r.below(int(Surnames.size())))] + GivenChars[std::size_t(r.below(int(GivenChars.size())))];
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
    s.tuition = c.price * 10;
    return s;
}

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
    c.price = c.unit == "课时" ? 50 + 10 * r.below(20) : 200 + 50 * r.below(40);
    if (r.below(3) == 0)
        c.price += 0.5;
    c.remark = r.below(5) == 0 ? "含教材" : "";
    return c;
}

std::string receiptNumber(const QDate &day, qint64 counter, const char *prefix)
{
    return prefix + day.toString(u"yyMMdd"_s).toStdString() + format("%0*lld", CounterWidth, counter);
}

bool fill(const QString &path, const Sizes &sizes, const QDate &today, QString *error)
{
    Connection db(path);
    auto fail = [&] {
        if (error)
            *error = db.error();
        return false;
    };
    if (!db.ok() || !db.exec("pragma cache_size = -1000000") || !db.exec("pragma synchronous = off")
        || !db.exec("pragma temp_store = memory") || !db.exec("begin"))
        return fail();

    // The indexes and triggers are set aside while the rows go in and made again afterwards, as
    // the program defined them; the caller then rebuilds what the triggers would have kept.
    std::vector<std::pair<std::string, std::string>> setAside;  // (type, name) -> sql
    {
        Statement st;
        if (!db.prepare(
                st, "select type, name, sql from sqlite_master where type in ('index', 'trigger') and sql is not null"))
            return fail();
        while (sqlite3_step(st.stmt) == SQLITE_ROW)
            setAside.emplace_back(std::string(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 0))) + ' '
                                      + reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 1)),
                                  reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 2)));
    }
    for (const auto &[what, sql] : setAside)
        if (!db.exec(("drop " + what).c_str()))
            return fail();

    {
        Statement st;
        if (!db.prepare(
                st,
                "insert into tb_Student(StudentNO, StudentName, StudentPhone, FatherPhone, MotherPhone, Weixin, QQ, "
                "Email, IDCard, Address, School, Grade, Major, Teacher, Classtime, Classroom, Tuition) values("
                    + placeholders(17) + ")"))
            return fail();
        for (int i = 0; i < sizes.students; ++i) {
            const Student s = student(i);
            for (const std::string *f :
                 {&s.no, &s.name, &s.phone, &s.father, &s.mother, &s.weixin, &s.qq, &s.email, &s.idCard, &s.address,
                  &s.school, &s.grade, &s.major, &s.teacher, &s.classtime, &s.classroom})
                st.text(*f);
            st.real(s.tuition);
            if (!st.run())
                return db.failed("student"), fail();
        }
    }
    {
        Statement st;
        if (!db.prepare(
                st,
                "insert into tb_Product(Code, Major, Teacher, Classtime, Classroom, ProductUnit, Price, Remark) values("
                    + placeholders(8) + ")"))
            return fail();
        for (int i = sizes.courses - 1; i >= 0; --i) {  // the sold courses are the newest
            const Course c = course(i);
            for (const std::string *f : {&c.code, &c.major, &c.teacher, &c.classtime, &c.classroom, &c.unit})
                st.text(*f);
            st.real(c.price);
            st.text(c.remark);
            if (!st.run())
                return db.failed("course"), fail();
        }
    }
    {
        Writer w{db, {}, {}, {}, sizes.students};
        if (!w.prepare())
            return fail();
        Random random(42);
        const int days = (sizes.receipts + ReceiptsPerDay - 1) / ReceiptsPerDay;
        const QDate first = today.addDays(1 - days);
        for (int i = 0; i < sizes.receipts; ++i) {
            const QDate day = first.addDays(i / ReceiptsPerDay);
            const int second = 8 * 3600 + (i % ReceiptsPerDay) * (12 * 3600 / ReceiptsPerDay);
            const std::string date = day.toString(u"yyyy-MM-dd"_s).toStdString()
                                     + format(" %02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
            if (!w.receipt(receiptNumber(day, i + 1), date, random))
                return fail();
        }
    }
    QElapsedTimer timer;
    timer.start();
    for (const auto &[what, sql] : setAside)
        if (!db.exec(sql.c_str()))
            return fail();
    std::fprintf(stderr, "  indexes made again in %.1f s\n", double(timer.elapsed()) / 1000);
    if (!db.exec("commit"))
        return fail();
    return true;
}

bool addTakenNumbers(const QString &path, const QDate &today, qint64 first, int count, QString *error)
{
    Connection db(path);
    auto fail = [&] {
        if (error)
            *error = db.error();
        return false;
    };
    if (!db.ok() || !db.exec("begin"))
        return fail();
    Writer w{db, {}, {}, {}, 1000};
    if (!w.prepare())
        return fail();
    Random random(7);
    const std::string date = today.toString(u"yyyy-MM-dd"_s).toStdString() + " 21:00:00";
    for (int i = 0; i < count; ++i)
        if (!w.receipt(receiptNumber(today, first + i), date, random))
            return fail();
    if (!db.exec("commit"))
        return fail();
    return true;
}

}  // namespace BenchData
