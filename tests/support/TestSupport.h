#pragma once

#include "text/MessageSink.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

namespace TestSupport {

// The first column of every row of a query on the program's database, as text; empty when the
// query fails.
QStringList textColumn(const QString &sql, const QVariantList &values = {});

// Called once by the shared main: application name, test mode of the standard paths.
void initApplication();

// True when the tests run against the PostgreSQL cluster of the server tests (environment
// QINGHE_TEST_ENGINE=postgresql, QINGHE_PG_CONNECTION naming the cluster's connection.ini): every
// TempDataDir with defaults then points its Config.ini at that server and empties its database.
bool onServer();

// Records every message box instead of showing it, and answers questions with the queued
// answers (Yes when none is queued). Installed for its lifetime.
class RecordingSink
{
public:
    RecordingSink();
    ~RecordingSink();
    RecordingSink(const RecordingSink &) = delete;
    RecordingSink &operator=(const RecordingSink &) = delete;

    QList<MessageSink::Message> messages;
    QList<MessageSink::Answer> answers;

    void clear() { messages.clear(); }
    // Text of the last message, empty when none.
    QString lastText() const;
};

// A temporary Data folder for one test. With withDefaults, it is filled as on first start
// (Config.ini, Language/, Template/, Data.db), and on the server the database is emptied. The database connection is
// closed and the Data folder reset on destruction.
class TempDataDir
{
public:
    explicit TempDataDir(bool withDefaults = true);
    ~TempDataDir();
    TempDataDir(const TempDataDir &) = delete;
    TempDataDir &operator=(const TempDataDir &) = delete;

    // The Data folder.
    QString path() const;
    QString filePath(const QString &name) const;
    bool isValid() const { return m_ok; }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

}  // namespace TestSupport
