#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "receipts/ReceiptStore.h"
#include "session/Session.h"
#include "settings/AppPaths.h"
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

Receipt sampleReceipt(const QString &number, double price)
{
    return MakeReceipt(number, QDateTime(QDate(2026, 12, 1), QTime(9, 30)), u"S1"_s, u"张三"_s,
                       {Line({}, u"钢琴"_s, 2, price)});
}

// Runs statements on Data.db through a connection of its own, as a tool outside the program
// would (the append-only triggers dropped first, as such a tool can).
void tamper(const QStringList &statements)
{
    ADOHelper::closeDatabase();
    const QString name = u"outside"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(AppPaths::databaseFile());
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &s :
             QStringList{u"drop trigger tr_AuditLog_NoUpdate"_s, u"drop trigger tr_AuditLog_NoDelete"_s} + statements)
            QVERIFY2(q.exec(s), qPrintable(q.lastError().text() + u" "_s + s));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

}  // namespace

class TestAuditTrail : public QObject
{
    Q_OBJECT

private slots:
    void init() { CurrentUserName = u"admin"_s; }
    void cleanup() { CurrentUserName.clear(); }

    // Save, edit and delete each leave one row, by the signed-in user, chained to the one before;
    // an edit names what changed, before and after.
    void receiptActionsAreRecorded()
    {
        TempDataDir data;
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A1"_s, 100)));
        QVERIFY(ReceiptStore::ReplaceReceipt(u"A1"_s, sampleReceipt(u"A1"_s, 120)));
        QVERIFY(ReceiptStore::DeleteReceipt(u"A1"_s));
        QCOMPARE(textColumn(u"select UserName || '|' || Action || '|' || ReceiptNO from tb_AuditLog order by ID"_s),
                 (QStringList{u"admin|保存|A1"_s, u"admin|修改|A1"_s, u"admin|删除|A1"_s}));
        const QString edit = textColumn(u"select Detail from tb_AuditLog where Action = '修改'"_s).value(0);
        QVERIFY2(edit.contains(u"合计：200.00 → 240.00"_s), qPrintable(edit));
        QVERIFY2(edit.contains(u"第1行：钢琴 2×100.00=200.00 → 钢琴 2×120.00=240.00"_s), qPrintable(edit));
        QVERIFY(!edit.contains(u"学生"_s));
        const AuditTrail::CheckResult check = AuditTrail::Check();
        QVERIFY(check.whole());
        QCOMPARE(check.rows, 3);
        // the operator and the time of the save stay with the receipt through the edit
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A2"_s, 100)));
        CurrentUserName = u"other"_s;
        QVERIFY(ReceiptStore::ReplaceReceipt(u"A2"_s, sampleReceipt(u"A2"_s, 50)));
        QCOMPARE(textColumn(u"select Operator from tb_ReceiptMain where ReceiptNO = 'A2'"_s), QStringList{u"admin"_s});
    }

    // The row is written in the save's own transaction: a save that fails after it leaves no row
    // (nor the receipt).
    void failedSaveLeavesNoRow()
    {
        if (onServer())
            QSKIP("the failure is made with an SQLite trigger");
        TempDataDir data;
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A1"_s, 100)));
        // the counter moves last, after the row is appended
        QVERIFY(ADOHelper::exec(u"create trigger tr_Test_Refuse before update on tb_ReceiptCounter "
                                "begin select raise(abort, 'refused'); end"_s));
        RecordingSink sink;
        QVERIFY(!ReceiptStore::SaveNewReceipt(sampleReceipt(u"A2"_s, 100)));
        QCOMPARE(textColumn(u"select count(*) from tb_AuditLog"_s), QStringList{u"1"_s});
        QCOMPARE(textColumn(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"1"_s});
    }

    // The check names the first row that does not fit the chain, whatever was done to it outside
    // the program.
    void checkFindsTampering_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<qint64>("badId");
        QTest::addColumn<QString>("why");
        QTest::newRow("edited")
            << QStringList{u"update tb_AuditLog set Detail = replace(Detail, '200.00', '20.00') where ID = 2"_s}
            << qint64(2) << u"被修改"_s;
        QTest::newRow("removed") << QStringList{u"delete from tb_AuditLog where ID = 2"_s} << qint64(3) << u"被删除"_s;
        // a row slipped in between 2 and 3, with a hash made to fit the row before it
        QTest::newRow("inserted")
            << QStringList{u"update tb_AuditLog set ID = ID + 10 where ID >= 3"_s,
                           u"insert into tb_AuditLog(ID, Time, UserName, Action, ReceiptNO, Detail, PrevHash, Hash) "
                           "select 3, Time, UserName, Action, ReceiptNO, 'forged', Hash, '%HASH%' from tb_AuditLog where ID = 2"_s}
            << qint64(3) << u"插入"_s;
    }
    void checkFindsTampering()
    {
        if (onServer())
            QSKIP("the rows are changed in the SQLite file");
        QFETCH(QStringList, statements);
        QFETCH(qint64, badId);
        QFETCH(QString, why);
        TempDataDir data;
        for (const QString &number : {u"A1"_s, u"A2"_s, u"A3"_s})
            QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(number, 100)));
        QVERIFY(AuditTrail::Check().whole());
        // the forged row's hash as the program would compute it
        QSqlQuery q;
        QVERIFY(
            ADOHelper::select(q, u"select Time, UserName, Action, ReceiptNO, Hash from tb_AuditLog where ID = 2"_s));
        QVERIFY(q.next());
        AuditTrail::Row forged{3,
                               q.value(0).toString(),
                               q.value(1).toString(),
                               q.value(2).toString(),
                               q.value(3).toString(),
                               u"forged"_s,
                               q.value(4).toString(),
                               {}};
        q.finish();
        for (QString &s : statements)
            s.replace(u"%HASH%"_s, AuditTrail::RowHash(forged));
        tamper(statements);
        const AuditTrail::CheckResult check = AuditTrail::Check();
        QVERIFY(check.readable);
        QCOMPARE(check.badId, badId);
        QVERIFY2(check.why.contains(why), qPrintable(check.why));
    }

    // A trail written before there were chains (its rows hash six fields, no chain) still
    // verifies; a desk without a prefix goes on with that chain, a desk with one starts its own.
    void trailOfOneChainStillVerifies()
    {
        TempDataDir data;
        // two rows as the program wrote them then, with the hashes it computed
        const QString first = u"e79580c5acccf862df2fe31cb6861a53e8f4a651bc703c0dd667c845aba8e2df"_s;
        const QString second = u"034e419cfdf15f58ed03af5a600ecf4ffeded29372e3adb7c1e234652e13ebe3"_s;
        const QString insert = u"insert into tb_AuditLog(Time, UserName, Action, ReceiptNO, Detail, PrevHash, Hash) "
                               "values (?, 'admin', ?, 'A1', ?, ?, ?)"_s;
        QVERIFY(ADOHelper::exec(
            insert, {u"2026-12-01 09:30:00"_s, u"保存"_s, u"学生：S1 张三；合计：200.00；1 行"_s, u""_s, first}));
        QVERIFY(ADOHelper::exec(insert, {u"2026-12-01 09:31:00"_s, u"打印"_s, u""_s, first, second}));
        QVERIFY(AuditTrail::Check().whole());

        UseNumbering({}, u"1"_s);
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"1"_s, 100)));
        UseNumbering(u"B"_s, u"1"_s);
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"B1"_s, 100)));
        QCOMPARE(textColumn(u"select PrevHash from tb_AuditLog where ReceiptNO = '1'"_s), QStringList{second});
        QCOMPARE(textColumn(u"select PrevHash from tb_AuditLog where ReceiptNO = 'B1'"_s), QStringList{u""_s});
        const AuditTrail::CheckResult check = AuditTrail::Check();
        QVERIFY(check.whole());
        QCOMPARE(check.rows, 4);
        QCOMPARE(check.chains, 2);
    }

    // With a chain per series the check goes on past a broken chain and names the first broken
    // row of every chain. Rows 1, 3, 5 are the series A's, 2, 4, 6 the series B's.
    void checkNamesTheFirstBrokenRowOfEachChain_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("breaks");  // chain:first bad row:what the sentence says
        QTest::newRow("edited in both") << QStringList{u"update tb_AuditLog set Detail = 'x' where ID in (3, 4)"_s}
                                        << QStringList{u"A:3:被修改"_s, u"B:4:被修改"_s};
        QTest::newRow("removed in one, edited in the other")
            << QStringList{u"delete from tb_AuditLog where ID = 4"_s,
                           u"update tb_AuditLog set UserName = 'x' where ID = 5"_s}
            << QStringList{u"A:5:被修改"_s, u"B:6:被删除"_s};
        QTest::newRow("moved to the other chain") << QStringList{u"update tb_AuditLog set Chain = 'B' where ID = 3"_s}
                                                  << QStringList{u"B:3:被修改"_s, u"A:5:被删除"_s};
    }
    void checkNamesTheFirstBrokenRowOfEachChain()
    {
        if (onServer())
            QSKIP("the rows are changed in the SQLite file");
        QFETCH(QStringList, statements);
        QFETCH(QStringList, breaks);
        TempDataDir data;
        for (int i = 1; i <= 3; ++i) {
            for (const QString &prefix : {u"A"_s, u"B"_s}) {
                UseNumbering(prefix, u"1"_s);
                QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(prefix + QString::number(i), 100)));
            }
        }
        QCOMPARE(textColumn(u"select Chain || ReceiptNO from tb_AuditLog order by ID"_s),
                 (QStringList{u"AA1"_s, u"BB1"_s, u"AA2"_s, u"BB2"_s, u"AA3"_s, u"BB3"_s}));
        QVERIFY(AuditTrail::Check().whole());
        tamper(statements);
        const AuditTrail::CheckResult check = AuditTrail::Check();
        QVERIFY(check.readable);
        QStringList found;
        for (const AuditTrail::Break &b : check.breaks) {
            const QString word = breaks.value(int(found.size())).section(u':', 2);
            QVERIFY2(b.why.contains(word) && check.why.contains(b.why), qPrintable(b.why));
            found << u"%1:%2:%3"_s.arg(b.chain).arg(b.badId).arg(word);
        }
        QCOMPARE(found, breaks);
        QCOMPARE(check.badId, breaks.constFirst().section(u':', 1, 1).toLongLong());
    }
};

QINGHE_TEST_CLASS(TestAuditTrail)
#include "tst_AuditTrail.moc"
