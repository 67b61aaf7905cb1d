#pragma once

#include "text/LanguageFiles.h"

#include <QString>
#include <QStringList>

#include <optional>

class QAction;
class QMenu;
class QObject;
class QWidget;

// The windows' side of the languages: translating a window's fixed texts, the language menu.
// The language files themselves are in LanguageFiles.h.
namespace LanguageHelper {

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
