// qinghe-concurrent-saves: several desks save receipts on one database at the same moment.
//
//   qinghe-concurrent-saves [DESKS [SAVES]] [--series shared|desk] [--lines N]
//       one run: DESKS processes (default 4) of SAVES saves each (default 100), N lines per
//       receipt (default 3), all desks in one numbering series (shared, the default) or each
//       desk in a series of its own (desk: its own receipt-number prefix)
//   qinghe-concurrent-saves --table [SAVES] [--lines N]
//       the table by hand: 1, 2, 4, 8 and 16 desks, one shared series and a series per desk,
//       SAVES saves per desk (default 40) of N lines (default 30); e.g. on a server
//       QINGHE_TEST_ENGINE=postgresql QINGHE_PG_CONNECTION=DIR/connection.ini
//           build/tests/concurrency/qinghe-concurrent-saves --table
//       (measure on a cluster with fsync on: tests/server/pg_cluster.sh starts one with fsync off)
//
// The database is a fresh Data folder's SQLite file, or the PostgreSQL server of the server tests
// when QINGHE_TEST_ENGINE=postgresql (QINGHE_PG_CONNECTION names its connection.ini). Each desk
// (this program with --desk) opens the database, waits until every desk is ready, then saves its
// receipts through ReceiptStore as the receipt page does: it takes the number the editor would
// propose and saves at once, so the desks of one series keep proposing the same numbers and the
// save decides. It prints "S number microseconds" per stored receipt; a refused save or any
// message shown to the user is an error. Afterwards the parent checks:
//
// - every desk finished, none saw an error or a message;
// - the numbers the desks were given are distinct (without regard to letter case), and the
//   database holds exactly those receipts (no duplicate, none lost);
// - every receipt is complete: its lines, adding up to its total;
// - the audit trail holds one 保存 row per receipt, every chain whole (one chain per series).
//
// Prints the counts and a line of the table (saves per second over the time from the first save
// to the last, latency of one save at the 50th and 99th percentile); exit code 1 on any violation.

#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "receipts/ReceiptStore.h"
#include "session/Session.h"
#include "settings/AppPaths.h"
#include "settings/Settings.h"
#include "support/TestSupport.h"
#include "text/MessageSink.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    int desks = 4;
    int saves = 100;
    int lines = 3;
    bool seriesPerDesk = false;
};

QString seriesName(bool perDesk)
{
    return perDesk ? u"per desk"_s : u"shared"_s;
}

Receipt makeReceipt(int desk, int n, int lines)
{
    Receipt r;
    r.receiptDate = QDateTime(QDate::currentDate(), QTime(10, 0, 0));
    r.payType = u"现金"_s;
    r.cashier = u"出纳%1"_s.arg(desk);
    r.student.studentNO = u"D%1-%2"_s.arg(desk).arg(n % 7);
    r.student.studentName = u"学生%1"_s.arg(n % 7);
    for (int i = 0; i < lines; ++i) {
        ReceiptLine line;
        line.code = u"C%1"_s.arg(i + 1);
        line.major = u"课程%1"_s.arg(i + 1);
        line.productUnit = u"课时"_s;
        line.num = i % 3 + 1;
        line.price = Money::fromCents((100 + desk) * 100 + n * 50);
        line.subTotal = *ReceiptMath::LineAmount(line.num, line.price);
        r.total += line.subTotal;
        r.lines.append(line);
    }
    r.remark = u"desk %1 save %2"_s.arg(desk).arg(n);
    return r;
}

// A desk of its own series reads its settings from a folder of its own, a copy of the shared
// one with its own prefix; the database stays the one opened from the shared folder.
bool useOwnSeries(const QString &dataDir, int desk)
{
    const QString own = QDir(dataDir).filePath(u"desk%1"_s.arg(desk));
    if (!QDir().mkpath(own))
        return false;
    QFile::remove(QDir(own).filePath(u"Config.ini"_s));
    if (!QFile::copy(AppPaths::configFile(), QDir(own).filePath(u"Config.ini"_s)))
        return false;
    AppPaths::setDataDir(own);
    return Settings::ReceiptNOPreCustom.write(u"K%1-"_s.arg(desk, 2, 10, QLatin1Char('0')));
}

int runDesk(const QString &dataDir, int desk, int saves, bool ownSeries, int lines)
{
    AppPaths::setDataDir(dataDir);
    int messages = 0;
    MessageSink::setHandler([&](const MessageSink::Message &m) {
        std::fprintf(stderr, "desk %d, message: %s\n", desk, m.text.toUtf8().constData());
        ++messages;
        return MessageSink::Answer::No;
    });
    if (!ADOHelper::database().isOpen()) {
        std::fprintf(stderr, "desk %d cannot open the database: %s\n", desk,
                     ADOHelper::connectionError().toUtf8().constData());
        return 2;
    }
    if (ownSeries && !useOwnSeries(dataDir, desk)) {
        std::fprintf(stderr, "desk %d cannot set up its series\n", desk);
        return 2;
    }
    // every desk starts when all are ready
    std::printf("ready\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);

    int replaced = 0;
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    for (int n = 0; n < saves; ++n) {
        Receipt r = makeReceipt(desk, n, lines);
        const auto proposed = ReceiptStore::NextFreeReceiptNO(r.receiptDate.date());
        if (!proposed.value) {
            std::fprintf(stderr, "desk %d, no number proposed: %s\n", desk, proposed.error.toUtf8().constData());
            return 1;
        }
        r.receiptNO = *proposed.value;
        QElapsedTimer took;
        took.start();
        const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(r);
        const qint64 micros = took.nsecsElapsed() / 1000;
        if (!o) {
            std::fprintf(stderr, "desk %d, save %d refused: %s\n", desk, n, o.error.toUtf8().constData());
            return 1;
        }
        replaced += o.numberReplaced ? 1 : 0;
        std::printf("S %s %lld\n", o.receiptNO.toUtf8().constData(), qlonglong(micros));
    }
    std::printf("T %lld %lld\n", qlonglong(start), qlonglong(QDateTime::currentMSecsSinceEpoch()));
    std::printf("replaced %d\n", replaced);
    std::fflush(stdout);
    return messages == 0 ? 0 : 1;
}

struct Stored
{
    QStringList numbers;
    QStringList incomplete;
};

Stored readStored(int lines)
{
    Stored s;
    QSqlQuery q;
    if (!ADOHelper::select(q, u"select m.ReceiptNO, m.Total, count(d.ReceiptNO), coalesce(sum(d.SubTotal), 0) "
                              "from tb_ReceiptMain m left join tb_ReceiptDetail d on d.ReceiptNO = m.ReceiptNO "
                              "group by m.ReceiptNO, m.Total"_s)) {
        s.incomplete << u"cannot read the receipts"_s;
        return s;
    }
    while (q.next()) {
        const QString number = q.value(0).toString();
        s.numbers << number;
        if (q.value(2).toInt() != lines
            || qRound64(q.value(1).toDouble() * 100) != qRound64(q.value(3).toDouble() * 100))
            s.incomplete << u"%1 (%2 lines, total %3, lines add up to %4)"_s.arg(
                number, q.value(2).toString(), q.value(1).toString(), q.value(3).toString());
    }
    return s;
}

struct Figures
{
    QString engine;
    qint64 saves = 0;
    double perSecond = 0;
    double p50 = 0;
    double p99 = 0;
    qint64 duplicates = 0;
    qint64 lost = 0;
    int chains = 0;
    bool chainsWhole = false;
    int replaced = 0;
    QStringList problems;
};

double percentile(QList<qint64> micros, double p)
{
    if (micros.isEmpty())
        return 0;
    std::sort(micros.begin(), micros.end());
    const qsizetype at = std::min(micros.size() - 1, qsizetype(p * double(micros.size() - 1) + 0.5));
    return double(micros.at(at)) / 1000.0;
}

Figures runOnce(const Run &run)
{
    Figures f;
    TestSupport::TempDataDir data;
    if (!data.isValid() || !ADOHelper::database().isOpen()) {
        f.problems << u"cannot prepare the database: "_s + ADOHelper::connectionError();
        return f;
    }
    f.engine = ADOHelper::isServer() ? u"PostgreSQL"_s : u"SQLite"_s;
    ADOHelper::closeDatabase();

    QList<QProcess *> desks;
    for (int desk = 1; desk <= run.desks; ++desk) {
        auto *p = new QProcess;
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        p->start(QCoreApplication::applicationFilePath(),
                 {u"--desk"_s, data.path(), QString::number(desk), QString::number(run.saves),
                  run.seriesPerDesk ? u"desk"_s : u"shared"_s, QString::number(run.lines)});
        desks << p;
    }
    QList<QByteArray> output(desks.size());
    for (int i = 0; i < desks.size(); ++i) {
        QProcess *p = desks.at(i);
        while (!output[i].contains("ready\n") && p->state() != QProcess::NotRunning && p->waitForReadyRead(60'000))
            output[i] += p->readAllStandardOutput();
    }
    for (QProcess *p : std::as_const(desks)) {
        p->write("go\n");
        p->waitForBytesWritten();
    }

    QStringList given;
    QList<qint64> micros;
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = 0;
    for (int i = 0; i < desks.size(); ++i) {
        QProcess *p = desks.at(i);
        if (!p->waitForFinished(600'000)) {
            p->kill();
            p->waitForFinished();
            f.problems << u"desk %1 did not finish"_s.arg(i + 1);
        }
        const QString err = QString::fromUtf8(p->readAllStandardError()).trimmed();
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            f.problems << u"desk %1 failed (exit %2): %3"_s.arg(i + 1).arg(p->exitCode()).arg(err);
        else if (!err.isEmpty())
            f.problems << u"desk %1 said: %2"_s.arg(i + 1).arg(err);
        output[i] += p->readAllStandardOutput();
        const QStringList lines = QString::fromUtf8(output[i]).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QStringList parts = line.split(u' ');
            if (parts.size() == 3 && parts.at(0) == u"S") {
                given << parts.at(1);
                micros << parts.at(2).toLongLong();
            } else if (parts.size() == 3 && parts.at(0) == u"T") {
                first = std::min(first, parts.at(1).toLongLong());
                last = std::max(last, parts.at(2).toLongLong());
            } else if (parts.size() == 2 && parts.at(0) == u"replaced") {
                f.replaced += parts.at(1).toInt();
            }
        }
        delete p;
    }
    f.saves = given.size();
    if (last > first)
        f.perSecond = double(given.size()) * 1000.0 / double(last - first);
    f.p50 = percentile(micros, 0.50);
    f.p99 = percentile(micros, 0.99);

    QSet<QString> distinct;
    for (const QString &n : std::as_const(given))
        distinct.insert(n.toLower());
    f.duplicates = given.size() - distinct.size();
    if (f.duplicates != 0)
        f.problems << u"%1 numbers given, only %2 distinct"_s.arg(given.size()).arg(distinct.size());

    const Stored stored = readStored(run.lines);
    QSet<QString> inDatabase;
    for (const QString &n : stored.numbers)
        inDatabase.insert(n.toLower());
    if (inDatabase.size() != stored.numbers.size())
        f.problems << u"the database holds a number twice"_s;
    f.lost = (distinct - inDatabase).size();
    if (inDatabase != distinct)
        f.problems << u"the database holds %1 receipts, the desks were given %2 numbers (%3 of them missing)"_s
                          .arg(stored.numbers.size())
                          .arg(given.size())
                          .arg(f.lost);
    for (const QString &bad : stored.incomplete)
        f.problems << u"incomplete receipt: "_s + bad;
    CurrentPower = RoleAdministrator();  // checking the trail is an administrator's
    const AuditTrail::CheckResult chain = AuditTrail::Check();
    f.chains = chain.chains;
    f.chainsWhole = chain.whole();
    if (!chain.whole())
        f.problems << u"the audit trail is broken at row %1: %2%3"_s.arg(chain.badId).arg(chain.why, chain.error);
    else if (chain.rows != stored.numbers.size())
        f.problems << u"the audit trail holds %1 rows for %2 receipts"_s.arg(chain.rows).arg(stored.numbers.size());
    if (chain.whole() && chain.chains != (run.seriesPerDesk ? run.desks : 1))
        f.problems << u"the audit trail holds %1 chains for %2 series"_s.arg(chain.chains)
                          .arg(run.seriesPerDesk ? run.desks : 1);
    if (given.size() != run.desks * run.saves)
        f.problems << u"%1 saves reported, %2 expected"_s.arg(given.size()).arg(run.desks * run.saves);
    ADOHelper::closeDatabase();
    return f;
}

void printHeader()
{
    std::printf("%-10s  %-8s  %5s  %5s  %5s  %8s  %8s  %8s  %10s  %4s  %s\n", "engine", "series", "desks", "lines",
                "saves", "saves/s", "p50 ms", "p99 ms", "duplicates", "lost", "audit chains");
}

void printRow(const Run &run, const Figures &f)
{
    std::printf("%-10s  %-8s  %5d  %5d  %5lld  %8.1f  %8.1f  %8.1f  %10lld  %4lld  %d %s\n",
                f.engine.toUtf8().constData(), seriesName(run.seriesPerDesk).toUtf8().constData(), run.desks, run.lines,
                f.saves, f.perSecond, f.p50, f.p99, f.duplicates, f.lost, f.chains, f.chainsWhole ? "whole" : "BROKEN");
    std::fflush(stdout);
}

int report(const Figures &f)
{
    for (const QString &p : std::as_const(f.problems))
        std::printf("PROBLEM: %s\n", p.toUtf8().constData());
    std::fflush(stdout);
    return f.problems.isEmpty() ? 0 : 1;
}

int usage()
{
    std::fprintf(stderr, "usage: qinghe-concurrent-saves [DESKS [SAVES]] [--series shared|desk] [--lines N]\n"
                         "       qinghe-concurrent-saves --table [SAVES] [--lines N]\n"
                         "The table on a server: QINGHE_TEST_ENGINE=postgresql QINGHE_PG_CONNECTION=DIR/connection.ini "
                         "qinghe-concurrent-saves --table\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestSupport::initApplication();
    QStringList args = app.arguments().mid(1);
    if (args.size() == 6 && args.at(0) == u"--desk")
        return runDesk(args.at(1), args.at(2).toInt(), args.at(3).toInt(), args.at(4) == u"desk", args.at(5).toInt());

    Run run;
    bool table = false;
    bool linesGiven = false;
    QList<int> numbers;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == u"--table") {
            table = true;
        } else if (a == u"--series" && i + 1 < args.size()) {
            const QString kind = args.at(++i);
            if (kind != u"shared" && kind != u"desk")
                return usage();
            run.seriesPerDesk = kind == u"desk";
        } else if (a == u"--lines" && i + 1 < args.size()) {
            run.lines = args.at(++i).toInt();
            linesGiven = true;
        } else {
            bool ok = false;
            numbers << a.toInt(&ok);
            if (!ok)
                return usage();
        }
    }
    if (table) {
        if (numbers.size() > 1)
            return usage();
        run.saves = numbers.value(0, 40);
        if (!linesGiven)
            run.lines = 30;
    } else {
        if (numbers.size() > 2)
            return usage();
        run.desks = numbers.value(0, run.desks);
        run.saves = numbers.value(1, run.saves);
    }
    if (run.desks < 1 || run.saves < 1 || run.lines < 1)
        return usage();

    if (!table) {
        const Figures f = runOnce(run);
        std::printf("%s: %d processes x %d saves (%s series): %lld receipts stored, %lld duplicates, %lld lost, "
                    "%d audit chains %s; %d proposed numbers were taken by another desk and replaced in the save\n",
                    f.engine.toUtf8().constData(), run.desks, run.saves,
                    seriesName(run.seriesPerDesk).toUtf8().constData(), f.saves, f.duplicates, f.lost, f.chains,
                    f.chainsWhole ? "whole" : "BROKEN", f.replaced);
        printHeader();
        printRow(run, f);
        return report(f);
    }
    printHeader();
    int failures = 0;
    for (const bool perDesk : {false, true}) {
        for (const int desks : {1, 2, 4, 8, 16}) {
            Run r = run;
            r.desks = desks;
            r.seriesPerDesk = perDesk;
            const Figures f = runOnce(r);
            printRow(r, f);
            failures += report(f);
        }
    }
    return failures == 0 ? 0 : 1;
}
