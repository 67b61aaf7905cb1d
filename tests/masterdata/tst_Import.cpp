/*
 * Tests of 导入 for students and courses. They build a school's list as GB18030 CSV with CR LF or as
 * an .xlsx written by libxlsxwriter. They drive the windows with the file dialogs replaced by
 * lambdas. Each test sets up a RecordingSink, whose lastText the checks read, and a TempDataDir.
 * The checks cover the preview grid, the summary, the stored rows and the audit log. The round
 * trip exports through 导出Excel and then calls MasterDataImport::ReadTable, Prepare and Apply
 * directly, without the preview window.
 */
#include "MasterDataTestSupport.h"

#include "db/ADOHelper.h"
#include "domain/StudentRecord.h"
#include "masterdata/MasterDataImport.h"
#include "masterdata/StudentHelper.h"
#include "masterdata/StudentListModel.h"
#include "masterdata/ufrmImportPreview.h"
#include "masterdata/ufrmProduct.h"
#include "masterdata/ufrmStudent.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <xlsxwriter.h>

using namespace Qt::StringLiterals;
using namespace MasterDataTest;
using namespace TestSupport;
using MasterDataImport::Kind;
using MasterDataImport::Verdict;

namespace {

// A school's student list as its own spreadsheet has it: headings in its own words and order,
// one registered student, one row twice, one tuition that is no amount, one row without number
// and name.
const QList<QStringList> SchoolStudents = {
    {u"序号"_s, u"姓名"_s, u"学号"_s, u"手机"_s, u"班级"_s, u"学费"_s, u"爱好"_s},
    {u"1"_s, u"李雷"_s, u"S01"_s, u"13800000001"_s, u"初二(3)班"_s, u"1200.5"_s, u"足球"_s},
    {u"2"_s, u"韩梅梅"_s, u"S02"_s, u"13800000002"_s, u"初二(3)班"_s, u""_s, u""_s},
    {u"3"_s, u"王五"_s, u"S03"_s, u""_s, u""_s, u"一千"_s, u""_s},
    {u"4"_s, u"李雷"_s, u"S01"_s, u""_s, u""_s, u"0"_s, u""_s},
    {u"5"_s, u"张三"_s, u"S09"_s, u""_s, u""_s, u"800"_s, u""_s},
    {u"6"_s, u""_s, u""_s, u"13900000000"_s, u""_s, u""_s, u""_s},
};

// The verdicts of those rows (line 1 holds the headings), with a part of the reason.
const QList<std::pair<Verdict, QString>> SchoolVerdicts = {
    {Verdict::New, {}},
    {Verdict::New, {}},
    {Verdict::Refused, u"不是数字"_s},
    {Verdict::Registered, u"第 2 行"_s},
    {Verdict::Registered, u"已登记"_s},
    {Verdict::Refused, u"没有学生编号和学生姓名"_s},
};

// Quotes a field only when it holds a comma, a quote or a newline, and doubles inner quotes. Ann,
// "the" becomes "Ann, ""the""".
QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n'))
        return text;
    return u'"' + QString(text).replace(u"\""_s, u"\"\""_s) + u'"';
}

// The table as the Chinese spreadsheet programs save "CSV": GB18030, CR LF.
bool writeGb18030Csv(const QString &path, const QList<QStringList> &table)
{
    // Every row, the last included, ends with CR LF.
    QString text;
    for (const QStringList &row : table) {
        QStringList fields;
        for (const QString &f : row)
            fields << csvField(f);
        text += fields.join(u',') + u"\r\n"_s;
    }
    // When Qt cannot provide the GB18030 codec the encoder is invalid, and the test fails at its
    // QVERIFY instead of writing a wrong file.
    QStringEncoder gb18030("GB18030");
    if (!gb18030.isValid())
        return false;
    const QByteArray bytes = gb18030(text);
    QFile file(path);
    // Fails on an unopened file or a short write.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The table as a workbook: numbers as number cells, everything else as text.
bool writeXlsx(const QString &path, const QList<QStringList> &table)
{
    lxw_workbook *workbook = workbook_new(QFile::encodeName(path).constData());
    if (!workbook)
        return false;
    // The sheet name does not matter to readers that take the first sheet.
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "名单");
    for (int r = 0; r < table.size(); ++r) {
        for (int c = 0; c < table.at(r).size(); ++c) {
            const QString &text = table.at(r).at(c);
            bool number = false;
            const double value = text.toDouble(&number);
            // r > 0 keeps the heading row as text. Any parsable cell below it becomes a number,
            // including the phone "13800000001", so the import has to give such a number back as
            // the same digits. Empty texts write nothing and leave the cell absent.
            if (number && r > 0)
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), value, nullptr);
            else if (!text.isEmpty())
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), text.toUtf8().constData(), nullptr);
        }
    }
    // The file exists on disk only once workbook_close has written it.
    return workbook_close(workbook) == LXW_NO_ERROR;
}

// Only number and name are set; every other field keeps its default.
GlobalHelper::StudentRecord student(const QString &number, const QString &name)
{
    GlobalHelper::StudentRecord s;
    s.studentNO = number;
    s.studentName = name;
    return s;
}

}  // namespace

// 导入 in the student and course windows: a school's list, saved by its spreadsheet program as
// .xlsx or as GB18030 .csv, comes in with each row judged as the window judges a typed one.
class TestImport : public QObject
{
    Q_OBJECT

private slots:
    void schoolListComesIn_data()
    {
        QTest::addColumn<QString>("fileName");
        // Both rows use the same table; the file extension alone picks the writer and so the
        // format.
        QTest::newRow("csv in GB18030") << u"学生名单.csv"_s;
        QTest::newRow("xlsx") << u"学生名单.xlsx"_s;
    }

    // The list through the window: the preview names each row's verdict; 导入 writes the new
    // rows, the audit trail has one row, the list shows them.
    void schoolListComesIn()
    {
        QFETCH(QString, fileName);
        RecordingSink sink;
        TempDataDir data;
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        QVERIFY(fileName.endsWith(u".csv"_s) ? writeGb18030Csv(path, SchoolStudents) : writeXlsx(path, SchoolStudents));
        // S09 is registered beforehand, so the file's row for 张三 S09 is judged 已登记.
        QCOMPARE(StudentHelper::AddStudent(student(u"S09"_s, u"张三"_s)), StudentHelper::AddResult::Added);

        TfrmStudent w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Replacing chooseImportFile keeps a file dialog from opening.
        w.chooseImportFile = [&] { return path; };
        QTest::mouseClick(w.btnImport, Qt::LeftButton);
        auto *preview = w.findChild<TfrmImportPreview *>();
        // When no preview appears, the sink's last message says why.
        QVERIFY2(preview, qPrintable(sink.lastText()));
        QTRY_VERIFY(preview->isVisible());

        QTableWidget *grid = preview->sgPreview;
        QCOMPARE(grid->rowCount(), SchoolVerdicts.size());
        for (int r = 0; r < SchoolVerdicts.size(); ++r) {
            QCOMPARE(grid->item(r, TfrmImportPreview::ColLine)->text(), QString::number(r + 2));
            QCOMPARE(grid->item(r, TfrmImportPreview::ColVerdict)->text(),
                     TfrmImportPreview::VerdictText(SchoolVerdicts.at(r).first));
            QVERIFY2(grid->item(r, TfrmImportPreview::ColReason)->text().contains(SchoolVerdicts.at(r).second),
                     qPrintable(grid->item(r, TfrmImportPreview::ColReason)->text()));
        }
        // the columns were found by their headings; the hobby is left aside and said so
        QCOMPARE(grid->item(0, TfrmImportPreview::FirstFieldColumn + 0)->text(), u"S01"_s);
        // FirstFieldColumn + 2 holds the phone even though the file puts 序号 first, so the field
        // columns follow the register's order, not the file's.
        QCOMPARE(grid->item(0, TfrmImportPreview::FirstFieldColumn + 2)->text(), u"13800000001"_s);
        QVERIFY(preview->lblSummary->text().contains(u"爱好"_s));
        QVERIFY(preview->lblSummary->text().contains(u"新增 2 行，已登记 2 行，拒绝 2 行。"_s));

        QTest::mouseClick(preview->btnImport, Qt::LeftButton);
        QCOMPARE(sink.lastText(), u"已导入 2 行，已登记 2 行，拒绝 2 行。"_s);
        // S09 comes first, having been added before the import; S01 and S02 follow in file order.
        // An empty tuition is stored as 0.0.
        QCOMPARE(rows(u"select StudentNO, StudentName, StudentPhone, Grade, Tuition from tb_Student order by ID"_s),
                 (QList<QVariantList>{
                     {u"S09"_s, u"张三"_s, u""_s, u""_s, 0.0},
                     {u"S01"_s, u"李雷"_s, u"13800000001"_s, u"初二(3)班"_s, 1200.5},
                     {u"S02"_s, u"韩梅梅"_s, u"13800000002"_s, u"初二(3)班"_s, 0.0},
                 }));
        const QVariantList audit = column(u"select Detail from tb_AuditLog where Action = '导入'"_s);
        QCOMPARE(audit.size(), 1);
        // The single audit row names the imported file.
        QVERIFY2(audit.at(0).toString().contains(fileName), qPrintable(audit.at(0).toString()));
        // QTRY_COMPARE polls, so the list may refresh after the click has returned.
        QTRY_COMPARE(w.listModel()->rowCount(), 3);
    }

    // Cancelling the preview writes nothing, not even the audit row.
    void cancelWritesNothing()
    {
        RecordingSink sink;
        TempDataDir data;
        QTemporaryDir dir;
        const QString path = dir.filePath(u"list.csv"_s);
        QVERIFY(writeGb18030Csv(path, SchoolStudents));
        TfrmStudent w;
        w.chooseImportFile = [&] { return path; };
        w.show();
        QTest::mouseClick(w.btnImport, Qt::LeftButton);
        auto *preview = w.findChild<TfrmImportPreview *>();
        QVERIFY(preview);
        QTest::mouseClick(preview->btnCancel, Qt::LeftButton);
        // Nothing was registered beforehand here, so any student row could only come from the
        // import.
        QVERIFY(column(u"select ID from tb_Student"_s).isEmpty());
        QVERIFY(column(u"select ID from tb_AuditLog where Action = '导入'"_s).isEmpty());
    }

    // A file whose headings name neither number nor name is refused before any preview.
    void fileWithoutKeyColumnIsRefused()
    {
        RecordingSink sink;
        TempDataDir data;
        QTemporaryDir dir;
        const QString path = dir.filePath(u"other.csv"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Plain ASCII with LF endings; neither heading names a student number or name.
        file.write("Fruit,Colour\nApple,red\n");
        file.close();
        TfrmStudent w;
        w.chooseImportFile = [&] { return path; };
        QTest::mouseClick(w.btnImport, Qt::LeftButton);
        // The refusal comes before any preview window is created.
        QVERIFY(!w.findChild<TfrmImportPreview *>());
        QCOMPARE(sink.lastText(), u"文件的第一行没有【学生编号】或【学生姓名】列，无法导入。"_s);
    }

    // What 导出Excel writes, 导入 reads back into an empty register as it was: students and courses.
    void exportRoundTrips_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("students") << int(Kind::Students);
        QTest::newRow("courses") << int(Kind::Courses);
    }

    void exportRoundTrips()
    {
        QFETCH(int, kind);
        RecordingSink sink;
        TempDataDir data;
        QTemporaryDir dir;
        const QString path = dir.filePath(u"export.xlsx"_s);
        // kind selects both the window that exports and the table compared, through select.
        const bool students = Kind(kind) == Kind::Students;
        const QString select = students ? u"select StudentNO, StudentName, StudentPhone, FatherPhone, MotherPhone, "
                                          u"Weixin, QQ, Email, IDCard, Address, School, Grade, Major, Teacher, "
                                          u"Classtime, Classroom, Tuition from tb_Student order by ID"_s
                                        : u"select Code, Major, Teacher, Classtime, Classroom, ProductUnit, Price, "
                                          u"Remark from tb_Product order by ID"_s;
        if (students) {
            // The number keeps a leading zero, the name holds a comma and quotes, and the address
            // a line break; the tuition is 999.99. Each must survive export and import unchanged.
            GlobalHelper::StudentRecord a = student(u"0012"_s, u"Ann, \"the\" first"_s);
            a.studentPhone = u"13800000001"_s;
            a.address = u"第一行\n第二行"_s;
            a.tuition = Money::fromCents(99999);
            GlobalHelper::StudentRecord b = student(u"S2"_s, u"欧阳娜娜"_s);
            b.email = u"b@example.cn"_s;
            b.classroom = u"201"_s;
            QCOMPARE(StudentHelper::AddStudent(a), StudentHelper::AddResult::Added);
            QCOMPARE(StudentHelper::AddStudent(b), StudentHelper::AddResult::Added);
            TfrmStudent w;
            // Replacing chooseExportFile sends the export straight to path without a dialog.
            w.chooseExportFile = [&](const QString &) { return path; };
            w.show();
            QTest::mouseClick(w.btnExportExcel, Qt::LeftButton);
        } else {
            // A price of 150.50, a code with a leading zero and empty fields make up the course
            // case.
            QVERIFY(ProductHelper::InsertProduct({u"C01"_s, u"钢琴"_s, u"赵老师"_s, u"周六 9:00"_s, u"201"_s, u"课时"_s,
                                                  Money::fromCents(15050), u""_s}));
            QVERIFY(ProductHelper::InsertProduct(
                {u"0007"_s, u"书法"_s, u""_s, u""_s, u""_s, u"期"_s, Money::fromCents(120000), u"含材料"_s}));
            TfrmProduct w;
            w.chooseExportFile = [&](const QString &) { return path; };
            w.show();
            QTest::mouseClick(w.btnExportExcel, Qt::LeftButton);
        }
        QCOMPARE(sink.lastText(), u"导出成功！"_s);
        const QList<QVariantList> before = rows(select);
        QCOMPARE(before.size(), 2);

        // every row is already registered: importing twice adds nothing
        const Checked<MasterDataImport::Table> table = MasterDataImport::ReadTable(path);
        QVERIFY2(table, qPrintable(table.error));
        // While the register still holds both rows, both are judged Registered.
        QCOMPARE(MasterDataImport::Prepare(Kind(kind), *table).count(Verdict::Registered), 2);

        QVERIFY(ADOHelper::ExecDelete(students ? u"delete from tb_Student"_s : u"delete from tb_Product"_s));
        const MasterDataImport::Plan plan = MasterDataImport::Prepare(Kind(kind), *table);
        QVERIFY(plan.error.isEmpty());
        // Every heading the export wrote maps to a field, so none are set aside.
        QVERIFY(plan.ignoredHeaders.isEmpty());
        QCOMPARE(plan.count(Verdict::New), 2);
        // Apply reports the number of rows it wrote.
        QCOMPARE(MasterDataImport::Apply(plan, path).value, std::optional(2));
        // the export lists newest first; the import keeps the file's order
        QList<QVariantList> after = rows(select);
        // Reversing the rows read back undoes the newest-first order of the export, so they can be
        // compared with before.
        std::reverse(after.begin(), after.end());
        QCOMPARE(after, before);
    }
};

QINGHE_TEST_CLASS(TestImport)
#include "tst_Import.moc"
