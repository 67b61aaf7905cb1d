#include "db/ADOHelper.h"
#include "db/SqlErrorText.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace TestSupport;

class TestSqlErrorText : public QObject
{
    Q_OBJECT

private slots:
    // Each error a user can act on gets its own explanation, found by the SQLite result code
    // (extended codes included) or, without a code, by the engine's text.
    void explainsWhatHappenedAndWhatToDo_data()
    {
        QTest::addColumn<QString>("engineText");
        QTest::addColumn<QString>("nativeCode");
        QTest::addColumn<QString>("says");    // part of the explanation
        QTest::addColumn<QString>("advice");  // what to do

        QTest::newRow("read-only by code") << u"attempt to write a readonly database Unable to fetch row"_s << u"8"_s
                                           << u"只读"_s << u"允许当前用户写入"_s;
        QTest::newRow("read-only, extended code")
            << u"attempt to write a readonly database"_s << u"1032"_s << u"只读"_s << u"允许当前用户写入"_s;
        QTest::newRow("read-only by text")
            << u"attempt to write a readonly database"_s << QString() << u"只读"_s << u"允许当前用户写入"_s;
        QTest::newRow("disk full") << u"database or disk is full"_s << u"13"_s << u"磁盘空间已满"_s << u"清理"_s;
        QTest::newRow("locked") << u"database is locked Unable to fetch row"_s << u"5"_s << u"其他程序占用"_s
                                << u"关闭同时打开 Data.db 的其他程序"_s;
        QTest::newRow("locked by text, generic code")
            << u"database is locked"_s << u"1"_s << u"其他程序占用"_s << u"稍后重新操作"_s;
        QTest::newRow("cannot open") << u"unable to open database file Error opening database"_s << u"14"_s
                                     << u"无法打开数据库文件"_s << u"读写权限"_s;
        QTest::newRow("disk I/O error") << u"disk I/O error"_s << u"266"_s << u"磁盘错误"_s << u"磁盘或U盘"_s;
        QTest::newRow("malformed") << u"database disk image is malformed"_s << u"11"_s << u"已损坏"_s << u"还原数据"_s;
    }

    void explainsWhatHappenedAndWhatToDo()
    {
        QFETCH(QString, engineText);
        QFETCH(QString, nativeCode);
        QFETCH(QString, says);
        QFETCH(QString, advice);
        const QString text = SqlErrorText::Explain(engineText, nativeCode);
        QVERIFY2(text.contains(says), qPrintable(text));
        QVERIFY2(text.contains(advice), qPrintable(text));
        // the engine's text follows the explanation
        QVERIFY2(text.endsWith(u"（"_s + engineText + u"）"_s), qPrintable(text));
        QVERIFY2(text.indexOf(says) < text.indexOf(engineText), qPrintable(text));
    }

    void otherErrorsKeepTheEngineText_data()
    {
        QTest::addColumn<QString>("engineText");
        QTest::addColumn<QString>("nativeCode");
        QTest::newRow("no such table") << u"no such table: tb_Nothing Unable to execute statement"_s << u"1"_s;
        QTest::newRow("constraint") << u"UNIQUE constraint failed: tb_ReceiptMain.ReceiptNO"_s << u"2067"_s;
        QTest::newRow("no code") << u"Driver not loaded"_s << QString();
    }

    void otherErrorsKeepTheEngineText()
    {
        QFETCH(QString, engineText);
        QFETCH(QString, nativeCode);
        QCOMPARE(SqlErrorText::Explain(engineText, nativeCode), engineText);
    }

    // A write the engine refuses because the database may only be read reaches the user's
    // report in Chinese, the engine's text after it. (The connection is made read-only with
    // query_only: file permissions do not stop a root user.)
    void refusedWriteIsReportedInChinese()
    {
        RecordingSink sink;
        TempDataDir data;
        QVERIFY(ADOHelper::exec(u"PRAGMA query_only = 1"_s));
        QVERIFY(!ADOHelper::ExecInsert(u"insert into tb_School(Name) values(?)"_s, {u"实验小学"_s}));
        QCOMPARE(sink.messages.size(), 1);
        const QString text = sink.messages.first().text;
        QVERIFY2(text.startsWith(u"函数名：ExecSql\r"_s), qPrintable(text));
        QVERIFY2(text.contains(u"\r异常信息：数据库文件是只读的"_s), qPrintable(text));
        QVERIFY2(text.contains(u"attempt to write a readonly database"_s), qPrintable(text));

        const ADOHelper::Result r = ADOHelper::exec(u"delete from tb_School"_s);
        QVERIFY(!r);
        QVERIFY2(r.error.startsWith(SqlErrorText::Explanation(SqlErrorText::Kind::ReadOnly)), qPrintable(r.error));
        QVERIFY(ADOHelper::exec(u"PRAGMA query_only = 0"_s));
    }
};

QINGHE_TEST_CLASS(TestSqlErrorText)
#include "tst_SqlErrorText.moc"
