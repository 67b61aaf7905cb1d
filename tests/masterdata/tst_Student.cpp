/*
 * Tests the student form and its list model by typing into the form's widgets and clicking, then
 * checking the message label, the rows in tb_Student, the list title and the exported workbook.
 * Each test creates its own TempDataDir, so it starts from an empty student table. RecordingSink
 * collects message boxes, so a test can require that none or exactly one was shown. The helpers
 * read tb_Student back in ID order, which is the order the rows were added, while the form lists
 * the newest first.
 */
#include "MasterDataTestSupport.h"

#include "domain/StudentRecord.h"
#include "masterdata/StudentHelper.h"
#include "masterdata/StudentListModel.h"
#include "masterdata/StudentRegister.h"
#include "masterdata/ufrmStudent.h"
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace MasterDataTest;
using namespace TestSupport;

namespace {

// Rows as [StudentNO, StudentName] in ID order, so the first student added comes first. The form's
// list has the opposite order.
QList<QVariantList> students()
{
    return rows(u"select StudentNO, StudentName from tb_Student order by ID"_s);
}

// One expected row in the shape students() returns.
QVariantList pair(const QString &number, const QString &name)
{
    return {number, name};
}

// Both edits are cleared first, so they hold exactly the given texts and not what an earlier step
// left in them.
void typeStudent(TfrmStudent &w, const QString &number, const QString &name)
{
    w.edtStudentNO->clear();
    w.edtStudentName->clear();
    typeText(w.edtStudentNO, number);
    typeText(w.edtStudentName, name);
}

}  // namespace

class TestStudents : public QObject
{
    Q_OBJECT

private slots:
    // Adding refuses a number+name pair that already exists, even with blanks around it. Updating
    // a row into an existing pair is accepted. A school that is not in the combo list and a
    // decimal tuition are stored as typed.
    void pairRuleOnAddButNotOnUpdate()
    {
        RecordingSink sink;
        TempDataDir data;
        TfrmStudent w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        typeStudent(w, u"S01"_s, u"张三"_s);
        // On an editable combo, setCurrentText puts in free text. The row check below shows that
        // this text is stored unchanged.
        w.cbbSchool->setCurrentText(u"不在列表里的学校"_s);
        w.edtTuition->clear();
        typeText(w.edtTuition, u"12.5"_s);
        QTest::mouseClick(w.btnAdd, Qt::LeftButton);
        QCOMPARE(w.lblMsg->text(), u"提示: 增加成功！"_s);
        // typeof(Tuition) = 'real' shows that 12.5 is stored as a number, not as text.
        QCOMPARE(rows(u"select School, Tuition, typeof(Tuition) from tb_Student"_s),
                 (QList<QVariantList>{{u"不在列表里的学校"_s, 12.5, u"real"_s}}));
        // After a successful add, the tuition edit is reset to "0".
        QCOMPARE(w.edtTuition->text(), u"0"_s);

        // The pair is compared after trimming.
        typeStudent(w, u" S01"_s, u"张三 "_s);
        QTest::mouseClick(w.btnAdd, Qt::LeftButton);
        // " S01"/"张三 " trims to S01/张三, which already exists, so the add is refused and only one
        // row remains.
        QCOMPARE(w.lblMsg->text(), u"提示: 【学生编号+学生姓名】的组合已存在！"_s);
        QCOMPARE(students().size(), 1);

        typeStudent(w, u"S01"_s, u"李四"_s);
        // Return in the name edit adds the record just as btnAdd does.
        QTest::keyClick(w.edtStudentName, Qt::Key_Return);
        QCOMPARE(w.lblMsg->text(), u"提示: 增加成功！"_s);
        QCOMPARE(students(), (QList<QVariantList>{pair(u"S01"_s, u"张三"_s), pair(u"S01"_s, u"李四"_s)}));
        QCOMPARE(w.grpList->title(), u"记录总数: 2"_s);

        // Newest first: row 0 is 李四. Updating it to 张三's pair is accepted.
        clickCell(w.sgList, 0, StudentHelper::ColStudentName);
        QCOMPARE(w.edtStudentName->text(), u"李四"_s);
        // A row loaded for editing shows its tuition with two decimals, unlike the "0" left after
        // an add.
        QCOMPARE(w.edtTuition->text(), u"0.00"_s);
        QVERIFY(w.btnUpdate->isEnabled());
        w.edtStudentName->clear();
        typeText(w.edtStudentName, u"张三"_s);
        QTest::mouseClick(w.btnUpdate, Qt::LeftButton);
        QCOMPARE(w.lblMsg->text(), u"提示: 修改成功！"_s);
        QCOMPARE(students(), (QList<QVariantList>{pair(u"S01"_s, u"张三"_s), pair(u"S01"_s, u"张三"_s)}));
        // After an update the selection is dropped, so the update and delete buttons stay disabled
        // until another row is clicked.
        QVERIFY(!w.btnUpdate->isEnabled() && !w.btnDelete->isEnabled());

        // In newest-first order, row 1 is the student added first. Both rows now hold the same
        // pair, so the check is on the count only.
        clickCell(w.sgList, 1, StudentHelper::ColStudentName);
        QTest::mouseClick(w.btnDelete, Qt::LeftButton);
        QCOMPARE(w.lblMsg->text(), u"提示: 删除成功！"_s);
        QCOMPARE(students().size(), 1);
        QCOMPARE(w.grpList->title(), u"记录总数: 1"_s);
        QVERIFY(!w.btnUpdate->isEnabled() && !w.btnDelete->isEnabled());
        // The whole flow reported through lblMsg and never raised a message box.
        QVERIFY(sink.messages.isEmpty());
    }

    // Two records are inserted directly. The form's clock and file dialog are replaced, so the
    // proposed name is fixed and no dialog opens.
    void exportWritesEveryStudentIntoAWorkbook()
    {
        RecordingSink sink;
        TempDataDir data;
        GlobalHelper::StudentRecord first;
        first.studentNO = u"001"_s;
        first.studentName = u"O'Brien"_s;
        first.address = u"上海市 100% 路"_s;
        first.tuition = Yuan(12.5);
        GlobalHelper::StudentRecord second;
        second.studentNO = u"002"_s;
        second.studentName = u"王五"_s;
        second.school = u"第一中学"_s;
        second.tuition = Yuan(3000);
        QVERIFY(GlobalHelper::InsertStudent(first));
        QVERIFY(GlobalHelper::InsertStudent(second));

        TfrmStudent w;
        // With the day fixed, the proposed name carries 2016年05月05日.
        w.today = [] { return QDate(2016, 5, 5); };
        QTemporaryDir out;
        const QString path = out.filePath(u"学生.xlsx"_s);
        QString proposed;
        // The lambda records the name the form proposes and returns a temporary path, which is
        // where the form writes the workbook.
        w.chooseExportFile = [&](const QString &name) {
            proposed = name;
            return path;
        };
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.btnExportExcel, Qt::LeftButton);

        QCOMPARE(proposed, u"学生信息(统计时间2016年05月05日)"_s);
        QCOMPARE(sink.messages.size(), 1);
        QCOMPARE(sink.messages[0].caption, u"完成"_s);
        QCOMPARE(sink.messages[0].text, u"导出成功！"_s);

        const QList<QVariantList> sheet = readWorksheet(path);
        // The sheet has a header row plus one row per student: 1 + 2 = 3.
        QCOMPARE(sheet.size(), 3);
        // The sheet's header row holds the list's column headers minus the ColID column.
        QStringList headers = StudentHelper::ColumnHeaders();
        headers.removeAt(StudentHelper::ColID);
        QCOMPARE(sheet[0], QVariantList(headers.cbegin(), headers.cend()));
        // Row 1 is the newest student (002) and starts with the sequence number 1.0. Empty fields
        // read as null. The school is at index 11 and the tuition at index 17 is the number 3000.
        const QVariantList newest = {1.0, u"002"_s, u"王五"_s,     {}, {}, {}, {}, {}, {},
                                     {},  {},       u"第一中学"_s, {}, {}, {}, {}, {}, 3000.0};
        QCOMPARE(sheet[1], newest);
        // The older record's apostrophe and percent sign come through as plain text, with the
        // address at index 10 and the tuition 12.5 at index 17.
        QCOMPARE(sheet[2].value(1), QVariant(u"001"_s));
        QCOMPARE(sheet[2].value(2), QVariant(u"O'Brien"_s));
        QCOMPARE(sheet[2].value(10), QVariant(u"上海市 100% 路"_s));
        QCOMPARE(sheet[2].value(17), QVariant(12.5));
    }

    // The register is read page by page: a list longer than one page shows every student in order.
    void listReadsPagesOnDemand()
    {
        TempDataDir data;
        // Two full pages plus 7 more, so the model has to fetch a third, partial page.
        const int count = StudentListModel::PageSize * 2 + 7;
        // All inserts run in one transaction. The lambda returns the first failing Result, which
        // stops the loop, and otherwise returns success.
        ADOHelper::transaction([count] {
            GlobalHelper::StudentRecord s;
            for (int i = 1; i <= count; ++i) {
                // The same record is reused and only its number changes, giving N1 to Ncount in
                // insertion order.
                s.studentNO = u"N%1"_s.arg(i);
                if (const ADOHelper::Result r = GlobalHelper::InsertStudentInTransaction(s); !r)
                    return r;
            }
            return ADOHelper::Result{true};
        });
        StudentListModel model;
        QVERIFY(model.refill());
        QCOMPARE(model.rowCount(), count);
        // The checks cover the first row, the first row of the second page and the last row.
        // ColNumber is the 1-based row. Newest-first order puts N(count-row) at a row: row 0 holds
        // N(2·PageSize+7).
        for (int row : {0, StudentListModel::PageSize, count - 1}) {
            QCOMPARE(model.index(row, StudentHelper::ColNumber).data().toInt(), row + 1);
            QCOMPARE(model.index(row, StudentHelper::ColStudentNO).data().toString(), u"N%1"_s.arg(count - row));
        }
        // Sorting by StudentNO compares the numbers as text, so N10 follows N1 ahead of N2.
        model.sort(StudentHelper::ColStudentNO, Qt::AscendingOrder);
        QCOMPARE(model.index(0, StudentHelper::ColStudentNO).data().toString(), u"N1"_s);
        QCOMPARE(model.index(1, StudentHelper::ColStudentNO).data().toString(), u"N10"_s);
    }

    // The search box narrows the list to the students whose number, name or phones hold the text,
    // matched literally and without regard to letter case; the export writes the students listed.
    void searchNarrowsTheList_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("numbers");
        // An empty search lists all three students, newest first.
        QTest::newRow("nothing") << QString() << QStringList{u"T100"_s, u"s002"_s, u"S001"_s};
        // The lowercase "s00" matches both S001 and s002.
        QTest::newRow("number, another case") << u"s00"_s << QStringList{u"s002"_s, u"S001"_s};
        QTest::newRow("name") << u"张"_s << QStringList{u"S001"_s};
        QTest::newRow("own phone") << u"0000111"_s << QStringList{u"S001"_s};
        QTest::newRow("father's phone") << u"2222"_s << QStringList{u"s002"_s};
        QTest::newRow("mother's phone") << u"021-55"_s << QStringList{u"T100"_s};
        // Blanks around the text are ignored, so "  李四 " finds s002.
        QTest::newRow("blanks around") << u"  李四 "_s << QStringList{u"s002"_s};
        // '%' matches only itself, so only T100's name "Wang 50%" holds "50%".
        QTest::newRow("percent sign as itself") << u"50%"_s << QStringList{u"T100"_s};
        // '_' is not a one-character wildcard, so "S_0" matches nothing, although S001 has one
        // character between S and 0.
        QTest::newRow("underscore as itself") << u"S_0"_s << QStringList();
        QTest::newRow("nowhere") << u"王五"_s << QStringList();
    }
    void searchNarrowsTheList()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, numbers);
        RecordingSink sink;
        TempDataDir data;
        GlobalHelper::StudentRecord s;
        s.studentNO = u"S001"_s;
        s.studentName = u"张三"_s;
        s.studentPhone = u"13800001111"_s;
        QVERIFY(GlobalHelper::InsertStudent(s));
        s = {};
        s.studentNO = u"s002"_s;
        s.studentName = u"李四"_s;
        s.fatherPhone = u"13900002222"_s;
        QVERIFY(GlobalHelper::InsertStudent(s));
        s = {};
        s.studentNO = u"T100"_s;
        s.studentName = u"Wang 50%"_s;
        s.motherPhone = u"021-5555"_s;
        s.address = u"张江路"_s;  // the address is not searched
        QVERIFY(GlobalHelper::InsertStudent(s));

        TfrmStudent w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Return searches at once. "x" matches no one, so the list empties while the table still
        // holds three rows.
        typeText(w.edtSearch, u"x"_s);
        QTest::keyClick(w.edtSearch, Qt::Key_Return);  // searches at once and adds nobody
        QCOMPARE(w.listModel()->rowCount(), 0);
        QCOMPARE(students().size(), 3);
        w.edtSearch->clear();
        typeText(w.edtSearch, search);
        // The typed search may take effect later, so the check polls until the model holds the
        // search text exactly as typed.
        QTRY_COMPARE(w.listModel()->search(), search);
        QStringList listed;
        for (int r = 0; r < w.listModel()->rowCount(); ++r)
            listed << w.listModel()->index(r, StudentHelper::ColStudentNO).data().toString();
        QCOMPARE(listed, numbers);
        QCOMPARE(w.grpList->title(), u"记录总数: %1"_s.arg(numbers.size()));

        QTemporaryDir out;
        // The export writes the students currently listed, in list order. Column 1 of each row is
        // StudentNO.
        w.chooseExportFile = [&](const QString &) { return out.filePath(u"s.xlsx"_s); };
        QTest::mouseClick(w.btnExportExcel, Qt::LeftButton);
        const QList<QVariantList> sheet = readWorksheet(out.filePath(u"s.xlsx"_s));
        QCOMPARE(sheet.size(), numbers.size() + 1);
        for (int r = 1; r < sheet.size(); ++r)
            QCOMPARE(sheet.at(r).value(1).toString(), numbers.at(r - 1));
    }
};

QINGHE_TEST_CLASS(TestStudents)
#include "tst_Student.moc"
