#include "AdminTestSupport.h"

#include "admin/DatabaseBackup.h"
#include "admin/DatabaseRestore.h"
#include "admin/ufrmDatabaseRestore.h"
#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "receipts/ReceiptStore.h"
#include "schema/Schema.h"
#include "settings/AppPaths.h"
#include "signing/ReceiptSignature.h"
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"
#include "text/MessageBoxSink.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace AdminTest;
using namespace TestSupport;

namespace {

const QString Admin = u"管理员"_s;

// A backup of the test database holding the receipts B0001..B0040, written into folder.
QString makeBackup(const QString &folder)
{
    for (int i = 1; i <= 40; ++i)
        addReceipt(u"B%1"_s.arg(i, 4, 10, QLatin1Char('0')));
    ReceiptSignature::ensureKey();  // the desk's key, registered as at every start of the program
    const DatabaseBackup::Outcome outcome =
        DatabaseBackup::Backup(folder, QDateTime(QDate(2024, 3, 1), QTime(9, 0, 0)));
    return outcome.ok ? outcome.file : QString();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A window owned by a parent, with the end of the program recorded instead of done.
struct RestoreWindow
{
    QWidget owner;
    TfrmDatabaseRestore w{&owner};
    int ended = 0;

    RestoreWindow()
    {
        w.endProgram = [this] { ++ended; };
        w.show();
    }
};

// A backup (as makeBackup) whose audit trail holds three rows by "boss", then changed in it as
// a tool outside the program would: the append-only triggers dropped, the statements run, the
// triggers put back (a backup without them is refused for its shape, before its trail is read).
QString makeBackupWithTrail(const QString &folder, const QStringList &tampering)
{
    {
        SignedIn boss(u"boss"_s, u"管理员"_s);
        for (const QString &detail : {u"一"_s, u"二"_s, u"三"_s})
            if (!ADOHelper::transaction([&] { return AuditTrail::Append(AuditTrail::ActionUser(), {}, detail); }))
                return {};
    }
    const QString backup = makeBackup(folder);
    if (backup.isEmpty() || tampering.isEmpty())
        return backup;
    bool ok = false;
    withDatabase(backup, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        QStringList triggers, statements;
        if (!q.exec(u"select name, sql from sqlite_master where type = 'trigger' and tbl_name = 'tb_AuditLog'"_s))
            return;
        while (q.next()) {
            statements << u"drop trigger "_s + q.value(0).toString();
            triggers << q.value(1).toString();
        }
        for (const QString &sql : statements + tampering + triggers)
            if (!q.exec(sql)) {
                qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
                return;
            }
        ok = !triggers.isEmpty();
    });
    return ok ? backup : QString();
}

QStringList dataEntries()
{
    return QDir(AppPaths::dataDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

class TestDatabaseRestore : public QObject
{
    Q_OBJECT

private slots:
    // A good backup replaces Data.db: the program's data are those of the backup.
    void goodRestoreSwapsTheFile()
    {
        RecordingSink sink;
        TempDataDir data;
        QTemporaryDir root;
        const QString backup = makeBackup(root.path());
        QVERIFY(!backup.isEmpty());
        const QByteArray backupBytes = fileBytes(backup);
        addReceipt(u"AFTER"_s);
        const QStringList entriesBefore = dataEntries();
        DatabaseBackup::BackupDir = QDir::toNativeSeparators(root.path());
        const auto forget = qScopeGuard([] { DatabaseBackup::BackupDir.clear(); });
        SignedIn user(u"boss"_s, Admin);

        RestoreWindow r;
        QSignalSpy restored(&r.w, &TfrmDatabaseRestore::restored);
        QVERIFY(QTest::qWaitForWindowExposed(&r.w));
        QString offered;
        r.w.chooseFile = [&](const QString &start) -> QString {
            offered = start;
            return u"  "_s + backup + u" "_s;
        };
        QTest::mouseClick(r.w.imgSelect, Qt::LeftButton);
        QCOMPARE(offered, QDir::toNativeSeparators(root.path()));  // the dialog starts in the backup folder
        QCOMPARE(r.w.edtPath->text(), QDir::toNativeSeparators(backup));
        QTest::mouseClick(r.w.btnRestore, Qt::LeftButton);

        QCOMPARE(sink.messages.size(), 2);
        QCOMPARE(sink.messages.at(0).caption, u"确认"_s);
        QCOMPARE(sink.messages.at(0).buttons, MessageSink::Buttons::YesNo);
        QCOMPARE(sink.messages.at(1).caption, u"提示"_s);
        QCOMPARE(sink.messages.at(1).text, u"提示：还原数据成功，请重新运行程序！"_s);
        QCOMPARE(restored.count(), 1);
        QCOMPARE(r.ended, 1);

        // the backup's data, with this restore appended to their audit trail; the backup stays as it was
        QCOMPARE(fileBytes(backup), backupBytes);
        QCOMPARE(textColumn(u"select UserName || '|' || Action from tb_AuditLog order by ID desc limit 1"_s),
                 QStringList{u"boss|还原"_s});
        QCOMPARE(dataEntries(), entriesBefore);  // no temporary file left behind
        QVERIFY(!textColumn(u"select ReceiptNO from tb_ReceiptMain"_s).contains(u"AFTER"_s));
        QCOMPARE(textColumn(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"40"_s});
#ifndef Q_OS_WIN
        QCOMPARE(QFileInfo(AppPaths::databaseFile()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
#endif
    }

    // Files that are no sound backup of this program are refused with a message; Data.db stays
    // byte for byte, and the program goes on with it.
    void refusesFilesThatAreNoBackup_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");  // a part of the message box's text
        QTest::newRow("text file") << u"text"_s << u"不是 SQLite 数据库文件"_s;
        QTest::newRow("empty file") << u"empty"_s << u"不是 SQLite 数据库文件"_s;
        QTest::newRow("foreign SQLite database") << u"foreign"_s << u"不是本程序的数据备份"_s;
        QTest::newRow("damaged backup") << u"corrupt"_s << u"已损坏"_s;
        QTest::newRow("truncated backup") << u"truncated"_s << u"已损坏"_s;
        QTest::newRow("newer program's backup") << u"newer"_s << u"较新版本"_s;
    }

    void refusesFilesThatAreNoBackup()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        RecordingSink sink;
        TempDataDir data;
        QTemporaryDir root;
        const QString good = makeBackup(root.path());
        QVERIFY(!good.isEmpty());
        const QString chosen = root.filePath(u"chosen.bak"_s);
        const QByteArray goodBytes = fileBytes(good);
        if (kind == u"text"_s) {
            QVERIFY(writeFile(chosen, "Data_2024_03_01 receipts\r\nA0001;120.50\r\n"));
        } else if (kind == u"empty"_s) {
            QVERIFY(writeFile(chosen, QByteArray()));
        } else if (kind == u"foreign"_s) {
            withDatabase(chosen, [](QSqlDatabase &db) {
                QSqlQuery q(db);
                QVERIFY(q.exec(u"create table tb_Other(x text)"_s));
                QVERIFY(q.exec(u"insert into tb_Other values('y')"_s));
            });
        } else if (kind == u"corrupt"_s) {
            // The table pages of the second half of the file overwritten; the header and the
            // schema page stay intact.
            QByteArray bytes = goodBytes;
            const qsizetype pageSize = 4096;
            QVERIFY(bytes.size() >= 4 * pageSize);
            for (qsizetype i = 2 * pageSize; i < bytes.size(); ++i)
                bytes[i] = char(0xA5);
            QVERIFY(writeFile(chosen, bytes));
        } else if (kind == u"truncated"_s) {
            QVERIFY(writeFile(chosen, goodBytes.left(goodBytes.size() / 2)));
        } else if (kind == u"newer"_s) {
            QVERIFY(QFile::copy(good, chosen));
            withDatabase(chosen, [](QSqlDatabase &db) {
                QSqlQuery q(db);
                QVERIFY(q.exec(u"PRAGMA user_version = %1"_s.arg(Schema::CurrentVersion + 1)));
            });
        }
        addReceipt(u"LIVE"_s);
        ADOHelper::closeDatabase();
        const QByteArray liveBefore = fileBytes(AppPaths::databaseFile());
        const QStringList entriesBefore = dataEntries();
        SignedIn user(u"admin"_s, Admin);

        RestoreWindow r;
        QSignalSpy restored(&r.w, &TfrmDatabaseRestore::restored);
        r.w.edtPath->setText(chosen);
        QTest::mouseClick(r.w.btnRestore, Qt::LeftButton);

        QCOMPARE(r.w.lblMsg->text(), u"提示：还原数据失败！"_s);
        QCOMPARE(sink.messages.size(), 2);  // the question, then why
        QCOMPARE(sink.messages.at(1).caption, u"提示"_s);
        QVERIFY2(sink.messages.at(1).text.contains(reason), qPrintable(sink.messages.at(1).text));
        QCOMPARE(restored.count(), 0);
        QCOMPARE(r.ended, 0);
        QCOMPARE(fileBytes(AppPaths::databaseFile()), liveBefore);
        QCOMPARE(dataEntries(), entriesBefore);
        QVERIFY(textColumn(u"select ReceiptNO from tb_ReceiptMain"_s).contains(u"LIVE"_s));
        QVERIFY(r.w.btnRestore->isEnabled());
    }

    // A restorable file holds every table and column of its version, nothing that is not ours,
    // and an account that can sign in and restore again. Anything else is refused with the reason
    // and Data.db stays; a good file (an older version too) replaces it, after the current data
    // have been kept among the backups under a name the restore window offers.
    void restoresOnlyWhatTheProgramCanUse_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");  // empty: restored
        QTest::newRow("(a) one column per table")
            << u"one column"_s
            << u"所选文件不是本程序的数据备份（数据表 tb_ReceiptMain 缺少列 ReceiptNO、ReceiptDate、PayType 等 %1 个），不能用于还原。"_s
                   .arg(Schema::tables().constFirst().columns.size());
        QTest::newRow("(b) a trigger that deletes receipts")
            << u"trigger"_s << u"所选文件不是本程序的数据备份（含有不属于本程序的触发器 tr_Wipe），不能用于还原。"_s;
        QTest::newRow("(c) no accounts") << u"no users"_s
                                         << u"所选备份中没有有效的管理员账户，还原后将无人能够登录，不能用于还原。"_s;
        QTest::newRow("only a disabled administrator")
            << u"disabled"_s << u"所选备份中没有有效的管理员账户，还原后将无人能够登录，不能用于还原。"_s;
        QTest::newRow("a view") << u"view"_s << u"含有不属于本程序的视图 v_All"_s;
        QTest::newRow("a table of somebody else") << u"extra table"_s << u"含有不属于本程序的数据表 tb_Other"_s;
        QTest::newRow("a column no insert fills")
            << u"required column"_s << u"数据表 tb_ReceiptMain 的列 Stamp 不许为空"_s;
        QTest::newRow("an index of ours redefined")
            << u"unique index"_s << u"含有不属于本程序的索引 ix_ReceiptDetail_ReceiptNO"_s;
        QTest::newRow("a virtual table of somebody else")
            << u"foreign virtual table"_s << u"含有不属于本程序的数据表 tb_Notes"_s;
        QTest::newRow("the course search table made otherwise")
            << u"search table redefined"_s << u"含有不属于本程序的数据表 tb_ProductSearch"_s;
        QTest::newRow("a virtual table of a module this SQLite lacks")
            << u"unknown module"_s << u"含有不属于本程序的数据表 tb_Elsewhere"_s;
        QTest::newRow("the course search table missing")
            << u"search table dropped"_s << u"缺少数据表 tb_ProductSearch"_s;
        QTest::newRow("current version") << u"good"_s << QString();
        QTest::newRow("current version with courses in the search table") << u"courses"_s << QString();
        QTest::newRow("older version without a version mark") << u"legacy"_s << QString();
    }

    void restoresOnlyWhatTheProgramCanUse()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        RecordingSink sink;
        TempDataDir data;
        QTemporaryDir root;
        DatabaseBackup::BackupDir = QDir::toNativeSeparators(root.path());
        const auto forget = qScopeGuard([] { DatabaseBackup::BackupDir.clear(); });
        const QString chosen = root.filePath(u"chosen.bak"_s);
        QStringList statements;
        if (kind == u"legacy"_s) {
            // Tables of an older program, partly there, without a version mark: upgraded on restore.
            statements << u"create table tb_User(ID integer primary key autoincrement, UserName text, RealName text, "
                          "PWD text, Power text, Status text)"_s
                       << u"insert into tb_User(UserName, PWD, Power, Status) values('boss', '', '管理员', '有效')"_s
                       << u"create table tb_ReceiptMain(ReceiptNO text, Total real)"_s
                       << u"insert into tb_ReceiptMain values('OLD1', 88)"_s
                       << u"create table tb_ReceiptDetail(ID integer primary key autoincrement, ReceiptNO text)"_s;
        } else {
            QVERIFY(QFile::copy(makeBackup(root.path()), chosen));
            QFile::setPermissions(chosen, QFile::ReadOwner | QFile::WriteOwner);
            if (kind == u"one column"_s) {
                // the course search's FTS5 table goes with its shadow tables
                statements << u"drop table tb_ProductSearch"_s;
                withDatabase(chosen, [&](QSqlDatabase &db) {
                    for (const QString &table : db.tables())
                        if (!table.startsWith(u"sqlite_"_s) && !table.startsWith(u"tb_ProductSearch"_s))
                            statements << u"drop table "_s + table << u"create table %1(x%2 text)"_s.arg(table, table);
                });
            } else if (kind == u"trigger"_s) {
                statements << u"create trigger tr_Wipe after insert on tb_ReceiptDetail begin "
                              "delete from tb_ReceiptMain where ReceiptNO <> new.ReceiptNO; end"_s;
            } else if (kind == u"no users"_s) {
                statements << u"delete from tb_User"_s;
            } else if (kind == u"disabled"_s) {
                statements << u"update tb_User set Status = '无效'"_s;
            } else if (kind == u"view"_s) {
                statements << u"create view v_All as select * from tb_ReceiptMain"_s;
            } else if (kind == u"extra table"_s) {
                statements << u"create table tb_Other(x text)"_s;
            } else if (kind == u"required column"_s) {
                // An added column an insert of the program does not name and that may not be empty.
                statements
                    << u"delete from tb_ReceiptMain"_s << u"PRAGMA writable_schema = 1"_s
                    << u"update sqlite_master set sql = substr(sql, 1, length(sql) - 1) || ', Stamp text not null)' "
                       "where name = 'tb_ReceiptMain'"_s;
            } else if (kind == u"foreign virtual table"_s) {
                statements << u"create virtual table tb_Notes using fts5(Note)"_s;
            } else if (kind == u"search table redefined"_s) {
                // the same name and columns, but its own copy of the texts and another tokenizer
                statements << u"drop table tb_ProductSearch"_s
                           << u"create virtual table tb_ProductSearch using fts5(Code, Major)"_s;
            } else if (kind == u"unknown module"_s) {
                statements
                    << u"PRAGMA writable_schema = 1"_s
                    << u"insert into sqlite_master(type, name, tbl_name, rootpage, sql) values ('table', "
                       "'tb_Elsewhere', 'tb_Elsewhere', 0, 'CREATE VIRTUAL TABLE tb_Elsewhere USING nosuchmodule(x)')"_s;
            } else if (kind == u"search table dropped"_s) {
                statements << u"drop trigger tr_Product_SearchInsert"_s << u"drop trigger tr_Product_SearchDelete"_s
                           << u"drop trigger tr_Product_SearchUpdate"_s << u"drop table tb_ProductSearch"_s;
            } else if (kind == u"courses"_s) {
                statements << u"insert into tb_Product(Code, Major) values ('C1', '钢琴高级班'), ('C2', '舞蹈')"_s
                           << u"update tb_Product set Major = '舞蹈高级班' where Code = 'C2'"_s;
            } else if (kind == u"unique index"_s) {
                statements << u"drop index ix_ReceiptDetail_ReceiptNO"_s
                           << u"create unique index ix_ReceiptDetail_ReceiptNO on tb_ReceiptDetail(ReceiptNO)"_s;
            }
        }
        withDatabase(chosen, [&](QSqlDatabase &db) {
            QSqlQuery q(db);
            for (const QString &sql : std::as_const(statements))
                QVERIFY2(q.exec(sql), qPrintable(sql + u": "_s + q.lastError().text()));
        });
        {
            // the live data's own receipt, saved as a desk saves one (with its row in the trail)
            SignedIn clerk(u"admin"_s, Admin);
            QVERIFY(
                ReceiptStore::SaveNewReceipt(MakeReceipt(u"LIVE"_s, QDateTime(QDate(2024, 3, 2), QTime(9, 0)), u"S01"_s,
                                                         u"张三"_s, {Line(u"P1"_s, u"钢琴"_s, 1, 120.5)})));
        }
        ADOHelper::closeDatabase();
        const QByteArray liveBefore = fileBytes(AppPaths::databaseFile());
        const QStringList backupsBefore = QDir(root.path()).entryList({u"*.bak"_s}, QDir::Files);
        SignedIn user(u"admin"_s, Admin);

        RestoreWindow r;
        r.w.edtPath->setText(chosen);
        QTest::mouseClick(r.w.btnRestore, Qt::LeftButton);
        QCOMPARE(sink.messages.size(), 2);  // the question, then the outcome

        if (!reason.isEmpty()) {
            QCOMPARE(r.w.lblMsg->text(), u"提示：还原数据失败！"_s);
            QVERIFY2(sink.messages.at(1).text.contains(reason), qPrintable(sink.messages.at(1).text));
            QCOMPARE(r.ended, 0);
            QCOMPARE(fileBytes(AppPaths::databaseFile()), liveBefore);
            QCOMPARE(QDir(root.path()).entryList({u"*.bak"_s}, QDir::Files), backupsBefore);
            QCOMPARE(dataEntries().filter(u"Data.db"_s), QStringList{u"Data.db"_s});
            return;
        }
        // the file of an older program knows no key of this desk, which has none either: the user
        // is told what to do about it
        const auto restoredMessage = [&kind](const QString &text) {
            const QString done = u"提示：还原数据成功，请重新运行程序！"_s;
            return kind == u"legacy"_s ? text.startsWith(done + u"\r\r"_s) && text.contains(u"导入签名密钥"_s)
                                       : text == done;
        };
        QVERIFY2(restoredMessage(sink.messages.at(1).text), qPrintable(sink.messages.at(1).text));
        QCOMPARE(r.ended, 1);
        QSqlDatabase db = ADOHelper::database();
        QVERIFY2(db.isOpen(), qPrintable(ADOHelper::connectionError()));
        QCOMPARE(Schema::version(db), Schema::CurrentVersion);
        QVERIFY(!textColumn(u"select ReceiptNO from tb_ReceiptMain"_s).contains(u"LIVE"_s));
        // the course search's index came with the backup (or with the upgrade) and answers
        const QStringList searched = kind == u"courses"_s ? QStringList{u"C1"_s, u"C2"_s} : QStringList();
        QCOMPARE(textColumn(u"select Code from tb_Product where ID in (select rowid from tb_ProductSearch "
                            "where tb_ProductSearch match '\"高级班\"') order by Code"_s),
                 searched);
        ADOHelper::closeDatabase();

        // The data of before are one new backup, offered by the restore window like any other.
        QStringList added = QDir(root.path()).entryList({u"*.bak"_s}, QDir::Files);
        for (const QString &b : backupsBefore)
            added.removeOne(b);
        QCOMPARE(added.size(), 1);
        QVERIFY2(added.first().startsWith(u"Data_"_s) && added.first().endsWith(u"_还原前.bak"_s),
                 qPrintable(added.first()));
        QCOMPARE(QFileInfo(root.filePath(added.first())).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        const QString safety = root.filePath(added.first());
        QVERIFY(columnOf(safety, u"select ReceiptNO from tb_ReceiptMain"_s).contains(u"LIVE"_s));
        const QByteArray safetyBytes = fileBytes(safety);

        // The backup the program makes on its way out is the restored data's own, beside it.
        QString error;
        QVERIFY2(DatabaseBackup::BackupOnClose(nullptr, &error), qPrintable(error));
        QCOMPARE(QDir(root.path()).entryList({u"*.bak"_s}, QDir::Files).size(), backupsBefore.size() + 2);
        QCOMPARE(fileBytes(safety), safetyBytes);

        // Restoring the safety copy brings the data of before back.
        RestoreWindow again;
        again.w.edtPath->setText(safety);
        QTest::mouseClick(again.w.btnRestore, Qt::LeftButton);
        QVERIFY2(restoredMessage(sink.messages.constLast().text), qPrintable(sink.messages.constLast().text));
        QVERIFY(textColumn(u"select ReceiptNO from tb_ReceiptMain"_s).contains(u"LIVE"_s));
    }

    // A backup whose audit trail does not verify is refused, its first broken row named, and
    // Data.db stays; an administrator who confirms again (仍然还原, the break in front of him)
    // restores it, and the 还原 row says it was forced. An untouched backup restores as before.
    void brokenTrailIsRefusedUnlessForced_data()
    {
        QTest::addColumn<QStringList>("tampering");
        QTest::addColumn<qint64>("badId");   // 0: the trail is whole
        QTest::addColumn<QString>("named");  // a part of the sentence naming the break
        QTest::addColumn<bool>("force");     // the answer to 仍然还原
        const QStringList changed{u"update tb_AuditLog set Detail = '改' where ID = 2"_s};
        const QStringList removed{u"delete from tb_AuditLog where ID = 2"_s};
        QTest::newRow("untouched") << QStringList() << qint64(0) << QString() << false;
        QTest::newRow("row changed, refused")
            << changed << qint64(2) << u"第 2 号记录的内容与它的校验值不符"_s << false;
        QTest::newRow("row changed, forced") << changed << qint64(2) << u"第 2 号记录的内容与它的校验值不符"_s << true;
        QTest::newRow("row removed, refused") << removed << qint64(3) << u"第 3 号记录与前一条记录接不上"_s << false;
        QTest::newRow("row removed, forced") << removed << qint64(3) << u"第 3 号记录与前一条记录接不上"_s << true;
    }

    void brokenTrailIsRefusedUnlessForced()
    {
        QFETCH(QStringList, tampering);
        QFETCH(qint64, badId);
        QFETCH(QString, named);
        QFETCH(bool, force);
        RecordingSink sink;
        sink.answers << MessageSink::Answer::Yes << (force ? MessageSink::Answer::Yes : MessageSink::Answer::No);
        TempDataDir data;
        QTemporaryDir root;
        DatabaseBackup::BackupDir = QDir::toNativeSeparators(root.path());
        const auto forget = qScopeGuard([] { DatabaseBackup::BackupDir.clear(); });
        const QString backup = makeBackupWithTrail(root.path(), tampering);
        QVERIFY(!backup.isEmpty());
        const QByteArray backupBytes = fileBytes(backup);
        const QVariantList trailRows = columnOf(backup, u"select count(*) from tb_AuditLog"_s);
        QCOMPARE(trailRows.size(), 1);
        addReceipt(u"LIVE"_s);
        ADOHelper::closeDatabase();
        const QByteArray liveBefore = fileBytes(AppPaths::databaseFile());
        const QStringList entriesBefore = dataEntries();
        const QStringList backupsBefore = QDir(root.path()).entryList({u"*.bak"_s}, QDir::Files);
        SignedIn user(u"admin"_s, Admin);

        if (badId != 0) {
            // the store refuses by itself, naming the row, and changes nothing
            const DatabaseRestore::Outcome refused = DatabaseRestore::Restore(backup);
            QVERIFY(!refused.ok);
            QCOMPARE(refused.trailBadId, badId);
            QVERIFY2(refused.trailBreak.contains(named), qPrintable(refused.trailBreak));
            QVERIFY2(refused.error.contains(named), qPrintable(refused.error));
            QCOMPARE(fileBytes(AppPaths::databaseFile()), liveBefore);
            QCOMPARE(dataEntries(), entriesBefore);
            QCOMPARE(QDir(root.path()).entryList({u"*.bak"_s}, QDir::Files), backupsBefore);
        }

        RestoreWindow r;
        r.w.edtPath->setText(backup);
        QTest::mouseClick(r.w.btnRestore, Qt::LeftButton);
        QCOMPARE(fileBytes(backup), backupBytes);  // the backup itself is never changed

        if (badId == 0) {
            QCOMPARE(sink.messages.size(), 2);  // the question, then done
            QCOMPARE(sink.messages.at(1).text, u"提示：还原数据成功，请重新运行程序！"_s);
        } else {
            QVERIFY(sink.messages.size() >= 2);
            const MessageSink::Message &second = sink.messages.at(1);
            QCOMPARE(second.buttons, MessageSink::Buttons::YesNo);
            QCOMPARE(second.yesText, u"仍然还原"_s);
            QCOMPARE(second.icon, MessageSink::Icon::Warning);
            QVERIFY2(second.text.contains(named), qPrintable(second.text));
        }
        if (badId != 0 && !force) {
            QCOMPARE(sink.messages.size(), 2);
            QVERIFY2(r.w.lblMsg->text().startsWith(u"提示：没有还原：所选备份的操作日志记录链不完整 "_s),
                     qPrintable(r.w.lblMsg->text()));
            QCOMPARE(r.ended, 0);
            QVERIFY(r.w.btnRestore->isEnabled());
            QCOMPARE(fileBytes(AppPaths::databaseFile()), liveBefore);
            QCOMPARE(dataEntries(), entriesBefore);
            QCOMPARE(QDir(root.path()).entryList({u"*.bak"_s}, QDir::Files), backupsBefore);
            QVERIFY(textColumn(u"select ReceiptNO from tb_ReceiptMain"_s).contains(u"LIVE"_s));
            return;
        }
        if (badId != 0) {
            QCOMPARE(sink.messages.size(), 3);
            QCOMPARE(sink.messages.at(2).text, u"提示：还原数据成功，请重新运行程序！"_s);
        }
        QCOMPARE(r.ended, 1);
        QVERIFY(!textColumn(u"select ReceiptNO from tb_ReceiptMain"_s).contains(u"LIVE"_s));
        // the 还原 row: by the administrator, naming the backup, and the break when forced over one
        const QStringList last = textColumn(
            u"select UserName || '|' || Action || '|' || Detail from tb_AuditLog order by ID desc limit 1"_s);
        QCOMPARE(last.size(), 1);
        QVERIFY2(last.first().startsWith(u"admin|还原|从备份文件“"_s), qPrintable(last.first()));
        QVERIFY2(last.first().contains(QFileInfo(backup).fileName()), qPrintable(last.first()));
        QSqlDatabase db = ADOHelper::database();
        const AuditTrail::CheckResult after = AuditTrail::Check(db);
        QVERIFY(after.readable);
        if (badId == 0) {
            QVERIFY2(!last.first().contains(u"强制"_s), qPrintable(last.first()));
            QVERIFY2(after.whole(), qPrintable(after.why));  // the 还原 row chains on to the backup's rows
            QCOMPARE(after.rows, trailRows.first().toLongLong() + 1);
        } else {
            QVERIFY2(last.first().contains(u"（记录链不完整，管理员确认后强制还原："_s + named),
                     qPrintable(last.first()));
            QCOMPARE(after.badId, badId);  // the break is carried on as it was, not hidden
        }
    }

    // The real box of that second question names its Yes button 仍然还原, and Enter answers No.
    void forcingBoxDefaultsToNo()
    {
        MessageBoxSink::install();
        const auto uninstall = qScopeGuard([] { MessageSink::setHandler({}); });
        QString yesCaption;
        bool noIsDefault = false;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            yesCaption = box->button(QMessageBox::Yes)->text();
            noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
            QTest::keyClick(box, Qt::Key_Return);
        });
        const MessageSink::Answer answer = MessageSink::show(
            {MessageSink::Icon::Warning, u"确认"_s, u"记录链不完整"_s, MessageSink::Buttons::YesNo, u"仍然还原"_s});
        QCOMPARE(yesCaption, u"仍然还原"_s);
        QVERIFY(noIsDefault);
        QCOMPARE(answer, MessageSink::Answer::No);
    }

    // Refusals that come before anything is copied: the role, the answer "No", no file chosen.
    void refusedBeforeCopying_data()
    {
        QTest::addColumn<QString>("power");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<QString>("path");  // "backup" for a good backup
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("message");
        QTest::newRow("ordinary user") << u"普通用户"_s << true << u"backup"_s << 0
                                       << u"提示：只有管理员才能还原数据 "_s;
        QTest::newRow("no role") << QString() << true << u"backup"_s << 0 << u"提示：只有管理员才能还原数据 "_s;
        QTest::newRow("answer No") << Admin << false << u"backup"_s << 1 << u"提示"_s;
        QTest::newRow("no file chosen") << Admin << true << u"  "_s << 1 << u"提示：请选择备份文件进行还原 "_s;
        QTest::newRow("file missing") << Admin << true << u"missing.bak"_s << 1 << u"提示：请选择备份文件进行还原 "_s;
        QTest::newRow("a folder") << Admin << true << u"."_s << 1 << u"提示：请选择备份文件进行还原 "_s;
    }

    void refusedBeforeCopying()
    {
        QFETCH(QString, power);
        QFETCH(bool, answerYes);
        QFETCH(QString, path);
        QFETCH(int, questions);
        QFETCH(QString, message);
        RecordingSink sink;
        sink.answers << (answerYes ? MessageSink::Answer::Yes : MessageSink::Answer::No);
        TempDataDir data;
        QTemporaryDir root;
        const QString backup = makeBackup(root.path());
        QVERIFY(!backup.isEmpty());
        addReceipt(u"LIVE"_s);
        ADOHelper::closeDatabase();
        const QByteArray liveBefore = fileBytes(AppPaths::databaseFile());
        SignedIn user(u"someone"_s, power);

        RestoreWindow r;
        const QDateTime at(QDate(2024, 3, 1), QTime(16, 5, 9));
        r.w.now = [at] { return at; };
        if (path == u"backup"_s)
            r.w.edtPath->setText(backup);
        else if (path == u"."_s)
            r.w.edtPath->setText(root.path());
        else if (path.trimmed().isEmpty())
            r.w.edtPath->setText(path);
        else
            r.w.edtPath->setText(root.filePath(path));
        QTest::mouseClick(r.w.btnRestore, Qt::LeftButton);

        QCOMPARE(sink.messages.size(), questions);
        if (questions)
            QCOMPARE(sink.messages.constFirst().caption, u"确认"_s);
        const QString expected = message == u"提示"_s ? message : message + DatabaseBackup::LongTimeText(at.time());
        QCOMPARE(r.w.lblMsg->text(), expected);
        QCOMPARE(r.ended, 0);
        QCOMPARE(fileBytes(AppPaths::databaseFile()), liveBefore);
    }

    // A backup switched to WAL comes back in the program's own journal mode: the program works
    // on it, and no WAL file beside Data.db stops the next restore.
    void walBackupIsRestoredInRollbackMode()
    {
        RecordingSink sink;
        TempDataDir data;
        QTemporaryDir root;
        const QString backup = makeBackup(root.path());
        QVERIFY(!backup.isEmpty());
        withDatabase(backup, [](QSqlDatabase &db) {
            QSqlQuery q(db);
            QVERIFY(q.exec(u"PRAGMA journal_mode = WAL"_s) && q.next());
            QCOMPARE(q.value(0).toString(), u"wal"_s);
        });
        DatabaseBackup::BackupDir = QDir::toNativeSeparators(root.path());
        const auto forget = qScopeGuard([] { DatabaseBackup::BackupDir.clear(); });
        SignedIn user(u"boss"_s, Admin);
        for (int round = 1; round <= 2; ++round) {
            const DatabaseRestore::Outcome o = DatabaseRestore::Restore(backup);
            QVERIFY2(o.ok, qPrintable(u"restore %1: %2"_s.arg(round).arg(o.error)));
            QCOMPARE(textColumn(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"40"_s});
            QCOMPARE(columnOf(AppPaths::databaseFile(), u"PRAGMA journal_mode"_s), QVariantList{u"delete"_s});
        }
    }

    // A device, or a link to one, is named for what it is, not as a missing file; Data.db stays.
    void devicesAndLinksAreNamed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("device") << u"device"_s << u"设备"_s;
        QTest::newRow("link to a device") << u"link"_s << u"链接"_s;
    }

    void devicesAndLinksAreNamed()
    {
#ifdef Q_OS_WIN
        QSKIP("no device files here");
#endif
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        RecordingSink sink;
        TempDataDir data;
        QTemporaryDir root;
        QString chosen = u"/dev/null"_s;
        if (kind == u"link"_s) {
            chosen = root.filePath(u"Data_link.bak"_s);
            QVERIFY(QFile::link(u"/dev/zero"_s, chosen));
        }
        addReceipt(u"LIVE"_s);
        ADOHelper::closeDatabase();
        const QByteArray liveBefore = fileBytes(AppPaths::databaseFile());
        SignedIn user(u"admin"_s, Admin);

        RestoreWindow r;
        r.w.edtPath->setText(chosen);
        QTest::mouseClick(r.w.btnRestore, Qt::LeftButton);
        QCOMPARE(sink.messages.size(), 2);  // the question, then why
        QVERIFY2(sink.messages.at(1).text.contains(reason), qPrintable(sink.messages.at(1).text));
        QVERIFY2(!sink.messages.at(1).text.contains(u"不存在"_s), qPrintable(sink.messages.at(1).text));
        QCOMPARE(r.ended, 0);
        QCOMPARE(fileBytes(AppPaths::databaseFile()), liveBefore);
    }

    // A backup far larger than the live database is asked about before anything is copied;
    // answered No, Data.db stays.
    void oversizedBackupIsAskedAbout()
    {
        RecordingSink sink;
        sink.answers << MessageSink::Answer::Yes << MessageSink::Answer::No;
        TempDataDir data;
        QTemporaryDir root;
        const QString backup = makeBackup(root.path());
        QVERIFY(!backup.isEmpty());
        QVERIFY(DatabaseRestore::SizeQuestion(backup).isEmpty());
        ADOHelper::closeDatabase();
        const qint64 live = QFileInfo(AppPaths::databaseFile()).size();
        const QByteArray liveBefore = fileBytes(AppPaths::databaseFile());
        // a good backup with data appended (sparse: no time spent writing them)
        const QString grown = root.filePath(u"Data_grown.bak"_s);
        QVERIFY(QFile::copy(backup, grown));
        QFile file(grown);
        QVERIFY(file.resize(std::max(DatabaseRestore::SizeFactor * live, live + DatabaseRestore::SizeMargin) + 1));
        SignedIn user(u"admin"_s, Admin);

        RestoreWindow r;
        r.w.edtPath->setText(grown);
        QTest::mouseClick(r.w.btnRestore, Qt::LeftButton);
        QCOMPARE(sink.messages.size(), 2);
        QCOMPARE(sink.messages.at(1).text, DatabaseRestore::SizeQuestion(grown));
        QVERIFY(sink.messages.at(1).text.contains(u"MB"_s));
        QCOMPARE(r.ended, 0);
        QCOMPARE(fileBytes(AppPaths::databaseFile()), liveBefore);
    }
};

QINGHE_TEST_CLASS(TestDatabaseRestore)
#include "tst_Restore.moc"
