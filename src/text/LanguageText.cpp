#include "text/LanguageText.h"

#include "settings/IniFile.h"
#include "text/LanguageFiles.h"

#include "settings/AppPaths.h"
#include "settings/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMutexLocker>
#include <QRecursiveMutex>

using namespace Qt::StringLiterals;

namespace LanguageHelper {
namespace {

// The translations of one language file, keyed by the case-folded key.
struct LoadedFile
{
    QString path;
    QDateTime modified;
    qint64 size = -1;
    QHash<QString, QString> values;
};

// Set for runs without windows: a language file missing from the Data folder is read from the
// shipped defaults.
bool g_shippedFallback = false;

QString foldedKey(const QString &text)
{
    return text.trimmed().toCaseFolded();
}

// The translations of the current language file; empty when there is none.
const QHash<QString, QString> &currentValues(LoadedFile &loaded)
{
    QString path = LanguageFilePath(CurrentLanguageName);
    if (g_shippedFallback && !path.isEmpty() && !QFileInfo(path).isFile())
        path = u":/defaults/Language/"_s + CurrentLanguageName + u".ini"_s;
    const QFileInfo info(path);
    const bool present = !path.isEmpty() && info.isFile();
    const QDateTime modified = present ? info.lastModified() : QDateTime();
    const qint64 size = present ? info.size() : -1;
    if (path == loaded.path && modified == loaded.modified && size == loaded.size)
        return loaded.values;

    loaded = LoadedFile{path, modified, size, {}};
    if (!present)
        return loaded.values;
    const std::optional<IniFile> file = IniFile::load(path);
    if (!file)
        return loaded.values;
    for (const IniFile::Entry &entry : file->entries(QString::fromUtf16(TranslationsSection))) {
        const QString key = foldedKey(entry.key);
        if (!loaded.values.contains(key))  // the first line of a key wins
            loaded.values.insert(key, entry.value);
    }
    return loaded.values;
}

// One line: the translated text between the line's own leading and trailing blanks.
QString translateLine(const QHash<QString, QString> &values, const QString &line)
{
    if (!CanBeKey(line))
        return line;
    const QString value = values.value(foldedKey(line)).trimmed();
    if (value.isEmpty())
        return line;
    qsizetype start = 0;
    while (start < line.size() && line.at(start).isSpace())
        ++start;
    qsizetype end = line.size();
    while (end > start && line.at(end - 1).isSpace())
        --end;
    return line.left(start) + value + line.mid(end);
}

}  // namespace

// The two rules the windows' translation shares with the texts built at run time live here, in
// the core library, beside Tr.
QString LanguageFilePath(const QString &name)
{
    if (name.isEmpty() || name == u"."_s || name == u".."_s || name.contains(u'/') || name.contains(u'\\')
        || name.contains(u':'))
        return {};
    return QDir(AppPaths::languageDir()).filePath(name + u".ini"_s);
}

bool CanBeKey(const QString &text)
{
    const QString key = text.trimmed();
    if (key.isEmpty() || key.contains(u'=') || key.contains(u'\n') || key.contains(u'\r'))
        return false;
    const QChar first = key.front();
    return first != u'[' && first != u';' && first != u'#';
}

QString Tr(const QString &builtIn)
{
    if (CurrentLanguageName.isEmpty() || builtIn.isEmpty())
        return builtIn;
    // Recursive: reading the language file may itself build a message (a file that cannot be read).
    static QRecursiveMutex mutex;
    static LoadedFile loaded;
    const QMutexLocker<QRecursiveMutex> lock(&mutex);
    const QHash<QString, QString> &values = currentValues(loaded);
    if (values.isEmpty())
        return builtIn;

    QString result;
    result.reserve(builtIn.size());
    qsizetype lineStart = 0;
    while (lineStart <= builtIn.size()) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < builtIn.size() && builtIn.at(lineEnd) != u'\n' && builtIn.at(lineEnd) != u'\r')
            ++lineEnd;
        result += translateLine(values, builtIn.mid(lineStart, lineEnd - lineStart));
        if (lineEnd == builtIn.size())
            break;
        const qsizetype breakLength =
            builtIn.at(lineEnd) == u'\r' && lineEnd + 1 < builtIn.size() && builtIn.at(lineEnd + 1) == u'\n' ? 2 : 1;
        result += builtIn.mid(lineEnd, breakLength);
        lineStart = lineEnd + breakLength;
    }
    return result;
}

void UseCommandLineLanguage()
{
    g_shippedFallback = true;
    if (QFileInfo(AppPaths::configFile()).isFile()) {
        CurrentLanguageName = Settings::CurrentLanguage.read();
        return;
    }
    const QString system = QLocale::system().uiLanguages().value(0);
    CurrentLanguageName = system.startsWith(u"zh"_s, Qt::CaseInsensitive) ? QString() : u"English"_s;
}

}  // namespace LanguageHelper
