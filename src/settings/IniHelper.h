#pragma once

#include "settings/AppPaths.h"

#include <QString>

// The six settings operations on an INI file (normally Data\Config.ini, section "Main").
//
// No caching: every call reads the file afresh, touches one value and releases the file, so a
// value written anywhere is seen by the next read everywhere. No call shows a message; errors
// are swallowed and turned into the neutral results below. The one exception: a file read as
// UTF-8 with a few bytes that are not UTF-8 (see IniFile) is reported once per file and run,
// with a box shown from the event loop (at once when there is no application object).
//
// fileName: AppPaths::ConfigFileName means the program's settings file; any other name is used
// as given.
//
// Reads: a missing file, section or key gives the caller's default. An error (the file cannot
// be read, the name is a folder or an impossible path) gives "" for strings, -1 for integers
// (which a caller that tests for non-zero takes as set) and false for yes/no values.
// Integers are decimal or, with a leading "0x"/"0X", hexadecimal, within 32-bit range;
// anything else (letters, empty, out of range) reads as the default. A yes/no value is the
// stored integer (with the default's 0/1 when it is not a number) compared with zero, so "-1"
// reads as yes and "True" reads as the default.
//
// Writes: true when the value was stored. The file and the section are created when missing;
// the folder must already exist. A file that cannot be read is never overwritten. Names and
// values that would not read back as written are refused (see IniFile::setValue).
namespace IniHelper {

inline QString configFileName()
{
    return QString::fromUtf16(AppPaths::ConfigFileName);
}

QString ReadIniString(const QString &section, const QString &key, const QString &defaultValue,
                      const QString &fileName = configFileName());
int ReadIniInteger(const QString &section, const QString &key, int defaultValue,
                   const QString &fileName = configFileName());
bool ReadIniBool(const QString &section, const QString &key, bool defaultValue,
                 const QString &fileName = configFileName());

bool WriteIniString(const QString &section, const QString &key, const QString &value,
                    const QString &fileName = configFileName());
bool WriteIniInteger(const QString &section, const QString &key, int value, const QString &fileName = configFileName());
// Writes "1" or "0".
bool WriteIniBool(const QString &section, const QString &key, bool value, const QString &fileName = configFileName());

}  // namespace IniHelper
