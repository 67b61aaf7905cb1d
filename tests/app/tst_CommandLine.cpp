/*
 * Runs the built qinghe-receipts and receipt-render programs as child processes and checks their
 * exit status, standard output and standard error. run removes display and language variables,
 * points HOME and the XDG folders into a temporary directory and sets LANG, so each child sees a
 * machine where the program never ran. The tests cover wrong and right command lines in English
 * and Chinese, and --check-trail over whole, tampered, removed, missing and unreadable data. They
 * also cover --verify on folders without data, and every example line of the two man pages.
 * entriesOf lists a folder before and after a run to show nothing was created. The data for
 * --check-trail is built in this process with TempDataDir and AuditTrail, altered through tamper,
 * then moved out of the test's hands.
 */
#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "session/Session.h"
#include "settings/AppPaths.h"
#include "settings/Settings.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Result of one child run; exitCode stays -1 when the child timed out or did not exit normally.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The built program for a command name of the man pages.
QString programPath(const QString &name)
{
    // Any name other than receipt-render maps to the main program; both paths come from build-time
    // macros.
    return name == u"receipt-render"_s ? QStringLiteral(RECEIPT_RENDER) : QStringLiteral(QINGHE_PROGRAM);
}

// Runs a tool as a newcomer would: in workDir, with home under home (no Data folder unless the
// test made one), no display (a window that opens by mistake aborts instead of waiting), and the
// locale lang.
Run run(const QString &program, const QStringList &arguments, const QString &home, const QString &workDir,
        const QString &lang)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing these stops the parent's display and language from reaching the child, so LANG
    // alone decides the language and the child finds no display.
    for (const QString &name : {u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"LANGUAGE"_s, u"LC_ALL"_s,
                                u"LC_MESSAGES"_s, u"LC_NUMERIC"_s})
        env.remove(name);
    env.insert(u"HOME"_s, home);
    // Pointing the XDG folders into home keeps every data and config lookup inside the temporary
    // directory.
    env.insert(u"XDG_DATA_HOME"_s, home + u"/.local/share"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, home + u"/.config"_s);
    env.insert(u"LANG"_s, lang);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workDir);
    p.start(programPath(program), arguments);
    Run r;
    // After 60 seconds the child is killed and waited for, and the result comes back with exitCode
    // -1 and empty output.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash also gives -1, so it never matches any expected status.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The example lines (between .EX and .EE) of a man page, with roff's escapes undone.
QStringList manExamples(const QString &page)
{
    QFile file(QStringLiteral(QINGHE_MAN_DIR) + u'/' + page);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList examples;
    bool inside = false;
    // Keeps the non-blank lines between a .EX and the next .EE. It replaces \- with a hyphen and
    // \(em with an em dash, so each line can be split like a shell command.
    for (QString line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u".EX"_s))
            inside = true;
        else if (line.startsWith(u".EE"_s))
            inside = false;
        else if (inside && !line.trimmed().isEmpty())
            examples << line.replace(u"\\-"_s, u"-"_s).replace(u"\\(em"_s, u"—"_s);
    }
    return examples;
}

// Everything inside a folder, for "nothing was made here".
QStringList entriesOf(const QString &folder)
{
    QStringList entries;
    // Hidden and system entries count too, and subfolders are walked. The relative paths are
    // sorted so that two listings compare equal whatever order the walk took.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

// Runs statements on Data.db as a tool outside the program would: the append-only triggers of the
// audit trail dropped first.
bool tamper(const QString &databaseFile, const QStringList &statements)
{
    bool ok = true;
    const QString name = u"outside"_s;
    {
        // A connection of its own, named outside, kept apart from the program's connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(databaseFile);
        ok = db.open();
        QSqlQuery q(db);
        // The two trigger drops run before the given statements. The first failing statement is
        // logged and stops the rest, and a failed open skips them all.
        for (const QString &sql :
             QStringList{u"drop trigger tr_AuditLog_NoUpdate"_s, u"drop trigger tr_AuditLog_NoDelete"_s} + statements)
            if (ok && !q.exec(sql)) {
                qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
                ok = false;
            }
        // The query is released and the database closed inside the block, so no handle to the
        // connection is still alive when removeDatabase runs; Qt warns about a connection still in
        // use otherwise.
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

}  // namespace

// Both tools answer a wrong command line with their usage and exit status 2 without opening a
// window, in one language (the Data folder's, else the system's); every example of the man pages
// works on a fresh machine.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void usage_data()
    {
        // The columns are the program, its arguments, LANG, whether home holds a Data folder set
        // to English, the expected exit status, and a text each stream must contain (empty for no
        // check).
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("englishDataFolder");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutHas");
        QTest::addColumn<QString>("stderrHas");

        const QString q = u"qinghe-receipts"_s;
        const QString r = u"receipt-render"_s;
        const QString c = u"C.UTF-8"_s;
        const QString zh = u"zh_CN.UTF-8"_s;
        const QString usageQ = u"Usage: qinghe-receipts"_s;
        const QString usageR = u"Usage: receipt-render"_s;
        const QString tpl = u"三等分（固定行数）"_s;
        // clang-format off
        QTest::newRow("q unknown option")        << q << QStringList{u"--bogus"_s} << c << false << 2 << QString() << usageQ;
        QTest::newRow("q verify without text")   << q << QStringList{u"--verify"_s} << c << false << 2 << QString() << usageQ;
        // Asking for help and version together is itself a wrong command line.
        QTest::newRow("q help and version")      << q << QStringList{u"--help"_s, u"--version"_s} << c << false << 2 << QString() << usageQ;
        QTest::newRow("q version and more")      << q << QStringList{u"--version"_s, u"x"_s} << c << false << 2 << QString() << usageQ;
        QTest::newRow("q stray argument")        << q << QStringList{u"receipts.db"_s} << c << false << 2 << QString() << usageQ;
        QTest::newRow("q copy with two folders") << q << QStringList{u"--copy-data-to-server"_s, u"a"_s, u"b"_s} << c << false << 2 << QString() << usageQ;
        QTest::newRow("q check-trail, two folders") << q << QStringList{u"--check-trail"_s, u"a"_s, u"b"_s} << c << false << 2 << QString() << usageQ;
        QTest::newRow("q check-trail, option as folder") << q << QStringList{u"--check-trail"_s, u"--bogus"_s} << c << false << 2 << QString() << usageQ;
        QTest::newRow("q check-trail, no Data folder") << q << QStringList{u"--check-trail"_s} << c << false << 4 << QString() << u"The Data folder does not exist"_s;
        QTest::newRow("q verify, option as folder") << q << QStringList{u"--verify"_s, u"QH1.x"_s, u"--bogus"_s} << c << false << 2 << QString() << usageQ;
        QTest::newRow("q unknown, Chinese system") << q << QStringList{u"--bogus"_s} << zh << false << 2 << QString() << u"用法：qinghe-receipts"_s;
        // With a Chinese system but an English Config.ini, the Data folder's language wins.
        QTest::newRow("q unknown, English Data folder") << q << QStringList{u"--bogus"_s} << zh << true << 2 << QString() << usageQ;
        QTest::newRow("q help")                  << q << QStringList{u"--help"_s} << c << false << 0 << usageQ << QString();
        QTest::newRow("q help, Chinese")         << q << QStringList{u"-h"_s} << zh << false << 0 << u"选项用错时显示用法，退出状态 2。"_s << QString();
        QTest::newRow("q version")               << q << QStringList{u"--version"_s} << c << false << 0 << u"qinghe-receipts "_s << QString();
        // receipt-render takes a template name, an output file, then options; each option error
        // exits with 2, and the o.pdf check below shows no file was written.
        QTest::newRow("r unknown option")        << r << QStringList{tpl, u"o.pdf"_s, u"--bogus"_s} << c << false << 2 << QString() << u"Unknown option: bogus"_s;
        QTest::newRow("r receipt without db")    << r << QStringList{tpl, u"o.pdf"_s, u"--receipt"_s, u"1"_s} << c << false << 2 << QString() << u"--receipt needs --db"_s;
        QTest::newRow("r missing logo")          << r << QStringList{tpl, u"o.pdf"_s, u"--logo"_s, u"/missing.png"_s} << c << false << 2 << QString() << u"Picture file not found: /missing.png"_s;
        QTest::newRow("r missing qrcode")        << r << QStringList{tpl, u"o.pdf"_s, u"--qrcode"_s, u"qr.png"_s} << c << false << 2 << QString() << u"Picture file not found: qr.png"_s;
        QTest::newRow("r value missing")         << r << QStringList{tpl, u"o.pdf"_s, u"--lines"_s} << c << false << 2 << QString() << u"Option --lines needs a value"_s;
        QTest::newRow("r lines above 30")        << r << QStringList{tpl, u"o.pdf"_s, u"--lines"_s, u"31"_s} << c << false << 2 << QString() << u"--lines must be 1 to 30"_s;
        QTest::newRow("r parts 4")               << r << QStringList{tpl, u"o.pdf"_s, u"--parts"_s, u"4"_s} << c << false << 2 << QString() << u"--parts must be 1, 2 or 3"_s;
        QTest::newRow("r no output")             << r << QStringList{tpl} << c << false << 2 << QString() << usageR;
        QTest::newRow("r Chinese system")        << r << QStringList{tpl, u"o.pdf"_s, u"--receipt"_s, u"1"_s} << zh << false << 2 << QString() << u"--receipt 需要 --db"_s;
        QTest::newRow("r help")                  << r << QStringList{u"--help"_s} << c << false << 0 << u"--calibration"_s << QString();
        // An unreadable template makes the run fail with status 1, not a usage error.
        QTest::newRow("r template unreadable")   << r << QStringList{u"nothing.fr3"_s, u"o.pdf"_s} << c << false << 1 << QString() << u"receipt-render: "_s;
        // clang-format on
    }

    void usage()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, lang);
        QFETCH(bool, englishDataFolder);
        QFETCH(int, exitCode);
        QFETCH(QString, stdoutHas);
        QFETCH(QString, stderrHas);

        QTemporaryDir home;
        QVERIFY(home.isValid());
        // Where the program looks for its Data folder under the home given to run.
        const QString dataDir = home.filePath(u".local/share/qinghe-receipts/Data"_s);
        if (englishDataFolder) {
            QVERIFY(QDir().mkpath(dataDir));
            QFile config(dataDir + u"/Config.ini"_s);
            QVERIFY(config.open(QIODevice::WriteOnly));
            // Only the language is set, so nothing else in the Data folder affects the run.
            config.write("[Main]\nCurrentLanguage=English\n");
        }
        const Run r = run(program, arguments, home.path(), home.path(), lang);
        const QString log = u"exit %1\nstdout:\n%2\nstderr:\n%3"_s.arg(r.exitCode).arg(r.out, r.err);
        QVERIFY2(r.exitCode == exitCode, qPrintable(log));
        if (!stdoutHas.isEmpty())
            QVERIFY2(r.out.contains(stdoutHas), qPrintable(log));
        if (!stderrHas.isEmpty())
            QVERIFY2(r.err.contains(stderrHas), qPrintable(log));
        if (exitCode == 2)
            QVERIFY2(r.out.isEmpty(), qPrintable(log));  // the usage goes to standard error
        // One language per run: an English answer holds no Chinese text, but for template names.
        if (lang == u"C.UTF-8"_s || englishDataFolder) {
            // Han characters, CJK punctuation and full-width forms. The template name is removed
            // first because it is an argument and may be echoed back.
            static const QRegularExpression chinese(u"[\\p{Han}\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}]"_s);
            QString said = r.out + r.err;
            said.remove(u"三等分（固定行数）"_s);
            QVERIFY2(!said.contains(chinese), qPrintable(log));
        }
        // Nothing but the data commands (--copy-data-to-server, --set-server-password) makes the Data folder.
        if (!englishDataFolder)
            QVERIFY(!QFileInfo::exists(dataDir));
        // No row writes o.pdf, not even those that name it.
        QVERIFY(!QFileInfo::exists(home.filePath(u"o.pdf"_s)));
    }

    // --check-trail, for a scheduled job: 0 when the trail is whole, 1 when a row was changed or
    // removed outside the program (the first such row named), 4 when there is no database to
    // check; it never makes a Data folder or anything in one.
    void checkTrail_data()
    {
        QTest::addColumn<QString>("folder");  // whole, tampered, removed, missing, empty, garbage, server, English
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutHas");
        QTest::addColumn<QString>("stderrHas");
        // Three entries are appended. With entry 2 changed, the check names number 2. With entry 2
        // deleted, the first broken link it names is number 3, after checking two.
        QTest::newRow("whole") << u"whole"_s << 0 << u"校验通过：记录链完整，共校验 3 条记录。"_s << QString();
        QTest::newRow("tampered row") << u"tampered"_s << 1 << u"第 2 号记录的内容与它的校验值不符"_s << QString();
        QTest::newRow("removed row") << u"removed"_s << 1 << u"第一条有问题的记录：第 3 号（共校验 2 条记录）。"_s
                                     << QString();
        // no Config.ini to read the language from: the system's (English for C.UTF-8)
        QTest::newRow("missing folder") << u"missing"_s << 4 << QString() << u"The Data folder does not exist: "_s;
        QTest::newRow("folder without Data.db")
            << u"empty"_s << 4 << QString() << u"The database file does not exist: "_s;
        // 8192 bytes of 'x' make a Data.db that exists but is not an SQLite file; the error need
        // only name the file.
        QTest::newRow("Data.db not a database") << u"garbage"_s << 4 << QString() << u"Data.db"_s;
        // PostgreSQL settings pointing at port 1 make the connection fail, and the error names the
        // host, port and database.
        QTest::newRow("server unreachable") << u"server"_s << 4 << QString() << u"127.0.0.1:1/qinghe"_s;
        QTest::newRow("English folder, tampered") << u"English"_s << 1 << u"Verification failed: "_s << QString();
    }

    void checkTrail()
    {
        QFETCH(QString, folder);
        QFETCH(int, exitCode);
        QFETCH(QString, stdoutHas);
        QFETCH(QString, stderrHas);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QString dataDir = home.filePath(u"Data"_s);
        if (folder == u"missing"_s) {
            // A folder name that does not exist, for the missing case.
            dataDir = home.filePath(u"Dta"_s);  // mistyped
        } else if (folder == u"empty"_s || folder == u"garbage"_s || folder == u"server"_s) {
            QVERIFY(QDir().mkpath(dataDir));
            if (folder == u"server"_s) {
                // nothing listens on port 1
                QFile config(dataDir + u"/Config.ini"_s);
                QVERIFY(config.open(QIODevice::WriteOnly));
                config.write("[Main]\nCurrentLanguage=English\nDatabaseKind=postgresql\n"
                             "[postgresql]\nHost=127.0.0.1\nPort=1\nDatabase=qinghe\nUserID=qinghe\n");
            }
            if (folder == u"garbage"_s) {
                QFile file(dataDir + u"/Data.db"_s);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(QByteArray(8192, 'x'));
            }
        } else {
            TestSupport::TempDataDir data;
            QVERIFY(data.isValid());
            if (folder == u"English"_s)
                Settings::CurrentLanguage.write(u"English"_s);
            // Appending needs a current user name, which is set only for these three entries and
            // cleared after them.
            CurrentUserName = u"admin"_s;
            for (const QString &detail : {u"一"_s, u"二"_s, u"三"_s})
                QVERIFY(
                    ADOHelper::transaction([&] { return AuditTrail::Append(AuditTrail::ActionUser(), {}, detail); }));
            CurrentUserName.clear();
            // The program's connection is closed before tamper opens the file and before the
            // folder is renamed.
            ADOHelper::closeDatabase();
            if (folder == u"tampered"_s || folder == u"English"_s)
                QVERIFY(tamper(AppPaths::databaseFile(), {u"update tb_AuditLog set Detail = '改' where ID = 2"_s}));
            else if (folder == u"removed"_s)
                QVERIFY(tamper(AppPaths::databaseFile(), {u"delete from tb_AuditLog where ID = 2"_s}));
            // the folder as it stands, out of the test's hands
            QVERIFY(QDir().rename(data.path(), dataDir));
        }
        // The listing of home before the run, compared after it to prove the check created
        // nothing.
        const QStringList before = entriesOf(home.path());
        const Run r = run(u"qinghe-receipts"_s, {u"--check-trail"_s, dataDir}, home.path(), home.path(), u"C.UTF-8"_s);
        const QString log = u"exit %1\nstdout:\n%2\nstderr:\n%3"_s.arg(r.exitCode).arg(r.out, r.err);
        QVERIFY2(r.exitCode == exitCode, qPrintable(log));
        if (!stdoutHas.isEmpty())
            QVERIFY2(r.out.contains(stdoutHas), qPrintable(log));
        if (!stderrHas.isEmpty())
            QVERIFY2(r.err.contains(stderrHas), qPrintable(log));
        if (folder == u"English"_s) {
            // With an English Config.ini the report names the entry as No. 2 and contains no
            // Chinese at all.
            QVERIFY2(r.out.contains(u"No. 2"_s), qPrintable(log));
            static const QRegularExpression chinese(u"[\\p{Han}\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}]"_s);
            QVERIFY2(!QString(r.out + r.err).contains(chinese), qPrintable(log));
        }
        // nothing made: no folder, no key, no settings, no database
        QCOMPARE(entriesOf(home.path()), before);
        // The default data location under the XDG data home was not created either.
        QVERIFY(!QFileInfo::exists(home.filePath(u".local/share/qinghe-receipts"_s)));
    }

    // --verify only reads too: a mistyped folder, or one without a database, is told (exit status
    // 4), never made with a new signing key that would call every genuine receipt forged.
    void verifyNeverMakesAFolder_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("mistyped folder") << false << u"数据文件夹不存在"_s;
        QTest::newRow("folder without Data.db") << true << u"数据库文件不存在"_s;
    }

    void verifyNeverMakesAFolder()
    {
        QFETCH(bool, folderExists);
        QFETCH(QString, stderrHas);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // A misspelt folder name; when folderExists is set it is made empty, with no Data.db.
        const QString dataDir = home.filePath(u"Daat"_s);
        if (folderExists)
            QVERIFY(QDir().mkpath(dataDir));
        const QStringList before = entriesOf(home.path());
        // The receipt code only needs to get the run as far as the folder check, where it must
        // stop with status 4.
        const Run r = run(u"qinghe-receipts"_s, {u"--verify"_s, u"QH1.A0001.20261213.88000.k.sig"_s, dataDir},
                          home.path(), home.path(), u"zh_CN.UTF-8"_s);
        const QString log = u"exit %1\nstdout:\n%2\nstderr:\n%3"_s.arg(r.exitCode).arg(r.out, r.err);
        QVERIFY2(r.exitCode == 4, qPrintable(log));
        QVERIFY2(r.err.contains(stderrHas), qPrintable(log));
        // The run must not print the verdict that the receipt was not issued here.
        QVERIFY2(!r.out.contains(u"不是本校开具"_s), qPrintable(log));
        QCOMPARE(entriesOf(home.path()), before);
    }

    void manPageExamples_data()
    {
        QTest::addColumn<QString>("line");
        // Each row is named by its example line; a page with no examples fails the data function.
        for (const QString &page : {u"qinghe-receipts.1"_s, u"receipt-render.1"_s}) {
            const QStringList examples = manExamples(page);
            QVERIFY2(!examples.isEmpty(), qPrintable(page));
            for (const QString &line : examples)
                QTest::newRow(qPrintable(line)) << line;
        }
    }

    // Each example, on a machine where the program never ran: exit status 0, and the PDF it names
    // is written.
    void manPageExamples()
    {
        QFETCH(QString, line);
        // The line is split with quoting rules, and its first word is the program.
        QStringList words = QProcess::splitCommand(line);
        QVERIFY(!words.isEmpty());
        const QString program = words.takeFirst();
        QVERIFY2(program == u"qinghe-receipts"_s || program == u"receipt-render"_s, qPrintable(program));

        QTemporaryDir home;
        QVERIFY(home.isValid());
        // Each example runs in a fresh home with no Data folder, and in English.
        const Run r = run(program, words, home.path(), home.path(), u"C.UTF-8"_s);
        QVERIFY2(r.exitCode == 0, qPrintable(u"exit %1\n%2%3"_s.arg(r.exitCode).arg(r.out, r.err)));
        for (const QString &word : words) {
            // Each argument ending in .pdf is taken as an output file, resolved against the home
            // the program ran in, and must be larger than 1000 bytes.
            if (word.endsWith(u".pdf"_s))
                QVERIFY2(QFileInfo(home.filePath(word)).size() > 1000, qPrintable(word));
        }
    }
};

QINGHE_TEST_CLASS(TestCommandLine)
#include "tst_CommandLine.moc"
