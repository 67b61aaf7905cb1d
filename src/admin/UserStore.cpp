/*
 * Reads and changes the accounts in tb_User, keeping the role rules and writing an audit row for
 * each change. Each public change first validates the input, then reads the stored account and
 * checks the actor's rights and the last-administrator rule. runChange then runs the statement and
 * its audit row in one ADOHelper::transaction, reading the account again there with a row lock so
 * that the audit text describes the row as it was. Statement errors other than connection errors
 * are shown with ShowErrorReport under an operation name; a connection error only makes the call
 * fail.
 */
#include "admin/UserStore.h"

#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "session/PasswordHash.h"
#include "session/Session.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <functional>

using namespace Qt::StringLiterals;

namespace UserStore {
namespace {

struct StoredAccount
{
    QString userName;
    QString power;
    QString status;
};

// Both role and status must match exactly; a disabled administrator does not count.
bool isActiveAdministrator(const QString &power, const QString &status)
{
    return power == RoleAdministrator() && status == StatusActive();
}

// The stored account with this ID; nullopt when it is gone or the table cannot be read
// (a statement error is reported under operation).
std::optional<StoredAccount> storedAccount(qint64 id, const QString &operation)
{
    QSqlQuery query;
    const ADOHelper::Result r =
        ADOHelper::select(query, u"select UserName, Power, Status from tb_User where ID = ?"_s, {id});
    // A ConnectionError is not reported here; the caller only sees nullopt.
    if (!r) {
        if (r.errorType != u"ConnectionError"_s)
            ADOHelper::ShowErrorReport(operation, r.errorType, r.error);
        return std::nullopt;
    }
    if (!query.next())
        return std::nullopt;
    return StoredAccount{query.value(0).toString(), query.value(1).toString(), query.value(2).toString()};
}

// True when an active administrator other than the account with this ID exists. On a read
// error the answer is false, so nothing is taken away on a guess.
bool otherActiveAdministratorExists(qint64 id, const QString &operation)
{
    QSqlQuery query;
    const ADOHelper::Result r =
        ADOHelper::select(query, u"select count(*) from tb_User where Power = ? and Status = ? and ID <> ?"_s,
                          {RoleAdministrator(), StatusActive(), id});
    if (!r) {
        if (r.errorType != u"ConnectionError"_s)
            ADOHelper::ShowErrorReport(operation, r.errorType, r.error);
        return false;
    }
    // On a read error the answer is false, so the refusing branch of the callers is taken.
    return query.next() && query.value(0).toLongLong() > 0;
}

bool validRole(const QString &power)
{
    return power == RoleAdministrator() || power == RoleOrdinary();
}

bool validStatus(const QString &status)
{
    return status == StatusActive() || status == StatusDisabled();
}

// The stored fields of an account as the audit trail names them, read inside the transaction
// of a change (locked for it on a server).
struct AuditedAccount
{
    QString userName;
    QString realName;
    QString power;
    QString status;
};

// account is filled only when the row exists. The statement's result is returned, so the caller
// tells a read error (a failed result) from a missing row (a good result with account still
// nullopt).
ADOHelper::Result readAudited(qint64 id, std::optional<AuditedAccount> *account)
{
    QSqlQuery query;
    const ADOHelper::Result r = ADOHelper::select(
        query, u"select UserName, RealName, Power, Status from tb_User where ID = ?"_s + ADOHelper::rowLockClause(),
        {id});
    if (r && query.next())
        *account = AuditedAccount{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                                  query.value(3).toString()};
    return r;
}

QString accountText(const AuditedAccount &a)
{
    return u"用户“%1”（真实姓名：%2，角色：%3，状态：%4）"_s.arg(a.userName, a.realName, a.power, a.status);
}

// What a change of an account changed, for the audit trail; the password itself never.
QString changesBetween(const AuditedAccount &before, const AuditedAccount &after, bool passwordReset)
{
    QStringList changes;
    // Only fields that differ are listed, as "caption：old → new"; the user name is not compared,
    // since an update never changes it.
    auto compare = [&changes](const QString &caption, const QString &a, const QString &b) {
        if (a != b)
            changes << u"%1：%2 → %3"_s.arg(caption, a, b);
    };
    compare(u"真实姓名"_s, before.realName, after.realName);
    compare(u"角色"_s, before.power, after.power);
    compare(u"状态"_s, before.status, after.status);
    if (passwordReset)
        changes << u"重设密码"_s;
    if (changes.isEmpty())
        return {};
    return u"修改用户“%1”：%2"_s.arg(before.userName, changes.join(u"；"_s));
}

// Runs one change of tb_User and its audit row in one transaction. detail gives the row's text
// from the account as it was before the change (nullopt when the row is gone); an empty text
// writes no row (nothing changed).
Outcome runChange(const QString &operation, qint64 id, const QString &sql, const QVariantList &values,
                  const std::function<QString(const std::optional<AuditedAccount> &before)> &detail)
{
    // Set when the statement touched no row, so that this failure is not shown as an error.
    bool noRow = false;
    const ADOHelper::Result r = ADOHelper::transaction([&]() -> ADOHelper::Result {
        std::optional<AuditedAccount> before;
        // ID 0 is an insert: there is no earlier account to read.
        if (id != 0) {
            if (ADOHelper::Result read = readAudited(id, &before); !read)
                return read;
        }
        ADOHelper::Result changed = ADOHelper::exec(sql, values);
        if (!changed)
            return changed;
        if (changed.rowsAffected == 0) {
            noRow = true;
            return {};  // rolled back, reported by nobody: the account is gone
        }
        const QString text = detail(before);
        // An empty text commits the change without an audit row.
        if (text.isEmpty())
            return changed;
        // The audit row's result becomes the transaction's, so a failed append rolls the change
        // back too.
        return AuditTrail::Append(AuditTrail::ActionUser(), {}, text);
    });
    if (!r) {
        if (!noRow && r.errorType != u"ConnectionError"_s)
            ADOHelper::ShowErrorReport(operation, r.errorType, r.error);
        return Outcome::Failed;
    }
    return Outcome::Done;
}

}  // namespace

QString StatusActive()
{
    return u"有效"_s;
}

QString StatusDisabled()
{
    return u"失效"_s;
}

bool IsTopAdministrator(const QString &userName)
{
    // "admin" in any letter case, e.g. "Admin" or "ADMIN".
    return userName.compare(u"admin"_s, Qt::CaseInsensitive) == 0;
}

// The top administrator keeps a reduced set of rights on its own row and all of them on other
// rows. Any other administrator gets no rights on the top account and all rights on other rows. An
// ordinary user gets the reduced set on its own row only, and any other role gets nothing.
Rights RightsFor(const Actor &actor, const QString &rowUserName)
{
    const bool rowIsTop = IsTopAdministrator(rowUserName);
    if (actor.power == RoleAdministrator()) {
        if (IsTopAdministrator(actor.userName))
            return rowIsTop ? Rights{false, true, false} : Rights{true, true, true};
        return rowIsTop ? Rights{} : Rights{true, true, true};
    }
    if (actor.power == RoleOrdinary())
        return rowUserName == actor.userName ? Rights{false, true, false} : Rights{};
    return {};
}

Actor SignedInActor()
{
    return {CurrentUserName, CurrentPower};
}

bool CanAdd(const Actor &actor)
{
    return actor.power == RoleAdministrator();
}

std::optional<QList<Account>> Accounts()
{
    QSqlQuery query;
    const ADOHelper::Result r =
        ADOHelper::select(query, u"select ID, UserName, RealName, Power, Status from tb_User order by ID asc"_s);
    if (!r) {
        if (r.errorType != u"ConnectionError"_s)
            ADOHelper::ShowErrorReport(u"GetQuery"_s, r.errorType, r.error);
        return std::nullopt;
    }
    QList<Account> accounts;
    while (query.next()) {
        accounts.append({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                         query.value(3).toString(), query.value(4).toString()});
    }
    return accounts;
}

Outcome Validate(const Input &input)
{
    if (input.userName.trimmed().isEmpty())
        return Outcome::UserNameEmpty;
    if (input.realName.trimmed().isEmpty())
        return Outcome::RealNameEmpty;
    // The passwords are compared after trimming, so " abc" and "abc " count as equal; both may be
    // empty.
    if (input.password.trimmed() != input.confirmPassword.trimmed())
        return Outcome::PasswordsDiffer;
    return Outcome::Done;
}

Outcome AddAccount(const Input &input, const Actor &actor)
{
    if (!CanAdd(actor))
        return Outcome::NotAllowed;
    if (const Outcome v = Validate(input); v != Outcome::Done)
        return v;
    const QString userName = input.userName.trimmed();
    const QString realName = input.realName.trimmed();
    const QString power = input.power.trimmed();
    const QString status = input.status.trimmed();
    if (!validRole(power) || !validStatus(status))
        return Outcome::InvalidRoleOrStatus;

    // Compared here rather than with SQL lower(), which folds only ASCII letters.
    QSqlQuery query;
    const ADOHelper::Result r = ADOHelper::select(query, u"select UserName, RealName from tb_User"_s);
    if (!r) {
        if (r.errorType != u"ConnectionError"_s)
            ADOHelper::ShowErrorReport(u"Exists"_s, r.errorType, r.error);
        return Outcome::Failed;
    }
    bool realNameTaken = false;
    // The whole table is read: a user name clash returns at once and so takes precedence over a
    // real name clash found on any row.
    while (query.next()) {
        if (query.value(0).toString().trimmed().compare(userName, Qt::CaseInsensitive) == 0)
            return Outcome::UserNameTaken;
        if (query.value(1).toString().trimmed().compare(realName, Qt::CaseInsensitive) == 0)
            realNameTaken = true;
    }
    if (realNameTaken)
        return Outcome::RealNameTaken;

    // The trimmed password is hashed; an empty hash means the hash could not be made, and nothing
    // is written.
    const QString hashed = PasswordHash::hash(input.password.trimmed());
    if (hashed.isEmpty())
        return Outcome::Failed;
    return runChange(
        u"ExecInsert"_s, 0, u"insert into tb_User(UserName, RealName, PWD, Power, Status) values(?, ?, ?, ?, ?)"_s,
        {userName, realName, hashed, power, status}, [&](const std::optional<AuditedAccount> &) -> QString {
            return u"新增"_s + accountText({userName, realName, power, status});
        });
}

Outcome UpdateAccount(qint64 id, const Input &input, const Actor &actor)
{
    if (const Outcome v = Validate(input); v != Outcome::Done)
        return v;
    const std::optional<StoredAccount> stored = storedAccount(id, u"ExecUpdate"_s);
    if (!stored)
        return Outcome::Failed;
    const Rights rights = RightsFor(actor, stored->userName);
    if (!rights.update)
        return Outcome::NotAllowed;

    // Without the right to change role and status, the stored ones are kept, whatever the input
    // says.
    const QString power = rights.roleAndStatus ? input.power.trimmed() : stored->power;
    const QString status = rights.roleAndStatus ? input.status.trimmed() : stored->status;
    if (rights.roleAndStatus && (!validRole(power) || !validStatus(status)))
        return Outcome::InvalidRoleOrStatus;
    // A change that would turn the last active administrator into anything else is refused; a read
    // error in the count refuses it too.
    if (isActiveAdministrator(stored->power, stored->status) && !isActiveAdministrator(power, status)
        && !otherActiveAdministratorExists(id, u"ExecUpdate"_s))
        return Outcome::LastAdministrator;

    const QString realName = input.realName.trimmed();
    const QString password = input.password.trimmed();
    // Both password fields empty keep the stored hash; otherwise Validate has already found the
    // two equal.
    const bool keepPassword = password.isEmpty() && input.confirmPassword.trimmed().isEmpty();
    auto detail = [&](const std::optional<AuditedAccount> &before) -> QString {
        if (!before)
            return QString();
        // Compared with the account as read inside the transaction, e.g. a role change gives
        // "角色：old → new", and a new password adds 重设密码 without the password.
        return changesBetween(*before, {before->userName, realName, power, status}, !keepPassword);
    };
    if (keepPassword) {
        return runChange(u"ExecUpdate"_s, id, u"update tb_User set RealName = ?, Power = ?, Status = ? where ID = ?"_s,
                         {realName, power, status, id}, detail);
    }
    const QString hashed = PasswordHash::hash(password);
    if (hashed.isEmpty())
        return Outcome::Failed;
    return runChange(u"ExecUpdate"_s, id,
                     u"update tb_User set RealName = ?, PWD = ?, Power = ?, Status = ? where ID = ?"_s,
                     {realName, hashed, power, status, id}, detail);
}

Outcome DeleteAccount(qint64 id, const Actor &actor)
{
    const std::optional<StoredAccount> stored = storedAccount(id, u"ExecDelete"_s);
    if (!stored)
        return Outcome::Failed;
    if (!RightsFor(actor, stored->userName).remove)
        return Outcome::NotAllowed;
    // Deleting an active administrator needs another active one to remain.
    if (isActiveAdministrator(stored->power, stored->status) && !otherActiveAdministratorExists(id, u"ExecDelete"_s))
        return Outcome::LastAdministrator;
    return runChange(u"ExecDelete"_s, id, u"delete from tb_User where ID = ?"_s, {id},
                     [](const std::optional<AuditedAccount> &before) -> QString {
                         // When the row was already gone before the change, no audit row is
                         // written.
                         return before ? u"删除"_s + accountText(*before) : QString();
                     });
}

}  // namespace UserStore
