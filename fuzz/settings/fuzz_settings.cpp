// The settings reader: IniFile (the file as a document) and the IniHelper reads and writes on it,
// the road every setting of Config.ini and every language file takes.
//
// Each input is written as the file. Properties: what IniHelper reads is what the document holds;
// a rewrite keeps every other value as it was read; a written value reads back as written, from
// the document and from the file saved with it.

#include "FuzzSupport.h"

#include "settings/IniFile.h"
#include "settings/IniHelper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

using FuzzSupport::check;

namespace {

QString g_path;

void writeFile(const QByteArray &bytes)
{
    QFile file(g_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        FuzzSupport::fail("cannot write the input file", g_path);
}

using Values = QList<std::pair<QString, QList<IniFile::Entry>>>;

Values valuesOf(const IniFile &doc)
{
    Values values;
    for (const QString &section : doc.sections())
        values.append({section, doc.entries(section)});
    return values;
}

QString describe(const Values &values)
{
    QString out;
    for (const auto &[section, entries] : values) {
        out += u'[' + section + u"]"_s;
        for (const IniFile::Entry &e : entries)
            out += u" "_s + e.key + u'=' + e.value;
        out += u'\n';
    }
    return out;
}

bool sameEntries(const QList<IniFile::Entry> &a, const QList<IniFile::Entry> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).key != b.at(i).key || a.at(i).value != b.at(i).value)
            return false;
    }
    return true;
}

bool sameValues(const Values &a, const Values &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).first != b.at(i).first || !sameEntries(a.at(i).second, b.at(i).second))
            return false;
    }
    return true;
}

// The written value taken from the input: its last line (without the line end), or a fixed
// Chinese text when that is empty, so that both the input's own characters and ones it may not
// hold are written.
QString valueToWrite(const QByteArray &input)
{
    const QString text = QString::fromUtf8(input);
    const qsizetype lastBreak = std::max(text.lastIndexOf(u'\n'), text.lastIndexOf(u'\r'));
    const QString last = text.mid(lastBreak + 1);
    return last.trimmed().isEmpty() ? u"青禾培训"_s : last;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::quietQtMessages();
    static QTemporaryDir dir;
    if (!dir.isValid())
        FuzzSupport::fail("no temporary folder");
    g_path = dir.filePath(u"Config.ini"_s);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);
    writeFile(input);

    QString error;
    std::optional<IniFile> doc = IniFile::load(g_path, &error);
    if (!doc) {
        check(!error.isEmpty(), "a file that cannot be read says why");
        // The helpers give their neutral results for a file they cannot read, and never write it.
        check(IniHelper::ReadIniString(u"Main"_s, u"Key"_s, u"d"_s, g_path).isEmpty(), "unreadable file: empty string");
        check(IniHelper::ReadIniInteger(u"Main"_s, u"Key"_s, 7, g_path) == -1, "unreadable file: -1");
        check(!IniHelper::WriteIniString(u"Main"_s, u"Key"_s, u"v"_s, g_path), "unreadable file: not written");
        QFile file(g_path);
        check(file.open(QIODevice::ReadOnly) && file.readAll() == input, "unreadable file left as it was");
        return 0;
    }

    // Every value the document holds is what the helpers read, and integers and yes/no values
    // read without harm.
    const Values before = valuesOf(*doc);
    int helperReads = 0;  // each one reads the whole file: a few are enough
    for (const auto &[section, entries] : before) {
        for (const IniFile::Entry &e : entries) {
            check(doc->value(section, e.key) == e.value, "value() agrees with entries()", section + u'/' + e.key);
            if (++helperReads > 4)
                continue;
            const QString read = IniHelper::ReadIniString(section, e.key, u"\x01missing"_s, g_path);
            check(read == e.value, "ReadIniString reads the document's value", section + u'/' + e.key + u'=' + read);
            IniHelper::ReadIniInteger(section, e.key, 0, g_path);
            IniHelper::ReadIniBool(section, e.key, false, g_path);
        }
    }

    // A rewrite that changes nothing keeps every value.
    if (doc->save(&error)) {
        const std::optional<IniFile> again = IniFile::load(g_path, &error);
        check(again.has_value(), "a saved file reads again", error);
        check(sameValues(before, valuesOf(*again)), "a rewrite keeps every value",
              describe(before) + u"--- after rewrite ---\n"_s + describe(valuesOf(*again)));
    }

    // One value written: it reads back as written (blanks around it dropped), nothing else changes.
    const QString section = before.isEmpty() ? u"Main"_s : before.constLast().first;
    const QString key = u"ReceiptNOPreCustom"_s;
    const QString value = valueToWrite(input);
    writeFile(input);
    if (!IniHelper::WriteIniString(section, key, value, g_path))
        return 0;
    const std::optional<IniFile> written = IniFile::load(g_path, &error);
    check(written.has_value(), "a written file reads again", error);
    check(written->value(section, key) == value.trimmed(), "a written value reads back",
          value + u" -> "_s + written->value(section, key).value_or(u"(none)"_s));
    for (const auto &[otherSection, entries] : before) {
        for (const IniFile::Entry &e : entries) {
            if (otherSection.compare(section, Qt::CaseInsensitive) == 0 && e.key.compare(key, Qt::CaseInsensitive) == 0)
                continue;
            check(written->value(otherSection, e.key) == e.value, "a write changes no other value",
                  otherSection + u'/' + e.key + u'=' + e.value + u" -> "_s
                      + written->value(otherSection, e.key).value_or(u"(none)"_s));
        }
    }
    return 0;
}
