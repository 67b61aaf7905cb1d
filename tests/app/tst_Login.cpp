/*
 * Tests login on two levels. Login::authenticate is called directly against a temporary database
 * seeded with extra accounts. The login dialog is also driven by keys and clicks, to check the
 * user list, the remembered name, the failure message, closing, and a missing database.
 * RecordingSink captures the messages that would be shown, so each case can assert how many
 * appeared and their exact text. init clears the Current* session globals, which a successful
 * login sets and later cases expect to stay empty.
 */
#include "app/ufrmLogin.h"
#include "app/ufrmMain.h"
#include "db/ADOHelper.h"
#include "session/Login.h"
#include "session/PasswordHash.h"
#include "session/Session.h"
#include "settings/AppPaths.h"
#include "settings/IniHelper.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"
#include "text/Guard.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include <stdexcept>

using namespace Qt::StringLiterals;

using namespace TestSupport;

namespace {

// Inserts one tb_User row with bound parameters. The real name is the login name plus " 老师", which
// enterLogsIn... later expects as CurrentRealName. On failure, QVERIFY only leaves this helper,
// but the test is still marked failed.
void addUser(const QString &name, const QString &pwd, const QString &power, const QString &status)
{
    QVERIFY(ADOHelper::exec(u"insert into tb_User(UserName, RealName, PWD, Power, Status) values(?, ?, ?, ?, ?)"_s,
                            {name, QString(name + u" 老师"_s), pwd, power, status}));
}

QString storedPassword(const QString &name)
{
    QSqlQuery q;
    if (!ADOHelper::select(q, u"select PWD from tb_User where UserName = ?"_s, {name}) || !q.next())
        return u"<none>"_s;
    return q.value(0).toString();
}

// Accounts beside the shipped admin: a hashed one, a legacy plain-text one, an inactive one.
void addAccounts()
{
    addUser(u"Teacher"_s, PasswordHash::hash(u"Pass 1"_s), u"普通用户"_s, u"有效"_s);
    // old keeps its password as plain text. authenticate must accept it and then rewrite it as a
    // hash.
    addUser(u"old"_s, u"secret"_s, u"普通用户"_s, u"有效"_s);
    // gone has an empty password like the shipped admin but is marked 失效. It must be rejected and
    // left out of the dialog's list.
    addUser(u"gone"_s, QString(), u"管理员"_s, u"失效"_s);
}

// This is the exact text, with \r breaks, that a rejected login shows. A wrong password and an
// inactive account share it.
const QString loginFailed = u"登录失败，可能存在以下原因：\r\r1、用户名或密码错误；\r2、帐号失效。"_s;

}  // namespace

// An object whose event handler fails the way an unforeseen fault would.
class Throwing : public QObject
{
public:
    // Throws only for QEvent::User; every other event goes to the base class. The test expects
    // sendEvent to return false and the exception text to reach the sink.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("无法读取：数字格式错误");
        return QObject::event(e);
    }
};

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        CurrentUserName.clear();
        CurrentRealName.clear();
        CurrentPower.clear();
    }

    // storedName is the account's name as stored when it is accepted, and empty means rejected.
    // The rows show that the name match ignores letter case but not surrounding blanks. The
    // password keeps its case but is trimmed, so "   " matches admin's empty password. Quotes, %,
    // very long names and other scripts are simply rejected.
    void authenticate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("storedName");  // empty: rejected

        QTest::newRow("shipped admin, empty password") << u"admin"_s << QString() << u"admin"_s;
        QTest::newRow("blank-padded empty password") << u"admin"_s << u"   "_s << u"admin"_s;
        QTest::newRow("name in other letter case") << u"ADMIN"_s << QString() << u"admin"_s;
        QTest::newRow("hashed, blanks around") << u"teacher"_s << u"  Pass 1 "_s << u"Teacher"_s;
        QTest::newRow("hashed, wrong case") << u"Teacher"_s << u"pass 1"_s << QString();
        QTest::newRow("hashed, empty") << u"Teacher"_s << QString() << QString();
        QTest::newRow("legacy plain text") << u"old"_s << u"secret"_s << u"old"_s;
        QTest::newRow("inactive account") << u"gone"_s << QString() << QString();
        QTest::newRow("name blank-padded is another name") << u" admin"_s << QString() << QString();
        QTest::newRow("quote in name") << u"ad'min"_s << u"x' or '1'='1"_s << QString();
        QTest::newRow("percent in name") << u"%"_s << QString() << QString();
        QTest::newRow("very long name") << QString(5000, QLatin1Char('a')) << QString(5000, QLatin1Char('b'))
                                        << QString();
        QTest::newRow("other scripts") << u"Иван مريم"_s << u"пароль"_s << QString();
    }

    void authenticate()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, storedName);
        RecordingSink sink;
        TempDataDir data;
        addAccounts();

        // r.account.userName holds the stored spelling, so typing ADMIN yields admin. That is why
        // the comparison uses storedName rather than name. No message may be raised either way;
        // reporting is the dialog's job.
        const Login::Result r = Login::authenticate(name, password);
        QCOMPARE(r.outcome, storedName.isEmpty() ? Login::Outcome::Rejected : Login::Outcome::Accepted);
        QCOMPARE(r.account.userName, storedName);
        QVERIFY(sink.messages.isEmpty());
    }

    void legacyPasswordIsReplacedByItsHash()
    {
        TempDataDir data;
        addAccounts();
        // The shipped admin starts with a non-hash password. The first accepted authenticate turns
        // both legacy passwords into hashes, and the hash must not contain the plain secret.
        QVERIFY(!PasswordHash::isHash(storedPassword(u"admin"_s)));
        QCOMPARE(Login::authenticate(u"admin"_s, QString()).outcome, Login::Outcome::Accepted);
        QCOMPARE(Login::authenticate(u"old"_s, u"secret"_s).outcome, Login::Outcome::Accepted);
        QVERIFY(PasswordHash::isHash(storedPassword(u"admin"_s)));
        const QString hashed = storedPassword(u"old"_s);
        QVERIFY(PasswordHash::isHash(hashed));
        QVERIFY(!hashed.contains(u"secret"_s));
        // and the same passwords still work, and only they
        QCOMPARE(Login::authenticate(u"admin"_s, QString()).outcome, Login::Outcome::Accepted);
        QCOMPARE(Login::authenticate(u"old"_s, u"secret"_s).outcome, Login::Outcome::Accepted);
        // Case still matters after rehashing, so Secret is refused.
        QCOMPARE(Login::authenticate(u"old"_s, u"Secret"_s).outcome, Login::Outcome::Rejected);
    }

    void windowListsActiveUsersAndPresetsLastLogin()
    {
        TempDataDir data;
        addAccounts();
        // With the settings file gone, the dialog has no LastLogin and must still preset admin.
        QFile::remove(AppPaths::configFile());  // no settings file at all

        TfrmLogin login;
        login.show();
        // Only the three active accounts are listed, admin first. gone is absent because it is
        // inactive.
        QCOMPARE(login.cbUserName->count(), 3);
        QCOMPARE(login.cbUserName->itemText(0), u"admin"_s);
        QCOMPARE(login.cbUserName->findText(u"gone"_s), -1);
        QCOMPARE(login.cbUserName->currentText(), u"admin"_s);
        QVERIFY(login.edtPWD->hasFocus() || !QApplication::focusWidget());  // offscreen may not activate
        QCOMPARE(login.edtPWD->echoMode(), QLineEdit::Password);

        // panel centred, window covers the screen
        const QWidget *panel = login.findChild<QWidget *>(u"spnlLoginUI"_s);
        QVERIFY(panel);
        // The panel keeps a fixed 379×277 size and is centred with integer division. For example,
        // a 1024×768 window places it at (322, 245).
        QCOMPARE(panel->size(), QSize(379, 277));
        QCOMPARE(panel->x(), (login.width() - 379) / 2);
        QCOMPARE(panel->y(), (login.height() - 277) / 2);
    }

    void enterLogsInAndRemembersTheNameAsTyped()
    {
        RecordingSink sink;
        TempDataDir data;
        addAccounts();
        TfrmLogin login;
        login.show();
        login.cbUserName->setEditText(QString());
        // The name box is emptied first, so keyClicks types the whole name. TEACHER with a leading
        // blank in the password still logs in as Teacher, but LastLogin stores TEACHER as typed.
        QTest::keyClicks(login.cbUserName, u"TEACHER"_s);
        QTest::keyClicks(login.edtPWD, u" Pass 1"_s);
        QTest::keyClick(login.edtPWD, Qt::Key_Return);
        QCOMPARE(login.result(), int(QDialog::Accepted));
        QVERIFY(sink.messages.isEmpty());
        QCOMPARE(CurrentUserName, u"Teacher"_s);
        QCOMPARE(CurrentRealName, u"Teacher 老师"_s);
        QCOMPARE(CurrentPower, u"普通用户"_s);
        QCOMPARE(IniHelper::ReadIniString(u"Main"_s, u"LastLogin"_s, QString()), u"TEACHER"_s);
    }

    void failedLoginShowsTheMessageAndStaysOpen()
    {
        RecordingSink sink;
        TempDataDir data;
        addAccounts();
        TfrmLogin login;
        login.show();
        login.cbUserName->setEditText(u"gone"_s);
        QTest::keyClicks(login.edtPWD, u"whatever"_s);
        // A rejected login shows one 提示 message, empties the password field and keeps the window
        // open. It also sets no session user and leaves LastLogin at its earlier value admin.
        QTest::mouseClick(login.imgLogin, Qt::LeftButton);
        QCOMPARE(sink.messages.size(), 1);
        QCOMPARE(sink.messages.first().caption, u"提示"_s);
        QCOMPARE(sink.messages.first().text, loginFailed);
        QVERIFY(login.isVisible());
        QVERIFY(login.edtPWD->text().isEmpty());
        QVERIFY(CurrentUserName.isEmpty());
        QCOMPARE(IniHelper::ReadIniString(u"Main"_s, u"LastLogin"_s, QString()), u"admin"_s);
    }

    void escapeAndExitEndTheLogin()
    {
        TempDataDir data;
        // Each pass builds a fresh dialog. Escape on the name box and a click on the exit image
        // must each hide it with Rejected.
        for (bool viaEscape : {true, false}) {
            TfrmLogin login;
            login.show();
            if (viaEscape)
                QTest::keyClick(login.cbUserName, Qt::Key_Escape);
            else
                QTest::mouseClick(login.imgExit, Qt::LeftButton);
            QVERIFY(!login.isVisible());
            QCOMPARE(login.result(), int(QDialog::Rejected));
        }
        QVERIFY(CurrentUserName.isEmpty());
    }

    void missingDatabaseIsReportedAndNoLoginSucceeds()
    {
        RecordingSink sink;
        TempDataDir data;
        // The connection is closed before the file is deleted, so the dialog's query must open it
        // anew and fail. Exactly one GetQuery/ConnectionError report is expected and the list
        // stays empty. Return does not log in, and no database file may be recreated.
        ADOHelper::closeDatabase();
        QVERIFY(QFile::remove(AppPaths::databaseFile()));
        TfrmLogin login;
        login.show();
        QCOMPARE(sink.messages.size(), 1);
        QVERIFY2(sink.lastText().startsWith(u"函数名：GetQuery\r异常类名：ConnectionError\r异常信息："_s),
                 qPrintable(sink.lastText()));
        QCOMPARE(login.cbUserName->count(), 0);
        QTest::keyClick(login.edtPWD, Qt::Key_Return);
        QVERIFY(login.isVisible());
        QVERIFY(CurrentUserName.isEmpty());
        QVERIFY(!QFile::exists(AppPaths::databaseFile()));
    }

    void uncaughtErrorIsShownAndTheProgramGoesOn()
    {
        RecordingSink sink;
        Throwing target;
        QEvent event(QEvent::User);
        // sendEvent returns false because the handler ended in the exception. The text reaches the
        // sink as a Critical message captioned with the program's title.
        QCOMPARE(QCoreApplication::sendEvent(&target, &event), false);
        QCOMPARE(sink.messages.size(), 1);
        QCOMPARE(sink.messages.first().caption, u"青禾培训收据助手"_s);
        QCOMPARE(sink.messages.first().icon, MessageSink::Icon::Critical);
        QCOMPARE(sink.messages.first().text, u"无法读取：数字格式错误"_s);

        // handlers that guard their own bodies report the same way
        sink.clear();
        // RunGuarded returns false and reports the exception text when its callable throws. It
        // returns true when the callable completes.
        QVERIFY(!RunGuarded([] { throw std::invalid_argument("bad"); }));
        QCOMPARE(sink.lastText(), u"bad"_s);
        QVERIFY(RunGuarded([] {}));
    }

    void mainWindowFrame()
    {
        TempDataDir data;
        TfrmMain main;
        main.show();
        QCOMPARE(main.windowTitle(), u"青禾培训收据助手"_s);
        // ClientWidth and ClientHeight fix the central widget's size.
        QCOMPARE(main.centralWidget()->size(), QSize(TfrmMain::ClientWidth, TfrmMain::ClientHeight));
    }
};

QINGHE_TEST_CLASS(TestLogin)
#include "tst_Login.moc"
