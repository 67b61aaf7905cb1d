#pragma once

#include <QString>

// Texts the program builds while it runs (messages, counts, status lines, combo box items, the
// help text) in the current language. Windows translate their fixed captions with
// LanguageHelper::TranslateForm; everything else that reaches the screen goes through Tr.
namespace LanguageHelper {

// The text to show for the built-in text builtIn: its value in [Translations] of the file of
// CurrentLanguageName, looked up as TranslateText does (key compared without its surrounding
// blanks and without regard to case; a missing key, a blank-only value, no language chosen yet or
// a missing file leave the text as built). A text of several lines ("\n", "\r\n" or "\r" between
// them) is translated line by line, each line kept with its line break; each line keeps the blanks
// it starts and ends with. Numbers and names go in afterwards through placeholders:
// Tr(u"…%1…"_s).arg(count).
//
// The file is read once and read again only when the language or the file changes.
QString Tr(const QString &builtIn);

// Chooses the one language of a run without windows (the command-line tools): Main/CurrentLanguage
// of the Data folder when it holds a Config.ini, otherwise the system's (the built-in Chinese texts
// for a Chinese locale, English for any other). A language whose file is not in the Data folder
// is read from the files compiled into the program, so the choice holds before the first start.
void UseCommandLineLanguage();

}  // namespace LanguageHelper
