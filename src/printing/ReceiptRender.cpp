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
// TEMPLATE is a file or the name of a template of the Data folder (or a shipped one). Exit status:
// 0 written, 1 template unreadable, 2 bad arguments (with the usage), 3 receipt not loaded,
// 4 PDF not written. Template problems are listed on standard error. The texts are in the Data
// folder's language, or the system's when there is no Data folder.

#include "printing/ReceiptPrint.h"
#include "printing/report/ReportPainter.h"
#include "printing/report/ReportPreview.h"
#include "settings/AppPaths.h"
#include "text/LanguageText.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstring>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

using LanguageHelper::Tr;

// Exit statuses; see receipt-render(1).
enum Exit { Written = 0, TemplateUnreadable = 1, Usage = 2, ReceiptNotLoaded = 3, PdfNotWritten = 4 };

int fail(int code, const QString &message)
{
    QTextStream(stderr) << u"receipt-render: "_s << message << Qt::endl;
    return code;
}

QString usageText()
{
    return Tr(u"用法：receipt-render 模板.fr3 输出.pdf [--db Data.db --receipt 编号 …] [选项 …]（见 --help）"_s);
}

QString helpText()
{
    return usageText() + u"\n"_s
           + Tr(u"按程序打印收据的方式准备收据模板，并把各页写入 PDF 文件。\n"
                u"模板可以是文件路径，也可以是 Data/Template 里的模板名（随程序提供的模板在首次启动前也可用）。\n"
                u"  --db 文件          一个 Data 文件夹里的 Data.db（打印设置取自它的 Config.ini），需要 --receipt\n"
                u"  --receipt 编号     要打印的已存收据编号（需要 --db）；给出多次时作为一批打印\n"
                u"  --parts 数目       几联，每联一张纸：1、2 或 3\n"
                u"  --multi            所有联印在一张纸上\n"
                u"  --lines 行数       示例收据的课程行数，1 到 30（默认 3）\n"
                u"  --landscape        每页横向\n"
                u"  --logo 文件        Logo 图片文件（必须存在）\n"
                u"  --qrcode 文件      二维码图片文件（必须存在）\n"
                u"  --preview          同时打开预览窗口\n"
                u"  --calibration      改为输出模板的校准页（毫米网格、数字格）\n"
                u"  -h, --help         显示本说明\n"
                u"退出状态：0 已写出，1 无法读取模板，2 参数有误，3 无法读取收据，4 无法写出 PDF。"_s);
}

int usageError(const QString &message)
{
    QTextStream(stderr) << u"receipt-render: "_s << message << Qt::endl << usageText() << Qt::endl;
    return Usage;
}

// The template as given when it is a file; otherwise the template of that name (with or without
// ".fr3") in the Data folder's Template/, and failing that the one shipped with the program.
QString resolvedTemplate(const QString &given)
{
    if (QFileInfo(given).isFile() || given.contains(u'/') || given.contains(u'\\'))
        return given;
    const QString name = given.endsWith(u".fr3"_s, Qt::CaseInsensitive) ? given : given + u".fr3"_s;
    const QString inData = QDir(AppPaths::templateDir()).filePath(name);
    if (QFileInfo(inData).isFile())
        return inData;
    const QString shipped = u":/defaults/Template/"_s + name;
    return QFileInfo(shipped).isFile() ? shipped : given;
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
    // the program's name, so the per-user Data folder is the program's own
    QApplication::setApplicationName(u"qinghe-receipts"_s);

    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{u"h"_s, u"help"_s});
    const QCommandLineOption db(u"db"_s, QString(), u"file"_s);
    const QCommandLineOption receipt(u"receipt"_s, QString(), u"number"_s);
    const QCommandLineOption parts(u"parts"_s, QString(), u"n"_s);
    const QCommandLineOption multi(u"multi"_s);
    const QCommandLineOption lines(u"lines"_s, QString(), u"n"_s, u"3"_s);
    const QCommandLineOption landscape(u"landscape"_s);
    const QCommandLineOption logo(u"logo"_s, QString(), u"file"_s);
    const QCommandLineOption qrcode(u"qrcode"_s, QString(), u"file"_s);
    const QCommandLineOption preview(u"preview"_s);
    const QCommandLineOption calibration(u"calibration"_s);
    parser.addOptions({help, db, receipt, parts, multi, lines, landscape, logo, qrcode, preview, calibration});
    const bool parsed = parser.parse(app.arguments());

    // The texts' language: that of the Data folder named by --db, else the per-user one's, else
    // the system's.
    if (parsed && parser.isSet(db))
        AppPaths::setDataDir(QFileInfo(parser.value(db)).absolutePath());
    LanguageHelper::UseCommandLineLanguage();

    if (!parsed) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return usageError(Tr(u"无法识别的选项：%1"_s).arg(unknown.join(u", "_s)));
        // the other parse error: an option that takes a value ends the line, or a flag got one
        const QString last = app.arguments().constLast();
        return usageError(last.startsWith(u"--"_s) ? Tr(u"选项 %1 缺少值"_s).arg(last) : Tr(u"选项的值有误"_s));
    }
    if (parser.isSet(help)) {
        QTextStream(stdout) << helpText() << Qt::endl;
        return Written;
    }
    const QStringList args = parser.positionalArguments();
    if (args.size() != 2)
        return usageError(Tr(u"需要模板和输出文件两个参数"_s));
    if (parser.isSet(receipt) && !parser.isSet(db))
        return usageError(Tr(u"--receipt 需要 --db"_s));
    const QString templatePath = resolvedTemplate(args.at(0));

    ReceiptPrint::ReceiptData data;
    ReceiptPrint::PrintOptions options;
    if (parser.isSet(db)) {
        const QFileInfo file(parser.value(db));
        if (file.fileName() != u"Data.db"_s || !file.isFile())
            return usageError(Tr(u"--db 必须是某个 Data 文件夹里现有的 Data.db"_s));
        if (!parser.isSet(receipt))
            return usageError(Tr(u"--db 需要 --receipt"_s));
        options = ReceiptPrint::PrintOptions::fromSettings();
        if (!ReceiptPrint::loadReceipt(parser.value(receipt), data))
            return fail(ReceiptNotLoaded, Tr(u"无法从 %1 读取收据"_s).arg(file.absoluteFilePath()));
        if (data.main.rowCount() == 0)
            return fail(ReceiptNotLoaded,
                        Tr(u"%2 里没有收据 %1"_s).arg(parser.value(receipt), file.absoluteFilePath()));
    } else {
        bool ok = false;
        const int count = parser.value(lines).toInt(&ok);
        if (!ok || count < 1 || count > 30)
            return usageError(Tr(u"--lines 必须是 1 到 30"_s));
        data = ReceiptPrint::sampleReceipt(count);
    }
    if (parser.isSet(parts)) {
        const QString n = parser.value(parts);
        if (n != u"1"_s && n != u"2"_s && n != u"3"_s)
            return usageError(Tr(u"--parts 必须是 1、2 或 3"_s));
        options.onePaperOneLian = true;
        options.lian2 = n.toInt() >= 2;
        options.lian3 = n.toInt() >= 3;
    }
    if (parser.isSet(multi))
        options.onePaperOneLian = false;
    if (parser.isSet(landscape))
        options.portrait = false;
    for (const auto &[option, field] : {std::pair{&logo, u"Logo"_s}, std::pair{&qrcode, u"QRCode"_s}}) {
        if (!parser.isSet(*option))
            continue;
        const QFileInfo picture(parser.value(*option));
        if (!picture.isFile())
            return usageError(Tr(u"找不到图片文件：%1"_s).arg(parser.value(*option)));
        data.setting.setValue(0, field, picture.absoluteFilePath());
    }

    const QStringList batch = parser.values(receipt);
    const ReceiptPrint::Result result = parser.isSet(calibration) ? ReceiptPrint::calibrationPage(templatePath)
                                        : batch.size() > 1 ? ReceiptPrint::prepareBatch(templatePath, batch, options)
                                                           : ReceiptPrint::prepare(templatePath, data, options);
    for (const QString &w : result.warnings)
        QTextStream(stderr) << Tr(u"警告：%1"_s).arg(w) << Qt::endl;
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
        return fail(TemplateUnreadable, result.error);
    return written ? Written : fail(PdfNotWritten, error);
}
