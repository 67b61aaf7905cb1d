#include "support/TestSupport.h"

#include "helpers/ADOHelper.h"
#include "helpers/AppPaths.h"
#include "schema/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QStandardPaths>

namespace TestSupport {

QStringList textColumn(const QString &sql, const QVariantList &values)
{
    QStringList out;
    QSqlQuery q;
    if (ADOHelper::select(q, sql, values))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

void initApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("qinghe-receipts-tests"));
    QStandardPaths::setTestModeEnabled(true);
}

RecordingSink::RecordingSink()
{
    MessageSink::setHandler([this](const MessageSink::Message &m) {
        messages.append(m);
        if (m.buttons == MessageSink::Buttons::YesNo)
            return answers.isEmpty() ? MessageSink::Answer::Yes : answers.takeFirst();
        return MessageSink::Answer::Ok;
    });
}

RecordingSink::~RecordingSink()
{
    MessageSink::setHandler({});
}

QString RecordingSink::lastText() const
{
    return messages.isEmpty() ? QString() : messages.constLast().text;
}

TempDataDir::TempDataDir(bool withDefaults)
{
    ADOHelper::closeDatabase();
    const QString data = path();
    AppPaths::setDataDir(data);
    if (withDefaults)
        m_ok = m_dir.isValid() && DataFolder::ensure(data);
    else
        m_ok = m_dir.isValid() && QDir().mkpath(data);
}

QString TempDataDir::path() const
{
    return m_dir.filePath(QStringLiteral("Data"));
}

QString TempDataDir::filePath(const QString &name) const
{
    return QDir(path()).filePath(name);
}

TempDataDir::~TempDataDir()
{
    ADOHelper::closeDatabase();
    AppPaths::setDataDir(QString());
}

} // namespace TestSupport
