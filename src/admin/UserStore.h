#pragma once

#include <QList>
#include <QString>

#include <optional>

// The login accounts of tb_User and who may change which of them, without any window.
//
// Rights follow three levels:
//   - the account named "admin" (letter case ignored) is the top administrator and manages every
//     account, though it cannot take away its own role or status, nor delete itself;
//   - other accounts with the role "管理员" manage every account except "admin";
//   - accounts with the role "普通用户" change only their own real name and password.
// The window enables its controls by these rules, and every change below checks them again
// against the stored row, so a control enabled by mistake cannot widen them.
namespace UserStore {

QString StatusActive();    // "有效": the account can log in
QString StatusDisabled();  // "失效"

// True for the top administrator's user name, "admin" in any letter case.
bool IsTopAdministrator(const QString &userName);

// The signed-in user as the login keeps it (CurrentUserName, CurrentPower).
struct Actor
{
    QString userName;
    QString power;
};

// The signed-in user of this run.
Actor SignedInActor();

// What actor may do with the account named rowUserName. An account is the actor's own when the
// names are equal exactly (letter case included), as the login keeps the name as stored.
struct Rights
{
    bool roleAndStatus = false;  // may change the account's role and status
    bool update = false;         // may change the account (real name, password, and the above)
    bool remove = false;         // may delete the account
    bool operator==(const Rights &) const = default;
};
Rights RightsFor(const Actor &actor, const QString &rowUserName);

// Only administrators add accounts.
bool CanAdd(const Actor &actor);

// One row of the list; the password never leaves the store.
struct Account
{
    qint64 id = 0;
    QString userName;
    QString realName;
    QString power;
    QString status;
};

// Every account in the order of ID. nullopt when the table cannot be read; a statement error
// has then been reported (error report for GetQuery), an unreachable database is silent.
std::optional<QList<Account>> Accounts();

// The edit fields as typed; every text is taken with its surrounding blanks removed.
struct Input
{
    QString userName;
    QString realName;
    QString password;
    QString confirmPassword;
    QString power;
    QString status;
};

enum class Outcome {
    Done,
    UserNameEmpty,
    RealNameEmpty,
    PasswordsDiffer,
    UserNameTaken,  // adding: another account has this user name (letter case ignored)
    RealNameTaken,  // adding: another account has this real name (letter case ignored)
    InvalidRoleOrStatus,
    NotAllowed,         // the rights above do not allow it
    LastAdministrator,  // it would leave no active administrator
    Failed,             // the account is gone, or the database failed (reported)
};

// The checks made before adding and changing, in this order: user name, real name, passwords.
Outcome Validate(const Input &input);

// Adds an account (administrators only); its password is stored as a hash of the trimmed text.
Outcome AddAccount(const Input &input, const Actor &actor);

// Changes the account with this ID. Its user name never changes. Role and status change only
// where the rights allow; otherwise the stored ones stay whatever input says. When both password
// fields are empty, the stored password stays; otherwise it is replaced by the new one's hash.
// No uniqueness test is made: two accounts may share a real name this way.
Outcome UpdateAccount(qint64 id, const Input &input, const Actor &actor);

// Deletes the account with this ID where the rights allow.
Outcome DeleteAccount(qint64 id, const Actor &actor);

}  // namespace UserStore
