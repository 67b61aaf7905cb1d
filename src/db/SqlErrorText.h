#pragma once

#include <QString>

// The database errors a user can do something about, said in Chinese: what happened and what to
// do, followed by the engine's own text so nothing of the original report is lost.
namespace SqlErrorText {

// The kinds of error that get an explanation.
enum class Kind {
    Other,     // no explanation: the engine's text is shown as it is
    ReadOnly,  // "attempt to write a readonly database"
    Full,      // "database or disk is full"
    Locked,    // "database is locked", "database table is locked"
    CantOpen,  // "unable to open database file"
    IoError,   // "disk I/O error"
    Corrupt,   // "database disk image is malformed", "file is not a database"
};

// The kind of an error, by the SQLite result code when nativeCode holds one (primary or
// extended), otherwise by the engine's English text.
Kind Classify(const QString &engineText, const QString &nativeCode = {});

// The explanation of a kind; empty for Kind::Other.
QString Explanation(Kind kind);

// The text a user reads for an error: the explanation, then the engine's text in brackets
// ("数据库文件是只读的……（attempt to write a readonly database）"); an error of no known kind
// keeps the engine's text unchanged.
QString Explain(const QString &engineText, const QString &nativeCode = {});

}  // namespace SqlErrorText
