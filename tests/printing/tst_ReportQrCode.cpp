/*
 * Checks the QR code object from template XML through preparation, saving, raster rendering and
 * PDF output. Both tests use one fixed template and one text. The first reads and writes the
 * template and compares the object's attributes. The second prepares it from a Main row, compares
 * its modules with ReportQrCode::encode, samples the rendered image, and then, when zbarimg and
 * pdfimages are installed, checks through run that the PNG decodes back to the text and the PDF
 * holds no images.
 */
#include "printing/report/ReportEngine.h"
#include "printing/report/ReportPainter.h"
#include "printing/report/ReportQrCode.h"
#include "support/TestMain.h"

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The text placed in the QR code. zbarimg must read back exactly these characters.
const QString QrText =
    u"QH1.QH%272026-0001.20261212.160450.Ab_9.ZmFrZS1zaWduYXR1cmUtZm9yLXRoZS1wcmludGVkLXFyLWNvZGUtb2YtYS1yZWNlaXB0LWluLXRoZS10ZXN0cw"_s;

// An 80 x 50 mm page: a title memo and, beside it, a 24 mm QR code of the receipt's signed text.
const QByteArray Xml =
    uR"(<Report version="1"><Page index="1" width="80" height="50" marginLeft="5" marginTop="5" marginRight="5" marginBottom="5">
  <Band type="ReportTitle" height="40">
    <Memo name="mmTitle" x="0" y="0" w="40" h="8">收据 [Main."ReceiptNO"]</Memo>
    <QRCode name="qrReceipt" x="44" y="2" w="24" h="24" level="q" color="#102030" frame="LTRB" future="kept">[Main."ReceiptQR"]</QRCode>
  </Band>
</Page></Report>)"_s.toUtf8();

// Runs a program, waits up to 60 s and returns its trimmed standard output. The exit code and a
// timeout are not checked, so a failing run shows up only as a wrong output in the comparison.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace

// The QR code object: read and written in the template file, prepared from a field, drawn as
// squares that a reader decodes, in PNG and (as vectors, no image) in PDF.
class TestReportQrCode : public QObject
{
    Q_OBJECT

private slots:
    // The QR code is the band's second object. Level "q" reads as QrLevel::Q and is written back
    // as "Q", the unknown attribute future is kept, and reading the save and writing it again
    // gives the same bytes.
    void templateRoundTrip()
    {
        QString error;
        const ReportTemplate t = ReportTemplate::fromXml(Xml, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const ReportObject &o = t.pages.at(0).bands.at(0).objects.at(1);
        QCOMPARE(o.kind, ObjectKind::QRCode);
        QCOMPARE(o.name, u"qrReceipt"_s);
        QCOMPARE(o.rect, QRectF(44, 2, 24, 24));
        QCOMPARE(o.text, u"[Main.\"ReceiptQR\"]"_s);
        QCOMPARE(o.qrLevel, QrLevel::Q);
        QCOMPARE(o.color, QColor(0x10, 0x20, 0x30));
        QCOMPARE(o.frame, u"LTRB"_s);
        QVERIFY(o.hasText() && !o.hasFont());

        const QByteArray written = t.toXml();
        QVERIFY(written.contains("<QRCode name=\"qrReceipt\""));
        QVERIFY(written.contains("level=\"Q\""));
        QVERIFY(written.contains("future=\"kept\""));
        const ReportTemplate again = ReportTemplate::fromXml(written, &error);
        const ReportObject &p = again.pages.at(0).bands.at(0).objects.at(1);
        QCOMPARE(p.kind, o.kind);
        QCOMPARE(p.rect, o.rect);
        QCOMPARE(p.text, o.text);
        QCOMPARE(p.qrLevel, o.qrLevel);
        QCOMPARE(p.color, o.color);
        QCOMPARE(again.toXml(), written);
    }

    // Prepares the template with one Main row, then follows the QR item through the prepared page,
    // a save and load, a 300 dpi image, a scanner and a PDF.
    void drawnOnThePreparedPage()
    {
        QString error;
        ReportEngine engine;
        engine.setTemplate(ReportTemplate::fromXml(Xml, &error));
        engine.addDataSet(ReportDataSet(u"Main"_s, {u"ReceiptNO"_s, u"ReceiptQR"_s}, {{u"QH'2026-0001"_s, QrText}}));
        engine.prepare(PrepareMode::Discard);
        QVERIFY(engine.warnings().isEmpty());
        QCOMPARE(engine.prepared().pages.size(), 1);
        const PreparedPage &page = engine.prepared().pages.at(0);
        const DrawItem *code = nullptr;
        for (const DrawItem &item : page.items) {
            if (item.kind == DrawItem::QRCode)
                code = &item;
        }
        QVERIFY(code);
        QCOMPARE(code->objectName, u"qrReceipt"_s);
        // The object's 44, 2 plus the 5 mm margins on the left and top.
        QCOMPARE(code->rect, QRectF(49, 7, 24, 24));
        const ReportQrCode::Symbol expected = ReportQrCode::encode(QrText, QrLevel::Q);
        // 21 modules is the side of the smallest QR symbol.
        QVERIFY(expected.size >= 21);
        QCOMPARE(code->moduleCount, expected.size);
        QCOMPARE(code->modules, expected.modules);
        // centred in the object's box, the quiet zone inside it
        const QRectF symbol = ReportQrCode::symbolRect(code->rect, code->moduleCount);
        QCOMPARE(symbol.center(), code->rect.center());
        // The symbol plus QuietZone modules on each side together span the whole 24 mm box.
        QCOMPARE(symbol.width() / expected.size * (expected.size + 2 * ReportQrCode::QuietZone), 24.0);

        // The prepared report keeps the symbol in its file.
        QByteArray saved;
        QBuffer buffer(&saved);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(engine.prepared().save(&buffer));
        buffer.close();
        buffer.open(QIODevice::ReadOnly);
        PreparedReport loaded;
        QVERIFY(PreparedReport::load(&buffer, loaded));
        QCOMPARE(loaded.pages.at(0).items.size(), page.items.size());
        // The code item's index comes from its address within page.items. The loaded item at that
        // index must carry the same modules.
        QCOMPARE(loaded.pages.at(0).items.at(int(code - page.items.constData())).modules, expected.modules);

        // Dark modules are solid, light ones white: a pixel in the middle of each module.
        const double dpi = 300;
        const QImage image = ReportPainter::renderPage(page, dpi);
        const double px = dpi / 25.4;
        const double module = symbol.width() / expected.size;
        for (int y = 0; y < expected.size; ++y) {
            for (int x = 0; x < expected.size; ++x) {
                // The centre of module x, y in mm, times the dots per mm, gives the pixel to
                // sample away from the module's edges.
                const QPoint at(int((symbol.left() + (x + 0.5) * module) * px),
                                int((symbol.top() + (y + 0.5) * module) * px));
                // Dark modules take the object's color #102030, and light ones are painted white.
                const QRgb expectedColor = expected.dark(x, y) ? qRgb(0x10, 0x20, 0x30) : qRgb(255, 255, 255);
                QCOMPARE(image.pixel(at), expectedColor);
            }
        }

        QTemporaryDir dir;
        const QString zbarimg = QStandardPaths::findExecutable(u"zbarimg"_s);
        if (zbarimg.isEmpty())
            QSKIP("zbarimg (Debian zbar-tools) is not installed");
        const QString png = dir.filePath(u"page.png"_s);
        QVERIFY(image.save(png));
        QCOMPARE(run(zbarimg, {u"--quiet"_s, u"--raw"_s, png}), QrText);

        // In PDF the modules are vector squares: no image in the file.
        const QString pdf = dir.filePath(u"page.pdf"_s);
        QVERIFY(ReportPainter::writePdf(engine.prepared(), pdf, &error));
        const QString pdfimages = QStandardPaths::findExecutable(u"pdfimages"_s);
        if (!pdfimages.isEmpty())
            QCOMPARE(run(pdfimages, {u"-list"_s, pdf}).count(u'\n'), 1);  // the heading lines only
    }
};

QINGHE_TEST_CLASS(TestReportQrCode)
#include "tst_ReportQrCode.moc"
