/*
 * Helpers shared by the master-data tests. typeText and clickCell drive widgets through QTest
 * events as a user would. rows and column run a query through ADOHelper::select and copy every
 * column of each result row into QVariant lists. readWorksheet opens an .xlsx with libzip, parses
 * the shared-string table first and then the first sheet, because text cells of type "s" hold only
 * an index into that table. Every failure here gives an empty result instead of an error.
 */
#include "MasterDataTestSupport.h"

#include "db/ADOHelper.h"

#include <QAbstractItemView>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QXmlStreamReader>

#include <zip.h>

using namespace Qt::StringLiterals;

namespace MasterDataTest {

void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // ASCII digits and letters have key codes equal to their uppercase character codes
        // (Qt::Key_5 is '5', Qt::Key_A is 'A'). Other characters get Key_unknown. The character
        // itself still travels as the event text, so '青' reaches the widget as typed text.
        const Qt::Key key = c.isDigit() && c.unicode() < 128    ? Qt::Key(c.unicode())
                            : c.unicode() < 128 && c.isLetter() ? Qt::Key(c.toUpper().unicode())
                            : c == u' '                         ? Qt::Key_Space
                                                                : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(c), Qt::NoModifier);
    }
}

void clickCell(QAbstractItemView *view, int row, int column)
{
    const QModelIndex index = view->model()->index(row, column);
    // Scrolling first makes visualRect give an on-screen rectangle; for a row below the viewport
    // the click would otherwise land outside it.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

QList<QVariantList> rows(const QString &sql, const QVariantList &values)
{
    QList<QVariantList> result;
    QSqlQuery query;
    // A failed select gives the same empty list as a query that matches no rows.
    if (!ADOHelper::select(query, sql, values))
        return result;
    while (query.next()) {
        QVariantList row;
        for (int c = 0; c < query.record().count(); ++c)
            row << query.value(c);
        result << row;
    }
    return result;
}

QVariantList column(const QString &sql, const QVariantList &values)
{
    QVariantList result;
    for (const QVariantList &row : rows(sql, values))
        result << row.value(0);
    return result;
}

namespace {

// Reads a whole entry into memory. It gives an empty array when the entry is absent, cannot be
// opened, or reads short.
QByteArray readEntry(zip_t *archive, const char *name)
{
    zip_stat_t stat;
    if (zip_stat(archive, name, 0, &stat) != 0)
        return {};
    zip_file_t *file = zip_fopen(archive, name, 0);
    if (!file)
        return {};
    QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(file, data.data(), stat.size);
    zip_fclose(file);
    // A short read is discarded rather than returned partly filled.
    return read == zip_int64_t(stat.size) ? data : QByteArray();
}

// The text of an <si> or <is> element (the reader stands on its start): every <t> inside, joined.
QString readText(QXmlStreamReader &xml)
{
    QString text;
    // depth counts elements open below the starting one. Each <t> is consumed whole by
    // readElementText and so leaves depth alone, while wrappers such as <r> raise it. Example:
    // <si><r><t>a</t></r><r><t>b</t></r></si> gives "ab" and stops at </si> when depth reaches 0.
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"t")
                text += xml.readElementText();
            else
                ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return text;
}

// Turns the leading capitals of a reference into a zero-based column. For "AB7": A gives 1, then B
// gives 1*26+2 = 28, minus 1 is 27. "C5" gives 2; a reference with no capitals gives -1.
int columnIndex(QStringView reference)
{
    int index = 0;
    for (const QChar c : reference) {
        if (!c.isUpper())
            break;
        index = index * 26 + (c.unicode() - u'A' + 1);
    }
    return index - 1;
}

}  // namespace

QList<QVariantList> readWorksheet(const QString &xlsxPath)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(xlsxPath).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    // Only sheet1.xml is read, so only the workbook's first sheet, whatever its name.
    const QByteArray sheet = readEntry(archive, "xl/worksheets/sheet1.xml");
    const QByteArray shared = readEntry(archive, "xl/sharedStrings.xml");
    // Both entries are copied out before closing, so the archive is not needed afterwards.
    zip_close(archive);

    QStringList sharedStrings;
    // Without a sharedStrings entry this list stays empty, and every "s" cell then reads as an
    // empty string.
    for (QXmlStreamReader xml(shared); !xml.atEnd();) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            sharedStrings << readText(xml);
    }

    QList<QVariantList> cells;
    QXmlStreamReader xml(sheet);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Each <row> element opens a new list. Rows missing from the file get no entry, so list
        // positions need not match sheet row numbers.
        if (xml.name() == u"row") {
            cells.append(QVariantList());
        } else if (xml.name() == u"c" && !cells.isEmpty()) {
            const QString type = xml.attributes().value(u"t"_s).toString();
            const int col = columnIndex(xml.attributes().value(u"r"_s));
            QVariant value;
            while (xml.readNextStartElement()) {
                if (xml.name() == u"v") {
                    const QString v = xml.readElementText();
                    // "s" indexes the shared strings (out of range gives an empty string). No type
                    // or "n" becomes a double. Any other type, such as "str" or "b", keeps its raw
                    // text.
                    value = type == u"s"                     ? QVariant(sharedStrings.value(v.toInt()))
                            : type.isEmpty() || type == u"n" ? QVariant(v.toDouble())
                                                             : QVariant(v);
                } else if (xml.name() == u"is") {
                    value = readText(xml);
                } else {
                    xml.skipCurrentElement();
                }
            }
            QVariantList &row = cells.last();
            // Pads with invalid QVariants so the value lands at its column. For example, A3 then
            // C3 gives [A, invalid, C].
            while (row.size() < col)
                row << QVariant();
            row << value;
        }
    }
    return cells;
}

}  // namespace MasterDataTest
