/*
 * Qt Test cases for the database helper. They cover bound-value lookups, error reports, silent
 * failure when the database is missing, all-or-nothing transactions, waiting on another writer,
 * connection strings read from the config file, password decoding, combo filling and lossless text
 * storage. Each slot opens a fresh TempDataDir, and most wrap a RecordingSink so error boxes are
 * counted instead of shown. The anonymous helpers build fixtures: encode produces Password values
 * for DecryptString and the config sections, and writeConfig overwrites the file that
 * GetConnString and DecryptKey read. Data-driven slots pair with _data twins that supply the rows.
 */
#include "helpers/ADOHelper.h"
#include "helpers/ADOHelperCombo.h"
#include "helpers/AppPaths.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace TestSupport;

namespace {

// The inverse of DecryptString, as the tool that writes the encoded Password values works.
QString encode(const QString &plain, const QString &key, int firstOffset)
{
    // The result opens with the first offset as two uppercase hex digits, so a decoder can recover
    // it. For example, 0x5A gives "5A".
    QString out = QStringLiteral("%1").arg(firstOffset, 2, 16, QLatin1Char('0')).toUpper();
    int offset = firstOffset;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        // Each character is shifted by the previous output value, and the chain starts at
        // firstOffset. For example, 'p' (112) plus 0x5A (90) gives 202, which is kept. A sum of
        // 337 would become 82.
        int c = plain.at(i).unicode() + offset;
        if (c > 255)
            c -= 255;
        // The key index wraps with i % key.size(), so plain text longer than the key reuses it
        // from position 0. The key must not be empty.
        const int v = c ^ key.at(i % key.size()).unicode();
        out += QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
        // The chain uses the encoded value v, not c, so each step can be undone from the previous
        // two hex digits alone.
        offset = v;
    }
    return out;
}

// Truncates the whole config file, so each call drops every section written before.
void writeConfig(const QByteArray &text)
{
    QFile f(AppPaths::configFile());
    // If the open fails, QVERIFY records the failure and returns only from this helper, not from
    // the calling slot.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

} // namespace

class TestADOHelper : public QObject
{
    Q_OBJECT

private slots:
    void existsByValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<bool>("expected");
        // Quotes, an ampersand, a percent sign and an injection string show the value is compared
        // as data. '%' matches nothing, and a value quoted by the caller is a different string.
        QTest::newRow("same case") << QStringLiteral("O'Brien & Co") << false << true;
        QTest::newRow("capitals found by small letters") << QStringLiteral("o'brien & co") << true << true;
        QTest::newRow("Chinese") << QStringLiteral("实验小学") << true << true;
        QTest::newRow("percent is plain text") << QStringLiteral("%") << true << false;
        QTest::newRow("quoted by the caller is a different value") << QStringLiteral("'O''Brien & Co'") << false << false;
        QTest::newRow("injection attempt") << QStringLiteral("x' or '1'='1") << true << false;
    }

    void existsByValue()
    {
        QFETCH(QString, value);
        QFETCH(bool, caseInsensitive);
        QFETCH(bool, expected);
        RecordingSink sink;
        TempDataDir data;
        // This uppercase stored form is what the mixed-case and lowercase rows are checked
        // against.
        QVERIFY(ADOHelper::ExecInsert(QStringLiteral("insert into tb_School(Name) values(?)"), {QStringLiteral("O'BRIEN & CO")}));
        QVERIFY(ADOHelper::ExecInsert(QStringLiteral("insert into tb_School(Name) values(?)"), {QStringLiteral("实验小学")}));
        QCOMPARE(ADOHelper::Exists(QStringLiteral("tb_School"), QStringLiteral("Name"), value, caseInsensitive), expected);
        // A false result is a plain no, never an error report.
        QVERIFY(sink.messages.isEmpty());
    }

    void statementsReportResultsAndErrors()
    {
        RecordingSink sink;
        TempDataDir data;
        QVERIFY(ADOHelper::ExecInsert(QStringLiteral("insert into tb_Grade(Name) values(?)"), {QStringLiteral("一班")}));
        // This overload takes a whole statement and its bound values, unlike the table, column and
        // value form.
        QVERIFY(ADOHelper::Exists(QStringLiteral("select * from tb_Grade where Name = ?"), {QStringLiteral("一班")}));
        // a statement that matches nothing is false, without a report
        QVERIFY(!ADOHelper::ExecUpdate(QStringLiteral("update tb_Grade set Name = ? where ID = ?"), {QStringLiteral("x"), 999}));
        QVERIFY(!ADOHelper::ExecDelete(QStringLiteral("delete from tb_Grade where ID = ?"), {999}));
        QVERIFY(sink.messages.isEmpty());
        // The failed update and delete above left the single row untouched.
        QCOMPARE(ADOHelper::GetStringList(QStringLiteral("select Name from tb_Grade")), QStringList{QStringLiteral("一班")});

        // an error is one report of the fixed form, and a neutral result
        QVERIFY(!ADOHelper::ExecSql(QStringLiteral("insert into tb_Nothing(Name) values(?)"), {1}));
        QCOMPARE(sink.messages.size(), 1);
        const MessageSink::Message m = sink.messages.first();
        // Every error report uses the application caption and no icon. The text opens with
        // CR-separated lines for the function name and the error class, and the engine text comes
        // after them.
        QCOMPARE(m.caption, QStringLiteral("青禾培训收据助手"));
        QCOMPARE(m.icon, MessageSink::Icon::None);
        QVERIFY2(m.text.startsWith(QStringLiteral("函数名：ExecSql\r异常类名：StatementError\r异常信息：")), qPrintable(m.text));
        QVERIFY(m.text.contains(QStringLiteral("tb_Nothing")));

        sink.clear();
        // Each entry point names itself in the report, so failures in Exists and GetQuery are told
        // apart from ExecSql.
        QVERIFY(!ADOHelper::Exists(QStringLiteral("select * from tb_Nothing")));
        QVERIFY(sink.lastText().startsWith(QStringLiteral("函数名：Exists\r")));
        sink.clear();
        QSqlQuery q;
        ADOHelper::GetQuery(q, QStringLiteral("select nonsense from"));
        // A statement that fails to prepare leaves the caller's query inactive.
        QVERIFY(!q.isActive());
        QVERIFY(sink.lastText().startsWith(QStringLiteral("函数名：GetQuery\r")));
    }

    void unreachableDatabaseIsSilent()
    {
        RecordingSink sink;
        // Passing false sets up the folder without a usable database. The final check expects that
        // none of the failed calls creates the file.
        TempDataDir data(false);
        QVERIFY(!ADOHelper::TryConnect(3, ADOHelper::access()));
        // The plain query helpers return neutral values and stay silent while the connection is
        // down.
        QVERIFY(!ADOHelper::ExecSql(QStringLiteral("delete from tb_User")));
        QVERIFY(!ADOHelper::Exists(QStringLiteral("select * from tb_User")));
        QSqlQuery q;
        ADOHelper::GetQuery(q, QStringLiteral("select * from tb_User"));
        QVERIFY(!q.isActive());
        QVERIFY(ADOHelper::GetStringList(QStringLiteral("select * from tb_User")).isEmpty());
        QVERIFY(sink.messages.isEmpty());
        QVERIFY(!QFile::exists(AppPaths::databaseFile()));
        // the combo filling reports it, once
        QComboBox combo;
        // Combo filling is the one caller that reports the failure, as a ConnectionError, and it
        // returns 0 items.
        QCOMPARE(ADOHelper::BindComboBox1(&combo, QStringLiteral("select Name from tb_School"), QStringLiteral("Name")), 0);
        QCOMPARE(sink.messages.size(), 1);
        QVERIFY(sink.lastText().startsWith(QStringLiteral("函数名：BindComboBox1\r异常类名：ConnectionError\r")));
    }

    void transactionIsAllOrNothing()
    {
        TempDataDir data;
        // exec returns a Result that tests as bool, so the lambdas can pass a failure straight
        // back out.
        const auto insert = [](const QString &name) {
            return ADOHelper::exec(QStringLiteral("insert into tb_Teacher(Name) values(?)"), {name});
        };
        // The first insert succeeds and the second hits a missing table. The rollback must also
        // undo 王老师, so the table ends up empty.
        ADOHelper::Result r = ADOHelper::transaction([&] {
            ADOHelper::Result first = insert(QStringLiteral("王老师"));
            if (!first)
                return first;
            return ADOHelper::exec(QStringLiteral("insert into tb_Nowhere(Name) values(?)"), {1});
        });
        QVERIFY(!r);
        QVERIFY(!r.error.isEmpty());
        QVERIFY(ADOHelper::GetStringList(QStringLiteral("select Name from tb_Teacher")).isEmpty());

        // Both inserts succeed, and the commit keeps them in insertion order.
        r = ADOHelper::transaction([&] {
            ADOHelper::Result first = insert(QStringLiteral("王老师"));
            return first ? insert(QStringLiteral("李老师")) : first;
        });
        QVERIFY(r);
        QCOMPARE(ADOHelper::GetStringList(QStringLiteral("select Name from tb_Teacher order by ID")),
                 (QStringList{QStringLiteral("王老师"), QStringLiteral("李老师")}));
    }

    void transactionWaitsForAnotherWriter()
    {
        TempDataDir data;
        // The main connection must be open before the other thread takes the write lock.
        QVERIFY(ADOHelper::database().isOpen());
        // another program holds the write lock for a moment, then commits
        std::atomic<bool> locked = false;
        std::atomic<bool> otherCommitted = false;
        // A second named connection on another thread runs BEGIN IMMEDIATE and inserts a row. It
        // then holds the lock for 400 ms before it commits.
        std::thread other([&] {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
                db.setDatabaseName(AppPaths::databaseFile());
                if (db.open()) {
                    QSqlQuery q(db);
                    q.exec(QStringLiteral("BEGIN IMMEDIATE"));
                    q.exec(QStringLiteral("insert into tb_School(Name) values('other')"));
                    locked = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(400));
                    otherCommitted = q.exec(QStringLiteral("COMMIT"));
                }
            }
            // removeDatabase runs after the inner block, so db and q are destroyed first and Qt
            // does not warn about a connection still in use.
            QSqlDatabase::removeDatabase(QStringLiteral("other"));
        });
        // Spins until the other thread holds the lock, so the transaction below really contends
        // for it.
        while (!locked)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // a read first, then a write: it waits for the other writer instead of failing
        const ADOHelper::Result r = ADOHelper::transaction([] {
            QSqlQuery q;
            ADOHelper::select(q, QStringLiteral("select count(*) from tb_School"));
            // finish() ends the read statement before the write begins in the same transaction.
            q.finish();
            return ADOHelper::exec(QStringLiteral("insert into tb_School(Name) values('mine')"));
        });
        other.join();
        QVERIFY2(r, qPrintable(r.error));
        QVERIFY(otherCommitted);
        // "other" comes before "mine", which shows the other writer committed first and this write
        // came after it.
        QCOMPARE(textColumn(QStringLiteral("select Name from tb_School where Name in ('other', 'mine') order by ID")),
                 (QStringList{QStringLiteral("other"), QStringLiteral("mine")}));
    }

    void connectionStrings()
    {
        RecordingSink sink;
        TempDataDir data;
        // With no DecryptKey setting, the built-in 13-character key is used.
        const QString key = ADOHelper::DecryptKey();
        QCOMPARE(key, ADOHelper::BuiltInDecryptKey());
        QCOMPARE(key.size(), 13);
        // Only sybase_oledb has a Password. It is encoded with offset 0x5A, and its plain text
        // contains a semicolon.
        writeConfig("[MSSQL]\nDataSource=srv1\nDatabase=school\nUserID=sa\n"
                    "[sybase_oledb]\nDataSource=ase\nUserID=u1\nPassword=" + encode(QStringLiteral("pw;1"), key, 0x5A).toLatin1() + "\n"
                    "[sybase_odbc]\nDataSource=dsn1\nUserID=u2\n");
        // The lowercase type name finds the [MSSQL] section. The same name in capitals, tested
        // below, gives an empty string.
        QCOMPARE(ADOHelper::GetConnString(QStringLiteral("mssql")),
                 QStringLiteral("Provider= SQLOLEDB.1; PassWord = ;Persist Security Info = True; User ID = sa; "
                                "Initial Catalog = school; Data Source = srv1;"));
        // The decoded password is inserted as is, semicolon included, between Data Source and User
        // ID.
        QCOMPARE(ADOHelper::GetConnString(QStringLiteral("sybase_oledb")),
                 QStringLiteral("Provider=Sybase.ASEOLEDBProvider;Data Source=ase;Password=pw;1;User ID=u1;Connect Timeout=60;"));
        QCOMPARE(ADOHelper::GetConnString(QStringLiteral("sybase_odbc")),
                 QStringLiteral("prodiver={Sybase ASE ODBC Driver};dsn=dsn1;uid=u2;pwd="));
        QCOMPARE(ADOHelper::GetConnString(QStringLiteral("MSSQL")), QString());
        // The access connection points at the local Data.db file.
        QVERIFY(ADOHelper::GetConnString(QStringLiteral("access")).contains(QStringLiteral("Data.db")));
        QVERIFY(sink.messages.isEmpty());
        // The mssql string can be built, but TryConnect with it returns false here.
        QVERIFY(!ADOHelper::TryConnect(3, QStringLiteral("mssql")));

        // the key is a setting
        writeConfig("[Main]\nDecryptKey=AnotherKey123\n");
        // The setting replaces the built-in key. The rewrite also dropped the earlier sections.
        QCOMPARE(ADOHelper::DecryptKey(), QStringLiteral("AnotherKey123"));
    }

    void decryptString_data()
    {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("ok");
        const QString key = ADOHelper::BuiltInDecryptKey();
        // Starting at 0xF0, the first sum, 'a' (97) plus 240, is 337. That wraps to 82, so this
        // row exercises the >255 branch.
        QTest::newRow("round trip") << encode(QStringLiteral("Secret#2026"), key, 0x3C) << QStringLiteral("Secret#2026") << true;
        QTest::newRow("longer than the key") << encode(QStringLiteral("a-very-long-password-indeed"), key, 0xF0)
                                             << QStringLiteral("a-very-long-password-indeed") << true;
        // "4A" holds only the offset and no character, and it is rejected. A pair that is not hex
        // is rejected as well.
        QTest::newRow("two hex digits") << QStringLiteral("4A") << QString() << false;
        QTest::newRow("not hex") << QStringLiteral("4AZZ") << QString() << false;
    }

    void decryptString()
    {
        QFETCH(QString, encoded);
        QFETCH(QString, expected);
        QFETCH(bool, ok);
        RecordingSink sink;
        // good starts opposite to the expected value, so the check proves DecryptString really
        // sets it.
        bool good = !ok;
        QCOMPARE(ADOHelper::DecryptString(encoded, ADOHelper::BuiltInDecryptKey(), &good), expected);
        QCOMPARE(good, ok);
        // A failed decode reports exactly once, and a good one never reports.
        QCOMPARE(sink.messages.size(), ok ? 0 : 1);
        if (!ok)
            QVERIFY(sink.lastText().startsWith(QStringLiteral("函数名：DecryptString\r异常类名：")));
    }

    void comboBoxes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("shown");
        // After binding, the items are 现金, 微信, Cash. The match is case sensitive, so an unknown
        // text selects index 0 and empty text clears the selection.
        QTest::newRow("found") << QStringLiteral("微信") << 1 << QStringLiteral("微信");
        QTest::newRow("other case is not found") << QStringLiteral("cash") << 0 << QStringLiteral("现金");
        QTest::newRow("missing text selects first") << QStringLiteral("信用卡") << 0 << QStringLiteral("现金");
        QTest::newRow("empty leaves nothing") << QString() << -1 << QString();
    }

    void comboBoxes()
    {
        QFETCH(QString, text);
        QFETCH(int, index);
        QFETCH(QString, shown);
        RecordingSink sink;
        TempDataDir data;
        QComboBox combo;
        combo.setEditable(true);
        // Removes existing rows, so the combo holds exactly the three inserted below.
        ADOHelper::ExecSql(QStringLiteral("delete from tb_PayType"));
        for (const QString &name : {QStringLiteral("Cash"), QStringLiteral("微信"), QStringLiteral("现金")})
            ADOHelper::ExecInsert(QStringLiteral("insert into tb_PayType(Name) values(?)"), {name});
        // Ordered by ID descending, the last insert comes first and is selected.
        QCOMPARE(ADOHelper::BindComboBox1(&combo, QStringLiteral("select * from tb_PayType order by ID desc"), QStringLiteral("Name")), 3);
        QCOMPARE(combo.currentIndex(), 0);
        ADOHelper::SetComboBoxItemIndex(&combo, text);
        QCOMPARE(combo.currentIndex(), index);
        QCOMPARE(combo.currentText(), shown);

        // an empty result leaves the combo box empty
        QCOMPARE(ADOHelper::BindComboBox1(&combo, QStringLiteral("select * from tb_Remark"), QStringLiteral("Name")), 0);
        QCOMPARE(combo.count(), 0);
        QCOMPARE(combo.currentIndex(), -1);
        QVERIFY(sink.messages.isEmpty());
    }

    // Every text comes back from the database exactly as it went in, or the statement is
    // refused with the reason and nothing is written.
    void textsRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("storable");
        // U+FEFF is stored at any position, and so are NUL and non-BMP pairs. U+FFFE and lone
        // surrogates must be refused, because a lone surrogate has no UTF-8 form.
        QTest::newRow("leading U+FEFF") << QString(QChar(0xFEFF) + QStringLiteral("R0001")) << true;
        QTest::newRow("two leading U+FEFF") << QString(QChar(0xFEFF) + QChar(0xFEFF) + QStringLiteral("x")) << true;
        QTest::newRow("leading U+FFFE, no character") << QString(QChar(0xFFFE) + QStringLiteral("AB")) << false;
        QTest::newRow("U+FEFF inside") << QString(QStringLiteral("青") + QChar(0xFEFF) + QStringLiteral("禾")) << true;
        QTest::newRow("NUL inside") << QString(QStringLiteral("A") + QChar(0) + QStringLiteral("B")) << true;
        QTest::newRow("character beyond the BMP") << QStringLiteral("𠀀😀") << true;
        QTest::newRow("lone high surrogate") << QString(QStringLiteral("A") + QChar(0xD800) + QStringLiteral("B")) << false;
        QTest::newRow("lone low surrogate") << QString(QStringLiteral("A") + QChar(0xDC00) + QStringLiteral("B")) << false;
        QTest::newRow("high surrogate at the end") << QString(QStringLiteral("AB") + QChar(0xDBFF)) << false;
    }

    void textsRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(bool, storable);
        TempDataDir data;
        const QString insert = QStringLiteral("insert into tb_Remark(Name) values(?)");
        const ADOHelper::Result inserted = ADOHelper::exec(insert, {text});
        // exec and execPrepared must agree on every row: both store, or both refuse with the same
        // message.
        const ADOHelper::Result again = ADOHelper::execPrepared(insert, {text});
        QCOMPARE(inserted.ok, storable);
        QCOMPARE(again.ok, storable);
        // The lookup binds the same text, so a match needs the stored value to be identical.
        QStringList stored = textColumn(QStringLiteral("select Name from tb_Remark where Name = ?"), {text});
        if (!storable) {
            QCOMPARE(inserted.errorType, QStringLiteral("ValueError"));
            QVERIFY2(inserted.error.contains(QStringLiteral("无法保存")), qPrintable(inserted.error));
            QCOMPARE(again.error, inserted.error);
            // Nothing was written: no row starting with A and ending with B, or starting with AB,
            // exists.
            QCOMPARE(textColumn(QStringLiteral("select count(*) from tb_Remark where Name like 'A%B' or Name like 'AB%'")),
                     QStringList{QStringLiteral("0")});
            return;
        }
        // There are two copies, one per insert path, and each equals the input.
        QCOMPARE(stored, (QStringList{text, text}));
        // the same characters in the database, not only on the way back
        QCOMPARE(textColumn(QStringLiteral("select length(cast(Name as blob)) from tb_Remark where Name = ?"), {text}).constFirst(),
                 QString::number(text.toUtf8().size()));
    }
};

QINGHE_TEST_CLASS(TestADOHelper)
#include "tst_ADOHelper.moc"
