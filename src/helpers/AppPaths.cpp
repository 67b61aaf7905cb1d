/*
 * Works out where the program keeps its Data folder and the fixed files and folders inside it.
 * Every path here starts from dataDir. Once setDataDir has stored a non-empty text, dataDir
 * returns that text for the rest of the process.
 */
#include "helpers/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString &overrideDir()
{
    // A function-local static, so it exists before the first call reads it. An empty text means no
    // override is set.
    static QString dir;
    return dir;
}
} // namespace

namespace AppPaths {

QString dataDir()
{
    if (!overrideDir().isEmpty())
        return overrideDir();
    // On Windows the Data folder beside the executable is used whether or not it exists. Elsewhere
    // it is used only when it is already a directory; otherwise Data goes under the per-user
    // application data location.
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Data"));
#ifdef Q_OS_WIN
    return beside;
#else
    if (QFileInfo(beside).isDir())
        return beside;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(base).filePath(QStringLiteral("Data"));
#endif
}

void setDataDir(const QString &dir)
{
    overrideDir() = dir;
}

QString configFile()
{
    return QDir(dataDir()).filePath(QStringLiteral("Config.ini"));
}

QString databaseFile()
{
    return QDir(dataDir()).filePath(QStringLiteral("Data.db"));
}

QString languageDir()
{
    return QDir(dataDir()).filePath(QStringLiteral("Language"));
}

QString templateDir()
{
    return QDir(dataDir()).filePath(QStringLiteral("Template"));
}

QString resolveIniFile(const QString &fileName)
{
    QString normalized = fileName;
    // Slashes are turned into backslashes before comparing, and case is ignored, so either
    // separator spelling matches ConfigFileName. Any other name is returned exactly as given, not
    // in its normalized form.
    normalized.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (normalized.compare(QStringView(ConfigFileName), Qt::CaseInsensitive) == 0)
        return configFile();
    return fileName;
}

} // namespace AppPaths
