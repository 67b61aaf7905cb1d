#pragma once

#include <QByteArray>
#include <QString>

// Reading back what the exports write: a workbook or a Word document is a zip container.
namespace TestSupport {

// The bytes of the entry name of the zip file at path; empty when the file or the entry cannot be
// read whole.
QByteArray zipEntry(const QString &path, const char *name);

}  // namespace TestSupport
