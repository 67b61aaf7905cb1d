// qinghe-bench: what the daily operations cost on years of receipts, each figure measured side by
// side with a reference in the same run, on data the program builds in a temporary folder.
//
// Usage: qinghe-bench [100k|1m|both]   (default 100k)
// With QINGHE_BENCH_KEEP set, the temporary Data folder is left in place for inspection.
//
// One line per figure:
//   <figure>: <value> ms; reference <value> ms (<what the reference is>); ratio <r>; goal <op> <g>; met
// Nothing here is asserted; the test suite never runs it.

#include "BenchData.h"
#include "audit/AuditTrail.h"

#include "db/ADOHelper.h"
#include "db/ServerLogin.h"
#include "domain/StudentRecord.h"
#include "masterdata/StudentRegister.h"
#include "money/GlobalHelper.h"
#include "receipts/CourseSearch.h"
#include "receipts/ReceiptHistoryModel.h"
#include "receipts/ReceiptHistoryPage.h"
#include "receipts/ReceiptNOHelper.h"
#include "receipts/ReceiptStore.h"
#include "schema/DataFolder.h"
#include "schema/Schema.h"
#include "settings/AppPaths.h"
#include "settings/IniHelper.h"
#include "statistics/StatReceiptModel.h"
#include "statistics/StatSaleModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QSqlDriver>
#include <QTableView>
#include <QTemporaryDir>

#include <sqlite3.h>
#ifdef QINGHE_BENCH_LIBPQ
#include "settings/Settings.h"
#include <QSettings>
#include <libpq-fe.h>
#endif

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// ---- Measuring ----

double elapsedMs(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double medianOf(int runs, const std::function<void()> &f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(elapsedMs(f));
    return median(times);
}

// Resident memory of this process in MB.
double residentMB()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields.at(1).toLongLong()) * 4096.0 / (1024.0 * 1024.0) : 0;
}

// Writes out what the building left in the page cache, so the disk is idle when saves are timed.
void settleDisk()
{
#ifdef Q_OS_UNIX
    ::sync();
#endif
}

int missedCount = 0;

// A goal on the value in ms (op "<") or on the ratio to the reference (op "<=" with ratio true).
struct Goal
{
    const char *op;
    double value;
    bool onRatio = false;
};

void report(const QString &figure, double ms, double referenceMs, const QString &reference, const Goal &goal)
{
    const double ratio = referenceMs > 0 ? ms / referenceMs : 0;
    const double measured = goal.onRatio ? ratio : ms;
    const bool met = QByteArrayView(goal.op) == "<" ? measured < goal.value : measured <= goal.value;
    if (!met)
        ++missedCount;
    const QString goalText =
        goal.onRatio ? u"%1 ratio"_s.arg(goal.value, 0, 'f', 1) : u"%1 ms"_s.arg(goal.value, 0, 'f', 0);
    std::printf("%s: %.2f ms; reference %.2f ms (%s); ratio %.2f; goal %s %s; %s\n", qUtf8Printable(figure), ms,
                referenceMs, qUtf8Printable(reference), ratio, goal.op, qUtf8Printable(goalText),
                met ? "met" : "missed");
    std::fflush(stdout);
}

void note(const QString &text)
{
    std::printf("  %s\n", qUtf8Printable(text));
    std::fflush(stdout);
}

// ---- The raw SQLite C API on the program's own connection ----

class Raw
{
public:
    Raw()
    {
        const QVariant h = ADOHelper::database().driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            m_db = *static_cast<sqlite3 *const *>(h.constData());
    }
    bool ok() const { return m_db != nullptr; }

    struct Stmt
    {
        sqlite3_stmt *s = nullptr;
        ~Stmt() { sqlite3_finalize(s); }
    };
    void prepare(Stmt &st, const QByteArray &sql)
    {
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st.s, nullptr) != SQLITE_OK)
            std::printf("  raw prepare failed: %s [%s]\n", sqlite3_errmsg(m_db), sql.constData());
    }
    void exec(const char *sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

    // Steps through every row, reading every column; returns the number of rows.
    static qint64 readAll(sqlite3_stmt *s)
    {
        qint64 rows = 0;
        const int columns = sqlite3_column_count(s);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                (void)sqlite3_column_text(s, c);
            ++rows;
        }
        sqlite3_reset(s);
        return rows;
    }
    qint64 readAll(const QByteArray &sql, const QList<QByteArray> &texts = {})
    {
        Stmt st;
        prepare(st, sql);
        for (int i = 0; i < texts.size(); ++i)
            sqlite3_bind_text(st.s, i + 1, texts.at(i).constData(), int(texts.at(i).size()), SQLITE_TRANSIENT);
        return readAll(st.s);
    }

    sqlite3 *db() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// ---- The receipt saved in the save figures ----

Receipt receiptWith30Lines()
{
    Receipt r;
    r.receiptDate = QDateTime::currentDateTime();
    r.payType = u"微信"_s;
    r.accountant = u"王会计"_s;
    r.recheck = u"周复核"_s;
    r.cashier = u"孙出纳"_s;
    r.remark = u"新生报名"_s;
    const BenchData::Student s = BenchData::student(12345);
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
        QByteArray line =
            "insert into tb_ReceiptDetail([index], ReceiptNO, Code, Major, Teacher, Classtime, Classroom, "
            "ProductUnit, Num, Price, SubTotal";
        for (int i = 9; i >= 1; --i)
            line += ", SubTotal" + QByteArray::number(i);
        line += ", Remark) values(?";
        for (int i = 1; i < 21; ++i)
            line += ", ?";
        raw.prepare(m_line, line + ')');
        raw.prepare(m_student, "select 1 from tb_Student where StudentNO = ? and StudentName = ? limit 1");
        raw.prepare(m_lastHash, "select Hash from tb_AuditLog order by ID desc limit 1");
        raw.prepare(m_audit, "insert into tb_AuditLog (Time, UserName, Action, ReceiptNO, Detail, PrevHash, Hash) "
                             "values (?, ?, ?, ?, ?, ?, ?)");
        m_auditDetail =
            u"学生：%1 %2；合计：%3；%4 行"_s.arg(r.student.studentNO, r.student.studentName, r.total.text())
                .arg(r.lines.size());

        const QString capital = *r.total.capitals();
        const GlobalHelper::DigitColumns digits = GlobalHelper::ReceiptDigitColumns(capital);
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
        m_total = r.total.toDouble();
        m_tuition = s.tuition.toDouble();
        m_studentNO = s.studentNO.toUtf8();
        m_studentName = s.studentName.toUtf8();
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

    bool save(const QByteArray &number)
    {
        auto text = [](sqlite3_stmt *s, int i, const QByteArray &v) {
            sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_STATIC);
        };
        if (sqlite3_exec(m_raw.db(), "begin", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        int c = 0;
        text(m_header.s, ++c, number);
        for (const QByteArray &v : m_headerValues)
            text(m_header.s, ++c, v);
        sqlite3_bind_double(m_header.s, ++c, m_total);
        for (const QByteArray &v : m_headerTail)
            text(m_header.s, ++c, v);
        sqlite3_bind_double(m_header.s, ++c, m_tuition);
        bool ok = sqlite3_step(m_header.s) == SQLITE_DONE;
        sqlite3_reset(m_header.s);
        int index = 0;
        for (const Line &l : m_lines) {
            if (!ok)
                break;
            c = 0;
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
            if (sqlite3_step(m_lastHash.s) == SQLITE_ROW)
                row.prevHash = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_lastHash.s, 0)));
            sqlite3_reset(m_lastHash.s);
            row.hash = AuditTrail::RowHash(row);
            const QList<QByteArray> values = {row.time.toUtf8(),   row.userName.toUtf8(), row.action.toUtf8(), number,
                                              row.detail.toUtf8(), row.prevHash.toUtf8(), row.hash.toUtf8()};
            for (int i = 0; i < values.size(); ++i)
                text(m_audit.s, i + 1, values[i]);
            ok = sqlite3_step(m_audit.s) == SQLITE_DONE;
            sqlite3_reset(m_audit.s);
        }
        ok = sqlite3_exec(m_raw.db(), ok ? "commit" : "rollback", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
        return ok;
    }

private:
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

QString counterText(qint64 counter)
{
    return u"%1"_s.arg(counter, BenchData::CounterWidth, 10, QLatin1Char('0'));
}

#ifdef QINGHE_BENCH_LIBPQ
// ---- The server: a 30-line save through the program and through raw libpq ----

// The same rows as the program writes for a receipt, through libpq with statements prepared
// once, in one transaction: header, lines, the student check, the audit row chained to the last
// one (the trail locked against other writers as the program locks it).
class PqSave
{
public:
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
        bool ok = command("begin");
        m_header[0] = number;
        ok = ok && run("h", m_header);
        for (QList<QByteArray> &line : m_lines) {
            line[1] = number;
            ok = ok && run("l", line);
        }
        ok = ok && run("s", m_student);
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
            ok = PQresultStatus(last) == PGRES_TUPLES_OK;
            if (ok && PQntuples(last) > 0)
                row.prevHash = QString::fromUtf8(PQgetvalue(last, 0, 0));
            PQclear(last);
            row.hash = AuditTrail::RowHash(row);
            ok = ok
                 && run("a2", {row.time.toUtf8(), row.userName.toUtf8(), row.action.toUtf8(), number,
                               row.detail.toUtf8(), row.prevHash.toUtf8(), row.hash.toUtf8()});
        }
        return command(ok ? "commit" : "rollback") && ok;
    }

    QByteArray error() const { return m_error; }

private:
    void prepare(const char *name, const QByteArray &sql, int params)
    {
        PGresult *r = PQprepare(m_conn, name, sql.constData(), params, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            m_error = PQerrorMessage(m_conn);
        PQclear(r);
    }
    bool command(const char *sql)
    {
        PGresult *r = PQexec(m_conn, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok)
            m_error = PQerrorMessage(m_conn);
        PQclear(r);
        return ok;
    }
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

// The server named by connection.ini (the file pg_cluster.sh writes), emptied first.
void measureServer(const QString &connectionIni)
{
    const QSettings cluster(connectionIni, QSettings::IniFormat);
    const QString host = cluster.value(u"postgresql/Host"_s).toString();
    const QString port = cluster.value(u"postgresql/Port"_s).toString();
    const QString database = cluster.value(u"postgresql/Database"_s).toString();
    const QString user = cluster.value(u"postgresql/UserID"_s).toString();
    const QString password = cluster.value(u"postgresql/Password"_s).toString();
    const QByteArray conninfo =
        u"host=%1 port=%2 dbname=%3 user=%4 password=%5"_s.arg(host, port, database, user, password).toUtf8();
    PGconn *conn = PQconnectdb(conninfo.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::printf("cannot reach the server: %s\n", PQerrorMessage(conn));
        PQfinish(conn);
        ++missedCount;
        return;
    }
    PQclear(PQexec(conn, "set client_min_messages = warning"));
    PQclear(PQexec(conn, "drop schema public cascade"));
    PQclear(PQexec(conn, "create schema public"));

    QTemporaryDir dir;
    AppPaths::setDataDir(dir.filePath(u"Data"_s));
    QString error;
    if (!DataFolder::ensure(AppPaths::dataDir(), &error)) {
        std::printf("cannot create the Data folder: %s\n", qUtf8Printable(error));
        ++missedCount;
        PQfinish(conn);
        return;
    }
    Settings::DatabaseKind.write(u"postgresql"_s);
    Settings::ServerHost.write(host);
    Settings::ServerPort.write(port.toInt());
    Settings::ServerDatabase.write(database);
    Settings::ServerUserID.write(user);
    ServerLogin::StorePassword(password);
    ADOHelper::closeDatabase();
    if (!ADOHelper::TryConnect(5, ADOHelper::access()) || !ADOHelper::isServer()) {
        std::printf("the program cannot open the server: %s\n", qUtf8Printable(ADOHelper::connectionError()));
        ++missedCount;
        PQfinish(conn);
        return;
    }
    std::printf("== the server %s:%s/%s\n", qUtf8Printable(host), qUtf8Printable(port), qUtf8Printable(database));

    Receipt receipt = receiptWith30Lines();
    PqSave pq(conn, receipt);
    qint64 rawCounter = 1;
    const QDate today = QDate::currentDate();
    auto programSave = [&] {
        const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(receipt);
        if (!o)
            std::printf("  save refused: %s\n", qUtf8Printable(o.error));
    };
    auto referenceSave = [&] {
        if (!pq.save(QByteArray::fromStdString(BenchData::receiptNumber(today, rawCounter++, "RAW"))))
            std::printf("  libpq save failed: %s\n", pq.error().constData());
    };
    std::vector<double> programTimes, rawTimes;
    for (int i = 0; i < 3; ++i) {  // warm both paths
        receipt.receiptNO = *ReceiptNOHelper::GenerateReceiptNO();
        programSave();
        referenceSave();
    }
    for (int i = 0; i < 25; ++i) {
        receipt.receiptNO = *ReceiptNOHelper::GenerateReceiptNO();
        programTimes.push_back(elapsedMs(programSave));
        rawTimes.push_back(elapsedMs(referenceSave));
    }
    report(u"server: save of a 30-line receipt (ReceiptStore::SaveNewReceipt)"_s, median(programTimes),
           median(rawTimes), u"libpq, same rows in one transaction, prepared statements, same server"_s,
           {"<=", 1.3, true});
    ADOHelper::closeDatabase();
    PQfinish(conn);
}
#endif

// ---- One database size ----

void measure(int receipts)
{
    QTemporaryDir dir;
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("QINGHE_BENCH_KEEP"));  // keep the data to inspect it
    AppPaths::setDataDir(dir.filePath(u"Data"_s));
    QString error;
    if (!DataFolder::ensure(AppPaths::dataDir(), &error)) {
        std::printf("cannot create the Data folder: %s\n", qUtf8Printable(error));
        ++missedCount;
        return;
    }
    BenchData::Sizes sizes;
    sizes.receipts = receipts;
    const QDate today = QDate::currentDate();
    const double fillMs = elapsedMs([&] {
        if (!BenchData::fill(AppPaths::databaseFile(), sizes, today, &error))
            std::printf("filling failed: %s\n", qUtf8Printable(error));
    });
    std::printf("== %d receipts (3 lines each), %d students, %d courses; built in %.1f s in %s (%.0f MB)\n", receipts,
                sizes.students, sizes.courses, fillMs / 1000, qUtf8Printable(dir.path()),
                double(QFileInfo(AppPaths::databaseFile()).size()) / (1024.0 * 1024.0));
    std::fflush(stdout);

    IniHelper::WriteIniString(u"Main"_s, u"ReceiptNOPreCustom"_s, QString::fromLatin1(BenchData::Prefix));
    IniHelper::WriteIniString(u"Main"_s, u"ReceiptNOPreDate"_s, u"-1"_s);
    IniHelper::WriteIniString(u"Main"_s, u"ReceiptNOBeginNum"_s, counterText(receipts + 1));

    const double summaryMs = elapsedMs([&] {
        QSqlDatabase db = ADOHelper::database();
        if (!Schema::rebuildStatSummaries(db, &error))
            std::printf("rebuilding the statistics summaries failed: %s\n", qUtf8Printable(error));
    });
    note(u"statistics summaries rebuilt in %1 s"_s.arg(summaryMs / 1000, 0, 'f', 1));
    settleDisk();

    Raw raw;
    if (!raw.ok()) {
        std::printf("cannot open the database: %s\n", qUtf8Printable(ADOHelper::connectionError()));
        ++missedCount;
        return;
    }

    // -- History list --
    const QByteArray listColumns = "ReceiptNO, ReceiptDate, Total, StudentNO, StudentName, StudentPhone, FatherPhone, "
                                   "MotherPhone, Weixin, QQ, Email, IDCard, Address, School, Grade, Major, Teacher, "
                                   "Classtime, Classroom, Tuition, PayType, Accountant, Recheck, Cashier, Remark";
    {
        auto page = std::make_unique<ReceiptHistoryPage>();
        page->resize(1280, 800);
        page->show();
        auto paint = [&] {
            QCoreApplication::processEvents();
            (void)page->grab();
        };
        paint();  // fonts and styles are loaded by the empty page
        const double rssBefore = residentMB();
        const double openMs = elapsedMs([&] {
            page->LoadHistory();
            paint();
        });
        const double reloadMs = medianOf(5, [&] {
            page->LoadHistory();
            paint();
        });
        const double readAllMs = elapsedMs(
            [&] { raw.readAll("select rowid, " + listColumns + " from tb_ReceiptMain order by ReceiptNO desc"); });
        report(u"history reload to first painted screen (%1 rows)"_s.arg(page->model->rowCount()), reloadMs, readAllMs,
               u"C API reading every listed row, all columns"_s, {"<", 100});
        note(u"first load after the page was built: %1 ms"_s.arg(openMs, 0, 'f', 2));

        struct SortFigure
        {
            const char *caption;
            int column;
            const char *orderBy;
        };
        const SortFigure sorts[] = {{"合计金额", ReceiptHistoryModel::ColTotal, "Total"},
                                    {"学生姓名", ReceiptHistoryModel::ColStudentName, "StudentName"},
                                    {"收据编号", ReceiptHistoryModel::ColReceiptNO, "ReceiptNO"}};
        for (const SortFigure &s : sorts) {
            double worst = 0;
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                worst = std::max(worst, medianOf(3, [&] {
                                     page->sgList->sortByColumn(s.column, order);
                                     paint();
                                 }));
            }
            const QByteArray by = s.orderBy;
            const double refMs = elapsedMs(
                [&] { raw.readAll("select rowid from tb_ReceiptMain order by " + by + " asc, ReceiptNO desc"); });
            report(u"history sort by %1 (slower direction)"_s.arg(QString::fromUtf8(s.caption)), worst, refMs,
                   u"C API reading every row id in that order"_s, {"<", 300});
        }
        const double endMs = elapsedMs([&] {
            page->sgList->scrollToBottom();
            paint();
        });
        note(u"jump to the last screen (sorted by 收据编号): %1 ms"_s.arg(endMs, 0, 'f', 2));
        page->sgList->sortByColumn(ReceiptHistoryModel::ColTotal, Qt::DescendingOrder);
        paint();
        const double middleMs = elapsedMs([&] {
            page->sgList->verticalScrollBar()->setValue(page->sgList->verticalScrollBar()->maximum() / 2);
            paint();
        });
        note(u"jump to the middle (sorted by 合计金额): %1 ms"_s.arg(middleMs, 0, 'f', 2));
        note(u"history model RSS growth (reloads, sorts, jumps): %1 MB"_s.arg(residentMB() - rssBefore, 0, 'f', 1));
    }

    // -- Statistics, no condition ticked --
    {
        StatSaleModel model;
        int rows = 0;
        const double ms = medianOf(3, [&] {
            rows = model.run({});
            (void)model.chartData();
        });
        const double refMs = elapsedMs([&] {
            raw.readAll(
                "select d.Major, d.ProductUnit, d.Price, total(d.Num), total(d.SubTotal) from tb_ReceiptDetail d "
                "join tb_ReceiptMain m on m.ReceiptNO = d.ReceiptNO group by d.Major, d.ProductUnit, d.Price "
                "order by total(d.SubTotal) desc, d.Major, d.ProductUnit, d.Price");
        });
        report(u"sales statistics, no condition, %1 lines (%2 result rows)"_s.arg(receipts * 3).arg(rows), ms, refMs,
               u"C API running the plain join of every line with its receipt"_s, {"<", 500});
    }
    {
        StatReceiptModel model;
        int rows = 0;
        const double ms = medianOf(3, [&] {
            rows = model.run({});
            for (int r = 0; r < 30; ++r)
                for (int c = 0; c < StatReceiptModel::ColumnCount; ++c)
                    (void)model.data(model.index(r, c));
            (void)model.data(model.index(model.rowCount() - 1, StatReceiptModel::ColTotal));
        });
        const double refMs = elapsedMs([&] {
            raw.readAll("select rowid from tb_ReceiptMain order by ReceiptDate asc, ReceiptNO asc");
            raw.readAll("select total(Total) from tb_ReceiptMain");
            raw.readAll("select substr(ReceiptDate, 1, 10) as period, total(Total) from tb_ReceiptMain group by period "
                        "order by period");
        });
        report(u"receipt statistics, no condition, %1 receipts, first screen and chart"_s.arg(rows), ms, refMs,
               u"C API running the plain passes: row ids in order, sum, sums per day"_s, {"<", 100});
        const double readMs = elapsedMs([&] {
            for (int r = 0; r < std::min(rows, 20000); ++r)
                (void)model.data(model.index(r, StatReceiptModel::ColReceiptNO));
        });
        note(u"receipt statistics, reading the first 20,000 rows in order (as an export does): %1 ms"_s.arg(readMs, 0,
                                                                                                            'f', 0));
    }

    // -- Saving a 30-line receipt --
    Receipt receipt = receiptWith30Lines();
    RawSave rawSave(raw, receipt);
    qint64 rawCounter = 1;
    // The number is proposed before the save, as the editor proposes it when the form is
    // cleared; the figure is the save itself.
    auto proposeNumber = [&] { receipt.receiptNO = *ReceiptNOHelper::GenerateReceiptNO(); };
    auto programSave = [&] {
        const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(receipt);
        if (!o)
            std::printf("  save refused: %s\n", qUtf8Printable(o.error));
    };
    auto referenceSave = [&] {
        if (!rawSave.save(QByteArray::fromStdString(BenchData::receiptNumber(today, rawCounter++, "RAW"))))
            std::printf("  raw save failed: %s\n", sqlite3_errmsg(raw.db()));
    };
    std::vector<double> programTimes, rawTimes;
    settleDisk();
    for (int i = 0; i < 2; ++i) {  // warm both paths
        proposeNumber();
        programSave();
        referenceSave();
    }
    for (int i = 0; i < 15; ++i) {
        proposeNumber();
        programTimes.push_back(elapsedMs(programSave));
        rawTimes.push_back(elapsedMs(referenceSave));
    }
    const double rawSaveMs = median(rawTimes);
    note(u"reading the numbering, a part of every save (settings and counter row): %1 ms"_s.arg(
        medianOf(15, [] { (void)ReceiptNOHelper::ReadNumbering(); }), 0, 'f', 2));
    report(u"save of a 30-line receipt (ReceiptStore::SaveNewReceipt)"_s, median(programTimes), rawSaveMs,
           u"C API, same rows in one transaction, prepared statements, same connection and disk"_s, {"<=", 1.3, true});

    // -- Saving when the next K generated numbers are taken --
    {
        constexpr int K = 1000;
        const qint64 first = receipts + 1000;
        ADOHelper::closeDatabase();
        if (!BenchData::addTakenNumbers(AppPaths::databaseFile(), today, first, K, &error))
            std::printf("  adding taken numbers failed: %s\n", qUtf8Printable(error));
        Raw reopened;
        RawSave rawAgain(reopened, receipt);
        std::vector<double> times, refs;
        QString stored;
        for (int i = 0; i < 3; ++i) {
            ReceiptNOHelper::StoreCounter(QString::fromLatin1(BenchData::Prefix), counterText(first));
            receipt.receiptNO = *ReceiptNOHelper::GenerateReceiptNO();
            ReceiptStore::Outcome o;
            times.push_back(elapsedMs([&] { o = ReceiptStore::SaveNewReceipt(receipt); }));
            stored = o ? o.receiptNO : u"refused: "_s + o.error;
            refs.push_back(elapsedMs([&] {
                rawAgain.save(QByteArray::fromStdString(BenchData::receiptNumber(today, rawCounter++, "RAW")));
            }));
        }
        report(u"save when %1 generated numbers in a row are taken"_s.arg(K), median(times), median(refs),
               u"C API save of the same rows"_s, {"<", 50});
        note(u"stored as %1"_s.arg(stored));
    }

    // -- Course popup: one keystroke at a time --
    {
        const QStringList keystrokes = {u"钢"_s, u"钢琴"_s, u"钢琴高"_s, u"钢琴高级"_s,
                                        u"K"_s,  u"K09"_s,  u"K0999"_s,  u"无此课程"_s};
        const double rssBefore = residentMB();
        double worst = 0, worstRef = 0;
        QString worstText;
        for (const QString &text : keystrokes) {
            const double ms = medianOf(3, [&] { (void)CourseSearch::Find(text, 20); });
            if (ms > worst) {
                worst = ms;
                worstText = text;
                QByteArray pattern = '%' + text.toUtf8() + '%';
                worstRef = elapsedMs([&] {
                    raw.readAll(
                        "select Code, Major, Teacher, Classtime, Classroom, ProductUnit, Price, Remark from tb_Product "
                        "where Code like ?1 escape '\\' or Major like ?1 escape '\\' order by id desc",
                        {pattern});
                });
            }
        }
        report(u"course popup, one keystroke (slowest: \"%1\"), %2 courses"_s.arg(worstText).arg(sizes.courses), worst,
               worstRef, u"C API reading every match of that text"_s, {"<", 50});
        note(u"course search RSS growth: %1 MB"_s.arg(residentMB() - rssBefore, 0, 'f', 1));
    }

    // -- Student lookup by name --
    {
        QList<QString> names;
        for (int i = 0; i < 50; ++i)
            names << QString::fromStdString(BenchData::student(i * 9973 % sizes.students).name);
        int index = 0;
        const double ms =
            medianOf(int(names.size()), [&] { (void)GlobalHelper::FindStudentByName(names.at(index++)); });
        index = 0;
        const double refMs = medianOf(int(names.size()), [&] {
            raw.readAll("select * from tb_Student where StudentName = ? order by ID limit 1",
                        {names.at(index++).toUtf8()});
        });
        report(u"LoadStudentByName (GlobalHelper::FindStudentByName), %1 students"_s.arg(sizes.students), ms, refMs,
               u"C API reading the first student of that name"_s, {"<", 5});
    }

    ADOHelper::closeDatabase();
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLower() : u"100k"_s;
#ifdef QINGHE_BENCH_LIBPQ
    if (mode == QLatin1String("server")) {
        const QString ini = qEnvironmentVariable("QINGHE_PG_CONNECTION");
        if (ini.isEmpty()) {
            std::fprintf(stderr, "qinghe-bench server: QINGHE_PG_CONNECTION names the connection.ini of a cluster "
                                 "(tests/server/pg_cluster.sh start DIR PORT writes DIR/connection.ini)\n");
            return 2;
        }
        measureServer(ini);
        std::printf("== %s; %d missed\n", missedCount == 0 ? "all goals met" : "goals missed", missedCount);
        return missedCount == 0 ? 0 : 1;
    }
#endif
    QList<int> sizes;
    if (mode == QLatin1String("100k"))
        sizes = {100000};
    else if (mode == QLatin1String("1m"))
        sizes = {1000000};
    else if (mode == QLatin1String("both"))
        sizes = {100000, 1000000};
    else {
        std::fprintf(stderr, "usage: qinghe-bench [100k|1m|both|server]\n");
        return 2;
    }
    const double totalMs = elapsedMs([&] {
        for (const int receipts : sizes)
            measure(receipts);
    });
    std::printf("== %s in %.0f s; %d missed\n", missedCount == 0 ? "all goals met" : "goals missed", totalMs / 1000,
                missedCount);
    return missedCount == 0 ? 0 : 1;
}
