/*
 * Handles how the program reaches its PostgreSQL server, apart from the connection itself. It
 * writes the password into a libpq password file under a line keyed by host, port, database and
 * user, and moves a password still held encoded in the settings into that file. It builds the
 * libpq connection options and the environment for client processes from the settings, with paths
 * resolved by dataPath. It also sorts driver error texts into causes and turns them into sentences
 * for the user.
 */
#include "db/ServerLogin.h"

#include "db/ADOHelper.h"
#include "settings/AppPaths.h"
#include "settings/Settings.h"
#include "text/LanguageText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace ServerLogin {
namespace {

// A path of the settings: absolute as it stands, otherwise inside the Data folder.
QString dataPath(const QString &setting)
{
    // Separators are made forward and blanks trimmed so the "~/" and absolute checks work on
    // native input; an empty setting gives an empty path, which callers treat as unset.
    const QString path = QDir::fromNativeSeparators(setting.trimmed());
    if (path.isEmpty())
        return QString();
    if (path.startsWith(u"~/"_s))
        return QDir::home().filePath(path.mid(2));
    // A relative name such as "pgpass" lands in the Data folder.
    return QDir::isAbsolutePath(path) ? path : QDir(AppPaths::dataDir()).filePath(path);
}

// One field of a password-file line: '\' and ':' are escaped with '\'.
QString passField(const QString &value)
{
    QString out;
    out.reserve(value.size());
    // Example: a:b\c becomes a\:b\\c, so a field can hold the separator without splitting the
    // line.
    for (const QChar c : value) {
        if (c == u'\\' || c == u':')
            out += u'\\';
        out += c;
    }
    return out;
}

// The first four fields of the line for the server of the settings, with the ':' that ends them.
// libpq matches the host as written in the connection (localhost when none is).
QString lineKey()
{
    QString host = Settings::ServerHost.read().trimmed();
    if (host.isEmpty())
        host = u"localhost"_s;
    // Example: host db1, port 5432, database rec, user clerk gives "db1:5432:rec:clerk:". The
    // closing ':' keeps the prefix match in StorePassword from taking the line of user clerk2.
    return passField(host) + u':' + QString::number(Settings::ServerPort.read()) + u':'
           + passField(Settings::ServerDatabase.read().trimmed()) + u':'
           + passField(Settings::ServerUserID.read().trimmed()) + u':';
}

// A value in a libpq connection string: quoted, with '\' and '\'' escaped.
QString conninfoValue(const QString &value)
{
    // Example: O'Brien becomes 'O\'Brien'.
    QString out = u"'"_s;
    for (const QChar c : value) {
        if (c == u'\\' || c == u'\'')
            out += u'\\';
        out += c;
    }
    return out + u"'"_s;
}

}  // namespace

QString PassFilePath()
{
    // An empty setting falls back to the default file name joined straight to the Data folder.
    const QString path = dataPath(Settings::ServerPassFile.read());
    return path.isEmpty() ? QDir(AppPaths::dataDir()).filePath(Settings::ServerPassFile.defaultValue()) : path;
}

bool StorePassword(const QString &password, QString *error)
{
    // Stores the reason when asked for one and returns false, so each check below ends in a single
    // return.
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Without database and user, lineKey cannot name the line this password belongs to.
    if (Settings::ServerDatabase.read().trimmed().isEmpty() || Settings::ServerUserID.read().trimmed().isEmpty())
        return fail(Tr(u"Config.ini 的 [postgresql] 还没有填写 Database 和 UserID，不知道这个密码属于哪个数据库。"_s));
    // The file holds one entry per line, so a line break would split the entry, and a NUL is
    // refused as well.
    if (password.contains(u'\n') || password.contains(u'\r') || password.contains(QChar(0)))
        return fail(Tr(u"密码中含有无法保存的字符。"_s));

    const QString path = PassFilePath();
    const QString key = lineKey();
    QStringList lines;
    if (QFile existing(path); existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return fail(Tr(u"无法读取密码文件 %1：%2"_s).arg(QDir::toNativeSeparators(path), existing.errorString()));
        const QString text = QString::fromUtf8(existing.readAll());
        // The split leaves an empty last item after the final newline; dropping it keeps the
        // rewrite from gaining blank lines.
        lines = text.split(u'\n');
        if (!lines.isEmpty() && lines.constLast().isEmpty())
            lines.removeLast();
        // the line of this server goes; every other server's line and comment stays
        lines.removeIf([&key](const QString &line) { return line.startsWith(key); });
    }
    // The new line goes at the end, after any line it replaced was removed.
    lines.append(key + passField(password));

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(Tr(u"无法写入密码文件 %1：%2"_s).arg(QDir::toNativeSeparators(path), file.errorString()));
    // owner-only before the first byte goes in: libpq ignores a password file others can read
    if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        // Discards the temporary file; the existing password file stays untouched.
        file.cancelWriting();
        return fail(Tr(u"无法设置密码文件 %1 的权限。"_s).arg(QDir::toNativeSeparators(path)));
    }
    file.write((lines.join(u'\n') + u'\n').toUtf8());
    if (!file.commit())
        return fail(Tr(u"无法写入密码文件 %1：%2"_s).arg(QDir::toNativeSeparators(path), file.errorString()));
    return true;
}

QString MoveLegacyPassword(bool *moved)
{
    if (moved)
        *moved = false;
    const QString encoded = Settings::ServerPassword.read().trimmed();
    if (encoded.isEmpty())
        return QString();
    bool ok = false;
    const QString password = ADOHelper::DecryptString(encoded, ADOHelper::DecryptKey(), &ok);
    if (!ok)
        return QString();  // DecryptString has reported it; the key stays for the user to mend
    // The setting is cleared only after the file holds the password; if either step fails, the
    // decoded password is returned so the caller can still use it this time.
    if (!StorePassword(password) || !Settings::ServerPassword.write(QString()))
        return password;
    if (moved)
        *moved = true;
    // An empty result after a move means the password now comes from the file.
    return QString();
}

QString SslMode()
{
    static const QStringList modes = {u"disable"_s, u"allow"_s,     u"prefer"_s,
                                      u"require"_s, u"verify-ca"_s, u"verify-full"_s};
    // Compared in lower case; an empty or unknown mode gives "prefer".
    const QString mode = Settings::ServerSSLMode.read().trimmed().toLower();
    return modes.contains(mode) ? mode : u"prefer"_s;
}

QString SslRootCertPath()
{
    return dataPath(Settings::ServerSSLRootCert.read());
}

QString ConnectOptions(int timeoutSeconds)
{
    // A zero or negative timeout still gives a one-second limit.
    QStringList options = {u"connect_timeout=%1"_s.arg(std::max(1, timeoutSeconds)), u"sslmode="_s + SslMode(),
                           u"application_name=qinghe-receipts"_s};
    // Qt turns every ';' of the options into a blank: a path holding one goes by the environment
    const QString passFile = PassFilePath();
    // The environment variable is set for the whole process, so it also holds for later
    // connections made here.
    if (passFile.contains(u';'))
        qputenv("PGPASSFILE", QFile::encodeName(passFile));
    else
        options << u"passfile="_s + conninfoValue(passFile);
    const QString rootCert = SslRootCertPath();
    if (!rootCert.isEmpty()) {
        if (rootCert.contains(u';'))
            qputenv("PGSSLROOTCERT", QFile::encodeName(rootCert));
        else
            options << u"sslrootcert="_s + conninfoValue(rootCert);
    }
    // Qt's PostgreSQL driver reads its connect options separated by ';'.
    return options.join(u';');
}

QProcessEnvironment ClientEnvironment(QProcessEnvironment env)
{
    // A separate client process gets the same password file, SSL mode, root certificate and
    // application name as the program's own connection, with a fixed 10-second connect timeout.
    env.insert(u"PGPASSFILE"_s, PassFilePath());
    env.insert(u"PGSSLMODE"_s, SslMode());
    if (const QString rootCert = SslRootCertPath(); !rootCert.isEmpty())
        env.insert(u"PGSSLROOTCERT"_s, rootCert);
    else
        env.remove(u"PGSSLROOTCERT"_s);
    env.insert(u"PGCONNECT_TIMEOUT"_s, u"10"_s);
    env.insert(u"PGAPPNAME"_s, u"qinghe-receipts"_s);
    // the settings name the server; no password or service of the caller's environment is mixed in
    env.remove(u"PGPASSWORD"_s);
    env.remove(u"PGSERVICE"_s);
    return env;
}

bool IsUnreachable(const QString &driverText)
{
    // The markers are lower-case fragments, so matching a lower-cased copy ignores case, and a
    // marker anywhere in the text counts.
    const QString text = driverText.toLower();
    static const QStringList markers = {u"connection refused"_s,
                                        u"timeout expired"_s,
                                        u"could not translate host name"_s,
                                        u"no route to host"_s,
                                        u"network is unreachable"_s,
                                        u"server closed the connection"_s,
                                        u"the database system is starting up"_s,
                                        u"the database system is shutting down"_s,
                                        u"the database system is in recovery mode"_s,
                                        u"could not connect to server"_s,
                                        u"connection timed out"_s,
                                        u"no connection to the server"_s};
    return std::any_of(markers.begin(), markers.end(), [&text](const QString &m) { return text.contains(m); });
}

QString ConnectFailureText(const QString &where, const QString &driverText)
{
    const QString text = driverText.toLower();
    const QString head = Tr(u"无法连接数据库服务器 %1。"_s).arg(where);
    // The checks run in order and the first match wins: login, then certificate, then missing
    // database, then no answer. Example: "FATAL: password authentication failed for user x" gives
    // the login sentence, and "role \"x\" does not exist" matches through the role fragment.
    if (text.contains(u"password authentication failed"_s) || text.contains(u"no password supplied"_s)
        || text.contains(u"role \""_s) || text.contains(u"authentication failed"_s))
        return head
               + Tr(u"服务器不接受这台电脑的用户名或密码：请核对 Config.ini 的 UserID，并用 qinghe-receipts "
                    u"--set-server-password 重新写入密码。"_s);
    // Any mention of "ssl" counts here, so such a text gets the certificate sentence before the
    // database and reachability checks run.
    if (text.contains(u"certificate"_s) || text.contains(u"ssl"_s) || text.contains(u"root.crt"_s))
        return head
               + Tr(u"服务器的证书无法验证（SSLMode 为 %1）：请核对 Config.ini 的 Host 是否与证书上的名字一致，"
                    u"SSLRootCert 是否指向签发该证书的 CA 文件。"_s)
                     .arg(SslMode());
    // Both fragments are needed, so a text that only says something does not exist falls through
    // to the later checks.
    if (text.contains(u"database \""_s) && text.contains(u"does not exist"_s))
        return head + Tr(u"服务器上没有 Config.ini 中 Database 指定的数据库。"_s);
    if (IsUnreachable(driverText))
        return head + Tr(u"服务器没有应答（可能关机、正在重启或网络断开），请稍后再试。"_s);
    // A text that matches none of the causes gets the general advice.
    return head + Tr(u"请检查网络和 Config.ini 的 [postgresql] 设置。"_s);
}

}  // namespace ServerLogin
