#pragma once

#include <QApplication>

class QTranslator;

// The application object: an exception that escapes an event handler is shown in the standard
// error box and the program goes on.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

namespace Program {

// Names, style and fonts of the application; installs the message-box sink.
void setUp(QApplication &app);

// The locale of Qt's own texts (print, page setup and file dialogs, standard buttons) for a
// language file's name: "zh_CN" for Chinese ("简体中文", "中文", "Chinese", "zh_CN" …), "zh_TW" for
// traditional Chinese ("繁體中文", "zh_TW" …); for another name the language it names, in English
// or in its own language, or as a locale code ("Deutsch", "ja"); empty for English ("English",
// "英文") and for a name that names no language, which leave Qt's texts in English.
QString qtLocaleOfLanguage(const QString &languageName);

// Loads Qt's translations for the language of the settings file (Main/CurrentLanguage, by
// default the Chinese language file) and installs them on app, which owns the translator:
// qtbase_<locale>.qm from Qt's translation folder, or from the folder "translations" beside the
// program. Null when the language keeps Qt's English texts or no translation file was found.
QTranslator *installQtTranslations(QCoreApplication &app);

// The start sequence: make the Data folder on first start, load Qt's translations, run the
// login, and only after a good login create the main window and run the message loop until it
// closes.
int run(QApplication &app);

}  // namespace Program
