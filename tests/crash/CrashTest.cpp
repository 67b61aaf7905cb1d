// qinghe-crashtest: receipts survive a program killed at any moment.
//
//   qinghe-crashtest TRIALS [--seed N] [--keep DIR]
//
// Each trial starts a child (this program with --child) on one Data folder shared by all trials.
// The child saves, edits and deletes receipts in a loop through ReceiptStore, as the receipt pages
// do, and writes to a log what it is about to do ("B …") and, once the store reported success,
// what it did ("S number", "E old new", "D number", "A"), each line with one write(2), so a line
// the child wrote is in the file even when the child is killed the next instant. The parent kills
// the child with SIGKILL after a random time and then checks the database:
//
// - PRAGMA integrity_check gives "ok", and Config.ini still reads;
// - receipt numbers are unique (without regard to letter case);
// - every receipt has all its lines or none of them: its header says how many lines and which
//   version of the receipt it is, and its lines are exactly 1..K of that version, adding up to the
//   total; no line belongs to no receipt;
// - the stored receipts are exactly those the log accounts for: every success the child reported
//   is there (and every reported deletion gone), and the operation cut off by the kill either
//   happened completely or not at all.
//
// The trials go on from the state the previous one left. A violation stops the run with exit
// code 1 and a copy of the Data folder (--keep, or crashtest-failure/ in the current folder).
// scripts/crashtest.sh builds and runs this program.

#include "db/ADOHelper.h"
#include "receipts/ReceiptStore.h"
#include "schema/DataFolder.h"
#include "settings/AppPaths.h"
#include "settings/IniFile.h"
#include "settings/IniHelper.h"
#include "text/MessageSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// ---------------------------------------------------------------- the child

// One line to the log with a single write(2): once it returns, the line is the kernel's, and
// a SIGKILL cannot take it back.
class Log
{
public:
    explicit Log(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600))
    {}
    bool isOpen() const { return m_fd >= 0; }
    void line(const QString &text)
    {
        const QByteArray bytes = text.toUtf8() + '\n';
        if (::write(m_fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            std::_Exit(3);
    }

private:
    int m_fd;
};

// The header's Remark: how many lines the receipt has and which version of it this is. Each line's
// Remark repeats the version, so a header and lines from different saves are told apart.
QString headerMark(qsizetype lines, const QString &version)
{
    return u"lines=%1 v=%2"_s.arg(lines).arg(version);
}

Receipt makeReceipt(std::mt19937_64 &rng, const QString &version)
{
    std::uniform_int_distribution<int> lineCount(1, 6), num(1, 9), halfUnits(1, 4000), day(10, 13);
    Receipt r;
    r.receiptDate = QDateTime(QDate(2026, 12, day(rng)), QTime(9, 30, 0));
    r.payType = u"现金"_s;
    r.accountant = u"会计"_s;
    r.student.studentNO = u"S%1"_s.arg(num(rng));
    r.student.studentName = u"学生%1"_s.arg(num(rng));
    const int count = lineCount(rng);
    for (int i = 0; i < count; ++i) {
        ReceiptLine line;
        line.code = u"C%1"_s.arg(i + 1);
        line.major = u"课程%1"_s.arg(i + 1);
        line.productUnit = u"课时"_s;
        line.num = num(rng);
        line.price = Money::fromCents(halfUnits(rng) * 50);
        line.subTotal = *ReceiptMath::LineAmount(line.num, line.price);
        line.remark = u"v="_s + version;
        r.total += line.subTotal;
        r.lines.append(line);
    }
    r.remark = headerMark(count, version);
    return r;
}

QStringList storedNumbers()
{
    QStringList numbers;
    QSqlQuery q;
    if (ADOHelper::select(q, u"select ReceiptNO from tb_ReceiptMain"_s))
        while (q.next())
            numbers << q.value(0).toString();
    return numbers;
}

int runChild(const QString &dataDir, const QString &logPath, quint64 seed)
{
    AppPaths::setDataDir(dataDir);
    MessageSink::setHandler([](const MessageSink::Message &m) {
        std::fprintf(stderr, "message: %s\n", m.text.toUtf8().constData());
        return MessageSink::Answer::No;
    });
    Log log(logPath);
    if (!log.isOpen())
        return 2;
    std::mt19937_64 rng(seed);
    QStringList known = storedNumbers();
    if (!ADOHelper::database().isOpen()) {
        std::fprintf(stderr, "cannot open the database: %s\n", ADOHelper::connectionError().toUtf8().constData());
        return 2;
    }
    log.line(u"ready"_s);

    for (quint64 step = 0;; ++step) {
        const QString version = u"%1.%2"_s.arg(seed).arg(step);
        // mostly saves, edits and deletes; now and then everything is deleted at once
        int roll = std::uniform_int_distribution<int>(0, 999)(rng);
        if (known.size() < 5)
            roll = 0;  // save
        else if (known.size() > 60)
            roll = 800 + roll % 197;  // delete
        if (roll < 500) {
            Receipt r = makeReceipt(rng, version);
            // usually the number the editor proposes; now and then one that is taken
            if (!known.isEmpty() && roll % 10 == 0)
                r.receiptNO = known.at(std::uniform_int_distribution<qsizetype>(0, known.size() - 1)(rng));
            else
                r.receiptNO = ReceiptStore::NextFreeReceiptNO(r.receiptDate.date()).value.value_or(u"X"_s + version);
            log.line(u"B S"_s);
            const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(r);
            if (!o) {
                log.line(u"F "_s + QString(o.error).replace(u'\n', u' ').replace(u'\r', u' '));
                continue;
            }
            log.line(u"S "_s + o.receiptNO);
            known << o.receiptNO;
        } else if (roll < 800) {
            const qsizetype at = std::uniform_int_distribution<qsizetype>(0, known.size() - 1)(rng);
            const QString old = known.at(at);
            if (!ReceiptStore::LoadReceipt(old)) {
                log.line(u"F cannot load "_s + old);
                continue;
            }
            Receipt r = makeReceipt(rng, version);
            r.receiptNO = roll % 5 == 0 ? u"R"_s + version : old;  // sometimes renumbered
            log.line(u"B E "_s + old + u' ' + r.receiptNO);
            const ReceiptStore::Outcome o = ReceiptStore::ReplaceReceipt(old, r);
            if (!o) {
                log.line(u"F "_s + QString(o.error).replace(u'\n', u' ').replace(u'\r', u' '));
                continue;
            }
            log.line(u"E "_s + old + u' ' + r.receiptNO);
            known[at] = r.receiptNO;
        } else if (roll < 997) {
            const qsizetype at = std::uniform_int_distribution<qsizetype>(0, known.size() - 1)(rng);
            const QString number = known.at(at);
            log.line(u"B D "_s + number);
            const ReceiptStore::Outcome o = ReceiptStore::DeleteReceipt(number);
            if (!o) {
                log.line(u"F "_s + QString(o.error).replace(u'\n', u' ').replace(u'\r', u' '));
                continue;
            }
            log.line(u"D "_s + number);
            known.removeAt(at);
        } else {
            log.line(u"B A"_s);
            const ReceiptStore::Outcome o = ReceiptStore::DeleteAllReceipts();
            if (!o) {
                log.line(u"F "_s + QString(o.error).replace(u'\n', u' ').replace(u'\r', u' '));
                continue;
            }
            log.line(u"A"_s);
            known.clear();
        }
    }
}

// ---------------------------------------------------------------- the parent

struct Counts
{
    int trials = 0;
    int killedBeforeReady = 0;
    qint64 saves = 0, edits = 0, deletes = 0, deleteAlls = 0;
    int inFlightCommitted = 0, inFlightRolledBack = 0, noneInFlight = 0;
};

// What the log says the child did, from the receipts there were before it started.
struct Replay
{
    QSet<QString> receipts;
    QStringList pending;  // the "B …" line of the operation cut off by the kill, split; empty when none
    bool ready = false;
    QString refusal;  // the first operation the store refused, if any (none is expected)
    QString error;
};

Replay replay(const QSet<QString> &before, const QString &logPath, Counts &counts)
{
    Replay r;
    r.receipts = before;
    QFile file(logPath);
    if (!file.exists())
        return r;  // killed before it opened its log
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = u"cannot read the log: "_s + file.errorString();
        return r;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        if (raw.isEmpty())
            continue;
        const QStringList f = QString::fromUtf8(raw).split(u' ');
        const QString &op = f.at(0);
        if (op == u"ready") {
            r.ready = true;
        } else if (op == u"B") {
            r.pending = f.mid(1);
        } else if (op == u"F") {
            if (r.refusal.isEmpty())
                r.refusal = QString::fromUtf8(raw).mid(2);
            r.pending.clear();
        } else if (op == u"S" && f.size() == 2) {
            r.receipts.insert(f.at(1));
            r.pending.clear();
            ++counts.saves;
        } else if (op == u"E" && f.size() == 3) {
            r.receipts.remove(f.at(1));
            r.receipts.insert(f.at(2));
            r.pending.clear();
            ++counts.edits;
        } else if (op == u"D" && f.size() == 2) {
            r.receipts.remove(f.at(1));
            r.pending.clear();
            ++counts.deletes;
        } else if (op == u"A") {
            r.receipts.clear();
            r.pending.clear();
            ++counts.deleteAlls;
        } else {
            r.error = u"unreadable log line: "_s + QString::fromUtf8(raw);
            return r;
        }
    }
    return r;
}

QString sorted(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list.join(u' ');
}

// The checks on the database after a kill; the receipts it holds in *stored. Empty when all hold.
QStringList checkDatabase(const QString &dbPath, QSet<QString> *stored)
{
    QStringList problems;
    const QString name = u"crashcheck"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(dbPath);
        if (!db.open()) {
            problems << u"cannot open: "_s + db.lastError().text();
        } else {
            QSqlQuery q(db);
            auto rows = [&](const QString &sql) {
                QList<QStringList> out;
                if (!q.exec(sql)) {
                    problems << sql + u": "_s + q.lastError().text();
                    return out;
                }
                while (q.next()) {
                    QStringList row;
                    for (int i = 0; i < q.record().count(); ++i)
                        row << q.value(i).toString();
                    out << row;
                }
                return out;
            };
            const auto integrity = rows(u"PRAGMA integrity_check"_s);
            if (integrity.size() != 1 || integrity.at(0).value(0) != u"ok") {
                for (const QStringList &row : integrity)
                    problems << u"integrity_check: "_s + row.join(u' ');
            }
            for (
                const QStringList &row : rows(
                    u"select lower(ReceiptNO), count(*) from tb_ReceiptMain group by lower(ReceiptNO) having count(*) > 1"_s))
                problems << u"number stored %1 times: %2"_s.arg(row.at(1), row.at(0));
            for (const QStringList &row :
                 rows(u"select distinct d.ReceiptNO from tb_ReceiptDetail d "
                      "where not exists (select 1 from tb_ReceiptMain m where m.ReceiptNO = d.ReceiptNO)"_s))
                problems << u"lines without their receipt: "_s + row.at(0);
            // header: number, Remark "lines=K v=V", total; its lines: count, distinct indexes 1..K,
            // versions, sum
            const auto headers = rows(
                u"select m.ReceiptNO, m.Remark, m.Total, "
                "  (select count(*) from tb_ReceiptDetail d where d.ReceiptNO = m.ReceiptNO), "
                "  (select count(distinct \"index\") from tb_ReceiptDetail d where d.ReceiptNO = m.ReceiptNO), "
                "  (select coalesce(min(\"index\"), 0) || '-' || coalesce(max(\"index\"), 0) from tb_ReceiptDetail d "
                "where d.ReceiptNO = m.ReceiptNO), "
                "  (select group_concat(distinct d.Remark) from tb_ReceiptDetail d where d.ReceiptNO = m.ReceiptNO), "
                "  (select coalesce(sum(SubTotal), 0) from tb_ReceiptDetail d where d.ReceiptNO = m.ReceiptNO) "
                "from tb_ReceiptMain m"_s);
            for (const QStringList &h : headers) {
                stored->insert(h.at(0));
                const QStringList mark = h.at(1).split(u' ');
                const qsizetype k = mark.value(0).mid(6).toLongLong();
                const QString version = mark.value(1);
                const bool whole = mark.size() == 2 && k > 0 && h.at(3).toLongLong() == k && h.at(4).toLongLong() == k
                                   && h.at(5) == u"1-%1"_s.arg(k) && h.at(6) == version
                                   && std::abs(h.at(2).toDouble() - h.at(7).toDouble()) < 0.001;
                if (!whole)
                    problems << u"receipt %1 (%2, total %3) has %4 lines %5, versions %6, sum %7"_s.arg(
                        h.at(0), h.at(1), h.at(2), h.at(3), h.at(5), h.at(6), h.at(7));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return problems;
}

// The receipts found against those the log accounts for; empty when they agree.
QString compare(const Replay &expected, const QSet<QString> &stored, Counts &counts)
{
    const QSet<QString> &e = expected.receipts;
    const QStringList &p = expected.pending;
    if (p.isEmpty()) {
        ++counts.noneInFlight;
        return stored == e ? QString() : u"no operation was cut off"_s;
    }
    if (stored == e) {
        ++counts.inFlightRolledBack;
        return {};
    }
    bool committed = false;
    if (p.at(0) == u"S") {
        const QSet<QString> extra = stored - e;
        committed = extra.size() == 1 && (e - stored).isEmpty();
    } else if (p.at(0) == u"E" && p.size() == 3) {
        QSet<QString> after = e;
        after.remove(p.at(1));
        after.insert(p.at(2));
        committed = stored == after;
    } else if (p.at(0) == u"D" && p.size() == 2) {
        QSet<QString> after = e;
        after.remove(p.at(1));
        committed = stored == after;
    } else if (p.at(0) == u"A") {
        committed = stored.isEmpty();
    }
    if (committed) {
        ++counts.inFlightCommitted;
        return {};
    }
    return u"the operation cut off (%1) neither happened nor did not"_s.arg(p.join(u' '));
}

bool copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    bool ok = true;
    for (const QFileInfo &info :
         QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = QDir(to).filePath(info.fileName());
        ok = (info.isDir() ? copyFolder(info.filePath(), target) : QFile::copy(info.filePath(), target)) && ok;
    }
    return ok;
}

int runParent(int trials, quint64 seed, QString keep)
{
    QTemporaryDir work;
    if (!work.isValid())
        return 2;
    const QString dataDir = work.filePath(u"Data"_s);
    QString error;
    if (!DataFolder::ensure(dataDir, &error)) {
        std::fprintf(stderr, "cannot make the Data folder: %s\n", error.toUtf8().constData());
        return 2;
    }
    AppPaths::setDataDir(dataDir);
    // a counter wide enough for every save of a long run
    IniHelper::WriteIniString(u"Main"_s, u"ReceiptNOBeginNum"_s, u"000001"_s);
    const QString dbPath = AppPaths::databaseFile();
    const QString logPath = work.filePath(u"child.log"_s);
    const QString errPath = work.filePath(u"child.err"_s);
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());

    std::mt19937_64 rng(seed);
    Counts counts;
    QSet<QString> receipts;
    QElapsedTimer clock;
    clock.start();
    for (int trial = 1; trial <= trials; ++trial) {
        QFile::remove(logPath);
        const quint64 childSeed = rng();
        const QByteArray dataArg = QFile::encodeName(dataDir), logArg = QFile::encodeName(logPath),
                         seedArg = QByteArray::number(childSeed), errArg = QFile::encodeName(errPath);
        const pid_t pid = ::fork();
        if (pid < 0)
            return 2;
        if (pid == 0) {
            const int err = ::open(errArg.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err >= 0)
                ::dup2(err, 2);
            ::execl(self.constData(), self.constData(), "--child", dataArg.constData(), logArg.constData(),
                    seedArg.constData(), static_cast<char *>(nullptr));
            std::_Exit(127);
        }

        // One kill in ten may come while the child is still starting; the others while it works.
        const bool early = std::uniform_int_distribution<int>(0, 9)(rng) == 0;
        bool exited = false;
        int status = 0;
        if (!early) {
            QElapsedTimer waited;
            waited.start();
            for (;;) {
                QFile log(logPath);
                if (log.open(QIODevice::ReadOnly) && log.readLine().startsWith("ready"))
                    break;
                if (::waitpid(pid, &status, WNOHANG) == pid) {
                    exited = true;
                    break;
                }
                if (waited.elapsed() > 60000)
                    break;
                QThread::msleep(1);
            }
        }
        if (!exited) {
            const int delayMs = std::uniform_int_distribution<int>(0, early ? 60 : 400)(rng);
            QThread::usleep(quint64(std::uniform_int_distribution<int>(0, 999)(rng)) + quint64(delayMs) * 1000);
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        QStringList problems;
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            QFile err(errPath);
            err.open(QIODevice::ReadOnly);
            problems << u"the child ended by itself (status %1): %2"_s.arg(status).arg(
                QString::fromUtf8(err.readAll()).trimmed());
        }

        const Replay expected = replay(receipts, logPath, counts);
        if (!expected.ready)
            ++counts.killedBeforeReady;
        if (!expected.error.isEmpty())
            problems << expected.error;
        if (!expected.refusal.isEmpty())
            problems << u"the store refused a valid operation: "_s + expected.refusal;
        QSet<QString> stored;
        problems << checkDatabase(dbPath, &stored);
        if (problems.isEmpty()) {
            const QString mismatch = compare(expected, stored, counts);
            if (!mismatch.isEmpty()) {
                problems << mismatch;
                problems << u"missing: "_s + sorted(expected.receipts - stored);
                problems << u"unexpected: "_s + sorted(stored - expected.receipts);
            }
        }
        const std::optional<IniFile> config = IniFile::load(AppPaths::configFile(), &error);
        if (!config || !config->value(u"Main"_s, u"ReceiptNOBeginNum"_s))
            problems << u"Config.ini does not read: "_s + error;
        ++counts.trials;

        if (!problems.isEmpty()) {
            if (keep.isEmpty())
                keep = QDir::current().filePath(u"crashtest-failure"_s);
            QDir(keep).removeRecursively();
            copyFolder(work.path(), keep);
            std::printf("trial %d (child seed %llu): FAILED\n", trial, static_cast<unsigned long long>(childSeed));
            for (const QString &p : problems)
                std::printf("  %s\n", p.toUtf8().constData());
            std::printf("Data folder and child log kept in %s\n", QDir::toNativeSeparators(keep).toUtf8().constData());
            return 1;
        }
        receipts = stored;
        if (trial % 100 == 0 || trial == trials) {
            std::printf("%d trials, %lld s: %d receipts stored\n", trial,
                        static_cast<long long>(clock.elapsed() / 1000), int(receipts.size()));
            std::fflush(stdout);
        }
    }

    std::printf("\n%d trials (seed %llu), every one killed with SIGKILL; %d of them before the child was ready\n",
                counts.trials, static_cast<unsigned long long>(seed), counts.killedBeforeReady);
    std::printf("reported by the children and found: %lld saves, %lld edits, %lld deletes, %lld delete-alls\n",
                counts.saves, counts.edits, counts.deletes, counts.deleteAlls);
    std::printf(
        "operation cut off by the kill: %d committed whole, %d rolled back whole; %d kills between operations\n",
        counts.inFlightCommitted, counts.inFlightRolledBack, counts.noneInFlight);
    std::printf(
        "integrity_check ok, numbers unique, every receipt with all its lines, no success lost: %d of %d trials\n",
        counts.trials, trials);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args.at(0) == u"--child")
        return runChild(args.at(1), args.at(2), args.at(3).toULongLong());

    bool ok = false;
    const int trials = args.value(0).toInt(&ok);
    quint64 seed = std::random_device{}();
    QString keep;
    for (qsizetype i = 1; ok && i + 1 < args.size(); i += 2) {
        if (args.at(i) == u"--seed")
            seed = args.at(i + 1).toULongLong(&ok);
        else if (args.at(i) == u"--keep")
            keep = args.at(i + 1);
        else
            ok = false;
    }
    if (!ok || trials < 1 || args.size() % 2 == 0) {
        std::fprintf(stderr, "usage: qinghe-crashtest TRIALS [--seed N] [--keep DIR]\n");
        return 2;
    }
    return runParent(trials, seed, keep);
}
