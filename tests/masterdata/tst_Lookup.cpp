/*
 * Tests of the lookup-list windows made by CreateLookupWindow for each LookupKind. One data-driven
 * pass adds, selects, updates and deletes a name in every window. It checks the messages, the
 * record count, the button states and the lookupChanged signal. Further tests check that typed
 * names are stored trimmed and verbatim, and that text with half a character is refused by lookup,
 * course and student stores alike with the sentence from TextCheck::UnstorableReason.
 */
#include "MasterDataTestSupport.h"

#include "db/TextCheck.h"
#include "masterdata/LookupHelper.h"
#include "masterdata/ProductHelper.h"
#include "masterdata/StudentHelper.h"
#include "masterdata/ufrmLookup.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace LookupHelper;
using namespace MasterDataTest;
using namespace TestSupport;

// Q_DECLARE_METATYPE lets LookupKind serve as a QTest data column and be read back by QFETCH.
Q_DECLARE_METATYPE(LookupHelper::LookupKind)

namespace {
// Ordering by ID lists names in insertion order, so a new name always comes last.
QVariantList names(const QString &table)
{
    return column(u"select Name from "_s + table + u" order by ID"_s);
}
}  // namespace

class TestLookupLists : public QObject
{
    Q_OBJECT

private slots:
    // One pass over every list window: add (Enter presses 增加), select, update, delete, and
    // which windows disable 修改/删除 after a change and which tell the main window.
    void eachMemberEditsItsTable_data()
    {
        QTest::addColumn<LookupKind>("kind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("disablesAfterChange");
        QTest::addColumn<bool>("notifiesMainWindow");
        using K = LookupKind;
        // Each row tag is the class name the window must have, which the test compares at the
        // start.
        QTest::newRow("TfrmSchool") << K::School << u"tb_School"_s << u"学校信息"_s << true << false;
        QTest::newRow("TfrmGrade") << K::Grade << u"tb_Grade"_s << u"班级信息"_s << true << false;
        QTest::newRow("TfrmMajor") << K::Major << u"tb_Major"_s << u"上课内容"_s << true << false;
        QTest::newRow("TfrmTeacher") << K::Teacher << u"tb_Teacher"_s << u"上课老师"_s << false << false;
        QTest::newRow("TfrmClasstime") << K::Classtime << u"tb_Classtime"_s << u"上课时间"_s << false << true;
        QTest::newRow("TfrmClassroom") << K::Classroom << u"tb_Classroom"_s << u"上课地点"_s << true << false;
        QTest::newRow("TfrmProductUnit") << K::ProductUnit << u"tb_ProductUnit"_s << u"课程单位"_s << true << false;
        QTest::newRow("TfrmPayType") << K::PayType << u"tb_PayType"_s << u"付款方式"_s << false << true;
        QTest::newRow("TfrmAccountant") << K::Accountant << u"tb_Accountant"_s << u"会计老师"_s << false << true;
        QTest::newRow("TfrmReCheck") << K::ReCheck << u"tb_ReCheck"_s << u"复核老师"_s << true << true;
        QTest::newRow("TfrmCashier") << K::Cashier << u"tb_Cashier"_s << u"出纳老师"_s << true << true;
        QTest::newRow("TfrmRemark") << K::Remark << u"tb_Remark"_s << u"备注"_s << true << false;
    }

    void eachMemberEditsItsTable()
    {
        QFETCH(LookupKind, kind);
        QFETCH(QString, table);
        QFETCH(QString, caption);
        QFETCH(bool, disablesAfterChange);
        QFETCH(bool, notifiesMainWindow);
        RecordingSink sink;
        TempDataDir data;
        QWidget owner;
        // owner is the window's parent, so w is destroyed with it at the end of the test.
        TfrmLookup *w = CreateLookupWindow(kind, &owner);
        QCOMPARE(w->metaObject()->className(), QTest::currentDataTag());
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(w->sgList->horizontalHeaderItem(2)->text(), caption);
        // The spy keeps the arguments of each lookupChanged emission for the checks at the end.
        QSignalSpy notified(w, &TfrmLookup::lookupChanged);
        const QVariantList shipped = names(table);  // a new database comes with some names
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->gbList->title(), u"记录总数: %1"_s.arg(shipped.size()));

        // Blanks around it, a quote, % and _ must all be stored as given, apart from the trimmed
        // blanks.
        const QString typed = u"  O'Neil 100%_ "_s + caption + u"  "_s;
        typeText(w->edtName, typed);
        QTest::keyClick(w->edtName, Qt::Key_Return);
        QCOMPARE(names(table), shipped + QVariantList{typed.trimmed()});
        QCOMPARE(w->lblMsg->text(), u"提示: 增加成功！"_s);
        QCOMPARE(w->gbList->title(), u"记录总数: %1"_s.arg(shipped.size() + 1));
        QVERIFY(w->edtName->text().isEmpty());
        QVERIFY(!w->btnUpdate->isEnabled());

        // Row 0 shows the newest name, so this selects the name just added; column 2 holds the
        // names.
        clickCell(w->sgList, 0, 2);
        QCOMPARE(w->edtName->text(), typed.trimmed());
        QVERIFY(w->btnUpdate->isEnabled() && w->btnDelete->isEnabled());
        w->edtName->clear();
        typeText(w->edtName, u"改名"_s);
        QTest::mouseClick(w->btnUpdate, Qt::LeftButton);
        QCOMPARE(names(table), shipped + QVariantList{u"改名"_s});
        QCOMPARE(w->lblMsg->text(), u"提示: 修改成功！"_s);
        // Windows with disablesAfterChange turn 修改 and 删除 off after an update, so a delete needs a
        // fresh selection first.
        QCOMPARE(w->btnUpdate->isEnabled(), !disablesAfterChange);
        QCOMPARE(w->btnDelete->isEnabled(), !disablesAfterChange);
        QVERIFY(w->edtName->text().isEmpty());

        if (!w->btnDelete->isEnabled())
            clickCell(w->sgList, 0, 2);
        QTest::mouseClick(w->btnDelete, Qt::LeftButton);
        QCOMPARE(names(table), shipped);
        QCOMPARE(w->lblMsg->text(), u"提示: 删除成功！"_s);
        QCOMPARE(w->gbList->title(), u"记录总数: %1"_s.arg(shipped.size()));
        QCOMPARE(w->btnDelete->isEnabled(), !disablesAfterChange);
        if (w->btnDelete->isEnabled()) {
            // The selection still names the deleted row.
            QTest::mouseClick(w->btnDelete, Qt::LeftButton);
            QCOMPARE(w->lblMsg->text(), u"提示: 删除失败！"_s);
        }

        // Add, update and delete each notify once in the notifying windows; the failed second
        // delete adds nothing.
        QCOMPARE(notified.count(), notifiesMainWindow ? 3 : 0);
        for (const QList<QVariant> &signal : notified)
            QCOMPARE(signal.at(0).toString(), table);
        // Success and failure are told in lblMsg, never as a message box.
        QVERIFY(sink.messages.isEmpty());
    }

    // Whatever is typed is a name, stored without the blanks around it; the list shows the newest
    // first.
    void namesArePlainText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("quotes") << u"O'Brien \"小王\""_s << u"O'Brien \"小王\""_s;
        QTest::newRow("SQL-like") << u"x'); delete from tb_School; --"_s << u"x'); delete from tb_School; --"_s;
        QTest::newRow("percent and underscore") << u"100%_"_s << u"100%_"_s;
        // A name of blanks only is stored as an empty string.
        QTest::newRow("blank only") << u"    "_s << u""_s;
        const QString longName = QString(4000, u'长');
        QTest::newRow("very long") << longName << longName;
    }

    void namesArePlainText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        RecordingSink sink;
        TempDataDir data;
        TfrmSchool w;
        const QVariantList shipped = names(u"tb_School"_s);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        typeText(w.edtName, u"第一所"_s);
        QTest::mouseClick(w.btnAdd, Qt::LeftButton);
        // setText puts the value in directly, without key events, so the add sees it exactly as
        // given.
        w.edtName->setText(typed);
        QTest::mouseClick(w.btnAdd, Qt::LeftButton);

        QCOMPARE(names(u"tb_School"_s), shipped + QVariantList({u"第一所"_s, stored}));
        QCOMPARE(w.sgList->rowCount(), shipped.size() + 2);
        // Column 0 numbers the shown rows from 1 on the newest; the older 第一所 follows in row 1.
        QCOMPARE(w.sgList->item(0, 0)->text(), u"1"_s);
        QCOMPARE(w.sgList->item(0, 2)->text(), stored);
        QCOMPARE(w.sgList->item(1, 2)->text(), u"第一所"_s);
        QVERIFY(sink.messages.isEmpty());
    }

    // A text that cannot be stored (half of a character, from a broken paste) is refused in the
    // sentence a receipt gets, and nothing is written.
    void unstorableTextIsRefusedPlainly_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("table");
        QTest::newRow("lookup list") << u"lookup"_s << u"tb_School"_s;
        QTest::newRow("course") << u"course"_s << u"tb_Product"_s;
        QTest::newRow("student") << u"student"_s << u"tb_Student"_s;
    }

    void unstorableTextIsRefusedPlainly()
    {
        QFETCH(QString, store);
        QFETCH(QString, table);
        TempDataDir data;
        RecordingSink sink;
        // QChar(0xD800) is an unpaired high surrogate, which makes the string unstorable.
        const QString broken = u"青"_s + QChar(0xD800) + u"禾"_s;
        // The row count is taken before the attempt so the final check can prove nothing was
        // written.
        const QString before = column(u"select count(*) from "_s + table).value(0).toString();
        if (store == u"lookup"_s) {
            QVERIFY(!InsertLookupName(table, broken));
        } else if (store == u"course"_s) {
            ProductHelper::ProductRecord course;
            course.code = u"C9"_s;
            course.major = broken;
            QVERIFY(!ProductHelper::InsertProduct(course));
        } else {
            GlobalHelper::StudentRecord student;
            student.studentNO = u"S9"_s;
            student.studentName = broken;
            QCOMPARE(StudentHelper::AddStudent(student), StudentHelper::AddResult::Failed);
        }
        QCOMPARE(sink.messages.size(), 1);
        // The expected sentence comes from the same function, given the same text and onServer().
        QCOMPARE(sink.lastText(), TextCheck::UnstorableReason(broken, onServer()));
        // The message must not include the word 函数名.
        QVERIFY2(!sink.lastText().contains(u"函数名"_s), qPrintable(sink.lastText()));
        QCOMPARE(column(u"select count(*) from "_s + table).value(0).toString(), before);
    }
};

QINGHE_TEST_CLASS(TestLookupLists)
#include "tst_Lookup.moc"
