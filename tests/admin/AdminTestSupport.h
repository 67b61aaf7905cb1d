#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <functional>

class QAbstractItemView;
class QSqlDatabase;
class QWidget;

namespace AdminTest {

// Sets the signed-in user for the lifetime of the object; the previous one comes back after.
class SignedIn
{
public:
    SignedIn(const QString &userName, const QString &power);
    ~SignedIn();
    SignedIn(const SignedIn &) = delete;
    SignedIn &operator=(const SignedIn &) = delete;

private:
    QString m_userName, m_realName, m_power;
};

// Types text into widget key by key (any characters, not only Latin-1).
void typeText(QWidget *widget, const QString &text);

// Clicks a cell of a shown list with the mouse.
void clickCell(QAbstractItemView *view, int row, int column);

// Adds an account to the test database with its password hashed, as the window stores it.
qint64 addAccount(const QString &userName, const QString &realName, const QString &password, const QString &power,
                  const QString &status = QStringLiteral("有效"));

// Adds a receipt header with one line to the test database.
void addReceipt(const QString &receiptNO);

// The whole content of a file; empty when it cannot be read.
QByteArray fileBytes(const QString &path);

// Runs body on a connection of its own to the SQLite file at path (created when missing).
void withDatabase(const QString &path, const std::function<void(QSqlDatabase &)> &body);

// The first column of every row of a query on the SQLite file at path.
QVariantList columnOf(const QString &path, const QString &sql);

}  // namespace AdminTest
