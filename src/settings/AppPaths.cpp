/*
 * Works out the Data folder and the files inside it. An override set by setDataDir takes
 * precedence over every other rule. The other paths join a name to dataDir() on each call, so a
 * later override applies to them at once.
 */
#include "settings/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {
// An empty value means no override.
QString &overrideDir()
{
    static QString dir;
    return dir;
}
}  // namespace

namespace AppPaths {

QString dataDir()
{
    if (!overrideDir().isEmpty())
        return overrideDir();
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(u"Data"_s);
#ifdef Q_OS_WIN
    return beside;
#else
    // Outside Windows the folder beside the executable is used only when it already exists.
    if (QFileInfo(beside).isDir())
        return beside;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(base).filePath(u"Data"_s);
#endif
}

void setDataDir(const QString &dir)
{
    overrideDir() = dir;
}

QString configFile()
{
    return QDir(dataDir()).filePath(u"Config.ini"_s);
}

QString databaseFile()
{
    return QDir(dataDir()).filePath(u"Data.db"_s);
}

QString languageDir()
{
    return QDir(dataDir()).filePath(u"Language"_s);
}

QString templateDir()
{
    return QDir(dataDir()).filePath(u"Template"_s);
}

QString resolveIniFile(const QString &fileName)
{
    QString normalized = fileName;
    // With '/' turned into '\', "Data/Config.ini" and "data\config.ini" both match ConfigFileName
    // case-blind and resolve to configFile().
    normalized.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (normalized.compare(QStringView(ConfigFileName), Qt::CaseInsensitive) == 0)
        return configFile();
    return fileName;
}

}  // namespace AppPaths
