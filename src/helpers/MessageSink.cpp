/*
 * Routes every message box through one replaceable handler. show calls whatever setHandler last
 * installed. Without one, the default writes caption and text to the warning log and answers
 * without asking anyone.
 */
#include "helpers/MessageSink.h"

#include <QDebug>

namespace MessageSink {
namespace {

Answer defaultHandler(const Message &message)
{
    qWarning().noquote() << message.caption << ':' << message.text;
    // With no one to ask, a yes/no question is answered No, so code that waits for Yes does not go
    // ahead.
    return message.buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
}

Handler &currentHandler()
{
    static Handler handler = defaultHandler;
    return handler;
}

} // namespace

void setHandler(Handler handler)
{
    // An empty handler brings back the default, so show always has something to call.
    currentHandler() = handler ? std::move(handler) : Handler(defaultHandler);
}

Answer show(const Message &message)
{
    return currentHandler()(message);
}

QString applicationTitle()
{
    return QStringLiteral("青禾培训收据助手");
}

void showGeneralError(const QString &text)
{
    show({Icon::Critical, applicationTitle(), text, Buttons::Ok});
}

} // namespace MessageSink
