// receipt-render: prepares a receipt template exactly as the program's printing does and
// writes the pages to a PDF file. For template authors and the tests; not part of the
// program's own interface.
//
//   receipt-render TEMPLATE.fr3 OUT.pdf [--db Data.db --receipt NO [--receipt NO ...]] [--parts 1|2|3] [--multi]
//                  [--lines N] [--landscape] [--logo FILE] [--qrcode FILE] [--preview] [--calibration]
//
// It needs no display: unless --preview is given or QT_QPA_PLATFORM says otherwise, it runs on
// Qt's offscreen platform. --calibration writes the template's calibration page instead.
//
// Without --db the built-in sample receipt is used (--lines course lines) with the default
// print settings; with --db the receipt is read from that Data folder's database and the print
// settings from its Config.ini. --parts, --multi and --landscape override the settings.
// Exit status: 0 written, 1 bad arguments, 2 template unreadable, 3 receipt not loaded,
// 4 PDF not written. Template problems are listed on standard error.

#include "printing/ReceiptPrint.h"
#include "printing/report/ReportPainter.h"
#include "printing/report/ReportPreview.h"
#include "settings/AppPaths.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

int fail(int code, const QString &message)
{
    QTextStream(stderr) << u"receipt-render: "_s << message << Qt::endl;
    return code;
}

}  // namespace

int main(int argc, char **argv)
{
    bool showPreview = false;
    for (int i = 1; i < argc; ++i)
        showPreview = showPreview || std::strcmp(argv[i], "--preview") == 0;
    if (!showPreview && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"receipt-render"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Renders a receipt template to PDF with a stored or sample receipt."_s);
    parser.addHelpOption();
    parser.addPositionalArgument(u"template"_s, u"Template file (.fr3)."_s);
    parser.addPositionalArgument(u"output"_s, u"PDF file to write."_s);
    const QCommandLineOption db(u"db"_s, u"Data.db of a Data folder (its Config.ini gives the print settings)."_s,
                                u"file"_s);
    const QCommandLineOption receipt(
        u"receipt"_s,
        u"Receipt number to print (with --db); given several times, the receipts are printed as one batch."_s,
        u"number"_s);
    const QCommandLineOption parts(u"parts"_s, u"Copy parts, one per sheet: 1, 2 or 3."_s, u"n"_s);
    const QCommandLineOption multi(u"multi"_s, u"All parts on one sheet (mmLian1..3 captioned 1..3)."_s);
    const QCommandLineOption lines(u"lines"_s, u"Course lines of the sample receipt (1-30, default 3)."_s, u"n"_s,
                                   u"3"_s);
    const QCommandLineOption landscape(u"landscape"_s, u"Turn every page (isPortrait = no)."_s);
    const QCommandLineOption logo(u"logo"_s, u"Logo picture file."_s, u"file"_s);
    const QCommandLineOption qrcode(u"qrcode"_s, u"QR-code picture file."_s, u"file"_s);
    const QCommandLineOption preview(u"preview"_s, u"Also show the preview window."_s);
    const QCommandLineOption calibration(u"calibration"_s,
                                         u"Write the template's calibration page (mm grid, digit boxes)."_s);
    parser.addOptions({db, receipt, parts, multi, lines, landscape, logo, qrcode, preview, calibration});
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    if (args.size() != 2)
        return fail(1, u"expected TEMPLATE.fr3 OUT.pdf (see --help)"_s);

    ReceiptPrint::ReceiptData data;
    ReceiptPrint::PrintOptions options;
    if (parser.isSet(db)) {
        const QFileInfo file(parser.value(db));
        if (file.fileName() != u"Data.db"_s || !file.isFile())
            return fail(1, u"--db must name an existing Data.db inside a Data folder"_s);
        if (!parser.isSet(receipt))
            return fail(1, u"--db needs --receipt"_s);
        AppPaths::setDataDir(file.absolutePath());
        options = ReceiptPrint::PrintOptions::fromSettings();
        if (!ReceiptPrint::loadReceipt(parser.value(receipt), data))
            return fail(3, u"the receipt could not be read from %1"_s.arg(file.absoluteFilePath()));
        if (data.main.rowCount() == 0)
            return fail(3, u"no receipt %1 in %2"_s.arg(parser.value(receipt), file.absoluteFilePath()));
    } else {
        bool ok = false;
        const int count = parser.value(lines).toInt(&ok);
        if (!ok || count < 1 || count > 30)
            return fail(1, u"--lines must be 1 to 30"_s);
        data = ReceiptPrint::sampleReceipt(count);
    }
    if (parser.isSet(parts)) {
        const QString n = parser.value(parts);
        if (n != u"1"_s && n != u"2"_s && n != u"3"_s)
            return fail(1, u"--parts must be 1, 2 or 3"_s);
        options.onePaperOneLian = true;
        options.lian2 = n.toInt() >= 2;
        options.lian3 = n.toInt() >= 3;
    }
    if (parser.isSet(multi))
        options.onePaperOneLian = false;
    if (parser.isSet(landscape))
        options.portrait = false;
    if (parser.isSet(logo))
        data.setting.setValue(0, u"Logo"_s, QFileInfo(parser.value(logo)).absoluteFilePath());
    if (parser.isSet(qrcode))
        data.setting.setValue(0, u"QRCode"_s, QFileInfo(parser.value(qrcode)).absoluteFilePath());

    const QStringList batch = parser.values(receipt);
    const ReceiptPrint::Result result = parser.isSet(calibration) ? ReceiptPrint::calibrationPage(args.at(0))
                                        : batch.size() > 1 ? ReceiptPrint::prepareBatch(args.at(0), batch, options)
                                                           : ReceiptPrint::prepare(args.at(0), data, options);
    for (const QString &w : result.warnings)
        QTextStream(stderr) << u"warning: "_s << w << Qt::endl;
    QString error;
    const bool written = result.error.isEmpty() && ReportPainter::writePdf(result.report, args.at(1), &error);
    if (parser.isSet(preview)) {
        ReportPreview window(result.report);
        window.setMessage(result.error);
        window.setWarnings(result.warnings);
        window.setDocumentName(QFileInfo(args.at(1)).completeBaseName());
        window.exec();
    }
    if (!result.error.isEmpty())
        return fail(2, result.error);
    return written ? 0 : fail(4, error);
}
