#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One INI text file held in memory: the settings file and the language files.
//
// Format: "[Section]" lines open a section, "key=value" lines (split at the first '=') hold its
// values. Section and key names match without regard to case and are compared with their
// surrounding blanks removed; values are returned with their surrounding blanks removed.
// Comment lines (first non-blank character ';' or '#'), blank lines and lines that are neither
// section nor entry are kept exactly as read and in their order, so a rewrite changes only the
// line that holds the written value (or adds lines for a new key or section).
//
// Duplicates: a section name refers to the first section of that name in the file; a later
// section with the same name is kept on rewrite but never read or written. Within a section the
// first entry of a key wins in the same way. Lines above the first section belong to no section.
//
// Encoding: UTF-8 with or without BOM, UTF-16 LE or BE with BOM; a file without BOM that is no
// UTF-8 at all (as many bytes outside UTF-8 sequences as in multi-byte ones) and decodes cleanly
// as GB18030 is read as GB18030 (older files saved by Chinese editors). A UTF-8 file with a few
// bytes that are not UTF-8 is read as UTF-8: reads show each such byte as U+FFFD, save() writes
// it back unchanged, and decodeProblem() says where they are. save() writes back in the
// encoding, BOM and line-end style that were read. A file that did not exist is written as
// UTF-8 without BOM with the platform's line end.
//
// The document keeps no hold on the file: load() reads it once and closes it, save() writes it
// once.
class IniFile
{
public:
    enum class Encoding { Utf8, Utf16LE, Utf16BE, Gb18030 };

    struct Entry
    {
        QString key;    // as spelled in the file, blanks removed
        QString value;  // blanks removed
    };

    // An empty document that save() writes to path.
    explicit IniFile(const QString &path = QString());

    // Reads the file at path. A file that does not exist gives an empty document bound to path
    // (a missing file is an ordinary state of a settings file, not an error). Empty when path is
    // empty, names a directory, or cannot be read; *error then says why.
    static std::optional<IniFile> load(const QString &path, QString *error = nullptr);

    QString path() const { return m_path; }
    Encoding encoding() const { return m_encoding; }
    bool hasBom() const { return m_bom; }
    // A sentence for the user naming the lines with bytes that are not UTF-8; empty when none.
    QString decodeProblem() const;

    // Section names in file order, each name once (spelled as at its first occurrence).
    QStringList sections() const;
    bool hasSection(const QString &section) const;

    // Keys and entries of a section in file order, each key once; empty when the section is
    // missing.
    QStringList keys(const QString &section) const;
    QList<Entry> entries(const QString &section) const;

    // The value of key in section; empty optional when the section or key is missing. A key
    // that is present with nothing after '=' gives an empty string.
    std::optional<QString> value(const QString &section, const QString &key) const;

    // Sets the value of key in section: replaces the value of an existing entry in place
    // (keeping the key's stored spelling), or adds the key after the last non-blank line of the
    // section, or adds the section with the key at the end of the document. Refuses (returns
    // false, document unchanged) names and values that could not be read back as written: an
    // empty section or key, a section containing ']', a key containing '=' or starting with
    // '[', ';' or '#', and any line break or unpaired surrogate in section, key or value; and a
    // change after which the file's bytes would not read again as this text (a UTF-8 file with
    // bytes that are not UTF-8 losing its last other non-ASCII text).
    bool setValue(const QString &section, const QString &key, const QString &value);

    // Writes the whole document to path() atomically: the file is either fully replaced or left
    // as it was. The folder must exist. On failure *error says why. The new file keeps the old
    // one's permissions, or is readable and writable by its owner only after setOwnerOnly(true).
    bool save(QString *error = nullptr) const;
    void setOwnerOnly(bool ownerOnly) { m_ownerOnly = ownerOnly; }

    // The document's bytes as save() writes them.
    QByteArray toBytes() const;

private:
    struct Block
    {
        qsizetype header = -1;  // index of the "[Section]" line
        qsizetype end = -1;     // index one past the section's last line
    };

    std::optional<Block> findSection(const QString &section) const;
    std::optional<qsizetype> findKey(const Block &block, const QString &key) const;
    void parse(const QString &text);

    QString m_path;
    QStringList m_lines;  // without line ends
    Encoding m_encoding = Encoding::Utf8;
    bool m_bom = false;
    QString m_eol;
    bool m_finalEol = true;  // whether the last line is followed by a line end
    bool m_ownerOnly = false;
    QList<int> m_badLines;  // line (from 1) of every byte read that is not UTF-8
};
