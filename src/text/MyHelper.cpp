/*
 * Builds the three standard boxes on MessageSink::show: each caption goes through Tr, the text
 * goes in as given, and only the confirm box returns an answer, true for Yes.
 */
#include "text/MyHelper.h"

#include "text/LanguageText.h"
#include "text/MessageSink.h"

using namespace Qt::StringLiterals;

namespace MyHelper {

using namespace MessageSink;
using LanguageHelper::Tr;

void ShowDoneMsg(const QString &text)
{
    show({Icon::Information, Tr(u"完成"_s), text, Buttons::Ok});
}

void ShowTipMsg(const QString &text)
{
    show({Icon::Information, Tr(u"提示"_s), text, Buttons::Ok});
}

bool ShowConfirmMsg(const QString &text)
{
    return show({Icon::Question, Tr(u"确认"_s), text, Buttons::YesNo}) == Answer::Yes;
}

}  // namespace MyHelper
