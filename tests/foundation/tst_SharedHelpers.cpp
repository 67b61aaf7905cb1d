/*
 * Qt Test cases that fix the visible behavior of the shared UI helpers: message boxes, name lookup
 * combo boxes, template file listings, the self-clearing message line and the base form. Each slot
 * builds its own fixtures. A RecordingSink captures and answers message boxes, and a TempDataDir
 * gives a scratch database and template folder, so no slot depends on state left by another. Rows
 * go in through ADOHelper, pass through the helper under test, and the test then reads the widget
 * back. The message line slot is data driven, and its _data twin supplies one row per counter
 * case.
 */
#include "db/ADOHelper.h"
#include "settings/AppPaths.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"
#include "text/MyHelper.h"
#include "widgets/AutoHideMessage.h"
#include "widgets/MyHelperWidgets.h"
#include "widgets/SearchFileHelper.h"
#include "widgets/ufrmBaseForm.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

using namespace TestSupport;

class TestSharedHelpers : public QObject
{
    Q_OBJECT

private slots:
    void messageBoxes()
    {
        RecordingSink sink;
        MyHelper::ShowDoneMsg(u"导出成功！"_s);
        MyHelper::ShowTipMsg(u"尚未备份，目录不存在！"_s);
        // Answers are used in order, one per confirm call, so the first ShowConfirmMsg gets No and
        // returns false and the second gets Yes and returns true.
        sink.answers = {MessageSink::Answer::No, MessageSink::Answer::Yes};
        QVERIFY(!MyHelper::ShowConfirmMsg(u"删除？"_s));
        QVERIFY(MyHelper::ShowConfirmMsg(u"删除？"_s));
        // Four records in all: done, tip and two confirms. The second confirm matches the first,
        // so only index 2 is checked in detail.
        QCOMPARE(sink.messages.size(), 4);
        QCOMPARE(sink.messages[0].caption, u"完成"_s);
        QCOMPARE(sink.messages[0].icon, MessageSink::Icon::Information);
        QCOMPARE(sink.messages[1].caption, u"提示"_s);
        QCOMPARE(sink.messages[1].text, u"尚未备份，目录不存在！"_s);
        QCOMPARE(sink.messages[2].caption, u"确认"_s);
        QCOMPARE(sink.messages[2].icon, MessageSink::Icon::Question);
        QCOMPARE(sink.messages[2].buttons, MessageSink::Buttons::YesNo);
    }

    void lookupCombosShowTheNewestThirty()
    {
        RecordingSink sink;
        TempDataDir data;
        // Inserting 31 rows pushes one past the 30-item limit. The oldest, 老师1, is the one left
        // out, while GetNameList still returns all 31.
        for (int i = 1; i <= 31; ++i)
            ADOHelper::ExecInsert(u"insert into tb_Teacher(Name) values(?)"_s, {u"老师%1"_s.arg(i)});
        QComboBox combo;
        MyHelper::BindNameCombo(u"tb_Teacher"_s, &combo);
        QCOMPARE(combo.count(), 30);
        // The newest row comes first and is selected, so the current text is the last name
        // inserted.
        QCOMPARE(combo.currentText(), u"老师31"_s);
        QCOMPARE(combo.findText(u"老师1"_s), -1);
        QCOMPARE(MyHelper::GetNameList(u"tb_Teacher"_s).size(), 31);

        // an empty table leaves the combo box empty, nothing selected
        MyHelper::BindNameCombo(u"tb_Classroom"_s, &combo);
        QCOMPARE(combo.count(), 0);
        QCOMPARE(combo.currentIndex(), -1);
        // An empty table is not an error, so no message is recorded.
        QVERIFY(sink.messages.isEmpty());

        // students by name, newest first
        ADOHelper::ExecInsert(u"insert into tb_Student(StudentNO, StudentName) values(?, ?)"_s, {u"S1"_s, u"张三"_s});
        ADOHelper::ExecInsert(u"insert into tb_Student(StudentNO, StudentName) values(?, ?)"_s, {u"S2"_s, u"李四"_s});
        // S2 was inserted after S1, so 李四 comes before 张三.
        MyHelper::BindRecentCombo(u"tb_Student"_s, u"StudentName"_s, &combo);
        QCOMPARE(combo.itemText(0), u"李四"_s);
        QCOMPARE(combo.count(), 2);
    }

    void templateFilesAreListed()
    {
        TempDataDir data;
        const QDir dir(AppPaths::templateDir());
        // Removes files left in the template folder, so the listing holds only what this slot
        // creates.
        for (const QString &f : dir.entryList(QDir::Files))
            QFile::remove(dir.filePath(f));
        // The mixed names test the filter. Only a lowercase .fr3 ending is listed, so BIG.FR3,
        // notes.txt and x.fr3.bak are left out, while a dot-leading name still counts.
        for (const char *name : {"收据2.fr3", "收据10.fr3", "BIG.FR3", "notes.txt", "x.fr3.bak", ".hidden.fr3"}) {
            QFile f(dir.filePath(QString::fromUtf8(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // A folder named like a template must appear in neither listing.
        QVERIFY(dir.mkpath(u"folder.fr3"_s));

        QComboBox combo;
        SearchFileHelper::BindTemplateCombo(&combo);
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i);
        // Extensions are stripped, and 收据2 sorts before 收据10. A plain character compare would put
        // 10 first, so the order is number-aware.
        QCOMPARE(items, (QStringList{u".hidden"_s, u"收据2"_s, u"收据10"_s}));
        QCOMPARE(combo.currentIndex(), 0);

        // The grid starts with 5 rows. The unfiltered search resizes it to the six files instead
        // of appending, and it numbers column 0 from 1.
        QTableWidget grid(5, 2);
        SearchFileHelper::SearchFilesToGrid(AppPaths::templateDir(), &grid, false, QString());
        QCOMPARE(grid.rowCount(), 6);
        QCOMPARE(grid.item(0, 0)->text(), u"1"_s);
        QCOMPARE(grid.item(5, 0)->text(), u"6"_s);
        QStringList names;
        for (int r = 0; r < grid.rowCount(); ++r)
            names << grid.item(r, 1)->text();
        QVERIFY(names.contains(u"notes.txt"_s));
        QVERIFY(!names.contains(u"folder.fr3"_s));

        // an empty or missing folder gives an empty list
        SearchFileHelper::SearchFilesToCombo(dir.filePath(u"missing"_s), &combo, true, u".fr3"_s);
        QCOMPARE(combo.count(), 0);
    }

    void messageLineFallsBackAfterFiveTicks_data()
    {
        QTest::addColumn<int>("startCounter");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<int>("ticksUntilResting");
        // Each row gives how long the message stays. A restart resets the count to Countdown (five
        // ticks). Without a restart the count goes on from startCounter, so 3 leaves three ticks.
        QTest::newRow("message restarts the countdown") << 5 << true << 5;
        QTest::newRow("counter 0 stays idle until a message") << 0 << true << 5;
        QTest::newRow("message without restart, two ticks already gone") << 3 << false << 3;
    }

    void messageLineFallsBackAfterFiveTicks()
    {
        QFETCH(int, startCounter);
        QFETCH(bool, restart);
        QFETCH(int, ticksUntilResting);
        QLabel label(u"提示:"_s);
        // The label starts on the resting text, which is the same text forLabel is told to
        // restore.
        AutoHideMessage *message = AutoHideMessage::forLabel(&label, u"提示:"_s, startCounter);
        QCOMPARE(message->timer()->interval(), 1000);
        QVERIFY(message->timer()->isActive());
        message->showMessage(u"提示: 保存成功！"_s, restart);
        // Every tick but the last keeps the message. The last one restores the resting text and
        // leaves the counter at Countdown.
        for (int i = 1; i < ticksUntilResting; ++i) {
            message->tick();
            QCOMPARE(label.text(), u"提示: 保存成功！"_s);
        }
        message->tick();
        QCOMPARE(label.text(), u"提示:"_s);
        QCOMPARE(message->counter(), AutoHideMessage::Countdown);
    }

    void baseForm()
    {
        QWidget owner;
        owner.resize(800, 600);
        TfrmBaseForm form(&owner);
        QCOMPARE(form.windowTitle(), u"I'm Base Form"_s);
        QCOMPARE(form.lblMsg->text(), u"提示"_s);
        QVERIFY(form.btnAdd->isDefault());
        QVERIFY(!form.btnUpdate->isEnabled());
        QVERIFY(!form.btnDelete->isEnabled());
        QCOMPARE(form.gbList->title(), u"记录总数: 0"_s);
        QCOMPARE(form.sgList->columnCount(), 3);
        QCOMPARE(form.sgList->rowCount(), 2);
        QCOMPARE(form.sgList->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(form.lblName->buddy(), form.edtName);

        // The form must be shown and exposed, so the later Escape check can see it hide.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.ShowMsg(u"提示: 增加成功！"_s);
        // Five ticks is the full countdown after ShowMsg, which ends on the resting text.
        for (int i = 0; i < 5; ++i)
            form.tmrAutoHideMsg->tick();
        QCOMPARE(form.lblMsg->text(), u"提示"_s);

        // Escape pressed in the name edit is expected to close the form.
        QTest::keyClick(form.edtName, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
    }
};

QINGHE_TEST_CLASS(TestSharedHelpers)
#include "tst_SharedHelpers.moc"
