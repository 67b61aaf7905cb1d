#include "settings/IniFile.h"
#include "text/LanguageText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {

QString platformEol()
{
#ifdef Q_OS_WIN
    return u"\r\n"_s;
#else
    return u"\n"_s;
#endif
}

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";
constexpr char Utf16LeBom[] = "\xFF\xFE";
constexpr char Utf16BeBom[] = "\xFE\xFF";

// Each decoder sees the whole file at once: a sequence cut off at its end is an error, not state
// kept for a next call. A BOM has already been taken off and is not skipped again.
constexpr QStringConverter::Flags WholeInput =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// Decodes the whole of bytes; empty when they are not valid in the decoder's encoding.
std::optional<QString> decodeAll(QStringDecoder &decoder, QByteArrayView bytes)
{
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// GB18030 comes from ICU; a Qt built without it falls back to the system's 8-bit code page,
// which on a Chinese Windows is the GBK subset of GB18030. (The converters are built where they
// are used: a moved ICU decoder no longer reports errors.)
std::optional<QString> decodeGb18030(QByteArrayView bytes)
{
    QStringDecoder decoder("GB18030", WholeInput);
    if (decoder.isValid())
        return decodeAll(decoder, bytes);
    QStringDecoder system(QStringConverter::System, WholeInput);
    return decodeAll(system, bytes);
}

QByteArray encodeGb18030(const QString &text)
{
    QStringEncoder encoder("GB18030");
    if (encoder.isValid())
        return encoder(text);
    QStringEncoder system(QStringConverter::System);
    return system(text);
}

// ---- UTF-8 with bytes that are not UTF-8 ----
//
// A file that is UTF-8 but for a few bytes (a character cut off at the end, a byte from another
// editor) is read as UTF-8. Each byte that is no part of a valid sequence is held in the text as
// the lone low surrogate U+DC00 + byte, which no real text contains, and written back as that
// very byte, so a rewrite changes nothing but the written line. Reads show such a byte as U+FFFD,
// and section and key names are looked up as they are shown.

constexpr char16_t EscapeBase = 0xDC00;

bool isEscape(QChar c)
{
    return c.unicode() >= EscapeBase + 0x80 && c.unicode() <= EscapeBase + 0xFF;
}

// Length of the valid UTF-8 sequence at bytes[i], or 0 when the byte starts none.
int utf8SequenceAt(QByteArrayView bytes, qsizetype i)
{
    const auto b = [&](qsizetype k) { return k < bytes.size() ? uchar(bytes[k]) : 0u; };
    const uint lead = b(i);
    const auto cont = [&](qsizetype k, uint lo = 0x80, uint hi = 0xBF) { return b(k) >= lo && b(k) <= hi; };
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return cont(i + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const bool second = lead == 0xE0 ? cont(i + 1, 0xA0) : lead == 0xED ? cont(i + 1, 0x80, 0x9F) : cont(i + 1);
        return second && cont(i + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const bool second = lead == 0xF0 ? cont(i + 1, 0x90) : lead == 0xF4 ? cont(i + 1, 0x80, 0x8F) : cont(i + 1);
        return second && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    return 0;
}

struct LenientUtf8
{
    QString text;
    qsizetype multiByteBytes = 0;  // bytes in valid sequences of two or more bytes
    QList<qsizetype> badOffsets;   // offsets of the bytes held as escapes
};

// Decodes bytes that are valid UTF-8; a U+FEFF at their start stays (QString::fromUtf8 would drop it).
QString decodeValidUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, WholeInput);
    return decoder(bytes);
}

LenientUtf8 decodeUtf8Keeping(QByteArrayView bytes)
{
    LenientUtf8 result;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = utf8SequenceAt(bytes, i);
        if (length > 0) {
            if (length > 1)
                result.multiByteBytes += length;
            i += length;
            continue;
        }
        result.text += decodeValidUtf8(bytes.sliced(runStart, i - runStart));
        result.text += QChar(char16_t(EscapeBase + uchar(bytes[i])));
        result.badOffsets << i;
        runStart = ++i;
    }
    result.text += decodeValidUtf8(bytes.sliced(runStart));
    return result;
}

QByteArray encodeUtf8Keeping(const QString &text)
{
    QByteArray out;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isEscape(text.at(i)) || (i > 0 && text.at(i - 1).isHighSurrogate()))
            continue;
        out += QStringView(text).sliced(runStart, i - runStart).toUtf8();
        out += char(text.at(i).unicode() - EscapeBase);
        runStart = i + 1;
    }
    out += QStringView(text).sliced(runStart).toUtf8();
    return out;
}

// A text as reads hand it out: a byte held as an escape shows as U+FFFD. The second half of a
// character beyond the BMP (💰 is U+D83D U+DCB0) lies in the escapes' range too and stays.
QString shown(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (isEscape(text.at(i)) && !(i > 0 && text.at(i - 1).isHighSurrogate()))
            text[i] = QChar(QChar::ReplacementCharacter);
    return text;
}

bool hasLoneSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

enum class Kind { Other, Section, Entry };

struct ParsedLine
{
    Kind kind = Kind::Other;
    QStringView name;   // section name or key, blanks removed
    qsizetype eq = -1;  // position of the first '=' of an entry
};

// Classifies one line. A line that is neither a section nor an entry (comment, blank, anything
// else) is Other and is only carried along.
ParsedLine parseLine(const QString &line)
{
    const QStringView trimmed = QStringView(line).trimmed();
    if (trimmed.isEmpty() || trimmed.front() == u';' || trimmed.front() == u'#')
        return {};
    if (trimmed.front() == u'[') {
        const qsizetype close = trimmed.indexOf(u']');
        if (close < 0)
            return {};
        return {Kind::Section, trimmed.sliced(1, close - 1).trimmed(), -1};
    }
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return {};
    const QStringView key = QStringView(line).first(eq).trimmed();
    if (key.isEmpty())
        return {};
    return {Kind::Entry, key, eq};
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(QStringView text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// What load() makes of a file's bytes: the text, its encoding and BOM, and the offsets of the
// bytes held as escapes. Empty when the bytes are refused.
struct Decoded
{
    QString text;
    IniFile::Encoding encoding = IniFile::Encoding::Utf8;
    bool bom = false;
    QList<qsizetype> badOffsets;
};

std::optional<Decoded> decodeFile(const QByteArray &bytes)
{
    Decoded result;
    // UTF-8, strictly or with bytes kept as escapes (offsets counted in the whole file)
    const auto lenientUtf8 = [&result](qsizetype skip, const LenientUtf8 &lenient) {
        for (const qsizetype offset : lenient.badOffsets)
            result.badOffsets.append(skip + offset);
        result.text = lenient.text;
        return result;
    };
    if (bytes.startsWith(Utf8Bom)) {
        result.bom = true;
        return lenientUtf8(3, decodeUtf8Keeping(QByteArrayView(bytes).sliced(3)));
    }
    if (bytes.startsWith(Utf16LeBom) || bytes.startsWith(Utf16BeBom)) {
        const bool le = bytes.startsWith(Utf16LeBom);
        result.bom = true;
        result.encoding = le ? IniFile::Encoding::Utf16LE : IniFile::Encoding::Utf16BE;
        QStringDecoder decoder(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE, WholeInput);
        const std::optional<QString> text = decodeAll(decoder, QByteArrayView(bytes).sliced(2));
        if (!text)
            return std::nullopt;
        result.text = *text;
        return result;
    }
    QStringDecoder utf8(QStringConverter::Utf8, WholeInput);
    if (const std::optional<QString> text = decodeAll(utf8, bytes)) {
        result.text = *text;
        return result;
    }
    // GB18030 only for a file that is no UTF-8 at all: at least as many bytes outside UTF-8
    // sequences as inside multi-byte ones (Chinese GB text has few of the latter), and clean
    // GB18030 throughout. A file of UTF-8 text with a few bad bytes stays UTF-8.
    const LenientUtf8 lenient = decodeUtf8Keeping(bytes);
    if (qsizetype(lenient.badOffsets.size()) >= lenient.multiByteBytes) {
        if (const std::optional<QString> legacy = decodeGb18030(bytes)) {
            result.encoding = IniFile::Encoding::Gb18030;
            result.text = *legacy;
            return result;
        }
    }
    if (lenient.multiByteBytes > 0)
        return lenientUtf8(0, lenient);
    // Refuse bytes that do not decode cleanly rather than read garbage and write it back later.
    return std::nullopt;
}

}  // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
    , m_eol(platformEol())
{}

std::optional<IniFile> IniFile::load(const QString &path, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<IniFile> {
        if (error)
            *error = why;
        return std::nullopt;
    };

    if (path.isEmpty())
        return fail(Tr(u"没有给出文件名"_s));

    const QFileInfo info(path);
    if (!info.exists()) {
        // Missing is fine, unless the path runs through something that is not a folder: then
        // no file can ever be there and the name itself is wrong.
        QString ancestor = info.absolutePath();
        for (;;) {
            const QFileInfo up(ancestor);
            if (up.exists()) {
                if (!up.isDir())
                    return fail(Tr(u"路径无效：%1"_s).arg(QDir::toNativeSeparators(path)));
                break;
            }
            const QString parent = up.path();
            if (parent == ancestor)
                break;
            ancestor = parent;
        }
        return IniFile(path);
    }
    if (info.isDir())
        return fail(Tr(u"%1 是文件夹，不是文件"_s).arg(QDir::toNativeSeparators(path)));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(Tr(u"无法读取 %1：%2"_s).arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(Tr(u"无法读取 %1：%2"_s).arg(QDir::toNativeSeparators(path), file.errorString()));
    file.close();

    const std::optional<Decoded> decoded = decodeFile(bytes);
    if (!decoded)
        return fail(Tr(u"%1 不是可识别编码的文本文件"_s).arg(QDir::toNativeSeparators(path)));
    IniFile doc(path);
    doc.m_encoding = decoded->encoding;
    doc.m_bom = decoded->bom;
    for (const qsizetype offset : decoded->badOffsets)
        doc.m_badLines.append(int(bytes.left(offset).count('\n')) + 1);
    doc.parse(decoded->text);
    return doc;
}

void IniFile::parse(const QString &text)
{
    const qsizetype firstBreak = text.indexOf(u'\n');
    if (firstBreak >= 0)
        m_eol = (firstBreak > 0 && text.at(firstBreak - 1) == u'\r') ? u"\r\n"_s : u"\n"_s;

    m_lines = text.split(u'\n');
    // split() leaves one empty piece after a final line end (or for an empty file).
    m_finalEol = m_lines.last().isEmpty();
    if (m_finalEol)
        m_lines.removeLast();
    // A CR that is part of the file's line end style is restored on writing; a stray CR in an
    // LF file stays in its line (reads ignore it as a blank).
    if (m_eol == u"\r\n"_s) {
        for (QString &line : m_lines) {
            if (line.endsWith(u'\r'))
                line.chop(1);
        }
    }
}

QString IniFile::decodeProblem() const
{
    if (m_badLines.isEmpty())
        return {};
    QStringList lines;
    for (const int line : m_badLines)
        if (!lines.contains(QString::number(line)))
            lines << QString::number(line);
    return u"文件 %1 的第 %2 行有 %3 个字节不是有效的 UTF-8 文字，已按 UTF-8 读取，这些字节显示为“\uFFFD”。"
           "改写设置时它们原样保留；请用文本编辑器改正该文件。"_s
               .arg(QDir::toNativeSeparators(m_path), lines.join(u"、"_s))
               .arg(m_badLines.size());
}

std::optional<IniFile::Block> IniFile::findSection(const QString &section) const
{
    const QStringView wanted = QStringView(section).trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const ParsedLine parsed = parseLine(m_lines.at(i));
        if (parsed.kind != Kind::Section || !sameName(shown(parsed.name.toString()), wanted))
            continue;
        Block block{i, m_lines.size()};
        for (qsizetype j = i + 1; j < m_lines.size(); ++j) {
            if (parseLine(m_lines.at(j)).kind == Kind::Section) {
                block.end = j;
                break;
            }
        }
        return block;
    }
    return std::nullopt;
}

std::optional<qsizetype> IniFile::findKey(const Block &block, const QString &key) const
{
    const QStringView wanted = QStringView(key).trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (qsizetype i = block.header + 1; i < block.end; ++i) {
        const ParsedLine parsed = parseLine(m_lines.at(i));
        if (parsed.kind == Kind::Entry && sameName(shown(parsed.name.toString()), wanted))
            return i;
    }
    return std::nullopt;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const QString &line : m_lines) {
        const ParsedLine parsed = parseLine(line);
        if (parsed.kind != Kind::Section || parsed.name.isEmpty())
            continue;
        const bool seen = std::any_of(names.cbegin(), names.cend(),
                                      [&](const QString &n) { return sameName(n, shown(parsed.name.toString())); });
        if (!seen)
            names.append(shown(parsed.name.toString()));
    }
    return names;
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section).has_value();
}

QList<IniFile::Entry> IniFile::entries(const QString &section) const
{
    QList<Entry> result;
    const std::optional<Block> block = findSection(section);
    if (!block)
        return result;
    for (qsizetype i = block->header + 1; i < block->end; ++i) {
        const QString &line = m_lines.at(i);
        const ParsedLine parsed = parseLine(line);
        if (parsed.kind != Kind::Entry)
            continue;
        const bool seen = std::any_of(result.cbegin(), result.cend(),
                                      [&](const Entry &e) { return sameName(e.key, shown(parsed.name.toString())); });
        if (!seen)
            result.append(
                {shown(parsed.name.toString()), shown(QStringView(line).sliced(parsed.eq + 1).trimmed().toString())});
    }
    return result;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList result;
    for (const Entry &entry : entries(section))
        result.append(entry.key);
    return result;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    const std::optional<Block> block = findSection(section);
    if (!block)
        return std::nullopt;
    const std::optional<qsizetype> row = findKey(*block, key);
    if (!row)
        return std::nullopt;
    const QString &line = m_lines.at(*row);
    return shown(QStringView(line).sliced(line.indexOf(u'=') + 1).trimmed().toString());
}

bool IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    if (sectionName.isEmpty() || keyName.isEmpty())
        return false;
    if (sectionName.contains(u']') || keyName.contains(u'='))
        return false;
    if (keyName.front() == u'[' || keyName.front() == u';' || keyName.front() == u'#')
        return false;
    if (hasLineBreak(sectionName) || hasLineBreak(keyName) || hasLineBreak(value))
        return false;
    // A lone surrogate has no UTF-8 form (and would be taken for a kept byte).
    if (hasLoneSurrogate(sectionName) || hasLoneSurrogate(keyName) || hasLoneSurrogate(value))
        return false;

    // The file written must read again as this text: a UTF-8 file with bad bytes whose last other
    // non-ASCII text a write replaces would no longer pass for UTF-8 (nor a GB18030 file whose new
    // text looks like UTF-8 for GB18030).
    const QStringList before = m_lines;
    const auto readsBack = [this, &before] {
        const std::optional<Decoded> again = decodeFile(toBytes());
        QString text = m_lines.join(m_eol);
        if (m_finalEol && !m_lines.isEmpty())
            text += m_eol;
        if (again && again->text == text)
            return true;
        m_lines = before;
        return false;
    };

    const std::optional<Block> block = findSection(sectionName);
    if (!block) {
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(u'[' + sectionName + u']');
        m_lines.append(keyName + u'=' + value);
        return readsBack();
    }

    if (const std::optional<qsizetype> row = findKey(*block, keyName)) {
        // Keep everything up to the old value (key spelling, blanks around '='); replace the rest.
        QString &line = m_lines[*row];
        const qsizetype eq = line.indexOf(u'=');
        qsizetype start = eq + 1;
        while (start < line.size() && (line.at(start) == u' ' || line.at(start) == u'\t'))
            ++start;
        if (start == line.size())
            start = eq + 1;  // there was no old value, so no spacing to keep
        line = line.left(start) + value;
        return readsBack();
    }

    qsizetype at = block->end;
    while (at > block->header + 1 && m_lines.at(at - 1).trimmed().isEmpty())
        --at;
    m_lines.insert(at, keyName + u'=' + value);
    return readsBack();
}

QByteArray IniFile::toBytes() const
{
    QString text = m_lines.join(m_eol);
    if (m_finalEol && !m_lines.isEmpty())
        text += m_eol;

    QByteArray bytes;
    switch (m_encoding) {
    case Encoding::Utf8: {
        if (m_bom)
            bytes = Utf8Bom;
        bytes += encodeUtf8Keeping(text);
        break;
    }
    case Encoding::Utf16LE: {
        bytes = QByteArray(Utf16LeBom);
        QStringEncoder encoder(QStringConverter::Utf16LE);
        bytes += encoder(text);
        break;
    }
    case Encoding::Utf16BE: {
        bytes = QByteArray(Utf16BeBom);
        QStringEncoder encoder(QStringConverter::Utf16BE);
        bytes += encoder(text);
        break;
    }
    case Encoding::Gb18030: {
        bytes = encodeGb18030(text);
        break;
    }
    }
    return bytes;
}

bool IniFile::save(QString *error) const
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (m_path.isEmpty())
        return fail(Tr(u"没有给出文件名"_s));

    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(Tr(u"无法写入 %1：%2"_s).arg(QDir::toNativeSeparators(m_path), file.errorString()));
    if (m_ownerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = toBytes();
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(Tr(u"无法写入 %1：%2"_s).arg(QDir::toNativeSeparators(m_path), why));
    }
    if (!file.commit())
        return fail(Tr(u"无法写入 %1：%2"_s).arg(QDir::toNativeSeparators(m_path), file.errorString()));
    return true;
}
