/*
 * Test helpers that run each test against a throwaway Data folder and record message boxes instead
 * of showing them. TempDataDir closes any open connection, points the program's paths at a fresh
 * temporary folder and fills it as on first start. On the server engine it also empties the
 * cluster's database and writes that connection into the settings. Its destructor closes the
 * connection and clears the data path again. RecordingSink replaces the message handler only while
 * it lives.
 */
#include "support/TestSupport.h"

#include "db/ADOHelper.h"
#include "db/ServerLogin.h"
#include "schema/DataFolder.h"
#include "settings/AppPaths.h"
#include "settings/IniHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace TestSupport {

QStringList textColumn(const QString &sql, const QVariantList &values)
{
    QStringList out;
    QSqlQuery q;
    if (ADOHelper::select(q, sql, values))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

void initApplication()
{
    QCoreApplication::setApplicationName(u"qinghe-receipts-tests"_s);
    // Test mode sends the standard locations to test-only directories, so a run never reads or
    // writes the user's real settings.
    QStandardPaths::setTestModeEnabled(true);
}

RecordingSink::RecordingSink()
{
    MessageSink::setHandler([this](const MessageSink::Message &m) {
        messages.append(m);
        if (m.buttons == MessageSink::Buttons::YesNo)
            return answers.isEmpty() ? MessageSink::Answer::Yes : answers.takeFirst();
        return MessageSink::Answer::Ok;
    });
}

RecordingSink::~RecordingSink()
{
    // Replaces the handler, which captures this, before the object goes away.
    MessageSink::setHandler({});
}

QString RecordingSink::lastText() const
{
    return messages.isEmpty() ? QString() : messages.constLast().text;
}

bool onServer()
{
    return qEnvironmentVariable("QINGHE_TEST_ENGINE") == QLatin1String("postgresql");
}

namespace {

// Points the settings at the test cluster and drops everything its database holds, so the
// program creates its tables afresh at the first connection.
bool useEmptyServerDatabase()
{
    const QSettings cluster(qEnvironmentVariable("QINGHE_PG_CONNECTION"), QSettings::IniFormat);
    const QString host = cluster.value(u"postgresql/Host"_s).toString();
    const int port = cluster.value(u"postgresql/Port"_s).toInt();
    const QString database = cluster.value(u"postgresql/Database"_s).toString();
    const QString user = cluster.value(u"postgresql/UserID"_s).toString();
    const QString password = cluster.value(u"postgresql/Password"_s).toString();
    if (host.isEmpty() || database.isEmpty()) {
        qWarning("the server tests need QINGHE_PG_CONNECTION naming the cluster's connection.ini");
        return false;
    }
    // A unique connection name keeps this temporary connection apart from the program's own
    // connection.
    const QString name = u"qinghe-test-reset-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        db.setHostName(host);
        db.setPort(port);
        db.setDatabaseName(database);
        db.setUserName(user);
        db.setPassword(password);
        if (db.open()) {
            QSqlQuery q(db);
            // Dropping public with CASCADE removes every table, and recreating it empty lets the
            // program build its tables afresh; the first statement hides the notices CASCADE
            // prints.
            ok = q.exec(u"SET client_min_messages = warning"_s) && q.exec(u"DROP SCHEMA public CASCADE"_s)
                 && q.exec(u"CREATE SCHEMA public"_s);
            if (!ok)
                qWarning("emptying the test database failed: %s", qPrintable(q.lastError().text()));
            db.close();
        } else {
            qWarning("the test cluster cannot be reached: %s", qPrintable(db.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(name);
    const QString section = u"postgresql"_s;
    // Settings are written only after a successful reset; the chain stops at the first failed
    // write.
    return ok && IniHelper::WriteIniString(u"Main"_s, u"DatabaseKind"_s, u"postgresql"_s)
           && IniHelper::WriteIniString(section, u"Host"_s, host)
           && IniHelper::WriteIniString(section, u"Port"_s, QString::number(port))
           && IniHelper::WriteIniString(section, u"Database"_s, database)
           && IniHelper::WriteIniString(section, u"UserID"_s, user) && ServerLogin::StorePassword(password);
}

}  // namespace

TempDataDir::TempDataDir(bool withDefaults)
{
    ADOHelper::closeDatabase();
    const QString data = path();
    AppPaths::setDataDir(data);
    // The server reset runs only after the folder was filled; without defaults only the empty
    // folder is made.
    if (withDefaults)
        m_ok = m_dir.isValid() && DataFolder::ensure(data) && (!onServer() || useEmptyServerDatabase());
    else
        m_ok = m_dir.isValid() && QDir().mkpath(data);
}

QString TempDataDir::path() const
{
    return m_dir.filePath(u"Data"_s);
}

QString TempDataDir::filePath(const QString &name) const
{
    return QDir(path()).filePath(name);
}

TempDataDir::~TempDataDir()
{
    ADOHelper::closeDatabase();
    AppPaths::setDataDir(QString());
}

}  // namespace TestSupport
