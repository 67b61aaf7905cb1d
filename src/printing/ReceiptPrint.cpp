/*
 * Builds a receipt's datasets, either from the database or from a built-in sample, and turns them,
 * with a template, into prepared pages. loadReceipt runs the Setting, Main and Detail queries in
 * that order and then adds the computed fields ReceiptQR and ReprintMark to Main. prepare loads
 * the template into a fresh ReportEngine, registers the datasets and pictures, sets the part
 * captions, prepares one or more page sets and stamps void receipts. prepareBatch runs loadReceipt
 * and prepare per receipt and shifts each receipt's page indexes by the pages gathered before it.
 * calibrationPage prepares the sample receipt only to copy its digit-cell outlines onto a
 * millimetre grid.
 */
#include "printing/ReceiptPrint.h"

#include "db/ADOHelper.h"
#include "domain/Receipt.h"
#include "money/GlobalHelper.h"
#include "printing/PrintRecord.h"
#include "printing/PrintSettingStore.h"
#include "printing/report/ReportEngine.h"
#include "printing/report/ReportTextLayout.h"
#include "schema/Schema.h"
#include "settings/AppPaths.h"
#include "signing/ReceiptSignature.h"
#include "text/LanguageText.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace ReceiptPrint {
namespace {

// Column names of a schema table, in schema order; an unknown table gives an empty list, and rowOf
// then builds empty rows.
QStringList columnsOf(const QString &table)
{
    for (const Schema::Table &t : Schema::tables()) {
        if (t.name == table) {
            QStringList names;
            for (const Schema::Column &c : t.columns)
                names << c.name;
            return names;
        }
    }
    return {};
}

// A row with every column of the table, filled from values by column name (others empty).
QVariantList rowOf(const QStringList &columns, const QHash<QString, QVariant> &values)
{
    QVariantList row;
    // Keys in values that are not columns of the table are dropped.
    for (const QString &c : columns)
        row << values.value(c, QString());
    return row;
}

// Runs sql with values bound; an inactive query counts as failure and leaves out untouched. A
// query that finds no rows still succeeds, with an empty dataset named name.
bool openDataSet(const QString &name, const QString &sql, const QVariantList &values, ReportDataSet &out)
{
    QSqlQuery query;
    ADOHelper::GetQuery(query, sql, values);
    if (!query.isActive())
        return false;
    out = ReportDataSet::fromQuery(name, query);
    return true;
}

// The picture path comes from the first row of column. An empty path or one that is not a file is
// skipped without a warning. Named objects that are absent or not pictures are ignored, and a
// picture that fails to load only adds a warning.
void loadPictures(ReportEngine &engine, const ReportDataSet &setting, const QString &column, const QStringList &objects)
{
    const QString file = setting.value(0, column).toString().trimmed();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    for (const QString &name : objects) {
        ReportObject *o = engine.findObject(name);
        if (o && o->kind == ObjectKind::Picture && !o->loadPicture(file))
            engine.warn(Tr(u"无法读取图片文件：%1"_s).arg(QDir::toNativeSeparators(file)));
    }
}

// mmLian1..3 get c1..c3 in turn; a template lacking one of them simply skips it. prepare passes
// one caption three times when each sheet holds a single part.
void setCaptions(ReportEngine &engine, const QString &c1, const QString &c2, const QString &c3)
{
    const QString captions[] = {c1, c2, c3};
    for (int i = 0; i < 3; ++i) {
        if (ReportObject *o = engine.findObject(u"mmLian%1"_s.arg(i + 1)))
            o->text = captions[i];
    }
}

// Field ReceiptQR of "Main": the signed text a QR code object shows ([Main."ReceiptQR"]); empty
// when there is no receipt or no key to sign with.
void addReceiptQR(ReportDataSet &main, const QByteArray &secretKey = {})
{
    QString text;
    if (main.rowCount() > 0) {
        // The signed claim is the number, the date part of ReceiptDate (its first 10 characters
        // parsed as yyyy-MM-dd) and the total in cents.
        const ReceiptSignature::Claim claim{
            main.value(0, u"ReceiptNO"_s).toString(),
            QDate::fromString(main.value(0, u"ReceiptDate"_s).toString().left(10), u"yyyy-MM-dd"_s),
            Money::fromStored(main.value(0, u"Total"_s)).cents()};
        // Without a key the one-argument overload signs. The field is added even when empty, so a
        // template that addresses it always finds it.
        text = secretKey.isEmpty() ? ReceiptSignature::sign(claim) : ReceiptSignature::sign(claim, secretKey);
    }
    main.addField(u"ReceiptQR"_s, text);
}

// Field ReprintMark of "Main": what a print made on day carries near the title, from the prints
// stored so far (PrintCount): nothing for the first print, "补打（第 N 次打印 …）" for later ones.
void addReprintMark(ReportDataSet &main, const QDate &day)
{
    QString mark;
    if (main.rowCount() > 0)
        mark = PrintRecord::ReprintMark(main.value(0, u"PrintCount"_s).toInt() + 1, day);
    main.addField(u"ReprintMark"_s, mark);
}

// A void receipt's pages: a large diagonal "作废" across each part. A page holding several parts
// (one caption object mmLian1..3 each) is split into that many equal bands, one mark each; any
// other page gets one mark across the whole paper.
void stampVoid(PreparedReport &report, const QString &text)
{
    for (PreparedPage &page : report.pages) {
        static const QStringList captionObjects{u"mmLian1"_s, u"mmLian2"_s, u"mmLian3"_s};
        // A set, so a caption object drawn several times on one page counts as one part.
        QSet<QString> captions;
        for (const DrawItem &item : std::as_const(page.items)) {
            if (captionObjects.contains(item.objectName))
                captions.insert(item.objectName);
        }
        // A page without any caption object counts as one part.
        const int parts = std::max(1, int(captions.size()));
        // For example a page 297 high with all three captions gets three bands 99 high, stacked
        // from the top, each the full width.
        const double height = page.size.height() / parts;
        for (int i = 0; i < parts; ++i) {
            DrawItem stamp;
            stamp.kind = DrawItem::Stamp;
            stamp.objectName = u"#voidStamp"_s;
            stamp.rect = QRectF(0, i * height, page.size.width(), height);
            stamp.font.family = QString::fromUtf16(FallbackFontFamily);
            stamp.font.bold = true;
            // Red at alpha 110 of 255, so it is partly transparent.
            stamp.color = QColor(220, 0, 0, 110);
            // One text line filling the band, its baseline at the band's bottom edge.
            stamp.lines = {TextLine{text, stamp.rect, stamp.rect.bottom()}};
            page.items.append(stamp);
        }
    }
}

// One sample course line; sampleReceipt copies each field into the Detail column of the matching
// name.
struct SampleLine
{
    const char16_t *code;
    const char16_t *major;
    const char16_t *teacher;
    const char16_t *classtime;
    const char16_t *classroom;
    const char16_t *unit;
    // num and price are plain doubles; price goes through Money::fromDouble before any sum is
    // taken.
    double num;
    double price;
    const char16_t *remark;
};

// Thirty lines a school might write (the most a receipt holds); the first three are the receipt of the mock-up.
constexpr SampleLine SampleLines[] = {
    {u"C01", u"小学奥数（春季班）", u"王老师", u"周六 9:00", u"301教室", u"课时", 12, 80.00, u""},
    {u"C07", u"英语口语", u"Lisa", u"周日 14:00", u"205教室", u"课时", 10, 60.00, u""},
    {u"B02", u"教材费", u"", u"", u"", u"套", 1, 44.50, u"含练习册"},
    {u"C12", u"少儿编程（Scratch）", u"陈老师", u"周三 18:30", u"机房", u"课时", 16, 95.00, u""},
    {u"C03", u"硬笔书法", u"刘老师", u"周五 17:00", u"102教室", u"课时", 8, 50.00, u""},
    {u"C05", u"钢琴（一对一）", u"周老师", u"周二 16:00", u"琴房2", u"课时", 10, 150.00, u""},
    {u"C09", u"初中物理提高班", u"孙老师", u"周六 14:00", u"303教室", u"课时", 20, 85.00, u""},
    {u"C10", u"初中化学同步", u"郑老师", u"周日 9:00", u"304教室", u"课时", 20, 85.00, u""},
    {u"B05", u"物理实验材料包", u"", u"", u"", u"套", 1, 128.00, u""},
    {u"C15", u"围棋入门", u"吴老师", u"周四 18:00", u"106教室", u"课时", 12, 70.00, u""},
    {u"C18", u"美术素描", u"何老师", u"周六 16:00", u"画室", u"课时", 12, 75.00, u""},
    {u"C21", u"小学语文阅读与写作", u"林老师", u"周日 16:00", u"201教室", u"课时", 15, 65.00, u""},
    {u"B07", u"语文练习册", u"", u"", u"", u"本", 3, 26.80, u""},
    {u"C22", u"高中数学一对一", u"马老师", u"周五 19:00", u"辅导室1", u"课时", 6, 200.00, u"可调课一次"},
    {u"C25", u"中国舞", u"高老师", u"周三 16:30", u"舞蹈室", u"课时", 16, 55.00, u""},
    {u"C26", u"跆拳道", u"罗老师", u"周二 18:00", u"体能馆", u"月", 3, 380.00, u""},
    {u"X01", u"报名费", u"", u"", u"", u"次", 1, 100.00, u""},
    {u"C30", u"暑期托管（全天）", u"梁老师", u"7月 工作日", u"托管中心", u"天", 22, 88.00, u""},
    {u"C31", u"寒假作业辅导", u"宋老师", u"1月 上午", u"202教室", u"课时", 10, 45.00, u""},
    {u"X02", u"校服", u"", u"", u"", u"套", 2, 135.50, u"尺码 140"},
    {u"C33", u"小学英语自然拼读", u"Lisa", u"周一 18:30", u"205教室", u"课时", 12, 70.00, u""},
    {u"C35", u"少儿创意美术", u"何老师", u"周日 10:00", u"画室", u"课时", 10, 68.00, u""},
    {u"C36", u"初中英语语法精讲", u"孙老师", u"周六 10:00", u"303教室", u"课时", 16, 90.00, u""},
    {u"C38", u"乐高机器人", u"陈老师", u"周六 15:30", u"机房", u"课时", 12, 120.00, u""},
    {u"B09", u"机器人套件", u"", u"", u"", u"套", 1, 399.00, u""},
    {u"C40", u"古筝（小组课）", u"周老师", u"周四 16:30", u"琴房1", u"课时", 10, 98.00, u""},
    {u"C41", u"篮球训练营", u"罗老师", u"周日 8:30", u"体能馆", u"月", 2, 420.00, u""},
    {u"C43", u"小升初数学冲刺", u"马老师", u"周五 18:30", u"301教室", u"课时", 20, 110.00, u""},
    {u"B11", u"冲刺模拟试卷", u"", u"", u"", u"套", 2, 38.00, u""},
    {u"X05", u"资料打印费", u"", u"", u"", u"次", 1, 15.50, u""},
};

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

}  // namespace

// The captions start from the stored setting defaults; every other field keeps its member
// initializer.
PrintOptions::PrintOptions()
    : caption1(PrintSettingStore::Lian1.defaultValue())
    , caption2(PrintSettingStore::Lian2.defaultValue())
    , caption3(PrintSettingStore::Lian3.defaultValue())
{}

// reprintMark is not a setting and stays true, so callers that export clear it themselves.
PrintOptions PrintOptions::fromSettings()
{
    using namespace PrintSettingStore;
    PrintOptions o;
    o.onePaperOneLian = IsOnePaperOneLian.read();
    o.portrait = IsPortrait.read();
    bool ok = false;
    const int copies = PrintCopies.read().trimmed().toInt(&ok);
    o.copies = ok && copies >= 1 ? copies : 1;
    o.lian2 = IsLian2.read();
    o.lian3 = IsLian3.read();
    o.caption1 = Lian1.read();
    o.caption2 = Lian2.read();
    o.caption3 = Lian3.read();
    return o;
}

bool loadReceipt(const QString &receiptNO, ReceiptData &data, const QDate &printDay)
{
    // The && chain stops at the first failed query and leaves the later datasets untouched. The
    // comma expression adds both computed fields only after all three queries succeed, and always
    // yields true. A Main with no row still gets the two fields, empty.
    return openDataSet(u"Setting"_s, u"select * from tb_PrintSetting where id = 1"_s, {}, data.setting)
           && openDataSet(u"Main"_s, u"select * from tb_ReceiptMain where ReceiptNO = ?"_s, {receiptNO}, data.main)
           && openDataSet(u"Detail"_s, u"select * from tb_ReceiptDetail where ReceiptNO = ? order by ID"_s, {receiptNO},
                          data.detail)
           && (addReceiptQR(data.main), addReprintMark(data.main, printDay), true);
}

bool isVoid(const ReceiptData &data)
{
    // An empty Main, such as an unknown number, is not void.
    return data.main.rowCount() > 0 && data.main.value(0, u"Status"_s).toString() == Receipt::VoidStatus();
}

QStringList receiptsOfDay(const QDate &day)
{
    QSqlQuery query;
    // The half-open range [day, next day) on text dates includes every time of the day: for
    // example "yyyy-MM-dd 14:03:05" sorts at or after the day's own "yyyy-MM-dd" and before the
    // next day's.
    ADOHelper::GetQuery(
        query, u"select ReceiptNO from tb_ReceiptMain where ReceiptDate >= ? and ReceiptDate < ? order by ReceiptNO"_s,
        {day.toString(u"yyyy-MM-dd"_s), day.addDays(1).toString(u"yyyy-MM-dd"_s)});
    QStringList numbers;
    // A failed query gives an empty list.
    while (query.isActive() && query.next())
        numbers << query.value(0).toString();
    return numbers;
}

QStringList newestReceipts(int limit)
{
    QSqlQuery query;
    ADOHelper::GetQuery(
        query, u"select ReceiptNO from tb_ReceiptMain order by ReceiptDate desc, ReceiptNO desc limit ?"_s, {limit});
    QStringList numbers;
    while (query.isActive() && query.next())
        numbers << query.value(0).toString();
    return numbers;
}

ReceiptData sampleReceipt(int lineCount)
{
    using namespace GlobalHelper;
    // lineCount is clamped, so 0 gives one line and 50 gives all 30.
    const int count = std::clamp(lineCount, 1, int(std::size(SampleLines)));
    const QString receiptNO = QString::fromUtf16(SampleReceiptNO);

    const QStringList detailColumns = columnsOf(u"tb_ReceiptDetail"_s);
    ReportDataSet detail(u"Detail"_s, detailColumns);
    Money total;
    for (int i = 0; i < count; ++i) {
        const SampleLine &l = SampleLines[i];
        const Money price = *Money::fromDouble(l.price);
        const Money amount = *ReceiptMath::LineAmount(l.num, price);
        // Total is the sum of the line amounts, so the header total agrees with the lines.
        total += amount;
        QHash<QString, QVariant> v{
            {u"ID"_s, i + 1},
            {u"index"_s, i + 1},
            {u"ReceiptNO"_s, receiptNO},
            {u"Code"_s, s(l.code)},
            {u"Major"_s, s(l.major)},
            {u"Teacher"_s, s(l.teacher)},
            {u"Classtime"_s, s(l.classtime)},
            {u"Classroom"_s, s(l.classroom)},
            {u"ProductUnit"_s, s(l.unit)},
            {u"Num"_s, l.num},
            {u"Price"_s, price.stored()},
            {u"SubTotal"_s, amount.stored()},
            {u"Remark"_s, s(l.remark)},
        };
        // The line amount is split into its digit columns SubTotal1..N for the boxed-digit fields.
        const DigitColumns digits = MoneyColumns::ofLine(amount);
        for (int k = 0; k < DigitColumnCount; ++k)
            v.insert(u"SubTotal%1"_s.arg(k + 1), digits[k]);
        detail.appendRow(rowOf(detailColumns, v));
    }

    // The capital text of the total; empty when capitals yields no value. TotalBig1..N are split
    // from this text, so they match TotalBig.
    const QString capital = total.capitals().value.value_or(QString());
    const QStringList mainColumns = columnsOf(u"tb_ReceiptMain"_s);
    QHash<QString, QVariant> m{
        {u"ReceiptNO"_s, receiptNO},
        {u"ReceiptDate"_s, u"2026-12-12 14:03:05"_s},
        {u"PayType"_s, u"微信支付"_s},
        {u"Accountant"_s, u"李老师"_s},
        {u"Recheck"_s, u"王老师"_s},
        {u"Cashier"_s, u"赵老师"_s},
        {u"Total"_s, total.stored()},
        {u"TotalBig"_s, capital},
        {u"Remark"_s, u"已含教材费"_s},
        {u"StudentNO"_s, u"S001"_s},
        {u"StudentName"_s, u"张三"_s},
        {u"StudentPhone"_s, u"13800000000"_s},
        {u"FatherPhone"_s, u"13900000001"_s},
        {u"MotherPhone"_s, u"13700000002"_s},
        {u"Weixin"_s, u"zhangsan_family"_s},
        {u"QQ"_s, u"12345678"_s},
        {u"Email"_s, u"zhangsan@example.com"_s},
        {u"IDCard"_s, u""_s},
        {u"Address"_s, u"青禾路 66 号"_s},
        {u"School"_s, u"实验小学"_s},
        {u"Grade"_s, u"三年级二班"_s},
        {u"Major"_s, s(SampleLines[0].major)},
        {u"Teacher"_s, s(SampleLines[0].teacher)},
        {u"Classtime"_s, s(SampleLines[0].classtime)},
        {u"Classroom"_s, s(SampleLines[0].classroom)},
        {u"Tuition"_s, total.stored()},
    };
    const DigitColumns bigDigits = ReceiptDigitColumns(capital);
    for (int k = 0; k < DigitColumnCount; ++k)
        m.insert(u"TotalBig%1"_s.arg(k + 1), bigDigits[k]);

    ReceiptData data;
    data.main = ReportDataSet(u"Main"_s, mainColumns, {rowOf(mainColumns, m)});
    // The sample is signed with the sample key, unlike loadReceipt, so the mock-up shows a filled
    // QR text.
    addReceiptQR(data.main, ReceiptSignature::sampleSecretKey());
    // PrintCount is not set here, so rowOf leaves it empty, toInt gives 0, and the mark is that of
    // a first print.
    addReprintMark(data.main, QDate::currentDate());
    data.detail = std::move(detail);
    const QStringList settingColumns = columnsOf(u"tb_PrintSetting"_s);
    data.setting = ReportDataSet(
        u"Setting"_s, settingColumns,
        {rowOf(settingColumns, {{u"id"_s, 1},
                                {u"ReceiptTitle"_s, u"收 款 收 据"_s},
                                {u"BottomRemark"_s, u"地址：青禾路 88 号 3 楼　　咨询电话：0571-8888 8888　　"
                                                    u"本收据加盖财务专用章后有效，请妥善保管。"_s}})});
    return data;
}

QString templateFile(const QString &templateName)
{
    // The file is the template name with ".fr3" appended, inside the template directory.
    return QDir(AppPaths::templateDir()).filePath(templateName + u".fr3"_s);
}

Result prepare(const QString &file, const ReceiptData &data, const PrintOptions &options)
{
    Result result;
    ReportEngine engine;
    engine.clear();
    if (!engine.loadFromFile(file)) {
        result.error = engine.loadError();
        return result;
    }
    for (int i = 1; i < engine.pageCount(); ++i)
        engine.page(i)->landscape = !options.portrait;

    engine.addDataSet(data.setting);
    loadPictures(engine, data.setting, u"Logo"_s, {u"PicLogo1"_s, u"PicLogo2"_s, u"PicLogo3"_s});
    loadPictures(engine, data.setting, u"QRCode"_s, {u"picQRCode1"_s, u"picQRCode2"_s, u"picQRCode3"_s});
    // Without a reprint mark, Main is copied with ReprintMark blanked; data itself is left
    // unchanged.
    if (options.reprintMark) {
        engine.addDataSet(data.main);
    } else {
        ReportDataSet main = data.main;
        main.setValue(0, u"ReprintMark"_s, QString());
        engine.addDataSet(main);
    }
    engine.addDataSet(data.detail);
    engine.setCopies(options.copies);

    // Captions must be set before each engine.prepare, which uses the objects' text at that
    // moment. Discard starts the document and each Append adds another page set, titled with its
    // caption.
    if (options.onePaperOneLian) {
        setCaptions(engine, options.caption1, options.caption1, options.caption1);
        engine.prepare(PrepareMode::Discard, options.caption1);
        if (options.lian2) {
            setCaptions(engine, options.caption2, options.caption2, options.caption2);
            engine.prepare(PrepareMode::Append, options.caption2);
        }
        if (options.lian3) {
            setCaptions(engine, options.caption3, options.caption3, options.caption3);
            engine.prepare(PrepareMode::Append, options.caption3);
        }
    } else {
        // All parts share each sheet: one page set whose title joins the three captions with " /
        // ".
        setCaptions(engine, options.caption1, options.caption2, options.caption3);
        engine.prepare(PrepareMode::Discard,
                       u"%1 / %2 / %3"_s.arg(options.caption1, options.caption2, options.caption3));
    }
    result.report = engine.prepared();
    // Every outline entry becomes a page set of this receipt. Example: one part per sheet with
    // lian2 and lian3 gives three entries of one part each; otherwise one entry with three parts.
    // An empty Main yields no page sets, so there is nothing to count as printed.
    if (data.main.rowCount() > 0) {
        for (const OutlineEntry &set : std::as_const(result.report.outline))
            result.receipts << ReceiptPages{data.main.value(0, u"ReceiptNO"_s).toString(), set.firstPage, set.pageCount,
                                            options.onePaperOneLian ? 1 : 3};
    }
    // The stamp is added after preparing, so the template has no say over its text or place.
    if (isVoid(data))
        stampVoid(result.report, Receipt::VoidStatus());
    result.warnings = engine.warnings();
    return result;
}

namespace {

DrawItem gridLine(QLineF line, double width, const QColor &color)
{
    DrawItem item;
    item.kind = DrawItem::Line;
    item.objectName = u"grid"_s;
    item.line = line;
    item.penWidth = width;
    item.penColor = color;
    return item;
}

// A throwaway ReportObject only carries font size, alignment, zero padding and no wrapping into
// the text layout; just its font and laid-out lines are kept.
DrawItem label(const QString &text, const QRectF &rect, double size, HAlign halign, const QColor &color)
{
    ReportObject o;
    o.font.size = size;
    o.halign = halign;
    o.padding = 0;
    o.wrap = false;
    DrawItem item;
    item.kind = DrawItem::Text;
    item.objectName = u"gridLabel"_s;
    item.rect = rect;
    item.font = o.font;
    item.color = color;
    item.halign = halign;
    item.lines = ReportTextLayout::layoutMemoText(o, rect, text, false).lines;
    return item;
}

}  // namespace

Result calibrationPage(const QString &file)
{
    Result result;
    ReportEngine engine;
    if (!engine.loadFromFile(file)) {
        result.error = engine.loadError();
        return result;
    }
    // The digit boxes get names of their own, so their outlines can be picked from the page.
    const QString mark = u"#digitCells"_s;
    for (ReportPage &page : engine.reportTemplate().pages) {
        for (ReportBand &band : page.bands) {
            for (ReportObject &o : band.objects) {
                if (o.kind == ObjectKind::Cells)
                    o.name = mark;
            }
        }
    }
    // Three sample lines, so the digit boxes come out as a filled receipt places them.
    const ReceiptData data = sampleReceipt(3);
    engine.addDataSet(data.setting);
    engine.addDataSet(data.main);
    engine.addDataSet(data.detail);
    engine.prepare(PrepareMode::Discard, Tr(u"打印校准页"_s));
    if (engine.prepared().pages.isEmpty()) {
        result.error = Tr(u"模板没有可打印的页面"_s);
        return result;
    }
    // Only the first prepared page is used, as the paper and the digit boxes to trace.
    const PreparedPage &receipt = engine.prepared().pages.constFirst();

    // A new page of the same size and turn, so the grid lies on the same paper as the receipt.
    PreparedPage page;
    page.size = receipt.size;
    page.turned = receipt.turned;
    const QColor faint(200, 200, 200), middle(140, 140, 140), strong(60, 60, 60), red(220, 0, 0);
    const double w = page.size.width(), h = page.size.height();
    // A line at every whole unit from 0 to int(w): every tenth is thickest and darkest, every
    // fifth middle. For example w = 210.5 gives lines at 0..210.
    for (int x = 0; x <= int(w); ++x) {
        const bool ten = x % 10 == 0, five = x % 5 == 0;
        page.items.append(gridLine({QPointF(x, 0), QPointF(x, h)},
                                   ten    ? 0.15
                                   : five ? 0.1
                                          : 0.05,
                                   ten    ? strong
                                   : five ? middle
                                          : faint));
    }
    for (int y = 0; y <= int(h); ++y) {
        const bool ten = y % 10 == 0, five = y % 5 == 0;
        page.items.append(gridLine({QPointF(0, y), QPointF(w, y)},
                                   ten    ? 0.15
                                   : five ? 0.1
                                          : 0.05,
                                   ten    ? strong
                                   : five ? middle
                                          : faint));
    }
    // Numbers every 10 units from 10 up to just below the edge, each set 0.4 in from its line in
    // an 8 by 3 box; 0 itself is not numbered.
    for (int x = 10; x < int(w); x += 10)
        page.items.append(label(QString::number(x), QRectF(x + 0.4, 0.4, 8, 3), 6, HAlign::Left, strong));
    for (int y = 10; y < int(h); y += 10)
        page.items.append(label(QString::number(y), QRectF(0.4, y + 0.4, 8, 3), 6, HAlign::Left, strong));
    // Only line items carrying the mark, the drawn outlines of the renamed digit cells, are
    // copied, recoloured red and drawn 0.25 wide.
    for (const DrawItem &item : receipt.items) {
        if (item.kind == DrawItem::Line && item.objectName == mark) {
            DrawItem box = item;
            box.objectName = u"digitBox"_s;
            box.penColor = red;
            box.penWidth = 0.25;
            page.items.append(box);
        }
    }
    // The instruction sits 12 units above the bottom edge and 12 in from each side.
    page.items.append(label(Tr(u"打印校准页（毫米）：叠放在收据纸上，对齐红色数字格，读出水平和垂直偏移"_s),
                            QRectF(12, h - 12, w - 24, 5), 9, HAlign::Center, red));

    // One page and one outline entry; receipts stays empty, so a caller that records prints finds
    // nothing to record.
    result.report.pages = {page};
    result.report.outline = {{Tr(u"打印校准页"_s), 0, 1}};
    result.warnings = engine.warnings();
    return result;
}

Result prepareBatch(const QString &file, const QStringList &receiptNOs, const PrintOptions &options,
                    const std::function<bool(int done)> &progress, const QDate &printDay)
{
    Result result;
    // Copies are set once for the whole document; each receipt's own report copies are not used.
    result.report.copies = options.copies;
    for (int i = 0; i < receiptNOs.size(); ++i) {
        // progress gets the number of receipts done before each one; false drops all pages
        // gathered so far.
        if (progress && !progress(i)) {
            result.report.clear();
            result.error = Tr(u"已取消批量打印"_s);
            return result;
        }
        const QString &number = receiptNOs.at(i);
        ReceiptData data;
        // A failed query and an unknown number are both skipped with the same warning, and prepare
        // is not called.
        if (!loadReceipt(number, data, printDay) || data.main.rowCount() == 0) {
            result.warnings << Tr(u"找不到收据 %1，已跳过"_s).arg(number);
            continue;
        }
        // The template is loaded again for every receipt.
        Result one = prepare(file, data, options);
        // A template that cannot be read ends the whole batch without pages.
        if (!one.error.isEmpty()) {
            result.report.clear();
            result.error = one.error;
            return result;
        }
        // Page indexes are shifted by the pages gathered so far: if the first receipt took 3
        // pages, the second's page 0 becomes 3.
        const int offset = int(result.report.pages.size());
        result.report.pages += one.report.pages;
        for (ReceiptPages pages : std::as_const(one.receipts)) {
            pages.firstPage += offset;
            result.receipts << pages;
        }
        for (OutlineEntry entry : std::as_const(one.report.outline)) {
            entry.title = u"%1 %2"_s.arg(number, entry.title);
            entry.firstPage += offset;
            result.report.outline << entry;
        }
        // Warnings are kept once each, since every prepare reads the same template and can repeat
        // the same warning.
        for (const QString &w : std::as_const(one.warnings)) {
            if (!result.warnings.contains(w))
                result.warnings << w;
        }
    }
    // A final call with the full count; its return value is ignored.
    if (progress)
        progress(int(receiptNOs.size()));
    return result;
}

}  // namespace ReceiptPrint
