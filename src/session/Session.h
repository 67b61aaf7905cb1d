#pragma once

#include <QString>

namespace Login {
struct Account;
}

// The signed-in user, set once by a successful login and read by every window that shows the
// user or allows administrator-only actions.
inline QString CurrentUserName;
inline QString CurrentRealName;
inline QString CurrentPower;

// Makes an account the login accepted the signed-in user.
void SignIn(const Login::Account &account);

// Role texts as stored in tb_User.Power.
inline QString RoleAdministrator()
{
    return QStringLiteral("管理员");
}
inline QString RoleOrdinary()
{
    return QStringLiteral("普通用户");
}
inline bool CurrentUserIsAdministrator()
{
    return CurrentPower == RoleAdministrator();
}
