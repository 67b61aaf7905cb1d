/*
 * Tests receipt printing end to end: which parts get printed, the error text for missing receipts
 * or bad templates, the preview window's navigation, search, page setup and quick PDF, batch
 * previews, and printer choice. Each test runs on a fresh data directory that already holds a
 * three-line sample receipt, stored by init through parameterised inserts. Settings are written to
 * section Main before a receipt is loaded and prepared, so the preview or report reads them. The
 * PDF tests run the external receipt-render tool and check its output with poppler-utils and
 * zbarimg, and skip when those tools are missing.
 */
#include "db/ADOHelper.h"
#include "money/GlobalHelper.h"
#include "printing/PrintSettingStore.h"
#include "printing/ReceiptPrint.h"
#include "printing/ReceiptPrinter.h"
#include "printing/report/ReportPageSetup.h"
#include "printing/report/ReportPreview.h"
#include "settings/AppPaths.h"
#include "settings/IniHelper.h"
#include "signing/ReceiptSignature.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using ReceiptPrint::ReceiptData;

namespace {

// A number that needs its quote bound, not spliced into SQL.
const QString StoredNO = u"QH'2026-0001"_s;

// Builds one insert from every field of the data set except those in skip. Each column name is
// wrapped in brackets and each value is bound to a "?" mark, so text such as StoredNO's quote
// reaches the database unchanged. Returns false when ADOHelper::exec reports failure.
bool insertRow(const QString &table, const ReportDataSet &ds, int row, const QStringList &skip = {})
{
    // columns, marks and values grow in step, so the nth mark binds the nth value to the nth
    // column.
    QStringList columns, marks;
    QVariantList values;
    for (const QString &f : ds.fields()) {
        if (skip.contains(f))
            continue;
        columns << u"["_s + f + u"]"_s;
        marks << u"?"_s;
        // Reads the value from the given row, so one call writes exactly one record.
        values << ds.value(row, f);
    }
    // The table name and column list are formatted into the SQL text; only the values go through
    // binding.
    return bool(
        ADOHelper::exec(u"insert into %1 (%2) values (%3)"_s.arg(table, columns.join(u','), marks.join(u',')), values));
}

// Stores the sample receipt (three lines) under a number (StoredNO), as the receipt store would.
bool storeSampleReceipt(const QString &number = StoredNO, int lines = 3)
{
    // The lines argument sets the number of detail rows; the QR test passes 12 to force several
    // sheets.
    ReceiptData data = ReceiptPrint::sampleReceipt(lines);
    // The sample's own number is replaced so that several receipts can be stored side by side in
    // one data directory.
    data.main.setValue(0, u"ReceiptNO"_s, number);
    // Stops at the first failed insert and leaves any rows already written in place.
    if (!insertRow(u"tb_ReceiptMain"_s, data.main, 0, {u"ReceiptQR"_s, u"ReprintMark"_s}))  // printed, not stored
        return false;
    for (int r = 0; r < data.detail.rowCount(); ++r) {
        // Each detail row gets the same number as the main row, which is how loadReceipt later
        // finds them as one receipt.
        data.detail.setValue(r, u"ReceiptNO"_s, number);
        // The ID column is left out of the detail insert.
        if (!insertRow(u"tb_ReceiptDetail"_s, data.detail, r, {u"ID"_s}))
            return false;
    }
    // Reached only when the main row and all detail rows were inserted.
    return true;
}

// The caption objects' texts on a page, in object order (vertical captions joined again).
QStringList captionsOn(const PreparedPage &page)
{
    // The outer loop runs over the three caption names, so the result is ordered mmLian1, mmLian2,
    // mmLian3 whatever order the items have on the page. A name that appears twice adds two
    // entries.
    QStringList captions;
    for (const QString &name : {u"mmLian1"_s, u"mmLian2"_s, u"mmLian3"_s}) {
        for (const DrawItem &item : page.items) {
            // Only text items count. Stripping newlines and spaces turns a caption drawn one
            // character per line back into a single word.
            if (item.objectName == name && item.kind == DrawItem::Text)
                captions << item.plainText().remove(u'\n').remove(u' ');
        }
    }
    return captions;
}

// Starts the program and waits up to 60 seconds. On timeout it returns an empty string and leaves
// *exitCode alone, so callers preset the code to -1 and a hang fails the check. Otherwise standard
// output comes first, then standard error.
QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    // A program that cannot start also ends here with an empty result.
    if (!p.waitForFinished(60000))
        return {};
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// Renders the stored receipt number with a shipped template into pdf through receipt-render, as a
// template author does; the tool's output, its exit status in *exitCode.
QString renderStored(const QString &templateName, const QString &number, const QStringList &options, const QString &pdf,
                     int *exitCode)
{
    // The arguments are the template file, the output PDF, the database file of the current data
    // directory, and the receipt number, followed by any extra options such as "--multi".
    return run(QStringLiteral(RECEIPT_RENDER),
               QStringList{ReceiptPrint::templateFile(templateName), pdf, u"--db"_s, AppPaths::databaseFile(),
                           u"--receipt"_s, number}
                   + options,
               exitCode);
}

}  // namespace

// Each slot with a _data partner runs once per row added there. init and cleanup wrap every run,
// so no row sees settings or receipts left by another.
class TestReceiptPrint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void partsCaptionsAndSettings_data();
    void partsCaptionsAndSettings();
    void noReceiptToPrint_data();
    void noReceiptToPrint();
    void unreadableTemplateIsNamedInPreview_data();
    void unreadableTemplateIsNamedInPreview();
    void previewNavigatesFindsAndOutlines();
    void pageSetupOpensOnTheTemplatesPaper();
    void quickPdfGoesToTheRememberedFolder();
    void batchPreviewsReceiptsAsOneJob();
    void rememberedPrinterIsUsed_data();
    void rememberedPrinterIsUsed();
    void shippedTemplatesPrintToPdf_data();
    void shippedTemplatesPrintToPdf();
    void qrCodesDecodeAt200Dpi_data();
    void qrCodesDecodeAt200Dpi();

private:
    // Owns the temporary data directory of the running test; init creates it and cleanup drops it.
    std::unique_ptr<TestSupport::TempDataDir> m_data;
};

void TestReceiptPrint::init()
{
    // A new directory per test function and per data row.
    m_data = std::make_unique<TestSupport::TempDataDir>();
    QVERIFY(m_data->isValid());
    // Every test can rely on StoredNO already existing, with three detail lines.
    QVERIFY(storeSampleReceipt());
}

void TestReceiptPrint::cleanup()
{
    // Releasing the pointer ends the directory's lifetime before the next init makes another.
    m_data.reset();
}

void TestReceiptPrint::partsCaptionsAndSettings_data()
{
    QTest::addColumn<QString>("templateName");
    // Each entry is split at its first '='. The key is written as given and the rest becomes the
    // value, which may be empty.
    QTest::addColumn<QStringList>("settings");         // key=value in section Main
    // One inner list per outline entry, in outline order, giving the captions found on that
    // entry's first page.
    QTest::addColumn<QList<QStringList>>("captions");  // per page set: mmLian1..3 as printed
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("turned");

    const QString single = u"三等分（固定行数）"_s;
    const QString three = u"A4纸张（一纸三联）"_s;
    const QString stub = u"①存根联"_s, customer = u"②客户联"_s, finance = u"③财务联"_s;
    // With no settings only the stub part is printed, as a single sheet with one caption.
    QTest::newRow("defaults: the stub only") << single << QStringList{} << QList<QStringList>{{stub}} << 1 << false;
    QTest::newRow("parts 2 and 3, in order") << single << QStringList{u"isLian2=1"_s, u"isLian3=1"_s}
                                             << QList<QStringList>{{stub}, {customer}, {finance}} << 1 << false;
    // Part 3 without part 2 gives two outline entries, stub then finance, with nothing in between.
    QTest::newRow("part 3 only") << single << QStringList{u"isLian3=1"_s} << QList<QStringList>{{stub}, {finance}} << 1
                                 << false;
    QTest::newRow("one sheet, three parts") << three << QStringList{u"isOnePaperOneLian=0"_s}
                                            << QList<QStringList>{{stub, customer, finance}} << 1 << false;
    // When all three parts share one sheet, the part switches change nothing: there is still one
    // entry carrying all three captions.
    QTest::newRow("one sheet ignores part switches")
        << three << QStringList{u"isOnePaperOneLian=0"_s, u"isLian2=1"_s, u"isLian3=1"_s}
        << QList<QStringList>{{stub, customer, finance}} << 1 << false;
    // Without isOnePaperOneLian=0 the three-part template prints one part per sheet, so each sheet
    // repeats the same caption in all three caption objects. isLian2 adds a second sheet for the
    // customer part.
    QTest::newRow("three-part sheet, one part per sheet")
        << three << QStringList{u"isLian2=1"_s}
        << QList<QStringList>{{stub, stub, stub}, {customer, customer, customer}} << 1 << false;
    // Own captions replace the default ones, PrintCopies=3 sets report.copies to 3, and
    // isPortrait=0 marks every page as turned.
    QTest::newRow("own captions, copies, landscape")
        << single
        << QStringList{u"Lian1=存根"_s, u"isLian2=1"_s, u"Lian2=客户"_s, u"PrintCopies=3"_s, u"isPortrait=0"_s}
        << QList<QStringList>{{u"存根"_s}, {u"客户"_s}} << 3 << true;
    // A copies value that does not parse, or an empty one, falls back to 1.
    QTest::newRow("copies not a number") << single << QStringList{u"PrintCopies=abc"_s} << QList<QStringList>{{stub}}
                                         << 1 << false;
    QTest::newRow("copies empty") << single << QStringList{u"PrintCopies="_s} << QList<QStringList>{{stub}} << 1
                                  << false;
}

void TestReceiptPrint::partsCaptionsAndSettings()
{
    QFETCH(QString, templateName);
    QFETCH(QStringList, settings);
    QFETCH(QList<QStringList>, captions);
    QFETCH(int, copies);
    QFETCH(bool, turned);

    // Settings are written before fromSettings is called, because the options read them at that
    // moment.
    for (const QString &s : settings)
        QVERIFY(IniHelper::WriteIniString(u"Main"_s, s.section(u'=', 0, 0), s.section(u'=', 1)));
    ReceiptData data;
    // The receipt goes through the normal load path, so these checks also prove that
    // storeSampleReceipt wrote one main row and three detail rows.
    QVERIFY(ReceiptPrint::loadReceipt(StoredNO, data));
    QCOMPARE(data.main.rowCount(), 1);
    QCOMPARE(data.detail.rowCount(), 3);
    const ReceiptPrint::Result result = ReceiptPrint::prepare(ReceiptPrint::templateFile(templateName), data,
                                                              ReceiptPrint::PrintOptions::fromSettings());
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    // Warnings are checked as well as errors: a template that prepares but warns fails here.
    QVERIFY2(result.warnings.isEmpty(), qPrintable(result.warnings.join(u'\n')));

    const PreparedReport &report = result.report;
    // There is one outline entry per printed part or sheet set, and each entry's firstPage selects
    // the page whose captions are compared.
    QCOMPARE(report.outline.size(), captions.size());
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(captionsOn(report.pages.at(report.outline.at(i).firstPage)), captions.at(i));
    // Every page is checked, not only the first page of each entry.
    QCOMPARE(report.copies, copies);
    for (const PreparedPage &page : report.pages)
        QCOMPARE(page.turned, turned);
}

void TestReceiptPrint::noReceiptToPrint_data()
{
    QTest::addColumn<QString>("receiptNO");
    QTest::addColumn<QString>("told");

    // An empty number means nothing was selected and gets its own message, with no lookup.
    QTest::newRow("none selected") << QString() << u"没有选中的收据"_s;
    // A header text passed as a number is treated like any unknown number: the message names it.
    QTest::newRow("history header row") << u"收据编号"_s << u"找不到收据 收据编号"_s;
    QTest::newRow("deleted meanwhile") << u"QH-0404"_s << u"找不到收据 QH-0404"_s;
}

void TestReceiptPrint::noReceiptToPrint()
{
    QFETCH(QString, receiptNO);
    QFETCH(QString, told);

    // The sink records each message box shown while it is alive.
    TestSupport::RecordingSink sink;
    QVERIFY(!ReceiptPrinter::createPreview(receiptNO, u"三等分（固定行数）"_s, nullptr));
    QVERIFY(!ReceiptPrinter::print(receiptNO, u"三等分（固定行数）"_s));
    // Two messages, one from the failed preview and one from the failed print, so each entry point
    // reports for itself.
    QCOMPARE(sink.messages.size(), 2);
    QVERIFY2(sink.lastText().contains(told), qPrintable(sink.lastText()));
}

void TestReceiptPrint::unreadableTemplateIsNamedInPreview_data()
{
    // "-" is a marker for "write no file"; any other value, including an empty array, is written
    // as the template's contents.
    QTest::addColumn<QByteArray>("content");  // "-": no such file
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing") << QByteArray("-") << u"找不到打印模板文件"_s;
    QTest::newRow("empty") << QByteArray() << u"文件是空的"_s;
    QTest::newRow("malformed") << QByteArray("<Report version=\"1\"><Page index=\"1\"><Band") << u"第 1 行"_s;
}

void TestReceiptPrint::unreadableTemplateIsNamedInPreview()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    const QString name = u"坏模板"_s;
    const QString file = ReceiptPrint::templateFile(name);
    // For the "missing" row no file is created, so templateFile points to a path that does not
    // exist.
    if (content != "-") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    TestSupport::RecordingSink sink;
    // Unlike an unknown receipt, a bad template still yields a preview window. It holds an empty
    // report and carries the error as its message, and no message box is shown.
    const auto preview = ReceiptPrinter::createPreview(StoredNO, name, nullptr);
    QVERIFY(preview);
    QVERIFY(preview->report().isEmpty());
    // The message names the template by its absolute path, so the user can find the file.
    QVERIFY2(preview->message().contains(QFileInfo(file).absoluteFilePath()), qPrintable(preview->message()));
    QVERIFY2(preview->message().contains(reason), qPrintable(preview->message()));
    QVERIFY(sink.messages.isEmpty());

    // Printing directly says the same in a message box.
    QVERIFY(!ReceiptPrinter::print(StoredNO, name));
    QCOMPARE(sink.messages.size(), 1);
    // The print path shows exactly the text the preview would have shown.
    QCOMPARE(sink.lastText(), preview->message());
}

void TestReceiptPrint::previewNavigatesFindsAndOutlines()
{
    // Parts 2 and 3 are switched on, so with three lines the preview holds three one-page parts.
    QVERIFY(IniHelper::WriteIniBool(u"Main"_s, u"isLian2"_s, true));
    QVERIFY(IniHelper::WriteIniBool(u"Main"_s, u"isLian3"_s, true));
    const auto preview = ReceiptPrinter::createPreview(StoredNO, u"三等分（固定行数）"_s, nullptr);
    QVERIFY(preview);
    QCOMPARE(preview->report().pages.size(), 3);
    QCOMPARE(preview->currentPage(), 0);

    auto *outline = preview->findChild<QTreeWidget *>(u"tvOutline"_s);
    QVERIFY(outline);
    // There is one top-level outline item per part, and its text carries a space after the circled
    // number.
    QCOMPARE(outline->topLevelItemCount(), 3);
    QCOMPARE(outline->topLevelItem(2)->text(0), u"③ 财务联"_s);
    // Clicking the first child of the third part jumps to that part's page, index 2.
    emit outline->itemClicked(outline->topLevelItem(2)->child(0), 0);
    QCOMPARE(preview->currentPage(), 2);

    auto *first = preview->findChild<QAction *>(u"actFirst"_s);
    auto *next = preview->findChild<QAction *>(u"actNext"_s);
    QVERIFY(first && next);
    // On the last page, Next is disabled.
    QVERIFY(!next->isEnabled());
    first->trigger();
    QCOMPARE(preview->currentPage(), 0);
    next->trigger();
    QCOMPARE(preview->currentPage(), 1);

    // A vertical caption is found as it reads; the search wraps around to the first page.
    QVERIFY(preview->findNext(u"存根联"_s));
    QCOMPARE(preview->currentPage(), 0);
    // From page 0 the search moves forward to the finance page.
    QVERIFY(preview->findNext(u"财务联"_s));
    QCOMPARE(preview->currentPage(), 2);
    // A search that finds nothing leaves the current page where it was.
    QVERIFY(!preview->findNext(u"没有这段文字"_s));
    QCOMPARE(preview->currentPage(), 2);
}

void TestReceiptPrint::pageSetupOpensOnTheTemplatesPaper()
{
    const auto preview = ReceiptPrinter::createPreview(StoredNO, u"三等分（固定行数）"_s, nullptr);
    QVERIFY(preview);
    QSizeF shown;
    bool onTemplatePaper = false;
    // A zero timer fires once the page setup dialog's own event loop is running, because trigger
    // blocks while the dialog is open. It looks for the visible dialog among the top-level
    // windows, records its paper size and template-paper flag, and accepts it.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<ReportPageSetup *>(w); dialog && dialog->isVisible()) {
                shown = dialog->pageLayout().fullRect(QPageLayout::Millimeter).size();
                onTemplatePaper = dialog->usesTemplatePaper();
                dialog->accept();
            }
        }
    });
    preview->findChild<QAction *>(u"actPageSetup"_s)->trigger();
    QVERIFY(onTemplatePaper);
    // 241 x 93 mm is the paper of this template, the same size the PDF test expects for it.
    QCOMPARE(shown, QSizeF(241, 93));
    // OK on the template's paper keeps every page on its own paper.
    QVERIFY(!preview->findChild<QLabel *>(u"lblStatus"_s)->text().contains(u"打印纸张"_s));
}

void TestReceiptPrint::batchPreviewsReceiptsAsOneJob()
{
    // Receipts of two and five lines are added next to the three-line StoredNO.
    QVERIFY(storeSampleReceipt(u"QH-0002"_s, 2));
    QVERIFY(storeSampleReceipt(u"QH-0003"_s, 5));
    QVERIFY(IniHelper::WriteIniBool(u"Main"_s, u"isLian2"_s, true));
    // The list is deliberately not sorted, to show that the batch keeps the caller's order.
    const QStringList numbers{u"QH-0003"_s, StoredNO, u"QH-0002"_s};
    const auto preview = ReceiptPrinter::createBatchPreview(numbers, u"三等分（固定行数）"_s, nullptr);
    QVERIFY(preview);
    // Each receipt in its two parts, in the order chosen (five lines need a second sheet).
    const PreparedReport &report = preview->report();
    QStringList titles;
    for (const OutlineEntry &e : report.outline)
        titles << e.title.section(u' ', 0, 0) + u'/' + QString::number(e.pageCount);
    QCOMPARE(titles, (QStringList{u"QH-0003/2"_s, u"QH-0003/2"_s, StoredNO + u"/1"_s, StoredNO + u"/1"_s,
                                  u"QH-0002/1"_s, u"QH-0002/1"_s}));
    // 8 pages in total: the five-line receipt takes 2 pages for each of its 2 parts (4), and the
    // other two receipts take 1 page per part (2 each).
    QCOMPARE(report.pages.size(), 8);
    // Pages 0 to 3 belong to QH-0003, so page 4 is the first page of StoredNO and shows the stub
    // caption.
    QCOMPARE(captionsOn(report.pages.at(4)), QStringList{u"①存根联"_s});
}

void TestReceiptPrint::quickPdfGoesToTheRememberedFolder()
{
    QTemporaryDir folder;
    // The folder is a setting, so the quick PDF action writes there without asking.
    QVERIFY(IniHelper::WriteIniString(u"Main"_s, u"QuickPdfFolder"_s, folder.path()));
    const auto preview = ReceiptPrinter::createPreview(StoredNO, u"三等分（固定行数）"_s, nullptr);
    QVERIFY(preview);
    QVERIFY(preview->findChild<QAction *>(u"actDesign"_s)->isEnabled());
    preview->findChild<QAction *>(u"actQuickPdf"_s)->trigger();
    // The file name is built from the receipt number, quote included. The check only requires that
    // the file exists and is not empty.
    QVERIFY(QFileInfo(folder.filePath(u"收据_%1.pdf"_s.arg(StoredNO))).size() > 0);
}

void TestReceiptPrint::rememberedPrinterIsUsed_data()
{
    QTest::addColumn<QString>("remembered");  // PrinterName in Config.ini
    QTest::addColumn<QStringList>("installed");
    // An empty name here stands for the system's default printer.
    QTest::addColumn<QString>("used");  // empty: the system's default printer
    QTest::addColumn<bool>("told");     // the user hears that the printer is missing

    const QStringList installed{u"Office"_s, u"Receipts"_s};
    QTest::newRow("system default") << QString() << installed << QString() << false;
    QTest::newRow("a named queue") << u"Receipts"_s << installed << u"Receipts"_s << false;
    QTest::newRow("queue removed") << u"OldDotMatrix"_s << installed << QString() << true;
}

void TestReceiptPrint::rememberedPrinterIsUsed()
{
    QFETCH(QString, remembered);
    QFETCH(QStringList, installed);
    QFETCH(QString, used);
    QFETCH(bool, told);

    // SavePrinterSettings returns an error text, and empty means it saved.
    QVERIFY(PrintSettingStore::SavePrinterSettings(remembered, remembered, {}).isEmpty());
    // Reads the saved name back and matches it against the given list, not the printers really
    // installed.
    const ReceiptPrinter::PrinterChoice choice =
        ReceiptPrinter::choosePrinter(PrintSettingStore::PrinterName.read(), installed);
    QCOMPARE(choice.name, used);
    // A remembered queue that is not in the list gives an empty name (the default printer) and a
    // problem text that names the missing queue.
    QCOMPARE(!choice.problem.isEmpty(), told);
    if (told)
        QVERIFY2(choice.problem.contains(remembered), qPrintable(choice.problem));
    // The preview's print button starts on the remembered printer.
    const auto preview = ReceiptPrinter::createPreview(StoredNO, u"三等分（固定行数）"_s, nullptr);
    QVERIFY(preview);
    // The preview keeps the remembered name even when that queue is gone.
    QCOMPARE(preview->printerName(), remembered);
}

void TestReceiptPrint::shippedTemplatesPrintToPdf_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QSizeF>("paper");  // mm
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("captions");

    // Paper sizes in millimetres: 241 wide at either 93 or 140 high, and A4.
    const QSizeF third(241, 93), half(241, 140), a4(210, 297);
    const QStringList stub{u"①存根联"_s};
    QTest::newRow("三等分（固定行数）") << u"三等分（固定行数）"_s << third << QStringList{} << stub;
    QTest::newRow("三等分（自适应行数）") << u"三等分（自适应行数）"_s << third << QStringList{} << stub;
    QTest::newRow("二等分（固定行数）") << u"二等分（固定行数）"_s << half << QStringList{} << stub;
    QTest::newRow("二等分（自适应行数）") << u"二等分（自适应行数）"_s << half << QStringList{} << stub;
    QTest::newRow("A4纸张（固定行数）") << u"A4纸张（固定行数）"_s << a4 << QStringList{} << stub;
    QTest::newRow("A4纸张（自适应行数）") << u"A4纸张（自适应行数）"_s << a4 << QStringList{} << stub;
    QTest::newRow("三等分无明细") << u"三等分无明细"_s << third << QStringList{} << stub;
    // The one-sheet three-part template needs "--multi" and must show all three captions on its
    // single page.
    QTest::newRow("A4纸张（一纸三联）") << u"A4纸张（一纸三联）"_s << a4 << QStringList{u"--multi"_s}
                                        << QStringList{u"①存根联"_s, u"②客户联"_s, u"③财务联"_s};
}

void TestReceiptPrint::shippedTemplatesPrintToPdf()
{
    QFETCH(QString, templateName);
    QFETCH(QSizeF, paper);
    QFETCH(QStringList, options);
    QFETCH(QStringList, captions);

    // Both poppler tools are needed for the checks below.
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty()
        || QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty())
        QSKIP("poppler-utils (pdftotext, pdfinfo) are not installed");
    // Every shipped template comes out of the first start.
    QCOMPARE(QDir(AppPaths::templateDir()).entryList({u"*.fr3"_s}, QDir::Files).size(), 8);

    QTemporaryDir out;
    const QString pdf = out.filePath(u"receipt.pdf"_s);
    int code = -1;
    const QString log = renderStored(templateName, StoredNO, options, pdf, &code);
    // Any non-zero exit code fails the row, including the -1 left by a run that never finished.
    QVERIFY2(code == 0, qPrintable(log));
    // Warnings in English or Chinese in the tool's log fail the row even when the exit code is 0.
    QVERIFY2(!log.contains(u"warning"_s, Qt::CaseInsensitive) && !log.contains(u"警告"_s), qPrintable(log));

    const QString info = run(u"pdfinfo"_s, {pdf});
    const QRegularExpressionMatch size = QRegularExpression(u"Page size:\\s+([\\d.]+) x ([\\d.]+) pts"_s).match(info);
    QVERIFY2(size.hasMatch(), qPrintable(info));
    // pdfinfo reports points. 683.15 pts * 25.4 / 72 = 241.0 mm, and a difference of up to 0.3 mm
    // is accepted.
    QVERIFY(std::abs(size.captured(1).toDouble() * 25.4 / 72 - paper.width()) < 0.3);
    QVERIFY(std::abs(size.captured(2).toDouble() * 25.4 / 72 - paper.height()) < 0.3);
    // The sample receipt of three lines must fit on exactly one page.
    QVERIFY2(info.contains(u"Pages:           1"_s), qPrintable(info));

    // In drawing order, so the characters of a vertical caption stay together.
    QString text = run(u"pdftotext"_s, {u"-raw"_s, pdf, u"-"_s});
    // All whitespace is removed, so words that pdftotext splits across lines still match as one
    // string.
    text.remove(QRegularExpression(u"\\s"_s));
    // The amount in words comes from the program's own converter, so the test does not hard-code
    // that text.
    const QString capital = *GlobalHelper::AmountToCapital(1604.5);
    QVERIFY2(text.contains(StoredNO), qPrintable(text));
    QVERIFY2(text.contains(capital), qPrintable(text));
    QVERIFY2(text.contains(u"￥1604.50"_s), qPrintable(text));
    for (const QString &caption : captions)
        QVERIFY2(text.contains(caption), qPrintable(text));

    const QString fonts = run(u"pdffonts"_s, {pdf});
    // At least one NotoSansCJK font must be listed with a "yes" later on the same line of the
    // pdffonts table.
    QVERIFY2(QRegularExpression(u"NotoSansCJK\\S*\\s.*\\byes\\b"_s).match(fonts).hasMatch(), qPrintable(fonts));
}

// A dot-matrix printer gives about 180 dpi: every sheet of every shipped template carries a QR
// code that a 200 dpi scan decodes (rendered by pdftoppm, read by zbarimg), also a receipt long
// enough for several sheets.
void TestReceiptPrint::qrCodesDecodeAt200Dpi_data()
{
    // Each row takes a template, its render options, and the number of QR codes expected on each
    // sheet.
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("perSheet");  // QR codes on each sheet
    for (const QString name :
         {u"三等分（固定行数）"_s, u"三等分（自适应行数）"_s, u"二等分（固定行数）"_s, u"二等分（自适应行数）"_s,
          u"A4纸张（固定行数）"_s, u"A4纸张（自适应行数）"_s, u"三等分无明细"_s, u"A4纸张（一纸三联）"_s}) {
        // Only the three-part sheet carries three codes per sheet, one for each part.
        const bool threeParts = name == u"A4纸张（一纸三联）"_s;
        QTest::newRow(qPrintable(name)) << name << (threeParts ? QStringList{u"--multi"_s} : QStringList{})
                                        << (threeParts ? 3 : 1);
    }
}

void TestReceiptPrint::qrCodesDecodeAt200Dpi()
{
    QFETCH(QString, templateName);
    QFETCH(QStringList, options);
    QFETCH(int, perSheet);
    if (QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty()
        || QStandardPaths::findExecutable(u"zbarimg"_s).isEmpty())
        QSKIP("pdftoppm (poppler-utils) or zbarimg (zbar-tools) is not installed");
    // A fresh number that also holds a quote, with twelve lines so that the receipt spans more
    // than one sheet.
    const QString number = u"QH'2026-0012"_s;
    QVERIFY(storeSampleReceipt(number, 12));
    // Without the signing key, loading the receipt would give no signed text to compare with.
    QVERIFY(ReceiptSignature::ensureKey());  // the program makes its key at start
    ReceiptData data;
    QVERIFY(ReceiptPrint::loadReceipt(number, data));
    // ReceiptQR is filled in when the receipt is loaded, not stored. Every QR code printed must
    // decode to this exact text.
    const QString signedText = data.main.value(0, u"ReceiptQR"_s).toString();
    QVERIFY(!signedText.isEmpty());

    QTemporaryDir out;
    const QString pdf = out.filePath(u"receipt.pdf"_s);
    int code = -1;
    const QString log = renderStored(templateName, number, options, pdf, &code);
    QVERIFY2(code == 0, qPrintable(log));
    // pdftoppm writes one PNG per page, named from the "sheet" prefix. Its output is not checked;
    // the sheet list below is.
    run(u"pdftoppm"_s, {u"-r"_s, u"200"_s, u"-png"_s, pdf, out.filePath(u"sheet"_s)});
    const QStringList sheets = QDir(out.path()).entryList({u"sheet*.png"_s}, QDir::Files, QDir::Name);
    QVERIFY(!sheets.isEmpty());
    if (perSheet > 1)
        QVERIFY2(sheets.size() > 1, "twelve lines take more than one sheet");
    for (const QString &sheet : sheets) {
        QProcess zbar;  // its standard output only: it may complain about D-Bus on standard error
        // All symbologies are disabled and then only QR is enabled. --raw prints each decoded text
        // on its own line without a type prefix.
        zbar.start(u"zbarimg"_s, {u"--raw"_s, u"-q"_s, u"-Sdisable"_s, u"-Sqrcode.enable"_s, out.filePath(sheet)});
        QVERIFY(zbar.waitForFinished(60000));
        const QStringList decoded = QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // The decoded list must hold exactly perSheet copies of the signed text, so a missing,
        // extra or different code fails the sheet.
        QVERIFY2(decoded == QStringList(perSheet, signedText), qPrintable(sheet + u": "_s + decoded.join(u" | "_s)));
    }
}

QINGHE_TEST_CLASS(TestReceiptPrint)
#include "tst_ReceiptPrint.moc"
