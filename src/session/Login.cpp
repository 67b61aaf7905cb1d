/*
 * Checks a typed user name and password against the tb_User rows whose Status is the active text,
 * and lists the active names. authenticate reads every active row with that name in ID order,
 * tries each stored PWD with PasswordHash::verify against the trimmed password, and accepts the
 * first that matches. A matching plain-text PWD is then replaced by its hash.
 */
#include "session/Login.h"

#include "db/ADOHelper.h"
#include "session/PasswordHash.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace Login {
namespace {
QString activeStatus()
{
    return u"有效"_s;
}
}  // namespace

QStringList activeUserNames()
{
    return ADOHelper::GetStringList(u" select UserName  from tb_User  where Status = ?"_s, {activeStatus()});
}

Result authenticate(const QString &userName, const QString &password)
{
    Result result;
    const QString typed = password.trimmed();

    QSqlQuery query;
    const ADOHelper::Result r = ADOHelper::select(
        query,
        u"select ID, UserName, RealName, PWD, Power from tb_User where UserName = ? and Status = ? order by ID"_s,
        {userName, activeStatus()});
    if (!r) {
        result.outcome = Outcome::DatabaseError;
        result.errorType = r.errorType;
        result.error = r.error;
        return result;
    }
    // Several rows may share a name; the first one in ID order whose PWD verifies wins.
    while (query.next()) {
        const QString stored = query.value(3).toString();
        if (!PasswordHash::verify(stored, typed))
            continue;
        const qlonglong id = query.value(0).toLongLong();
        result.outcome = Outcome::Accepted;
        result.account = {query.value(1).toString(), query.value(2).toString(), query.value(4).toString()};
        // Releases the select's result before the update statement is issued.
        query.finish();
        if (!PasswordHash::isHash(stored)) {
            const QString hashed = PasswordHash::hash(typed);
            // Failing to upgrade the stored value does not stop the login; it is tried again
            // at the next one.
            if (!hashed.isEmpty())
                ADOHelper::exec(u"update tb_User set PWD = ? where ID = ?"_s, {hashed, id});
        }
        return result;
    }
    // No row matched, or none existed, so outcome keeps its default, Rejected.
    return result;
}

}  // namespace Login
