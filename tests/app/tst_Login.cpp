#include "app/ufrmLogin.h"
#include "app/ufrmMain.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppPaths.h"
#include "helpers/Guard.h"
#include "helpers/IniHelper.h"
#include "helpers/PasswordHash.h"
#include "session/Login.h"
#include "session/Session.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include <stdexcept>

using namespace TestSupport;

namespace {

void addUser(const QString &name, const QString &pwd, const QString &power, const QString &status)
{
    QVERIFY(ADOHelper::exec(QStringLiteral("insert into tb_User(UserName, RealName, PWD, Power, Status) values(?, ?, ?, ?, ?)"),
                            {name, QString(name + QStringLiteral(" 老师")), pwd, power, status}));
}

QString storedPassword(const QString &name)
{
    QSqlQuery q;
    if (!ADOHelper::select(q, QStringLiteral("select PWD from tb_User where UserName = ?"), {name}) || !q.next())
        return QStringLiteral("<none>");
    return q.value(0).toString();
}

// Accounts beside the shipped admin: a hashed one, a legacy plain-text one, an inactive one.
void addAccounts()
{
    addUser(QStringLiteral("Teacher"), PasswordHash::hash(QStringLiteral("Pass 1")), QStringLiteral("普通用户"), QStringLiteral("有效"));
    addUser(QStringLiteral("old"), QStringLiteral("secret"), QStringLiteral("普通用户"), QStringLiteral("有效"));
    addUser(QStringLiteral("gone"), QString(), QStringLiteral("管理员"), QStringLiteral("失效"));
}

const QString loginFailed = QStringLiteral("登录失败，可能存在以下原因：\r\r1、用户名或密码错误；\r2、帐号失效。");

} // namespace

// An object whose event handler fails the way an unforeseen fault would.
class Throwing : public QObject
{
public:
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

    void authenticate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("storedName");  // empty: rejected

        QTest::newRow("shipped admin, empty password") << QStringLiteral("admin") << QString() << QStringLiteral("admin");
        QTest::newRow("blank-padded empty password") << QStringLiteral("admin") << QStringLiteral("   ") << QStringLiteral("admin");
        QTest::newRow("name in other letter case") << QStringLiteral("ADMIN") << QString() << QStringLiteral("admin");
        QTest::newRow("hashed, blanks around") << QStringLiteral("teacher") << QStringLiteral("  Pass 1 ") << QStringLiteral("Teacher");
        QTest::newRow("hashed, wrong case") << QStringLiteral("Teacher") << QStringLiteral("pass 1") << QString();
        QTest::newRow("hashed, empty") << QStringLiteral("Teacher") << QString() << QString();
        QTest::newRow("legacy plain text") << QStringLiteral("old") << QStringLiteral("secret") << QStringLiteral("old");
        QTest::newRow("inactive account") << QStringLiteral("gone") << QString() << QString();
        QTest::newRow("name blank-padded is another name") << QStringLiteral(" admin") << QString() << QString();
        QTest::newRow("quote in name") << QStringLiteral("ad'min") << QStringLiteral("x' or '1'='1") << QString();
        QTest::newRow("percent in name") << QStringLiteral("%") << QString() << QString();
        QTest::newRow("very long name") << QString(5000, QLatin1Char('a')) << QString(5000, QLatin1Char('b')) << QString();
        QTest::newRow("other scripts") << QStringLiteral("Иван مريم") << QStringLiteral("пароль") << QString();
    }

    void authenticate()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, storedName);
        RecordingSink sink;
        TempDataDir data;
        addAccounts();

        const Login::Result r = Login::authenticate(name, password);
        QCOMPARE(r.outcome, storedName.isEmpty() ? Login::Outcome::Rejected : Login::Outcome::Accepted);
        QCOMPARE(r.account.userName, storedName);
        QVERIFY(sink.messages.isEmpty());
    }

    void legacyPasswordIsReplacedByItsHash()
    {
        TempDataDir data;
        addAccounts();
        QVERIFY(!PasswordHash::isHash(storedPassword(QStringLiteral("admin"))));
        QCOMPARE(Login::authenticate(QStringLiteral("admin"), QString()).outcome, Login::Outcome::Accepted);
        QCOMPARE(Login::authenticate(QStringLiteral("old"), QStringLiteral("secret")).outcome, Login::Outcome::Accepted);
        QVERIFY(PasswordHash::isHash(storedPassword(QStringLiteral("admin"))));
        const QString hashed = storedPassword(QStringLiteral("old"));
        QVERIFY(PasswordHash::isHash(hashed));
        QVERIFY(!hashed.contains(QStringLiteral("secret")));
        // and the same passwords still work, and only they
        QCOMPARE(Login::authenticate(QStringLiteral("admin"), QString()).outcome, Login::Outcome::Accepted);
        QCOMPARE(Login::authenticate(QStringLiteral("old"), QStringLiteral("secret")).outcome, Login::Outcome::Accepted);
        QCOMPARE(Login::authenticate(QStringLiteral("old"), QStringLiteral("Secret")).outcome, Login::Outcome::Rejected);
    }

    void windowListsActiveUsersAndPresetsLastLogin()
    {
        TempDataDir data;
        addAccounts();
        QFile::remove(AppPaths::configFile());  // no settings file at all

        TfrmLogin login;
        login.show();
        QCOMPARE(login.cbUserName->count(), 3);
        QCOMPARE(login.cbUserName->itemText(0), QStringLiteral("admin"));
        QCOMPARE(login.cbUserName->findText(QStringLiteral("gone")), -1);
        QCOMPARE(login.cbUserName->currentText(), QStringLiteral("admin"));
        QVERIFY(login.edtPWD->hasFocus() || !QApplication::focusWidget());  // offscreen may not activate
        QCOMPARE(login.edtPWD->echoMode(), QLineEdit::Password);

        // panel centred, window covers the screen
        const QWidget *panel = login.findChild<QWidget *>(QStringLiteral("spnlLoginUI"));
        QVERIFY(panel);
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
        QTest::keyClicks(login.cbUserName, QStringLiteral("TEACHER"));
        QTest::keyClicks(login.edtPWD, QStringLiteral(" Pass 1"));
        QTest::keyClick(login.edtPWD, Qt::Key_Return);
        QCOMPARE(login.result(), int(QDialog::Accepted));
        QVERIFY(sink.messages.isEmpty());
        QCOMPARE(CurrentUserName, QStringLiteral("Teacher"));
        QCOMPARE(CurrentRealName, QStringLiteral("Teacher 老师"));
        QCOMPARE(CurrentPower, QStringLiteral("普通用户"));
        QCOMPARE(IniHelper::ReadIniString(QStringLiteral("Main"), QStringLiteral("LastLogin"), QString()), QStringLiteral("TEACHER"));
    }

    void failedLoginShowsTheMessageAndStaysOpen()
    {
        RecordingSink sink;
        TempDataDir data;
        addAccounts();
        TfrmLogin login;
        login.show();
        login.cbUserName->setEditText(QStringLiteral("gone"));
        QTest::keyClicks(login.edtPWD, QStringLiteral("whatever"));
        QTest::mouseClick(login.imgLogin, Qt::LeftButton);
        QCOMPARE(sink.messages.size(), 1);
        QCOMPARE(sink.messages.first().caption, QStringLiteral("提示"));
        QCOMPARE(sink.messages.first().text, loginFailed);
        QVERIFY(login.isVisible());
        QVERIFY(login.edtPWD->text().isEmpty());
        QVERIFY(CurrentUserName.isEmpty());
        QCOMPARE(IniHelper::ReadIniString(QStringLiteral("Main"), QStringLiteral("LastLogin"), QString()), QStringLiteral("admin"));
    }

    void escapeAndExitEndTheLogin()
    {
        TempDataDir data;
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
        ADOHelper::closeDatabase();
        QVERIFY(QFile::remove(AppPaths::databaseFile()));
        TfrmLogin login;
        login.show();
        QCOMPARE(sink.messages.size(), 1);
        QVERIFY2(sink.lastText().startsWith(QStringLiteral("函数名：GetQuery\r异常类名：ConnectionError\r异常信息：")), qPrintable(sink.lastText()));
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
        QCOMPARE(QCoreApplication::sendEvent(&target, &event), false);
        QCOMPARE(sink.messages.size(), 1);
        QCOMPARE(sink.messages.first().caption, QStringLiteral("青禾培训收据助手"));
        QCOMPARE(sink.messages.first().icon, MessageSink::Icon::Critical);
        QCOMPARE(sink.messages.first().text, QStringLiteral("无法读取：数字格式错误"));

        // handlers that guard their own bodies report the same way
        sink.clear();
        QVERIFY(!RunGuarded([] { throw std::invalid_argument("bad"); }));
        QCOMPARE(sink.lastText(), QStringLiteral("bad"));
        QVERIFY(RunGuarded([] {}));
    }

    void mainWindowFrame()
    {
        TempDataDir data;
        TfrmMain main;
        main.show();
        QCOMPARE(main.windowTitle(), QStringLiteral("青禾培训收据助手"));
        QCOMPARE(main.centralWidget()->size(), QSize(TfrmMain::ClientWidth, TfrmMain::ClientHeight));
    }
};

QINGHE_TEST_CLASS(TestLogin)
#include "tst_Login.moc"
