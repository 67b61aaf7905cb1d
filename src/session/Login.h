#pragma once

#include <QString>
#include <QStringList>

// Checking a user against tb_User, without any window.
namespace Login {

// The user names of active accounts ("有效"), in table order; empty when the database cannot be
// reached.
QStringList activeUserNames();

struct Account
{
    QString userName;  // as stored, not as typed
    QString realName;
    QString power;
};

enum class Outcome { Accepted, Rejected, DatabaseError };

struct Result
{
    Outcome outcome = Outcome::Rejected;
    Account account;    // set when accepted
    QString errorType;  // set on DatabaseError
    QString error;
};

// Looks the user up by name (case-blind, active accounts only) and verifies the password with
// its leading and trailing blanks removed. A legacy plain-text password that matches is replaced
// by its hash on the spot.
Result authenticate(const QString &userName, const QString &password);

}  // namespace Login
