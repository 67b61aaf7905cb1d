/*
 * Runs a statistics work off the user-interface thread and cuts a run into month pieces. start
 * copies the shared connection's settings into a new thread whose run opens a connection of its
 * own, records the server session for cancel, and calls the work with a step that reports progress
 * and answers the cancel flag. The thread's end becomes one finished signal on the worker's own
 * thread. m_mutex guards m_serverPid between run and cancel.
 */
#include "statistics/StatWorker.h"

#include "db/ADOHelper.h"

#include <QDate>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

using namespace Qt::StringLiterals;

StatWorker::StatWorker(QObject *parent)
    : QObject(parent)
{}

StatWorker::~StatWorker()
{
    // The finished connection is cut before waiting, so a worker being destroyed never signals
    // finished.
    if (m_thread) {
        cancel();
        m_thread->disconnect(this);
        m_thread->wait();
        delete m_thread;
    }
}

void StatWorker::start(Work work)
{
    if (m_thread) {
        cancel();
        wait();
        // the old run's end is told now, before the new one begins
        QThread *old = std::exchange(m_thread, nullptr);
        old->disconnect(this);
        delete old;
        emit finished(false, true, QString());
    }
    m_cancelled = false;
    m_ok = false;
    m_error.clear();
    // the work reads through a connection of its own with the program's connection settings,
    // opened on the worker's thread (a connection belongs to the thread that made it)
    const QSqlDatabase shared = ADOHelper::database();
    Settings settings{shared.driverName(), shared.databaseName(), shared.hostName(),      shared.port(),
                      shared.userName(),   shared.password(),     shared.connectOptions()};
    QThread *thread = QThread::create([this, work = std::move(work), settings] { run(work, settings); });
    m_thread = thread;
    connect(thread, &QThread::finished, this, [this, thread] {
        // A finished from a thread that start has already replaced is ignored; that run was
        // reported when it was replaced.
        if (m_thread != thread)
            return;
        // Waiting lets the thread end fully before m_ok and m_error, written at the end of run,
        // are read below.
        thread->wait();
        m_thread = nullptr;
        thread->deleteLater();
        emit finished(m_ok && !m_cancelled, m_cancelled, m_cancelled ? QString() : m_error);
    });
    thread->start();
}

void StatWorker::cancel()
{
    // The flag stops the run at its next step call; the mutex keeps run from clearing m_serverPid
    // while it is used here.
    m_cancelled = true;
    QMutexLocker lock(&m_mutex);
    if (m_serverPid != 0)
        ADOHelper::exec(u"select pg_cancel_backend(?)"_s, {m_serverPid});  // the statement under way stops too
}

void StatWorker::wait()
{
    if (m_thread)
        m_thread->wait();
}

void StatWorker::run(const Work &work, const Settings &settings)
{
    // A fresh name per run keeps this connection apart from the program's and from any other
    // worker's.
    const QString name = u"qinghe-stat-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(settings.driver, name);
        db.setDatabaseName(settings.database);
        db.setHostName(settings.host);
        db.setPort(settings.port);
        db.setUserName(settings.user);
        db.setPassword(settings.password);
        db.setConnectOptions(settings.options);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            // Only a QPSQL connection records its backend pid; on other drivers m_serverPid stays
            // 0 and a cancel waits for the next step.
            if (db.driverName() == QLatin1String("QPSQL")) {
                QSqlQuery pid(db);
                if (pid.exec(u"select pg_backend_pid()"_s) && pid.next()) {
                    QMutexLocker lock(&m_mutex);
                    m_serverPid = pid.value(0).toInt();
                }
            }
            // Called on the worker thread: a cancel makes it return false without reporting, and
            // progress reaches receivers on other threads through their event loops.
            const Step step = [this](int done, int total) {
                if (m_cancelled)
                    return false;
                emit progress(done, total);
                return true;
            };
            ok = !m_cancelled && work(db, step, &error);
            {
                QMutexLocker lock(&m_mutex);
                m_serverPid = 0;
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    m_ok = ok;
    m_error = error;
}

namespace StatPieces {

QList<Piece> ByMonth(QSqlDatabase &db, const QString &alias, const QString &where, const QVariantList &values,
                     QString *error)
{
    const QString column = (alias.isEmpty() ? QString() : alias + u'.') + u"ReceiptDate"_s;
    // the earliest and the latest date, each read from the end of the date index
    QString ends[2];
    for (int i = 0; i < 2; ++i) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        const QString sql =
            u"select %1(%2) from tb_ReceiptMain %3"_s.arg(i == 0 ? u"min"_s : u"max"_s, column, alias) + where;
        bool read = q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        read = read && q.exec() && q.next();
        if (!read) {
            if (error)
                *error = q.lastError().text();
            return {};
        }
        ends[i] = q.value(0).toString();
    }
    // Only year and month count: each end becomes the first day of its month. With no matching
    // receipt min and max are null, the dates are invalid and the run is one piece.
    const QDate first = QDate::fromString(ends[0].left(7) + u"-01"_s, u"yyyy-MM-dd"_s);
    const QDate last = QDate::fromString(ends[1].left(7) + u"-01"_s, u"yyyy-MM-dd"_s);
    if (!first.isValid() || !last.isValid() || first > last)
        return {{u"(1 = 1)"_s, {}}};  // dates in another form: the run is one piece
    QList<Piece> pieces;
    QString lower;  // the first month of the piece, empty for the first piece
    // Each month boundary closes one piece; a yyyy-MM bound sorts before every date of its month
    // and after those of earlier months. Earliest in January and latest in March give "before
    // February", "February", then the last piece "from March on".
    for (QDate month = first.addMonths(1); month <= last; month = month.addMonths(1)) {
        const QString bound = month.toString(u"yyyy-MM"_s);
        if (lower.isEmpty())
            pieces.append({column + u" < ?"_s, {bound}});
        else
            pieces.append({column + u" >= ? and "_s + column + u" < ?"_s, {lower, bound}});
        lower = bound;
    }
    // When both ends fall in one month no bound was made, and one piece takes every dated receipt.
    if (lower.isEmpty())
        pieces.append({column + u" is not null"_s, {}});
    else
        pieces.append({column + u" >= ?"_s, {lower}});
    // receipts without a date: where the engine sorts nulls, first on SQLite, last on a server
    const Piece nulls{column + u" is null"_s, {}};
    if (db.driverName() == QLatin1String("QPSQL"))
        pieces.append(nulls);
    else
        pieces.prepend(nulls);
    return pieces;
}

QList<Piece> ByMonth(QSqlDatabase &db, const StatConditions::Conditions &conditions, QString *error)
{
    QString range;
    QVariantList rangeValues;
    if (conditions.byDate) {
        const auto [from, to] = StatConditions::DateRange(conditions.from, conditions.to);
        range = u" where m.ReceiptDate between ? and ?"_s;
        rangeValues << from << to;
    }
    return ByMonth(db, u"m"_s, range, rangeValues, error);
}

}  // namespace StatPieces
