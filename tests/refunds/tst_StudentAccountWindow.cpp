/*
 * GUI tests for refunds. They cover the refund dialog TfrmRefund, the student account window with
 * its printed statement and Excel export, the refund note in every shipped print template, and the
 * history page's state column. Each test builds data in a fresh TempDataDir, usually A001 for 王五
 * via storeOriginal. It then drives the widgets directly, ticking cells, typing text and clicking
 * buttons, and reads the messages shown through RecordingSink::lastText. Results are checked on
 * the stored receipts, the widget texts, the prepared report pages and the entries of the exported
 * xlsx.
 */
#include "accounts/ufrmStudentAccount.h"
#include "db/ADOHelper.h"
#include "printing/ReceiptPrint.h"
#include "printing/report/ReportTemplate.h"
#include "receipts/ReceiptHistoryModel.h"
#include "receipts/ReceiptHistoryPage.h"
#include "receipts/ReceiptRefund.h"
#include "receipts/ReceiptStore.h"
#include "receipts/ReceiptVoid.h"
#include "receipts/ufrmRefund.h"
#include "session/Session.h"
#include "settings/AppPaths.h"
#include "settings/IniHelper.h"
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"
#include "support/Zip.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace TestSupport;

namespace {

// A001 of 王五 (W01) over 300.00 in two lines (100.00, 200.00).
void storeOriginal()
{
    // Series A from 001, so the original is A001 and the first refund is A002.
    UseNumbering(u"A"_s, u"001"_s);
    // 4 × 25 = 100 and 2 × 100 = 200, for a 300.00 total.
    Receipt r = MakeReceipt(u"A001"_s, ReceiptDateFromText(u"2026-12-01 10:00:00"_s), u"W01"_s, u"王五"_s,
                            {Line(u"C1"_s, u"数学"_s, 4, 25, u"课时"_s), Line(u"C2"_s, u"英语"_s, 2, 100, u"课时"_s)});
    r.payType = u"微信"_s;
    QVERIFY(ReceiptStore::SaveNewReceipt(r));
}

}  // namespace

class TestRefundWindows : public QObject
{
    Q_OBJECT

private slots:
    void init() { CurrentUserName = u"admin"_s; }
    void cleanup() { CurrentUserName.clear(); }

    // The dialog refunds part of a ticked line; a second one offers only what is left and
    // refuses more.
    void refundDialogStoresTheChosenLines()
    {
        TempDataDir data;
        RecordingSink sink;
        storeOriginal();
        {
            TfrmRefund dialog(u"A001"_s);
            QVERIFY(dialog.isReady());
            QVERIFY(dialog.lblOriginal->text().contains(u"可退金额：300.00"_s));
            // Ticks the second line (英语, 200.00) and sets its refund to 50, which the total label
            // reflects straight away.
            dialog.sgLines->item(1, TfrmRefund::ColLine)->setCheckState(Qt::Checked);
            dialog.sgLines->item(1, TfrmRefund::ColRefund)->setText(u"50"_s);
            QCOMPARE(dialog.lblTotal->text(), u"本次退费：50.00"_s);
            // The first click has no reason and is refused with a message naming the reason;
            // nothing is stored.
            QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
            QVERIFY(sink.lastText().contains(u"原因"_s));  // the reason is required
            QVERIFY(dialog.refundNO().isEmpty());
            dialog.edtReason->setText(u"转班"_s);
            QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
            QCOMPARE(dialog.refundNO(), u"A002"_s);
        }
        // The dialog's block has ended, so it is destroyed before the stored refund is read back.
        const auto refund = ReceiptStore::LoadReceipt(u"A002"_s);
        QVERIFY(refund);
        QCOMPARE(QStringList({refund->total.text(), refund->originalNO, refund->refundReason}),
                 (QStringList{u"-50.00"_s, u"A001"_s, u"转班"_s}));
        TfrmRefund second(u"A001"_s);
        // The second dialog counts the 50.00 already refunded.
        QVERIFY(second.lblOriginal->text().contains(u"已退费：50.00"_s));
        // 250.01 is a cent over what is left (300 - 50 = 250), and the refusal names 250.00.
        second.edtAmount->setText(u"250.01"_s);
        QVERIFY(second.rbAmount->isChecked());
        second.edtReason->setText(u"退学"_s);
        QTest::mouseClick(second.btnSave, Qt::LeftButton);
        QVERIFY2(sink.lastText().contains(u"250.00"_s), qPrintable(sink.lastText()));
        QVERIFY(second.refundNO().isEmpty());
    }

    // The 可退 column shows what each line has left after the valid refunds of before: a void
    // refund does not count, and a line refunded in full cannot be ticked. Each step refunds
    // "<line>:<amount>" of A009 (钢琴 2 × 150.00, 英语 1 × 80.00), " void" voids that refund again.
    void refundDialogShowsWhatEachLineHasLeft_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("nothing refunded") << QStringList() << QStringList{u"300.00"_s, u"80.00"_s};
        QTest::newRow("150 of the 2 x 150 line") << QStringList{u"0:150"_s} << QStringList{u"150.00"_s, u"80.00"_s};
        QTest::newRow("a void refund does not count")
            << QStringList{u"0:150 void"_s} << QStringList{u"300.00"_s, u"80.00"_s};
        QTest::newRow("a valid and a void refund of one line")
            << QStringList{u"0:100"_s, u"0:50 void"_s} << QStringList{u"200.00"_s, u"80.00"_s};
        QTest::newRow("a line refunded in full")
            << QStringList{u"1:80"_s, u"0:0.5"_s} << QStringList{u"299.50"_s, u"0.00"_s};
    }
    void refundDialogShowsWhatEachLineHasLeft()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, left);
        TempDataDir data;
        RecordingSink sink;
        // Series A from 009, so the original is A009 and the refunds take the following numbers.
        UseNumbering(u"A"_s, u"009"_s);
        QVERIFY(ReceiptStore::SaveNewReceipt(
            MakeReceipt(u"A009"_s, ReceiptDateFromText(u"2026-12-01 10:00:00"_s), u"W01"_s, u"王五"_s,
                        {Line(u"P1"_s, u"钢琴"_s, 2, 150, u"课时"_s), Line(u"C2"_s, u"英语"_s, 1, 80, u"课时"_s)})));
        const auto original = ReceiptStore::LoadReceipt(u"A009"_s);
        QVERIFY(original);
        for (const QString &step : std::as_const(steps)) {
            // A step such as "0:150 void" splits into "0:150" and "void". The part before ':' is
            // the zero-based line, and the part after is the amount.
            const QStringList parts = step.split(u' ');
            const int line = parts.at(0).section(u':', 0, 0).toInt();
            const double amount = parts.at(0).section(u':', 1).toDouble();
            // RefundOfLine can fail, and its error is shown if it does.
            const auto refundLine = ReceiptRefund::RefundOfLine(original->lines.at(line), Yuan(amount), line + 1);
            QVERIFY2(refundLine, qPrintable(refundLine.error));
            const ReceiptStore::Outcome o = ReceiptRefund::SaveRefund(u"A009"_s, {*refundLine}, u"转班"_s);
            QVERIFY2(o, qPrintable(o.error));
            // parts.value(1) is empty when there is no second word, so only steps ending in "
            // void" void their refund.
            if (parts.value(1) == u"void"_s)
                QVERIFY(ReceiptVoid::VoidReceipt(o.receiptNO, u"退错了"_s).ok);
        }

        TfrmRefund dialog(u"A009"_s);
        QVERIFY(dialog.isReady());
        // The dialog is shown and exposed before its table is read.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.sgLines->horizontalHeaderItem(TfrmRefund::ColLeft)->text(), u"可退"_s);
        QCOMPARE(dialog.sgLines->rowCount(), 2);
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(dialog.sgLines->item(row, TfrmRefund::ColLeft)->text(), left.at(row));
            // what the line offers to refund is what it has left, and only a line with something
            // left can be ticked
            QCOMPARE(dialog.sgLines->item(row, TfrmRefund::ColRefund)->text(), left.at(row));
            // In "a line refunded in full", refunding 80 of the 1 × 80 line leaves 0.00, which can
            // neither be ticked nor edited. The 0.5 taken from the first line leaves 299.50.
            const bool open = left.at(row) != u"0.00"_s;
            QCOMPARE(bool(dialog.sgLines->item(row, TfrmRefund::ColLine)->flags() & Qt::ItemIsUserCheckable), open);
            QCOMPARE(bool(dialog.sgLines->item(row, TfrmRefund::ColRefund)->flags() & Qt::ItemIsEditable), open);
        }
        // the column's amount is what a refund of the line may still take: a cent more is refused
        // (where the receipt as a whole has more left than the line)
        if (left.at(0) != u"300.00"_s && left.at(1) != u"0.00"_s) {
            // With 150.00 left, the refund tried is 150.01.
            Money more = *Money::parse(left.at(0));
            more += Yuan(0.01);
            dialog.sgLines->item(0, TfrmRefund::ColLine)->setCheckState(Qt::Checked);
            dialog.sgLines->item(0, TfrmRefund::ColRefund)->setText(more.text());
            dialog.edtReason->setText(u"退学"_s);
            QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
            QVERIFY(dialog.refundNO().isEmpty());
            // The refusal message names the line's remaining amount.
            QVERIFY2(sink.lastText().contains(u"还可退的金额 "_s + left.at(0)), qPrintable(sink.lastText()));
        }
    }

    // The account window lists the receipt and its refund with the totals, prints an A4
    // statement with them and exports them to Excel.
    void accountWindowStatementAndExport()
    {
        TempDataDir data;
        RecordingSink sink;
        storeOriginal();
        // A 120 refund of A001, stored as A002 and dated 2026-12-03.
        QVERIFY(ReceiptRefund::SaveRefund(u"A001"_s, {ReceiptRefund::RefundOfAmount(Yuan(120))}, u"退学"_s, {},
                                          ReceiptDateFromText(u"2026-12-03 15:00:00"_s)));
        TfrmStudentAccount w(u"W01"_s, u"王五"_s);
        // Two rows: A001, and the refund in the second row.
        QCOMPARE(w.sgAccount->rowCount(), 2);
        QCOMPARE(w.sgAccount->item(1, TfrmStudentAccount::ColKind)->text(), u"退费"_s);
        QCOMPARE(w.sgAccount->item(1, TfrmStudentAccount::ColNote)->text(), u"原收据编号：A001；退学"_s);
        // Net is 300.00 - 120.00 = 180.00.
        QCOMPARE(w.lblTotals->text(), u"已收合计：300.00　　已退合计：120.00　　净额：180.00"_s);

        QStringList warnings;
        const PreparedReport statement =
            TfrmStudentAccount::PrepareStatement(w.account(), QDate(2026, 12, 13), &warnings);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u"\n"_s)));
        QCOMPARE(statement.pages.size(), 1);
        // 210 × 297 is the size of an A4 page in millimetres.
        QCOMPARE(statement.pages[0].size, QSizeF(210, 297));
        QString text;
        // The plain text of every item on the page is joined, so each expected piece only has to
        // appear somewhere.
        for (const DrawItem &item : statement.pages[0].items)
            text += item.plainText() + u"\n"_s;
        for (const QString &expected :
             {u"学生对账单"_s, u"学生姓名：王五"_s, u"已收合计：300.00"_s, u"已退合计：120.00"_s, u"净额：180.00"_s,
              u"-120.00"_s, u"原收据编号：A001；退学"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected));

        QTemporaryDir dir;
        const QString path = dir.filePath(u"account.xlsx"_s);
        // Replaces the file chooser with the temporary path, so clicking export opens no dialog.
        w.chooseExportFile = [&path](const QString &) { return path; };
        QTest::mouseClick(w.btnExportExcel, Qt::LeftButton);
        QCOMPARE(sink.lastText(), u"导出成功！"_s);
        // The xlsx is read as a zip. Text may sit in the shared strings or in the sheet, so "净额"
        // is searched in both.
        const QString shared = QString::fromUtf8(zipEntry(path, "xl/sharedStrings.xml"));
        const QString sheet = QString::fromUtf8(zipEntry(path, "xl/worksheets/sheet1.xml"));
        QVERIFY(QString(shared + sheet).contains(u"净额"_s));
        // The amounts are written as numeric cell values, -120 and 180.
        QVERIFY(sheet.contains(u"<v>-120</v>"_s));
        QVERIFY(sheet.contains(u"<v>180</v>"_s));
    }

    // Every shipped template prints the original's number and the reason on a refund, in full
    // and inside the paper, and nothing of them on a receipt that is not a refund.
    void refundNoteOnRefundsAlone_data()
    {
        QTest::addColumn<QString>("file");
        // The template list is taken while a TempDataDir exists, as it does in the test itself.
        const TempDataDir data;
        const QDir dir(AppPaths::templateDir());
        // One data row for each .fr3 file in the template directory.
        for (const QString &file : dir.entryList({u"*.fr3"_s}, QDir::Files))
            QTest::newRow(qPrintable(file)) << file;
    }
    void refundNoteOnRefundsAlone()
    {
        QFETCH(QString, file);
        TempDataDir data;
        storeOriginal();
        // A002 is the refund of A001. Both the original and the refund are printed below.
        QVERIFY(ReceiptRefund::SaveRefund(u"A001"_s, {ReceiptRefund::RefundOfAmount(Yuan(120))}, u"退学"_s));
        for (const QString &number : {u"A001"_s, u"A002"_s}) {
            ReceiptPrint::ReceiptData receipt;
            QVERIFY(ReceiptPrint::loadReceipt(number, receipt));
            ReceiptPrint::PrintOptions options;
            const ReceiptPrint::Result printed =
                ReceiptPrint::prepare(QDir(AppPaths::templateDir()).filePath(file), receipt, options);
            QVERIFY2(printed.error.isEmpty(), qPrintable(printed.error));
            QVERIFY(!printed.report.pages.isEmpty());
            QStringList notes;
            for (const PreparedPage &page : printed.report.pages) {
                for (const DrawItem &item : page.items) {
                    // Only items whose object name starts with mmRefund are checked.
                    if (!item.objectName.startsWith(u"mmRefund"_s))
                        continue;
                    // simplified() collapses line breaks and runs of spaces, so a wrapped note
                    // still matches.
                    notes << item.plainText().simplified();
                    // Each refund note has to lie wholly inside its page.
                    QVERIFY(QRectF(QPointF(0, 0), page.size).contains(item.rect));
                }
            }
            if (number == u"A001"_s) {
                // The original, which is not a refund, must print no mmRefund text.
                QVERIFY2(notes.isEmpty(), qPrintable(notes.join(u" | "_s)));
            } else {
                QVERIFY(!notes.isEmpty());
                for (const QString &note : std::as_const(notes)) {
                    QVERIFY2(note.contains(u"原收据编号：A001"_s), qPrintable(note));
                    QVERIFY2(note.contains(u"退费原因：退学"_s), qPrintable(note));
                }
            }
        }
    }

    // A template saved again (the designer) keeps hideIfEmpty.
    void hideIfEmptySurvivesSaving()
    {
        TempDataDir data;
        // A shipped template whose mmRefund object has hideIfEmpty set.
        const QString file = QDir(AppPaths::templateDir()).filePath(u"三等分（固定行数）.fr3"_s);
        ReportTemplate t = ReportTemplate::fromFile(file, nullptr);
        // findObject can return null, so the && keeps a missing object from being dereferenced.
        QVERIFY(t.findObject(u"mmRefund"_s) && t.findObject(u"mmRefund"_s)->hideIfEmpty);
        const QString copy = data.filePath(u"copy.fr3"_s);
        // The copy is saved inside the temporary data directory and then loaded again.
        QVERIFY(t.save(copy));
        ReportTemplate again = ReportTemplate::fromFile(copy, nullptr);
        QVERIFY(again.findObject(u"mmRefund"_s) && again.findObject(u"mmRefund"_s)->hideIfEmpty);
        // mmStaff stays without the flag, so saving does not set hideIfEmpty on every object.
        QVERIFY(!again.findObject(u"mmStaff"_s)->hideIfEmpty);
    }

    // The history offers 退费 for its current row; its state column says what was refunded of a
    // receipt (a void refund not counted) and marks a refund as one.
    void historyOffersRefundAndShowsRefunded()
    {
        TempDataDir data;
        storeOriginal();
        // 120 is refunded as A002. The 30 refund becomes A003, which is then voided by SQL.
        QVERIFY(ReceiptRefund::SaveRefund(u"A001"_s, {ReceiptRefund::RefundOfAmount(Yuan(120))}, u"退学"_s));
        const ReceiptStore::Outcome voided =
            ReceiptRefund::SaveRefund(u"A001"_s, {ReceiptRefund::RefundOfAmount(Yuan(30))}, u"退学"_s);
        QVERIFY(voided);
        QVERIFY(ADOHelper::exec(u"update tb_ReceiptMain set Status = ? where ReceiptNO = ?"_s,
                                {Receipt::VoidStatus(), voided.receiptNO}));
        ReceiptHistoryPage page;
        // Three rows: A001 and its two refunds.
        QCOMPARE(page.LoadHistory(), 3);
        QVERIFY(page.btnRefund);
        QCOMPARE(page.btnRefund->text(), u"退费"_s);
        QStringList states;
        for (int row = 0; row < page.model->rowCount(); ++row)
            states << page.model->receiptNO(row) + u" "_s
                          + page.model->index(row, ReceiptHistoryModel::ColStatus).data().toString();
        // Rows run from the newest number. A001 shows 已退 120.00, because its void refund of 30 is
        // not counted.
        QCOMPARE(states, (QStringList{u"A003 作废"_s, u"A002 退费"_s, u"A001 已退 120.00"_s}));
    }
};

QINGHE_TEST_CLASS(TestRefundWindows)

#include "tst_StudentAccountWindow.moc"
