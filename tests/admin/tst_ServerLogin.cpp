/*
 * Checks how the server password is kept. StorePassword writes one libpq password-file line for
 * each host, port, database and user. It escapes ':' and '\', replaces the line for the same
 * server, keeps the others, and leaves the file readable by its owner only. Two tests need the
 * test cluster, whose settings come from the INI file named by QINGHE_PG_CONNECTION. One shows an
 * encoded password in the settings moving into the password file at the first connection. The
 * other shows that a wrong password, or a certificate the chosen CA cannot verify, is reported as
 * a plain sentence. Each test starts from a fresh TempDataDir.
 */
#include "db/ADOHelper.h"
#include "db/ServerLogin.h"
#include "settings/AppPaths.h"
#include "settings/Settings.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSettings>
#include <QSqlQuery>
#include <QTest>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

// Gives the whole file, or an empty array when it cannot be opened, so a missing file compares as
// empty rather than stopping the test.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads a key from the postgresql group of the INI file whose path is in QINGHE_PG_CONNECTION; an
// unfound key gives an empty string, which the TLS rows use to skip.
QString clusterValue(const QString &key)
{
    const QSettings cluster(qEnvironmentVariable("QINGHE_PG_CONNECTION"), QSettings::IniFormat);
    return cluster.value(u"postgresql/"_s + key).toString();
}

// Opens the program's connection afresh, from the settings as they are now.
bool reconnect()
{
    // Closing first makes TryConnect open a new connection, so settings written since the last
    // connection take effect.
    ADOHelper::closeDatabase();
    return ADOHelper::TryConnect(5, ADOHelper::access());
}

}  // namespace

// The server password lies in libpq's password file, owner-only, never in Config.ini; an old
// encoded one moves there at the first connection; SSLMode verify-full checks the certificate.
class TestServerLogin : public QObject
{
    Q_OBJECT

private slots:
    void passFileLinePerServer()
    {
        TempDataDir data;
        QVERIFY(data.isValid());
        // Removing the file means the byte comparison below sees only the lines this test writes.
        QFile::remove(ServerLogin::PassFilePath());  // the server run's own line
        QVERIFY(Settings::ServerHost.write(u"school:server"_s));
        QVERIFY(Settings::ServerPort.write(5433));
        QVERIFY(Settings::ServerDatabase.write(u"qinghe"_s));
        QVERIFY(Settings::ServerUserID.write(u"desk"_s));
        // Three stores: desk with "old", then other, then desk again with "new". The expected file
        // has other's line first and desk's new line last, so a replaced line is dropped and the
        // new one appended.
        QVERIFY(ServerLogin::StorePassword(u"old"_s));
        QVERIFY(Settings::ServerUserID.write(u"other"_s));
        QVERIFY(ServerLogin::StorePassword(u"a:b\\c"_s));
        QVERIFY(Settings::ServerUserID.write(u"desk"_s));
        QVERIFY(ServerLogin::StorePassword(u"new"_s));

        const QString path = ServerLogin::PassFilePath();
        // The password file lies in the test's data folder as pgpass.conf.
        QCOMPARE(path, data.filePath(u"pgpass.conf"_s));
        // libpq's format, ':' and '\' escaped; the same server's line replaced, the other kept
        QCOMPARE(fileBytes(path), QByteArray("school\\:server:5433:qinghe:other:a\\:b\\\\c\n"
                                             "school\\:server:5433:qinghe:desk:new\n"));
        // The owner must be able to read it and no group or other bit may be set; on Unix libpq
        // ignores a password file that others can read.
        QVERIFY(QFile::permissions(path).testFlag(QFile::ReadOwner));
        QVERIFY(!(QFile::permissions(path)
                  & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));

        // nothing is written for a password libpq could not read back, nor for no server at all
        QVERIFY(!ServerLogin::StorePassword(u"two\nlines"_s));
        // With the database name cleared there is no complete server to write a line for, so the
        // store fails and fills why with a reason naming the Database setting.
        QVERIFY(Settings::ServerDatabase.write(QString()));
        QString why;
        QVERIFY(!ServerLogin::StorePassword(u"x"_s, &why));
        QVERIFY2(why.contains(u"Database"_s), qPrintable(why));
        // Still the same two lines: neither refused store touched the file.
        QCOMPARE(fileBytes(path).count('\n'), 2);
    }

    void legacyPasswordMovesIntoThePassFile()
    {
        // onServer is false without the test cluster, and the test then skips instead of failing.
        if (!onServer())
            QSKIP("needs the server of the server tests");
        TempDataDir data;
        QVERIFY(data.isValid());
        QFile::remove(ServerLogin::PassFilePath());
        const QString password = clusterValue(u"Password"_s);
        // Puts the cluster's real password into the ServerPassword setting in its encoded form, to
        // be found by the next connection.
        const QString encoded = ADOHelper::EncryptString(password, ADOHelper::DecryptKey());
        QVERIFY(Settings::ServerPassword.write(encoded));

        QVERIFY2(reconnect(), qPrintable(ADOHelper::connectionError()));
        // After the move the setting is empty, and Config.ini no longer carries the encoded text
        // anywhere.
        QVERIFY(Settings::ServerPassword.read().isEmpty());
        QVERIFY(!fileBytes(AppPaths::configFile()).contains(encoded.toLatin1()));
        const QByteArray line =
            "127.0.0.1:" + clusterValue(u"Port"_s).toLatin1() + ":qinghe_test:qinghe:" + password.toLatin1() + '\n';
        QCOMPARE(fileBytes(ServerLogin::PassFilePath()), line);
        QVERIFY(!(QFile::permissions(ServerLogin::PassFilePath())
                  & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));

        // from now on the password file alone lets the desk in
        QVERIFY2(reconnect(), qPrintable(ADOHelper::connectionError()));
        QVERIFY(ADOHelper::isServer());
    }

    // Each row gives the SSL mode, the cluster key holding the CA file to trust (empty for none),
    // whether the right password is kept, and a phrase the error must contain. An empty phrase
    // means the login must succeed over TLS.
    void refusedLoginToldPlainly_data()
    {
        QTest::addColumn<QString>("sslMode");
        QTest::addColumn<QString>("caKey");
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<QString>("told");
        QTest::newRow("wrong password") << u"prefer"_s << QString() << false << u"用户名或密码"_s;
        QTest::newRow("verify-full, another CA") << u"verify-full"_s << u"OtherCAFile"_s << true << u"证书无法验证"_s;
        QTest::newRow("verify-full, the server's CA") << u"verify-full"_s << u"CAFile"_s << true << QString();
        QTest::newRow("verify-ca, the server's CA") << u"verify-ca"_s << u"CAFile"_s << true << QString();
    }

    void refusedLoginToldPlainly()
    {
        QFETCH(QString, sslMode);
        QFETCH(QString, caKey);
        QFETCH(bool, rightPassword);
        QFETCH(QString, told);
        if (!onServer())
            QSKIP("needs the server of the server tests");
        // A row that needs a CA file skips when the cluster wrote no such key.
        if (!caKey.isEmpty() && clusterValue(caKey).isEmpty())
            QSKIP("the test cluster speaks no TLS (openssl missing when it started)");
        TempDataDir data;
        QVERIFY(data.isValid());
        QVERIFY(Settings::ServerSSLMode.write(sslMode));
        if (!caKey.isEmpty())
            QVERIFY(Settings::ServerSSLRootCert.write(clusterValue(caKey)));
        if (!rightPassword)
            QVERIFY(ServerLogin::StorePassword(u"not the password"_s));

        const bool connected = reconnect();
        if (told.isEmpty()) {
            QVERIFY2(connected, qPrintable(ADOHelper::connectionError()));
            QSqlQuery q;
            // pg_stat_ssl tells whether this backend's own connection uses SSL, so a successful
            // row also proves encryption was on.
            QVERIFY(ADOHelper::select(q, u"select ssl from pg_stat_ssl where pid = pg_backend_pid()"_s));
            QVERIFY(q.next());
            QVERIFY(q.value(0).toBool());
            return;
        }
        QVERIFY(!connected);
        const QString error = ADOHelper::connectionError();
        QVERIFY2(error.contains(told), qPrintable(error));
        // the sentence, not libpq's words
        QVERIFY2(!error.contains(u"FATAL"_s) && !error.contains(u"SSL error"_s), qPrintable(error));
    }
};

QINGHE_TEST_CLASS(TestServerLogin)
#include "tst_ServerLogin.moc"
