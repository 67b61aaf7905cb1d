/*
 * Copies an accepted account into the signed-in user globals.
 */
#include "session/Session.h"

#include "session/Login.h"

void SignIn(const Login::Account &account)
{
    CurrentUserName = account.userName;
    CurrentRealName = account.realName;
    CurrentPower = account.power;
}
