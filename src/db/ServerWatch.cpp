#include "db/ServerWatch.h"

#include "db/ADOHelper.h"
#include "db/LinkObserver.h"
#include "db/ServerLogin.h"
#include "settings/Settings.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// What a check needs, read from the settings on the window's thread (the settings, the language
// and libpq's environment are that thread's).
struct Target
{
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;  // only an old one not yet moved into the password file
    QString options;
};

Target currentTarget(const QString &legacyPassword)
{
    Target t;
    t.host = Settings::ServerHost.read().trimmed();
    t.port = Settings::ServerPort.read();
    t.database = Settings::ServerDatabase.read().trimmed();
    t.user = Settings::ServerUserID.read().trimmed();
    t.password = legacyPassword;
    // a check that hangs on a dropped network gives up after a few seconds as well
    t.options = ServerLogin::ConnectOptions(ServerWatch::CheckWhileDownSeconds) + u";tcp_user_timeout=5000"_s;
    return t;
}

// Opens a connection of its own, asks one trivial question and closes it again; runs on the
// watch's thread. Empty when the server answered, otherwise libpq's text.
QString probe(const Target &t)
{
    static QAtomicInteger<int> counter;
    const QString name = u"qinghe-watch-%1"_s.arg(counter.fetchAndAddRelaxed(1));
    QString failure;
    bool answered = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        if (db.isValid()) {
            db.setHostName(t.host);
            db.setPort(t.port);
            db.setDatabaseName(t.database);
            db.setUserName(t.user);
            db.setPassword(t.password);
            db.setConnectOptions(t.options);
            if (db.open()) {
                QSqlQuery q(db);
                answered = q.exec(u"select 1"_s);
                failure = q.lastError().text().trimmed();
            } else {
                failure = db.lastError().text().trimmed();
            }
            db.close();
        }
    }
    if (answered)
        failure.clear();
    else if (failure.isEmpty())
        failure = u"no answer"_s;
    QSqlDatabase::removeDatabase(name);
    return failure;
}

}  // namespace

ServerWatch::ServerWatch(QObject *parent)
    : QObject(parent)
{}

ServerWatch::~ServerWatch()
{
    stop();
}

void ServerWatch::start()
{
    if (m_thread || !ADOHelper::isServer())
        return;
    // an old password that could not be moved into the password file is read (and reported) once
    m_legacyPassword = ServerLogin::MoveLegacyPassword();
    m_thread = new QThread(this);
    m_thread->setObjectName(u"qinghe-server-watch"_s);
    m_prober = new QObject;
    m_prober->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_prober, &QObject::deleteLater);
    m_thread->start();
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ServerWatch::checkNow);
    // what the program's own connection meets is known at once
    ADOHelper::setLinkObserver([this](bool up, const QString &reason) {
        report(up, reason);
        if (!up)
            schedule();
    });
    checkNow();
}

void ServerWatch::stop()
{
    if (!m_thread)
        return;
    ADOHelper::setLinkObserver({});
    m_timer->stop();
    m_thread->quit();
    m_thread->wait();  // a check under way ends within its connect timeout
    delete m_thread;
    m_thread = nullptr;
    m_prober = nullptr;  // deleted as the thread finished
    delete m_timer;
    m_timer = nullptr;
    m_checking = false;
}

void ServerWatch::checkNow()
{
    if (!m_thread || m_checking)
        return;
    m_checking = true;
    m_timer->stop();
    const Target target = currentTarget(m_legacyPassword);
    const QString where = ADOHelper::ServerLocation();
    QMetaObject::invokeMethod(m_prober, [this, target, where] {
        const QString failure = probe(target);
        // back on the window's thread; dropped when the watch is gone by then
        QMetaObject::invokeMethod(this, [this, failure, where] {
            m_checking = false;
            report(failure.isEmpty(), failure.isEmpty() ? QString() : ServerLogin::ConnectFailureText(where, failure));
            schedule();
        });
    });
}

void ServerWatch::schedule()
{
    if (m_timer)
        m_timer->start((m_reachable ? CheckWhileUpSeconds : CheckWhileDownSeconds) * 1000);
}

void ServerWatch::report(bool reachable, const QString &reason)
{
    const bool changed = reachable != m_reachable || (!reachable && reason != m_reason);
    m_reachable = reachable;
    m_reason = reachable ? QString() : reason;
    if (changed)
        emit reachabilityChanged(m_reachable, m_reason);
}
