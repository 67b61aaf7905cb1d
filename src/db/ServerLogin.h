#pragma once

#include <QProcessEnvironment>
#include <QString>

// How a desk proves itself to the PostgreSQL server, through libpq's own mechanisms: the password
// lies in a libpq password file (one "host:port:database:user:password" line per server, readable
// by its owner only), never in Config.ini; TLS is asked for with SSLMode (verify-full checks the
// server's certificate against the CA file SSLRootCert and its name against Host).
//
// Older versions kept the password in Config.ini ([postgresql] Password, encoded with
// Main/DecryptKey, which anyone holding the file can undo). That form is read once: the password
// moves into the password file and the key is blanked (MoveLegacyPassword).
namespace ServerLogin {

// The password file: Settings::ServerPassFile, a name relative to the Data folder or an absolute
// path (a user's ~/.pgpass serves too).
QString PassFilePath();

// Writes password into the password file for the server the settings name (Host, Port, Database,
// UserID), replacing the line of those four and keeping every other line. The file is readable and
// writable by its owner only from its first byte and replaced atomically. False with *error
// saying why (no server named, a password with a line break, the file cannot be written).
bool StorePassword(const QString &password, QString *error = nullptr);

// The old encoded [postgresql] Password, when there is one: decoded, written into the password file
// and blanked in Config.ini. Returns the decoded password when it could not be moved (the connection
// then uses it as before, and the next one tries again); empty otherwise. *moved tells whether it
// was moved now.
QString MoveLegacyPassword(bool *moved = nullptr);

// The SSL modes libpq knows; SSLMode of the settings when it is one of them, otherwise "prefer"
// (the default, which encrypts when the server offers it but checks no certificate).
QString SslMode();
// The CA file verify-ca and verify-full check the server's certificate against: SSLRootCert of the
// settings, relative to the Data folder or absolute; empty when not set (libpq then reads
// ~/.postgresql/root.crt).
QString SslRootCertPath();

// The libpq options of a server connection in Qt's connect-options form (name=value pairs joined by
// ';'): the password file, the SSL mode and CA file, the connect timeout and the program's name.
// A password file whose path cannot stand there (it holds a ';') is named through PGPASSFILE.
QString ConnectOptions(int timeoutSeconds);

// The environment of a PostgreSQL client program (pg_dump, pg_restore) reaching the same server:
// PGPASSFILE, PGSSLMODE, PGSSLROOTCERT, PGCONNECT_TIMEOUT and PGAPPNAME added to env.
QProcessEnvironment ClientEnvironment(QProcessEnvironment env = QProcessEnvironment::systemEnvironment());

// A sentence for a front-desk user about a connection the server refused or never answered,
// from libpq's text: the server cannot be reached, the password or user is wrong, the certificate
// does not verify, the database is missing; where is "host:port/database".
QString ConnectFailureText(const QString &where, const QString &driverText);

// True when libpq's text says the server could not be reached at all (as opposed to refusing
// this desk): the desk waits and tries again.
bool IsUnreachable(const QString &driverText);

}  // namespace ServerLogin
