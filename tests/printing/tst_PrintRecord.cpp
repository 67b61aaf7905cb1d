/*
 * Tests that receipt prints are counted, marked and audited. The first print of a receipt has no
 * reprint mark, and each later one carries 补打 with its print number and day. PrintCount in
 * tb_ReceiptMain and rows in tb_AuditLog follow every recorded print, and exports are not counted.
 * A voided receipt carries a 作废 stamp on every part. init gives each test a fresh data directory,
 * the user admin and receipt A1 with three lines, and cleanup removes them. PDF output is read
 * through the external pdftotext, and the tests that need it skip when it is not installed.
 */
#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "printing/PrintRecord.h"
#include "printing/ReceiptPrint.h"
#include "printing/ReceiptPrinter.h"
#include "printing/report/ReportPainter.h"
#include "printing/report/ReportPreview.h"
#include "receipts/ReceiptStore.h"
#include "session/Session.h"
#include "settings/IniHelper.h"
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace TestSupport;

namespace {

// lineCount lines that differ only in their last argument, 100 + i. The receipt has a fixed time,
// student and name.
Receipt receiptWithLines(const QString &number, int lineCount)
{
    QList<ReceiptLine> lines;
    for (int i = 0; i < lineCount; ++i)
        lines << Line({}, u"钢琴"_s, 1, 100 + i);
    return MakeReceipt(number, QDateTime(QDate(2026, 12, 1), QTime(9, 30)), u"S1"_s, u"张三"_s, lines);
}

// The texts of a page's items drawn from objects whose name starts with prefix.
QStringList textsOf(const PreparedPage &page, const QString &prefix)
{
    QStringList texts;
    for (const DrawItem &item : page.items) {
        // Empty texts are skipped, so the list has one entry per part that actually shows the
        // mark.
        if (item.objectName.startsWith(prefix) && !item.plainText().isEmpty())
            texts << item.plainText();
    }
    return texts;
}

// Counts only the stamp items whose text is 作废.
int stampsOn(const PreparedPage &page)
{
    return int(std::count_if(page.items.cbegin(), page.items.cend(), [](const DrawItem &item) {
        return item.kind == DrawItem::Stamp && item.plainText() == u"作废"_s;
    }));
}

// Today's date in yyyy-MM-dd, the format the marks use.
QString today()
{
    return QDate::currentDate().toString(u"yyyy-MM-dd"_s);
}

// The text of a PDF without white space; empty without pdftotext.
QString pdfText(const QString &file)
{
    QProcess p;
    // -raw keeps text in content-stream order, and "-" sends it to standard output.
    p.start(u"pdftotext"_s, {u"-raw"_s, file, u"-"_s});
    p.waitForFinished(60000);
    // Removing all white space makes comparisons independent of how pdftotext splits lines. This
    // is why the expected PDF marks are written without the blanks that prepared pages show
    // ("第2次打印" against "第 2 次打印").
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(u"\\s"_s));
}

QStringList auditRows(const QString &receiptNO)
{
    // "Action|Detail" rows for the receipt's print and reprint actions only, in the order they
    // were written.
    return textColumn(
        u"select Action || '|' || Detail from tb_AuditLog where ReceiptNO = ? and Action in (?, ?) order by ID"_s,
        {receiptNO, AuditTrail::ActionPrint(), AuditTrail::ActionReprint()});
}

int printCount(const QString &receiptNO)
{
    // A missing receipt row gives an empty list, which value(0).toInt() turns into 0.
    return textColumn(u"select PrintCount from tb_ReceiptMain where ReceiptNO = ?"_s, {receiptNO}).value(0).toInt();
}

}  // namespace

class TestPrintRecord : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reprintMarkOnEveryPart_data();
    void reprintMarkOnEveryPart();
    void printsAreCountedMarkedAndAudited();
    void unrecordedPrintIsSaid();
    void marksFollowTheStoredCountAfterTheDesigner();
    void voidMarkOnEveryPart_data();
    void voidMarkOnEveryPart();

private:
    // Held by a pointer so that init can create a new data directory for each test and cleanup can
    // destroy it before the next one.
    std::unique_ptr<TempDataDir> m_data;
    // One output directory for the whole class, so a later test overwrites PDFs with the same
    // names.
    QTemporaryDir m_out;
};

void TestPrintRecord::init()
{
    m_data = std::make_unique<TempDataDir>();
    QVERIFY(m_data->isValid());
    CurrentUserName = u"admin"_s;
    // Every test starts with A1 saved and never printed.
    QVERIFY(ReceiptStore::SaveNewReceipt(receiptWithLines(u"A1"_s, 3)));
}

void TestPrintRecord::cleanup()
{
    m_data.reset();
    CurrentUserName.clear();
}

void TestPrintRecord::reprintMarkOnEveryPart_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<bool>("multi");  // all three parts on one sheet
    for (const QString &name :
         {u"三等分（固定行数）"_s, u"三等分（自适应行数）"_s, u"三等分无明细"_s, u"二等分（固定行数）"_s,
          u"二等分（自适应行数）"_s, u"A4纸张（固定行数）"_s, u"A4纸张（自适应行数）"_s})
        QTest::newRow(qPrintable(name)) << name << false;
    QTest::newRow("A4纸张（一纸三联）") << u"A4纸张（一纸三联）"_s << true;
}

void TestPrintRecord::reprintMarkOnEveryPart()
{
    QFETCH(QString, templateName);
    QFETCH(bool, multi);

    ReceiptPrint::PrintOptions options;
    // The multi template is prepared with onePaperOneLian false, which puts all three parts on one
    // sheet.
    options.onePaperOneLian = !multi;
    // Parts 2 and 3 are enabled, so three parts are produced.
    options.lian2 = options.lian3 = true;
    const QString file = ReceiptPrint::templateFile(templateName);
    const int parts = multi ? 3 : 1;  // parts on each page

    // The first print is the original: no mark.
    ReceiptPrint::ReceiptData data;
    QVERIFY(ReceiptPrint::loadReceipt(u"A1"_s, data));
    // prepare returns the report together with an error text and warnings. Both must be empty
    // here.
    ReceiptPrint::Result first = ReceiptPrint::prepare(file, data, options);
    QVERIFY2(first.error.isEmpty() && first.warnings.isEmpty(), qPrintable(first.error + first.warnings.join(u'\n')));
    for (const PreparedPage &page : first.report.pages)
        QVERIFY(textsOf(page, u"mmReprintMark"_s).isEmpty());

    // After two prints: the third carries the mark with its number and day on every part.
    QVERIFY(PrintRecord::Record({{u"A1"_s, 3}}).result);
    QVERIFY(PrintRecord::Record({{u"A1"_s, 3}}).result);
    // The date given to loadReceipt is the day shown in the mark.
    QVERIFY(ReceiptPrint::loadReceipt(u"A1"_s, data, QDate(2026, 12, 24)));
    const ReceiptPrint::Result third = ReceiptPrint::prepare(file, data, options);
    // Single-part templates give one page per part (3 pages), and the multi template gives one
    // page.
    QCOMPARE(third.report.pages.size(), multi ? 1 : 3);
    const QString mark = u"补打（第 3 次打印 2026-12-24）"_s;
    for (const PreparedPage &page : third.report.pages)
        QCOMPARE(textsOf(page, u"mmReprintMark"_s), QStringList(parts, mark));
}

void TestPrintRecord::printsAreCountedMarkedAndAudited()
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("poppler-utils (pdftotext) is not installed");
    QVERIFY(ReceiptStore::SaveNewReceipt(receiptWithLines(u"B1"_s, 2)));
    // With isLian2 set, direct prints have two parts, which the "2 联" audit details confirm.
    QVERIFY(IniHelper::WriteIniBool(u"Main"_s, u"isLian2"_s, true));
    const QString templateName = u"三等分（固定行数）"_s;
    // Each call creates a new high-resolution PDF printer writing into m_out. When passed as
    // *pdfPrinter(...), it lives until the end of that statement.
    auto pdfPrinter = [&](const QString &name) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(m_out.filePath(name));
        return printer;
    };
    const QString second = u"补打（第2次打印%1）"_s.arg(today());

    // Direct print: the original, then a reprint.
    QVERIFY(ReceiptPrinter::print(u"A1"_s, templateName, *pdfPrinter(u"1.pdf"_s)));
    QVERIFY(ReceiptPrinter::print(u"A1"_s, templateName, *pdfPrinter(u"2.pdf"_s)));
    const QString original = pdfText(m_out.filePath(u"1.pdf"_s));
    QVERIFY2(original.contains(u"A1"_s) && !original.contains(u"补打"_s), qPrintable(original));
    // Both parts of the reprint carry the second-print mark.
    QCOMPARE(pdfText(m_out.filePath(u"2.pdf"_s)).count(second), 2);  // on both parts
    QCOMPARE(printCount(u"A1"_s), 2);

    // From the preview: counted, and the preview then shows what the next print carries.
    const auto preview = ReceiptPrinter::createPreview(u"A1"_s, templateName, nullptr);
    QVERIFY(preview);
    QCOMPARE(textsOf(preview->report().pages.at(0), u"mmReprintMark"_s),
             QStringList{u"补打（第 3 次打印 %1）"_s.arg(today())});
    // Printing from the preview is recorded (count 3). The preview then shows the fourth print's
    // mark, checked here on page 1.
    QVERIFY(preview->printOn(*pdfPrinter(u"3.pdf"_s)));
    QCOMPARE(printCount(u"A1"_s), 3);
    QCOMPARE(textsOf(preview->report().pages.at(1), u"mmReprintMark"_s),
             QStringList{u"补打（第 4 次打印 %1）"_s.arg(today())});
    // Only the second part, twice: the trail says so.
    const auto twice = pdfPrinter(u"4.pdf"_s);
    twice->setCopyCount(2);
    // {1} prints only the second part. With a copy count of 2, the audit detail reads "1 联，2 份".
    QVERIFY(preview->printOn(*twice, {1}));
    QCOMPARE(printCount(u"A1"_s), 4);

    // A batch: the printed receipt marked, the new one its original.
    QVERIFY(ReceiptPrinter::printBatch({u"B1"_s, u"A1"_s}, templateName, *pdfPrinter(u"batch.pdf"_s), nullptr));
    const QString batch = pdfText(m_out.filePath(u"batch.pdf"_s));
    QCOMPARE(batch.count(u"补打（第5次打印%1）"_s.arg(today())), 2);
    QCOMPARE(batch.count(u"补打"_s), 2);
    QCOMPARE(printCount(u"A1"_s), 5);
    QCOMPARE(printCount(u"B1"_s), 1);

    // Only the first print is logged as 打印, and every later one as 补打.
    QCOMPARE(auditRows(u"A1"_s),
             (QStringList{u"打印|第 1 次打印，2 联"_s, u"补打|第 2 次打印，2 联"_s, u"补打|第 3 次打印，2 联"_s,
                          u"补打|第 4 次打印，1 联，2 份"_s, u"补打|第 5 次打印，2 联"_s}));
    QCOMPARE(auditRows(u"B1"_s), QStringList{u"打印|第 1 次打印，2 联"_s});
    QVERIFY(AuditTrail::Check().whole());
}

void TestPrintRecord::unrecordedPrintIsSaid()
{
    RecordingSink sink;
    // Renaming the audit table makes recording fail without touching the receipt.
    QVERIFY(ADOHelper::exec(u"alter table tb_AuditLog rename to tb_AuditLogAway"_s));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_out.filePath(u"lost.pdf"_s));
    // The paper is out, so the print succeeded; that it was not recorded is said.
    QVERIFY(ReceiptPrinter::print(u"A1"_s, u"三等分（固定行数）"_s, printer));
    QVERIFY2(sink.lastText().contains(u"A1"_s) && sink.lastText().contains(u"没能记下"_s), qPrintable(sink.lastText()));
    // PrintCount stays 0, so the count and the audit row are written together or not at all.
    QCOMPARE(printCount(u"A1"_s), 0);  // nothing half written
}

// A print's mark is that of the count stored when it is printed: prints made elsewhere while the
// preview is open, 设计 closed with or without saving, all count; exports carry no mark.
void TestPrintRecord::marksFollowTheStoredCountAfterTheDesigner()
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("poppler-utils (pdftotext) is not installed");
    const QString templateName = u"三等分（固定行数）"_s;
    // Quick export writes into m_out, where the export is then found as 收据_A1.pdf.
    QVERIFY(IniHelper::WriteIniString(u"Main"_s, u"QuickPdfFolder"_s, m_out.path()));
    auto printOn = [&](ReportPreview &preview, const QString &name) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_out.filePath(name));
        // Returns the PDF's text, or an empty string when printOn fails, which makes the mark
        // counts fail.
        return preview.printOn(printer) ? pdfText(m_out.filePath(name)) : QString();
    };
    auto mark = [](int n) { return u"补打（第%1次打印%2）"_s.arg(n).arg(today()); };
    // 设计, then 关闭 (after 保存 when save is true)
    auto design = [](ReportPreview &preview, bool save) {
        // The queued call runs only once an event loop spins. Triggering actDesign below does not
        // return until the designer is closed, so the call acts on the open modal designer.
        QTimer::singleShot(0, qApp, [save] {
            QPointer<QWidget> designer = QApplication::activeModalWidget();
            QVERIFY(designer && designer->objectName() == u"frmReportDesigner"_s);
            if (save)
                designer->findChild<QAction *>(u"actSave"_s)->trigger();
            designer->findChild<QAction *>(u"actClose"_s)->trigger();
        });
        preview.findChild<QAction *>(u"actDesign"_s)->trigger();
    };

    const auto preview = ReceiptPrinter::createPreview(u"A1"_s, templateName, nullptr);
    QVERIFY(preview);
    const QString first = printOn(*preview, u"1.pdf"_s);
    QVERIFY2(first.contains(u"A1"_s) && !first.contains(u"补打"_s), qPrintable(first));
    // The second print from the same preview carries the second mark.
    QCOMPARE(printOn(*preview, u"2.pdf"_s).count(mark(2)), 1);
    // printed elsewhere meanwhile
    QPrinter elsewhere(QPrinter::HighResolution);
    elsewhere.setOutputFormat(QPrinter::PdfFormat);
    elsewhere.setOutputFileName(m_out.filePath(u"3.pdf"_s));
    // A print outside the preview moves the stored count to 3, which the preview has not seen.
    QVERIFY(ReceiptPrinter::print(u"A1"_s, templateName, elsewhere));
    QCOMPARE(printCount(u"A1"_s), 3);

    design(*preview, true);
    // After the designer is saved and closed, the preview shows mark 4. It follows the stored
    // count, not only its own prints.
    QCOMPARE(textsOf(preview->report().pages.at(0), u"mmReprintMark"_s),
             QStringList{u"补打（第 4 次打印 %1）"_s.arg(today())});
    QCOMPARE(printOn(*preview, u"4.pdf"_s).count(mark(4)), 1);
    // Closing the designer without saving also leaves the preview printing with the stored count
    // (5).
    design(*preview, false);
    QCOMPARE(printOn(*preview, u"5.pdf"_s).count(mark(5)), 1);
    QCOMPARE(printCount(u"A1"_s), 5);

    // exports are not prints: no mark, not counted
    preview->quickExportPdf();
    const QString exported = pdfText(m_out.filePath(u"收据_A1.pdf"_s));
    QVERIFY2(exported.contains(u"A1"_s) && !exported.contains(u"补打"_s), qPrintable(exported));
    QCOMPARE(printCount(u"A1"_s), 5);
    // Still five audit rows, so the export added none.
    QCOMPARE(auditRows(u"A1"_s).size(), 5);

    // the same from a batch preview
    const auto batch = ReceiptPrinter::createBatchPreview({u"A1"_s}, templateName, nullptr);
    QVERIFY(batch);
    QVERIFY(ReceiptPrinter::print(u"A1"_s, templateName, elsewhere));  // printed meanwhile: the 6th
    // The batch preview was opened at count 5, but the print made meanwhile raised the count to 6.
    // Its print therefore carries mark 7.
    QCOMPARE(printOn(*batch, u"7.pdf"_s).count(mark(7)), 1);
    // The document name gives the quick export its file name, batch.pdf.
    batch->setDocumentName(u"batch"_s);
    batch->quickExportPdf();
    const QString batchExport = pdfText(m_out.filePath(u"batch.pdf"_s));
    QVERIFY2(batchExport.contains(u"A1"_s) && !batchExport.contains(u"补打"_s), qPrintable(batchExport));
    QCOMPARE(printCount(u"A1"_s), 7);
}

void TestPrintRecord::voidMarkOnEveryPart_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QList<int>>("stamps");  // per page

    QTest::newRow("three parts, a sheet each") << u"三等分（固定行数）"_s << 3 << false << QList<int>{1, 1, 1};
    // Six lines overflow the fixed-row template, so each part takes two sheets and every sheet is
    // stamped: 6 stamps in all.
    QTest::newRow("two sheets per part") << u"三等分（固定行数）"_s << 6 << false << QList<int>{1, 1, 1, 1, 1, 1};
    // One sheet holding three parts carries three stamps.
    QTest::newRow("three parts on one sheet") << u"A4纸张（一纸三联）"_s << 3 << true << QList<int>{3};
    QTest::newRow("A4") << u"A4纸张（自适应行数）"_s << 3 << false << QList<int>{1, 1, 1};
}

void TestPrintRecord::voidMarkOnEveryPart()
{
    QFETCH(QString, templateName);
    QFETCH(int, lines);
    QFETCH(bool, multi);
    QFETCH(QList<int>, stamps);

    QVERIFY(ReceiptStore::SaveNewReceipt(receiptWithLines(u"V1"_s, lines)));
    ReceiptPrint::PrintOptions options;
    options.onePaperOneLian = !multi;
    options.lian2 = options.lian3 = true;
    const QString file = ReceiptPrint::templateFile(templateName);
    ReceiptPrint::ReceiptData data;
    QVERIFY(ReceiptPrint::loadReceipt(u"V1"_s, data));
    const ReceiptPrint::Result valid = ReceiptPrint::prepare(file, data, options);
    // The valid receipt's pages carry no stamp.
    QVERIFY(!valid.report.isEmpty());
    for (const PreparedPage &page : valid.report.pages)
        QCOMPARE(stampsOn(page), 0);

    // The receipt is voided directly in the table. loadReceipt then reads the new status and
    // reason.
    QVERIFY(ADOHelper::exec(u"update tb_ReceiptMain set Status = ?, VoidReason = ? where ReceiptNO = ?"_s,
                            {Receipt::VoidStatus(), u"开错金额"_s, u"V1"_s}));
    QVERIFY(ReceiptPrint::loadReceipt(u"V1"_s, data));
    const ReceiptPrint::Result voided = ReceiptPrint::prepare(file, data, options);
    QList<int> found;
    for (const PreparedPage &page : voided.report.pages)
        found << stampsOn(page);
    QCOMPARE(found, stamps);

    // Painted: red where the valid page is not, across the middle of each part.
    const PreparedPage &page = voided.report.pages.constFirst();
    // Both pages are rendered at 50 dots per inch, so millimetres become pixels by 50/25.4. For
    // example, a stamp centred at 100 mm lands at about pixel 196.
    const QImage marked = ReportPainter::renderPage(page, 50),
                 plain = ReportPainter::renderPage(valid.report.pages.constFirst(), 50);
    for (const DrawItem &item : page.items) {
        if (item.kind != DrawItem::Stamp)
            continue;
        const QPointF centre = item.rect.center() * (50 / 25.4);
        int reddened = 0;
        // An 81-pixel horizontal line is scanned through the stamp's centre. It counts the pixels
        // whose red exceeds green by more than 40 on the voided render but not on the valid one,
        // and more than 5 are required.
        for (int dx = -40; dx <= 40; ++dx) {
            const QPoint at(int(centre.x()) + dx, int(centre.y()));
            const QColor now = marked.pixelColor(at), before = plain.pixelColor(at);
            reddened += now.red() > now.green() + 40 && !(before.red() > before.green() + 40);
        }
        QVERIFY2(reddened > 5,
                 qPrintable(u"%1 red pixels across the stamp at %2 mm"_s.arg(reddened).arg(item.rect.center().y())));
    }
}

QINGHE_TEST_CLASS(TestPrintRecord)
#include "tst_PrintRecord.moc"
