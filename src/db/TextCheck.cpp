/*
 * Finds the first UTF-16 unit of a text that the database cannot keep exactly, and words the
 * refusal. unstorableAt walks the units and steps over valid surrogate pairs. UnstorableReason
 * turns the found index into a sentence that names its position and code point, and quotes the
 * text through Printable so the bad unit itself is not shown. ReceiptNumberProblem first checks
 * the length in code points and then control characters, and only then falls back to
 * UnstorableReason with the SQLite rules.
 */
#include "db/TextCheck.h"
#include "text/LanguageText.h"

#include <QList>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace TextCheck {
namespace {

// U+FFFE and U+FFFF are no characters; SQLite reads them back as U+FFFD.
bool isNonCharacter(QChar c)
{
    return c.unicode() == 0xFFFE || c.unicode() == 0xFFFF;
}

// Index of the first unpaired surrogate or U+FFFE / U+FFFF of text (for the server also a NUL
// or a leading U+FEFF); -1 when there is none.
qsizetype unstorableAt(QStringView text, bool forServer)
{
    // Only a U+FEFF at index 0 is refused; one further in passes.
    if (forServer && text.startsWith(QChar(0xFEFF)))
        return 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate followed by a low one is a single character, so both units are skipped.
        // Any other surrogate is unpaired.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate() || isNonCharacter(c) || (forServer && c.isNull()))
            return i;
    }
    return -1;
}

QString codePoint(char16_t unit)
{
    // Pads to four hex digits: 0xFFFE gives "U+FFFE", and a NUL gives "U+0000".
    return u"U+"_s + QString::number(uint(unit), 16).toUpper().rightJustified(4, u'0');
}

}  // namespace

QString UnstorableReason(const QString &text, bool forServer)
{
    const qsizetype at = unstorableAt(text, forServer);
    if (at < 0)
        return {};
    const QChar c = text.at(at);
    // The cases follow what unstorableAt can return: a NUL or a leading U+FEFF only when forServer
    // is set, otherwise a surrogate or U+FFFE/U+FFFF.
    const QString what = c.isSurrogate() ? Tr(u"是不完整的字符（单独的代理码元）"_s)
                         : c.isNull()    ? Tr(u"是空字符，数据库服务器不能保存"_s)
                         : c.unicode() == 0xFEFF ? Tr(u"是开头的字节顺序标记，数据库服务器读回时会丢掉它"_s)
                                                 : Tr(u"不是字符"_s);
    return Tr(u"“%1”中第 %2 个字符（%3）%4，无法保存，请删除它后再试。"_s)
        .arg(Printable(text))
        .arg(at + 1)
        .arg(codePoint(c.unicode()), what);
}

QString ReceiptNumberProblem(const QString &number)
{
    // toUcs4 counts a surrogate pair as one character, so 50 characters outside the BMP pass even
    // though they take 100 UTF-16 units.
    if (const qsizetype length = QStringView(number).toUcs4().size(); length > ReceiptNumberMaxLength)
        return Tr(u"收据编号最多 %1 个字符，这个编号有 %2 个字符，请缩短后再保存。"_s)
            .arg(ReceiptNumberMaxLength)
            .arg(length);
    for (qsizetype i = 0; i < number.size(); ++i) {
        const QChar c = number.at(i);
        // Tab, CR, LF and NUL fall in Other_Control. U+2028 and U+2029 have categories of their
        // own, so they are named separately.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return Tr(u"收据编号“%1”中含有控制字符（%2），请删除后再保存。"_s)
                .arg(Printable(number), codePoint(c.unicode()));
    }
    // Called without forServer. A NUL has already been refused above as a control character.
    return UnstorableReason(number);
}

QString Printable(const QString &text)
{
    QString shown = text;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown.at(i);
        if (c.isHighSurrogate() && i + 1 < shown.size() && shown.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate() || isNonCharacter(c) || c.category() == QChar::Other_Control)
            shown[i] = QChar(QChar::ReplacementCharacter);
    }
    return shown;
}

}  // namespace TextCheck
