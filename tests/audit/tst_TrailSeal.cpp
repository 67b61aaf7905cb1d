#include "audit/AuditTrail.h"
#include "dayclose/DayClose.h"
#include "dayclose/DayClosePrint.h"
#include "db/ADOHelper.h"
#include "receipts/ReceiptRefund.h"
#include "receipts/ReceiptStore.h"
#include "receipts/ReceiptVoid.h"
#include "schema/Schema.h"
#include "session/Rights.h"
#include "session/Session.h"
#include "signing/ReceiptSignature.h"
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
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

// Statements run on the program's database as someone with a database tool would: the guard
// dropped first and, unless told otherwise, put back afterwards, so that nothing but the content
// gives the change away.
void tamper(const QStringList &statements, bool restoreGuard = true)
{
    QStringList all = onServer()
                          ? QStringList{u"drop trigger tr_AuditLog_AppendOnly on tb_AuditLog"_s}
                          : QStringList{u"drop trigger tr_AuditLog_NoUpdate"_s, u"drop trigger tr_AuditLog_NoDelete"_s};
    all << statements;
    if (restoreGuard)
        all << Schema::auditGuard(onServer());
    for (const QString &sql : std::as_const(all)) {
        const ADOHelper::Result r = ADOHelper::exec(sql);
        QVERIFY2(r, qPrintable(r.error + u" "_s + sql));
    }
}

QList<AuditTrail::Row> trailRows()
{
    QList<AuditTrail::Row> rows;
    QSqlQuery q;
    if (!ADOHelper::select(q, u"select ID, Time, UserName, Action, ReceiptNO, Detail, PrevHash, Hash, Chain, Digest, "
                              "Signature from tb_AuditLog order by ID"_s))
        return rows;
    while (q.next()) {
        AuditTrail::Row r;
        r.id = q.value(0).toLongLong();
        r.time = q.value(1).toString();
        r.userName = q.value(2).toString();
        r.action = q.value(3).toString();
        r.receiptNO = q.value(4).toString();
        r.detail = q.value(5).toString();
        r.prevHash = q.value(6).toString();
        r.hash = q.value(7).toString();
        r.chain = q.value(8).toString();
        r.digest = q.value(9).toString();
        r.signature = q.value(10).toString();
        rows << r;
    }
    return rows;
}

// Changes the detail of row id and computes every later hash of the chain again, as someone who
// knows how the hashes are made would (the signatures cannot be made again without the key).
QStringList rechainFrom(qint64 id, const QString &detail)
{
    QStringList statements;
    QString previous;
    for (AuditTrail::Row r : trailRows()) {
        if (r.id == id)
            r.detail = detail;
        if (r.id >= id) {
            r.prevHash = previous;
            r.hash = AuditTrail::RowHash(r);
            statements << u"update tb_AuditLog set Detail = '%1', PrevHash = '%2', Hash = '%3' where ID = %4"_s.arg(
                r.detail, r.prevHash, r.hash, QString::number(r.id));
        }
        previous = r.hash;
    }
    return statements;
}

// A row appended at the end of the chain with a hash that fits, signed with signature.
QString forgedAppend(const QString &action, const QString &receiptNO, const QString &signatureKey)
{
    const QList<AuditTrail::Row> rows = trailRows();
    AuditTrail::Row r;
    r.time = rows.constLast().time;
    r.userName = u"admin"_s;
    r.action = action;
    r.receiptNO = receiptNO;
    r.detail = u"x"_s;
    r.prevHash = rows.constLast().hash;
    r.chain = rows.constLast().chain;
    r.hash = AuditTrail::RowHash(r);
    if (signatureKey == u"sample"_s)
        r.signature = ReceiptSignature::signBytes(AuditTrail::SignedBytes(r.hash), ReceiptSignature::sampleSecretKey());
    return u"insert into tb_AuditLog(Time, UserName, Action, ReceiptNO, Detail, PrevHash, Hash, Chain, Digest, "
           u"Signature) "
           "values ('%1', '%2', '%3', '%4', '%5', '%6', '%7', '%8', '', '%9')"_s.arg(
               r.time, r.userName, r.action, r.receiptNO, r.detail, r.prevHash, r.hash, r.chain, r.signature);
}

}  // namespace

// The trail sealed with the desk's key and the receipts bound to it: what someone with the
// database in hand can do, and what 校验 then names.
class TestTrailSeal : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        CurrentUserName = u"admin"_s;
        CurrentPower = RoleAdministrator();
    }
    void cleanup()
    {
        CurrentUserName.clear();
        CurrentPower.clear();
    }

    // Rows 1 (the key), 2 and 3 (A1, A2), 4 (a checkpoint), 5 and 6 (A3, A4): each tampering is
    // named with its row or receipt in the first sentence.
    void tamperingIsNamed_data()
    {
        QTest::addColumn<QString>("tampering");
        QTest::addColumn<int>("kind");       // AuditTrail::Problem::Kind, -1 for a chain break
        QTest::addColumn<QString>("named");  // in the first sentence of why
        using P = AuditTrail::Problem;
        QTest::newRow("truncated after the checkpoint") << u"truncate5"_s << int(P::ReceiptUnsaved) << u"收据 A3 "_s;
        QTest::newRow("truncated before the checkpoint") << u"truncate4"_s << int(P::Truncated) << u"第 4 号记录"_s;
        QTest::newRow("wiped") << u"wipe"_s << int(P::Wiped) << u"4 张收据"_s;
        QTest::newRow("rechained before the checkpoint") << u"rechain2"_s << int(P::Rechained) << u"第 2 号记录"_s;
        QTest::newRow("rechained after the checkpoint") << u"rechain5"_s << int(P::Forged) << u"第 5 号记录"_s;
        QTest::newRow("forged append, unsigned") << u"forge"_s << int(P::Forged) << u"第 7 号记录"_s;
        QTest::newRow("forged append, other key") << u"forgeSigned"_s << int(P::UnknownKey) << u"第 7 号记录"_s;
        QTest::newRow("receipt total changed") << u"total"_s << int(P::ReceiptChanged) << u"收据 A2 "_s;
        QTest::newRow("receipt deleted with its lines") << u"delete"_s << int(P::ReceiptMissing) << u"收据 A3 "_s;
        QTest::newRow("receipt slipped in") << u"insert"_s << int(P::ReceiptUnsaved) << u"收据 A9 "_s;
        QTest::newRow("key slipped in") << u"key"_s << int(P::SlippedKey) << u"签名公钥"_s;
        QTest::newRow("guard dropped") << u"guard"_s << int(P::Unguarded) << u"第 7 号记录"_s;
    }
    void tamperingIsNamed()
    {
        QFETCH(QString, tampering);
        QFETCH(int, kind);
        QFETCH(QString, named);
        TempDataDir data;
        QVERIFY(ReceiptSignature::ensureKey());
        for (const QString &number : {u"A1"_s, u"A2"_s})
            QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(number, 100)));
        QVERIFY(AuditTrail::Checkpoint(u"测试"_s).written);
        for (const QString &number : {u"A3"_s, u"A4"_s})
            QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(number, 100)));
        QCOMPARE(textColumn(u"select Action from tb_AuditLog order by ID"_s),
                 (QStringList{u"签名密钥"_s, u"保存"_s, u"保存"_s, u"检查点"_s, u"保存"_s, u"保存"_s}));
        const AuditTrail::CheckResult before = AuditTrail::Check();
        QVERIFY2(before.whole(), qPrintable(before.why));

        if (tampering == u"truncate5"_s)
            tamper({u"delete from tb_AuditLog where ID >= 5"_s});
        else if (tampering == u"truncate4"_s)
            tamper({u"delete from tb_AuditLog where ID >= 4"_s});
        else if (tampering == u"wipe"_s)
            tamper({u"delete from tb_AuditLog"_s});
        else if (tampering == u"rechain2"_s)
            tamper(rechainFrom(2, u"学生：S1 张三；合计：20.00；1 行"_s));
        else if (tampering == u"rechain5"_s)
            tamper(rechainFrom(5, u"学生：S1 张三；合计：20.00；1 行"_s));
        else if (tampering == u"forge"_s)
            tamper({forgedAppend(u"删除"_s, u"A4"_s, {})});
        else if (tampering == u"forgeSigned"_s)
            tamper({forgedAppend(u"删除"_s, u"A4"_s, u"sample"_s)});
        else if (tampering == u"total"_s)
            QVERIFY(ADOHelper::exec(u"update tb_ReceiptMain set Total = 9999 where ReceiptNO = 'A2'"_s));
        else if (tampering == u"delete"_s)
            QVERIFY(ADOHelper::exec(u"delete from tb_ReceiptDetail where ReceiptNO = 'A3'"_s)
                    && ADOHelper::exec(u"delete from tb_ReceiptMain where ReceiptNO = 'A3'"_s));
        else if (tampering == u"insert"_s)
            QVERIFY(ADOHelper::exec(u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total) "
                                    "values ('A9', '2026-12-01 10:00:00', 50)"_s));
        else if (tampering == u"key"_s)
            QVERIFY(ADOHelper::exec(
                u"insert into tb_SigningKey(PublicKey, CreatedTime) values (?, '2026-12-01 10:00:00')"_s,
                {QString::fromLatin1(ReceiptSignature::publicKeyOf(ReceiptSignature::sampleSecretKey()).toBase64())}));
        else if (tampering == u"guard"_s)
            tamper({}, false);
        if (QTest::currentTestFailed())
            return;

        const AuditTrail::CheckResult check = AuditTrail::Check();
        QVERIFY2(check.readable, qPrintable(check.error));
        QVERIFY(!check.whole());
        const QString first = check.why.section(u'\n', 0, 0);
        QVERIFY2(first.contains(named), qPrintable(check.why));
        bool found = false;
        for (const AuditTrail::Problem &p : check.problems)
            found = found || (int(p.kind) == kind && p.why == first);
        QVERIFY2(found, qPrintable(check.why));
        if (tampering == u"guard"_s) {
            // recreated by the check itself, and the recreation stays on the trail
            QSqlDatabase db = ADOHelper::database();
            QCOMPARE(AuditTrail::MissingGuards(db), QStringList());
            QCOMPARE(textColumn(u"select Action from tb_AuditLog where ID = 7"_s), QStringList{u"记录链警告"_s});
            QVERIFY(!AuditTrail::Check().whole());
        }
    }

    // A checkpoint verifies under the desk's key: its signature made again with another key (one
    // not registered, or one put into tb_SigningKey outside the program) is refused.
    void checkpointNeedsTheDeskKey_data()
    {
        QTest::addColumn<bool>("slipKeyIn");
        QTest::addColumn<QString>("why");
        QTest::newRow("unregistered key") << false << u"由未登记的密钥"_s;
        QTest::newRow("key slipped into tb_SigningKey") << true << u"不是由本程序登记的"_s;
    }
    void checkpointNeedsTheDeskKey()
    {
        QFETCH(bool, slipKeyIn);
        QFETCH(QString, why);
        TempDataDir data;
        QVERIFY(ReceiptSignature::ensureKey());
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A1"_s, 100)));
        const AuditTrail::Seal seal = AuditTrail::Checkpoint(u"测试"_s);
        QVERIFY2(seal.written, qPrintable(seal.error));
        QCOMPARE(seal.id, 3);
        QVERIFY(QRegularExpression(u"^[0-9A-F]{4}-[0-9A-F]{4}$"_s).match(seal.code).hasMatch());
        QSqlDatabase db = ADOHelper::database();
        const AuditTrail::CheckResult good = AuditTrail::Check(db);
        QVERIFY2(good.whole(), qPrintable(good.why));
        QCOMPARE(good.checkpoints, 1);

        const QString hash = textColumn(u"select Hash from tb_AuditLog where ID = 3"_s).value(0);
        const QByteArray other = ReceiptSignature::sampleSecretKey();
        QStringList statements{u"update tb_AuditLog set Signature = '%1' where ID = 3"_s.arg(
            ReceiptSignature::signBytes(AuditTrail::SignedBytes(hash), other))};
        if (slipKeyIn)
            statements << u"insert into tb_SigningKey(PublicKey, CreatedTime) values ('%1', '')"_s.arg(
                QString::fromLatin1(ReceiptSignature::publicKeyOf(other).toBase64()));
        tamper(statements);
        const AuditTrail::CheckResult check = AuditTrail::Check(db);
        QVERIFY(!check.whole());
        QCOMPARE(check.badId, 3);
        QVERIFY2(check.why.contains(why), qPrintable(check.why));
    }

    // Save, edit, void, refund, print-free delete and a daily close leave a trail that checks
    // whole, also on a connection of its own without a key file or a signed-in user; the day's
    // print carries the checkpoint's short code.
    void untouchedDatabaseIsWhole()
    {
        TempDataDir data;
        QVERIFY(ReceiptSignature::ensureKey());
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A1"_s, 100)));
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A2"_s, 100)));
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A3"_s, 100)));
        QVERIFY(ReceiptStore::ReplaceReceipt(u"A1"_s, sampleReceipt(u"A1"_s, 120)));
        QVERIFY(ReceiptStore::ReplaceReceipt(u"A3"_s, sampleReceipt(u"A5"_s, 100)));  // a new number
        QVERIFY(ReceiptVoid::VoidReceipt(u"A2"_s, u"写错"_s));
        const auto refund = ReceiptRefund::SaveRefund(u"A1"_s, {ReceiptRefund::RefundOfAmount(Money::fromCents(5000))},
                                                      u"退课"_s, u"R1"_s, QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
        QVERIFY2(refund, qPrintable(refund.error));
        DayClose::Figures figures;
        QVERIFY(DayClose::Close(QDate(2026, 12, 1), {}, &figures));
        QVERIFY(QRegularExpression(u"^[0-9A-F]{4}-[0-9A-F]{4}$"_s).match(figures.trailCode).hasMatch());
        const DayClosePrint::Data print = DayClosePrint::dataSets(figures, QDateTime::currentDateTime());
        QVERIFY(print.close.value(0, u"TrailCode"_s).toString().endsWith(figures.trailCode));
        QVERIFY(ReceiptStore::DeleteReceipt(u"A5"_s));

        const AuditTrail::CheckResult check = AuditTrail::Check();
        QVERIFY2(check.whole(), qPrintable(check.why));
        QCOMPARE(check.receipts, 3);

        // no user, no key: the public keys of the database suffice
        CurrentUserName.clear();
        CurrentPower.clear();
        QVERIFY(QFile::remove(ReceiptSignature::keyFile()));
        QSqlDatabase db = ADOHelper::database();
        const AuditTrail::CheckResult bare = AuditTrail::Check(db);
        QVERIFY2(bare.whole(), qPrintable(bare.why));
        QCOMPARE(bare.checkpoints, 1);
    }

    // A database of version 6 gains the columns; its rows and receipts from before stay valid as
    // they are (their content is not compared), and what is saved from then on is bound.
    void olderDatabaseUpgrades()
    {
        if (onServer())
            QSKIP("the older database is made as a file");
        TempDataDir data;
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A1"_s, 100)));
        ADOHelper::closeDatabase();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"older"_s);
            db.setDatabaseName(data.filePath(u"Data.db"_s));
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const QString &sql :
                 {u"drop trigger tr_AuditLog_NoUpdate"_s, u"drop trigger tr_AuditLog_NoDelete"_s,
                  u"update tb_AuditLog set Hash = ?"_s, u"alter table tb_AuditLog drop column Digest"_s,
                  u"alter table tb_AuditLog drop column Signature"_s, u"pragma user_version = 6"_s}) {
                QVERIFY(q.prepare(sql));
                if (sql.contains(u'?'))
                    q.addBindValue(u""_s);
                QVERIFY2(q.exec(), qPrintable(q.lastError().text() + u" "_s + sql));
            }
            // the row as version 6 wrote it: no digest in its hash
            QVERIFY(q.exec(u"select Time, UserName, Action, ReceiptNO, Detail, PrevHash, Chain from tb_AuditLog"_s));
            QVERIFY(q.next());
            AuditTrail::Row row;
            row.time = q.value(0).toString();
            row.userName = q.value(1).toString();
            row.action = q.value(2).toString();
            row.receiptNO = q.value(3).toString();
            row.detail = q.value(4).toString();
            row.prevHash = q.value(5).toString();
            row.chain = q.value(6).toString();
            q.finish();
            QVERIFY(q.prepare(u"update tb_AuditLog set Hash = ?"_s));
            q.addBindValue(AuditTrail::RowHash(row));
            QVERIFY(q.exec());
            for (const QString &sql : Schema::auditGuard(false))
                QVERIFY(q.exec(sql));
            db.close();
        }
        QSqlDatabase::removeDatabase(u"older"_s);
        QSqlDatabase db = ADOHelper::database();
        QCOMPARE(Schema::version(db), Schema::CurrentVersion);
        QVERIFY(ReceiptSignature::ensureKey());
        AuditTrail::AtStart();
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A2"_s, 100)));
        const AuditTrail::CheckResult check = AuditTrail::Check();
        QVERIFY2(check.whole(), qPrintable(check.why));
        QCOMPARE(check.receipts, 2);
        // the new receipt is bound, the older one is taken as it is
        QVERIFY(ADOHelper::exec(u"update tb_ReceiptMain set Total = 1 where ReceiptNO in ('A1', 'A2')"_s));
        const AuditTrail::CheckResult changed = AuditTrail::Check();
        QCOMPARE(changed.problems.size(), 1);
        QVERIFY2(changed.why.startsWith(u"收据 A2 "_s), qPrintable(changed.why));
    }

    // A start seals the desk's chain only when it has rows after its last checkpoint.
    void startSealsOnlyNewRows()
    {
        TempDataDir data;
        QVERIFY(ReceiptSignature::ensureKey());
        AuditTrail::AtStart();
        AuditTrail::AtStart();
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A1"_s, 100)));
        AuditTrail::AtStart();
        AuditTrail::AtStart();
        QCOMPARE(textColumn(u"select Action from tb_AuditLog order by ID"_s),
                 (QStringList{u"签名密钥"_s, u"检查点"_s, u"保存"_s, u"检查点"_s}));
        QVERIFY(AuditTrail::Check().whole());
    }

    // The check stops when told to, and says so.
    void checkCanBeCancelled()
    {
        TempDataDir data;
        QVERIFY(ReceiptSignature::ensureKey());
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A1"_s, 100)));
        QSqlDatabase db = ADOHelper::database();
        AuditTrail::CheckOptions options;
        qint64 seenTotal = 0;
        options.step = [&seenTotal](qint64, qint64 total) {
            seenTotal = total;
            return false;
        };
        const AuditTrail::CheckResult check = AuditTrail::Check(db, options);
        QVERIFY(check.cancelled);
        QVERIFY(!check.whole());
        QCOMPARE(seenTotal, 3);  // two rows and one receipt
    }
};

QINGHE_TEST_CLASS(TestTrailSeal)
#include "tst_TrailSeal.moc"
