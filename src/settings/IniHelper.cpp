#include "settings/IniHelper.h"

#include "settings/IniFile.h"
#include "text/LanguageText.h"
#include "text/MessageSink.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {

enum class ReadStatus { Found, Missing, Error };

// Tells the user once per file and run about bytes of the file that are not UTF-8 (IniFile
// reads it as UTF-8 all the same and keeps those bytes). The box comes from the event loop, not
// from inside whatever read the setting.
void reportDecodeProblem(const IniFile &doc)
{
    const QString problem = doc.decodeProblem();
    if (problem.isEmpty())
        return;
    static QMutex mutex;
    static QSet<QString> reported;
    {
        const QMutexLocker lock(&mutex);
        const QString key = QFileInfo(doc.path()).absoluteFilePath();
        if (reported.contains(key))
            return;
        reported.insert(key);
    }
    qWarning("%s", qUtf8Printable(problem));
    const auto show = [problem] {
        MessageSink::show({MessageSink::Icon::Warning, Tr(u"提示"_s), problem, MessageSink::Buttons::Ok});
    };
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
    else
        show();
}

// Opens the file for one read. On Found, *value holds the stored value, blanks removed.
ReadStatus readValue(const QString &section, const QString &key, const QString &fileName, QString *value)
{
    const std::optional<IniFile> doc = IniFile::load(AppPaths::resolveIniFile(fileName));
    if (!doc)
        return ReadStatus::Error;
    reportDecodeProblem(*doc);
    const std::optional<QString> stored = doc->value(section, key);
    if (!stored)
        return ReadStatus::Missing;
    *value = *stored;
    return ReadStatus::Found;
}

bool writeValue(const QString &section, const QString &key, const QString &value, const QString &fileName)
{
    const QString path = AppPaths::resolveIniFile(fileName);
    std::optional<IniFile> doc = IniFile::load(path);
    if (!doc)
        return false;
    reportDecodeProblem(*doc);
    // The settings file holds the decryption key and the servers' passwords.
    doc->setOwnerOnly(QFileInfo(path) == QFileInfo(AppPaths::configFile()));
    return doc->setValue(section, key, value) && doc->save();
}

bool isAsciiDigit(QChar c, int base)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return true;
    return base == 16 && ((u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F'));
}

// The integer rule of the reads: decimal with an optional sign, or "0x"/"0X" and hexadecimal
// digits; blanks around it ignored; empty when not a number or outside 32-bit range.
std::optional<int> parseIniInteger(QStringView text)
{
    text = text.trimmed();
    int base = 10;
    QStringView digits = text;
    if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        digits = text.sliced(2);
    } else if (text.startsWith(u'-') || text.startsWith(u'+')) {
        digits = text.sliced(1);
    }
    // Only plain ASCII digits: no blanks after a sign, no group separators, no other scripts.
    if (digits.isEmpty()
        || !std::all_of(digits.begin(), digits.end(), [base](QChar c) { return isAsciiDigit(c, base); }))
        return std::nullopt;

    bool ok = false;
    const qlonglong number = base == 16 ? digits.toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
    if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

}  // namespace

namespace IniHelper {

QString ReadIniString(const QString &section, const QString &key, const QString &defaultValue, const QString &fileName)
{
    QString value;
    switch (readValue(section, key, fileName, &value)) {
    case ReadStatus::Found: return value;
    case ReadStatus::Missing: return defaultValue;
    case ReadStatus::Error: break;
    }
    return QString();
}

int ReadIniInteger(const QString &section, const QString &key, int defaultValue, const QString &fileName)
{
    QString value;
    switch (readValue(section, key, fileName, &value)) {
    case ReadStatus::Found: return parseIniInteger(value).value_or(defaultValue);
    case ReadStatus::Missing: return defaultValue;
    case ReadStatus::Error: break;
    }
    return -1;
}

bool ReadIniBool(const QString &section, const QString &key, bool defaultValue, const QString &fileName)
{
    QString value;
    switch (readValue(section, key, fileName, &value)) {
    case ReadStatus::Found: return parseIniInteger(value).value_or(defaultValue ? 1 : 0) != 0;
    case ReadStatus::Missing: return defaultValue;
    case ReadStatus::Error: break;
    }
    return false;
}

bool WriteIniString(const QString &section, const QString &key, const QString &value, const QString &fileName)
{
    return writeValue(section, key, value, fileName);
}

bool WriteIniInteger(const QString &section, const QString &key, int value, const QString &fileName)
{
    return writeValue(section, key, QString::number(value), fileName);
}

bool WriteIniBool(const QString &section, const QString &key, bool value, const QString &fileName)
{
    return writeValue(section, key, value ? u"1"_s : u"0"_s, fileName);
}

}  // namespace IniHelper
