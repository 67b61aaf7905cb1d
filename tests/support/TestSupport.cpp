#include "support/TestSupport.h"

#include "helpers/ADOHelper.h"
#include "helpers/AppPaths.h"
#include "helpers/IniHelper.h"
#include "schema/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QStandardPaths>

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
    QCoreApplication::setApplicationName(QStringLiteral("qinghe-receipts-tests"));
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
    const QString host = cluster.value(QStringLiteral("postgresql/Host")).toString();
    const int port = cluster.value(QStringLiteral("postgresql/Port")).toInt();
    const QString database = cluster.value(QStringLiteral("postgresql/Database")).toString();
    const QString user = cluster.value(QStringLiteral("postgresql/UserID")).toString();
    const QString password = cluster.value(QStringLiteral("postgresql/Password")).toString();
    if (host.isEmpty() || database.isEmpty()) {
        qWarning("the server tests need QINGHE_PG_CONNECTION naming the cluster's connection.ini");
        return false;
    }
    const QString name = QStringLiteral("qinghe-test-reset-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(host);
        db.setPort(port);
        db.setDatabaseName(database);
        db.setUserName(user);
        db.setPassword(password);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("DROP SCHEMA public CASCADE")) && q.exec(QStringLiteral("CREATE SCHEMA public"));
            if (!ok)
                qWarning("emptying the test database failed: %s", qPrintable(q.lastError().text()));
            db.close();
        } else {
            qWarning("the test cluster cannot be reached: %s", qPrintable(db.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(name);
    const QString section = QStringLiteral("postgresql");
    return ok && IniHelper::WriteIniString(QStringLiteral("Main"), QStringLiteral("DatabaseKind"), QStringLiteral("postgresql"))
           && IniHelper::WriteIniString(section, QStringLiteral("Host"), host)
           && IniHelper::WriteIniString(section, QStringLiteral("Port"), QString::number(port))
           && IniHelper::WriteIniString(section, QStringLiteral("Database"), database)
           && IniHelper::WriteIniString(section, QStringLiteral("UserID"), user)
           && IniHelper::WriteIniString(section, QStringLiteral("Password"),
                                        ADOHelper::EncryptString(password, ADOHelper::DecryptKey()));
}

} // namespace

TempDataDir::TempDataDir(bool withDefaults)
{
    ADOHelper::closeDatabase();
    const QString data = path();
    AppPaths::setDataDir(data);
    if (withDefaults)
        m_ok = m_dir.isValid() && DataFolder::ensure(data) && (!onServer() || useEmptyServerDatabase());
    else
        m_ok = m_dir.isValid() && QDir().mkpath(data);
}

QString TempDataDir::path() const
{
    return m_dir.filePath(QStringLiteral("Data"));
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

} // namespace TestSupport
