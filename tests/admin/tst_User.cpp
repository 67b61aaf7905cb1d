/*
 * Drives the user window TfrmUser as a person would, by clicking list cells, typing into fields
 * and pressing buttons. It then checks the message label, which controls are enabled, and the
 * tb_User rows behind them. Each test starts from a fresh TempDataDir with the shipped admin
 * account, adds accounts, signs in through SignedIn as a given user and role, and opens the window
 * under an owner widget. The tests cover the rights of the three levels (admin, other
 * administrators, ordinary users) and refusals on adding. They also cover password hashing and
 * login, changes that keep or replace a password, deletes, and the rule that one active
 * administrator must stay. A RecordingSink checks at the end that no message was recorded.
 */
#include "AdminTestSupport.h"

#include "admin/ufrmUser.h"
#include "db/ADOHelper.h"
#include "session/Login.h"
#include "session/PasswordHash.h"
#include "session/Session.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace AdminTest;
using namespace TestSupport;

namespace {

// Role texts exactly as stored in the Power column and offered by cbPower.
const QString Admin = u"管理员"_s;
const QString Ordinary = u"普通用户"_s;

// The row of the list that shows userName; -1 when none does.
int rowOf(const TfrmUser *w, const QString &userName)
{
    // Compares the user-name cell exactly, so case and blanks count.
    for (int r = 0; r < w->sgList->rowCount(); ++r)
        if (w->sgList->item(r, TfrmUser::ColUserName)->text() == userName)
            return r;
    return -1;
}

void selectAccount(TfrmUser *w, const QString &userName)
{
    const int row = rowOf(w, userName);
    // A missing account records a failure naming it.
    QVERIFY2(row >= 0, qPrintable(userName));
    // Clicking the user-name cell is what loads the account into the fields and sets which
    // controls are enabled.
    clickCell(w->sgList, row, TfrmUser::ColUserName);
}

QString stored(const QString &column, const QString &userName)
{
    // Gives the first value of column for that user, or an empty string when no row matches;
    // column is pasted into the SQL, while the user name is bound.
    return textColumn(u"select "_s + column + u" from tb_User where UserName = ?"_s, {userName}).value(0);
}

bool logsIn(const QString &userName, const QString &password)
{
    // True only for an Accepted outcome; every other outcome counts as refused.
    return Login::authenticate(userName, password).outcome == Login::Outcome::Accepted;
}

// The test accounts beside the shipped "admin" (empty password): an administrator and two
// ordinary users.
void addStaff()
{
    // With the shipped admin these make four rows, the count rightsFollowThreeLevels checks.
    addAccount(u"boss"_s, u"Boss Wang"_s, u"b0ss"_s, Admin);
    addAccount(u"clerk"_s, u"李会计"_s, u"c1erk"_s, Ordinary);
    addAccount(u"clerk2"_s, u"赵出纳"_s, u"c2"_s, Ordinary);
}

}  // namespace

class TestUserManagement : public QObject
{
    Q_OBJECT

private slots:
    // Who may change whom, as the window enables its controls after a click on an account.
    void rightsFollowThreeLevels_data()
    {
        // The columns are the user who signs in, the role they sign in with, the account clicked,
        // and whether role and status, update and delete are then enabled.
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("power");
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("roleAndStatus");
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("remove");
        // admin may change its own name and password but not its role or status, and may not
        // delete itself.
        QTest::newRow("admin, own row") << u"admin"_s << Admin << u"admin"_s << false << true << false;
        QTest::newRow("admin, administrator") << u"admin"_s << Admin << u"boss"_s << true << true << true;
        QTest::newRow("admin, ordinary user") << u"admin"_s << Admin << u"clerk"_s << true << true << true;
        // Another administrator gets nothing on the admin row, but full rights on its own row and
        // on ordinary users.
        QTest::newRow("administrator, admin row") << u"boss"_s << Admin << u"admin"_s << false << false << false;
        QTest::newRow("administrator, own row") << u"boss"_s << Admin << u"boss"_s << true << true << true;
        QTest::newRow("administrator, ordinary user") << u"boss"_s << Admin << u"clerk"_s << true << true << true;
        QTest::newRow("ordinary user, own row") << u"clerk"_s << Ordinary << u"clerk"_s << false << true << false;
        QTest::newRow("ordinary user, other user") << u"clerk"_s << Ordinary << u"clerk2"_s << false << false << false;
        QTest::newRow("ordinary user, admin row") << u"clerk"_s << Ordinary << u"admin"_s << false << false << false;
        // Signing in as CLERK does not match the clerk row, because the own-row test compares with
        // case, so this user has no rights on it.
        QTest::newRow("own row is matched with case")
            << u"CLERK"_s << Ordinary << u"clerk"_s << false << false << false;
        // A role that is neither of the two known texts gets no rights, not even the rights an
        // ordinary user has on its own row.
        QTest::newRow("unknown role") << u"boss"_s << u"访客"_s << u"clerk"_s << false << false << false;
    }

    void rightsFollowThreeLevels()
    {
        QFETCH(QString, actor);
        QFETCH(QString, power);
        QFETCH(QString, row);
        QFETCH(bool, roleAndStatus);
        QFETCH(bool, update);
        QFETCH(bool, remove);
        RecordingSink sink;
        TempDataDir data;
        addStaff();
        // SignedIn sets the session for this scope; the window is built after it, so it sees this
        // user and role.
        SignedIn user(actor, power);
        QWidget owner;
        TfrmUser w(&owner);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Before any account is clicked, only an administrator role may add.
        QCOMPARE(w.btnAdd->isEnabled(), power == Admin);
        // The shipped admin plus the three accounts from addStaff.
        QCOMPARE(w.sgList->rowCount(), 4);

        selectAccount(&w, row);
        QCOMPARE(w.edtUserName->text(), row);
        // With an account selected the window is in change mode: the user name is fixed and adding
        // is off, whatever the role.
        QVERIFY(!w.edtUserName->isEnabled());
        QVERIFY(!w.btnAdd->isEnabled());
        QCOMPARE(w.cbPower->isEnabled(), roleAndStatus);
        QCOMPARE(w.cbStatus->isEnabled(), roleAndStatus);
        QCOMPARE(w.btnUpdate->isEnabled(), update);
        QCOMPARE(w.btnDelete->isEnabled(), remove);

        // 重置 returns to adding.
        QTest::mouseClick(w.btnClean, Qt::LeftButton);
        QCOMPARE(w.btnAdd->isEnabled(), power == Admin);
        QVERIFY(w.edtUserName->isEnabled() && w.edtUserName->text().isEmpty());
        QVERIFY(!w.btnUpdate->isEnabled() && !w.btnDelete->isEnabled());
        QVERIFY(sink.messages.isEmpty());
    }

    void addRefusesWithMessage_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("realName");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // A name of blanks only counts as empty, so the name is trimmed before the check.
        QTest::newRow("no user name") << u"   "_s << u"新人"_s << QString() << QString() << u"提示: 用户名不能为空！"_s
                                      << u"edtUserName"_s;
        QTest::newRow("no real name") << u"newbie"_s << QString() << QString() << QString()
                                      << u"提示: 真实姓名不能为空！"_s << u"edtRealName"_s;
        // This refusal moves focus to no particular field, so its focus column is empty and is not
        // checked.
        QTest::newRow("passwords differ")
            << u"newbie"_s << u"新人"_s << u"abc"_s << u"abd"_s << u"提示: 两次输入的密码不相同！"_s << QString();
        // Taken names are found ignoring case and surrounding blanks: "Admin" matches admin and "
        // BOSS " matches boss.
        QTest::newRow("user name taken, other case")
            << u"Admin"_s << u"新人"_s << QString() << QString() << u"提示: 用户名已存在！"_s << u"edtUserName"_s;
        QTest::newRow("user name taken, blanks")
            << u"  BOSS "_s << u"新人"_s << QString() << QString() << u"提示: 用户名已存在！"_s << u"edtUserName"_s;
        QTest::newRow("real name taken, other case") << u"newbie"_s << u"boss wang"_s << QString() << QString()
                                                     << u"提示: 真实姓名已存在！"_s << u"edtRealName"_s;
        // ÉMILE matches the émile account added below, so the case-free comparison covers accented
        // letters as well as ASCII.
        QTest::newRow("real name taken, not only ASCII")
            << u"newbie"_s << u"ÉMILE"_s << QString() << QString() << u"提示: 真实姓名已存在！"_s << u"edtRealName"_s;
    }

    void addRefusesWithMessage()
    {
        QFETCH(QString, userName);
        QFETCH(QString, realName);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        RecordingSink sink;
        TempDataDir data;
        addStaff();
        addAccount(u"emile"_s, u"émile"_s, QString(), Ordinary);
        SignedIn user(u"boss"_s, Admin);
        QWidget owner;
        TfrmUser w(&owner);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The user names in ID order before the attempt; a refused add must leave this list as it
        // was.
        const QStringList before = textColumn(u"select UserName from tb_User order by ID"_s);

        typeText(w.edtUserName, userName);
        typeText(w.edtRealName, realName);
        typeText(w.edtPWD, password);
        typeText(w.edtConfPWD, confirm);
        QTest::keyClick(w.edtConfPWD, Qt::Key_Return);  // 增加 is the default button

        QCOMPARE(w.lblMsg->text(), message);
        if (!focus.isEmpty())
            QCOMPARE(w.focusWidget()->objectName(), focus);
        QCOMPARE(textColumn(u"select UserName from tb_User order by ID"_s), before);
        QCOMPARE(w.edtUserName->text(), userName);  // the fields stay for correcting
        QVERIFY(sink.messages.isEmpty());
    }

    // The password is stored as a hash of the trimmed text, and the login accepts it.
    void addStoresPasswordHashThatLogsIn()
    {
        RecordingSink sink;
        TempDataDir data;
        SignedIn user(u"admin"_s, Admin);
        QWidget owner;
        TfrmUser w(&owner);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        // Blanks are trimmed around the user name and both passwords, so " s3cret" and "s3cret  "
        // are equal and the account is stored as newbie.
        typeText(w.edtUserName, u" newbie "_s);
        typeText(w.edtRealName, u"王小明"_s);
        typeText(w.edtPWD, u" s3cret"_s);
        typeText(w.edtConfPWD, u"s3cret  "_s);  // equal once the blanks are gone
        w.cbPower->setCurrentText(Ordinary);
        QTest::mouseClick(w.btnAdd, Qt::LeftButton);

        QCOMPARE(w.lblMsg->text(), u"提示: 增加成功！"_s);
        const QString pwd = stored(u"PWD"_s, u"newbie"_s);
        // The stored PWD is recognised as a hash and does not contain the plain password.
        QVERIFY(PasswordHash::isHash(pwd));
        QVERIFY(!pwd.contains(u"s3cret"_s));
        QCOMPARE(stored(u"RealName"_s, u"newbie"_s), u"王小明"_s);
        QCOMPARE(stored(u"Power"_s, u"newbie"_s), Ordinary);
        // A new account starts active although no status was chosen.
        QCOMPARE(stored(u"Status"_s, u"newbie"_s), u"有效"_s);

        // Login finds the account ignoring the case of the user name, but compares the password
        // exactly, so S3CRET is refused below.
        const Login::Result login = Login::authenticate(u"NEWBIE"_s, u"s3cret"_s);
        QCOMPARE(login.outcome, Login::Outcome::Accepted);
        QCOMPARE(login.account.userName, u"newbie"_s);
        QCOMPARE(login.account.power, Ordinary);
        QVERIFY(!logsIn(u"newbie"_s, u"S3CRET"_s));

        // The list shows the new account last, without its password; the fields are reset.
        QCOMPARE(w.sgList->rowCount(), 2);
        // Row numbers start at 1: admin is row 1 and the new account is row 2.
        QCOMPARE(w.sgList->item(1, TfrmUser::ColNumber)->text(), u"2"_s);
        QCOMPARE(w.sgList->item(1, TfrmUser::ColUserName)->text(), u"newbie"_s);
        for (int c = 0; c < TfrmUser::ColumnCount; ++c)
            QVERIFY(!w.sgList->item(1, c)->text().contains(u"argon2"_s));
        QVERIFY(w.edtUserName->text().isEmpty() && w.edtPWD->text().isEmpty());
        // After the reset the role box is back on the administrator entry.
        QCOMPARE(w.cbPower->currentText(), Admin);
        QVERIFY(sink.messages.isEmpty());
    }

    void changeKeepsPasswordWhenBothFieldsEmpty()
    {
        RecordingSink sink;
        TempDataDir data;
        addStaff();
        SignedIn user(u"admin"_s, Admin);
        QWidget owner;
        TfrmUser w(&owner);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The hash before the change, to show that a change with both password fields empty leaves
        // PWD untouched.
        const QString hashBefore = stored(u"PWD"_s, u"clerk"_s);

        // Another account's real name is accepted on a change.
        selectAccount(&w, u"clerk"_s);
        // Selecting the account filled the field with its name, so the field is cleared before
        // typing.
        w.edtRealName->clear();
        // The typed name already belongs to clerk2, so a change does not apply adding's check for
        // duplicate names.
        typeText(w.edtRealName, u"赵出纳"_s);
        w.cbStatus->setCurrentText(u"失效"_s);
        QTest::mouseClick(w.btnUpdate, Qt::LeftButton);
        QCOMPARE(w.lblMsg->text(), u"提示: 修改成功！"_s);
        QCOMPARE(stored(u"RealName"_s, u"clerk"_s), u"赵出纳"_s);
        QCOMPARE(stored(u"Status"_s, u"clerk"_s), u"失效"_s);
        QCOMPARE(stored(u"PWD"_s, u"clerk"_s), hashBefore);
        // A successful change resets the fields and turns update off, so the account is selected
        // again below.
        QVERIFY(!w.btnUpdate->isEnabled() && w.edtRealName->text().isEmpty());

        // A typed password replaces the old one.
        selectAccount(&w, u"clerk"_s);
        w.cbStatus->setCurrentText(u"有效"_s);
        typeText(w.edtPWD, u"n3w"_s);
        typeText(w.edtConfPWD, u"n3w"_s);
        QTest::mouseClick(w.btnUpdate, Qt::LeftButton);
        QCOMPARE(w.lblMsg->text(), u"提示: 修改成功！"_s);
        QVERIFY(logsIn(u"clerk"_s, u"n3w"_s));
        // The old password no longer logs in.
        QVERIFY(!logsIn(u"clerk"_s, u"c1erk"_s));
        QVERIFY(sink.messages.isEmpty());
    }

    // An ordinary user changes their real name and password, never their role or status, and
    // cannot delete their account, even when a control is forced open.
    void ordinaryUserChangesOnlyNameAndPassword()
    {
        RecordingSink sink;
        TempDataDir data;
        addStaff();
        SignedIn user(u"clerk"_s, Ordinary);
        QWidget owner;
        TfrmUser w(&owner);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.btnAdd->isEnabled());

        selectAccount(&w, u"clerk"_s);
        w.edtRealName->clear();
        typeText(w.edtRealName, u"李明"_s);
        typeText(w.edtPWD, u"mine"_s);
        typeText(w.edtConfPWD, u"mine"_s);
        w.cbPower->setCurrentText(Admin);  // disabled: only a program could do this
        w.cbStatus->setCurrentText(u"失效"_s);
        QTest::mouseClick(w.btnUpdate, Qt::LeftButton);
        QCOMPARE(w.lblMsg->text(), u"提示: 修改成功！"_s);
        QCOMPARE(stored(u"RealName"_s, u"clerk"_s), u"李明"_s);
        // Role and status keep their stored values: for an ordinary user the change ignores both
        // boxes, even when a program sets them.
        QCOMPARE(stored(u"Power"_s, u"clerk"_s), Ordinary);
        QCOMPARE(stored(u"Status"_s, u"clerk"_s), u"有效"_s);
        QVERIFY(logsIn(u"clerk"_s, u"mine"_s));

        selectAccount(&w, u"clerk"_s);
        QVERIFY(!w.btnDelete->isEnabled());
        // Forcing the button on tests the delete itself, not only the disabled button.
        w.btnDelete->setEnabled(true);
        QTest::mouseClick(w.btnDelete, Qt::LeftButton);
        QCOMPARE(w.lblMsg->text(), u"提示: 删除失败！"_s);

        selectAccount(&w, u"clerk2"_s);
        // A forced change of another user's row is refused in the same way, and the list below
        // shows no account was removed.
        w.btnUpdate->setEnabled(true);
        QTest::mouseClick(w.btnUpdate, Qt::LeftButton);
        QCOMPARE(w.lblMsg->text(), u"提示: 修改失败！"_s);
        QCOMPARE(textColumn(u"select UserName from tb_User order by ID"_s),
                 (QStringList{u"admin"_s, u"boss"_s, u"clerk"_s, u"clerk2"_s}));
        QVERIFY(sink.messages.isEmpty());
    }

    void deleteRules()
    {
        RecordingSink sink;
        TempDataDir data;
        addStaff();
        // One owner serves both windows; each window is destroyed at the end of its block while
        // the owner remains.
        QWidget owner;
        {
            // Nobody deletes "admin", not even when the button is forced open.
            SignedIn user(u"admin"_s, Admin);
            TfrmUser w(&owner);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            selectAccount(&w, u"admin"_s);
            QVERIFY(!w.btnDelete->isEnabled());
            w.btnDelete->setEnabled(true);
            QTest::mouseClick(w.btnDelete, Qt::LeftButton);
            QCOMPARE(w.lblMsg->text(), u"提示: 删除失败！"_s);
            // admin is still there as an administrator after the forced delete.
            QCOMPARE(stored(u"Power"_s, u"admin"_s), Admin);
        }
        {
            // An administrator other than "admin" may delete their own account.
            SignedIn user(u"boss"_s, Admin);
            TfrmUser w(&owner);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            selectAccount(&w, u"boss"_s);
            QTest::mouseClick(w.btnDelete, Qt::LeftButton);  // no question is asked
            QCOMPARE(w.lblMsg->text(), u"提示: 删除成功！"_s);
            QCOMPARE(rowOf(&w, u"boss"_s), -1);
            QVERIFY(!w.btnUpdate->isEnabled() && !w.btnDelete->isEnabled());
            QVERIFY(w.edtUserName->isEnabled() && w.edtUserName->text().isEmpty());
        }
        // Across both blocks only boss was removed.
        QCOMPARE(textColumn(u"select UserName from tb_User order by ID"_s),
                 (QStringList{u"admin"_s, u"clerk"_s, u"clerk2"_s}));
        QVERIFY(sink.messages.isEmpty());
    }

    // Where "admin" is no administrator (a database changed by hand), the last active
    // administrator can neither step down nor go.
    void lastActiveAdministratorStays()
    {
        RecordingSink sink;
        TempDataDir data;
        addStaff();
        // With admin made ordinary, boss is the only active administrator.
        QVERIFY(ADOHelper::exec(u"update tb_User set Power = ? where UserName = 'admin'"_s, {Ordinary}));
        SignedIn user(u"boss"_s, Admin);
        QWidget owner;
        TfrmUser w(&owner);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        selectAccount(&w, u"boss"_s);
        // Making boss inactive would leave no active administrator, so the change is refused; the
        // delete that follows is refused for the same reason.
        w.cbStatus->setCurrentText(u"失效"_s);
        QTest::mouseClick(w.btnUpdate, Qt::LeftButton);
        QCOMPARE(w.lblMsg->text(), u"提示: 至少要保留一个有效的管理员帐号！"_s);
        QTest::mouseClick(w.btnDelete, Qt::LeftButton);
        QCOMPARE(w.lblMsg->text(), u"提示: 至少要保留一个有效的管理员帐号！"_s);
        // The refusal left the stored status unchanged.
        QCOMPARE(stored(u"Status"_s, u"boss"_s), u"有效"_s);

        // With a second administrator the first may go.
        selectAccount(&w, u"clerk"_s);
        // Promoting clerk gives a second active administrator, after which boss may be deleted.
        w.cbPower->setCurrentText(Admin);
        QTest::mouseClick(w.btnUpdate, Qt::LeftButton);
        QCOMPARE(w.lblMsg->text(), u"提示: 修改成功！"_s);
        selectAccount(&w, u"boss"_s);
        QTest::mouseClick(w.btnDelete, Qt::LeftButton);
        QCOMPARE(w.lblMsg->text(), u"提示: 删除成功！"_s);
        QVERIFY(sink.messages.isEmpty());
    }
};

QINGHE_TEST_CLASS(TestUserManagement)
#include "tst_User.moc"
