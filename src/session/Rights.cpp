/*
 * Every right is granted on the same test, the administrator role. Refusal turns a refused right
 * into its translated sentence, with a general sentence for any other value.
 */
#include "session/Rights.h"

#include "session/Session.h"
#include "text/LanguageText.h"

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace Rights {

bool Allowed(Right)
{
    return CurrentUserIsAdministrator();
}

QString Refusal(Right right)
{
    if (Allowed(right))
        return {};
    switch (right) {
    case Right::VoidReceipt: return Tr(u"只有管理员才能作废收据。"_s);
    case Right::Refund: return Tr(u"只有管理员才能退费。"_s);
    case Right::Numbering: return Tr(u"只有管理员才能修改收据编号。"_s);
    case Right::DayClose: return Tr(u"只有管理员才能结账。"_s);
    case Right::Templates: return Tr(u"只有管理员才能修改模板。"_s);
    case Right::PrintSettings: return Tr(u"只有管理员才能修改打印设置。"_s);
    case Right::AuditLog: return Tr(u"只有管理员才能查看操作日志。"_s);
    case Right::SigningKey: return Tr(u"只有管理员才能导出或导入签名密钥。"_s);
    case Right::Restore: return Tr(u"只有管理员才能还原数据。"_s);
    }
    // Reached only for a value outside the listed enumerators.
    return Tr(u"只有管理员才能这样做。"_s);
}

}  // namespace Rights
