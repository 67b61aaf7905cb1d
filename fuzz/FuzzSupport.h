#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What the fuzz programs share: the input as Qt types, and a failed property that stops the run
// (libFuzzer then keeps the input as a crash file).
namespace FuzzSupport {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Reports what did not hold, with the texts involved, and aborts.
[[noreturn]] void fail(const char *what, const QString &detail = QString());

// Aborts with what when condition is false.
inline void check(bool condition, const char *what, const QString &detail = QString())
{
    if (!condition)
        fail(what, detail);
}

// Quiets Qt's own warnings (a fuzz run would print one per input) unless QINGHE_FUZZ_VERBOSE is set.
void quietQtMessages();

}  // namespace FuzzSupport
