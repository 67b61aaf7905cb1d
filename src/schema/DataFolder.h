#pragma once

#include <QString>

namespace DataFolder {

// Creates the Data folder at dataDir (the program passes AppPaths::dataDir()) from the defaults
// compiled into the program when it does not exist (or is empty): Config.ini, Language/,
// Template/ and a new Data.db. An existing folder with content is never touched, so a Data.db
// missing from it stays missing. The folder is first built under a temporary name beside its
// place and renamed when complete.
// The Data folder and its Config.ini are made readable by their owner only (0700 and 0600 on
// Unix), a new folder from the start and an existing one again at every call.
// Returns false with a message when the folder could not be made.
bool ensure(const QString &dataDir, QString *error = nullptr);

// For the commands that only read a Data folder (they never make one): a sentence for the user
// when dataDir is no folder ("数据文件夹不存在"); empty when it is one. Whether it holds a database
// is for the connection to tell (ADOHelper::database()).
QString MissingText(const QString &dataDir);

}  // namespace DataFolder
