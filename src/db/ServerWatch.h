#pragma once

#include <QObject>
#include <QString>

class QThread;
class QTimer;

// Whether the database server can be reached, watched without holding up the window: a thread of
// its own opens a short connection of its own now and then (every few seconds while the server is
// away, less often while it answers) and says when the answer changes. The program's own connection
// reports what it meets too (ADOHelper::setLinkObserver): a lost connection is known at once, and
// the watch then looks for the server's return.
//
// Only for a program on a PostgreSQL server; on the SQLite file start() does nothing.
class ServerWatch : public QObject
{
    Q_OBJECT

public:
    explicit ServerWatch(QObject *parent = nullptr);
    ~ServerWatch() override;

    // Starts watching the server the settings name (nothing on SQLite), checking once at once.
    void start();
    void stop();
    bool isWatching() const { return m_thread != nullptr; }

    // One check now, answered later through reachabilityChanged when the state changes.
    void checkNow();

    // The last known state: true until a check or an operation finds the server away.
    bool reachable() const { return m_reachable; }
    // Why the server is away (a sentence for the user); empty while it answers.
    QString reason() const { return m_reason; }

    // Seconds between two checks while the server answers, and while it is away.
    static constexpr int CheckWhileUpSeconds = 15;
    static constexpr int CheckWhileDownSeconds = 3;

signals:
    void reachabilityChanged(bool reachable, const QString &reason);

private:
    void report(bool reachable, const QString &reason);
    void schedule();

    QThread *m_thread = nullptr;
    QObject *m_prober = nullptr;  // lives in m_thread
    QTimer *m_timer = nullptr;
    bool m_reachable = true;
    bool m_checking = false;
    QString m_reason;
    QString m_legacyPassword;
};
