/*
 * Runs the built program with --set-server-password as a child process, with the password typed on
 * its standard input. It then inspects the temporary Data folder. A working server setting must
 * yield a pgpass.conf line of host:port:database:user:password, unreadable by group and others,
 * with Config.ini holding neither the new nor the old encoded password. Without database and user
 * the run must exit with 1 and write no file.
 */
#include "db/ADOHelper.h"
#include "settings/AppPaths.h"
#include "settings/Settings.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The exit code stays -1 when the child timed out or did not exit normally.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// qinghe-receipts --set-server-password dataDir, the password typed on its standard input.
Run setServerPassword(const QString &dataDir, const QByteArray &typed)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both display variables are removed so the child has no display to open.
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    // The Chinese locale makes the refusal text Chinese, which refusedWithoutAServer looks for;
    // the output is decoded as UTF-8 to match.
    env.insert(u"LANG"_s, u"zh_CN.UTF-8"_s);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QINGHE_PROGRAM), {u"--set-server-password"_s, dataDir});
    p.write(typed);
    // Closing the write channel gives the child end of input after the typed bytes.
    p.closeWriteChannel();
    Run r;
    // On a 60-second timeout the child is killed and reaped, and the empty result with -1 is
    // returned.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives empty bytes, which fail every comparison here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// --set-server-password writes the password where libpq reads it (the Data folder's password
// file, owner-only), never into Config.ini, and blanks an old encoded one there.
class TestSetServerPassword : public QObject
{
    Q_OBJECT

private slots:
    void writesThePassFileNotConfigIni()
    {
        TestSupport::TempDataDir data;
        QVERIFY(data.isValid());
        QVERIFY(Settings::ServerHost.write(u"192.168.1.10"_s));
        QVERIFY(Settings::ServerDatabase.write(u"qinghe"_s));
        QVERIFY(Settings::ServerUserID.write(u"desk"_s));
        const QString old = ADOHelper::EncryptString(u"old secret"_s, ADOHelper::DecryptKey());
        QVERIFY(Settings::ServerPassword.write(old));

        // The colon and backslash are chosen to test escaping: the expected line is
        // s3cret\:with\\colon, and 5432 appears although no port setting was written.
        const Run r = setServerPassword(data.path(), "s3cret:with\\colon\n");
        QVERIFY2(r.exitCode == 0, qPrintable(r.err + r.out));
        const QString passFile = data.filePath(u"pgpass.conf"_s);
        QVERIFY2(r.out.contains(passFile), qPrintable(r.out));
        QCOMPARE(fileBytes(passFile), QByteArray("192.168.1.10:5432:qinghe:desk:s3cret\\:with\\\\colon\n"));
        QVERIFY(!(QFile::permissions(passFile) & (QFile::ReadGroup | QFile::ReadOther)));
        const QByteArray config = fileBytes(AppPaths::configFile());
        QVERIFY(!config.contains("s3cret"));
        QVERIFY(!config.contains(old.toLatin1()));
        QVERIFY(Settings::ServerPassword.read().isEmpty());
    }

    void refusedWithoutAServer()
    {
        TestSupport::TempDataDir data;
        QVERIFY(data.isValid());
        const Run r = setServerPassword(data.path(), "secret\n");
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(u"Database 和 UserID"_s), qPrintable(r.err));
        QVERIFY(!QFile::exists(data.filePath(u"pgpass.conf"_s)));
    }
};

QINGHE_TEST_CLASS(TestSetServerPassword)
#include "tst_SetServerPassword.moc"
