/*
 * Drives the receipt main window end to end through Qt Test. Each test builds a MainFixture, which
 * sets the signed-in user globals and the numbering settings. The test then seeds courses,
 * students or settings through ADOHelper and IniHelper, and only after that calls show() to
 * construct and expose TfrmMain. Input reaches the edit page as real mouse clicks and key presses,
 * or as direct cell writes through setCell, and results are read back from the widgets and from
 * the database with textColumn. Messages the window raises land in the fixture's RecordingSink,
 * whose queued answers decide each yes/no question.
 */
#include "app/ufrmMain.h"
#include "db/ADOHelper.h"
#include "receipts/CoursePopup.h"
#include "receipts/GlobalHelperGrid.h"
#include "receipts/ReceiptEditPage.h"
#include "receipts/ReceiptHistoryModel.h"
#include "receipts/ReceiptHistoryPage.h"
#include "receipts/ReceiptStore.h"
#include "session/Session.h"
#include "settings/IniHelper.h"
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>

using namespace Qt::StringLiterals;

using namespace TestSupport;
using namespace GlobalHelper::LineGrid;

namespace {

// Inserts one course row straight into the table. Tests call it before show(), so the course is
// already there when the page searches. A course inserted later is listed before an earlier one in
// wholeReceiptThroughThePopup.
void addCourse(const QString &code, const QString &major, double price)
{
    // QVERIFY inside a helper returns only from the helper; the failure is recorded, but the
    // calling test goes on.
    QVERIFY(ADOHelper::exec(u"insert into tb_Product(Code, Major, Teacher, ProductUnit, Price) values(?, ?, ?, ?, ?)"_s,
                            {code, major, u"王老师"_s, u"课时"_s, price}));
}

// Writes the three numbering keys: a custom prefix, the date-part key set to "0", and the starting
// counter. With counter "0001" each fresh form in these tests is expected to propose "NO-0001".
void setNumbering(const QString &counter)
{
    IniHelper::WriteIniString(u"Main"_s, u"ReceiptNOPreCustom"_s, u"NO-"_s);
    IniHelper::WriteIniString(u"Main"_s, u"ReceiptNOPreDate"_s, u"0"_s);
    IniHelper::WriteIniString(u"Main"_s, u"ReceiptNOBeginNum"_s, counter);
}

// Clicks the centre of the cell as drawn in the viewport, so the cell must be scrolled into view
// for the click to land on it.
void clickCell(QTableWidget *grid, int row, int column)
{
    const QRect rect = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
}

// Writes the text straight into the item, creating an item when the cell has none. No editor is
// opened and the current cell does not move, unlike typeIntoCell.
void setCell(QTableWidget *grid, int row, int column, const QString &text)
{
    if (!grid->item(row, column))
        grid->setItem(row, column, new QTableWidgetItem);
    grid->item(row, column)->setText(text);
}

// Opens the cell's editor and types into it, as the operator does.
void typeIntoCell(QTableWidget *grid, int row, int column, const QString &text)
{
    // edit() is given currentIndex(), so the cell has to be made current first. The open editor
    // then holds the focus, which is how it is found next.
    grid->setCurrentCell(row, column);
    grid->edit(grid->currentIndex());
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor);
    // Selecting all first makes the typed text replace the cell's old value rather than extend it.
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->selectAll();
    QTest::keyClicks(editor, text);
}

// Members are destroyed in reverse declaration order, so the window goes first, then the temporary
// data directory, then the message sink.
struct MainFixture
{
    RecordingSink sink;
    TempDataDir data;
    std::unique_ptr<TfrmMain> main;
    // Both page pointers stay null until show() runs and must not be used before then.
    ReceiptEditPage *edit = nullptr;
    ReceiptHistoryPage *list = nullptr;

    // The power text sets the user's role. The default is the administrator role, and
    // editAndDeleteAreForAdministrators passes another role to see the refusals. Tests that change
    // a setting do so between this constructor and show().
    explicit MainFixture(const QString &power = u"管理员"_s)
    {
        CurrentUserName = u"admin"_s;
        CurrentRealName = u"系统管理员"_s;
        CurrentPower = power;
        setNumbering(u"0001"_s);
        // Automatic time is off by default. editKeepsTheStoredDate turns it on again before show()
        // and expects the checkbox to be checked.
        IniHelper::WriteIniBool(u"Main"_s, u"UpdateCurTime"_s, false);
    }
    void show()
    {
        // The window is built only here, so anything seeded since the constructor is in place when
        // it starts. Waiting for exposure makes later geometry such as visualRect and mapTo
        // meaningful.
        main = std::make_unique<TfrmMain>();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        edit = main->tsEdit;
        list = main->tsList;
    }
};

// Keys typed into the main window as a person types them: each goes to whatever has the focus
// (or the open completion list) when it arrives. Keys other than the typed text are counted.
struct Keyboard
{
    // Keys go to the window handle rather than to a widget, so Qt routes each one to the focus
    // widget or an open popup, as real typing does.
    QWindow *window;
    // Counts only calls to key(); type() never adds to it. receiptInAHandfulOfKeys compares this
    // count with its limit.
    int keys = 0;

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ++keys;
        QTest::keyClick(window, key, modifiers);
        // Processing events after each key lets focus moves and popups caused by one key take
        // effect before the next key is sent.
        QCoreApplication::processEvents();
    }
    void type(const QString &text)
    {
        for (const QChar c : text) {
            // toLatin1 feeds the char overload of keyClick, so the typed text is limited to
            // Latin-1; the tests type only ASCII names and codes.
            QTest::keyClick(window, c.toLatin1());
            QCoreApplication::processEvents();
        }
    }
};

// Inserts a student with a fixed school and zero tuition. receiptInAHandfulOfKeys checks that this
// school is filled in once the name is picked.
void addStudent(const QString &number, const QString &name)
{
    QVERIFY(ADOHelper::exec(u"insert into tb_Student(StudentNO, StudentName, School, Tuition) values(?, ?, ?, ?)"_s,
                            {number, name, u"实验小学"_s, 0}));
}

}  // namespace

// Qt Test runs each private slot as a separate test, calling init before each one. A slot ending
// in _data supplies rows for the slot of the same name, which then runs once per row.
class TestReceiptEditor : public QObject
{
    Q_OBJECT

private slots:
    // failOnWarning applies to one test function only, so it is installed in init, which runs
    // before every test and every data row.
    void init()
    {
        // an editor handed to the wrong view means a cell that was typed and then lost
        QTest::failOnWarning(QRegularExpression(u"commitData|closeEditor"_s));
    }

    void wholeReceiptThroughThePopup()
    {
        MainFixture f;
        addCourse(u"M-01"_s, u"数学一对一"_s, 19.99);
        addCourse(u"E-01"_s, u"英语小班"_s, 100);
        f.show();
        // A fresh window shows the edit tab first, a history count of 0, and the first number from
        // the numbering the fixture wrote.
        QCOMPARE(f.main->pgc1->tabText(0), u"【收据编辑】"_s);
        QCOMPARE(f.main->pgc1->tabText(1), u"【收据记录：0】"_s);
        QCOMPARE(f.edit->edtReceiptNO->text(), u"NO-0001"_s);
        QCOMPARE(f.main->tlbrCurrentUser->text(), u"当前用户：系统管理员 [ 管理员 ]"_s);
        QCOMPARE(f.edit->cbbPayType->currentText(), u"现金"_s);
        // a new installation prints on the usual form
        QCOMPARE(f.list->cbbTemplate->currentText(), u"三等分（固定行数）"_s);
        // The template box is expected to hold exactly eight entries.
        QCOMPARE(f.list->cbbTemplate->count(), 8);

        f.edit->edtStudentNO->setText(u"S01"_s);
        f.edit->cbbStudentName->setEditText(u"张三"_s);

        // typing in the code column is a live search, newest first
        typeIntoCell(f.edit->sgAdd, 0, ColCode, u"0"_s);
        // "0" occurs in both codes, so two rows; E-01 was inserted after M-01 and is listed first.
        QVERIFY(f.edit->sgSelect->isVisible());
        QCOMPARE(f.edit->sgSelect->rowCount(), 2);
        QCOMPARE(f.edit->sgSelect->item(0, 1)->text(), u"E-01"_s);
        QTest::keyClicks(QApplication::focusWidget(), u"m"_s);  // "0m" matches nothing
        QCOMPARE(f.edit->sgSelect->rowCount(), 0);
        // Two Backspaces empty the editor again. The lower-case "m-" typed next still matches the
        // upper-case M-01, and only that course.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QTest::keyClicks(QApplication::focusWidget(), u"m-"_s);  // letter case does not matter
        QCOMPARE(f.edit->sgSelect->rowCount(), 1);
        // Enter picks the course, on line 1 too
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!f.edit->sgSelect->isVisible());
        QCOMPARE(f.edit->sgAdd->item(0, ColCode)->text(), u"M-01"_s);
        // A picked course starts at quantity 1, so its amount equals the course price.
        QCOMPARE(f.edit->sgAdd->item(0, ColQuantity)->text(), u"1"_s);
        QCOMPARE(f.edit->sgAdd->item(0, ColAmount)->text(), u"19.99"_s);

        // quantity 3: amount, total and capitals follow at once
        typeIntoCell(f.edit->sgAdd, 0, ColQuantity, u"3"_s);
        QCOMPARE(f.edit->sgAdd->item(0, ColAmount)->text(), u"59.97"_s);
        QCOMPARE(f.edit->edtTotalMoney->text(), u"59.97"_s);
        // The capitals field already spells 59.97 while the quantity editor is still open.
        QCOMPARE(f.edit->edtTotalMoneyBig->text(), u"伍拾玖元玖角柒分"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        // a click into the content column opens nothing; one into the code column searches, and
        // a click in the popup fills line 2
        clickCell(f.edit->sgAdd, 1, ColMajor);
        QVERIFY(!f.edit->sgSelect->isVisible());
        // An empty code still opens the popup, listing both courses.
        clickCell(f.edit->sgAdd, 1, ColCode);
        QVERIFY(f.edit->sgSelect->isVisible());
        QCOMPARE(f.edit->sgSelect->rowCount(), 2);
        clickCell(f.edit->sgSelect, 0, 2);
        QCOMPARE(f.edit->sgAdd->item(1, ColCode)->text(), u"E-01"_s);
        // Esc on the code column closes the popup; Enter on an empty code picks nothing blindly,
        // the arrows choose a course and Enter then picks it
        clickCell(f.edit->sgAdd, 2, ColCode);
        QVERIFY(f.edit->sgSelect->isVisible());
        QTest::keyClick(f.edit->sgAdd, Qt::Key_Escape);
        QVERIFY(!f.edit->sgSelect->isVisible());
        clickCell(f.edit->sgAdd, 2, ColCode);
        QTest::keyClick(f.edit->sgAdd, Qt::Key_Return);
        QVERIFY(!f.edit->sgSelect->isVisible());
        QVERIFY(!f.edit->sgAdd->item(2, ColCode) || f.edit->sgAdd->item(2, ColCode)->text().isEmpty());
        clickCell(f.edit->sgAdd, 2, ColCode);
        // Down lands on E-01, the first row, and Enter then takes it.
        QTest::keyClick(f.edit->sgAdd, Qt::Key_Down);
        QTest::keyClick(f.edit->sgAdd, Qt::Key_Return);
        QVERIFY(!f.edit->sgSelect->isVisible());
        QCOMPARE(f.edit->sgAdd->item(2, ColCode)->text(), u"E-01"_s);
        f.edit->sgAdd->setCurrentCell(2, ColCode);
        for (int c = ColCode; c <= ColRemark; ++c)
            setCell(f.edit->sgAdd, 2, c, QString());
        // and line 5 by hand, so amounts stand in rows 1, 2 and 5
        setCell(f.edit->sgAdd, 4, ColCode, QString());
        setCell(f.edit->sgAdd, 4, ColQuantity, u"2"_s);
        f.edit->sgAdd->setCurrentCell(4, ColPrice);
        setCell(f.edit->sgAdd, 4, ColPrice, u"0.5"_s);
        QCOMPARE(f.edit->edtTotalMoney->text(), u"160.97"_s);

        QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        QVERIFY2(f.sink.messages.isEmpty(), qPrintable(f.sink.lastText()));
        // The stored indexes run 1, 2, 3 although the lines sat in rows 1, 2 and 5, so blank rows
        // are skipped and the rest numbered in order.
        QCOMPARE(textColumn(u"select ReceiptNO || '|' || Total || '|' || TotalBig from tb_ReceiptMain"_s),
                 QStringList{u"NO-0001|160.97|壹佰陆拾零元玖角柒分"_s});
        QCOMPARE(
            textColumn(
                u"select \"index\" || ':' || Code || ':' || Num || ':' || SubTotal from tb_ReceiptDetail order by ID"_s),
            (QStringList{u"1:M-01:3.0:59.97"_s, u"2:E-01:1.0:100.0"_s, u"3::2.0:1.0"_s}));
        // Saving also registers the student typed into the form.
        QCOMPARE(textColumn(u"select StudentNO || StudentName from tb_Student"_s), QStringList{u"S01张三"_s});
        // afterwards: counter advanced, history reloaded, form cleared
        QCOMPARE(f.edit->edtReceiptNO->text(), u"NO-0002"_s);
        QCOMPARE(f.main->pgc1->tabText(1), u"【收据记录：1】"_s);
        QCOMPARE(f.edit->edtTotalMoney->text(), u"0.00"_s);
        QCOMPARE(f.edit->edtTotalMoneyBig->text(), u"零元零角零分"_s);
        QVERIFY(f.edit->cbbStudentName->currentText().isEmpty());
        QCOMPARE(f.edit->sgAdd->item(0, ColLineNo)->text(), u"1"_s);
        QVERIFY(f.edit->sgAdd->item(0, ColCode)->text().isEmpty());
        QCOMPARE(f.edit->cbbPayType->currentText(), u"现金"_s);
    }

    void badNumbersAreRefusedAndTheFormKept_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("pasted quantity") << int(ColQuantity) << u"1..2"_s << u"第1行的“数量”"_s;
        QTest::newRow("text price") << int(ColPrice) << u"abc"_s << u"第1行的“单价”"_s;
        QTest::newRow("empty quantity") << int(ColQuantity) << QString() << u"第1行的“数量”"_s;
    }

    void badNumbersAreRefusedAndTheFormKept()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, mentions);
        MainFixture f;
        f.show();
        setCell(f.edit->sgAdd, 0, ColQuantity, u"1"_s);
        setCell(f.edit->sgAdd, 0, ColPrice, u"10"_s);
        setCell(f.edit->sgAdd, 0, ColAmount, u"10.00"_s);
        setCell(f.edit->sgAdd, 0, column, text);
        // A name with a quote, a percent sign and an underscore shows that a refused save leaves
        // such text untouched in the form.
        f.edit->cbbStudentName->setEditText(u"O'Brien 100%_"_s);
        QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        // The checks that follow show a refused save changes nothing: exactly one message, nothing
        // stored, the bad text still in its cell, and the proposed number unchanged.
        QCOMPARE(f.sink.messages.size(), 1);
        QVERIFY2(f.sink.lastText().contains(mentions), qPrintable(f.sink.lastText()));
        QVERIFY(textColumn(u"select ReceiptNO from tb_ReceiptMain"_s).isEmpty());
        QCOMPARE(f.edit->sgAdd->item(0, column)->text(), text);
        QCOMPARE(f.edit->cbbStudentName->currentText(), u"O'Brien 100%_"_s);
        QCOMPARE(f.edit->edtReceiptNO->text(), u"NO-0001"_s);

        // an empty tuition is named as well
        setCell(f.edit->sgAdd, 0, column, column == ColPrice ? u"10"_s : u"1"_s);
        f.edit->edtTuition->clear();
        QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        QVERIFY(f.sink.lastText().contains(u"学费"_s));
        QVERIFY(textColumn(u"select ReceiptNO from tb_ReceiptMain"_s).isEmpty());
    }

    // Codes and names carry SQL LIKE wildcards and quotes; SearchCourses must match them as plain
    // characters.
    void searchTreatsWildcardsAsText()
    {
        MainFixture f;
        addCourse(u"100%"_s, u"全科"_s, 1);
        addCourse(u"A_1"_s, u"美术"_s, 1);
        addCourse(u"AB1"_s, u"书法 'x'"_s, 1);
        f.show();
        // Read as a wildcard, "%" would match all three courses; only "100%" is expected.
        f.edit->SearchCourses(u"%"_s);
        QCOMPARE(f.edit->sgSelect->rowCount(), 1);
        QCOMPARE(f.edit->sgSelect->item(0, 1)->text(), u"100%"_s);
        // Likewise "_" must match A_1 alone, not AB1.
        f.edit->SearchCourses(u"_"_s);
        QCOMPARE(f.edit->sgSelect->rowCount(), 1);
        // The quoted text occurs only in a course name, so the search covers that column as well
        // as the code.
        f.edit->SearchCourses(u"'x'"_s);
        QCOMPARE(f.edit->sgSelect->rowCount(), 1);
        // Blanks alone list every course. No message means no query reported a failure.
        f.edit->SearchCourses(u"  "_s);
        QCOMPARE(f.edit->sgSelect->rowCount(), 3);
        QVERIFY(f.sink.messages.isEmpty());
    }

    void editAndDeleteAreForAdministrators()
    {
        // The fixture signs in with a non-administrator role; saving a receipt is still allowed
        // for it.
        MainFixture f(u"普通用户"_s);
        f.show();
        setCell(f.edit->sgAdd, 0, ColQuantity, u"1"_s);
        setCell(f.edit->sgAdd, 0, ColPrice, u"10"_s);
        setCell(f.edit->sgAdd, 0, ColAmount, u"10.00"_s);
        QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        QCOMPARE(f.list->model->rowCount(), 1);

        // Loading, deleting one and deleting all are each refused with a message. The edit button
        // stays off and the one receipt remains.
        f.main->sgListDblClick(f.list->model->receiptNO(0));
        QCOMPARE(f.sink.lastText(), u"只有管理员才能修改收据！"_s);
        QVERIFY(!f.edit->btnEdit->isEnabled());
        f.main->DeleteSelectedReceipt(f.list->model->receiptNO(0));
        QCOMPARE(f.sink.lastText(), u"只有管理员才能删除收据！"_s);
        f.main->DeleteAllReceipts();
        QCOMPARE(f.sink.lastText(), u"只有管理员才能删除收据！"_s);
        QCOMPARE(textColumn(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"1"_s});
    }

    void administratorEditsAndDeletes()
    {
        MainFixture f;
        f.show();
        // Two identical 10.00 receipts are saved, giving NO-0001 and then NO-0002.
        for (int i = 0; i < 2; ++i) {
            setCell(f.edit->sgAdd, 0, ColQuantity, u"1"_s);
            setCell(f.edit->sgAdd, 0, ColPrice, u"10"_s);
            setCell(f.edit->sgAdd, 0, ColAmount, u"10.00"_s);
            f.edit->edtTotalMoney->setText(u"10.00"_s);
            QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        }
        // The history model lists the newest number in row 0, so NO-0001 sits in row 1.
        QCOMPARE(f.list->model->receiptNO(0), u"NO-0002"_s);

        // a double click loads the receipt; "修改" stores it under the number now entered
        f.main->pgc1->setCurrentWidget(f.list);
        const QModelIndex first = f.list->model->index(1, 1);
        f.list->sgList->setCurrentIndex(first);
        const QPoint at = f.list->sgList->visualRect(first).center();
        // The single click selects the row first. The double click then loads that receipt and
        // switches to the edit tab.
        QTest::mouseClick(f.list->sgList->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(f.list->sgList->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(f.edit->btnEdit->isEnabled());
        QCOMPARE(f.main->pgc1->currentWidget(), f.edit);
        QCOMPARE(f.edit->edtReceiptNO->text(), u"NO-0001"_s);
        QCOMPARE(f.edit->sgAdd->item(0, ColAmount)->text(), u"10.00"_s);
        // After the new number, the query shows NO-0001 gone and NO-0100 in its place, not a copy
        // beside it.
        f.edit->edtReceiptNO->setText(u"NO-0100"_s);
        QTest::mouseClick(f.edit->btnEdit, Qt::LeftButton);
        QVERIFY2(f.sink.messages.isEmpty(), qPrintable(f.sink.lastText()));
        QCOMPARE(textColumn(u"select ReceiptNO from tb_ReceiptMain order by ReceiptNO"_s),
                 (QStringList{u"NO-0002"_s, u"NO-0100"_s}));
        // The edit button turns off again after a successful edit.
        QVERIFY(!f.edit->btnEdit->isEnabled());

        // "修改" with nothing loaded stores nothing
        f.edit->btnEdit->setEnabled(true);
        f.edit->Clear();
        QTest::mouseClick(f.edit->btnEdit, Qt::LeftButton);
        QVERIFY(f.sink.lastText().contains(u"没有要修改的收据"_s));
        QCOMPARE(textColumn(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"2"_s});

        // delete one at once; delete all after a Yes
        f.main->DeleteSelectedReceipt(u"NO-0100"_s);
        QCOMPARE(f.main->pgc1->tabText(1), u"【收据记录：1】"_s);
        // A No to the delete-all question keeps everything. A Yes removes the main rows and their
        // detail rows alike, and the question is the last message recorded.
        f.sink.answers = {MessageSink::Answer::No};
        f.main->DeleteAllReceipts();
        QCOMPARE(f.main->pgc1->tabText(1), u"【收据记录：1】"_s);
        f.sink.answers = {MessageSink::Answer::Yes};
        f.main->DeleteAllReceipts();
        QCOMPARE(f.sink.lastText(), u"将删除全部收据，删除后不能恢复！\r\r选【是】继续删除，选【否】取消操作"_s);
        QCOMPARE(f.main->pgc1->tabText(1), u"【收据记录：0】"_s);
        QVERIFY(textColumn(u"select ReceiptNO from tb_ReceiptDetail"_s).isEmpty());
    }

    // previewReceipt is replaced by a recorder, so no preview window opens and the test sees which
    // number is passed.
    void addPrintPreviewsTheSavedReceipt()
    {
        MainFixture f;
        f.show();
        QStringList previewed;
        f.main->previewReceipt = [&previewed](const QString &number, const QString &) { previewed << number; };
        // the list shows today only, and the receipt is dated long ago: it is not in the list
        f.list->cbbListFilter->setCurrentIndex(1);
        f.edit->edtReceiptDate->setDate(QDate(2020, 1, 1));
        setCell(f.edit->sgAdd, 0, ColQuantity, u"1"_s);
        setCell(f.edit->sgAdd, 0, ColPrice, u"10"_s);
        setCell(f.edit->sgAdd, 0, ColAmount, u"10.00"_s);
        // Enter in a field is "新增并打印"
        QTest::keyClick(f.edit->edtStudentNO, Qt::Key_Return);
        QVERIFY2(f.sink.messages.isEmpty(), qPrintable(f.sink.lastText()));
        QCOMPARE(previewed, QStringList{u"NO-0001"_s});
        QCOMPARE(f.list->model->rowCount(), 0);
    }

    // A double click on 新增 must save exactly once, and a later Enter on the emptied form must be
    // refused.
    void doubleClickAndEnterOnAClearedFormStoreNothing()
    {
        MainFixture f;
        f.show();
        QStringList previewed;
        f.main->previewReceipt = [&previewed](const QString &number, const QString &) { previewed << number; };
        setCell(f.edit->sgAdd, 0, ColQuantity, u"1"_s);
        setCell(f.edit->sgAdd, 0, ColPrice, u"10"_s);
        setCell(f.edit->sgAdd, 0, ColAmount, u"10.00"_s);
        // the second click of a double click finds the cleared form: no blank receipt, no message
        // through the window, so the events come as a real double click does: press, release, press
        // (with its double-click event), release
        QTest::mouseDClick(f.main->windowHandle(), Qt::LeftButton, {},
                           f.edit->btnOnlyAdd->mapTo(f.main.get(), f.edit->btnOnlyAdd->rect().center()));
        QVERIFY2(f.sink.messages.isEmpty(), qPrintable(f.sink.lastText()));
        QCOMPARE(textColumn(u"select ReceiptNO from tb_ReceiptMain"_s), QStringList{u"NO-0001"_s});
        // a stray Enter later on the cleared form is refused with a word, and previews nothing
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::keyClick(f.edit->edtStudentNO, Qt::Key_Return);
        QCOMPARE(f.sink.messages.size(), 1);
        QVERIFY2(f.sink.lastText().contains(u"明细"_s), qPrintable(f.sink.lastText()));
        QVERIFY(previewed.isEmpty());
        QCOMPARE(textColumn(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"1"_s});
        // The counter has already moved to NO-0002 and the button stays enabled, so the form is
        // ready for a real receipt.
        QCOMPARE(f.edit->edtReceiptNO->text(), u"NO-0002"_s);
        QVERIFY(f.edit->btnOnlyAdd->isEnabled());
    }

    // With automatic time on, a loaded receipt's date must not be overwritten by the clock, and
    // the edit must keep the stored date and time.
    void editKeepsTheStoredDate()
    {
        MainFixture f;
        IniHelper::WriteIniBool(u"Main"_s, u"UpdateCurTime"_s, true);
        Receipt r = MakeReceipt(u"NO-0050"_s, ReceiptDateFromText(u"2026-12-11 10:00:00"_s), {}, {},
                                {Line(u"C1"_s, {}, 1, 10)});
        // The receipt is stored with an empty payment type, so loading has to handle that value
        // too.
        r.payType.clear();
        QVERIFY(ReceiptStore::SaveNewReceipt(r));
        f.show();
        QVERIFY(f.edit->chkUpdateCurTime->isChecked());
        f.main->sgListDblClick(u"NO-0050"_s);
        // Waiting over a second gives a running clock the chance to change the date field; the
        // stored date must still be shown.
        QTest::qWait(1200);  // the clock ticks at least once
        QCOMPARE(f.edit->edtReceiptDate->date(), QDate(2026, 12, 11));
        typeIntoCell(f.edit->sgAdd, 0, ColQuantity, u"2"_s);
        QTest::mouseClick(f.edit->btnEdit, Qt::LeftButton);
        QVERIFY2(f.sink.messages.isEmpty(), qPrintable(f.sink.lastText()));
        // Quantity 2 at price 10 gives a stored total of 20.0, and the stored date text is
        // unchanged by the edit.
        QCOMPARE(textColumn(u"select ReceiptDate || '|' || Total from tb_ReceiptMain"_s),
                 QStringList{u"2026-12-11 10:00:00|20.0"_s});
        // the form is new again, and the clock runs
        QTRY_COMPARE(f.edit->edtReceiptDate->date(), QDate::currentDate());
    }

    // With the date-part key set to "-1", the proposed number differs by receipt day. A number
    // typed by hand is not replaced when the date changes.
    void numberFollowsTheReceiptDay()
    {
        MainFixture f;
        IniHelper::WriteIniString(u"Main"_s, u"ReceiptNOPreDate"_s, u"-1"_s);
        // The inserted row has only a number; it occupies that day's first counter, so the
        // proposal for that day moves on to 0002.
        QVERIFY(ADOHelper::exec(u"insert into tb_ReceiptMain(ReceiptNO) values('NO-2612130001')"_s));
        f.show();
        f.edit->edtReceiptDate->setDate(QDate(2026, 12, 12));
        QCOMPARE(f.edit->edtReceiptNO->text(), u"NO-2612120001"_s);
        // past midnight; the first number of that day is taken, so the next free one is proposed
        f.edit->edtReceiptDate->setDate(QDate(2026, 12, 13));
        QCOMPARE(f.edit->edtReceiptNO->text(), u"NO-2612130002"_s);
        // a number typed by hand stays
        f.edit->edtReceiptNO->setText(u"X1"_s);
        f.edit->edtReceiptDate->setDate(QDate(2026, 12, 14));
        QCOMPARE(f.edit->edtReceiptNO->text(), u"X1"_s);
    }

    // Builds a whole receipt from the keyboard, starting in the student number field.
    void keyboardOnlyReceipt()
    {
        MainFixture f;
        addCourse(u"M-01"_s, u"数学一对一"_s, 120);
        f.show();
        f.main->activateWindow();
        f.edit->edtStudentNO->setFocus();
        QTest::keyClicks(f.edit->edtStudentNO, u"S09"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), u"Wang"_s);
        // Tab on through the form to the lines
        for (int i = 0; i < 40 && QApplication::focusWidget() != f.edit->sgAdd; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The Tab loop stops at the grid or after 40 presses. The grid must be reached, with the
        // code column current.
        QCOMPARE(QApplication::focusWidget(), f.edit->sgAdd);
        QCOMPARE(f.edit->sgAdd->currentColumn(), int(ColCode));
        // Typing straight into the grid without an open editor starts editing and the search.
        QTest::keyClicks(f.edit->sgAdd, u"m-"_s);  // opens the editor and searches
        QVERIFY(f.edit->sgSelect->isVisible());
        // Enter picks M-01. QTRY allows the move to the quantity column to arrive after further
        // event processing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(f.edit->sgAdd->currentColumn(), int(ColQuantity));
        QTest::keyClicks(QApplication::focusWidget(), u"3"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // into the price
        QCOMPARE(f.edit->sgAdd->currentColumn(), int(ColPrice));
        // Once Tab leaves the quantity, the total shows 3 x 120 = 360.00.
        QCOMPARE(f.edit->edtTotalMoney->text(), u"360.00"_s);
        // Ctrl+S saves; the stored row joins number and name into S09Wang with total 360.0.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY2(f.sink.messages.isEmpty(), qPrintable(f.sink.lastText()));
        QCOMPARE(textColumn(u"select StudentNO || StudentName || '|' || Total from tb_ReceiptMain"_s),
                 QStringList{u"S09Wang|360.0"_s});
        QVERIFY(f.edit->btnOnlyAdd->toolTip().contains(u"F2"_s));
        QVERIFY(f.edit->btnAddPrint->toolTip().contains(u"Ctrl+P"_s));
    }

    // Within the grid, Tab skips the computed amount column and wraps to the next line; at both
    // ends of the grid the focus leaves it.
    void tabWalksTheLinesAndLeavesAtTheEnds()
    {
        MainFixture f;
        f.show();
        f.main->activateWindow();
        QTableWidget *grid = f.edit->sgAdd;
        // the last typed column of a line goes on to the next line's code, past the amount
        grid->setFocus();
        grid->setCurrentCell(0, ColPrice);
        QTest::keyClick(grid, Qt::Key_Tab);
        QCOMPARE(grid->currentColumn(), int(ColRemark));
        QTest::keyClick(grid, Qt::Key_Tab);
        QCOMPARE(grid->currentRow(), 1);
        QCOMPARE(grid->currentColumn(), int(ColCode));
        // from the last cell Tab leaves the grid, from the first Shift+Tab goes back to the form
        grid->setCurrentCell(LineCount - 1, ColRemark);
        QTest::keyClick(grid, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.edit->btnOnlyAdd);
        grid->setFocus();
        grid->setCurrentCell(0, ColCode);
        QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(QApplication::focusWidget() != grid);
        // The remark box may hand the focus to a child such as its line edit, so either one
        // counts.
        QVERIFY(f.edit->cbbRemarkMain->isAncestorOf(QApplication::focusWidget())
                || QApplication::focusWidget() == f.edit->cbbRemarkMain);
    }

    void linesCanBeRemovedAndTypingUndone()
    {
        MainFixture f;
        f.show();
        f.main->activateWindow();
        QTableWidget *grid = f.edit->sgAdd;
        typeIntoCell(grid, 0, ColQuantity, u"3"_s);
        typeIntoCell(grid, 0, ColPrice, u"33.335"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // the price counts in cents, as it is printed: 3 x 33.34
        QTRY_COMPARE(grid->item(0, ColPrice)->text(), u"33.34"_s);
        QCOMPARE(grid->item(0, ColAmount)->text(), u"100.02"_s);
        typeIntoCell(grid, 1, ColQuantity, u"1"_s);
        typeIntoCell(grid, 1, ColPrice, u"50"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(f.edit->edtTotalMoney->text(), u"150.02"_s);

        // Esc while typing puts the cell and the amounts back
        typeIntoCell(grid, 1, ColQuantity, u"7"_s);
        // With 7 still in the open editor, the total already reads 7 x 50 + 100.02 = 450.02. Esc
        // then brings back quantity 1 and 150.02.
        QCOMPARE(f.edit->edtTotalMoney->text(), u"450.02"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(grid->item(1, ColQuantity)->text(), u"1"_s);
        QCOMPARE(f.edit->edtTotalMoney->text(), u"150.02"_s);

        // clearing quantity and price removes the line's amount
        typeIntoCell(grid, 0, ColQuantity, QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        typeIntoCell(grid, 0, ColPrice, QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(grid->item(0, ColAmount)->text().isEmpty());
        QCOMPARE(f.edit->edtTotalMoney->text(), u"50.00"_s);

        // Ctrl+Delete removes the current line; the lines below move up
        grid->setFocus();
        grid->setCurrentCell(0, ColCode);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(grid->item(0, ColAmount)->text(), u"50.00"_s);
        QVERIFY(grid->item(1, ColAmount)->text().isEmpty());
        QCOMPARE(grid->item(1, ColLineNo)->text(), u"2"_s);
        QCOMPARE(f.edit->edtTotalMoney->text(), u"50.00"_s);
    }

    // Two M- courses and 45 E- courses are stored, one search for few matches and one for many.
    void popupFitsItsMatchesAndClosesOnTab()
    {
        MainFixture f;
        addCourse(u"M-01"_s, u"数学"_s, 10);
        addCourse(u"M-02"_s, u"数学二"_s, 20);
        for (int i = 0; i < 45; ++i)
            addCourse(u"E-%1"_s.arg(i), u"英语"_s, 30);
        f.show();
        f.main->activateWindow();
        QTableWidget *grid = f.edit->sgAdd;
        typeIntoCell(grid, 0, ColCode, u"M-"_s);
        QVERIFY(f.edit->sgSelect->isVisible());
        QCOMPARE(f.edit->sgSelect->rowCount(), 2);
        // two rows high, below line 1: never over the student form
        const int rowHeight = f.edit->sgSelect->verticalHeader()->defaultSectionSize();
        QVERIFY(f.edit->sgSelect->height() < 4 * rowHeight);
        QVERIFY(f.edit->sgSelect->y() >= grid->mapTo(f.edit, QPoint(0, 0)).y());
        // Tab closes it and fills nothing from it
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!f.edit->sgSelect->isVisible());
        QCOMPARE(grid->item(0, ColCode)->text(), u"M-"_s);
        QVERIFY(!grid->item(0, ColMajor) || grid->item(0, ColMajor)->text().isEmpty());

        // many matches: a page is read, more as the list is scrolled to its end
        typeIntoCell(grid, 1, ColCode, u"E-"_s);
        QVERIFY(f.edit->sgSelect->isVisible());
        QVERIFY(f.edit->sgSelect->rowCount() < 45);
        QScrollBar *bar = f.edit->sgSelect->verticalScrollBar();
        for (int i = 0; i < 10; ++i) {
            bar->setValue(bar->maximum());
            QApplication::processEvents();
        }
        QCOMPARE(f.edit->sgSelect->rowCount(), 45);
        // focus leaving the grid closes it
        f.edit->edtStudentNO->setFocus();
        QVERIFY(!f.edit->sgSelect->isVisible());
    }

    // A negative total is questioned before saving: No stores nothing, Yes stores -10.0. The sink
    // then holds two messages in all, one per attempt.
    void negativeAmountsAreAskedAbout()
    {
        MainFixture f;
        f.show();
        setCell(f.edit->sgAdd, 0, ColQuantity, u"-1"_s);
        setCell(f.edit->sgAdd, 0, ColPrice, u"10"_s);
        setCell(f.edit->sgAdd, 0, ColAmount, u"-10.00"_s);
        f.edit->edtTotalMoney->setText(u"-10.00"_s);
        f.sink.answers = {MessageSink::Answer::No};
        QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        QCOMPARE(f.sink.lastText(), u"金额为负数，确定保存吗？"_s);
        QVERIFY(textColumn(u"select ReceiptNO from tb_ReceiptMain"_s).isEmpty());
        f.sink.answers = {MessageSink::Answer::Yes};
        QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        QCOMPARE(f.sink.messages.size(), 2);
        QCOMPARE(textColumn(u"select Total || '' from tb_ReceiptMain"_s), QStringList{u"-10.0"_s});
    }

    // A second receipt for the same student, with the same total on the same day, is questioned.
    // The message names the student, the total and the first receipt's number.
    void samePaymentTwiceIsAskedAbout()
    {
        MainFixture f;
        f.show();
        auto fill = [&] {
            f.edit->cbbStudentName->setEditText(u"李四"_s);
            setCell(f.edit->sgAdd, 0, ColQuantity, u"2"_s);
            setCell(f.edit->sgAdd, 0, ColPrice, u"150"_s);
            setCell(f.edit->sgAdd, 0, ColAmount, u"300.00"_s);
            f.edit->edtTotalMoney->setText(u"300.00"_s);
        };
        fill();
        QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        QCOMPARE(textColumn(u"select ReceiptNO from tb_ReceiptMain"_s), QStringList{u"NO-0001"_s});
        QVERIFY(f.sink.messages.isEmpty());
        fill();
        // A No leaves only the first receipt stored.
        f.sink.answers = {MessageSink::Answer::No};
        QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        QCOMPARE(f.sink.lastText(),
                 u"学生“李四”当天已有一张合计 300.00 元的收据“NO-0001”，可能是重复录入。仍要保存这张收据吗？"_s);
        QCOMPARE(textColumn(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"1"_s});
        // the form is kept for a second thought; saying yes stores it
        f.sink.answers = {MessageSink::Answer::Yes};
        QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        QCOMPARE(textColumn(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"2"_s});
    }

    void arrowsAndEnterPickFromThePopupAfterASave()
    {
        MainFixture f;
        addCourse(u"M-01"_s, u"数学"_s, 10);
        addCourse(u"M-02"_s, u"数学二"_s, 20);
        f.show();
        f.main->activateWindow();
        QTableWidget *grid = f.edit->sgAdd;
        typeIntoCell(grid, 1, ColQuantity, u"2"_s);
        typeIntoCell(grid, 1, ColPrice, u"5"_s);
        QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        QVERIFY2(f.sink.messages.isEmpty(), qPrintable(f.sink.lastText()));
        QCOMPARE(textColumn(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"1"_s});
        // the Enter that picks reaches the grid too; it must not close the editor a second time
        typeIntoCell(grid, 0, ColCode, u"M"_s);
        // Down then Enter picks M-02. Its price of 20 gives an amount of 20.00 at quantity 1, and
        // the cursor moves on to quantity.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(grid->item(0, ColCode) && grid->item(0, ColCode)->text() == u"M-02"_s);
        QCOMPARE(grid->item(0, ColAmount)->text(), u"20.00"_s);
        QCOMPARE(grid->currentColumn(), int(ColQuantity));
    }

    // The student is stored with tuition 2400.5 before show(), so the name box offers the student
    // from the start.
    void studentPickFillsTheForm()
    {
        MainFixture f;
        QVERIFY(ADOHelper::exec(u"insert into tb_Student(StudentNO, StudentName, School, Tuition) values(?, ?, ?, ?)"_s,
                                {u"S7"_s, u"李四"_s, u"实验小学"_s, 2400.5}));
        f.show();
        f.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
        // a new run starts with an empty form, the cursor in the name; the register offers the
        // student, and picking the name fills the form
        QVERIFY(f.edit->cbbStudentName->currentText().isEmpty());
        QVERIFY(f.edit->edtStudentNO->text().isEmpty());
        QVERIFY(f.edit->cbbSchool->currentText().isEmpty());
        QCOMPARE(QApplication::focusWidget(), f.edit->cbbStudentName);
        QCOMPARE(f.edit->cbbStudentName->itemText(0), u"李四"_s);
        // the student refresh keeps the empty name
        f.edit->findChild<QToolButton *>(u"imgRefreshStudentName"_s)->click();
        QVERIFY(f.edit->cbbStudentName->currentText().isEmpty());
        // setCurrentIndex does not emit activated, so the signal is sent by hand, as a user pick
        // would send it. That pick fills the number, school and tuition.
        f.edit->cbbStudentName->setCurrentIndex(0);
        emit f.edit->cbbStudentName->activated(0);
        QCOMPARE(f.edit->cbbStudentName->currentText(), u"李四"_s);
        QCOMPARE(f.edit->edtStudentNO->text(), u"S7"_s);
        QCOMPARE(f.edit->cbbSchool->currentText(), u"实验小学"_s);
        QCOMPARE(f.edit->edtTuition->text(), u"2400.50"_s);  // money, as everywhere
        // tuition takes one decimal point only
        QTest::keyClicks(f.edit->edtTuition, u"."_s);
        QCOMPARE(f.edit->edtTuition->text(), u"2400.50"_s);
        // a click into the number field proposes the number again
        f.edit->edtReceiptNO->setText(u"typed"_s);
        QTest::mouseClick(f.edit->edtReceiptNO, Qt::LeftButton);
        QCOMPARE(f.edit->edtReceiptNO->text(), u"NO-0001"_s);
    }

    // The second click into the current code cell, then the code typed at once: the events are
    // posted together, so every key arrives before anything else happens.
    void codeTypedRightAfterAClickIsKept()
    {
        MainFixture f;
        addCourse(u"MATH01"_s, u"数学"_s, 150);
        addCourse(u"VIP01"_s, u"贵宾课"_s, 128000);
        f.show();
        f.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
        LineGridTable *grid = f.edit->sgAdd;
        clickCell(grid, 1, ColCode);
        QCOMPARE(grid->currentRow(), 1);
        QWindow *window = f.main->windowHandle();
        const QPoint at =
            grid->viewport()->mapTo(f.main.get(), grid->visualRect(grid->model()->index(1, ColCode)).center());
        const QPoint global = f.main->mapToGlobal(at);
        // Events are posted, not sent, so the mouse events and every key wait in the queue
        // together. They are handled one after another with nothing from the test in between.
        QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton,
                                                            Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton,
                                                            Qt::NoButton, Qt::NoModifier));
        for (const QChar c : u"MATH01"_s) {
            // Only digits and upper-case letters are mapped: 'M' becomes Key_A + 12, which is
            // Key_M, and '0' becomes Key_0.
            const auto key = Qt::Key(c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.unicode() - 'A'));
            QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
            QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(c)));
        }
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
        // Both the code and its 150.00 amount must survive, and Enter must still move on to
        // quantity.
        QTRY_COMPARE(grid->cellText(1, ColCode), u"MATH01"_s);
        QCOMPARE(grid->cellText(1, ColAmount), u"150.00"_s);
        QCOMPARE(grid->currentColumn(), int(ColQuantity));
    }

    // Each row gives the typed text and the codes the popup must show, in order; VIP01 matches
    // none of them.
    void popupPutsTheExactCodeFirst_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered");
        const QStringList all{u"ENG0"_s, u"ENG01"_s, u"ENG02"_s, u"XENG0"_s};
        // Typing ENG0 puts the exact code first, then the codes that start with it, then XENG0,
        // which only contains it.
        QTest::newRow("exact, then starting with it") << u"ENG0"_s << all;
        QTest::newRow("letter case") << u"eng01"_s << QStringList{u"ENG01"_s};
        QTest::newRow("no exact code") << u"ENG"_s << all;
        // G0 occurs inside every ENG code but is none of them, so all four are offered in code
        // order.
        QTest::newRow("contained only") << u"G0"_s << QStringList{u"ENG0"_s, u"ENG01"_s, u"ENG02"_s, u"XENG0"_s};
    }

    void popupPutsTheExactCodeFirst()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        MainFixture f;
        // stored out of code order, the exact one oldest and a newer one first in the table
        addCourse(u"ENG0"_s, u"英语"_s, 10);
        addCourse(u"XENG0"_s, u"英语加强"_s, 20);
        addCourse(u"ENG02"_s, u"英语二"_s, 30);
        addCourse(u"ENG01"_s, u"英语一"_s, 40);
        addCourse(u"VIP01"_s, u"贵宾课"_s, 128000);
        f.show();
        f.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
        typeIntoCell(f.edit->sgAdd, 0, ColCode, typed);
        QVERIFY(f.edit->sgSelect->isVisible());
        QStringList shown;
        for (int r = 0; r < f.edit->sgSelect->rowCount(); ++r)
            shown << f.edit->sgSelect->item(r, CoursePopup::ColCode)->text();
        QCOMPARE(shown, offered);
        // The first row is current at once, so a single Enter takes it.
        QCOMPARE(f.edit->sgSelect->currentRow(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(f.edit->sgAdd->cellText(0, ColCode), offered.constFirst());
    }

    // Typing the start of a stored name must neither complete nor select text, and a new name must
    // not bring in another student's data.
    void nameIsNeverCompletedInline()
    {
        MainFixture f;
        addStudent(u"S1"_s, u"Ann"_s);
        addStudent(u"S2"_s, u"Bob"_s);
        addCourse(u"ENG02"_s, u"英语"_s, 50);
        f.show();
        f.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
        QCOMPARE(QApplication::focusWidget(), f.edit->cbbStudentName);
        Keyboard keyboard{f.main->windowHandle()};
        // Only An was typed: nothing completes it to Ann, and nothing is selected.
        keyboard.type(u"An"_s);
        QCOMPARE(f.edit->cbbStudentName->currentText(), u"An"_s);
        QCOMPARE(f.edit->cbbStudentName->lineEdit()->selectedText(), QString());
        keyboard.key(Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), f.edit->sgAdd);
        // a new student: nothing of Ann's is filled in
        QCOMPARE(f.edit->cbbStudentName->currentText(), u"An"_s);
        QVERIFY(f.edit->edtStudentNO->text().isEmpty());
        // The focus is already in the grid's code column, so the typed code goes there.
        keyboard.type(u"ENG02"_s);
        keyboard.key(Qt::Key_Return);
        QTRY_COMPARE(f.edit->sgAdd->cellText(0, ColCode), u"ENG02"_s);
        keyboard.key(Qt::Key_F2);
        QVERIFY2(f.sink.messages.isEmpty(), qPrintable(f.sink.lastText()));
        // The stored receipt has an empty student number and the name An.
        QCOMPARE(textColumn(u"select StudentNO || '|' || StudentName from tb_ReceiptMain"_s), QStringList{u"|An"_s});
    }

    // Four ways to save, each in its own run: the 新增 button, F2, Ctrl+S, and 修改 on a loaded
    // receipt.
    void focusGoesToTheNameAfterASave_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("mouse on 新增") << u"click"_s;
        QTest::newRow("F2") << u"F2"_s;
        QTest::newRow("Ctrl+S") << u"Ctrl+S"_s;
        QTest::newRow("mouse on 修改") << u"edit"_s;
    }

    void focusGoesToTheNameAfterASave()
    {
        QFETCH(QString, how);
        MainFixture f;
        f.show();
        f.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
        // The checkbox state is read first, so the Space check compares against it whatever the
        // setting is.
        const bool autoTime = f.edit->chkUpdateCurTime->isChecked();
        // For 修改 a receipt is stored first and then loaded; the other rows type one line of 1 x
        // 10.
        if (how == u"edit"_s) {
            QVERIFY(ReceiptStore::SaveNewReceipt(
                MakeReceipt(u"NO-0090"_s, QDateTime::currentDateTime(), {}, {}, {Line(u"C1"_s, {}, 1, 10)})));
            f.main->sgListDblClick(u"NO-0090"_s);
        } else {
            typeIntoCell(f.edit->sgAdd, 0, ColQuantity, u"1"_s);
            typeIntoCell(f.edit->sgAdd, 0, ColPrice, u"10"_s);
        }
        if (how == u"click"_s)
            QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        else if (how == u"edit"_s)
            QTest::mouseClick(f.edit->btnEdit, Qt::LeftButton);
        else
            QTest::keyClick(f.main->windowHandle(), how == u"F2"_s ? Qt::Key_F2 : Qt::Key_S,
                            how == u"F2"_s ? Qt::NoModifier : Qt::ControlModifier);
        QVERIFY2(f.sink.messages.isEmpty(), qPrintable(f.sink.lastText()));
        // Every row ends with exactly one receipt: the new one, or the edited one.
        QCOMPARE(textColumn(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"1"_s});
        QCOMPARE(QApplication::focusWidget(), f.edit->cbbStudentName);
        // a Space typed next is the name's, not the 自动 box's
        QTest::keyClick(f.main->windowHandle(), Qt::Key_Space);
        QCOMPARE(f.edit->chkUpdateCurTime->isChecked(), autoTime);

        // a save with nothing to store never hands the focus to the 自动 box either
        QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        QVERIFY(QApplication::focusWidget() != f.edit->chkUpdateCurTime);
        // F3 from the history page and Ctrl+N come back to the name
        f.main->pgc1->setCurrentWidget(f.list);
        f.list->setFocus();
        // F3 switches from the history page back to editing.
        QTest::keyClick(f.main->windowHandle(), Qt::Key_F3);
        QCOMPARE(f.main->pgc1->currentWidget(), f.edit);
        QCOMPARE(QApplication::focusWidget(), f.edit->cbbStudentName);
        f.edit->sgAdd->setFocus();
        QTest::keyClick(f.main->windowHandle(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), f.edit->cbbStudentName);
    }

    // The keyboard road through the real window: name, Enter; per line the code, Enter (picks)
    // and Enter (quantity 1, on to the next line); F2 saves.
    void receiptInAHandfulOfKeys_data()
    {
        // atMost bounds the keys counted by Keyboard::key. One line needs Enter after the name,
        // Enter to pick, Enter for the quantity and F2: 4 keys. Three lines need 1 + 3 x 2 + 1 =
        // 8.
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<int>("atMost");
        QTest::addColumn<QString>("total");
        QTest::newRow("one line") << QStringList{u"ENG01"_s} << 8 << u"100.0"_s;
        // At quantity 1 each, the totals are 100 for one line and 100 + 200 + 250 = 550 for three.
        QTest::newRow("three lines") << QStringList{u"ENG01"_s, u"ENG02"_s, u"PIA"_s} << 14 << u"550.0"_s;
    }

    void receiptInAHandfulOfKeys()
    {
        QFETCH(QStringList, codes);
        QFETCH(int, atMost);
        QFETCH(QString, total);
        MainFixture f;
        addStudent(u"S01"_s, u"Ann"_s);
        // Annabel also starts with Ann and PIANO2 with PIA, so each Enter must take the exact name
        // or code.
        addStudent(u"S02"_s, u"Annabel"_s);
        addCourse(u"ENG01"_s, u"英语一"_s, 100);
        addCourse(u"ENG02"_s, u"英语二"_s, 200);
        addCourse(u"PIA"_s, u"钢琴"_s, 250);
        addCourse(u"PIANO2"_s, u"钢琴二"_s, 300);
        f.show();
        f.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
        Keyboard keyboard{f.main->windowHandle()};
        keyboard.type(u"Ann"_s);
        keyboard.key(Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), f.edit->sgAdd);
        QCOMPARE(f.edit->edtStudentNO->text(), u"S01"_s);
        QCOMPARE(f.edit->cbbSchool->currentText(), u"实验小学"_s);
        // The second Enter keeps quantity 1 and moves on, so each line starts in the next row's
        // code column.
        for (int line = 0; line < codes.size(); ++line) {
            QCOMPARE(f.edit->sgAdd->currentRow(), line);
            QCOMPARE(f.edit->sgAdd->currentColumn(), int(ColCode));
            keyboard.type(codes.at(line));
            keyboard.key(Qt::Key_Return);
            QTRY_COMPARE(f.edit->sgAdd->currentColumn(), int(ColQuantity));
            keyboard.key(Qt::Key_Return);
        }
        keyboard.key(Qt::Key_F2);
        QVERIFY2(f.sink.messages.isEmpty(), qPrintable(f.sink.lastText()));
        QCOMPARE(textColumn(u"select StudentNO || StudentName || '|' || Total from tb_ReceiptMain"_s),
                 QStringList{u"S01Ann|"_s + total});
        // The detail rows come back in the typed order.
        QCOMPARE(textColumn(u"select Code from tb_ReceiptDetail order by ID"_s), codes);
        // The key count is printed for each row, to show how close it comes to the limit.
        qInfo("%d lines: %d keys besides the typed text", int(codes.size()), keyboard.keys);
        QVERIFY(keyboard.keys <= atMost);
        QCOMPARE(QApplication::focusWidget(), f.edit->cbbStudentName);
    }
};

QINGHE_TEST_CLASS(TestReceiptEditor)
#include "tst_ReceiptEditor.moc"
