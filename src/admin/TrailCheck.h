#pragma once

#include <QString>

// The check of the audit trail without a window (qinghe-receipts --check-trail), for a scheduled
// job: the same check as 校验 of the window 操作日志, on the database of the Data folder
// AppPaths::dataDir() names (Data.db, or the server its Config.ini names).
namespace TrailCheck {

// The exit statuses of the command.
inline constexpr int ExitWhole = 0;       // every chain is whole
inline constexpr int ExitBroken = 1;      // a row was changed, inserted or removed outside the program
inline constexpr int ExitNoDatabase = 4;  // no Data folder, no Data.db, no server, or the trail cannot be read

struct Verdict
{
    int exitCode = ExitNoDatabase;
    // The verdict for the user: for a broken trail the first broken row of each chain and the
    // first such row by number; for ExitNoDatabase why the database could not be read.
    QString text;
};

// Opens the database through the shared connection and checks every chain. Makes no Data folder
// and no file in it: a missing folder or Data.db is an answer (ExitNoDatabase), not a first start.
Verdict Run();

}  // namespace TrailCheck
