/*
 * Rewrites a PDF's text mappings so that copied or searched text shows ordinary characters
 * wherever the report's default font draws the same glyph for an unusual code point, such as a
 * control character or a CJK radical. preferredCharacters builds that code-point table once from
 * the font. repairPdfText reads the file's cross-reference table, finds each uncompressed
 * ToUnicode CMap stream, parses it with readCMap and tokens, swaps the mapped characters and
 * writes the CMap back with writeCMap. The file is then reassembled with the changed objects and a
 * rebuilt cross-reference table whose offsets are shifted by the changes in length. The code
 * returns the input unchanged when the table is empty, when the cross-reference table cannot be
 * parsed, when no CMap changes, or when replaced spans overlap.
 */
#include "printing/report/PdfTextRepair.h"

#include "printing/report/ReportFont.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QRawFont>

#include <algorithm>
#include <optional>

namespace {

// For every code point whose glyph an ordinary character of the same font also shows: that
// character. Built from the CJK fallback font, the font every template's text ends up in.
const QHash<char16_t, char16_t> &preferredCharacters()
{
    // Initialised once on first use as a function-local static; an invalid font leaves the table
    // empty, which turns repairPdfText into a no-op.
    static const QHash<char16_t, char16_t> table = [] {
        QHash<char16_t, char16_t> result;
        const QRawFont font = QRawFont::fromFont(ReportFont::font(FontSpec{}));
        if (!font.isValid())
            return result;
        auto glyphsOf = [&font](char16_t first, char16_t last) {
            QList<QChar> chars;
            // The wider counter lets the loop end even when last is 0xFFFF, which a char16_t
            // counter could never exceed.
            for (char32_t c = first; c <= last; ++c)
                chars << QChar(char16_t(c));
            QList<quint32> glyphs(chars.size());
            int count = int(glyphs.size());
            font.glyphIndexesForChars(chars.constData(), int(chars.size()), glyphs.data(), &count);
            return glyphs;
        };
        const std::pair<char16_t, char16_t> ordinary[] = {
            {0x0020, 0x007E}, {0x3000, 0x303F}, {0x4E00, 0x9FFF}, {0x3400, 0x4DBF}, {0xFF00, 0xFFEF}};
        // Maps a glyph index to the first ordinary code point that draws it; glyph 0 is the
        // missing-glyph index and is never recorded, and earlier ranges and lower code points win.
        QHash<quint32, char16_t> byGlyph;
        for (const auto &[first, last] : ordinary) {
            const QList<quint32> glyphs = glyphsOf(first, last);
            for (int i = 0; i < glyphs.size(); ++i) {
                if (glyphs.at(i) != 0 && !byGlyph.contains(glyphs.at(i)))
                    byGlyph.insert(glyphs.at(i), char16_t(first + i));
            }
        }
        // Only these code points are ever replaced, and only when their glyph is also drawn by an
        // ordinary character; a radical drawn with the same glyph as a unified ideograph maps to
        // that ideograph.
        const std::pair<char16_t, char16_t> unusual[] = {{0x0000, 0x001F}, {0x2E80, 0x2FDF}};
        for (const auto &[first, last] : unusual) {
            const QList<quint32> glyphs = glyphsOf(first, last);
            for (int i = 0; i < glyphs.size(); ++i) {
                const auto it = byGlyph.constFind(glyphs.at(i));
                if (glyphs.at(i) != 0 && it != byGlyph.constEnd())
                    result.insert(char16_t(first + i), it.value());
            }
        }
        return result;
    }();
    return table;
}

QByteArray hex4(uint value)
{
    // Uppercase hex padded to at least four digits: 0x41 gives "0041" and 0x4E00 gives "4E00";
    // longer values are not cut.
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

// The hex strings <...> and brackets of a CMap section, in order.
QList<QByteArray> tokens(const QByteArray &text)
{
    QList<QByteArray> result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '[' || c == ']') {
            result << QByteArray(1, c);
        } else if (c == '<') {
            // Anything outside <...> and the brackets, such as counts and keywords, is skipped; an
            // unclosed '<' ends the scan.
            const qsizetype end = text.indexOf('>', i);
            if (end < 0)
                break;
            result << text.mid(i + 1, end - i - 1);
            i = end;
        }
    }
    return result;
}

QString utf16FromHex(const QByteArray &hex)
{
    QString s;
    // Each group of four hex digits is one UTF-16 unit, so "00410042" gives "AB"; a surrogate pair
    // arrives as two units, and a trailing group shorter than four digits is dropped.
    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
        s.append(QChar(char16_t(hex.mid(i, 4).toUInt(nullptr, 16))));
    return s;
}

// Reads every code -> text mapping of a ToUnicode CMap; nothing when it is not one we can read.
std::optional<QMap<uint, QString>> readCMap(const QByteArray &cmap)
{
    QMap<uint, QString> map;
    qsizetype pos = 0;
    while (true) {
        const qsizetype range = cmap.indexOf("beginbfrange", pos);
        const qsizetype chars = cmap.indexOf("beginbfchar", pos);
        if (range < 0 && chars < 0)
            break;
        // Takes whichever section comes first, so mappings are read in file order; 12 and 11 are
        // the lengths of the two begin keywords.
        const bool isRange = range >= 0 && (chars < 0 || range < chars);
        const qsizetype start = isRange ? range + 12 : chars + 11;
        const qsizetype end = cmap.indexOf(isRange ? "endbfrange" : "endbfchar", start);
        if (end < 0)
            return std::nullopt;
        const QList<QByteArray> t = tokens(cmap.mid(start, end - start));
        qsizetype i = 0;
        while (i < t.size()) {
            if (!isRange) {
                if (i + 1 >= t.size())
                    return std::nullopt;
                // bfchar entries are pairs of source code and destination text.
                map.insert(t.at(i).toUInt(nullptr, 16), utf16FromHex(t.at(i + 1)));
                i += 2;
                continue;
            }
            if (i + 2 >= t.size())
                return std::nullopt;
            const uint lo = t.at(i).toUInt(nullptr, 16);
            const uint hi = t.at(i + 1).toUInt(nullptr, 16);
            // The span limit keeps a malformed range from looping over billions of codes.
            if (hi < lo || hi - lo > 0xFFFF)
                return std::nullopt;
            // Array form: one destination per code, in order; codes past the array's end stay
            // unmapped, and surplus entries are skipped up to the ']'.
            if (t.at(i + 2) == "[") {
                qsizetype j = i + 3;
                for (uint code = lo; code <= hi && j < t.size() && t.at(j) != "]"; ++code, ++j)
                    map.insert(code, utf16FromHex(t.at(j)));
                while (j < t.size() && t.at(j) != "]")
                    ++j;
                i = j + 1;
            } else {
                // Start-text form: each later code gets the text with its last unit incremented,
                // so <0003> <0005> <0041> maps 3, 4 and 5 to "A", "B" and "C"; an empty start text
                // maps nothing.
                QString first = utf16FromHex(t.at(i + 2));
                for (uint code = lo; code <= hi && !first.isEmpty(); ++code) {
                    map.insert(code, first);
                    first.back() = QChar(char16_t(first.back().unicode() + 1));
                }
                i += 3;
            }
        }
        pos = end;
    }
    return map;
}

QByteArray writeCMap(const QByteArray &original, const QMap<uint, QString> &map)
{
    const qsizetype spaceStart = original.indexOf("begincodespacerange");
    const qsizetype spaceEnd = original.indexOf("endcodespacerange");
    // The code space is copied from the original CMap (19 is the length of begincodespacerange) so
    // that codes keep their byte width; the full two-byte space is the fallback.
    QByteArray space = "<0000> <FFFF>\n";
    if (spaceStart >= 0 && spaceEnd > spaceStart)
        space = original.mid(spaceStart + 19, spaceEnd - spaceStart - 19).trimmed() + '\n';

    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n"
                     + space + "endcodespacerange\n";
    const QList<uint> codes = map.keys();
    // Every mapping is written as a single bfchar entry, at most 100 per section, which is the
    // limit a CMap section allows; QMap keys come sorted, so the output is in code order.
    for (qsizetype i = 0; i < codes.size(); i += 100) {
        const qsizetype n = std::min<qsizetype>(100, codes.size() - i);
        out += QByteArray::number(n) + " beginbfchar\n";
        for (qsizetype k = i; k < i + n; ++k) {
            out += '<' + hex4(codes.at(k)) + "> <";
            for (const QChar c : map.value(codes.at(k)))
                out += hex4(c.unicode());
            out += ">\n";
        }
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

// Skips spaces and line ends, then reads unsigned decimal digits into *value; returns the position
// after the digits, or -1 when there are none.
qsizetype readNumber(const QByteArray &data, qsizetype pos, qint64 *value)
{
    while (pos < data.size() && (data.at(pos) == ' ' || data.at(pos) == '\n' || data.at(pos) == '\r'))
        ++pos;
    const qsizetype start = pos;
    while (pos < data.size() && data.at(pos) >= '0' && data.at(pos) <= '9')
        ++pos;
    bool ok = false;
    *value = data.mid(start, pos - start).toLongLong(&ok);
    return ok ? pos : -1;
}

// One object's byte span in the original file (offset, length) and the bytes that take its place.
struct Replacement
{
    qint64 offset;
    qint64 length;
    QByteArray bytes;
};

}  // namespace

QByteArray repairPdfText(const QByteArray &pdf)
{
    const QHash<char16_t, char16_t> &preferred = preferredCharacters();
    // With an empty table there is nothing to swap, so the file is returned as it came.
    if (preferred.isEmpty())
        return pdf;

    // The cross-reference table: object number -> offset.
    const qsizetype xrefPos = pdf.lastIndexOf("\nxref\n") + 1;
    const qsizetype startxrefPos = pdf.lastIndexOf("startxref");
    // xrefPos is 0 when no "\nxref\n" line exists; only a single subsection starting at object 0
    // is accepted.
    if (xrefPos <= 0 || startxrefPos < xrefPos)
        return pdf;
    qint64 first = 0, count = 0;
    qsizetype pos = readNumber(pdf, xrefPos + 5, &first);
    if (pos < 0 || (pos = readNumber(pdf, pos, &count)) < 0 || first != 0)
        return pdf;
    while (pos < pdf.size() && (pdf.at(pos) == ' ' || pdf.at(pos) == '\r' || pdf.at(pos) == '\n'))
        ++pos;
    const qsizetype entriesPos = pos;
    // Each cross-reference entry is exactly 20 bytes (a 10-digit offset, space, 5-digit
    // generation, space, type letter, two-byte line end), and the whole table must fit before
    // startxref.
    if (entriesPos + count * 20 > startxrefPos)
        return pdf;
    QList<qint64> offsets(count);
    for (qint64 i = 0; i < count; ++i)
        offsets[i] = pdf.mid(entriesPos + i * 20, 10).toLongLong();
    const qsizetype trailerPos = entriesPos + count * 20;

    // The ToUnicode streams Qt writes: "<< /Length n >>" followed by the CMap text, uncompressed.
    QList<Replacement> replacements;
    // 11 is the length of "/ToUnicode "; the number after it is the referenced object, which must
    // be a listed object and must start with "N 0 obj" at its recorded offset.
    for (qsizetype at = pdf.indexOf("/ToUnicode "); at >= 0 && at < xrefPos; at = pdf.indexOf("/ToUnicode ", at + 1)) {
        qint64 object = 0;
        if (readNumber(pdf, at + 11, &object) < 0 || object <= 0 || object >= count)
            continue;
        const qint64 offset = offsets.at(object);
        const QByteArray head = QByteArray::number(object) + " 0 obj";
        if (!pdf.mid(offset, head.size()).startsWith(head))
            continue;
        const qsizetype streamPos = pdf.indexOf("stream\n", offset);
        const qsizetype lengthPos = pdf.indexOf("/Length ", offset);
        // Compressed streams are left alone because the CMap is read as plain text.
        if (streamPos < 0 || lengthPos < 0 || lengthPos > streamPos
            || pdf.mid(offset, streamPos - offset).contains("/Filter"))
            continue;
        qint64 length = 0;
        if (readNumber(pdf, lengthPos + 8, &length) < 0)
            continue;
        // Data starts after "stream\n" (7 bytes); the replaced span runs from the object header to
        // the end of "endobj" (6 bytes).
        const qsizetype dataPos = streamPos + 7;
        const qsizetype endPos = pdf.indexOf("endobj", dataPos + length);
        if (endPos < 0 || endPos >= xrefPos)
            continue;
        const QByteArray cmap = pdf.mid(dataPos, length);
        std::optional<QMap<uint, QString>> map = readCMap(cmap);
        if (!map)
            continue;
        bool changed = false;
        // Every destination unit found in the table is swapped for its ordinary character; a CMap
        // without such units is kept byte for byte.
        for (QString &text : *map) {
            for (QChar &c : text) {
                const auto it = preferred.constFind(c.unicode());
                if (it != preferred.constEnd()) {
                    c = QChar(it.value());
                    changed = true;
                }
            }
        }
        if (!changed)
            continue;
        const QByteArray newCMap = writeCMap(cmap, *map);
        // The rebuilt object carries the new length and no other stream dictionary entries.
        const QByteArray bytes = head + "\n<< /Length " + QByteArray::number(newCMap.size()) + " >>\nstream\n" + newCMap
                                 + "\nendstream\nendobj";
        replacements.append({offset, endPos + 6 - offset, bytes});
    }
    if (replacements.isEmpty())
        return pdf;
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement &a, const Replacement &b) { return a.offset < b.offset; });

    QByteArray out;
    out.reserve(pdf.size() + 4096);
    qint64 done = 0;
    for (const Replacement &r : std::as_const(replacements)) {
        // Overlapping or repeated spans, e.g. two fonts naming the same ToUnicode object, make the
        // repair give up and return the original.
        if (r.offset < done)
            return pdf;
        out += pdf.mid(done, r.offset - done);
        out += r.bytes;
        done = r.offset + r.length;
    }
    // Everything up to the old xref keyword is copied; the new table and trailer are then
    // appended.
    out += pdf.mid(done, xrefPos - done);

    // Objects after a replaced one moved by the change in length before them.
    auto moved = [&replacements](qint64 offset) {
        // An offset's shift is the sum of the length changes of replacements before it: a 300-byte
        // object at 1000 rewritten as 350 bytes moves an object at 2000 to 2050.
        qint64 shift = 0;
        for (const Replacement &r : replacements) {
            if (r.offset < offset)
                shift += r.bytes.size() - r.length;
        }
        return offset + shift;
    };
    const qint64 newXref = out.size();
    out += "xref\n0 " + QByteArray::number(count) + '\n';
    for (qint64 i = 0; i < count; ++i) {
        const QByteArray entry = pdf.mid(entriesPos + i * 20, 20);
        // Byte 17 is the type letter: in-use entries get the shifted offset, padded to ten digits,
        // and keep their generation and line end; free entries are copied unchanged.
        if (entry.size() == 20 && entry.at(17) == 'n')
            out += QByteArray::number(moved(offsets.at(i))).rightJustified(10, '0') + entry.mid(10);
        else
            out += entry;
    }
    // The trailer between the table and startxref is kept, and startxref now points at the rebuilt
    // table.
    out += pdf.mid(trailerPos, startxrefPos - trailerPos);
    out += "startxref\n" + QByteArray::number(newXref) + "\n%%EOF\n";
    return out;
}
