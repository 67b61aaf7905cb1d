/*
 * Lists, reads and writes the language files: each ini file in the language directory is one
 * language, and its translations section maps source text to translated text. The calls without a
 * language name act on the language in the settings, and each call loads the file anew.
 */
#include "text/LanguageFiles.h"

#include "settings/AppPaths.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace LanguageHelper {
namespace {

std::optional<IniFile> loadExisting(const QString &path)
{
    // A missing file yields nothing, so a write never creates a language file.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    return IniFile::load(path);
}

QString section()
{
    return QString::fromUtf16(TranslationsSection);
}

}  // namespace

QStringList GetLanguageList()
{
    const QDir dir(AppPaths::languageDir());
    const QFileInfoList files =
        dir.entryInfoList({u"*.ini"_s}, QDir::Files | QDir::CaseSensitive, QDir::Name | QDir::IgnoreCase);
    QStringList names;
    for (const QFileInfo &file : files) {
        const QString name = file.fileName().chopped(4);
        // A name is listed only when LanguageFilePath resolves it to a path.
        if (!LanguageFilePath(name).isEmpty())
            names.append(name);
    }
    return names;
}

QString EditedLanguageName()
{
    return Settings::CurrentLanguage.read();
}

QList<IniFile::Entry> GetTranslationEntries()
{
    return GetTranslationEntriesOf(EditedLanguageName());
}

QList<IniFile::Entry> GetTranslationEntriesOf(const QString &languageName)
{
    const std::optional<IniFile> file = loadExisting(LanguageFilePath(languageName));
    return file ? file->entries(section()) : QList<IniFile::Entry>();
}

QStringList GetTranslationKeys()
{
    QStringList keys;
    for (const IniFile::Entry &entry : GetTranslationEntries())
        keys.append(entry.key);
    return keys;
}

QStringList GetTranslationValues()
{
    QStringList values;
    for (const IniFile::Entry &entry : GetTranslationEntries())
        values.append(entry.value);
    return values;
}

bool WriteTranslation(const QString &sectionName, const QString &key, const QString &value)
{
    return WriteTranslationTo(EditedLanguageName(), sectionName, key, value);
}

bool WriteTranslationTo(const QString &languageName, const QString &sectionName, const QString &key,
                        const QString &value)
{
    std::optional<IniFile> file = loadExisting(LanguageFilePath(languageName));
    return file && file->setValue(sectionName, key, value) && file->save();
}

QString TranslateText(const IniFile &file, const QString &text)
{
    const QString result = file.value(section(), text).value_or(text).trimmed();
    // A missing, blank or whitespace-only translation falls back to the text itself.
    return result.isEmpty() ? text : result;
}

}  // namespace LanguageHelper
