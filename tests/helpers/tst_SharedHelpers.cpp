/*
 * Checks the shared helpers through their visible results: message box records, lookup combo
 * contents, template file listings, the message line countdown and the initial state of the base
 * form. RecordingSink stands in for message boxes and feeds back scripted answers. TempDataDir
 * supplies a fresh database and template folder for each slot. Slots insert rows with ADOHelper,
 * call the helper, then read the widget. The countdown slot takes its cases from its _data twin.
 */
#include "helpers/ADOHelper.h"
#include "helpers/AppPaths.h"
#include "helpers/AutoHideMessage.h"
#include "helpers/MyHelper.h"
#include "helpers/MyHelperWidgets.h"
#include "helpers/SearchFileHelper.h"
#include "helpers/ufrmBaseForm.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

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

using namespace TestSupport;

class TestSharedHelpers : public QObject
{
    Q_OBJECT

private slots:
    void messageBoxes()
    {
        RecordingSink sink;
        MyHelper::ShowDoneMsg(QStringLiteral("导出成功！"));
        MyHelper::ShowTipMsg(QStringLiteral("尚未备份，目录不存在！"));
        // The scripted answers are taken one per ShowConfirmMsg call, first No and then Yes, so
        // the two calls return false and then true.
        sink.answers = {MessageSink::Answer::No, MessageSink::Answer::Yes};
        QVERIFY(!MyHelper::ShowConfirmMsg(QStringLiteral("删除？")));
        QVERIFY(MyHelper::ShowConfirmMsg(QStringLiteral("删除？")));
        // Done, tip and both confirms give four records. The second confirm repeats the first, so
        // only index 2 is checked.
        QCOMPARE(sink.messages.size(), 4);
        QCOMPARE(sink.messages[0].caption, QStringLiteral("完成"));
        QCOMPARE(sink.messages[0].icon, MessageSink::Icon::Information);
        QCOMPARE(sink.messages[1].caption, QStringLiteral("提示"));
        QCOMPARE(sink.messages[1].text, QStringLiteral("尚未备份，目录不存在！"));
        QCOMPARE(sink.messages[2].caption, QStringLiteral("确认"));
        QCOMPARE(sink.messages[2].icon, MessageSink::Icon::Question);
        QCOMPARE(sink.messages[2].buttons, MessageSink::Buttons::YesNo);
    }

    void lookupCombosShowTheNewestThirty()
    {
        RecordingSink sink;
        TempDataDir data;
        // Thirty-one names exceed the 30-item limit by one. The oldest is left out of the combo
        // but stays in GetNameList.
        for (int i = 1; i <= 31; ++i)
            ADOHelper::ExecInsert(QStringLiteral("insert into tb_Teacher(Name) values(?)"), {QStringLiteral("老师%1").arg(i)});
        QComboBox combo;
        MyHelper::BindNameCombo(QStringLiteral("tb_Teacher"), &combo);
        QCOMPARE(combo.count(), 30);
        // The newest row is listed first and selected.
        QCOMPARE(combo.currentText(), QStringLiteral("老师31"));
        QCOMPARE(combo.findText(QStringLiteral("老师1")), -1);
        QCOMPARE(MyHelper::GetNameList(QStringLiteral("tb_Teacher")).size(), 31);

        // an empty table leaves the combo box empty, nothing selected
        MyHelper::BindNameCombo(QStringLiteral("tb_Classroom"), &combo);
        QCOMPARE(combo.count(), 0);
        QCOMPARE(combo.currentIndex(), -1);
        // Binding an empty table is not an error and shows no message.
        QVERIFY(sink.messages.isEmpty());

        // students by name, newest first
        ADOHelper::ExecInsert(QStringLiteral("insert into tb_Student(StudentNO, StudentName) values(?, ?)"),
                              {QStringLiteral("S1"), QStringLiteral("张三")});
        ADOHelper::ExecInsert(QStringLiteral("insert into tb_Student(StudentNO, StudentName) values(?, ?)"),
                              {QStringLiteral("S2"), QStringLiteral("李四")});
        // The later insert, S2, comes first in the list.
        MyHelper::BindRecentCombo(QStringLiteral("tb_Student"), QStringLiteral("StudentName"), &combo);
        QCOMPARE(combo.itemText(0), QStringLiteral("李四"));
        QCOMPARE(combo.count(), 2);
    }

    void templateFilesAreListed()
    {
        TempDataDir data;
        const QDir dir(AppPaths::templateDir());
        // Old files are removed first, so only the files made here are listed.
        for (const QString &f : dir.entryList(QDir::Files))
            QFile::remove(dir.filePath(f));
        // Only names ending in lowercase .fr3 are listed. BIG.FR3, notes.txt and x.fr3.bak are
        // skipped, but a leading dot does not hide a file.
        for (const char *name : {"收据2.fr3", "收据10.fr3", "BIG.FR3", "notes.txt", "x.fr3.bak", ".hidden.fr3"}) {
            QFile f(dir.filePath(QString::fromUtf8(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // A directory named like a template must be left out of both listings.
        QVERIFY(dir.mkpath(QStringLiteral("folder.fr3")));

        QComboBox combo;
        SearchFileHelper::BindTemplateCombo(&combo);
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i);
        // The extension is dropped, and numbers sort by value, so 2 comes before 10.
        QCOMPARE(items, (QStringList{QStringLiteral(".hidden"), QStringLiteral("收据2"), QStringLiteral("收据10")}));
        QCOMPARE(combo.currentIndex(), 0);

        QTableWidget grid(5, 2);
        // With the filter off, every file is listed. The grid goes from its 5 starting rows to
        // exactly six, numbered from 1.
        SearchFileHelper::SearchFilesToGrid(AppPaths::templateDir(), &grid, false, QString());
        QCOMPARE(grid.rowCount(), 6);
        QCOMPARE(grid.item(0, 0)->text(), QStringLiteral("1"));
        QCOMPARE(grid.item(5, 0)->text(), QStringLiteral("6"));
        QStringList names;
        for (int r = 0; r < grid.rowCount(); ++r)
            names << grid.item(r, 1)->text();
        QVERIFY(names.contains(QStringLiteral("notes.txt")));
        QVERIFY(!names.contains(QStringLiteral("folder.fr3")));

        // an empty or missing folder gives an empty list
        SearchFileHelper::SearchFilesToCombo(dir.filePath(QStringLiteral("missing")), &combo, true, QStringLiteral(".fr3"));
        QCOMPARE(combo.count(), 0);
    }

    void messageLineFallsBackAfterFiveTicks_data()
    {
        QTest::addColumn<int>("startCounter");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<int>("ticksUntilResting");
        // With a restart, the message lasts the full five ticks. Without one, counting goes on
        // from 3, which leaves three ticks.
        QTest::newRow("message restarts the countdown") << 5 << true << 5;
        QTest::newRow("counter 0 stays idle until a message") << 0 << true << 5;
        QTest::newRow("message without restart, two ticks already gone") << 3 << false << 3;
    }

    void messageLineFallsBackAfterFiveTicks()
    {
        QFETCH(int, startCounter);
        QFETCH(bool, restart);
        QFETCH(int, ticksUntilResting);
        QLabel label(QStringLiteral("提示:"));
        // The label starts on the same resting text that forLabel restores.
        AutoHideMessage *message = AutoHideMessage::forLabel(&label, QStringLiteral("提示:"), startCounter);
        QCOMPARE(message->timer()->interval(), 1000);
        QVERIFY(message->timer()->isActive());
        message->showMessage(QStringLiteral("提示: 保存成功！"), restart);
        // Every tick but the last keeps the message. The last restores the resting text and resets
        // the counter to Countdown.
        for (int i = 1; i < ticksUntilResting; ++i) {
            message->tick();
            QCOMPARE(label.text(), QStringLiteral("提示: 保存成功！"));
        }
        message->tick();
        QCOMPARE(label.text(), QStringLiteral("提示:"));
        QCOMPARE(message->counter(), AutoHideMessage::Countdown);
    }

    void baseForm()
    {
        QWidget owner;
        owner.resize(800, 600);
        TfrmBaseForm form(&owner);
        QCOMPARE(form.windowTitle(), QStringLiteral("I'm Base Form"));
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示"));
        QVERIFY(form.btnAdd->isDefault());
        QVERIFY(!form.btnUpdate->isEnabled());
        QVERIFY(!form.btnDelete->isEnabled());
        QCOMPARE(form.gbList->title(), QStringLiteral("记录总数: 0"));
        QCOMPARE(form.sgList->columnCount(), 3);
        QCOMPARE(form.sgList->rowCount(), 2);
        QCOMPARE(form.sgList->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(form.lblName->buddy(), form.edtName);

        // The form must be exposed before the Escape check can show it hiding.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.ShowMsg(QStringLiteral("提示: 增加成功！"));
        // Five ticks use up the countdown started by ShowMsg.
        for (int i = 0; i < 5; ++i)
            form.tmrAutoHideMsg->tick();
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示"));

        // Escape in the name edit is expected to hide the form.
        QTest::keyClick(form.edtName, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
    }
};

QINGHE_TEST_CLASS(TestSharedHelpers)
#include "tst_SharedHelpers.moc"
