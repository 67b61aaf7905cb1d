/*
 * Prints a failed property and aborts, and replaces Qt's message handler with one that drops all
 * but fatal messages.
 */
#include "FuzzSupport.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace FuzzSupport {

void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "\n*** property failed: %s\n", what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "    %s\n", detail.toUtf8().constData());
    // Flushed first, since abort need not flush stdio streams.
    std::fflush(stderr);
    std::abort();
}

void quietQtMessages()
{
    if (qEnvironmentVariableIsSet("QINGHE_FUZZ_VERBOSE"))
        return;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        // Fatal messages still print and abort, so the run stops on them.
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", message.toUtf8().constData());
            std::abort();
        }
    });
}

}  // namespace FuzzSupport
