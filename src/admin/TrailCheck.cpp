/*
 * Runs the audit-trail check for the command line and turns its outcome into an exit status and a
 * text for the user. Run goes step by step: the Data folder must be there, the shared connection
 * open, and the trail readable. Each step that fails returns with its reason and the default exit
 * status ExitNoDatabase. Only a readable trail ends in ExitWhole or ExitBroken.
 */
#include "admin/TrailCheck.h"

#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "db/SqlErrorText.h"
#include "schema/DataFolder.h"
#include "settings/AppPaths.h"
#include "text/LanguageText.h"

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace TrailCheck {

Verdict Run()
{
    Verdict verdict;
    if (const QString missing = DataFolder::MissingText(AppPaths::dataDir()); !missing.isEmpty()) {
        verdict.text = missing;
        return verdict;
    }
    // never creates Data.db: a missing file is an error of the connection
    QSqlDatabase db = ADOHelper::database();
    if (!db.isOpen()) {
        verdict.text = ADOHelper::connectionError();
        return verdict;
    }
    // The check itself is AuditTrail's; this only reads its result fields.
    const AuditTrail::CheckResult check = AuditTrail::Check(db);
    if (!check.readable) {
        verdict.text = Tr(u"无法校验操作日志：%1"_s).arg(SqlErrorText::Explain(check.error));
        return verdict;
    }
    if (check.whole()) {
        verdict.exitCode = ExitWhole;
        verdict.text = Tr(u"校验通过：记录链完整，共校验 %1 条记录。"_s).arg(check.rows);
        return verdict;
    }
    verdict.exitCode = ExitBroken;
    verdict.text = Tr(u"校验未通过：%1"_s).arg(check.why) + u"\n"_s
                   + Tr(u"第一条有问题的记录：第 %1 号（共校验 %2 条记录）。"_s).arg(check.badId).arg(check.rows);
    return verdict;
}

}  // namespace TrailCheck
