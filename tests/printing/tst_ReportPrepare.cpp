/*
 * Checks how ReportEngine lays a template and its datasets out into prepared pages, and the
 * expression, printer and PDF paths that use them. Most tests build a template from XML, give an
 * engine its template and datasets, call prepare, and then search the prepared page items by
 * object name and kind through itemsOf and textOf. prepare in Discard mode starts a new result,
 * while Append adds a part after what is already prepared. The two printer tests write PDF through
 * QPrinter and read page sizes and text positions back with the pdfinfo and pdftotext tools, and
 * they are skipped when those tools are absent.
 */
#include "printing/report/ReportEngine.h"
#include "printing/report/ReportExpression.h"
#include "printing/report/ReportPainter.h"
#include "printing/report/ReportPrinter.h"
#include "support/TestMain.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// A 100 x 60 mm page, margins 5: page header 10, column header 5, rows of 6 from y = 20, footer 5,
// page footer 8 from y = 47. Four flowing rows fit above the page footer (20 .. 44).
ReportTemplate geometryTemplate(const QString &rows, int rowCount)
{
    // The row mode and the row count fill %1 and %2. With "fixed", the band draws rowCount slots
    // on every page. The "adaptive" rows of the data table pass a row count of 0.
    const QString xml =
        uR"(<Report version="1"><Page index="1" width="100" height="60" marginLeft="5" marginTop="5" marginRight="5" marginBottom="5">
  <Band type="PageHeader" height="10"><Memo name="mmHead" x="0" y="0" w="90" h="10">收据 [Main."ReceiptNO"]</Memo></Band>
  <Band type="Header" height="5"><Memo name="mmColumns" x="0" y="0" w="90" h="5">序号</Memo></Band>
  <Band type="MasterData" height="6" dataset="Detail" rows="%1" rowCount="%2">
    <Memo name="cellIndex" x="0" y="0" w="10" h="6" frame="LTRB">[Detail."index"]</Memo>
  </Band>
  <Band type="Footer" height="5"><Memo name="mmTotal" x="0" y="0" w="90" h="5">合计</Memo></Band>
  <Band type="PageFooter" height="8"><Memo name="mmPage" x="0" y="0" w="90" h="8">[Page#]/[TotalPages#]</Memo></Band>
</Page></Report>)"_s.arg(rows)
            .arg(rowCount);
    // A parse error is only logged and the template is still returned. A broken template therefore
    // shows up as failed comparisons of the prepared pages, not at this point.
    QString error;
    ReportTemplate t = ReportTemplate::fromXml(xml.toUtf8(), &error);
    if (!error.isEmpty())
        qWarning() << error;
    return t;
}

// Builds Detail with rows numbered 1 to lines in "index" and an empty "Digits". Zero lines gives
// the two fields and no rows.
ReportDataSet detailRows(int lines)
{
    ReportDataSet detail(u"Detail"_s, {u"index"_s, u"Digits"_s});
    for (int i = 1; i <= lines; ++i)
        detail.appendRow({i, QString()});
    return detail;
}

// Loads the template, a Main dataset with one row whose ReceiptNO "A1" fills the page header, and
// the Detail rows. clear runs first, so each call starts from an emptied engine.
void setUp(ReportEngine &engine, ReportTemplate t, int lines)
{
    engine.clear();
    engine.setTemplate(std::move(t));
    engine.addDataSet(ReportDataSet(u"Main"_s, {u"ReceiptNO"_s}, {{u"A1"_s}}));
    engine.addDataSet(detailRows(lines));
}

// Gathers, in page order, pointers into page.items for every item of the named object with the
// given kind. The pointers stay valid only while that item list is unchanged.
QList<const DrawItem *> itemsOf(const PreparedPage &page, const QString &object, DrawItem::Kind kind)
{
    QList<const DrawItem *> result;
    for (const DrawItem &item : page.items) {
        if (item.objectName == object && item.kind == kind)
            result << &item;
    }
    return result;
}

// Gives the plain text of the object's first text item, or an empty string when the page has no
// such item. A comparison then fails on the value instead of dereferencing nothing.
QString textOf(const PreparedPage &page, const QString &object)
{
    const auto items = itemsOf(page, object, DrawItem::Text);
    return items.isEmpty() ? QString() : items.first()->plainText();
}

}  // namespace

// Each private slot is a test case run by QTest. A slot ending in _data adds the rows that the
// slot of the same name reads with QFETCH.
class TestReportPrepare : public QObject
{
    Q_OBJECT

private slots:
    void pageGeometry_data();
    void pageGeometry();
    void discardAndAppend_data();
    void discardAndAppend();
    void expressions_data();
    void expressions();
    void pageVariables_data();
    void pageVariables();
    void unknownFieldsAreReportedOnce();
    void cellsTakeOneCharacterPerBox_data();
    void cellsTakeOneCharacterPerBox();
    void growingTextPushesTheRestDown();
    void printerGetsEachPageOnItsPaper();
    void calibrationMovesPrintedPagesOnly();
};

// Each row gives the band's row mode, the count of detail lines and the orientation. It then
// lists, per page, the slots that are framed and the rows that carry text.
void TestReportPrepare::pageGeometry_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QList<int>>("slotsPerPage");   // row frames drawn on each page
    QTest::addColumn<QList<int>>("filledPerPage");  // rows that show a line

    // Fixed rows always draw three slots per page. Four lines give filled counts of 3 and 1; seven
    // lines give 3, 3 and 1.
    QTest::newRow("fixed, no line") << u"fixed"_s << 3 << 0 << false << QList<int>{3} << QList<int>{0};
    QTest::newRow("fixed, N - 1") << u"fixed"_s << 3 << 2 << false << QList<int>{3} << QList<int>{2};
    QTest::newRow("fixed, N") << u"fixed"_s << 3 << 3 << false << QList<int>{3} << QList<int>{3};
    QTest::newRow("fixed, N + 1") << u"fixed"_s << 3 << 4 << false << QList<int>{3, 3} << QList<int>{3, 1};
    QTest::newRow("fixed, 2N + 1") << u"fixed"_s << 3 << 7 << false << QList<int>{3, 3, 3} << QList<int>{3, 3, 1};
    QTest::newRow("fixed, turned") << u"fixed"_s << 3 << 2 << true << QList<int>{3} << QList<int>{2};
    // Three adaptive rows end at 38, and the 5 mm footer then ends at 43, above 47, so one page is
    // enough.
    QTest::newRow("adaptive, 3 and footer") << u"adaptive"_s << 0 << 3 << false << QList<int>{3} << QList<int>{3};
    // The footer would be alone on the second page: the last row goes with it, under the headings.
    QTest::newRow("adaptive, footer keeps the last row")
        << u"adaptive"_s << 0 << 4 << false << QList<int>{3, 1} << QList<int>{3, 1};
    // Four rows reach 44 on the first page. The fifth would end at 50, past 47, so it moves with
    // the footer to the second page.
    QTest::newRow("adaptive, a row overflows")
        << u"adaptive"_s << 0 << 5 << false << QList<int>{4, 1} << QList<int>{4, 1};
    QTest::newRow("adaptive, turned") << u"adaptive"_s << 0 << 5 << true << QList<int>{4, 1} << QList<int>{4, 1};
}

// Prepares the report for one row and checks each page in turn: paper size and orientation, the
// row frames, the texts and their positions, the repeated headings, the footer only on the last
// page, and the page numbering.
void TestReportPrepare::pageGeometry()
{
    QFETCH(QString, rows);
    QFETCH(int, rowCount);
    QFETCH(int, lines);
    QFETCH(bool, landscape);
    QFETCH(QList<int>, slotsPerPage);
    QFETCH(QList<int>, filledPerPage);

    ReportEngine engine;
    setUp(engine, geometryTemplate(rows, rowCount), lines);
    // Landscape on template page 1 leaves the layout alone. page.size stays 100 x 60, while
    // paperSize is swapped and turned is set.
    engine.page(1)->landscape = landscape;
    engine.prepare(PrepareMode::Discard);
    const QList<PreparedPage> &pages = engine.prepared().pages;

    QCOMPARE(pages.size(), slotsPerPage.size());
    const int total = int(pages.size());
    for (int p = 0; p < total; ++p) {
        const PreparedPage &page = pages.at(p);
        QCOMPARE(page.size, QSizeF(100, 60));
        QCOMPARE(page.paperSize(), landscape ? QSizeF(60, 100) : QSizeF(100, 60));
        QCOMPARE(page.turned, landscape);

        // Every slot keeps its frame (four sides), filled or blank.
        const auto frames = itemsOf(page, u"cellIndex"_s, DrawItem::Line);
        // Every slot is drawn with four frame lines, so three slots give twelve items.
        QCOMPARE(frames.size(), 4 * slotsPerPage.at(p));
        const auto texts = itemsOf(page, u"cellIndex"_s, DrawItem::Text);
        QCOMPARE(texts.size(), filledPerPage.at(p));
        // Rows start under the page header and the repeated column header, 6 mm apart.
        for (int k = 0; k < frames.size() / 4; ++k)
            QCOMPARE(frames.at(4 * k)->line.p1(), QPointF(5, 20 + 6 * k));
        if (!texts.isEmpty()) {
            // The first text on page p numbers the row that follows all filled rows of the earlier
            // pages. For "fixed, 2N + 1", page 3 starts at 1 + 3 + 3 = 7.
            const int firstLine = std::accumulate(filledPerPage.cbegin(), filledPerPage.cbegin() + p, 1);
            QCOMPARE(texts.first()->plainText(), QString::number(firstLine));
        }

        QCOMPARE(textOf(page, u"mmHead"_s), u"收据 A1"_s);
        // Every row of the data table has at least one slot on each page, so the column heading is
        // expected once on every page.
        QCOMPARE(itemsOf(page, u"mmColumns"_s, DrawItem::Text).size(), slotsPerPage.at(p) > 0 ? 1 : 0);
        // The Footer band is printed only after the last row, so only the last page holds mmTotal.
        QCOMPARE(itemsOf(page, u"mmTotal"_s, DrawItem::Text).size(), p == total - 1 ? 1 : 0);
        // [Page#] and [TotalPages#] are filled after the pages are counted, so every page shows
        // its own number over the final total.
        QCOMPARE(textOf(page, u"mmPage"_s), u"%1/%2"_s.arg(p + 1).arg(total));
        const auto footer = itemsOf(page, u"mmPage"_s, DrawItem::Text);
        // 47 is the page height of 60 less the bottom margin of 5 and the page footer height of 8.
        QCOMPARE(footer.first()->rect.top(), 47.0);
    }
}

void TestReportPrepare::discardAndAppend_data()
{
    // Each test row runs one prepare per letter of sequence. It then compares the outline's
    // zero-based start pages and the page footer text of every prepared page.
    QTest::addColumn<int>("lines");         // fixed rows of 3: more than 3 lines take two pages
    QTest::addColumn<QString>("sequence");  // D: prepare discarding, A: appending
    QTest::addColumn<QList<int>>("firstPages");
    QTest::addColumn<QStringList>("pageNumbers");

    QTest::newRow("one") << 2 << u"D"_s << QList<int>{0} << QStringList{u"1/1"_s};
    QTest::newRow("append") << 2 << u"DA"_s << QList<int>{0, 1} << QStringList{u"1/1"_s, u"1/1"_s};
    // Four lines take two fixed pages per part. Three parts therefore start at pages 0, 2 and 4,
    // and each part counts its pages from 1 again.
    QTest::newRow("three parts of two pages")
        << 4 << u"DAA"_s << QList<int>{0, 2, 4}
        << QStringList{u"1/2"_s, u"2/2"_s, u"1/2"_s, u"2/2"_s, u"1/2"_s, u"2/2"_s};
    // A Discard after two Appends leaves only its own part, both in the outline and in the pages.
    QTest::newRow("discard drops earlier parts") << 4 << u"DAD"_s << QList<int>{0} << QStringList{u"1/2"_s, u"2/2"_s};
    // An Append with nothing prepared before it gives the same result as a first Discard.
    QTest::newRow("append to nothing") << 2 << u"A"_s << QList<int>{0} << QStringList{u"1/1"_s};
}

void TestReportPrepare::discardAndAppend()
{
    QFETCH(int, lines);
    QFETCH(QString, sequence);
    QFETCH(QList<int>, firstPages);
    QFETCH(QStringList, pageNumbers);

    ReportEngine engine;
    setUp(engine, geometryTemplate(u"fixed"_s, 3), lines);
    // Every prepare gets the same name "part". Only the mode changes with the letter; anything
    // other than D appends.
    for (const QChar step : sequence)
        engine.prepare(step == u'D' ? PrepareMode::Discard : PrepareMode::Append, u"part"_s);

    const PreparedReport &report = engine.prepared();
    QCOMPARE(report.pages.size(), pageNumbers.size());
    QList<int> starts;
    // The outline holds one entry per kept part, which is compared by where that part starts.
    for (const OutlineEntry &e : report.outline)
        starts << e.firstPage;
    QCOMPARE(starts, firstPages);
    QStringList numbers;
    for (const PreparedPage &page : report.pages)
        numbers << textOf(page, u"mmPage"_s);
    QCOMPARE(numbers, pageNumbers);
}

void TestReportPrepare::expressions_data()
{
    // Each row expands one text against a single Main row. format is handed to expand as it is,
    // and the row number variable is 7.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    // The quote inside the value A'1 comes through untouched.
    QTest::newRow("quoted field") << u"收据编号：[Main.\"ReceiptNO\"]"_s << QString() << u"收据编号：A'1"_s;
    // Dataset and field names match regardless of case and of blanks inside the brackets, and they
    // need no quotes.
    QTest::newRow("unquoted, spaces, any case") << u"[ main . receiptno ]!"_s << QString() << u"A'1!"_s;
    QTest::newRow("several fields") << u"[Main.\"StudentName\"]（[Main.\"Grade\"]）"_s << QString()
                                    << u"张三（三年级）"_s;
    // money gives two decimals: the double 1604.5 becomes 1604.50, and the text "44.5" becomes
    // 44.50 in the same way.
    QTest::newRow("money") << u"￥[Main.\"Total\"]"_s << u"money"_s << u"￥1604.50"_s;
    QTest::newRow("money of text") << u"[Main.\"Price\"]"_s << u"money"_s << u"44.50"_s;
    // The double 12.0 prints as 12, and 0.1 + 0.2 prints as 0.3 without the extra digits that
    // binary floating point carries.
    QTest::newRow("whole number as is") << u"[Main.\"Num\"]"_s << QString() << u"12"_s;
    QTest::newRow("no binary noise") << u"[Main.\"Sum\"]"_s << QString() << u"0.3"_s;
    QTest::newRow("number:1") << u"[Main.\"Total\"]"_s << u"number:1"_s << u"1604.5"_s;
    // The stored text has seconds. The pattern after "date:" reformats it, and since the pattern
    // has no seconds, they drop out.
    QTest::newRow("date") << u"[Main.\"ReceiptDate\"]"_s << u"date:yyyy-MM-dd HH:mm"_s << u"2026-12-12 14:03"_s;
    // Empty and null values expand to nothing even with a format. A text that is not a number is
    // left as it is under money.
    QTest::newRow("empty value, money") << u"[Main.\"Remark\"]"_s << u"money"_s << QString();
    QTest::newRow("null value") << u"a[Main.\"Nothing\"]b"_s << u"money"_s << u"ab"_s;
    QTest::newRow("not a number stays") << u"[Main.\"StudentName\"]"_s << u"money"_s << u"张三"_s;
    // When the resolver returns nullopt for an unknown field or dataset, the bracket expands to
    // nothing. Brackets that hold no dataset and field stay as written.
    QTest::newRow("unknown field") << u"x[Main.\"Nope\"]y"_s << QString() << u"xy"_s;
    QTest::newRow("unknown dataset") << u"[Nope.\"ReceiptNO\"]"_s << QString() << QString();
    QTest::newRow("brackets that are no field") << u"单价[元]、[备注]"_s << QString() << u"单价[元]、[备注]"_s;
    QTest::newRow("row number") << u"[Line#]."_s << QString() << u"7."_s;
    // With default Variables, page variables stay as written, to be filled once the pages are
    // counted.
    QTest::newRow("page numbers wait") << u"[Page#]/[TotalPages#]"_s << QString() << u"[Page#]/[TotalPages#]"_s;
}

void TestReportPrepare::expressions()
{
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QString, expected);

    // One row of mixed types: texts, doubles, a date held as text, an empty string and a null
    // QVariant. These cover every branch tested above.
    const ReportDataSet main(u"Main"_s,
                             {u"ReceiptNO"_s, u"StudentName"_s, u"Grade"_s, u"Total"_s, u"Price"_s, u"Num"_s, u"Sum"_s,
                              u"ReceiptDate"_s, u"Remark"_s, u"Nothing"_s},
                             {{u"A'1"_s, u"张三"_s, u"三年级"_s, 1604.5, u"44.5"_s, 12.0, 0.1 + 0.2,
                               u"2026-12-12 14:03:05"_s, QString(), QVariant()}});
    // The resolver handed to expand. nullopt marks an unknown dataset or field; a known field
    // yields its value from row 0. The dataset name is compared without regard to case, to match
    // the case-insensitive row above.
    const auto resolve = [&](const QString &dataset, const QString &field) -> std::optional<QVariant> {
        if (dataset.compare(main.name(), Qt::CaseInsensitive) != 0 || main.fieldIndex(field) < 0)
            return std::nullopt;
        return main.value(0, field);
    };
    ReportExpression::Variables vars;
    vars.line = 7;
    QCOMPARE(ReportExpression::expand(text, format, resolve, vars), expected);
}

void TestReportPrepare::pageVariables_data()
{
    // The texts include blanks inside the brackets, which still count as page variables. A field
    // whose name is Page# does not count, and neither does the bare word without brackets.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hasPageVariables");

    QTest::newRow("page") << u"第[Page#]页"_s << true;
    QTest::newRow("total, blanks inside") << u"共[ TotalPages# ]页"_s << true;
    QTest::newRow("page, blanks inside") << u"[ Page# ]"_s << true;
    QTest::newRow("row number") << u"[Line#]"_s << false;
    QTest::newRow("field named so") << u"[Main.\"Page#\"]"_s << false;
    QTest::newRow("no brackets") << u"Page#"_s << false;
}

// A text with page variables is laid out again once its part's pages are counted; one that
// expand() reads as having them must be found so, or it is printed with "[ Page# ]" in it.
void TestReportPrepare::pageVariables()
{
    QFETCH(QString, text);
    QFETCH(bool, hasPageVariables);
    // The quick check and expand must agree: the text expands differently with filled and with
    // default Variables exactly when hasPageVariables reports true.
    QCOMPARE(ReportExpression::hasPageVariables(text), hasPageVariables);
    const ReportExpression::Variables known{0, 2, 5};
    const auto none = [](const QString &, const QString &) -> std::optional<QVariant> { return std::nullopt; };
    QCOMPARE(ReportExpression::expand(text, QString(), none, known)
                 != ReportExpression::expand(text, QString(), none, {}),
             hasPageVariables);
}

// Prepares five rows twice and expects three warnings in all: an unknown field, an unknown dataset
// and an unknown format. Each is reported once, however many rows and prepares use it.
void TestReportPrepare::unknownFieldsAreReportedOnce()
{
    QString error;
    ReportTemplate t = ReportTemplate::fromXml(uR"(<Report><Page index="1" width="100" height="200">
  <Band type="MasterData" height="6" dataset="Detail">
    <Memo x="0" y="0" w="50" h="6">[Detail."index"][Detail."Nope"][Other."X"]</Memo>
    <Memo x="50" y="0" w="50" h="6" format="percent">[Detail."index"]</Memo>
  </Band></Page></Report>)"_s.toUtf8(),
                                               &error);
    // The template parses without error; the unknown names only come up when the data is prepared.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    ReportEngine engine;
    engine.setTemplate(std::move(t));
    engine.addDataSet(detailRows(5));
    engine.prepare(PrepareMode::Discard);
    engine.prepare(PrepareMode::Append);

    QCOMPARE(engine.warnings().size(), 3);
    // The warnings come in the order the objects are read: the unknown field, then the dataset,
    // then the format of the second memo.
    QVERIFY(engine.warnings().at(0).contains(u"Nope"_s));
    QVERIFY(engine.warnings().at(1).contains(u"Other"_s));
    QVERIFY(engine.warnings().at(2).contains(u"percent"_s));
    // The rows still print, the unknown parts empty.
    QCOMPARE(engine.prepared().pages.at(0).items.at(0).plainText(), u"1"_s);
}

// A Cells object spreads its text over nine 4 mm boxes. boxes lists the index of the box each
// drawn character lands in.
void TestReportPrepare::cellsTakeOneCharacterPerBox_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("halign");
    QTest::addColumn<QList<int>>("boxes");  // box of each character shown, left to right
    QTest::addColumn<QString>("shown");

    // Right aligned, six characters fill the last six of the nine boxes, 3 to 8.
    QTest::newRow("right, short") << u"￥96000"_s << u"right"_s << QList<int>{3, 4, 5, 6, 7, 8} << u"￥96000"_s;
    // Ten characters in nine boxes: right alignment drops the first character and keeps the rest.
    QTest::newRow("right, too long keeps the right end")
        << u"1234567890"_s << u"right"_s << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8} << u"234567890"_s;
    QTest::newRow("left") << u"百十"_s << u"left"_s << QList<int>{0, 1} << u"百十"_s;
    // the sign of a negative amount shares the box of its ￥
    QTest::newRow("negative") << u"-￥2000"_s << u"right"_s << QList<int>{4, 5, 6, 7, 8} << u"-￥2000"_s;
    // An empty value draws no character but still draws the boxes.
    QTest::newRow("empty") << QString() << u"right"_s << QList<int>{} << QString();
}

void TestReportPrepare::cellsTakeOneCharacterPerBox()
{
    QFETCH(QString, digits);
    QFETCH(QString, halign);
    QFETCH(QList<int>, boxes);
    QFETCH(QString, shown);

    QString error;
    ReportTemplate t = ReportTemplate::fromXml(uR"(<Report><Page index="1" width="100" height="50" marginLeft="5">
  <Band type="MasterData" height="6" dataset="Detail">
    <Cells name="digits" x="10" y="0" w="36" h="6" frame="1" count="9" cellWidth="4" halign="%1">[Detail."Digits"]</Cells>
  </Band></Page></Report>)"_s.arg(halign)
                                                   .toUtf8(),
                                               &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    ReportEngine engine;
    engine.setTemplate(std::move(t));
    engine.addDataSet(ReportDataSet(u"Detail"_s, {u"Digits"_s}, {{digits}}));
    engine.prepare(PrepareMode::Discard);

    const PreparedPage &page = engine.prepared().pages.at(0);
    const auto texts = itemsOf(page, u"digits"_s, DrawItem::Text);
    QList<int> at;
    QString text;
    for (const DrawItem *item : texts) {
        // The object starts at the left margin of 5 plus its x of 10. Box k therefore begins at 15
        // + 4k, and dividing back gives k.
        at << qRound((item->rect.left() - 15) / 4);
        // Every character item is one box wide, including the box that holds two characters.
        QCOMPARE(item->rect.width(), 4.0);
        text += item->plainText();
    }
    QCOMPARE(at, boxes);
    QCOMPARE(text, shown);
    // Nine boxes: top, bottom and ten separators.
    QCOMPARE(itemsOf(page, u"digits"_s, DrawItem::Line).size(), 12);
}

// grown is the remark's height beyond its designed 6 mm. Every later check adds that same amount
// to a designed position or height.
void TestReportPrepare::growingTextPushesTheRestDown()
{
    // A remark that needs three lines in a band made for one: the band grows, the line and the
    // signature under the remark move down as much, the box beside it stretches.
    QString error;
    ReportTemplate t = ReportTemplate::fromXml(uR"(<Report><Page index="1" width="100" height="200">
  <Band type="Summary" height="12">
    <Memo name="mmRemark" x="0" y="0" w="30" h="6" padding="0" grow="1">[Main."Remark"]</Memo>
    <Memo name="mmBox" x="40" y="0" w="20" h="12" frame="LTRB" stretch="1">框</Memo>
    <Line name="lnUnder" x1="0" y1="7" x2="30" y2="7"/>
    <Memo name="mmSign" x="0" y="8" w="30" h="4">签字</Memo>
  </Band>
  <Band type="Summary" height="5"><Memo name="mmNext" x="0" y="0" w="30" h="5">下一段</Memo></Band>
</Page></Report>)"_s.toUtf8(),
                                               &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    ReportEngine engine;
    engine.setTemplate(std::move(t));
    // A value with two line breaks gives three lines of text.
    engine.addDataSet(ReportDataSet(u"Main"_s, {u"Remark"_s}, {{u"第一行\n第二行\n第三行"_s}}));
    engine.prepare(PrepareMode::Discard);
    const PreparedPage &page = engine.prepared().pages.at(0);

    const DrawItem *remark = itemsOf(page, u"mmRemark"_s, DrawItem::Text).value(0);
    QVERIFY(remark);
    QCOMPARE(remark->lines.size(), 3);
    const double grown = remark->rect.height() - 6;
    // More than 5 mm of growth means the grown remark reaches past the line at y 7 and the
    // signature at y 8, so they must move.
    QVERIFY(grown > 5);
    QCOMPARE(itemsOf(page, u"lnUnder"_s, DrawItem::Line).value(0)->line.y1(), 7 + grown);
    QCOMPARE(itemsOf(page, u"mmSign"_s, DrawItem::Text).value(0)->rect.top(), 8 + grown);
    // The stretching box keeps its top and grows by the same amount at the bottom.
    QCOMPARE(itemsOf(page, u"mmBox"_s, DrawItem::Text).value(0)->rect.height(), 12 + grown);
    // The next band starts where the grown band ends: its designed height of 12 plus the growth.
    QCOMPARE(itemsOf(page, u"mmNext"_s, DrawItem::Text).value(0)->rect.top(), 12 + grown);
}

void TestReportPrepare::printerGetsEachPageOnItsPaper()
{
    if (QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty())
        QSKIP("pdfinfo (poppler-utils) is not installed");
    // Two parts on different paper, the second turned; a printer that writes a file gets the
    // copies as repeated pages, each on its own paper.
    ReportEngine engine;
    // The first prepare lays out the 100 x 60 template page. Changing page 1 afterwards affects
    // only the appended part, which is 80 x 120 and turned, on paper of 120 x 80.
    setUp(engine, geometryTemplate(u"fixed"_s, 3), 2);
    engine.prepare(PrepareMode::Discard);
    engine.page(1)->width = 80;
    engine.page(1)->height = 120;
    engine.page(1)->landscape = true;
    engine.prepare(PrepareMode::Append);

    QTemporaryDir dir;
    const QString file = dir.filePath(u"printed.pdf"_s);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    // With two copies, a PDF printer gets the whole report twice, so four pages are read back.
    printer.setCopyCount(2);
    QString error;
    QVERIFY2(ReportPrinter::print(engine.prepared(), printer, false, nullptr, &error), qPrintable(error));

    QProcess info;
    // -f and -l limit pdfinfo to pages 1 to 4, and it prints a size in points for each of them.
    info.start(u"pdfinfo"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"4"_s, file});
    QVERIFY(info.waitForFinished(30000));
    QStringList sizes;
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    auto it = QRegularExpression(u"Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"_s).globalMatch(out);
    while (it.hasNext()) {
        const auto m = it.next();
        // Points to millimetres: 72 points are 25.4 mm, so 283.46 points round to 100.
        sizes << u"%1x%2"_s.arg(qRound(m.captured(1).toDouble() * 25.4 / 72))
                     .arg(qRound(m.captured(2).toDouble() * 25.4 / 72));
    }
    QCOMPARE(sizes, (QStringList{u"100x60"_s, u"120x80"_s, u"100x60"_s, u"120x80"_s}));
}

// Writes the same prepared report once with writePdf and once through a printer with calibration,
// then compares where the page header's text lands in each file.
void TestReportPrepare::calibrationMovesPrintedPagesOnly()
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    ReportEngine engine;
    setUp(engine, geometryTemplate(u"fixed"_s, 3), 2);
    engine.prepare(PrepareMode::Discard);

    // Where the page header's text starts, in mm from the paper's corner.
    auto headerAt = [](const QString &pdf) {
        QProcess p;
        p.start(u"pdftotext"_s, {u"-bbox"_s, pdf, u"-"_s});
        p.waitForFinished(30000);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const auto m = QRegularExpression(u"xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>收据"_s).match(out);
        return m.hasMatch() ? QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) * 25.4 / 72 : QPointF(-1, -1);
    };
    QTemporaryDir dir;
    const QString exported = dir.filePath(u"exported.pdf"_s);
    QVERIFY(ReportPainter::writePdf(engine.prepared(), exported));
    const QString printed = dir.filePath(u"printed.pdf"_s);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printed);
    ReportPrinter::Options options;
    // The first two values are expected to shift the printed page by +4.5 mm in x and -2.0 mm in
    // y. The third value is not checked here.
    options.calibration = {4.5, -2.0, 1.0};
    QString error;
    QVERIFY2(ReportPrinter::print(engine.prepared(), printer, options, nullptr, &error), qPrintable(error));

    const QPointF plain = headerAt(exported);
    const QPointF moved = headerAt(printed);
    QVERIFY(plain.x() >= 5 && plain.x() < 7);  // the PDF keeps the designed place (margin 5 + padding)
    // A tolerance of 0.2 mm allows for rounding of the coordinates in both PDF files.
    QVERIFY2(std::abs(moved.x() - plain.x() - 4.5) < 0.2, qPrintable(u"%1 -> %2"_s.arg(plain.x()).arg(moved.x())));
    QVERIFY2(std::abs(moved.y() - plain.y() + 2.0) < 0.2, qPrintable(u"%1 -> %2"_s.arg(plain.y()).arg(moved.y())));
}

QINGHE_TEST_CLASS(TestReportPrepare)
#include "tst_ReportPrepare.moc"
