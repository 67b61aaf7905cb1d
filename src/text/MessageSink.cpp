/*
 * Each message goes to one handler kept in a function-local static, so it exists on first use;
 * setHandler swaps it and show calls it.
 */
#include "text/MessageSink.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace MessageSink {
namespace {

Answer defaultHandler(const Message &message)
{
    qWarning().noquote() << message.caption << ':' << message.text;
    return message.buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
}

Handler &currentHandler()
{
    static Handler handler = defaultHandler;
    return handler;
}

}  // namespace

void setHandler(Handler handler)
{
    // Calling an empty std::function throws, so an empty handler is replaced by the debug-output
    // default.
    currentHandler() = handler ? std::move(handler) : Handler(defaultHandler);
}

Answer show(const Message &message)
{
    return currentHandler()(message);
}

QString applicationTitle()
{
    return u"青禾培训收据助手"_s;
}

void showGeneralError(const QString &text)
{
    show({Icon::Critical, applicationTitle(), text, Buttons::Ok});
}

}  // namespace MessageSink
