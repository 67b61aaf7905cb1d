#pragma once

#include <QString>

// Where the program keeps its Data folder. Every helper takes its paths from here, so a test
// points the whole program at a temporary folder with setDataDir().
namespace AppPaths {

// The Data folder: beside the executable on Windows or when one already stands there (portable
// use), otherwise in the per-user data location. Overridden by setDataDir().
QString dataDir();
void setDataDir(const QString &dir);

QString configFile();    // Data/Config.ini
QString databaseFile();  // Data/Data.db
QString languageDir();   // Data/Language
QString templateDir();   // Data/Template

// The file name every settings caller passes; IniHelper resolves it to configFile().
inline constexpr char16_t ConfigFileName[] = u"Data\\Config.ini";

// Resolves a settings file name: ConfigFileName (either slash) means configFile(); any other
// name is used unchanged.
QString resolveIniFile(const QString &fileName);

}  // namespace AppPaths
