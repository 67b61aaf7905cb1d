/*
 * Helpers shared by the admin tests: a scoped swap of the signed-in user globals, key and mouse
 * input through QTest, rows written to the program's database through ADOHelper, and direct reads
 * of any SQLite file over a private connection opened and removed around each use.
 */
#include "AdminTestSupport.h"

#include "db/ADOHelper.h"
#include "session/PasswordHash.h"
#include "session/Session.h"

#include <QAbstractItemView>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace AdminTest {

// The previous user name, real name and power are saved in the initialiser list before the body
// overwrites them, so the destructor can put them back.
SignedIn::SignedIn(const QString &userName, const QString &power)
    : m_userName(CurrentUserName)
    , m_realName(CurrentRealName)
    , m_power(CurrentPower)
{
    CurrentUserName = userName;
    CurrentRealName = userName;
    CurrentPower = power;
}

SignedIn::~SignedIn()
{
    CurrentUserName = m_userName;
    CurrentRealName = m_realName;
    CurrentPower = m_power;
}

void typeText(QWidget *widget, const QString &text)
{
    // Each character goes as its own key event with Key_unknown and the character as its text, so
    // widgets that read the event text accept any character.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void clickCell(QAbstractItemView *view, int row, int column)
{
    const QRect rect = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

qint64 addAccount(const QString &userName, const QString &realName, const QString &password, const QString &power,
                  const QString &status)
{
    const ADOHelper::Result r =
        ADOHelper::exec(u"insert into tb_User(UserName, RealName, PWD, Power, Status) values(?, ?, ?, ?, ?)"_s,
                        {userName, realName, PasswordHash::hash(password), power, status});
    // -1 when the insert fails, otherwise the row id ADOHelper reports.
    return r ? r.lastInsertId.toLongLong() : -1;
}

void addReceipt(const QString &receiptNO)
{
    // written as an older version of the program wrote receipts, before its audit rows carried digests
    ADOHelper::exec(
        u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, CreatedTime, StudentName, Total) values(?, ?, ?, ?, ?)"_s,
        {receiptNO, u"2024-03-01 10:00:00"_s, u"2024-03-01 10:00:00"_s, u"张三"_s, 120.5});
    ADOHelper::exec(
        u"insert into tb_ReceiptDetail(\"index\", ReceiptNO, Major, Num, Price, SubTotal) values(1, ?, ?, 1, 120.5, 120.5)"_s,
        {receiptNO, u"钢琴"_s});
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void withDatabase(const QString &path, const std::function<void(QSqlDatabase &)> &body)
{
    // A unique connection name keeps this connection from replacing any other one that is open at
    // the same time.
    const QString name = u"admin-test-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        if (db.open())
            body(db);
        // The inner block destroys this handle before removeDatabase, which expects no live copies
        // of the connection.
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QVariantList columnOf(const QString &path, const QString &sql)
{
    QVariantList out;
    withDatabase(path, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (q.exec(sql))
            while (q.next())
                out << q.value(0);
    });
    return out;
}

}  // namespace AdminTest
