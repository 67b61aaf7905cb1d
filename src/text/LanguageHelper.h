#pragma once

#include "settings/IniFile.h"

#include <QString>
#include <QStringList>

#include <optional>

class QAction;
class QMenu;
class QObject;
class QWidget;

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

// The language of a new installation and of a settings file without Main/CurrentLanguage.
inline constexpr char16_t DefaultLanguageName[] = u"简体中文";

// Names of the language files in Data/Language (file names without ".ini"), sorted by name
// without regard to case. Only regular files whose name ends in ".ini" exactly count; a name
// that could not be a language (empty, or holding a path separator) is left out.
QStringList GetLanguageList();

// The path of a language's file; empty when name is not usable as a file name in the language
// folder (empty, ".", "..", or holding '/', '\\' or ':'), so no text can reach a file elsewhere.
QString LanguageFilePath(const QString &name);

// The language the custom text window shows and edits: Main/CurrentLanguage, read afresh on
// every call (default DefaultLanguageName), so a language switched in this run is edited at once.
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

// Replaces the texts of window from the file of CurrentLanguageName: the window's own caption,
// then, walking its children depth first in creation order:
//   - items and titles of the menu bar and of pop-up menus,
//   - label captions (except the message lines named "lblMsg"),
//   - button captions, then their hints (push and tool buttons),
//   - check box and radio button captions,
//   - column headings of grids (header items of a QTableWidget; string headings of any other
//     item view's model, written back with setHeaderData); a column of a set width that is too
//     narrow for its translated heading is widened to show it,
//   - page captions of tab widgets,
//   - group box titles.
// Everything else keeps its built-in text: edit and combo box contents, hints of other controls,
// grid cells, the menu bar's corner widgets (the title-bar items), the insides of Qt's own
// compound controls, other windows parented to window, and any object marked with
// KeepBuiltInText. Texts that cannot be keys are left untouched. A missing or unreadable file
// changes nothing. Windows call this at the end of their creation, after setting grid headings.
void TranslateForm(QWidget *window);

// The same walk with an already loaded file (tests, and windows translated from one file).
void TranslateForm(QWidget *window, const IniFile &file);

// The texts TranslateForm looks up in window, blanks removed, each once, in walk order; texts
// that cannot be keys are left out. The shipped language file must hold every one of them.
QStringList CollectTranslatableTexts(QWidget *window);

// Marks object (a widget with everything inside it, a menu, or a menu item) so that
// TranslateForm leaves its texts as built: for controls whose text is data the program sets
// itself, such as a hidden label that holds a number.
void KeepBuiltInText(QObject *object);

// Fills mniLanguage with one checkable item per name of GetLanguageList, owned by owner; the
// item of CurrentLanguageName is checked. Each item remembers its language name apart from its
// caption, so translating the caption never changes the language it chooses. A click runs
// LanguageMenuClick.
void BuildLanguageMenu(QMenu *mniLanguage, QObject *owner);

// Makes item's language current: CurrentLanguageName, the check mark (only on item among the
// items of mniLanguage), Main/CurrentLanguage in the settings file, then the message that the
// change shows after a restart. When the setting cannot be written the user is told so instead
// and the check mark stays where it was.
void LanguageMenuClick(QMenu *mniLanguage, QAction *item);

// The language name an item of the language menu stands for.
QString LanguageOfMenuItem(const QAction *item);

}  // namespace LanguageHelper
