/*
 * Turns a database error into a sentence a user can act on. Classify first tries the native code,
 * reduced to its low byte so an extended code lands on its primary code. When that code is not a
 * number or maps to nothing, it matches lowercase English phrases in the engine's text instead.
 * Explanation gives the Chinese advice for each kind through Tr. Explain puts that advice before
 * the original text in full-width brackets, and for Kind::Other it leaves the engine's text as it
 * is.
 */
#include "db/SqlErrorText.h"
#include "text/LanguageText.h"

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace SqlErrorText {
namespace {

// SQLite's primary result codes; an extended code carries its primary code in the low byte.
enum : int {
    SqliteBusy = 5,
    SqliteLocked = 6,
    SqliteReadOnly = 8,
    SqliteIoErr = 10,
    SqliteCorrupt = 11,
    SqliteFull = 13,
    SqliteCantOpen = 14,
    SqliteNotADb = 26,
};

Kind kindOfCode(int code)
{
    // Masking keeps the primary code: an extended code such as 266 (10 + 1×256) gives 10,
    // SqliteIoErr, so it is classed as IoError.
    switch (code & 0xff) {
    case SqliteReadOnly: return Kind::ReadOnly;
    case SqliteFull: return Kind::Full;
    // Busy and Locked share one explanation.
    case SqliteBusy:
    case SqliteLocked: return Kind::Locked;
    case SqliteCantOpen: return Kind::CantOpen;
    case SqliteIoErr: return Kind::IoError;
    case SqliteCorrupt:
    case SqliteNotADb: return Kind::Corrupt;
    default: return Kind::Other;
    }
}

Kind kindOfText(const QString &engineText)
{
    // Lowercasing lets "Disk I/O error" match "disk i/o error" whatever case the driver uses.
    const QString text = engineText.toLower();
    if (text.contains(u"readonly database"_s))
        return Kind::ReadOnly;
    if (text.contains(u"database or disk is full"_s))
        return Kind::Full;
    if (text.contains(u"database is locked"_s) || text.contains(u"database table is locked"_s))
        return Kind::Locked;
    if (text.contains(u"unable to open database file"_s))
        return Kind::CantOpen;
    if (text.contains(u"disk i/o error"_s))
        return Kind::IoError;
    if (text.contains(u"database disk image is malformed"_s) || text.contains(u"file is not a database"_s))
        return Kind::Corrupt;
    return Kind::Other;
}

}  // namespace

Kind Classify(const QString &engineText, const QString &nativeCode)
{
    bool isNumber = false;
    const int code = nativeCode.trimmed().toInt(&isNumber);
    // A blank or non-numeric code goes straight to the text. A numeric code of no known kind, for
    // example "1", still falls through to the text as well.
    if (isNumber) {
        if (const Kind kind = kindOfCode(code); kind != Kind::Other)
            return kind;
    }
    return kindOfText(engineText);
}

QString Explanation(Kind kind)
{
    switch (kind) {
    case Kind::ReadOnly:
        return Tr(u"数据库文件是只读的，无法保存更改。请检查 Data 文件夹和其中的 Data.db 是否允许当前用户写入"
                  u"（文件属性里不能勾选“只读”，也不能放在只读的光盘或网络位置），然后重新操作。"_s);
    case Kind::Full:
        return Tr(u"磁盘空间已满，数据无法写入。请清理 Data 文件夹所在磁盘的空间（例如删除不需要的旧备份），"
                  u"然后重新操作。"_s);
    case Kind::Locked:
        return Tr(u"数据库正被其他程序占用，暂时无法写入。请关闭同时打开 Data.db 的其他程序（例如另开的本程序或"
                  u"数据库工具），稍后重新操作。"_s);
    case Kind::CantOpen:
        return Tr(u"无法打开数据库文件。请检查 Data 文件夹和其中的 Data.db 是否存在、当前用户是否有读写权限，"
                  u"文件所在的磁盘或U盘是否已连接。"_s);
    case Kind::IoError:
        return Tr(u"读写数据库文件时发生磁盘错误。请检查 Data 文件夹所在的磁盘或U盘是否已拔出或出现故障；"
                  u"重启程序后仍然出现时，请先备份数据并检查磁盘。"_s);
    case Kind::Corrupt:
        return Tr(
            u"数据库文件已损坏，无法读写。请不要继续录入，先复制保存 Data.db，再用“还原数据”从最近的备份恢复。"_s);
    // Other leaves the switch and returns an empty string, which Explain takes as "no
    // explanation".
    case Kind::Other: break;
    }
    return {};
}

QString Explain(const QString &engineText, const QString &nativeCode)
{
    const QString explanation = Explanation(Classify(engineText, nativeCode));
    if (explanation.isEmpty())
        return engineText;
    // When the engine's text is blank, the native code goes in the brackets instead. When both are
    // blank, the explanation stands alone.
    const QString original = engineText.trimmed().isEmpty() ? nativeCode.trimmed() : engineText.trimmed();
    return original.isEmpty() ? explanation : explanation + u"（"_s + original + u"）"_s;
}

}  // namespace SqlErrorText
