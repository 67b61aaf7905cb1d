#pragma once

#include "settings/IniFile.h"

#include <QString>
#include <QStringList>

#include <optional>

// The language file in use: Data/Language/<CurrentLanguageName>.ini. Empty at start (so a window
// created before the main window, the login window, finds no file and keeps its built-in texts);
// set by the main window's creation from Main/CurrentLanguage and changed by the language menu.
inline QString CurrentLanguageName;

// Language files and the custom texts of the windows.
//
// A language file is an INI file in Data/Language named after its language ("简体中文.ini"). Its
// section [Translations] maps a built-in text of a window (the key) to the text shown instead.
// Texts that contain '=' or a line break, or that start with '[', ';' or '#', cannot be keys;
// windows show such texts exactly as built.
namespace LanguageHelper {

inline constexpr char16_t TranslationsSection[] = u"Translations";

// Names of the language files in Data/Language (file names without ".ini"), sorted by name
// without regard to case. Only regular files whose name ends in ".ini" exactly count; a name
// that could not be a language (empty, or holding a path separator) is left out.
QStringList GetLanguageList();

// The path of a language's file; empty when name is not usable as a file name in the language
// folder (empty, ".", "..", or holding '/', '\\' or ':'), so no text can reach a file elsewhere.
QString LanguageFilePath(const QString &name);

// The language the custom text window shows and edits: Main/CurrentLanguage, read afresh on
// every call (default Settings::CurrentLanguage's), so a language switched in this run is edited at once.
QString EditedLanguageName();

// Keys, values, and both together, of [Translations] of the edited language's file, in file order;
// each key once (the first line of a key wins, as for every read). Empty when the file is
// missing or cannot be read.
QStringList GetTranslationKeys();
QStringList GetTranslationValues();
QList<IniFile::Entry> GetTranslationEntries();
// The same for the file of languageName.
QList<IniFile::Entry> GetTranslationEntriesOf(const QString &languageName);

// Writes key=value into section of the edited language's file. False, with no message, when
// the file is missing or unreadable (no new language file is ever created), when key or value
// cannot be stored as given (see IniFile::setValue), or when the file cannot be written.
bool WriteTranslation(const QString &section, const QString &key, const QString &value);
// The same into the file of languageName: a window that shows one language's texts writes its
// edits into that language even when the setting changed meanwhile.
bool WriteTranslationTo(const QString &languageName, const QString &section, const QString &key, const QString &value);

// Whether text can be a key of a language file (see above). Judged on the trimmed text.
bool CanBeKey(const QString &text);

// The lookup rule: the value of key text in [Translations] (text itself when missing), blanks
// removed; a result that is empty (a blank-only value) leaves text as it is.
QString TranslateText(const IniFile &file, const QString &text);

}  // namespace LanguageHelper
