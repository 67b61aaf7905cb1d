#include "app/ufrmMain.h"
#include "receipts/GlobalHelperGrid.h"
#include "receipts/ReceiptEditPage.h"
#include "receipts/ReceiptHistoryPage.h"
#include "session/Session.h"
#include "settings/IniHelper.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace TestSupport;
using namespace GlobalHelper::LineGrid;

namespace {

// The other desk: a process of its own, with its own connection to the same database (the Data
// folder's Data.db, or the server its Config.ini names), saving one receipt with the number it
// proposes, as a desk does.
QString otherDeskSaves(const QString &dataDir)
{
    QProcess desk;
    // one save of 3 lines in the shared series; the desk saves once told to go
    desk.start(QStringLiteral(QINGHE_DESK_PROGRAM), {u"--desk"_s, dataDir, u"2"_s, u"1"_s, u"shared"_s, u"3"_s});
    desk.write("go\n");
    desk.closeWriteChannel();
    if (!desk.waitForFinished(60000) || desk.exitStatus() != QProcess::NormalExit || desk.exitCode() != 0)
        return u"failed: "_s + QString::fromUtf8(desk.readAllStandardError());
    // "S <number> <microseconds>" for the receipt it stored
    for (const QString &line : QString::fromUtf8(desk.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(u"S "_s))
            return line.mid(2).section(u' ', 0, 0);
    return u"no number reported"_s;
}

void setCell(QTableWidget *grid, int row, int column, const QString &text)
{
    if (!grid->item(row, column))
        grid->setItem(row, column, new QTableWidgetItem);
    grid->item(row, column)->setText(text);
}

void fillReceipt(ReceiptEditPage *edit, const QString &student)
{
    edit->cbbStudentName->setEditText(student);
    setCell(edit->sgAdd, 0, ColQuantity, u"2"_s);
    setCell(edit->sgAdd, 0, ColPrice, u"150"_s);
    setCell(edit->sgAdd, 0, ColAmount, u"300.00"_s);
    edit->edtTotalMoney->setText(u"300.00"_s);
}

QString historyCaption(TfrmMain &main)
{
    return main.pgc1->tabText(main.pgc1->indexOf(main.tsList));
}

// The desk's window loses the focus to another program and gets it back.
void leaveAndComeBack(TfrmMain &main)
{
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    QTRY_VERIFY(!main.isActiveWindow());
    elsewhere.hide();
    QApplication::setActiveWindow(&main);
    QTRY_VERIFY(main.isActiveWindow());
}

}  // namespace

// Two desks on one database: what the other desk stores shows at this desk, in the number its
// editor proposes and the count of its history, after a save and whenever the window is back in
// front; a proposal the other desk took meanwhile is not saved over.
class TestFreshProposal : public QObject
{
    Q_OBJECT

private slots:
    void otherDesksWorkShows()
    {
        RecordingSink sink;
        TempDataDir data;
        QVERIFY(data.isValid());
        CurrentUserName = u"admin"_s;
        CurrentRealName = u"系统管理员"_s;
        CurrentPower = u"管理员"_s;
        IniHelper::WriteIniString(u"Main"_s, u"ReceiptNOPreCustom"_s, u"NO-"_s);
        IniHelper::WriteIniString(u"Main"_s, u"ReceiptNOPreDate"_s, u"0"_s);
        IniHelper::WriteIniString(u"Main"_s, u"ReceiptNOBeginNum"_s, u"0001"_s);
        IniHelper::WriteIniBool(u"Main"_s, u"UpdateCurTime"_s, false);
        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        ReceiptEditPage *edit = main.tsEdit;
        QCOMPARE(edit->edtReceiptNO->text(), u"NO-0001"_s);

        // the other desk takes the proposed number while this desk's form is being filled
        QCOMPARE(otherDeskSaves(data.path()), u"NO-0001"_s);
        fillReceipt(edit, u"李四"_s);
        QTest::mouseClick(edit->btnOnlyAdd, Qt::LeftButton);
        // stored under the next number, without a word about a number the operator never chose
        QVERIFY2(sink.messages.isEmpty(), qPrintable(sink.lastText()));
        QCOMPARE(textColumn(u"select ReceiptNO from tb_ReceiptMain where StudentName = ?"_s, {u"李四"_s}),
                 QStringList{u"NO-0002"_s});
        QCOMPARE(edit->edtReceiptNO->text(), u"NO-0003"_s);
        QCOMPARE(historyCaption(main), u"【收据记录：2】"_s);

        // the other desk saves right after: back in front, this desk shows it
        QCOMPARE(otherDeskSaves(data.path()), u"NO-0003"_s);
        leaveAndComeBack(main);
        QCOMPARE(edit->edtReceiptNO->text(), u"NO-0004"_s);
        QCOMPARE(historyCaption(main), u"【收据记录：3】"_s);

        // a number typed by hand stays
        edit->edtReceiptNO->setText(u"NO-0100"_s);
        QCOMPARE(otherDeskSaves(data.path()), u"NO-0004"_s);
        leaveAndComeBack(main);
        QCOMPARE(edit->edtReceiptNO->text(), u"NO-0100"_s);
        fillReceipt(edit, u"王五"_s);
        QTest::mouseClick(edit->btnOnlyAdd, Qt::LeftButton);
        QVERIFY2(sink.messages.isEmpty(), qPrintable(sink.lastText()));
        QCOMPARE(textColumn(u"select count(*) from tb_ReceiptMain where ReceiptNO = 'NO-0100'"_s), QStringList{u"1"_s});

        // the history page opened shows the database as it is
        const QString another = otherDeskSaves(data.path());
        QVERIFY2(another.startsWith(u"NO-"_s), qPrintable(another));
        main.pgc1->setCurrentWidget(main.tsList);
        QCOMPARE(historyCaption(main), u"【收据记录：6】"_s);
        QCOMPARE(textColumn(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"6"_s});
    }
};

QINGHE_TEST_CLASS(TestFreshProposal)
#include "tst_FreshProposal.moc"
