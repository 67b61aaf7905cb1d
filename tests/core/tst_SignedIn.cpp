/*
 * Signs in through Login and asks the account store to change or delete an account, checking the
 * outcome and the stored row afterwards. Each row creates two ordinary accounts and one
 * administrator beside the built-in "admin", authenticates one of them and signs it in. It then
 * takes the actor from the session and updates or deletes the target. The update always asks for
 * more than the rights allow: the administrator role and the disabled status. The store must keep
 * what the actor may not change and must report refusals only as its outcome, with nothing sent to
 * the message sink.
 */
#include "admin/UserStore.h"
#include "db/ADOHelper.h"
#include "session/Login.h"
#include "session/PasswordHash.h"
#include "session/Session.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace TestSupport;
using UserStore::Outcome;

namespace {

// Role strings as written into the Power column.
const QString Admin = u"管理员"_s;
const QString Ordinary = u"普通用户"_s;
const QString NewRealName = u"改过的名字"_s;

// The password is stored hashed, and the real name is the user name plus a suffix, which the
// expected rows below rely on.
void addAccount(const QString &userName, const QString &password, const QString &power)
{
    QVERIFY(ADOHelper::exec(
        u"insert into tb_User(UserName, RealName, PWD, Power, Status) values(?, ?, ?, ?, ?)"_s,
        {userName, QString(userName + u" 老师"_s), PasswordHash::hash(password), power, UserStore::StatusActive()}));
}

// Returns -1 when there is no such account, which fails the id > 0 check.
qint64 idOf(const QString &userName)
{
    QSqlQuery q;
    if (!ADOHelper::select(q, u"select ID from tb_User where UserName = ?"_s, {userName}) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// "real name|role|status" of the stored account; empty when there is none.
QString stored(const QString &userName)
{
    QSqlQuery q;
    if (!ADOHelper::select(q, u"select RealName, Power, Status from tb_User where UserName = ?"_s, {userName})
        || !q.next())
        return QString();
    return q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toString();
}

}  // namespace

// Signing in and the account rules, through the core library alone: this program links no
// widget library. The store checks every change against the stored rows and the signed-in user,
// whatever a window would have enabled: the changes below ask for more than the rights allow.
class TestSignedIn : public QObject
{
    Q_OBJECT

private slots:
    // Clears the session so that the next row starts signed out.
    void cleanup()
    {
        CurrentUserName.clear();
        CurrentRealName.clear();
        CurrentPower.clear();
    }

    void storeKeepsToTheSignedInUsersRights_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("password");  // as typed: the login trims it
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("remove");  // delete the target, otherwise change it
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("after");  // the target's stored row afterwards

        // The clerk account as it was created.
        const QString clerk = u"clerk 老师|普通用户|有效"_s;
        // Only the real name changes; the requested role and status are dropped, and the change
        // still counts as Done.
        QTest::newRow("ordinary user keeps own role and status")
            << u"clerk"_s << u" c1 "_s << false << false << u"clerk"_s << int(Outcome::Done)
            << QString(NewRealName + u"|普通用户|有效"_s);
        QTest::newRow("ordinary user, another account") << u"clerk"_s << u"c1"_s << false << false << u"clerk2"_s
                                                        << int(Outcome::NotAllowed) << u"clerk2 老师|普通用户|有效"_s;
        QTest::newRow("ordinary user deletes own account")
            << u"clerk"_s << u"c1"_s << false << true << u"clerk"_s << int(Outcome::NotAllowed) << clerk;
        // Another administrator may not touch the built-in top administrator, whose row stays as
        // it is.
        QTest::newRow("administrator, the top administrator")
            << u"boss"_s << u"b1"_s << true << false << u"admin"_s << int(Outcome::NotAllowed)
            << u"系统管理员|管理员|有效"_s;
        // An administrator changing another account gets every requested field, including the new
        // role and the disabled status.
        QTest::newRow("administrator changes role and status of another")
            << u"boss"_s << u"b1"_s << true << false << u"clerk"_s << int(Outcome::Done)
            << QString(NewRealName + u"|管理员|失效"_s);
        // An empty stored row means the account is gone.
        QTest::newRow("administrator deletes an ordinary user")
            << u"boss"_s << u"b1"_s << true << true << u"clerk2"_s << int(Outcome::Done) << QString();
        // "ADMIN" typed in upper case with an empty password signs in as the stored "admin"; the
        // request to disable it is dropped.
        QTest::newRow("top administrator keeps own role and status")
            << u"ADMIN"_s << QString() << true << false << u"admin"_s << int(Outcome::Done)
            << QString(NewRealName + u"|管理员|有效"_s);
        // The top administrator may not delete its own account.
        QTest::newRow("top administrator deletes own account")
            << u"admin"_s << QString() << true << true << u"admin"_s << int(Outcome::NotAllowed)
            << u"系统管理员|管理员|有效"_s;
    }

    void storeKeepsToTheSignedInUsersRights()
    {
        QFETCH(QString, userName);
        QFETCH(QString, password);
        QFETCH(bool, administrator);
        QFETCH(bool, remove);
        QFETCH(QString, target);
        QFETCH(int, outcome);
        QFETCH(QString, after);
        RecordingSink sink;
        TempDataDir data;
        QVERIFY(data.isValid());
        addAccount(u"boss"_s, u"b1"_s, Admin);
        addAccount(u"clerk"_s, u"c1"_s, Ordinary);
        addAccount(u"clerk2"_s, u"c2"_s, Ordinary);

        const Login::Result login = Login::authenticate(userName, password);
        QCOMPARE(login.outcome, Login::Outcome::Accepted);
        SignIn(login.account);
        // The session holds the name as stored, in lower case, not as it was typed.
        QCOMPARE(CurrentUserName, userName.toLower());  // as stored, not as typed
        QCOMPARE(CurrentUserIsAdministrator(), administrator);

        // The store judges the request by this actor, not by what a window would allow.
        const UserStore::Actor actor = UserStore::SignedInActor();
        const qint64 id = idOf(target);
        QVERIFY(id > 0);
        const Outcome result =
            remove ? UserStore::DeleteAccount(id, actor)
                   : UserStore::UpdateAccount(
                       id, {target, NewRealName, QString(), QString(), Admin, UserStore::StatusDisabled()}, actor);
        QCOMPARE(int(result), outcome);
        QCOMPARE(stored(target), after);
        // Refusals must come back as the outcome alone, with no message reaching the sink.
        QVERIFY(sink.messages.isEmpty());
    }
};

QINGHE_TEST_CLASS(TestSignedIn)
#include "tst_SignedIn.moc"
