/*
 * Checks how ReportTemplate reads and writes templates. The tests cover a full round trip that
 * keeps unknown parts, numbers written independently of the locale, the errors for unreadable
 * files, the templates found in the application's template directory, and deep nesting of unknown
 * elements. The XML comes from RichTemplate or nestedTemplate and goes through parse, which logs a
 * parse error instead of failing. Each test therefore asserts on the template or the save it gets
 * back.
 */
#include "printing/report/ReportTemplate.h"
#include "settings/AppPaths.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A template with everything the reader knows and things it does not: an attribute of the
// root, the page and a memo; an element in a band and in a memo; a band type of a later
// version; and a data page with content.
const char RichTemplate[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Report version="1" author="someone">
  <Page index="0" kind="data">
    <DataSet name="Main" table="tb_ReceiptMain"><Field name="ReceiptNO"/></DataSet>
    <Variable name="x">1</Variable>
  </Page>
  <Page index="1" name="Page1" width="241" height="93.5" orientation="portrait" marginLeft="8" marginTop="4.25" marginRight="5" marginBottom="3" watermark="draft">
    <Band type="PageHeader" height="26.5" keepTogether="1">
      <Memo name="mmTitle" x="52" y="0" w="110" h="10.25" size="20" bold="1" halign="center" future="yes">[Setting."ReceiptTitle"]<Highlight condition="x"/></Memo>
      <Memo name="mmText" x="0" y="12" w="50" h="5" size="9">  two
lines  </Memo>
      <Picture name="PicLogo1" x="0" y="0" w="40" h="12" halign="left"/>
      <Line x1="77" y1="10.5" x2="137" y2="10.5" width="0.4" style="dash" follow="mmTitle"/>
      <Script>code()</Script>
    </Band>
    <Band type="MasterData" height="6" dataset="Detail" rows="fixed" rowCount="4">
      <Cells name="digits" x="136" y="0" w="36" h="6" size="9" frame="1" frameWidth="0.15" count="9" cellWidth="4">[Detail."SubTotal9"]</Cells>
      <Rect x="0" y="0" w="10" h="6" width="0.3" fill="#eeeeee"/>
    </Band>
    <Band type="GroupHeader" height="5" condition="[Detail.&quot;Code&quot;]">
      <Memo x="0" y="0" w="10" h="5">g</Memo>
    </Band>
  </Page>
  <Extension name="later"/>
</Report>
)";

// A template whose band holds depth unknown elements, each inside the one before.
QByteArray nestedTemplate(int depth)
{
    // Opening tags, the text x, then as many closing tags. A depth of 30000 is used for a file
    // refused as too deep, and 60 for one that is kept.
    return "<Report version=\"1\"><Page index=\"1\" width=\"100\" height=\"50\"><Band type=\"PageHeader\" height=\"5\">"
           + QByteArray("<Kept a=\"1\">").repeated(depth) + "x" + QByteArray("</Kept>").repeated(depth)
           + "</Band></Page></Report>";
}

// Reads XML and logs any error without failing the test, leaving the checks to decide.
ReportTemplate parse(const QByteArray &xml)
{
    QString error;
    ReportTemplate t = ReportTemplate::fromXml(xml, &error);
    if (!error.isEmpty())
        qWarning() << error;
    return t;
}

}  // namespace

class TestReportTemplate : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsModelAndUnknownParts();
    void numbersAreLocaleIndependent();
    void unreadableFiles_data();
    void unreadableFiles();
    void shippedTemplatesHaveNoOverlappingObjects();
    void deeplyKeptElementsSaveFlat();
};

// Loads, saves, loads the save and saves again. The two saves must match byte for byte, and the
// model is then checked on the second load.
void TestReportTemplate::roundTripKeepsModelAndUnknownParts()
{
    const ReportTemplate first = parse(RichTemplate);
    // The data page counts along with the one report page.
    QCOMPARE(first.pageCount(), 2);
    const QByteArray saved = first.toXml();
    const ReportTemplate second = parse(saved);

    // Saving what was loaded from a save changes nothing.
    QCOMPARE(second.toXml(), saved);

    // pages holds only the report page; page 0, of kind data, goes to dataPage instead.
    const ReportPage &page = second.pages.at(0);
    QCOMPARE(page.height, 93.5);
    QCOMPARE(page.margins.top(), 4.25);
    // The GroupHeader type is unknown to this reader; it appears in the save and not among the
    // bands.
    QCOMPARE(page.bands.size(), 2);  // the unknown band type is kept aside, not printed
    const ReportBand &header = page.bands.at(0);
    // Memo, memo, picture and line. The Script element is kept in the save but is not an object.
    QCOMPARE(header.objects.size(), 4);
    const ReportObject &title = header.objects.at(0);
    QCOMPARE(title.text, u"[Setting.\"ReceiptTitle\"]"_s);
    QCOMPARE(title.rect, QRectF(52, 0, 110, 10.25));
    QVERIFY(title.font.bold);
    QCOMPARE(title.halign, HAlign::Center);
    // The blanks at both ends and the line break inside the memo's text are kept as written.
    QCOMPARE(header.objects.at(1).text, u"  two\nlines  "_s);
    QCOMPARE(header.objects.at(3).line, QLineF(77, 10.5, 137, 10.5));
    QCOMPARE(header.objects.at(3).lineStyle, LineStyle::Dash);
    QCOMPARE(header.objects.at(3).follow, u"mmTitle"_s);
    const ReportBand &data = page.bands.at(1);
    QCOMPARE(data.rows, RowMode::Fixed);
    QCOMPARE(data.rowCount, 4);
    QCOMPARE(data.objects.at(0).cellCount, 9);
    QCOMPARE(data.objects.at(1).fill, QColor(u"#eeeeee"_s));

    // Page 0 and everything unknown survive the save, as written.
    QCOMPARE(second.dataPage.children.size(), 2);
    QCOMPARE(second.dataPage.children.at(0).children.at(0).attributes.value(u"name"_s), u"ReceiptNO"_s);
    // Each unknown attribute and element must appear in the save exactly as it was written in the
    // source.
    for (const char *kept : {"author=\"someone\"", "watermark=\"draft\"", "keepTogether=\"1\"", "future=\"yes\"",
                             "<Highlight condition=\"x\"/>", "<Script>code()</Script>", "type=\"GroupHeader\"",
                             "<Extension name=\"later\"/>", "<Variable name=\"x\">1</Variable>"}) {
        QVERIFY2(saved.contains(kept), kept);
    }
}

void TestReportTemplate::numbersAreLocaleIndependent()
{
    // The default locale is restored before the checks, since a failing check returns from the
    // test. Otherwise German would stay the default for the tests that follow.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray saved = parse(RichTemplate).toXml();
    // A file edited by hand in a decimal-comma locale still reads.
    const ReportTemplate comma = parse(QByteArray(RichTemplate).replace("height=\"93.5\"", "height=\"93,5\""));
    QLocale::setDefault(previous);

    QVERIFY(saved.contains("height=\"93.5\""));
    QVERIFY(saved.contains("marginTop=\"4.25\""));
    QVERIFY(!saved.contains("93,5"));
    QCOMPARE(comma.pages.at(0).height, 93.5);
}

void TestReportTemplate::unreadableFiles_data()
{
    // "-" means no file is written; every other content is written to the file before it is read.
    QTest::addColumn<QByteArray>("content");  // "-" : no file at all
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing") << QByteArray("-") << u"找不到打印模板文件"_s;
    QTest::newRow("empty") << QByteArray() << u"文件是空的"_s;
    // A file that is not XML fails to parse, and the reason names the line where reading stopped.
    QTest::newRow("not XML") << QByteArray("PK\x03\x04 binary") << u"第 1 行"_s;
    // The first 900 bytes of RichTemplate end partway through the document.
    QTest::newRow("cut off") << QByteArray(RichTemplate).left(900) << u"行"_s;
    QTest::newRow("other XML") << QByteArray("<html><body/></html>") << u"不是报表模板"_s;
    QTest::newRow("no report page") << QByteArray("<Report version=\"1\"><Page index=\"0\" kind=\"data\"/></Report>")
                                    << u"没有报表页"_s;
    // 30000 nested elements are more than the reader accepts.
    QTest::newRow("nested too deep") << nestedTemplate(30000) << u"嵌套过深"_s;
}

// A failed read returns a template with no pages. Its error names both the file path and the
// reason.
void TestReportTemplate::unreadableFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString file = dir.filePath(u"模板.fr3"_s);
    if (content != "-") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QString error;
    // The file name has non-ASCII characters, so the path must come through intact into the error
    // text.
    const ReportTemplate t = ReportTemplate::fromFile(file, &error);
    QVERIFY(t.pages.isEmpty());
    QVERIFY2(error.contains(file), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

// Reads every .fr3 file in AppPaths::templateDir() while a TestSupport temporary data directory is
// in place. It compares the shown objects of each band in pairs, and collects all overlaps before
// failing once.
void TestReportTemplate::shippedTemplatesHaveNoOverlappingObjects()
{
    // Frames (Rect, a memo without text) and lines may lie under anything; what shows a text or
    // a picture never covers another such object of its band.
    const TestSupport::TempDataDir data;
    QVERIFY(data.isValid());
    const QDir dir(AppPaths::templateDir());
    const QStringList files = dir.entryList({u"*.fr3"_s}, QDir::Files);
    QVERIFY(!files.isEmpty());
    QStringList overlaps;
    for (const QString &file : files) {
        const ReportTemplate t = ReportTemplate::fromFile(dir.filePath(file), nullptr);
        QVERIFY2(!t.pages.isEmpty(), qPrintable(file));
        for (const ReportPage &page : t.pages) {
            for (const ReportBand &band : page.bands) {
                QList<const ReportObject *> shown;
                for (const ReportObject &o : band.objects) {
                    // Pictures and objects with non-blank text are the ones that must not cover
                    // each other.
                    if (o.kind == ObjectKind::Picture || (o.hasText() && !o.text.trimmed().isEmpty()))
                        shown << &o;
                }
                for (int i = 0; i < shown.size(); ++i) {
                    for (int j = i + 1; j < shown.size(); ++j) {
                        const QRectF common = shown.at(i)->rect.intersected(shown.at(j)->rect);
                        // An intersection counts only when it exceeds 0.01 mm in both width and
                        // height, so objects that just touch at an edge pass.
                        if (common.width() > 0.01 && common.height() > 0.01)
                            overlaps << u"%1: %2 / %3"_s.arg(file, shown.at(i)->name + shown.at(i)->text.left(12),
                                                             shown.at(j)->name + shown.at(j)->text.left(12));
                    }
                }
            }
        }
    }
    QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(u'\n')));
}

void TestReportTemplate::deeplyKeptElementsSaveFlat()
{
    // Nesting within the limit is kept as it was; indentation does not grow with the depth.
    const QByteArray xml = nestedTemplate(60);
    // nestedTemplate(60) is within the nesting limit, so parse gives a report page as well as the
    // data page.
    const ReportTemplate t = parse(xml);
    QCOMPARE(t.pageCount(), 2);
    const QByteArray saved = t.toXml();
    // A save smaller than twice the input shows that the saved size does not grow with each
    // level's indentation.
    QVERIFY2(saved.size() < 2 * xml.size(), QByteArray::number(saved.size()).constData());
    QCOMPARE(parse(saved).toXml(), saved);
    // The innermost fifty opening tags are written back to back, directly before the text.
    QVERIFY(saved.contains(QByteArray(QByteArray("<Kept a=\"1\">").repeated(50) + "x")));
}

QINGHE_TEST_CLASS(TestReportTemplate)
#include "tst_ReportTemplate.moc"
