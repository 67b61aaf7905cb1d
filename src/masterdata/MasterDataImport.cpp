/*
 * Imports students or courses from a spreadsheet in stages, and exports courses to one. ReadTable
 * reads a .xlsx, .csv or .txt file into a Table of headings, data rows and file line numbers.
 * Prepare matches the headings to the fields of the chosen kind, looks up already registered keys
 * through the number or code column, and gives each row a verdict and a reason in a Plan. Apply
 * checks the New rows again and writes them in one transaction with an audit entry; Summary words
 * the outcome. ExportCourses writes tb_Product through XlsxExport.
 */
#include "masterdata/MasterDataImport.h"

#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "db/TextCheck.h"
#include "exports/XlsxExport.h"
#include "masterdata/MasterDataHelper.h"
#include "masterdata/StudentRegister.h"
#include "settings/IniFile.h"
#include "text/LanguageText.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace MasterDataImport {
namespace {

// ---- reading ----

constexpr QStringConverter::Flags WholeInput =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// UTF-8 is tried first. If any byte sequence is invalid, the whole input is decoded again as
// GB18030 when that codec exists, and failing that with the system codec, whose result is returned
// without a check. ConvertInitialBom drops a leading byte order mark.
QString decodeCsv(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, WholeInput);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gb18030("GB18030", WholeInput);
    if (gb18030.isValid()) {
        text = gb18030(bytes);
        if (!gb18030.hasError())
            return text;
    }
    QStringDecoder system(QStringConverter::System, WholeInput);
    return system(bytes);
}

bool isEmptyRow(const QStringList &row)
{
    for (const QString &cell : row)
        if (!cell.trimmed().isEmpty())
            return false;
    return true;
}

// Keeps the first non-empty row as the headings and the non-empty rows after it as data.
void addRow(Table &table, QStringList row, int line)
{
    // Blank rows, before the headings or between data rows, are dropped. The caller's line numbers
    // still count them, so table.lines keeps real file lines.
    if (isEmptyRow(row))
        return;
    if (table.headers.isEmpty()) {
        table.headers = row;
        return;
    }
    table.rows.append(row);
    table.lines.append(line);
}

struct ZipCloser
{
    // zip_discard closes an archive opened read-only without writing anything back.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;

std::optional<QByteArray> zipEntry(zip_t *archive, const QString &name)
{
    const QByteArray entry = name.toUtf8();
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Without a known size the entry cannot be read into one buffer, so it counts as missing.
    if (zip_stat(archive, entry.constData(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return std::nullopt;
    zip_file_t *file = zip_fopen(archive, entry.constData(), 0);
    if (!file)
        return std::nullopt;
    QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(file, data.data(), stat.size);
    zip_fclose(file);
    // A short read counts as missing too, so an entry is never returned half filled.
    if (read != zip_int64_t(stat.size))
        return std::nullopt;
    return data;
}

// The worksheet file of the workbook's first sheet.
QString firstSheetPath(zip_t *archive)
{
    // Used when the workbook or its relations part is missing, or when no relationship matches the
    // first sheet's id.
    const QString fallback = u"xl/worksheets/sheet1.xml"_s;
    const std::optional<QByteArray> workbook = zipEntry(archive, u"xl/workbook.xml"_s);
    const std::optional<QByteArray> rels = zipEntry(archive, u"xl/_rels/workbook.xml.rels"_s);
    if (!workbook || !rels)
        return fallback;
    QString id;
    // Only the first sheet element's id is wanted, and the loop stops once id is set. Attributes
    // are matched by local name, so a prefixed id attribute is found.
    for (QXmlStreamReader xml(*workbook); !xml.atEnd() && id.isEmpty();) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sheet"_s) {
            for (const QXmlStreamAttribute &a : xml.attributes())
                if (a.name() == u"id"_s)
                    id = a.value().toString();
        }
    }
    for (QXmlStreamReader xml(*rels); !xml.atEnd();) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship"_s
            && xml.attributes().value(u"Id"_s) == id) {
            const QString target = xml.attributes().value(u"Target"_s).toString();
            // Targets are relative to xl/ unless they start with a slash. "worksheets/sheet1.xml"
            // becomes "xl/worksheets/sheet1.xml", and "/xl/worksheets/sheet2.xml" only loses its
            // slash.
            return target.startsWith(u'/') ? target.mid(1) : u"xl/"_s + target;
        }
    }
    return fallback;
}

// The text of an <si> or <is>: its <t> pieces, the phonetic runs (<rPh>) left out.
QString inlineText(QXmlStreamReader &xml)
{
    const QString element = xml.name().toString();
    QString text;
    // A counter rather than a flag, so t pieces inside nested rPh elements stay skipped until the
    // outermost rPh ends.
    int phonetic = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"rPh"_s)
                ++phonetic;
            else if (xml.name() == u"t"_s && phonetic == 0)
                text += xml.readElementText();
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == u"rPh"_s)
                --phonetic;
            else if (xml.name() == element)
                break;
        }
    }
    return text;
}

// "B12" -> 1; -1 when ref names no column.
int columnOf(QStringView ref)
{
    int column = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref.at(i).isLetter(); ++i)
        column = column * 26 + (ref.at(i).toUpper().unicode() - u'A' + 1);
    return i == 0 ? -1 : column - 1;
}

// A number cell as a person would type it: 20240001, not 2.0240001E7.
QString numberText(const QString &stored)
{
    // Only exponent forms are rewritten; "12.5" and "20240001" stay as stored.
    if (!stored.contains(u'E', Qt::CaseInsensitive))
        return stored;
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (!ok)
        return stored;
    // Ten decimals are written out, then trailing zeros and a bare dot are chopped: "2.0240001E7"
    // gives "20240001.0000000000", then "20240001".
    QString text = QString::number(value, 'f', 10);
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    return text;
}

// ---- matching ----

// A heading as compared: without blanks, dots, colons, asterisks and letter case.
QString headingKey(const QString &heading)
{
    QString key;
    for (const QChar c : heading) {
        // ASCII and full-width colon, asterisk and dot are all dropped, so " Student No.:" and
        // "studentno" give the same key.
        if (c.isSpace() || c == u'.' || c == u':' || c == u'：' || c == u'*' || c == u'＊' || c == u'．')
            continue;
        key += c;
    }
    return key.toCaseFolded();
}

QStringList courseCaptions()
{
    // In field order. judgeCourse reads row values by these positions, and index 3 is the price.
    return {u"课程编号"_s, u"上课内容"_s, u"单位"_s, u"单价"_s, u"上课老师"_s, u"上课时间"_s, u"上课地点"_s, u"备注"_s};
}

// The usual other names of each field, in FieldCaptions order.
QList<QStringList> synonyms(Kind kind)
{
    // Each inner list belongs to one field, by its index in FieldCaptions, so this order must
    // follow that list.
    if (kind == Kind::Students)
        return {
            {u"学号"_s, u"编号"_s, u"学员编号"_s, u"Student No"_s, u"Student Number"_s},
            {u"姓名"_s, u"名字"_s, u"学员姓名"_s, u"学生"_s, u"Name"_s, u"Student"_s, u"Student Name"_s},
            {u"电话"_s, u"手机"_s, u"手机号"_s, u"手机号码"_s, u"联系电话"_s, u"学生手机"_s, u"Phone"_s, u"Mobile"_s},
            {u"父亲手机"_s, u"爸爸电话"_s, u"父亲联系电话"_s, u"Father"_s},
            {u"母亲手机"_s, u"妈妈电话"_s, u"母亲联系电话"_s, u"Mother"_s},
            {u"微信号"_s, u"WeChat"_s, u"Weixin"_s},
            {u"QQ号"_s},
            {u"邮箱"_s, u"电子邮件"_s, u"电子邮箱"_s, u"E-mail"_s, u"Mail"_s},
            {u"身份证"_s, u"身份证号码"_s, u"证件号码"_s, u"ID Card"_s},
            {u"住址"_s, u"地址"_s, u"家庭住址"_s, u"Address"_s},
            {u"学校"_s, u"就读学校"_s, u"School"_s},
            {u"班级"_s, u"年级"_s, u"Class"_s, u"Grade"_s},
            {u"课程"_s, u"课程内容"_s, u"Subject"_s, u"Course"_s},
            {u"老师"_s, u"教师"_s, u"任课老师"_s, u"Teacher"_s},
            {u"时间"_s, u"Class Time"_s},
            {u"地点"_s, u"教室"_s, u"Classroom"_s, u"Room"_s},
            {u"费用"_s, u"学费金额"_s, u"Tuition"_s, u"Fee"_s},
        };
    return {
        {u"编号"_s, u"课程代码"_s, u"代码"_s, u"Code"_s, u"Course Code"_s},
        {u"课程"_s, u"课程名称"_s, u"课程内容"_s, u"内容"_s, u"Course"_s, u"Subject"_s},
        {u"计量单位"_s, u"Unit"_s},
        {u"价格"_s, u"学费"_s, u"收费标准"_s, u"Price"_s, u"Unit Price"_s},
        {u"老师"_s, u"教师"_s, u"任课老师"_s, u"Teacher"_s},
        {u"时间"_s, u"Class Time"_s},
        {u"地点"_s, u"教室"_s, u"Classroom"_s, u"Room"_s},
        {u"说明"_s, u"Remark"_s, u"Note"_s},
    };
}

// Every heading that names a field, keyed, with the field's index. The window's own captions in
// both shipped languages and in the current one come first, so they win over a synonym.
QHash<QString, int> headingsOf(Kind kind)
{
    const QStringList captions = FieldCaptions(kind);
    const std::optional<IniFile> english = IniFile::load(u":/defaults/Language/English.ini"_s);
    QHash<QString, int> keys;
    // A later field whose caption gives the same key replaces the earlier field's index, since
    // QHash::insert overwrites.
    for (int f = 0; f < captions.size(); ++f) {
        keys.insert(headingKey(captions.at(f)), f);
        keys.insert(headingKey(Tr(captions.at(f))), f);
        if (english)
            if (const std::optional<QString> value = english->value(u"Translations"_s, captions.at(f)))
                keys.insert(headingKey(*value), f);
    }
    const QList<QStringList> others = synonyms(kind);
    for (int f = 0; f < others.size(); ++f)
        for (const QString &name : others.at(f))
            if (!keys.contains(headingKey(name)))
                keys.insert(headingKey(name), f);
    return keys;
}

bool isRunningNumberHeading(const QString &heading)
{
    const QString key = headingKey(heading);
    // A running-number column such as "序号", "No." or "#" is skipped, so it is neither matched to a
    // field nor listed as ignored.
    return key == headingKey(u"序号"_s) || key == headingKey(Tr(u"序号"_s)) || key == u"no"_s || key == u"#"_s;
}

QString cell(const QStringList &row, int column)
{
    // A field with no column is a null text. A column past the end of a short row gives an empty
    // text through value and FieldText.
    return column < 0 ? QString() : MasterDataHelper::FieldText(row.value(column));
}

QString studentKey(const QString &number, const QString &name)
{
    // The 0x1f separator keeps ("ab", "c") apart from ("a", "bc"). Case folding makes keys compare
    // without letter case.
    return number.toCaseFolded() + QChar(0x1f) + name.toCaseFolded();
}

QString courseKey(const ProductHelper::ProductRecord &c)
{
    // All eight stored fields, the price text included, form the key, so a course counts as
    // registered only when every one of them matches.
    return QStringList{c.code, c.major, c.teacher, c.classtime, c.classroom, c.productUnit, c.price.text(), c.remark}
        .join(QChar(0x1f))
        .toCaseFolded();
}

// The registered number + name pairs whose number is one of numbers, or the courses whose code is
// one of them, keyed as above: read through the number (code) index a few hundred at a time, so
// that a list of new students costs the same on a register of a thousand and of half a million.
std::optional<QSet<QString>> registeredKeys(Kind kind, const QSet<QString> &numbers, QString *error)
{
    // Numbers are bound in chunks of 400, one select per chunk, so 1000 numbers cost three
    // selects.
    constexpr qsizetype Chunk = 400;
    const QString select = kind == Kind::Students
                               ? u" select StudentNO, StudentName from tb_Student where StudentNO in (%1) "_s
                               : u" select Code, Major, Teacher, Classtime, Classroom, ProductUnit, Price, Remark "
                                 u" from tb_Product where Code in (%1) "_s;
    // A QSet has no order, which does not matter because only the set of keys found is returned.
    const QStringList all(numbers.cbegin(), numbers.cend());
    QSet<QString> keys;
    for (qsizetype start = 0; start < all.size(); start += Chunk) {
        const QStringList part = all.mid(start, Chunk);
        QStringList marks(part.size(), u"?"_s);
        QSqlQuery query;
        if (const ADOHelper::Result r =
                ADOHelper::select(query, select.arg(marks.join(u", "_s)), QVariantList(part.cbegin(), part.cend()));
            !r) {
            *error = r.error;
            return std::nullopt;
        }
        while (query.next()) {
            if (kind == Kind::Students) {
                keys.insert(studentKey(query.value(0).toString(), query.value(1).toString()));
            } else {
                const ProductHelper::ProductRecord c{query.value(0).toString(),         query.value(1).toString(),
                                                     query.value(2).toString(),         query.value(3).toString(),
                                                     query.value(4).toString(),         query.value(5).toString(),
                                                     Money::fromStored(query.value(6)), query.value(7).toString()};
                keys.insert(courseKey(c));
            }
        }
    }
    return keys;
}

// Why a row's texts cannot be stored; empty when they can.
QString unstorable(const QStringList &captions, const QStringList &values)
{
    // The first field whose text cannot be stored decides the message, which starts with that
    // field's bracketed caption. isServer lets the check depend on the kind of database.
    for (int f = 0; f < values.size(); ++f)
        if (const QString why = TextCheck::UnstorableReason(values.at(f), ADOHelper::isServer()); !why.isEmpty())
            return u"【"_s + captions.at(f) + u"】"_s + why;
    return {};
}

void judgeStudent(RowPlan &row, const QStringList &captions, QHash<QString, int> &seen, const QSet<QString> &registered)
{
    GlobalHelper::StudentRecord &s = row.student;
    const auto &fields = GlobalHelper::StudentFields();
    // The first StudentTextFieldCount values fill the record's text members through member
    // pointers. The value right after them is the tuition.
    for (int f = 0; f < GlobalHelper::StudentTextFieldCount; ++f)
        s.*fields[f].text = row.values.at(f);
    // A row with neither number nor name keeps its initial verdict and gets only this reason.
    if (s.studentNO.isEmpty() && s.studentName.isEmpty()) {
        row.reason = Tr(u"没有学生编号和学生姓名"_s);
        return;
    }
    const QString tuitionText = row.values.at(GlobalHelper::StudentTextFieldCount);
    const auto tuition =
        MasterDataHelper::ReadAmountField(Tr(captions.last()), tuitionText.isEmpty() ? u"0"_s : tuitionText);
    if (!tuition) {
        row.reason = tuition.error;
        return;
    }
    s.tuition = *tuition;
    if (const QString why = unstorable(captions, row.values); !why.isEmpty()) {
        row.reason = why;
        return;
    }
    const QString key = studentKey(s.studentNO, s.studentName);
    // The database is checked before earlier rows of the same file. In the file, the first row
    // with a key is New, and later ones name that row's line.
    if (registered.contains(key)) {
        row.verdict = Verdict::Registered;
        row.reason = Tr(u"【学生编号+学生姓名】的组合已登记"_s);
    } else if (const auto earlier = seen.constFind(key); earlier != seen.cend()) {
        row.verdict = Verdict::Registered;
        row.reason = Tr(u"与第 %1 行的【学生编号+学生姓名】相同"_s).arg(*earlier);
    } else {
        row.verdict = Verdict::New;
        seen.insert(key, row.line);
    }
}

void judgeCourse(RowPlan &row, const QStringList &captions, QHash<QString, int> &seen, const QSet<QString> &registered)
{
    ProductHelper::ProductRecord &c = row.course;
    const QStringList &v = row.values;
    // Positions follow courseCaptions. Index 3, the price, is read and checked separately below.
    c.code = v.at(0);
    c.major = v.at(1);
    c.productUnit = v.at(2);
    c.teacher = v.at(4);
    c.classtime = v.at(5);
    c.classroom = v.at(6);
    c.remark = v.at(7);
    if (c.code.isEmpty() && c.major.isEmpty()) {
        row.reason = Tr(u"没有课程编号和上课内容"_s);
        return;
    }
    const auto price = MasterDataHelper::ReadAmountField(Tr(captions.at(3)), v.at(3).isEmpty() ? u"0"_s : v.at(3));
    if (!price) {
        row.reason = price.error;
        return;
    }
    c.price = *price;
    if (const QString why = unstorable(captions, v); !why.isEmpty()) {
        row.reason = why;
        return;
    }
    const QString key = courseKey(c);
    if (registered.contains(key)) {
        row.verdict = Verdict::Registered;
        row.reason = Tr(u"课程信息里已有完全相同的课程"_s);
    } else if (const auto earlier = seen.constFind(key); earlier != seen.cend()) {
        row.verdict = Verdict::Registered;
        row.reason = Tr(u"与第 %1 行的课程完全相同"_s).arg(*earlier);
    } else {
        row.verdict = Verdict::New;
        seen.insert(key, row.line);
    }
}

QString kindName(Kind kind)
{
    return kind == Kind::Students ? Tr(u"学生信息"_s) : Tr(u"课程信息"_s);
}

}  // namespace

Table ReadCsv(const QByteArray &bytes)
{
    const QString text = decodeCsv(bytes);
    // the separator: a comma, unless the heading line holds none
    const QString firstLine = text.section(u'\n', 0, 0);
    QChar separator = u',';
    if (!firstLine.contains(u','))
        separator = firstLine.contains(u'\t') ? u'\t' : firstLine.contains(u';') ? u';' : u',';

    Table table;
    QStringList row;
    QString field;
    bool quoted = false;
    int line = 1;
    int rowLine = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                if (c == u'\n')
                    ++line;
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == separator) {
            row << field;
            field.clear();
        } else if (c == u'\r' || c == u'\n') {
            // "\r\n" counts as one break, and a lone "\r" also ends a row.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            row << field;
            field.clear();
            addRow(table, row, rowLine);
            row.clear();
            rowLine = ++line;
        } else {
            field += c;
        }
    }
    // The last row needs no line break after it. A file ending with a break leaves both empty, and
    // nothing is added.
    if (!field.isEmpty() || !row.isEmpty()) {
        row << field;
        addRow(table, row, rowLine);
    }
    return table;
}

Checked<Table> ReadXlsx(const QString &path)
{
    using Result = Checked<Table>;
    int code = 0;
    // The unique_ptr discards the archive on every return path below.
    ZipArchive archive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
    if (!archive)
        return Result::failure(Tr(u"无法打开 Excel 文件：%1"_s).arg(path));

    QStringList shared;
    // The shared strings part is optional. Without it, a shared-string cell reads as an empty
    // text, since value returns one for a missing index.
    if (const std::optional<QByteArray> strings = zipEntry(archive.get(), u"xl/sharedStrings.xml"_s)) {
        for (QXmlStreamReader xml(*strings); !xml.atEnd();)
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si"_s)
                shared << inlineText(xml);
    }
    // A missing worksheet is a failure, unlike missing shared strings.
    const std::optional<QByteArray> sheet = zipEntry(archive.get(), firstSheetPath(archive.get()));
    if (!sheet)
        return Result::failure(Tr(u"Excel 文件里没有工作表：%1"_s).arg(path));

    Table table;
    QXmlStreamReader xml(*sheet);
    QStringList row;
    int rowNumber = 0;
    int nextColumn = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && xml.name() == u"row"_s) {
            row.clear();
            nextColumn = 0;
            const int r = xml.attributes().value(u"r"_s).toInt();
            // A row's r attribute holds its sheet row number, so rows after skipped rows keep
            // their Excel line. Without r, the count goes up by one.
            rowNumber = r > 0 ? r : rowNumber + 1;
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"row"_s) {
            addRow(table, row, rowNumber);
        } else if (token == QXmlStreamReader::StartElement && xml.name() == u"c"_s) {
            const int referenced = columnOf(xml.attributes().value(u"r"_s));
            // A cell without a usable reference follows the previous one. Gaps between referenced
            // cells are padded with null texts below, so cells at A1 and C1 give three entries.
            const int column = referenced >= 0 ? referenced : nextColumn;
            nextColumn = column + 1;
            const QString type = xml.attributes().value(u"t"_s).toString();
            QString value;
            while (!xml.atEnd()) {
                const QXmlStreamReader::TokenType inner = xml.readNext();
                if (inner == QXmlStreamReader::StartElement && xml.name() == u"v"_s)
                    value = xml.readElementText();
                else if (inner == QXmlStreamReader::StartElement && xml.name() == u"is"_s)
                    value = inlineText(xml);
                else if (inner == QXmlStreamReader::EndElement && xml.name() == u"c"_s)
                    break;
            }
            // Type s indexes the shared strings; no type, or n, is a number. Any other type, such
            // as an inline or formula string or a boolean, keeps its text as read.
            if (type == u"s"_s)
                value = shared.value(value.toInt());
            else if (type.isEmpty() || type == u"n"_s)
                value = numberText(value);
            while (row.size() <= column)
                row << QString();
            row[column] = value;
        }
    }
    // A parse error anywhere fails the whole read, even though the rows before it were collected.
    if (xml.hasError())
        return Result::failure(Tr(u"Excel 文件已损坏：%1"_s).arg(xml.errorString()));
    return Result::success(table);
}

Checked<Table> ReadTable(const QString &path)
{
    using Result = Checked<Table>;
    // Chosen by the file name's suffix only, ignoring case; a .txt file is read as CSV.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"xlsx"_s)
        return ReadXlsx(path);
    if (suffix != u"csv"_s && suffix != u"txt"_s)
        return Result::failure(Tr(u"只能导入 .xlsx 或 .csv 文件：%1"_s).arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result::failure(Tr(u"无法读取文件 %1：%2"_s).arg(path, file.errorString()));
    return Result::success(ReadCsv(file.readAll()));
}

QStringList FieldCaptions(Kind kind)
{
    if (kind == Kind::Courses)
        return courseCaptions();
    QStringList captions;
    for (const GlobalHelper::StudentField &f : GlobalHelper::StudentFields())
        captions << f.caption.toString();
    return captions;
}

int Plan::count(Verdict verdict) const
{
    return int(std::count_if(rows.cbegin(), rows.cend(), [verdict](const RowPlan &r) { return r.verdict == verdict; }));
}

Plan Prepare(Kind kind, const Table &table)
{
    Plan plan;
    plan.kind = kind;
    const QStringList captions = FieldCaptions(kind);
    // -1 marks a field with no column. Each field takes the first matching column, and any later
    // column for the same field, or with an unknown heading, goes into ignoredHeaders.
    plan.columnOfField = QList<int>(captions.size(), -1);
    const QHash<QString, int> headings = headingsOf(kind);
    for (int column = 0; column < table.headers.size(); ++column) {
        const QString &heading = table.headers.at(column);
        if (isRunningNumberHeading(heading))
            continue;
        const int field = headings.value(headingKey(heading), -1);
        if (field >= 0 && plan.columnOfField.at(field) < 0)
            plan.columnOfField[field] = column;
        else if (!heading.trimmed().isEmpty())
            plan.ignoredHeaders << heading.trimmed();
    }
    // Fields 0 and 1 are number and name for students, code and content for courses. At least one
    // of the two columns must exist.
    if (plan.columnOfField.at(0) < 0 && plan.columnOfField.at(1) < 0) {
        plan.error = kind == Kind::Students ? Tr(u"文件的第一行没有【学生编号】或【学生姓名】列，无法导入。"_s)
                                            : Tr(u"文件的第一行没有【课程编号】或【上课内容】列，无法导入。"_s);
        return plan;
    }
    QSet<QString> numbers;  // the first field: a student's number, a course's code
    // Every row's first field is looked up, blank ones included, so one registeredKeys call covers
    // the whole file.
    for (const QStringList &cells : table.rows)
        numbers.insert(cell(cells, plan.columnOfField.at(0)));
    QString error;
    const std::optional<QSet<QString>> registered = registeredKeys(kind, numbers, &error);
    if (!registered) {
        plan.error = Tr(u"无法读取%1：%2"_s).arg(kindName(kind), error);
        return plan;
    }
    QHash<QString, int> seen;
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        RowPlan row;
        row.line = table.lines.value(r, int(r) + 2);
        for (int f = 0; f < captions.size(); ++f)
            row.values << cell(table.rows.at(r), plan.columnOfField.at(f));
        if (kind == Kind::Students)
            judgeStudent(row, captions, seen, *registered);
        else
            judgeCourse(row, captions, seen, *registered);
        plan.rows.append(row);
    }
    return plan;
}

Checked<int> Apply(const Plan &plan, const QString &fileName)
{
    using Result = Checked<int>;
    if (!plan.error.isEmpty())
        return Result::failure(plan.error);
    int written = 0;
    int registeredMeanwhile = 0;
    const ADOHelper::Result r = ADOHelper::transaction([&]() -> ADOHelper::Result {
        // Counters restart at the top of the lambda, so they describe only the run whose Result is
        // returned.
        written = 0;
        registeredMeanwhile = 0;
        // judged again inside the transaction: another desk may have added some meanwhile
        QSet<QString> numbers;
        // Only rows judged New are checked again and written. Registered and Refused rows are just
        // counted.
        for (const RowPlan &row : plan.rows)
            if (row.verdict == Verdict::New)
                numbers.insert(plan.kind == Kind::Students ? row.student.studentNO : row.course.code);
        QString error;
        const std::optional<QSet<QString>> registered = registeredKeys(plan.kind, numbers, &error);
        if (!registered) {
            ADOHelper::Result failed;
            failed.errorType = u"StatementError"_s;
            failed.error = error;
            return failed;
        }
        for (const RowPlan &row : plan.rows) {
            if (row.verdict != Verdict::New)
                continue;
            const bool students = plan.kind == Kind::Students;
            // A row whose key reached the database after Prepare is skipped and counted with the
            // registered ones.
            if (registered->contains(students ? studentKey(row.student.studentNO, row.student.studentName)
                                              : courseKey(row.course))) {
                ++registeredMeanwhile;
                continue;
            }
            const ADOHelper::Result inserted =
                students ? GlobalHelper::InsertStudentInTransaction(row.student)
                         : ADOHelper::exec(u" insert into tb_Product(Code, Major, Teacher, Classtime, Classroom, "
                                           u"ProductUnit, Price, Remark) values(?, ?, ?, ?, ?, ?, ?, ?)"_s,
                                           {row.course.code, row.course.major, row.course.teacher, row.course.classtime,
                                            row.course.classroom, row.course.productUnit, row.course.price.stored(),
                                            row.course.remark});
            // The first failing insert returns its Result to transaction, and Apply then reports
            // that no row was written.
            if (!inserted)
                return inserted;
            ++written;
        }
        const QString detail = Tr(u"%1导入：文件 %2；新增 %3 行，已登记 %4 行，拒绝 %5 行"_s)
                                   .arg(kindName(plan.kind), QFileInfo(fileName).fileName())
                                   .arg(written)
                                   .arg(plan.count(Verdict::Registered) + registeredMeanwhile)
                                   .arg(plan.count(Verdict::Refused));
        // The audit entry is written inside the same transaction, and its Result is the lambda's,
        // so a failing audit fails the import too.
        return AuditTrail::Append(AuditTrail::ActionImport(), {}, detail);
    });
    if (!r)
        return Result::failure(Tr(u"导入失败，没有写入任何一行：%1"_s).arg(r.error));
    return Result::success(written);
}

QString Summary(const Plan &plan, int written)
{
    const int newRows = plan.count(Verdict::New);
    return Tr(u"已导入 %1 行，已登记 %2 行，拒绝 %3 行。"_s)
        .arg(written)
        .arg(plan.count(Verdict::Registered) + (newRows - written))
        .arg(plan.count(Verdict::Refused));
}

Checked<int> ExportCourses(const QString &path, const QString &sheetName, const QStringList &headers)
{
    using Result = Checked<int>;
    QSqlQuery query;
    if (const ADOHelper::Result r =
            ADOHelper::select(query, u" select Code, Major, ProductUnit, Price, Teacher, Classtime, Classroom, Remark "
                                     u" from tb_Product order by ID desc "_s);
        !r)
        return Result::failure(Tr(u"无法读取课程信息：%1"_s).arg(r.error));
    int number = 0;
    // Each call adds one row: a running number from 1, then the eight columns as text, except
    // column 3, the price, which goes in as its stored money value. The lambda returns false at
    // the end of the query, setting error only when the query reports one.
    auto nextRow = [&](QVariantList &cells, QString *error) {
        if (!query.next()) {
            if (query.lastError().isValid())
                *error = Tr(u"读取课程信息时出错：%1"_s).arg(query.lastError().text());
            return false;
        }
        cells << ++number;
        for (int c = 0; c < 8; ++c)
            cells << (c == 3 ? QVariant(Money::fromStored(query.value(c)).stored())
                             : QVariant(query.value(c).toString()));
        return true;
    };
    // Nine column widths: the running number, then the eight course columns.
    return XlsxExport::WriteTable(path, sheetName, headers, nextRow, {6, 14, 20, 8, 12, 14, 16, 16, 20});
}

}  // namespace MasterDataImport
