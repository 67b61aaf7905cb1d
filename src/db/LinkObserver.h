#pragma once

#include <QString>

#include <functional>

namespace ADOHelper {

// Told what the shared server connection meets: up when it opened, down (with a sentence for the
// user) when it could not be opened or broke. Called on the thread that uses the connection; one
// observer at a time (ServerWatch), none by default.
using LinkObserver = std::function<void(bool up, const QString &reason)>;
void setLinkObserver(LinkObserver observer);

}  // namespace ADOHelper
