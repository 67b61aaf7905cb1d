/*
 * Creates or secures the program's Data folder. ensure leaves a folder with any content in place
 * and only tightens its permissions. Otherwise it builds a complete folder under a temporary
 * sibling name from the files under :/defaults, empty Language and Template folders and a new
 * Data.db from Schema, then renames it into place; on any failure the sibling is removed.
 * MissingText gives read-only commands a message for the user when the folder is absent.
 */
#include "schema/DataFolder.h"

#include "schema/Schema.h"
#include "text/LanguageText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace DataFolder {
namespace {

// Owner read and write for files; folders add owner execute so the owner can enter them.
constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions OwnerOnlyFolder = OwnerOnly | QFile::ExeOwner;

// The Data folder and the settings file are private to their owner, whatever the umask made
// of them.
void makePrivate(const QString &dataDir)
{
    QFile::setPermissions(dataDir, OwnerOnlyFolder);
    const QString settings = QDir(dataDir).filePath(u"Config.ini"_s);
    if (QFileInfo(settings).isFile())
        QFile::setPermissions(settings, OwnerOnly);
}

// Stores the message only when the caller asked for one and always returns false, so each failure
// path is a single return fail(...).
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// Copies the compiled-in defaults below :/defaults into target, keeping their folders.
bool copyDefaults(const QString &target, QString *error)
{
    const QString root = u":/defaults"_s;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The relative path keeps subfolders: a resource at :/defaults/Language/x becomes
        // target/Language/x, and its folder is made first.
        const QString relative = QDir(root).relativeFilePath(source);
        const QString destination = QDir(target).filePath(relative);
        if (!QDir().mkpath(QFileInfo(destination).absolutePath()))
            return fail(error, u"无法创建文件夹："_s + QFileInfo(destination).absolutePath());
        if (!QFile::copy(source, destination))
            return fail(error, u"无法写入文件："_s + destination);
        // Resource files come out read-only. The settings file holds the decryption key and the
        // servers' passwords: its owner alone reads it.
        const bool settings = relative.compare(u"Config.ini"_s, Qt::CaseInsensitive) == 0;
        // Config.ini is matched without regard to case. Every other copied file may also be read
        // by group and others.
        QFile::setPermissions(destination, settings ? OwnerOnly : OwnerOnly | QFile::ReadGroup | QFile::ReadOther);
    }
    return true;
}

}  // namespace

bool ensure(const QString &folder, QString *error)
{
    const QString dataDir = QDir::cleanPath(folder);
    QDir dir(dataDir);
    // Hidden and system entries count as content, so a folder holding only a hidden file is kept
    // as it is.
    if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        makePrivate(dataDir);
        return true;
    }

    // The parent is made first because the staging folder lives beside the target in the same
    // folder, so the last step is only a rename.
    const QString parent = QFileInfo(dataDir).absolutePath();
    if (!QDir().mkpath(parent))
        return fail(error, u"无法创建文件夹："_s + QDir::toNativeSeparators(parent));
    // The staging name is the folder's name, ".new-" and 8 hex digits of a fresh UUID, e.g.
    // Data.new-3f2a9c1b, so separate runs do not share one staging folder.
    const QString staging = QDir(parent).filePath(QFileInfo(dataDir).fileName() + u".new-"_s
                                                  + QUuid::createUuid().toString(QUuid::Id128).left(8));
    QDir stagingDir(staging);
    // Captures stagingDir by reference. Every failure after the staging folder exists calls it
    // before returning.
    auto discard = [&stagingDir] { stagingDir.removeRecursively(); };

    if (!QDir().mkpath(staging))
        return fail(error, u"无法创建文件夹："_s + QDir::toNativeSeparators(staging));
    // Made private before any file goes in, so the defaults never sit in a folder that others can
    // enter.
    QFile::setPermissions(staging, OwnerOnlyFolder);
    if (!copyDefaults(staging, error)) {
        discard();
        return false;
    }
    for (const QString &sub : {u"Language"_s, u"Template"_s}) {
        if (!stagingDir.mkpath(sub)) {
            discard();
            return fail(error, u"无法创建文件夹："_s + sub);
        }
    }
    QString dbError;
    if (!Schema::createDatabaseFile(stagingDir.filePath(u"Data.db"_s), &dbError)) {
        discard();
        return fail(error, u"无法创建数据库："_s + dbError);
    }
    // Only an empty folder reaches this point, so rmdir removes it and the rename can take its
    // name.
    if (dir.exists())
        QDir().rmdir(dataDir);  // empty, checked above
    if (!QDir().rename(staging, dataDir)) {
        discard();
        return fail(error, u"无法创建文件夹："_s + QDir::toNativeSeparators(dataDir));
    }
    return true;
}

QString MissingText(const QString &dataDir)
{
    // Empty means the path is a folder; a path that names a file counts as missing too.
    if (QFileInfo(dataDir).isDir())
        return {};
    return Tr(u"数据文件夹不存在：%1"_s).arg(QDir::toNativeSeparators(QDir::cleanPath(dataDir)));
}

}  // namespace DataFolder
