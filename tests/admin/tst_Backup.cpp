#include "AdminTestSupport.h"

#include "admin/DatabaseBackup.h"
#include "admin/ufrmDatabaseBackup.h"
#include "admin/ufrmDatabaseRestore.h"
#include "db/ADOHelper.h"
#include "schema/DataFolder.h"
#include "schema/Schema.h"
#include "settings/AppPaths.h"
#include "settings/IniHelper.h"
#include "settings/Settings.h"
#include "signing/ReceiptSignature.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;
using namespace AdminTest;
using namespace TestSupport;

namespace {

const QDateTime MayDay(QDate(2016, 5, 1), QTime(14, 30, 5));

// Sets the backup folder of this run for the lifetime of the object.
class BackupFolder
{
public:
    explicit BackupFolder(const QString &folder) { DatabaseBackup::BackupDir = QDir::toNativeSeparators(folder); }
    ~BackupFolder() { DatabaseBackup::BackupDir.clear(); }
};

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

int count(const QString &databaseFile, const QString &table)
{
    return columnOf(databaseFile, u"select count(*) from "_s + table).value(0).toInt();
}

}  // namespace

class TestDatabaseBackup : public QObject
{
    Q_OBJECT

private slots:
    void backupFileName_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("name");
        QTest::newRow("afternoon") << MayDay << u"Data_2016_05_01_14-30-05.bak"_s;
        QTest::newRow("midnight") << QDateTime(QDate(2024, 12, 31), QTime(0, 0, 0))
                                  << u"Data_2024_12_31_00-00-00.bak"_s;
        QTest::newRow("last second") << QDateTime(QDate(2009, 1, 2), QTime(23, 59, 59))
                                     << u"Data_2009_01_02_23-59-59.bak"_s;
    }

    void backupFileName()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, name);
        QCOMPARE(DatabaseBackup::BackupFileName(when), name);
        QVERIFY(!name.contains(u':'));
    }

    // The button writes a consistent database of this program with every receipt into a folder
    // it creates; the message tells the result.
    void backupIsConsistentDatabaseWithReceipts()
    {
        RecordingSink sink;
        TempDataDir data;
        QTemporaryDir root;
        const QString folder = root.filePath(u"备份"_s);
        BackupFolder backupDir(folder);
        addReceipt(u"A0001"_s);
        addReceipt(u"A0002"_s);

        // A statement left open and an uncommitted change on the program's connection neither
        // stop the backup nor get into it.
        QSqlQuery reading;
        QVERIFY(ADOHelper::select(reading, u"select ReceiptNO from tb_ReceiptMain"_s));
        QVERIFY(reading.next());
        QSqlDatabase db = ADOHelper::database();
        QVERIFY(db.transaction());
        QVERIFY(ADOHelper::exec(u"insert into tb_ReceiptMain(ReceiptNO) values('UNCOMMITTED')"_s));

        QWidget owner;
        TfrmDatabaseBackup w(&owner);
        w.now = [] { return MayDay; };
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.edtPath->text(), QDir::toNativeSeparators(folder));
        QTest::mouseClick(w.btnBackup, Qt::LeftButton);
        db.rollback();
        reading.finish();

        QCOMPARE(w.lblMsg->text(), DatabaseBackup::BackupMessage(true, MayDay.time()));
        QVERIFY(w.lblMsg->text().startsWith(u"提示：备份数据成功 "_s));
        QCOMPARE(entries(folder), QStringList{u"Data_2016_05_01_14-30-05.bak"_s});
        const QString backup = QDir(folder).filePath(entries(folder).value(0));
        QCOMPARE(columnOf(backup, u"PRAGMA integrity_check"_s), QVariantList{u"ok"_s});
        QCOMPARE(columnOf(backup, u"select ReceiptNO from tb_ReceiptMain order by ReceiptNO"_s),
                 (QVariantList{u"A0001"_s, u"A0002"_s}));
        QCOMPARE(count(backup, u"tb_ReceiptDetail"_s), 2);
        QCOMPARE(columnOf(backup, u"PRAGMA user_version"_s).value(0).toInt(), Schema::CurrentVersion);
        withDatabase(backup, [](QSqlDatabase &b) { QVERIFY(Schema::isOurDatabase(b)); });
#ifndef Q_OS_WIN
        QCOMPARE(QFileInfo(backup).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
#endif
        QVERIFY(sink.messages.isEmpty());
    }

    // Two backups within one second: the second fails and the first stays as it was.
    void backupNeverOverwrites()
    {
        RecordingSink sink;
        TempDataDir data;
        QTemporaryDir root;
        BackupFolder backupDir(root.path());
        QWidget owner;
        TfrmDatabaseBackup w(&owner);
        w.now = [] { return MayDay; };
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        QTest::mouseClick(w.btnBackup, Qt::LeftButton);
        const QString backup = root.filePath(DatabaseBackup::BackupFileName(MayDay));
        const QByteArray first = fileBytes(backup);
        QVERIFY(!first.isEmpty());
        addReceipt(u"LATER"_s);
        QTest::mouseClick(w.btnBackup, Qt::LeftButton);
        QVERIFY(w.lblMsg->text().startsWith(u"提示：备份数据失败 "_s));
        QCOMPARE(fileBytes(backup), first);
        QCOMPARE(entries(root.path()).size(), 1);

        // The next second is a new file.
        w.now = [] { return MayDay.addSecs(1); };
        QTest::mouseClick(w.btnBackup, Qt::LeftButton);
        QVERIFY(w.lblMsg->text().startsWith(u"提示：备份数据成功 "_s));
        QCOMPARE(entries(root.path()).size(), 2);
        QVERIFY(sink.messages.isEmpty());
    }

    void backupFolderUnderMissingParentFails()
    {
        RecordingSink sink;
        TempDataDir data;
        QTemporaryDir root;
        BackupFolder backupDir(root.filePath(u"missing/备份"_s));
        QWidget owner;
        TfrmDatabaseBackup w(&owner);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.btnBackup, Qt::LeftButton);
        QVERIFY(w.lblMsg->text().startsWith(u"提示：备份数据失败 "_s));
        QVERIFY(entries(root.path()).isEmpty());
        QVERIFY(sink.messages.isEmpty());
    }

    // A cancelled backup says so and leaves nothing in the folder, not even its partial file; the
    // next one is whole.
    void cancelledBackupLeavesNothing()
    {
        TempDataDir data;
        addReceipt(u"KEPT"_s);
        QTemporaryDir root;
        DatabaseBackup::Progress progress;
        progress.cancel = true;
        const DatabaseBackup::Outcome stopped = DatabaseBackup::Backup(root.path(), MayDay, &progress);
        QVERIFY(!stopped.ok);
        QVERIFY(stopped.cancelled);
        QVERIFY(!stopped.error.isEmpty());
        QVERIFY(QDir(root.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

        DatabaseBackup::Progress next;
        const DatabaseBackup::Outcome done = DatabaseBackup::Backup(root.path(), MayDay, &next);
        QVERIFY2(done.ok, qPrintable(done.error));
        QVERIFY(next.pages > 0);
        QCOMPARE(next.done.load(), next.pages.load());
        QCOMPARE(columnOf(done.file, u"PRAGMA integrity_check"_s), QVariantList{u"ok"_s});
        QVERIFY(columnOf(done.file, u"select ReceiptNO from tb_ReceiptMain"_s).contains(u"KEPT"_s));
    }

    // Without a setting, the first backup goes into the default folder in the home folder.
    void firstBackupCreatesDefaultFolder()
    {
#ifdef Q_OS_WIN
        QSKIP("the default backup folder is on drive D: on Windows");
#else
        RecordingSink sink;
        TempDataDir data;
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        BackupFolder backupDir{QString()};  // not read yet, as before the main window shows
        QVERIFY(IniHelper::ReadIniString(u"Main"_s, u"DatabaseBackupPath"_s, u"none"_s) == u"none"_s);

        QString message;
        const bool ok = DatabaseBackup::BackupOnClose(&message);
        qputenv("HOME", oldHome);
        QVERIFY(ok);
        QVERIFY(message.startsWith(u"提示：备份数据成功 "_s));
        const QString folder = QDir(home.path()).filePath(u"青禾培训收据助手（备份目录）"_s);
        const QStringList files = entries(folder);
        QCOMPARE(files.size(), 1);
        QVERIFY(files.constFirst().startsWith(u"Data_"_s) && files.constFirst().endsWith(u".bak"_s));
        QCOMPARE(DatabaseBackup::BackupDir, folder);
        QVERIFY(sink.messages.isEmpty());
#endif
    }

    // The folder picker changes the folder of this run and the setting; cancelling changes nothing.
    void pickerChangesFolderAndSetting()
    {
        RecordingSink sink;
        TempDataDir data;
        QTemporaryDir root;
        BackupFolder backupDir(root.filePath(u"old"_s));
        const QString picked = root.filePath(u"新目录"_s);
        QVERIFY(QDir().mkpath(picked));
        QWidget owner;
        TfrmDatabaseBackup w(&owner);
        QString offered = u"not asked"_s;
        QString answer = picked;
        w.chooseFolder = [&](const QString &start) {
            offered = start;
            return answer;
        };
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        QTest::mouseClick(w.imgSelect, Qt::LeftButton);
        QCOMPARE(offered, QString());  // the old folder does not exist
        QCOMPARE(w.edtPath->text(), QDir::toNativeSeparators(picked));
        QCOMPARE(DatabaseBackup::BackupDir, QDir::toNativeSeparators(picked));
        QCOMPARE(IniHelper::ReadIniString(u"Main"_s, u"DatabaseBackupPath"_s, QString()),
                 QDir::toNativeSeparators(picked));

        answer.clear();
        QTest::mouseClick(w.imgSelect, Qt::LeftButton);
        QCOMPARE(offered, QDir::toNativeSeparators(picked));
        QCOMPARE(DatabaseBackup::BackupDir, QDir::toNativeSeparators(picked));

        QTest::mouseClick(w.btnBackup, Qt::LeftButton);
        QCOMPARE(entries(picked).size(), 1);
        QVERIFY(sink.messages.isEmpty());
    }

    // Both windows open the backup folder, or say that there is none yet.
    void openBackupFolder_data()
    {
        QTest::addColumn<bool>("restoreWindow");
        QTest::newRow("TfrmDatabaseBackup") << false;
        QTest::newRow("TfrmDatabaseRestore") << true;
    }

    void openBackupFolder()
    {
        QFETCH(bool, restoreWindow);
        RecordingSink sink;
        TempDataDir data;
        QTemporaryDir root;
        const QString folder = root.filePath(u"备份"_s);
        BackupFolder backupDir(folder);
        QList<QUrl> opened;
        auto openUrl = [&opened](const QUrl &url) {
            opened << url;
            return true;
        };
        QWidget owner;
        TfrmDatabaseBackup backup(&owner);
        TfrmDatabaseRestore restore(&owner);
        backup.openUrl = openUrl;
        restore.openUrl = openUrl;
        QPushButton *btnOpen = restoreWindow ? restore.btnOpen : backup.btnOpen;

        QTest::mouseClick(btnOpen, Qt::LeftButton);
        QCOMPARE(sink.messages.size(), 1);
        QCOMPARE(sink.messages.constFirst().caption, u"提示"_s);
        QCOMPARE(sink.messages.constFirst().text, u"尚未备份，目录不存在！"_s);
        QVERIFY(opened.isEmpty());

        QVERIFY(QDir().mkpath(folder));
        QTest::mouseClick(btnOpen, Qt::LeftButton);
        QCOMPARE(sink.messages.size(), 1);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
    }

    void backupOnCloseWritesOneFile()
    {
        RecordingSink sink;
        TempDataDir data;
        QTemporaryDir root;
        BackupFolder backupDir(root.path());
        addReceipt(u"CLOSE1"_s);
        QString message;
        QVERIFY(DatabaseBackup::BackupOnClose(&message));
        QVERIFY(message.startsWith(u"提示：备份数据成功 "_s));
        const QStringList files = entries(root.path());
        QCOMPARE(files.size(), 1);
        QCOMPARE(columnOf(root.filePath(files.constFirst()), u"select ReceiptNO from tb_ReceiptMain"_s),
                 QVariantList{u"CLOSE1"_s});
        QVERIFY(sink.messages.isEmpty());
    }

    // Esc and 退出 close the window.
    void escapeAndExitClose()
    {
        TempDataDir data;
        QTemporaryDir root;
        BackupFolder backupDir(root.path());
        QWidget owner;
        TfrmDatabaseBackup w(&owner);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        w.show();
        QTest::mouseClick(w.btnClose, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }

    // 复制到服务器 with no server in Config.ini says what to set up and asks nothing.
    void copyToServerNeedsAServer()
    {
        if (onServer())
            QSKIP("the server run names a server in Config.ini");
        RecordingSink sink;
        TempDataDir data;
        QWidget owner;
        TfrmDatabaseBackup w(&owner);
        w.btnCopyToServer->click();
        QCOMPARE(sink.messages.size(), 1);
        QCOMPARE(sink.messages.at(0).caption, u"提示"_s);
        QVERIFY2(sink.messages.at(0).text.startsWith(u"还没有设置数据库服务器"_s), qPrintable(sink.lastText()));
        QVERIFY(sink.messages.at(0).text.contains(QDir::toNativeSeparators(AppPaths::configFile())));
        QCOMPARE(IniHelper::ReadIniString(u"Main"_s, u"DatabaseKind"_s, u"access"_s), u"access"_s);
    }

#ifndef Q_OS_WIN
    // What holds the decryption key, the servers' passwords and the receipts is the owner's
    // alone, whatever the umask: the Data folder and a backup folder made by the program 0700,
    // Config.ini, Data.db and the backups 0600; on first start, at every later start, and when
    // Config.ini is rewritten.
    void filesAreTheOwnersAlone()
    {
        const mode_t previous = ::umask(022);
        const auto restoreUmask = qScopeGuard([previous] { ::umask(previous); });
        QTemporaryDir root;
        const QString dataDir = root.filePath(u"Data"_s);
        auto mode = [](const QString &path) {
            return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        };
        const QFile::Permissions folder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const QFile::Permissions file = QFile::ReadOwner | QFile::WriteOwner;
        const QString config = QDir(dataDir).filePath(u"Config.ini"_s);
        const QString database = QDir(dataDir).filePath(u"Data.db"_s);

        QString error;
        QVERIFY2(DataFolder::ensure(dataDir, &error), qPrintable(error));  // first start
        QCOMPARE(mode(dataDir), folder);
        QCOMPARE(mode(config), file);
        QCOMPARE(mode(database), file);

        // Loosened by hand: the next start and the next written setting tighten them again.
        QVERIFY(QFile::setPermissions(dataDir, folder | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                   | QFile::ExeOther));
        QVERIFY(QFile::setPermissions(config, file | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(DataFolder::ensure(dataDir));
        QCOMPARE(mode(dataDir), folder);
        QCOMPARE(mode(config), file);
        QVERIFY(QFile::setPermissions(config, file | QFile::ReadGroup | QFile::ReadOther));
        AppPaths::setDataDir(dataDir);
        const auto forget = qScopeGuard([] {
            ADOHelper::closeDatabase();
            AppPaths::setDataDir(QString());
        });
        QVERIFY(IniHelper::WriteIniString(u"Main"_s, u"ReceiptNOPre"_s, u"青禾"_s));
        QCOMPARE(mode(config), file);
        // another INI file keeps what it had
        const QString other = root.filePath(u"other.ini"_s);
        QVERIFY(IniHelper::WriteIniString(u"Main"_s, u"a"_s, u"1"_s, other));
        QCOMPARE(mode(other), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

        QVERIFY(ReceiptSignature::ensureKey());
        QCOMPARE(mode(ReceiptSignature::keyFile()), file);
        const DatabaseBackup::Outcome backup = DatabaseBackup::Backup(root.filePath(u"backups"_s), MayDay);
        QVERIFY2(backup.ok, qPrintable(backup.error));
        QCOMPARE(mode(root.filePath(u"backups"_s)), folder);
        QCOMPARE(mode(backup.file), file);
    }
#endif

    // Retention at 2026-12-13 12:00 keeping the newest 3, one a day for 7 days, one a month for
    // 3 months: exactly the marked files stay. Safety copies of a restore and other files are
    // never removed; a removed backup takes its signing-key copy with it.
    void retentionKeepsExactlyTheExpectedFiles()
    {
        struct Row
        {
            QString name;
            bool kept;
        };
        const QList<Row> table = {
            // names as written now, and (older versions) with full-width colons, ranked together
            {u"Data_2026_12_13_11-00-00.bak"_s, true},  // newest three
            {u"Data_2026_12_13_10：00：00.bak"_s, true},
            {u"Data_2026_12_13_09-00-00.bak"_s, true},
            {u"Data_2026_12_13_08-00-00.bak"_s, false},  // an older one of today
            {u"Data_2026_12_12_18-00-00.bak"_s, true},   // newest of its day, within 7 days
            {u"Data_2026_12_12_09：00：00.bak"_s, false},
            {u"Data_2026_12_07_10：00：00.bak"_s, true},   // 6 days back: still a day kept
            {u"Data_2026_12_06_10：00：00.bak"_s, false},  // 7 days back, and December is kept already
            {u"Data_2026_11_30_10：00：00.bak"_s, true},   // newest of November
            {u"Data_2026_11_02_10-00-00.bak"_s, false},
            {u"Data_2026_10_15_10：00：00.bak"_s, true},   // newest of October, 2 months back
            {u"Data_2026_09_20_10：00：00.bak"_s, false},  // 3 months back
            {u"Data_2025_12_31_23：59：59.bak"_s, false},
            {u"Data_2025_01_01_10：00：00_还原前.bak"_s, true},  // a restore's safety copy
            {u"Data_2025_01_01_10：00：00.key"_s, true},         // no backup of that name is removed
            {u"Data_2026_12_06_10：00：00.key"_s, false},        // goes with its backup
            {u"notes.txt"_s, true},
        };
        const DatabaseBackup::Retention retention{3, 7, 3};
        const QDateTime now(QDate(2026, 12, 13), QTime(12, 0, 0));
        QTemporaryDir folder;
        QStringList names, expected;
        for (const Row &row : table) {
            QFile f(folder.filePath(row.name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            names << row.name;
            if (row.kept)
                expected << row.name;
        }
        QStringList named = DatabaseBackup::BackupsToRemove(names, now, retention);
        QCOMPARE(named.size(), 6);
        QCOMPARE(DatabaseBackup::PruneBackups(folder.path(), now, retention), 6);
        QStringList left = QDir(folder.path()).entryList(QDir::Files);
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
        // pruning again removes nothing
        QCOMPARE(DatabaseBackup::PruneBackups(folder.path(), now, retention), 0);
    }

    // The dumps of a server and the copies of Data.db lie in one folder and are counted apart.
    void dumpsAndCopiesAreKeptApart()
    {
        const QStringList names = {
            u"Data_2026_12_13_11：00：00.bak"_s,           u"Data_2026_12_12_11：00：00.bak"_s,
            u"Server_2026_12_10_11：00：00.dump"_s,        u"Server_2026_12_09_11：00：00.dump"_s,
            u"Server_2026_12_08_11：00：00_还原前.dump"_s, u"Server_notes.dump"_s};
        const QDateTime now(QDate(2026, 12, 13), QTime(12, 0, 0));
        QCOMPARE(DatabaseBackup::BackupsToRemove(names, now, {1, 0, 0}),
                 (QStringList{u"Data_2026_12_12_11：00：00.bak"_s, u"Server_2026_12_09_11：00：00.dump"_s}));
    }

    // A second folder (a USB disk, a share) gets the backup when it is there, pruned
    // the same way; when it is not there the backup stands in the first folder alone.
    void secondFolderGetsACopyWhenPresent_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("plugged in") << true;
        QTest::newRow("not there") << false;
    }

    void secondFolderGetsACopyWhenPresent()
    {
        QFETCH(bool, present);
        TempDataDir data;
        QTemporaryDir root;
        const QString first = root.filePath(u"first"_s);
        const QString second = root.filePath(u"usb"_s);
        if (present)
            QVERIFY(QDir().mkdir(second));
        addReceipt(u"USB1"_s);
        const DatabaseBackup::Retention keepTwo{2, 0, 0};
        for (int minute = 0; minute < 3; ++minute) {
            const DatabaseBackup::Outcome o =
                DatabaseBackup::BackupAndKeep(first, second, MayDay.addSecs(60 * minute), keepTwo);
            QVERIFY2(o.ok, qPrintable(o.error));
            QVERIFY2(o.secondError.isEmpty(), qPrintable(o.secondError));
            QCOMPARE(o.secondFile.isEmpty(), !present);
        }
        const QStringList kept = {u"Data_2016_05_01_14-31-05.bak"_s, u"Data_2016_05_01_14-32-05.bak"_s};
        QCOMPARE(QDir(first).entryList({u"*.bak"_s}, QDir::Files | QDir::Hidden), kept);
        if (!present) {
            QVERIFY(!QFileInfo::exists(second));
            return;
        }
        QCOMPARE(QDir(second).entryList({u"*.bak"_s}, QDir::Files | QDir::Hidden), kept);
        QCOMPARE(columnOf(QDir(second).filePath(kept.constLast()), u"select ReceiptNO from tb_ReceiptMain"_s),
                 QVariantList{u"USB1"_s});
        // nothing half-copied stays
        QCOMPARE(QDir(second).entryList(QDir::Files | QDir::Hidden), QDir(first).entryList(QDir::Files | QDir::Hidden));
        QVERIFY(!(QFile::permissions(QDir(second).filePath(kept.constLast())) & (QFile::ReadGroup | QFile::ReadOther)));
    }

    // No backup holds the desk's signing key, in either folder: whoever has the backups must not
    // be able to sign receipts as the school. A key copy an older version left beside a backup
    // stays until that backup is pruned.
    void backupWritesNoKeyFile()
    {
        if (onServer())
            QSKIP("copies of the local database");
        TempDataDir data;
        QTemporaryDir root;
        const QString first = root.filePath(u"first"_s);
        const QString second = root.filePath(u"usb"_s);
        QVERIFY(QDir().mkdir(first));
        QVERIFY(QDir().mkdir(second));
        QVERIFY(ReceiptSignature::ensureKey());
        const QByteArray secret = ReceiptSignature::ownSecretKey();
        QCOMPARE(secret.size(), 64);
        const QString oldKey = QDir(first).filePath(u"Data_2016_04_30_10-00-00.key"_s);
        {
            QFile old(oldKey);
            QVERIFY(old.open(QIODevice::WriteOnly));
            QFile bak(QDir(first).filePath(u"Data_2016_04_30_10-00-00.bak"_s));
            QVERIFY(bak.open(QIODevice::WriteOnly));
        }
        QVERIFY(DatabaseBackup::Backup(first, MayDay).ok);
        const DatabaseBackup::Outcome kept =
            DatabaseBackup::BackupAndKeep(first, second, MayDay.addSecs(60), DatabaseBackup::Retention{10, 0, 0});
        QVERIFY2(kept.ok && kept.secondError.isEmpty(), qPrintable(kept.error + kept.secondError));
        QCOMPARE(QDir(first).entryList({u"*.key"_s}, QDir::Files | QDir::Hidden),
                 QStringList{u"Data_2016_04_30_10-00-00.key"_s});
        QCOMPARE(QDir(second).entryList({u"*.key"_s}, QDir::Files | QDir::Hidden), QStringList());
        for (const QString &folder : {first, second}) {
            for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
                QFile f(QDir(folder).filePath(name));
                QVERIFY(f.open(QIODevice::ReadOnly));
                const QByteArray bytes = f.readAll();
                QVERIFY2(!bytes.contains(secret.toBase64()) && !bytes.contains(secret.left(32)), qPrintable(name));
            }
        }
        // pruned with its backup, as before
        QCOMPARE(DatabaseBackup::PruneBackups(first, MayDay.addSecs(60), DatabaseBackup::Retention{2, 0, 0}), 1);
        QVERIFY(!QFileInfo::exists(oldKey));
    }

    // The retention numbers and the second folder are set in the backup window and written at once.
    void retentionAndSecondFolderSetInTheWindow()
    {
        if (onServer())
            QSKIP("copies of the local database");
        RecordingSink sink;
        TempDataDir data;
        QTemporaryDir root;
        BackupFolder backupDir(root.filePath(u"first"_s));
        QWidget owner;
        TfrmDatabaseBackup w(&owner);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.spnKeepLast->value(), 10);
        QCOMPARE(w.spnKeepDays->value(), 31);
        QCOMPARE(w.spnKeepMonths->value(), 12);

        w.spnKeepLast->setFocus();
        w.spnKeepLast->selectAll();
        QTest::keyClicks(w.spnKeepLast, u"5"_s);
        QTest::keyClick(w.spnKeepMonths, Qt::Key_Up);
        QCOMPARE(Settings::BackupKeepLast.read(), 5);
        QCOMPARE(Settings::BackupKeepMonths.read(), 13);
        QVERIFY2(w.lblRetention->text().contains(u"最近 5 份"_s), qPrintable(w.lblRetention->text()));
        QVERIFY2(w.lblRetention->text().contains(u"13 个月"_s), qPrintable(w.lblRetention->text()));

        const QString usb = root.filePath(u"usb"_s);
        QVERIFY(QDir().mkdir(usb));
        w.chooseFolder = [&usb](const QString &) { return usb; };
        w.imgSelectSecond->click();
        QCOMPARE(Settings::BackupSecondPath.read(), QDir::toNativeSeparators(usb));
        QCOMPARE(w.edtSecondPath->text(), QDir::toNativeSeparators(usb));

        // 备份 writes into both, with its progress window shown meanwhile
        bool progressShown = false;
        QTimer::singleShot(0, &w, [&] {
            if (auto *p = w.findChild<QWidget *>(u"frmBackupProgress"_s))
                progressShown = p->isVisible();
        });
        w.now = [] { return MayDay; };
        QTest::mouseClick(w.btnBackup, Qt::LeftButton);
        QVERIFY2(w.lblMsg->text().startsWith(u"提示：备份数据成功 "_s), qPrintable(w.lblMsg->text()));
        QVERIFY(progressShown);
        QCOMPARE(QDir(usb).entryList({u"*.bak"_s}, QDir::Files), QStringList{DatabaseBackup::BackupFileName(MayDay)});
        QVERIFY(sink.messages.isEmpty());

        w.imgClearSecond->click();
        QCOMPARE(Settings::BackupSecondPath.read(), QString());
        QVERIFY(w.edtSecondPath->text().isEmpty());
    }
};

QINGHE_TEST_CLASS(TestDatabaseBackup)
#include "tst_Backup.moc"
