#include "app/ufrmMain.h"
#include "helpers/ADOHelper.h"
#include "helpers/GlobalHelperGrid.h"
#include "helpers/IniHelper.h"
#include "receipts/ReceiptEditPage.h"
#include "receipts/ReceiptHistoryModel.h"
#include "receipts/ReceiptHistoryPage.h"
#include "receipts/ReceiptStore.h"
#include "session/Session.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QHeaderView>
#include <QTest>

using namespace TestSupport;
using namespace GlobalHelper::LineGrid;

namespace {

void addCourse(const QString &code, const QString &major, double price)
{
    QVERIFY(ADOHelper::exec(QStringLiteral("insert into tb_Product(Code, Major, Teacher, ProductUnit, Price) values(?, ?, ?, ?, ?)"),
                            {code, major, QStringLiteral("王老师"), QStringLiteral("课时"), price}));
}

void setNumbering(const QString &counter)
{
    IniHelper::WriteIniString(QStringLiteral("Main"), QStringLiteral("ReceiptNOPreCustom"), QStringLiteral("NO-"));
    IniHelper::WriteIniString(QStringLiteral("Main"), QStringLiteral("ReceiptNOPreDate"), QStringLiteral("0"));
    IniHelper::WriteIniString(QStringLiteral("Main"), QStringLiteral("ReceiptNOBeginNum"), counter);
}

void clickCell(QTableWidget *grid, int row, int column)
{
    const QRect rect = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
}

void setCell(QTableWidget *grid, int row, int column, const QString &text)
{
    if (!grid->item(row, column))
        grid->setItem(row, column, new QTableWidgetItem);
    grid->item(row, column)->setText(text);
}

// Opens the cell's editor and types into it, as the operator does.
void typeIntoCell(QTableWidget *grid, int row, int column, const QString &text)
{
    grid->setCurrentCell(row, column);
    grid->edit(grid->currentIndex());
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor);
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->selectAll();
    QTest::keyClicks(editor, text);
}

struct MainFixture
{
    RecordingSink sink;
    TempDataDir data;
    std::unique_ptr<TfrmMain> main;
    ReceiptEditPage *edit = nullptr;
    ReceiptHistoryPage *list = nullptr;

    explicit MainFixture(const QString &power = QStringLiteral("管理员"))
    {
        CurrentUserName = QStringLiteral("admin");
        CurrentRealName = QStringLiteral("系统管理员");
        CurrentPower = power;
        setNumbering(QStringLiteral("0001"));
        IniHelper::WriteIniBool(QStringLiteral("Main"), QStringLiteral("UpdateCurTime"), false);
    }
    void show()
    {
        main = std::make_unique<TfrmMain>();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        edit = main->tsEdit;
        list = main->tsList;
    }
};

} // namespace

class TestReceiptEditor : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // an editor handed to the wrong view means a cell that was typed and then lost
        QTest::failOnWarning(QRegularExpression(QStringLiteral("commitData|closeEditor")));
    }

    void wholeReceiptThroughThePopup()
    {
        MainFixture f;
        addCourse(QStringLiteral("M-01"), QStringLiteral("数学一对一"), 19.99);
        addCourse(QStringLiteral("E-01"), QStringLiteral("英语小班"), 100);
        f.show();
        QCOMPARE(f.main->pgc1->tabText(0), QStringLiteral("【收据编辑】"));
        QCOMPARE(f.main->pgc1->tabText(1), QStringLiteral("【收据记录：0】"));
        QCOMPARE(f.edit->edtReceiptNO->text(), QStringLiteral("NO-0001"));
        QCOMPARE(f.main->tlbrCurrentUser->text(), QStringLiteral("当前用户：系统管理员 [ 管理员 ]"));
        QCOMPARE(f.edit->cbbPayType->currentText(), QStringLiteral("现金"));
        // a new installation prints on the usual form
        QCOMPARE(f.list->cbbTemplate->currentText(), QStringLiteral("三等分（固定行数）"));
        QCOMPARE(f.list->cbbTemplate->count(), 8);

        f.edit->edtStudentNO->setText(QStringLiteral("S01"));
        f.edit->cbbStudentName->setEditText(QStringLiteral("张三"));

        // typing in the code column is a live search, newest first
        typeIntoCell(f.edit->sgAdd, 0, ColCode, QStringLiteral("0"));
        QVERIFY(f.edit->sgSelect->isVisible());
        QCOMPARE(f.edit->sgSelect->rowCount(), 2);
        QCOMPARE(f.edit->sgSelect->item(0, 1)->text(), QStringLiteral("E-01"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("m"));  // "0m" matches nothing
        QCOMPARE(f.edit->sgSelect->rowCount(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("m-"));  // letter case does not matter
        QCOMPARE(f.edit->sgSelect->rowCount(), 1);
        // Enter picks the course, on line 1 too
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!f.edit->sgSelect->isVisible());
        QCOMPARE(f.edit->sgAdd->item(0, ColCode)->text(), QStringLiteral("M-01"));
        QCOMPARE(f.edit->sgAdd->item(0, ColQuantity)->text(), QStringLiteral("1"));
        QCOMPARE(f.edit->sgAdd->item(0, ColAmount)->text(), QStringLiteral("19.99"));

        // quantity 3: amount, total and capitals follow at once
        typeIntoCell(f.edit->sgAdd, 0, ColQuantity, QStringLiteral("3"));
        QCOMPARE(f.edit->sgAdd->item(0, ColAmount)->text(), QStringLiteral("59.97"));
        QCOMPARE(f.edit->edtTotalMoney->text(), QStringLiteral("59.97"));
        QCOMPARE(f.edit->edtTotalMoneyBig->text(), QStringLiteral("伍拾玖元玖角柒分"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        // a click into the content column opens nothing; one into the code column searches, and
        // a click in the popup fills line 2
        clickCell(f.edit->sgAdd, 1, ColMajor);
        QVERIFY(!f.edit->sgSelect->isVisible());
        clickCell(f.edit->sgAdd, 1, ColCode);
        QVERIFY(f.edit->sgSelect->isVisible());
        QCOMPARE(f.edit->sgSelect->rowCount(), 2);
        clickCell(f.edit->sgSelect, 0, 2);
        QCOMPARE(f.edit->sgAdd->item(1, ColCode)->text(), QStringLiteral("E-01"));
        // Esc on the code column closes the popup; Enter on it picks the popup's course
        clickCell(f.edit->sgAdd, 2, ColCode);
        QVERIFY(f.edit->sgSelect->isVisible());
        QTest::keyClick(f.edit->sgAdd, Qt::Key_Escape);
        QVERIFY(!f.edit->sgSelect->isVisible());
        clickCell(f.edit->sgAdd, 2, ColCode);
        QTest::keyClick(f.edit->sgAdd, Qt::Key_Return);
        QVERIFY(!f.edit->sgSelect->isVisible());
        QCOMPARE(f.edit->sgAdd->item(2, ColCode)->text(), QStringLiteral("E-01"));
        f.edit->sgAdd->setCurrentCell(2, ColCode);
        for (int c = ColCode; c <= ColRemark; ++c)
            setCell(f.edit->sgAdd, 2, c, QString());
        // and line 5 by hand, so amounts stand in rows 1, 2 and 5
        setCell(f.edit->sgAdd, 4, ColCode, QString());
        setCell(f.edit->sgAdd, 4, ColQuantity, QStringLiteral("2"));
        f.edit->sgAdd->setCurrentCell(4, ColPrice);
        setCell(f.edit->sgAdd, 4, ColPrice, QStringLiteral("0.5"));
        QCOMPARE(f.edit->edtTotalMoney->text(), QStringLiteral("160.97"));

        QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        QVERIFY2(f.sink.messages.isEmpty(), qPrintable(f.sink.lastText()));
        QCOMPARE(textColumn(QStringLiteral("select ReceiptNO || '|' || Total || '|' || TotalBig from tb_ReceiptMain")),
                 QStringList{QStringLiteral("NO-0001|160.97|壹佰陆拾零元玖角柒分")});
        QCOMPARE(textColumn(QStringLiteral("select [index] || ':' || Code || ':' || Num || ':' || SubTotal from tb_ReceiptDetail order by ID")),
                 (QStringList{QStringLiteral("1:M-01:3.0:59.97"), QStringLiteral("2:E-01:1.0:100.0"), QStringLiteral("3::2.0:1.0")}));
        QCOMPARE(textColumn(QStringLiteral("select StudentNO || StudentName from tb_Student")), QStringList{QStringLiteral("S01张三")});
        // afterwards: counter advanced, history reloaded, form cleared
        QCOMPARE(f.edit->edtReceiptNO->text(), QStringLiteral("NO-0002"));
        QCOMPARE(f.main->pgc1->tabText(1), QStringLiteral("【收据记录：1】"));
        QCOMPARE(f.edit->edtTotalMoney->text(), QStringLiteral("0.00"));
        QCOMPARE(f.edit->edtTotalMoneyBig->text(), QStringLiteral("零元零角零分"));
        QVERIFY(f.edit->cbbStudentName->currentText().isEmpty());
        QCOMPARE(f.edit->sgAdd->item(0, ColLineNo)->text(), QStringLiteral("1"));
        QVERIFY(f.edit->sgAdd->item(0, ColCode)->text().isEmpty());
        QCOMPARE(f.edit->cbbPayType->currentText(), QStringLiteral("现金"));
    }

    void badNumbersAreRefusedAndTheFormKept_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("pasted quantity") << int(ColQuantity) << QStringLiteral("1..2") << QStringLiteral("第1行的“数量”");
        QTest::newRow("text price") << int(ColPrice) << QStringLiteral("abc") << QStringLiteral("第1行的“单价”");
        QTest::newRow("empty quantity") << int(ColQuantity) << QString() << QStringLiteral("第1行的“数量”");
    }

    void badNumbersAreRefusedAndTheFormKept()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, mentions);
        MainFixture f;
        f.show();
        setCell(f.edit->sgAdd, 0, ColQuantity, QStringLiteral("1"));
        setCell(f.edit->sgAdd, 0, ColPrice, QStringLiteral("10"));
        setCell(f.edit->sgAdd, 0, ColAmount, QStringLiteral("10.00"));
        setCell(f.edit->sgAdd, 0, column, text);
        f.edit->cbbStudentName->setEditText(QStringLiteral("O'Brien 100%_"));
        QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        QCOMPARE(f.sink.messages.size(), 1);
        QVERIFY2(f.sink.lastText().contains(mentions), qPrintable(f.sink.lastText()));
        QVERIFY(textColumn(QStringLiteral("select ReceiptNO from tb_ReceiptMain")).isEmpty());
        QCOMPARE(f.edit->sgAdd->item(0, column)->text(), text);
        QCOMPARE(f.edit->cbbStudentName->currentText(), QStringLiteral("O'Brien 100%_"));
        QCOMPARE(f.edit->edtReceiptNO->text(), QStringLiteral("NO-0001"));

        // an empty tuition is named as well
        setCell(f.edit->sgAdd, 0, column, column == ColPrice ? QStringLiteral("10") : QStringLiteral("1"));
        f.edit->edtTuition->clear();
        QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        QVERIFY(f.sink.lastText().contains(QStringLiteral("学费")));
        QVERIFY(textColumn(QStringLiteral("select ReceiptNO from tb_ReceiptMain")).isEmpty());
    }

    void searchTreatsWildcardsAsText()
    {
        MainFixture f;
        addCourse(QStringLiteral("100%"), QStringLiteral("全科"), 1);
        addCourse(QStringLiteral("A_1"), QStringLiteral("美术"), 1);
        addCourse(QStringLiteral("AB1"), QStringLiteral("书法 'x'"), 1);
        f.show();
        f.edit->SearchCourses(QStringLiteral("%"));
        QCOMPARE(f.edit->sgSelect->rowCount(), 1);
        QCOMPARE(f.edit->sgSelect->item(0, 1)->text(), QStringLiteral("100%"));
        f.edit->SearchCourses(QStringLiteral("_"));
        QCOMPARE(f.edit->sgSelect->rowCount(), 1);
        f.edit->SearchCourses(QStringLiteral("'x'"));
        QCOMPARE(f.edit->sgSelect->rowCount(), 1);
        f.edit->SearchCourses(QStringLiteral("  "));
        QCOMPARE(f.edit->sgSelect->rowCount(), 3);
        QVERIFY(f.sink.messages.isEmpty());
    }

    void editAndDeleteAreForAdministrators()
    {
        MainFixture f(QStringLiteral("普通用户"));
        f.show();
        setCell(f.edit->sgAdd, 0, ColQuantity, QStringLiteral("1"));
        setCell(f.edit->sgAdd, 0, ColPrice, QStringLiteral("10"));
        setCell(f.edit->sgAdd, 0, ColAmount, QStringLiteral("10.00"));
        QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        QCOMPARE(f.list->model->rowCount(), 1);

        f.main->sgListDblClick(f.list->model->receiptNO(0));
        QCOMPARE(f.sink.lastText(), QStringLiteral("只有管理员才能修改收据！"));
        QVERIFY(!f.edit->btnEdit->isEnabled());
        f.main->DeleteSelectedReceipt(f.list->model->receiptNO(0));
        QCOMPARE(f.sink.lastText(), QStringLiteral("只有管理员才能删除收据！"));
        f.main->DeleteAllReceipts();
        QCOMPARE(f.sink.lastText(), QStringLiteral("只有管理员才能删除收据！"));
        QCOMPARE(textColumn(QStringLiteral("select count(*) from tb_ReceiptMain")), QStringList{QStringLiteral("1")});
    }

    void administratorEditsAndDeletes()
    {
        MainFixture f;
        f.show();
        for (int i = 0; i < 2; ++i) {
            setCell(f.edit->sgAdd, 0, ColQuantity, QStringLiteral("1"));
            setCell(f.edit->sgAdd, 0, ColPrice, QStringLiteral("10"));
            setCell(f.edit->sgAdd, 0, ColAmount, QStringLiteral("10.00"));
            f.edit->edtTotalMoney->setText(QStringLiteral("10.00"));
            QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        }
        QCOMPARE(f.list->model->receiptNO(0), QStringLiteral("NO-0002"));

        // a double click loads the receipt; "修改" stores it under the number now entered
        f.main->pgc1->setCurrentWidget(f.list);
        const QModelIndex first = f.list->model->index(1, 1);
        f.list->sgList->setCurrentIndex(first);
        const QPoint at = f.list->sgList->visualRect(first).center();
        QTest::mouseClick(f.list->sgList->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(f.list->sgList->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(f.edit->btnEdit->isEnabled());
        QCOMPARE(f.main->pgc1->currentWidget(), f.edit);
        QCOMPARE(f.edit->edtReceiptNO->text(), QStringLiteral("NO-0001"));
        QCOMPARE(f.edit->sgAdd->item(0, ColAmount)->text(), QStringLiteral("10.00"));
        f.edit->edtReceiptNO->setText(QStringLiteral("NO-0100"));
        QTest::mouseClick(f.edit->btnEdit, Qt::LeftButton);
        QVERIFY2(f.sink.messages.isEmpty(), qPrintable(f.sink.lastText()));
        QCOMPARE(textColumn(QStringLiteral("select ReceiptNO from tb_ReceiptMain order by ReceiptNO")),
                 (QStringList{QStringLiteral("NO-0002"), QStringLiteral("NO-0100")}));
        QVERIFY(!f.edit->btnEdit->isEnabled());

        // "修改" with nothing loaded stores nothing
        f.edit->btnEdit->setEnabled(true);
        f.edit->Clear();
        QTest::mouseClick(f.edit->btnEdit, Qt::LeftButton);
        QVERIFY(f.sink.lastText().contains(QStringLiteral("没有要修改的收据")));
        QCOMPARE(textColumn(QStringLiteral("select count(*) from tb_ReceiptMain")), QStringList{QStringLiteral("2")});

        // delete one at once; delete all after a Yes
        f.main->DeleteSelectedReceipt(QStringLiteral("NO-0100"));
        QCOMPARE(f.main->pgc1->tabText(1), QStringLiteral("【收据记录：1】"));
        f.sink.answers = {MessageSink::Answer::No};
        f.main->DeleteAllReceipts();
        QCOMPARE(f.main->pgc1->tabText(1), QStringLiteral("【收据记录：1】"));
        f.sink.answers = {MessageSink::Answer::Yes};
        f.main->DeleteAllReceipts();
        QCOMPARE(f.sink.lastText(), QStringLiteral("将删除全部收据，删除后不能恢复！\r\r选【是】继续删除，选【否】取消操作"));
        QCOMPARE(f.main->pgc1->tabText(1), QStringLiteral("【收据记录：0】"));
        QVERIFY(textColumn(QStringLiteral("select ReceiptNO from tb_ReceiptDetail")).isEmpty());
    }

    void addPrintPreviewsTheSavedReceipt()
    {
        MainFixture f;
        f.show();
        QStringList previewed;
        f.main->previewReceipt = [&previewed](const QString &number, const QString &) { previewed << number; };
        // the list shows today only, and the receipt is dated long ago: it is not in the list
        f.list->cbbListFilter->setCurrentIndex(1);
        f.edit->edtReceiptDate->setDate(QDate(2020, 1, 1));
        setCell(f.edit->sgAdd, 0, ColQuantity, QStringLiteral("1"));
        setCell(f.edit->sgAdd, 0, ColPrice, QStringLiteral("10"));
        setCell(f.edit->sgAdd, 0, ColAmount, QStringLiteral("10.00"));
        // Enter in a field is "新增并打印"
        QTest::keyClick(f.edit->edtStudentNO, Qt::Key_Return);
        QVERIFY2(f.sink.messages.isEmpty(), qPrintable(f.sink.lastText()));
        QCOMPARE(previewed, QStringList{QStringLiteral("NO-0001")});
        QCOMPARE(f.list->model->rowCount(), 0);
    }

    void doubleClickAndEnterOnAClearedFormStoreNothing()
    {
        MainFixture f;
        f.show();
        QStringList previewed;
        f.main->previewReceipt = [&previewed](const QString &number, const QString &) { previewed << number; };
        setCell(f.edit->sgAdd, 0, ColQuantity, QStringLiteral("1"));
        setCell(f.edit->sgAdd, 0, ColPrice, QStringLiteral("10"));
        setCell(f.edit->sgAdd, 0, ColAmount, QStringLiteral("10.00"));
        // the second click of a double click finds the cleared form: no blank receipt, no message
        // through the window, so the events come as a real double click does: press, release, press
        // (with its double-click event), release
        QTest::mouseDClick(f.main->windowHandle(), Qt::LeftButton, {},
                           f.edit->btnOnlyAdd->mapTo(f.main.get(), f.edit->btnOnlyAdd->rect().center()));
        QVERIFY2(f.sink.messages.isEmpty(), qPrintable(f.sink.lastText()));
        QCOMPARE(textColumn(QStringLiteral("select ReceiptNO from tb_ReceiptMain")), QStringList{QStringLiteral("NO-0001")});
        // a stray Enter later on the cleared form is refused with a word, and previews nothing
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::keyClick(f.edit->edtStudentNO, Qt::Key_Return);
        QCOMPARE(f.sink.messages.size(), 1);
        QVERIFY2(f.sink.lastText().contains(QStringLiteral("明细")), qPrintable(f.sink.lastText()));
        QVERIFY(previewed.isEmpty());
        QCOMPARE(textColumn(QStringLiteral("select count(*) from tb_ReceiptMain")), QStringList{QStringLiteral("1")});
        QCOMPARE(f.edit->edtReceiptNO->text(), QStringLiteral("NO-0002"));
        QVERIFY(f.edit->btnOnlyAdd->isEnabled());
    }

    void editKeepsTheStoredDate()
    {
        MainFixture f;
        IniHelper::WriteIniBool(QStringLiteral("Main"), QStringLiteral("UpdateCurTime"), true);
        Receipt r;
        r.receiptNO = QStringLiteral("NO-0050");
        r.receiptDate = ReceiptDateFromText(QStringLiteral("2026-12-11 10:00:00"));
        r.lines = {ReceiptLine{QStringLiteral("C1"), {}, {}, {}, {}, {}, 1, 10, 10, {}}};
        r.total = 10;
        QVERIFY(ReceiptStore::SaveNewReceipt(r));
        f.show();
        QVERIFY(f.edit->chkUpdateCurTime->isChecked());
        f.main->sgListDblClick(QStringLiteral("NO-0050"));
        QTest::qWait(1200);  // the clock ticks at least once
        QCOMPARE(f.edit->edtReceiptDate->date(), QDate(2026, 12, 11));
        typeIntoCell(f.edit->sgAdd, 0, ColQuantity, QStringLiteral("2"));
        QTest::mouseClick(f.edit->btnEdit, Qt::LeftButton);
        QVERIFY2(f.sink.messages.isEmpty(), qPrintable(f.sink.lastText()));
        QCOMPARE(textColumn(QStringLiteral("select ReceiptDate || '|' || Total from tb_ReceiptMain")),
                 QStringList{QStringLiteral("2026-12-11 10:00:00|20.0")});
        // the form is new again, and the clock runs
        QTRY_COMPARE(f.edit->edtReceiptDate->date(), QDate::currentDate());
    }

    void numberFollowsTheReceiptDay()
    {
        MainFixture f;
        IniHelper::WriteIniString(QStringLiteral("Main"), QStringLiteral("ReceiptNOPreDate"), QStringLiteral("-1"));
        QVERIFY(ADOHelper::exec(QStringLiteral("insert into tb_ReceiptMain(ReceiptNO) values('NO-2612130001')")));
        f.show();
        f.edit->edtReceiptDate->setDate(QDate(2026, 12, 12));
        QCOMPARE(f.edit->edtReceiptNO->text(), QStringLiteral("NO-2612120001"));
        // past midnight; the first number of that day is taken, so the next free one is proposed
        f.edit->edtReceiptDate->setDate(QDate(2026, 12, 13));
        QCOMPARE(f.edit->edtReceiptNO->text(), QStringLiteral("NO-2612130002"));
        // a number typed by hand stays
        f.edit->edtReceiptNO->setText(QStringLiteral("X1"));
        f.edit->edtReceiptDate->setDate(QDate(2026, 12, 14));
        QCOMPARE(f.edit->edtReceiptNO->text(), QStringLiteral("X1"));
    }

    void keyboardOnlyReceipt()
    {
        MainFixture f;
        addCourse(QStringLiteral("M-01"), QStringLiteral("数学一对一"), 120);
        f.show();
        f.main->activateWindow();
        f.edit->edtStudentNO->setFocus();
        QTest::keyClicks(f.edit->edtStudentNO, QStringLiteral("S09"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Wang"));
        // Tab on through the form to the lines
        for (int i = 0; i < 40 && QApplication::focusWidget() != f.edit->sgAdd; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.edit->sgAdd);
        QCOMPARE(f.edit->sgAdd->currentColumn(), int(ColCode));
        QTest::keyClicks(f.edit->sgAdd, QStringLiteral("m-"));  // opens the editor and searches
        QVERIFY(f.edit->sgSelect->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(f.edit->sgAdd->currentColumn(), int(ColQuantity));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // into the price
        QCOMPARE(f.edit->sgAdd->currentColumn(), int(ColPrice));
        QCOMPARE(f.edit->edtTotalMoney->text(), QStringLiteral("360.00"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY2(f.sink.messages.isEmpty(), qPrintable(f.sink.lastText()));
        QCOMPARE(textColumn(QStringLiteral("select StudentNO || StudentName || '|' || Total from tb_ReceiptMain")),
                 QStringList{QStringLiteral("S09Wang|360.0")});
        QVERIFY(f.edit->btnOnlyAdd->toolTip().contains(QStringLiteral("F2")));
        QVERIFY(f.edit->btnAddPrint->toolTip().contains(QStringLiteral("Ctrl+P")));
    }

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
        QVERIFY(f.edit->cbbRemarkMain->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == f.edit->cbbRemarkMain);
    }

    void linesCanBeRemovedAndTypingUndone()
    {
        MainFixture f;
        f.show();
        f.main->activateWindow();
        QTableWidget *grid = f.edit->sgAdd;
        typeIntoCell(grid, 0, ColQuantity, QStringLiteral("3"));
        typeIntoCell(grid, 0, ColPrice, QStringLiteral("33.335"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // the price counts in cents, as it is printed: 3 x 33.34
        QTRY_COMPARE(grid->item(0, ColPrice)->text(), QStringLiteral("33.34"));
        QCOMPARE(grid->item(0, ColAmount)->text(), QStringLiteral("100.02"));
        typeIntoCell(grid, 1, ColQuantity, QStringLiteral("1"));
        typeIntoCell(grid, 1, ColPrice, QStringLiteral("50"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(f.edit->edtTotalMoney->text(), QStringLiteral("150.02"));

        // Esc while typing puts the cell and the amounts back
        typeIntoCell(grid, 1, ColQuantity, QStringLiteral("7"));
        QCOMPARE(f.edit->edtTotalMoney->text(), QStringLiteral("450.02"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(grid->item(1, ColQuantity)->text(), QStringLiteral("1"));
        QCOMPARE(f.edit->edtTotalMoney->text(), QStringLiteral("150.02"));

        // clearing quantity and price removes the line's amount
        typeIntoCell(grid, 0, ColQuantity, QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        typeIntoCell(grid, 0, ColPrice, QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(grid->item(0, ColAmount)->text().isEmpty());
        QCOMPARE(f.edit->edtTotalMoney->text(), QStringLiteral("50.00"));

        // Ctrl+Delete removes the current line; the lines below move up
        grid->setFocus();
        grid->setCurrentCell(0, ColCode);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(grid->item(0, ColAmount)->text(), QStringLiteral("50.00"));
        QVERIFY(grid->item(1, ColAmount)->text().isEmpty());
        QCOMPARE(grid->item(1, ColLineNo)->text(), QStringLiteral("2"));
        QCOMPARE(f.edit->edtTotalMoney->text(), QStringLiteral("50.00"));
    }

    void popupFitsItsMatchesAndClosesOnTab()
    {
        MainFixture f;
        addCourse(QStringLiteral("M-01"), QStringLiteral("数学"), 10);
        addCourse(QStringLiteral("M-02"), QStringLiteral("数学二"), 20);
        for (int i = 0; i < 45; ++i)
            addCourse(QStringLiteral("E-%1").arg(i), QStringLiteral("英语"), 30);
        f.show();
        f.main->activateWindow();
        QTableWidget *grid = f.edit->sgAdd;
        typeIntoCell(grid, 0, ColCode, QStringLiteral("M-"));
        QVERIFY(f.edit->sgSelect->isVisible());
        QCOMPARE(f.edit->sgSelect->rowCount(), 2);
        // two rows high, below line 1: never over the student form
        const int rowHeight = f.edit->sgSelect->verticalHeader()->defaultSectionSize();
        QVERIFY(f.edit->sgSelect->height() < 4 * rowHeight);
        QVERIFY(f.edit->sgSelect->y() >= grid->mapTo(f.edit, QPoint(0, 0)).y());
        // Tab closes it and fills nothing from it
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!f.edit->sgSelect->isVisible());
        QCOMPARE(grid->item(0, ColCode)->text(), QStringLiteral("M-"));
        QVERIFY(!grid->item(0, ColMajor) || grid->item(0, ColMajor)->text().isEmpty());

        // many matches: a page is read, more as the list is scrolled to its end
        typeIntoCell(grid, 1, ColCode, QStringLiteral("E-"));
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

    void negativeAmountsAreAskedAbout()
    {
        MainFixture f;
        f.show();
        setCell(f.edit->sgAdd, 0, ColQuantity, QStringLiteral("-1"));
        setCell(f.edit->sgAdd, 0, ColPrice, QStringLiteral("10"));
        setCell(f.edit->sgAdd, 0, ColAmount, QStringLiteral("-10.00"));
        f.edit->edtTotalMoney->setText(QStringLiteral("-10.00"));
        f.sink.answers = {MessageSink::Answer::No};
        QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        QCOMPARE(f.sink.lastText(), QStringLiteral("金额为负数，确定保存吗？"));
        QVERIFY(textColumn(QStringLiteral("select ReceiptNO from tb_ReceiptMain")).isEmpty());
        f.sink.answers = {MessageSink::Answer::Yes};
        QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        QCOMPARE(f.sink.messages.size(), 2);
        QCOMPARE(textColumn(QStringLiteral("select Total || '' from tb_ReceiptMain")), QStringList{QStringLiteral("-10.0")});
    }

    void arrowsAndEnterPickFromThePopupAfterASave()
    {
        MainFixture f;
        addCourse(QStringLiteral("M-01"), QStringLiteral("数学"), 10);
        addCourse(QStringLiteral("M-02"), QStringLiteral("数学二"), 20);
        f.show();
        f.main->activateWindow();
        QTableWidget *grid = f.edit->sgAdd;
        typeIntoCell(grid, 1, ColQuantity, QStringLiteral("2"));
        typeIntoCell(grid, 1, ColPrice, QStringLiteral("5"));
        QTest::mouseClick(f.edit->btnOnlyAdd, Qt::LeftButton);
        QVERIFY2(f.sink.messages.isEmpty(), qPrintable(f.sink.lastText()));
        QCOMPARE(textColumn(QStringLiteral("select count(*) from tb_ReceiptMain")), QStringList{QStringLiteral("1")});
        // the Enter that picks reaches the grid too; it must not close the editor a second time
        typeIntoCell(grid, 0, ColCode, QStringLiteral("M"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(grid->item(0, ColCode) && grid->item(0, ColCode)->text() == QStringLiteral("M-01"));
        QCOMPARE(grid->item(0, ColAmount)->text(), QStringLiteral("10.00"));
        QCOMPARE(grid->currentColumn(), int(ColQuantity));
    }

    void studentPickFillsTheForm()
    {
        MainFixture f;
        QVERIFY(ADOHelper::exec(QStringLiteral("insert into tb_Student(StudentNO, StudentName, School, Tuition) values(?, ?, ?, ?)"),
                                {QStringLiteral("S7"), QStringLiteral("李四"), QStringLiteral("实验小学"), 2400.5}));
        f.show();
        // the newest student fills the form at once
        QCOMPARE(f.edit->cbbStudentName->currentText(), QStringLiteral("李四"));
        QCOMPARE(f.edit->edtStudentNO->text(), QStringLiteral("S7"));
        QCOMPARE(f.edit->cbbSchool->currentText(), QStringLiteral("实验小学"));
        QCOMPARE(f.edit->edtTuition->text(), QStringLiteral("2400.50"));  // money, as everywhere
        // tuition takes one decimal point only
        QTest::keyClicks(f.edit->edtTuition, QStringLiteral("."));
        QCOMPARE(f.edit->edtTuition->text(), QStringLiteral("2400.50"));
        // a click into the number field proposes the number again
        f.edit->edtReceiptNO->setText(QStringLiteral("typed"));
        QTest::mouseClick(f.edit->edtReceiptNO, Qt::LeftButton);
        QCOMPARE(f.edit->edtReceiptNO->text(), QStringLiteral("NO-0001"));
    }
};

QINGHE_TEST_CLASS(TestReceiptEditor)
#include "tst_ReceiptEditor.moc"
