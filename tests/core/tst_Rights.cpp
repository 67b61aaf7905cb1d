/*
 * Checks that each administrator-only action is refused inside its store, whatever calls it. Every
 * action in actions() is run three times: under the administrator role, the ordinary role and an
 * empty role. The administrator must get an empty error, and the other two must get exactly the
 * listed sentence. After a refusal, nothing may have been written: the audit row count is the
 * same, receipt A001 has no status and the number counter still reads "002". Each data row gets a
 * fresh data directory, a saved receipt and a signing key before the role is switched. A second
 * test checks that the audit list model is empty for an ordinary user.
 */
#include "audit/AuditLogModel.h"
#include "audit/AuditTrail.h"
#include "dayclose/DayClose.h"
#include "db/ADOHelper.h"
#include "printing/PrintSettingStore.h"
#include "receipts/ReceiptNOHelper.h"
#include "receipts/ReceiptRefund.h"
#include "receipts/ReceiptStore.h"
#include "receipts/ReceiptVoid.h"
#include "session/Rights.h"
#include "session/Session.h"
#include "settings/AppPaths.h"
#include "signing/ReceiptSignature.h"
#include "signing/SigningKeyTransfer.h"
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;
using namespace TestSupport;

namespace {

// The same day serves the test receipt and the day-close action.
const QDate Day(2026, 12, 1);

// Returns -1 when the query fails or gives no row, which no real count can equal.
qint64 auditRows()
{
    QSqlQuery q;
    if (!ADOHelper::select(q, u"select count(*) from tb_AuditLog"_s, {}) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// Returns "(missing)" when there is no row, so a missing receipt is never mistaken for one whose
// NULL status is read as empty.
QString statusOf(const QString &number)
{
    QSqlQuery q;
    if (!ADOHelper::select(q, u"select coalesce(Status, '') from tb_ReceiptMain where ReceiptNO = ?"_s, {number})
        || !q.next())
        return u"(missing)"_s;
    return q.value(0).toString();
}

// Each right used through its store, as no window: empty when done, else the store's sentence.
const std::map<QString, std::function<QString()>> &actions()
{
    // Built once, on the first call; each lambda returns the error text of its store's outcome.
    static const std::map<QString, std::function<QString()>> map{
        {u"void"_s, [] { return ReceiptVoid::VoidReceipt(u"A001"_s, u"开错了"_s).error; }},
        {u"refund"_s,
         [] {
             // A refund of 10.00 against A001 that is not tied to any line.
             return ReceiptRefund::SaveRefund(u"A001"_s, {ReceiptRefund::RefundOfAmount(Money::fromCents(1000))},
                                              u"退学"_s)
                 .error;
         }},
        {u"counter"_s, [] { return ReceiptNOHelper::StoreCounter(u"A"_s, u"050"_s).error; }},
        {u"counter advanced"_s, [] { return ReceiptNOHelper::IncreaseReceiptNO().error; }},
        {u"day close"_s, [] { return DayClose::Close(Day, {}).error; }},
        {u"print setting row"_s,
         [] {
             // The print-setting stores return the error string itself, not an outcome.
             return PrintSettingStore::SavePrintSettingRow({{}, {}, u"青禾培训学校"_s, {}});
         }},
        {u"copies"_s, [] { return PrintSettingStore::SaveMultiPartSettings({}); }},
        {u"printer"_s, [] { return PrintSettingStore::SavePrinterSettings({}, {}, {}); }},
        {u"audit check"_s, [] { return AuditTrail::Check().error; }},
        {u"export signing key"_s,
         [] {
             // A key must exist first so the call gets as far as the rights check; "(no key)"
             // matches no expected sentence and fails the row.
             if (!ReceiptSignature::ensureKey())
                 return u"(no key)"_s;
             const QString file = QDir(AppPaths::dataDir()).filePath(u"exported.qhkey"_s);
             const auto outcome = SigningKeyTransfer::Export(file, u"correct horse battery"_s, {1, 8192});
             // refused: nothing written
             return outcome.ok || !QFileInfo::exists(file) ? outcome.error : u"(written)"_s;
         }},
    };
    return map;
}

}  // namespace

// What is reserved to administrators is refused in the store itself, whatever calls it: an
// ordinary user gets the sentence and nothing is written (no audit row, the receipt unchanged).
class TestRights : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts as the administrator, so its setup runs with full rights.
    void init()
    {
        CurrentUserName = u"admin"_s;
        CurrentPower = RoleAdministrator();
    }
    // The role goes back to administrator rather than empty, while the user name is cleared.
    void cleanup()
    {
        CurrentUserName.clear();
        CurrentPower = RoleAdministrator();
    }

    void refusedInTheStore_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("power");
        QTest::addColumn<QString>("refusal");  // empty: allowed
        // Several actions share one sentence: the two counter actions share one, and the three
        // print-setting actions share another.
        const std::pair<QString, QString> rights[] = {
            {u"void"_s, u"只有管理员才能作废收据。"_s},
            {u"refund"_s, u"只有管理员才能退费。"_s},
            {u"counter"_s, u"只有管理员才能修改收据编号。"_s},
            {u"counter advanced"_s, u"只有管理员才能修改收据编号。"_s},
            {u"day close"_s, u"只有管理员才能结账。"_s},
            {u"print setting row"_s, u"只有管理员才能修改打印设置。"_s},
            {u"copies"_s, u"只有管理员才能修改打印设置。"_s},
            {u"printer"_s, u"只有管理员才能修改打印设置。"_s},
            {u"audit check"_s, u"只有管理员才能查看操作日志。"_s},
            {u"export signing key"_s, u"只有管理员才能导出或导入签名密钥。"_s},
        };
        for (const auto &[action, refusal] : rights) {
            QTest::addRow("%s, administrator", qPrintable(action)) << action << RoleAdministrator() << QString();
            QTest::addRow("%s, ordinary user", qPrintable(action)) << action << RoleOrdinary() << refusal;
            // An empty role is refused just like the ordinary role.
            QTest::addRow("%s, no role", qPrintable(action)) << action << QString() << refusal;
        }
    }
    void refusedInTheStore()
    {
        QFETCH(QString, action);
        QFETCH(QString, power);
        QFETCH(QString, refusal);
        TempDataDir data;
        QVERIFY(data.isValid());
        // Numbering starts at A001; saving A001 advances the stored counter to "002", which a
        // refused counter action must leave alone.
        UseNumbering(u"A"_s, u"001"_s);
        QVERIFY(ReceiptStore::SaveNewReceipt(MakeReceipt(u"A001"_s, QDateTime(Day, QTime(10, 0)), u"S01"_s, u"张三"_s,
                                                         {Line(u"P1"_s, u"钢琴课"_s, 2, 150)})));
        QVERIFY(ReceiptSignature::ensureKey());  // registered (with its audit row) before counting
        const qint64 before = auditRows();
        QVERIFY(before > 0);

        // The role is switched only after setup, so that setup itself is never refused.
        CurrentUserName = u"li"_s;
        CurrentPower = power;
        // Every action in the map is reserved to administrators, so a single right stands in for
        // all of them here.
        QCOMPARE(Rights::Allowed(Rights::Right::VoidReceipt), refusal.isEmpty());
        const QString error = actions().at(action)();
        QCOMPARE(error, refusal);
        // On refusal, nothing written is checked three ways: audit rows, receipt status and the
        // counter.
        if (!refusal.isEmpty()) {
            QCOMPARE(auditRows(), before);
            QCOMPARE(statusOf(u"A001"_s), QString());
            QCOMPARE(*ReceiptNOHelper::StoredCounter(u"A"_s), u"002"_s);
        }
    }

    // The audit list shows nothing to an ordinary user.
    void auditListForAdministratorsOnly()
    {
        TempDataDir data;
        QVERIFY(data.isValid());
        UseNumbering(u"A"_s, u"001"_s);
        QVERIFY(ReceiptStore::SaveNewReceipt(MakeReceipt(u"A001"_s, QDateTime(Day, QTime(10, 0)), u"S01"_s, u"张三"_s,
                                                         {Line(u"P1"_s, u"钢琴课"_s, 2, 150)})));
        AuditLogModel model;
        // reload() returns the number of rows loaded; the save has written at least one row.
        QVERIFY(model.reload() > 0);
        CurrentPower = RoleOrdinary();
        // After the role changes, the same model reloads to nothing.
        QCOMPARE(model.reload(), 0);
        QCOMPARE(model.rowCount(), 0);
    }
};

QINGHE_TEST_CLASS(TestRights)
#include "tst_Rights.moc"
