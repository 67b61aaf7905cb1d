#pragma once

#include <QString>

// What a school says at the program's first start, before anyone signs in: its language, its
// name for the receipt title, and optionally the password of the top administrator "admin".
namespace FirstStart {

struct Choices
{
    QString language;    // a language file name: "简体中文", "English"
    QString schoolName;  // empty: the shipped receipt title stays
    QString password;    // empty: admin keeps the empty password of a new database
};

// The receipt title for a school: its name before "收款收据" (printed forms stay Chinese).
QString ReceiptTitle(const QString &schoolName);

// Writes the choices: Main/CurrentLanguage, the title of the print settings, admin's password
// hash (with its row in the audit trail), the database changes in one transaction. An empty
// text when done, else why nothing of the database was changed.
QString Apply(const Choices &choices);

}  // namespace FirstStart
