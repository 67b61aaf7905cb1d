#pragma once

#include <QString>

// Account passwords are stored as Argon2id hash strings (libsodium), never as plain text.
namespace PasswordHash {

// The hash string of password; empty when hashing failed (out of memory).
QString hash(const QString &password);

// True when stored is a hash string made by hash() (as opposed to a legacy plain-text value).
bool isHash(const QString &stored);

// True when password matches stored: a hash string is verified, a legacy plain-text value is
// compared exactly.
bool verify(const QString &stored, const QString &password);

}  // namespace PasswordHash
