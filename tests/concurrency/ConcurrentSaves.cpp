// qinghe-concurrent-saves: several desks save receipts on one database at the same moment.
//
//   qinghe-concurrent-saves [PROCESSES [SAVES]]      (default 4 processes, 100 saves each)
//
// The database is a fresh Data folder's SQLite file, or the PostgreSQL server of the server tests
// when QINGHE_TEST_ENGINE=postgresql (QINGHE_PG_CONNECTION names its connection.ini). Each process
// (this program with --desk) saves its receipts through ReceiptStore as the receipt page does: it
// takes the number the editor would propose and saves at once, so the desks keep proposing the
// same numbers and the save decides. It prints "S number" per stored receipt; a refused save or
// any message shown to the user is an error. Afterwards the parent checks:
//
// - every desk finished, none saw an error or a message;
// - the numbers the desks were given are distinct (without regard to letter case), and the
//   database holds exactly those receipts;
// - every receipt is complete: its three lines, adding up to its total;
// - the audit trail holds one 保存 row per receipt, in one unbroken hash chain.
//
// Prints the counts; exit code 1 on any violation.

#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "receipts/ReceiptStore.h"
#include "session/Session.h"
#include "settings/AppPaths.h"
#include "support/TestSupport.h"
#include "text/MessageSink.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int LinesPerReceipt = 3;

Receipt makeReceipt(int desk, int n)
{
    Receipt r;
    r.receiptDate = QDateTime(QDate::currentDate(), QTime(10, 0, 0));
    r.payType = u"现金"_s;
    r.cashier = u"出纳%1"_s.arg(desk);
    r.student.studentNO = u"D%1-%2"_s.arg(desk).arg(n % 7);
    r.student.studentName = u"学生%1"_s.arg(n % 7);
    for (int i = 0; i < LinesPerReceipt; ++i) {
        ReceiptLine line;
        line.code = u"C%1"_s.arg(i + 1);
        line.major = u"课程%1"_s.arg(i + 1);
        line.productUnit = u"课时"_s;
        line.num = i + 1;
        line.price = Money::fromCents((100 + desk) * 100 + n * 50);
        line.subTotal = *ReceiptMath::LineAmount(line.num, line.price);
        r.total += line.subTotal;
        r.lines.append(line);
    }
    r.remark = u"desk %1 save %2"_s.arg(desk).arg(n);
    return r;
}

int runDesk(const QString &dataDir, int desk, int saves)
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
    int replaced = 0;
    for (int n = 0; n < saves; ++n) {
        Receipt r = makeReceipt(desk, n);
        const auto proposed = ReceiptStore::NextFreeReceiptNO(r.receiptDate.date());
        if (!proposed.value) {
            std::fprintf(stderr, "desk %d, no number proposed: %s\n", desk, proposed.error.toUtf8().constData());
            return 1;
        }
        r.receiptNO = *proposed.value;
        const ReceiptStore::Outcome o = ReceiptStore::SaveNewReceipt(r);
        if (!o) {
            std::fprintf(stderr, "desk %d, save %d refused: %s\n", desk, n, o.error.toUtf8().constData());
            return 1;
        }
        replaced += o.numberReplaced ? 1 : 0;
        std::printf("S %s\n", o.receiptNO.toUtf8().constData());
    }
    std::printf("replaced %d\n", replaced);
    std::fflush(stdout);
    return messages == 0 ? 0 : 1;
}

struct Stored
{
    QStringList numbers;
    QStringList incomplete;
};

Stored readStored()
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
        if (q.value(2).toInt() != LinesPerReceipt || q.value(1).toDouble() != q.value(3).toDouble())
            s.incomplete << u"%1 (%2 lines, total %3, lines add up to %4)"_s.arg(
                number, q.value(2).toString(), q.value(1).toString(), q.value(3).toString());
    }
    return s;
}

int runParent(int processes, int saves)
{
    TestSupport::TempDataDir data;
    if (!data.isValid() || !ADOHelper::database().isOpen()) {
        std::fprintf(stderr, "cannot prepare the database: %s\n", ADOHelper::connectionError().toUtf8().constData());
        return 1;
    }
    const QString engine = ADOHelper::isServer() ? u"PostgreSQL"_s : u"SQLite"_s;
    ADOHelper::closeDatabase();

    QList<QProcess *> desks;
    for (int desk = 1; desk <= processes; ++desk) {
        auto *p = new QProcess;
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        desks << p;
    }
    // all started before the first one gets far
    for (int desk = 1; desk <= processes; ++desk)
        desks.at(desk - 1)->start(QCoreApplication::applicationFilePath(),
                                  {u"--desk"_s, data.path(), QString::number(desk), QString::number(saves)});

    QStringList problems;
    QStringList given;
    int replaced = 0;
    for (int i = 0; i < desks.size(); ++i) {
        QProcess *p = desks.at(i);
        if (!p->waitForFinished(240'000)) {
            p->kill();
            p->waitForFinished();
            problems << u"desk %1 did not finish"_s.arg(i + 1);
        }
        const QString err = QString::fromUtf8(p->readAllStandardError()).trimmed();
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            problems << u"desk %1 failed (exit %2): %3"_s.arg(i + 1).arg(p->exitCode()).arg(err);
        else if (!err.isEmpty())
            problems << u"desk %1 said: %2"_s.arg(i + 1).arg(err);
        const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            if (line.startsWith(u"S "))
                given << line.mid(2);
            else if (line.startsWith(u"replaced "))
                replaced += line.mid(9).toInt();
        }
        delete p;
    }

    QSet<QString> distinct;
    for (const QString &n : std::as_const(given))
        distinct.insert(n.toLower());
    if (distinct.size() != given.size())
        problems << u"%1 numbers given, only %2 distinct"_s.arg(given.size()).arg(distinct.size());

    const Stored stored = readStored();
    QSet<QString> inDatabase;
    for (const QString &n : stored.numbers)
        inDatabase.insert(n.toLower());
    if (inDatabase.size() != stored.numbers.size())
        problems << u"the database holds a number twice"_s;
    if (inDatabase != distinct)
        problems << u"the database holds %1 receipts, the desks were given %2 numbers"_s.arg(stored.numbers.size())
                        .arg(given.size());
    for (const QString &bad : stored.incomplete)
        problems << u"incomplete receipt: "_s + bad;
    CurrentPower = RoleAdministrator();  // checking the trail is an administrator's
    const AuditTrail::CheckResult chain = AuditTrail::Check();
    if (!chain.whole())
        problems << u"the audit trail is broken at row %1: %2%3"_s.arg(chain.badId).arg(chain.why, chain.error);
    else if (chain.rows != stored.numbers.size())
        problems << u"the audit trail holds %1 rows for %2 receipts"_s.arg(chain.rows).arg(stored.numbers.size());

    std::printf("%s: %d processes x %d saves: %lld receipts stored, %lld distinct numbers, "
                "%lld complete, %lld audit rows in one chain; %d proposed numbers were taken by another desk and "
                "replaced in the save\n",
                engine.toUtf8().constData(), processes, saves, qlonglong(stored.numbers.size()),
                qlonglong(distinct.size()), qlonglong(stored.numbers.size() - stored.incomplete.size()),
                qlonglong(chain.whole() ? chain.rows : 0), replaced);
    if (given.size() != processes * saves)
        problems << u"%1 saves reported, %2 expected"_s.arg(given.size()).arg(processes * saves);
    for (const QString &p : std::as_const(problems))
        std::printf("PROBLEM: %s\n", p.toUtf8().constData());
    return problems.isEmpty() ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestSupport::initApplication();
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == u"--desk")
        return runDesk(args.at(2), args.at(3).toInt(), args.at(4).toInt());
    const int processes = args.size() > 1 ? args.at(1).toInt() : 4;
    const int saves = args.size() > 2 ? args.at(2).toInt() : 100;
    if (processes < 1 || saves < 1) {
        std::fprintf(stderr, "usage: qinghe-concurrent-saves [PROCESSES [SAVES]]\n");
        return 2;
    }
    return runParent(processes, saves);
}
