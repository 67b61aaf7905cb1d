#pragma once

#include "text/MessageSink.h"

#include <QString>

#include <exception>
#include <utility>

// Runs a handler body so that an exception never crosses a signal/slot call or the event loop:
// whatever escapes is shown in the standard error box and the program goes on.
// Returns false when the body threw.
template <typename Body>
bool RunGuarded(Body &&body)
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const std::exception &e) {
        MessageSink::showGeneralError(QString::fromUtf8(e.what()));
    } catch (...) {
        MessageSink::showGeneralError(QStringLiteral("未知错误"));
    }
    return false;
}
