/*
 * Exercises the database helper against a fresh data directory in each test. It covers bound-value
 * statements and existence checks, the single report each failure sends to a recording message
 * sink, all-or-nothing transactions, connection strings built from the configuration file,
 * password decoding and combo-box filling. Most tests create a RecordingSink, so an assertion on
 * sink.messages counts exactly what the helper reported during that test. encode produces Password
 * values for DecryptString to read back, and writeConfig replaces the configuration file before a
 * connection string or key is read. Rows that depend on onServer() let the same cases run against
 * SQLite and a server database.
 */
#include "db/ADOHelper.h"
#include "settings/AppPaths.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"
#include "widgets/ADOHelperCombo.h"

#include <QComboBox>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

using namespace TestSupport;

namespace {

// The inverse of DecryptString, as the tool that writes the encoded Password values works.
QString encode(const QString &plain, const QString &key, int firstOffset)
{
    // The first two hex digits carry the starting offset in upper case. For byte-sized values an
    // encoding is 2 + 2 × plain.size() digits, so "pw;1" with offset 0x5A gives ten digits
    // starting "5A".
    QString out = u"%1"_s.arg(firstOffset, 2, 16, QLatin1Char('0')).toUpper();
    int offset = firstOffset;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        // A sum above 255 wraps by subtracting 255. For example, 'z' (122) with offset 0xF0 (240)
        // gives 362, which is stored as 107.
        int c = plain.at(i).unicode() + offset;
        if (c > 255)
            c -= 255;
        // The key is reused from its start once the text is longer than the key, so a 27-character
        // password cycles a 13-character key about twice.
        const int v = c ^ key.at(i % key.size()).unicode();
        out += u"%1"_s.arg(v, 2, 16, QLatin1Char('0')).toUpper();
        // Each later character is shifted by the previous encoded byte, not by firstOffset, so a
        // decoder has to walk the bytes in order.
        offset = v;
    }
    return out;
}

// Truncates the file, so each call leaves only the given sections and drops keys that an earlier
// call wrote. A failed open makes QVERIFY return from this helper only, not from the calling test.
void writeConfig(const QByteArray &text)
{
    QFile f(AppPaths::configFile());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

}  // namespace

// Qt Test runs each private slot as a case; a slot ending in _data supplies the rows that the slot
// of the same name reads with QFETCH.
class TestADOHelper : public QObject
{
    Q_OBJECT

private slots:
    // The rows cover an apostrophe, an ampersand, non-Latin text, a LIKE wildcard, text already
    // quoted by the caller and an injection string. Only a found value may return true, so "%" and
    // the injection text must be matched literally.
    void existsByValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<bool>("expected");
        QTest::newRow("same case") << u"O'Brien & Co"_s << false << true;
        QTest::newRow("capitals found by small letters") << u"o'brien & co"_s << true << true;
        QTest::newRow("Chinese") << u"实验小学"_s << true << true;
        QTest::newRow("percent is plain text") << u"%"_s << true << false;
        QTest::newRow("quoted by the caller is a different value") << u"'O''Brien & Co'"_s << false << false;
        QTest::newRow("injection attempt") << u"x' or '1'='1"_s << true << false;
    }

    void existsByValue()
    {
        QFETCH(QString, value);
        QFETCH(bool, caseInsensitive);
        QFETCH(bool, expected);
        RecordingSink sink;
        TempDataDir data;
        // Values are bound through "?" placeholders, so the apostrophe and ampersand are stored
        // without any quoting by the caller.
        QVERIFY(ADOHelper::ExecInsert(u"insert into tb_School(Name) values(?)"_s, {u"O'BRIEN & CO"_s}));
        QVERIFY(ADOHelper::ExecInsert(u"insert into tb_School(Name) values(?)"_s, {u"实验小学"_s}));
        QCOMPARE(ADOHelper::Exists(u"tb_School"_s, u"Name"_s, value, caseInsensitive), expected);
        // No row, not even the injection string, may cause an error report.
        QVERIFY(sink.messages.isEmpty());
    }

    void statementsReportResultsAndErrors()
    {
        RecordingSink sink;
        TempDataDir data;
        QVERIFY(ADOHelper::ExecInsert(u"insert into tb_Grade(Name) values(?)"_s, {u"一班"_s}));
        // This form of Exists takes a whole select and bound values, and is true when the query
        // returns a row.
        QVERIFY(ADOHelper::Exists(u"select * from tb_Grade where Name = ?"_s, {u"一班"_s}));
        // a statement that matches nothing is false, without a report
        QVERIFY(!ADOHelper::ExecUpdate(u"update tb_Grade set Name = ? where ID = ?"_s, {u"x"_s, 999}));
        QVERIFY(!ADOHelper::ExecDelete(u"delete from tb_Grade where ID = ?"_s, {999}));
        QVERIFY(sink.messages.isEmpty());
        // The failed update and delete changed nothing, so the single inserted name is still the
        // only one.
        QCOMPARE(ADOHelper::GetStringList(u"select Name from tb_Grade"_s), QStringList{u"一班"_s});

        // an error is one report of the fixed form, and a neutral result
        QVERIFY(!ADOHelper::ExecSql(u"insert into tb_Nothing(Name) values(?)"_s, {1}));
        // One failing statement produces exactly one report.
        QCOMPARE(sink.messages.size(), 1);
        const MessageSink::Message m = sink.messages.first();
        QCOMPARE(m.caption, u"青禾培训收据助手"_s);
        QCOMPARE(m.icon, MessageSink::Icon::None);
        // The report is labelled lines separated by "\r": the function name, the error class name,
        // and then the driver's message, which must name the missing table.
        QVERIFY2(m.text.startsWith(u"函数名：ExecSql\r异常类名：StatementError\r异常信息："_s), qPrintable(m.text));
        QVERIFY(m.text.contains(u"tb_Nothing"_s));

        // The sink is cleared between checks so that lastText belongs to the call just made.
        sink.clear();
        QVERIFY(!ADOHelper::Exists(u"select * from tb_Nothing"_s));
        QVERIFY(sink.lastText().startsWith(u"函数名：Exists\r"_s));
        sink.clear();
        QSqlQuery q;
        // GetQuery reports the error and leaves the query inactive, so a caller has to check
        // isActive before reading rows.
        ADOHelper::GetQuery(q, u"select nonsense from"_s);
        QVERIFY(!q.isActive());
        QVERIFY(sink.lastText().startsWith(u"函数名：GetQuery\r"_s));
    }

    void unreachableDatabaseIsSilent()
    {
        RecordingSink sink;
        // TempDataDir(false) leaves no database behind, and the final file check shows that none
        // of the calls below creates one.
        TempDataDir data(false);
        QVERIFY(!ADOHelper::TryConnect(3, ADOHelper::access()));
        QVERIFY(!ADOHelper::ExecSql(u"delete from tb_User"_s));
        QVERIFY(!ADOHelper::Exists(u"select * from tb_User"_s));
        QSqlQuery q;
        ADOHelper::GetQuery(q, u"select * from tb_User"_s);
        QVERIFY(!q.isActive());
        QVERIFY(ADOHelper::GetStringList(u"select * from tb_User"_s).isEmpty());
        // Each plain statement helper returns a neutral result and reports nothing when it cannot
        // connect.
        QVERIFY(sink.messages.isEmpty());
        QVERIFY(!QFile::exists(AppPaths::databaseFile()));
        // the combo filling reports it, once
        QComboBox combo;
        // BindComboBox1 returns the number of items added, which is 0 here, and reports the
        // ConnectionError once.
        QCOMPARE(ADOHelper::BindComboBox1(&combo, u"select Name from tb_School"_s, u"Name"_s), 0);
        QCOMPARE(sink.messages.size(), 1);
        QVERIFY(sink.lastText().startsWith(u"函数名：BindComboBox1\r异常类名：ConnectionError\r"_s));
    }

    void transactionIsAllOrNothing()
    {
        TempDataDir data;
        const auto insert = [](const QString &name) {
            return ADOHelper::exec(u"insert into tb_Teacher(Name) values(?)"_s, {name});
        };
        // The second insert targets a missing table, so the whole transaction is rolled back and
        // the first teacher must not be stored.
        ADOHelper::Result r = ADOHelper::transaction([&] {
            ADOHelper::Result first = insert(u"王老师"_s);
            if (!first)
                return first;
            return ADOHelper::exec(u"insert into tb_Nowhere(Name) values(?)"_s, {1});
        });
        QVERIFY(!r);
        QVERIFY(!r.error.isEmpty());
        QVERIFY(ADOHelper::GetStringList(u"select Name from tb_Teacher"_s).isEmpty());

        // Both inserts succeed, so both rows commit and come back in insertion order by ID.
        r = ADOHelper::transaction([&] {
            ADOHelper::Result first = insert(u"王老师"_s);
            return first ? insert(u"李老师"_s) : first;
        });
        QVERIFY(r);
        QCOMPARE(ADOHelper::GetStringList(u"select Name from tb_Teacher order by ID"_s),
                 (QStringList{u"王老师"_s, u"李老师"_s}));
    }

    void transactionWaitsForAnotherWriter()
    {
        if (onServer())
            QSKIP("a second SQLite writer; the server's writers are tested by the concurrent saves");
        TempDataDir data;
        QVERIFY(ADOHelper::database().isOpen());
        // another program holds the write lock for a moment, then commits
        std::atomic<bool> locked = false;
        std::atomic<bool> otherCommitted = false;
        // The second writer uses its own named connection because a QSqlDatabase connection may
        // only be used from the thread that created it.
        std::thread other([&] {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s);
                db.setDatabaseName(AppPaths::databaseFile());
                if (db.open()) {
                    QSqlQuery q(db);
                    // BEGIN IMMEDIATE takes the SQLite write lock at once and keeps it until the
                    // COMMIT 400 ms later.
                    q.exec(u"BEGIN IMMEDIATE"_s);
                    q.exec(u"insert into tb_School(Name) values('other')"_s);
                    locked = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(400));
                    otherCommitted = q.exec(u"COMMIT"_s);
                }
            }
            QSqlDatabase::removeDatabase(u"other"_s);
        });
        // Spins until the lock is held, so the transaction below starts while the other writer is
        // still active.
        while (!locked)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // a read first, then a write: it waits for the other writer instead of failing
        const ADOHelper::Result r = ADOHelper::transaction([] {
            QSqlQuery q;
            ADOHelper::select(q, u"select count(*) from tb_School"_s);
            // finish releases the read statement before the write runs.
            q.finish();
            return ADOHelper::exec(u"insert into tb_School(Name) values('mine')"_s);
        });
        other.join();
        QVERIFY2(r, qPrintable(r.error));
        QVERIFY(otherCommitted);
        // "other" committed first, so it has the lower ID and is listed before "mine".
        QCOMPARE(textColumn(u"select Name from tb_School where Name in ('other', 'mine') order by ID"_s),
                 (QStringList{u"other"_s, u"mine"_s}));
    }

    void connectionStrings()
    {
        RecordingSink sink;
        TempDataDir data;
        // With no DecryptKey setting in the configuration, the built-in 13-character key is used.
        const QString key = ADOHelper::DecryptKey();
        QCOMPARE(key, ADOHelper::BuiltInDecryptKey());
        QCOMPARE(key.size(), 13);
        // Only [sybase_oledb] has an encoded Password. Its plain text "pw;1" contains a semicolon,
        // which appears unchanged in the connection string.
        writeConfig("[MSSQL]\nDataSource=srv1\nDatabase=school\nUserID=sa\n"
                    "[sybase_oledb]\nDataSource=ase\nUserID=u1\nPassword="
                    + encode(u"pw;1"_s, key, 0x5A).toLatin1()
                    + "\n"
                      "[sybase_odbc]\nDataSource=dsn1\nUserID=u2\n");
        // Only the lower-case type name is recognised: "MSSQL" gives an empty string even though
        // the section is written [MSSQL]. With no Password key, "PassWord = ;" stays empty.
        QCOMPARE(ADOHelper::GetConnString(u"mssql"_s),
                 u"Provider= SQLOLEDB.1; PassWord = ;Persist Security Info = True; User ID = sa; "
                 "Initial Catalog = school; Data Source = srv1;"_s);
        QCOMPARE(ADOHelper::GetConnString(u"sybase_oledb"_s),
                 u"Provider=Sybase.ASEOLEDBProvider;Data Source=ase;Password=pw;1;User ID=u1;Connect Timeout=60;"_s);
        QCOMPARE(ADOHelper::GetConnString(u"sybase_odbc"_s),
                 u"prodiver={Sybase ASE ODBC Driver};dsn=dsn1;uid=u2;pwd="_s);
        QCOMPARE(ADOHelper::GetConnString(u"MSSQL"_s), QString());
        // The access string points at the local Data.db database.
        QVERIFY(ADOHelper::GetConnString(u"access"_s).contains(u"Data.db"_s));
        QVERIFY(sink.messages.isEmpty());
        QVERIFY(!ADOHelper::TryConnect(3, u"mssql"_s));

        // the key is a setting
        writeConfig("[Main]\nDecryptKey=AnotherKey123\n");
        // A DecryptKey under [Main] replaces the built-in key. writeConfig truncated the file, so
        // the earlier sections are gone.
        QCOMPARE(ADOHelper::DecryptKey(), u"AnotherKey123"_s);
    }

    void decryptString_data()
    {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("ok");
        // Round trips use two different first offsets, and the second text is longer than the key
        // so the key repeats. "4A" holds only an offset with no payload and "4AZZ" is not hex;
        // both must fail with an empty result.
        const QString key = ADOHelper::BuiltInDecryptKey();
        QTest::newRow("round trip") << encode(u"Secret#2026"_s, key, 0x3C) << u"Secret#2026"_s << true;
        QTest::newRow("longer than the key")
            << encode(u"a-very-long-password-indeed"_s, key, 0xF0) << u"a-very-long-password-indeed"_s << true;
        QTest::newRow("two hex digits") << u"4A"_s << QString() << false;
        QTest::newRow("not hex") << u"4AZZ"_s << QString() << false;
    }

    void decryptString()
    {
        QFETCH(QString, encoded);
        QFETCH(QString, expected);
        QFETCH(bool, ok);
        RecordingSink sink;
        // good starts as the opposite of the expected flag, which proves that DecryptString writes
        // the flag on both success and failure.
        bool good = !ok;
        QCOMPARE(ADOHelper::DecryptString(encoded, ADOHelper::BuiltInDecryptKey(), &good), expected);
        QCOMPARE(good, ok);
        // A failure reports once through the sink; a success reports nothing.
        QCOMPARE(sink.messages.size(), ok ? 0 : 1);
        if (!ok)
            QVERIFY(sink.lastText().startsWith(u"函数名：DecryptString\r异常类名："_s));
    }

    void comboBoxes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("shown");
        // Matching is by exact text, so "cash" does not find "Cash". Text that is not found
        // selects index 0, and empty text clears the selection to -1.
        QTest::newRow("found") << u"微信"_s << 1 << u"微信"_s;
        QTest::newRow("other case is not found") << u"cash"_s << 0 << u"现金"_s;
        QTest::newRow("missing text selects first") << u"信用卡"_s << 0 << u"现金"_s;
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
        // Removes any existing pay types so that the combo box holds exactly the three names
        // inserted below.
        ADOHelper::ExecSql(u"delete from tb_PayType"_s);
        for (const QString &name : {u"Cash"_s, u"微信"_s, u"现金"_s})
            ADOHelper::ExecInsert(u"insert into tb_PayType(Name) values(?)"_s, {name});
        // Ordered by ID descending, the items are 现金, 微信, Cash, so index 0 is the last name
        // inserted and 微信 is index 1.
        QCOMPARE(ADOHelper::BindComboBox1(&combo, u"select * from tb_PayType order by ID desc"_s, u"Name"_s), 3);
        QCOMPARE(combo.currentIndex(), 0);
        ADOHelper::SetComboBoxItemIndex(&combo, text);
        QCOMPARE(combo.currentIndex(), index);
        QCOMPARE(combo.currentText(), shown);

        // an empty result leaves the combo box empty
        QCOMPARE(ADOHelper::BindComboBox1(&combo, u"select * from tb_Remark"_s, u"Name"_s), 0);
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
        // the server's driver drops a leading U+FEFF when it reads a text
        QTest::newRow("leading U+FEFF") << QString(QChar(0xFEFF) + u"R0001"_s) << !onServer();
        QTest::newRow("two leading U+FEFF") << QString(QChar(0xFEFF) + QChar(0xFEFF) + u"x"_s) << !onServer();
        QTest::newRow("leading U+FFFE, no character") << QString(QChar(0xFFFE) + u"AB"_s) << false;
        QTest::newRow("U+FEFF inside") << QString(u"青"_s + QChar(0xFEFF) + u"禾"_s) << true;
        // the server keeps no NUL in a text
        QTest::newRow("NUL inside") << QString(u"A"_s + QChar(0) + u"B"_s) << !onServer();
        QTest::newRow("character beyond the BMP") << u"𠀀😀"_s << true;
        QTest::newRow("lone high surrogate") << QString(u"A"_s + QChar(0xD800) + u"B"_s) << false;
        QTest::newRow("lone low surrogate") << QString(u"A"_s + QChar(0xDC00) + u"B"_s) << false;
        QTest::newRow("high surrogate at the end") << QString(u"AB"_s + QChar(0xDBFF)) << false;
    }

    void textsRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(bool, storable);
        TempDataDir data;
        const QString insert = u"insert into tb_Remark(Name) values(?)"_s;
        // The same text goes in through exec and through execPrepared, and the two must agree on
        // success and on the error text.
        const ADOHelper::Result inserted = ADOHelper::exec(insert, {text});
        const ADOHelper::Result again = ADOHelper::execPrepared(insert, {text});
        QCOMPARE(inserted.ok, storable);
        QCOMPARE(again.ok, storable);
        // The query binds the text, so a stored value comes back twice, once for each insert.
        QStringList stored = textColumn(u"select Name from tb_Remark where Name = ?"_s, {text});
        if (!storable) {
            QCOMPARE(inserted.errorType, u"ValueError"_s);
            QVERIFY2(inserted.error.contains(u"无法保存"_s), qPrintable(inserted.error));
            QCOMPARE(again.error, inserted.error);
            // The LIKE patterns would catch a partial write of the surrounding letters, such as
            // "AB" after a dropped surrogate, so a count of 0 shows that nothing was written.
            QCOMPARE(textColumn(u"select count(*) from tb_Remark where Name like 'A%B' or Name like 'AB%'"_s),
                     QStringList{u"0"_s});
            return;
        }
        QCOMPARE(stored, (QStringList{text, text}));
        // the same characters in the database, not only on the way back
        const QString bytes = onServer() ? u"octet_length(Name)"_s : u"length(cast(Name as blob))"_s;
        QCOMPARE(textColumn(u"select "_s + bytes + u" from tb_Remark where Name = ?"_s, {text}),
                 (QStringList{QString::number(text.toUtf8().size()), QString::number(text.toUtf8().size())}));
    }
};

QINGHE_TEST_CLASS(TestADOHelper)
#include "tst_ADOHelper.moc"
