/*
 * Shortcuts for the common message boxes, all passing through MessageSink, so the installed
 * handler decides how they appear, plus a list of a table's Name column.
 */
#include "helpers/MyHelper.h"

#include "helpers/ADOHelper.h"
#include "helpers/MessageSink.h"

namespace MyHelper {

using namespace MessageSink;

void ShowDoneMsg(const QString &text)
{
    show({Icon::Information, QStringLiteral("完成"), text, Buttons::Ok});
}

void ShowTipMsg(const QString &text)
{
    show({Icon::Information, QStringLiteral("提示"), text, Buttons::Ok});
}

bool ShowConfirmMsg(const QString &text)
{
    // Only an explicit Yes gives true. No, or the default handler's answer, gives false.
    return show({Icon::Question, QStringLiteral("确认"), text, Buttons::YesNo}) == Answer::Yes;
}

QStringList GetNameList(const QString &table)
{
    // The table name is pasted into the SQL text, so a non-identifier gives an empty list without
    // any query.
    if (!ADOHelper::isIdentifier(table))
        return {};
    return ADOHelper::GetStringList(QStringLiteral(" select Name from ") + table);
}

} // namespace MyHelper
