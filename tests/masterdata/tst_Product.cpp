/*
 * TestCourses walks the course window through two courses sharing one code: add, select, update,
 * delete, and the list and button states after each step. TestAmountFields runs the same checks
 * against tuition in the student window and price in the course window. It does so through a
 * Window record built by open(). The checks cover what typing keeps, how amounts are shown and
 * kept on update, and how a pasted non-number is refused before anything is stored.
 */
#include "MasterDataTestSupport.h"

#include "masterdata/StudentHelper.h"
#include "masterdata/ufrmProduct.h"
#include "masterdata/ufrmStudent.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace MasterDataTest;
using namespace TestSupport;

class TestCourses : public QObject
{
    Q_OBJECT

private slots:
    void twoCoursesWithOneCodeAreBothListed()
    {
        RecordingSink sink;
        TempDataDir data;
        TfrmProduct w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (const QString &major : {u"钢琴"_s, u"小提琴"_s}) {
            // The second pass types C01 again, and the stored codes show the add had emptied the
            // box.
            typeText(w.edtCode, u"C01"_s);
            w.cbbMajor->setCurrentText(major);
            w.edtPrice->clear();
            // The leading blank is dropped by the amount box, so 12.5 is stored.
            typeText(w.edtPrice, u" 12.5"_s);
            QTest::keyClick(w.edtCode, Qt::Key_Return);
            QCOMPARE(w.lblMsg->text(), u"提示: 增加成功！"_s);
            // After each add the price box goes back to 0.
            QCOMPARE(w.edtPrice->text(), u"0"_s);
        }
        // SQLite's typeof shows the price is stored as a real, not as text.
        QCOMPARE(
            rows(u"select Code, Major, Price, typeof(Price) from tb_Product order by ID"_s),
            (QList<QVariantList>{{u"C01"_s, u"钢琴"_s, 12.5, u"real"_s}, {u"C01"_s, u"小提琴"_s, 12.5, u"real"_s}}));
        QCOMPARE(w.gbList->title(), u"记录总数: 2"_s);
        // The list shows the newest course first, so 小提琴 is on row 0.
        QCOMPARE(w.sgList->item(0, TfrmProduct::ColMajor)->text(), u"小提琴"_s);
        QCOMPARE(w.sgList->item(1, TfrmProduct::ColMajor)->text(), u"钢琴"_s);
        for (int row : {0, 1}) {
            QCOMPARE(w.sgList->item(row, TfrmProduct::ColCode)->text(), u"C01"_s);
            QCOMPARE(w.sgList->item(row, TfrmProduct::ColPrice)->text(), u"12.50"_s);
        }

        // Row 1 is 钢琴, the older course, so the update gives it 80 and leaves 小提琴 at 12.5.
        clickCell(w.sgList, 1, TfrmProduct::ColCode);
        QCOMPARE(w.cbbMajor->currentText(), u"钢琴"_s);
        w.edtPrice->clear();
        typeText(w.edtPrice, u"80"_s);
        QTest::mouseClick(w.btnUpdate, Qt::LeftButton);
        QCOMPARE(w.lblMsg->text(), u"提示: 修改成功！"_s);
        QCOMPARE(column(u"select Price from tb_Product order by ID"_s), (QVariantList{80.0, 12.5}));
        QVERIFY(!w.btnUpdate->isEnabled() && !w.btnDelete->isEnabled());

        // Row 0 is still 小提琴, so deleting it leaves only 钢琴.
        clickCell(w.sgList, 0, TfrmProduct::ColCode);
        QTest::mouseClick(w.btnDelete, Qt::LeftButton);
        QCOMPARE(w.lblMsg->text(), u"提示: 删除成功！"_s);
        QCOMPARE(column(u"select Major from tb_Product"_s), QVariantList{u"钢琴"_s});
        QVERIFY(!w.btnUpdate->isEnabled() && !w.btnDelete->isEnabled());
        QVERIFY(sink.messages.isEmpty());
    }
};

// The tuition of a student and the price of a course follow one rule: digits and one decimal
// point can be typed; a text that is no number (pasted, or erased) is refused before anything is
// written, with a message naming the field.
class TestAmountFields : public QObject
{
    Q_OBJECT

    struct Window
    {
        // Owns the window; the widget pointers below belong to it and stay valid only while it
        // lives.
        std::unique_ptr<QWidget> window;
        QLineEdit *amount;
        QPushButton *add;
        QString table;
        QString caption;
        QPushButton *update;
        QAbstractItemView *list;
        int listColumn;  // the amount's column in the list
        QString field;   // the amount's database column
    };

    // A key is filled in first so that an add can only fail on the amount.
    static Window open(const QString &which)
    {
        // "tuition" opens the student window; any other value opens the course window.
        if (which == u"tuition") {
            auto *w = new TfrmStudent;
            w->edtStudentNO->setText(u"S01"_s);
            return {std::unique_ptr<QWidget>(w),
                    w->edtTuition,
                    w->btnAdd,
                    u"tb_Student"_s,
                    u"学费"_s,
                    w->btnUpdate,
                    w->sgList,
                    StudentHelper::ColTuition,
                    u"Tuition"_s};
        }
        auto *w = new TfrmProduct;
        w->edtCode->setText(u"C01"_s);
        return {
            std::unique_ptr<QWidget>(w), w->edtPrice, w->btnAdd, u"tb_Product"_s, u"单价"_s, w->btnUpdate, w->sgList,
            TfrmProduct::ColPrice,       u"Price"_s};
    }

private slots:
    void typingKeepsDigitsAndOnePoint_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        for (const QString &which : {u"tuition"_s, u"price"_s}) {
            const QByteArray w = which.toLatin1();
            // Letters and the second point are dropped: 12a.5.3 shows as 12.53.
            QTest::addRow("%s letters and second point", w.constData()) << which << u"12a.5.3"_s << u"12.53"_s;
            // Sign, blank and comma are dropped: -1 2,5 shows as 125.
            QTest::addRow("%s sign, blank, comma", w.constData()) << which << u"-1 2,5"_s << u"125"_s;
            // Full-width digits are not ASCII digits and are dropped altogether.
            QTest::addRow("%s full-width digits", w.constData()) << which << u"１２"_s << u""_s;
        }
    }

    void typingKeepsDigitsAndOnePoint()
    {
        QFETCH(QString, which);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        TempDataDir data;
        Window w = open(which);
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        // Clearing first leaves only the typed text to compare.
        w.amount->clear();
        typeText(w.amount, typed);
        QCOMPARE(w.amount->text(), shown);
    }

    // An amount is shown as money text in the list and in the edit box, however large (never
    // "1e+05"), and an update that leaves the box as shown keeps the stored value.
    void amountsShowAsMoneyText_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        for (const QString &which : {u"tuition"_s, u"price"_s}) {
            const QByteArray w = which.toLatin1();
            // Amounts are stored as doubles and shown with two decimals, so 1234567.5 shows as
            // 1234567.50.
            QTest::addRow("%s 100000", w.constData()) << which << u"100000"_s << 100000.0 << u"100000.00"_s;
            QTest::addRow("%s 1000000", w.constData()) << which << u"1000000"_s << 1000000.0 << u"1000000.00"_s;
            QTest::addRow("%s 1234567.5", w.constData()) << which << u"1234567.5"_s << 1234567.5 << u"1234567.50"_s;
            QTest::addRow("%s 0", w.constData()) << which << u"0"_s << 0.0 << u"0.00"_s;
        }
    }

    void amountsShowAsMoneyText()
    {
        QFETCH(QString, which);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        RecordingSink sink;
        TempDataDir data;
        Window w = open(which);
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        w.amount->clear();
        typeText(w.amount, typed);
        QTest::mouseClick(w.add, Qt::LeftButton);
        const QString select = u"select "_s + w.field + u" from "_s + w.table;
        QCOMPARE(column(select), QVariantList{stored});

        const QModelIndex cell = w.list->model()->index(0, w.listColumn);
        QCOMPARE(cell.data().toString(), shown);
        // Amount cells are right-aligned in the list.
        QVERIFY(cell.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
        clickCell(w.list, 0, w.listColumn);
        QCOMPARE(w.amount->text(), shown);
        // Updating with the box as shown must parse 1234567.50 back to the same stored 1234567.5.
        QTest::mouseClick(w.update, Qt::LeftButton);
        QCOMPARE(column(select), QVariantList{stored});
        QCOMPARE(w.list->model()->index(0, w.listColumn).data().toString(), shown);
        QVERIFY(sink.messages.isEmpty());
    }

    void amountThatIsNoNumberIsRefused_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("pasted");
        for (const QString &which : {u"tuition"_s, u"price"_s}) {
            const QByteArray w = which.toLatin1();
            QTest::addRow("%s comma", w.constData()) << which << u"12,5"_s;
            QTest::addRow("%s letters", w.constData()) << which << u"abc"_s;
            QTest::addRow("%s lone point", w.constData()) << which << u"."_s;
            QTest::addRow("%s erased", w.constData()) << which << u""_s;
        }
    }

    void amountThatIsNoNumberIsRefused()
    {
        QFETCH(QString, which);
        QFETCH(QString, pasted);
        RecordingSink sink;
        TempDataDir data;
        Window w = open(which);
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        w.amount->clear();
        // Pasting goes around the typing filter, as the check of the box text confirms, so the
        // refusal has to come from the add itself.
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(w.amount, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w.amount->text(), pasted);

        QTest::mouseClick(w.add, Qt::LeftButton);
        // The only message has caption 提示 and names the field in 【】, such as 【学费】 or 【单价】.
        QCOMPARE(sink.messages.size(), 1);
        QCOMPARE(sink.messages[0].caption, u"提示"_s);
        QVERIFY2(sink.messages[0].text.contains(u"【"_s + w.caption + u"】"_s), qPrintable(sink.messages[0].text));
        // The refused add writes no row at all.
        QCOMPARE(rows(u"select * from "_s + w.table).size(), 0);
    }
};

QINGHE_TEST_CLASS(TestCourses)
QINGHE_TEST_CLASS(TestAmountFields)
#include "tst_Product.moc"
