#include "admin/DatabaseBackup.h"
#include "admin/DatabaseRestore.h"
#include "admin/UserStore.h"
#include "app/ufrmMain.h"
#include "audit/AuditTrail.h"
#include "audit/ufrmAuditLog.h"
#include "db/ADOHelper.h"
#include "receipts/ReceiptNOHelper.h"
#include "receipts/ReceiptStore.h"
#include "receipts/ufrmReceiptNO.h"
#include "session/Session.h"
#include "settings/AppPaths.h"
#include "settings/Settings.h"
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"
#include "text/LanguageHelper.h"
#include "text/LanguageText.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

Receipt sampleReceipt(const QString &number, double price)
{
    return MakeReceipt(number, QDateTime(QDate(2026, 12, 1), QTime(9, 30)), u"S1"_s, u"张三"_s,
                       {Line({}, u"钢琴"_s, 1, price)});
}

// The audit rows as "user|action|number|detail", oldest first.
QStringList auditRows()
{
    return textColumn(
        u"select UserName || '|' || Action || '|' || coalesce(ReceiptNO, '') || '|' || Detail from tb_AuditLog order by ID"_s);
}

void signIn(const QString &userName, const QString &power)
{
    CurrentUserName = userName;
    CurrentPower = power;
}

// Runs statements on Data.db through a connection of its own, as a tool outside the program
// would, after dropping the trigger that refuses updates of the audit trail.
void tamper(const QString &statement)
{
    ADOHelper::closeDatabase();
    const QString name = u"outside"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(AppPaths::databaseFile());
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &s : {u"drop trigger tr_AuditLog_NoUpdate"_s, statement})
            QVERIFY2(q.exec(s), qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

}  // namespace

// The audit rows of the changes made outside the receipts: users and rights, the counter, restores.
class TestAuditRecords : public QObject
{
    Q_OBJECT

private slots:
    void init() { signIn(u"admin"_s, RoleAdministrator()); }
    void cleanup() { signIn({}, {}); }

    // Adding, changing (role, status, password) and deleting an account each leave one row by the
    // signed-in user naming what changed; never the password. A refused change leaves none.
    void userChangesAreRecorded()
    {
        TempDataDir data;
        const UserStore::Actor admin{u"admin"_s, RoleAdministrator()};
        using UserStore::Outcome;
        QCOMPARE(
            UserStore::AddAccount({u"li"_s, u"李四"_s, u"secret1"_s, u"secret1"_s, RoleOrdinary(), u"有效"_s}, admin),
            Outcome::Done);
        const qint64 id = textColumn(u"select ID from tb_User where UserName = 'li'"_s).value(0).toLongLong();
        QCOMPARE(UserStore::UpdateAccount(
                     id, {u"li"_s, u"李小四"_s, u"secret2"_s, u"secret2"_s, RoleAdministrator(), u"失效"_s}, admin),
                 Outcome::Done);
        // the same values again change nothing and write no row
        QCOMPARE(UserStore::UpdateAccount(id, {u"li"_s, u"李小四"_s, {}, {}, RoleAdministrator(), u"失效"_s}, admin),
                 Outcome::Done);
        // an ordinary user may not change another account
        QCOMPARE(UserStore::UpdateAccount(id, {u"li"_s, u"王五"_s, {}, {}, RoleOrdinary(), u"有效"_s},
                                          {u"zhao"_s, RoleOrdinary()}),
                 Outcome::NotAllowed);
        QCOMPARE(UserStore::DeleteAccount(id, admin), Outcome::Done);
        QCOMPARE(
            auditRows(),
            (QStringList{
                u"admin|用户||新增用户“li”（真实姓名：李四，角色：普通用户，状态：有效）"_s,
                u"admin|用户||修改用户“li”：真实姓名：李四 → 李小四；角色：普通用户 → 管理员；状态：有效 → 失效；重设密码"_s,
                u"admin|用户||删除用户“li”（真实姓名：李小四，角色：管理员，状态：失效）"_s}));
        QVERIFY(!auditRows().join(u"\n"_s).contains(u"secret"_s));
        QVERIFY(AuditTrail::Check().whole());
    }

    // Saving the numbering window writes the counter and one row naming it and the prefix before
    // and after; saving it unchanged writes none.
    void counterChangeIsRecorded()
    {
        TempDataDir data;
        TfrmReceiptNO w;
        w.show();
        w.chkPreCustom->setChecked(true);
        w.edtPreCustom->setText(u"QH"_s);
        w.edtBeginNum->setText(u"0100"_s);
        RecordingSink sink;
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        QCOMPARE(*ReceiptNOHelper::StoredCounter(u"QH"_s), u"0100"_s);
        w.edtBeginNum->setText(u"0250"_s);
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        QTest::mouseClick(w.btnSave, Qt::LeftButton);  // nothing changed
        QCOMPARE(auditRows(), (QStringList{u"admin|收据编号||前缀“QH”的计数器：（无） → 0100；前缀：“” → “QH”"_s,
                                           u"admin|收据编号||前缀“QH”的计数器：0100 → 0250"_s}));
    }

    // A restored file keeps its own trail (not the one of the data it replaces) and gets one row
    // naming the backup it came from; the chain stays whole.
    void restoreKeepsTrailAndAppendsRow()
    {
        if (onServer())
            QSKIP("a server is restored with its own tools");
        TempDataDir data;
        QTemporaryDir folder;
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A1"_s, 100)));
        const DatabaseBackup::Outcome backup =
            DatabaseBackup::Backup(folder.path(), QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
        QVERIFY2(backup.ok, qPrintable(backup.error));
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A2"_s, 100)));  // after the backup: gone with it
        signIn(u"boss"_s, RoleAdministrator());
        const DatabaseRestore::Outcome restored = DatabaseRestore::Restore(backup.file);
        QVERIFY2(restored.ok, qPrintable(restored.error));
        const QStringList rows = auditRows();
        QCOMPARE(rows.size(), 2);
        QVERIFY2(rows.at(0).startsWith(u"admin|保存|A1|"_s), qPrintable(rows.at(0)));
        QCOMPARE(rows.at(1), u"boss|还原||从备份文件“%1”还原"_s.arg(
                                 QDir::toNativeSeparators(QFileInfo(backup.file).absoluteFilePath())));
        QVERIFY(AuditTrail::Check().whole());
    }
};

// The window 操作日志 through its controls.
class TestAuditLogWindow : public QObject
{
    Q_OBJECT

    // Rows 1..5: two saves by admin, an edit by li, a counter change by li, a delete by admin.
    void makeTrail()
    {
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A1"_s, 100)));
        QVERIFY(ReceiptStore::SaveNewReceipt(sampleReceipt(u"A2"_s, 100)));
        CurrentUserName = u"li"_s;
        QVERIFY(ReceiptStore::ReplaceReceipt(u"A1"_s, sampleReceipt(u"A1"_s, 120)));
        QVERIFY(ReceiptNOHelper::StoreCounter(QString(), u"0500"_s));
        CurrentUserName = u"admin"_s;
        QVERIFY(ReceiptStore::DeleteReceipt(u"A2"_s));
        QCOMPARE(textColumn(u"select count(*) from tb_AuditLog"_s), QStringList{u"5"_s});
    }

    static QList<qint64> listedIds(const TfrmAuditLog &w)
    {
        QList<qint64> ids;
        for (int row = 0; row < w.model()->rowCount(); ++row)
            ids << w.model()->idAt(row);
        return ids;
    }

private slots:
    void init() { signIn(u"admin"_s, RoleAdministrator()); }
    void cleanup() { signIn({}, {}); }

    // Newest first; each filter keeps the rows it names; a day range without rows lists none.
    void listsAndFilters_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("action");  // index in the action list; 0 for all
        QTest::addColumn<QString>("receiptNO");
        QTest::addColumn<int>("daysBack");  // date range ending this many days ago; -1 for none
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("all") << QString() << 0 << QString() << -1 << QList<qint64>{5, 4, 3, 2, 1};
        QTest::newRow("user") << u"li"_s << 0 << QString() << -1 << QList<qint64>{4, 3};
        QTest::newRow("action 保存") << QString() << 1 << QString() << -1 << QList<qint64>{2, 1};
        QTest::newRow("number") << QString() << 0 << u"A1"_s << -1 << QList<qint64>{3, 1};
        QTest::newRow("user and number") << u"admin"_s << 0 << u"A2"_s << -1 << QList<qint64>{5, 2};
        QTest::newRow("today") << QString() << 0 << QString() << 0 << QList<qint64>{5, 4, 3, 2, 1};
        QTest::newRow("days before today") << QString() << 0 << QString() << 1 << QList<qint64>{};
    }
    void listsAndFilters()
    {
        QFETCH(QString, user);
        QFETCH(int, action);
        QFETCH(QString, receiptNO);
        QFETCH(int, daysBack);
        QFETCH(QList<qint64>, ids);
        TempDataDir data;
        makeTrail();
        TfrmAuditLog w;
        w.show();
        QCOMPARE(listedIds(w), (QList<qint64>{5, 4, 3, 2, 1}));
        QCOMPARE(w.model()->index(2, AuditLogModel::ColAction).data().toString(), u"修改"_s);
        QCOMPARE(w.model()->index(2, AuditLogModel::ColUser).data().toString(), u"li"_s);
        w.cbUser->setEditText(user);
        w.cbAction->setCurrentIndex(action);
        w.edtReceiptNO->setText(receiptNO);
        if (daysBack >= 0) {
            w.chkDate->setChecked(true);
            w.deBegin->setDate(QDate::currentDate().addDays(-daysBack - 7));
            w.deEnd->setDate(QDate::currentDate().addDays(-daysBack));
        }
        QTest::mouseClick(w.btnQuery, Qt::LeftButton);
        QCOMPARE(listedIds(w), ids);
        QCOMPARE(w.lblMsg->text(), u"共 %1 条记录"_s.arg(ids.size()));
    }

    // A long trail is read a page at a time, whichever way a page is reached: the first, the one
    // after a page read, one in the older half, one jumped to in the newer half.
    void longTrailIsPaged_data()
    {
        QTest::addColumn<QList<int>>("order");
        const int size = RowIdPages::PageSize;
        QTest::newRow("scrolled down") << QList<int>{0, size - 1, size, 2 * size + 10, 3 * size, 4 * size + 49};
        QTest::newRow("jumped to the end") << QList<int>{4 * size + 49, 3 * size + 5, size + 1, 0};
    }
    void longTrailIsPaged()
    {
        QFETCH(QList<int>, order);
        TempDataDir data;
        const int rows = RowIdPages::PageSize * 4 + 50;
        QVERIFY(ADOHelper::transaction([&] {
            ADOHelper::Result r;
            for (int i = 1; i <= rows && (r = AuditTrail::Append(AuditTrail::ActionPrint(), u"P%1"_s.arg(i), {}));
                 ++i) {
            }
            return r;
        }));
        TfrmAuditLog w;
        w.show();
        QCOMPARE(w.model()->rowCount(), rows);
        for (const int row : order)
            QCOMPARE(w.model()->index(row, AuditLogModel::ColReceiptNO).data().toString(), u"P%1"_s.arg(rows - row));
    }

    // 校验 says how many rows it checked while the chain is whole; after a row is changed with raw
    // SQL it names that row and selects it, clearing a filter that hid it.
    void checkNamesChangedRow()
    {
        if (onServer())
            QSKIP("the row is changed in the SQLite file");
        TempDataDir data;
        makeTrail();
        TfrmAuditLog w;
        w.show();
        QTest::mouseClick(w.btnCheck, Qt::LeftButton);
        QTRY_COMPARE(w.lblMsg->text(), u"校验通过：记录链完整，共校验 5 条记录、%1 张收据。"_s.arg(
                                           textColumn(u"select count(*) from tb_ReceiptMain"_s).value(0)));
        tamper(u"update tb_AuditLog set Detail = '合计：200.00 → 20.00' where ID = 3"_s);
        w.cbUser->setEditText(u"admin"_s);  // row 3 is li's
        QTest::mouseClick(w.btnQuery, Qt::LeftButton);
        QCOMPARE(w.model()->rowOf(3), -1);
        QTest::mouseClick(w.btnCheck, Qt::LeftButton);
        QTRY_VERIFY(!w.isChecking() && w.lblMsg->text().startsWith(u"校验未通过"_s));
        QVERIFY2(w.lblMsg->text().contains(u"第 3 号记录"_s), qPrintable(w.lblMsg->text()));
        QVERIFY2(w.lblMsg->text().contains(u"被修改"_s), qPrintable(w.lblMsg->text()));
        QCOMPARE(w.cbUser->currentText(), QString());
        const QModelIndexList selected = w.sgLog->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(w.model()->idAt(selected.first().row()), 3);
    }

    // 校验 runs off the window's thread: while it runs its progress bar and 取消 are shown and 校验
    // cannot be started twice; 取消 stops it and says so, and both go away.
    void checkShowsProgressAndCancels()
    {
        TempDataDir data;
        makeTrail();
        TfrmAuditLog w;
        w.show();
        QVERIFY(!w.pbCheck->isVisible());
        QVERIFY(!w.btnCancelCheck->isVisible());
        QTest::mouseClick(w.btnCheck, Qt::LeftButton);
        QVERIFY(w.pbCheck->isVisible());
        QVERIFY(w.btnCancelCheck->isVisible());
        QVERIFY(!w.btnCheck->isEnabled());
        QTest::mouseClick(w.btnCancelCheck, Qt::LeftButton);
        QTRY_COMPARE(w.lblMsg->text(), u"校验已取消。"_s);
        QVERIFY(!w.pbCheck->isVisible());
        QVERIFY(!w.btnCancelCheck->isVisible());
        QVERIFY(w.btnCheck->isEnabled());
        // and runs to its end when left alone
        QTest::mouseClick(w.btnCheck, Qt::LeftButton);
        QTRY_VERIFY(w.lblMsg->text().startsWith(u"校验通过"_s));
        QCOMPARE(w.pbCheck->value(), w.pbCheck->maximum());
    }

    // The export writes the rows listed (newest first) into a workbook.
    void exportWritesListedRows()
    {
        TempDataDir data;
        makeTrail();
        QTemporaryDir folder;
        TfrmAuditLog w;
        w.chooseExportFile = [&](const QString &) { return folder.filePath(u"log.xlsx"_s); };
        w.show();
        w.cbUser->setEditText(u"li"_s);
        QTest::mouseClick(w.btnQuery, Qt::LeftButton);
        RecordingSink sink;
        QTest::mouseClick(w.btnExportExcel, Qt::LeftButton);
        QCOMPARE(sink.lastText(), u"导出成功！"_s);
        QVERIFY(QFileInfo(folder.filePath(u"log.xlsx"_s)).size() > 0);
    }

    // Somebody who is not an administrator sees no row and is told why.
    void onlyForAdministrators()
    {
        TempDataDir data;
        makeTrail();
        signIn(u"li"_s, RoleOrdinary());
        TfrmAuditLog w;
        w.show();
        QCOMPARE(w.model()->rowCount(), 0);
        QCOMPARE(w.lblMsg->text(), u"只有管理员才能查看操作日志。"_s);
        QVERIFY(!w.btnCheck->isEnabled());
    }

    // The main window's system menu offers 操作日志 to administrators only, and it opens the window;
    // others see it disabled, with the reason.
    void menuItemForAdministratorsOnly_data()
    {
        QTest::addColumn<QString>("power");
        QTest::addColumn<bool>("offered");
        QTest::newRow("administrator") << RoleAdministrator() << true;
        QTest::newRow("ordinary user") << RoleOrdinary() << false;
    }
    void menuItemForAdministratorsOnly()
    {
        QFETCH(QString, power);
        QFETCH(bool, offered);
        TempDataDir data;
        signIn(u"admin"_s, power);
        TfrmMain main;
        main.show();
        QAction *item = main.mniSystem->findChild<QAction *>(u"mniAuditLog"_s);
        QVERIFY(item);
        QVERIFY(item->isVisible());
        QCOMPARE(item->isEnabled(), offered);
        QCOMPARE(item->toolTip(), offered ? item->text() : u"只有管理员才能查看操作日志。"_s);
        QCOMPARE(item->text(), u"操作日志"_s);
        if (offered) {
            item->trigger();
            QVERIFY(main.windowNamed(u"TfrmAuditLog"_s)->isVisible());
        }
    }

    // In English the window shows no Chinese where the language file reaches.
    void englishWindowShowsNoChinese()
    {
        TempDataDir data;
        CurrentLanguageName = u"English"_s;
        TfrmAuditLog w;
        LanguageHelper::TranslateForm(&w);
        w.show();
        CurrentLanguageName.clear();
        const QRegularExpression chinese(u"[\\p{Han}\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}]"_s);
        QStringList left;
        for (const QString &text : LanguageHelper::CollectTranslatableTexts(&w))
            if (text.contains(chinese))
                left << text;
        for (int i = 0; i < w.cbAction->count(); ++i)
            if (w.cbAction->itemText(i).contains(chinese))
                left << w.cbAction->itemText(i);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u", "_s)));
    }
};

QINGHE_TEST_CLASS(TestAuditRecords)
QINGHE_TEST_CLASS(TestAuditLogWindow)
#include "tst_AuditLog.moc"
