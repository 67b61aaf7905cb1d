#pragma once

#include "statistics/StatConditions.h"

#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <functional>

class QThread;

// A statistics run too long for the user-interface thread: it reads on a thread of its own over a
// connection of its own (with the program's connection settings), in pieces of one month of
// receipts each, so that the window stays usable, a progress bar can follow it, and another
// desk's save waits at most for one piece between two reads. Cancelling stops it after the piece
// under way (a server also stops the statement itself); nothing of a cancelled run is shown.
class StatWorker : public QObject
{
    Q_OBJECT

public:
    // After each piece, with the pieces done and their number; false when the run is cancelled.
    using Step = std::function<bool(int done, int total)>;
    // The work: reads through db, calls step after each piece; false with *error set when the
    // database could not be read (error stays empty when the run was cancelled).
    using Work = std::function<bool(QSqlDatabase &db, const Step &step, QString *error)>;

    explicit StatWorker(QObject *parent = nullptr);
    ~StatWorker() override;

    // Starts work on its own thread (a run under way is cancelled and waited for first).
    void start(Work work);
    // Stops the run under way; finished follows with cancelled true.
    void cancel();
    bool isRunning() const { return m_thread != nullptr; }
    // Waits until the run under way has ended (finished is still delivered through the event loop).
    void wait();

signals:
    void progress(int done, int total);
    // ok: the work read everything; cancelled: it was stopped; error: why the database could not
    // be read (for the error report).
    void finished(bool ok, bool cancelled, const QString &error);

private:
    struct Settings
    {
        QString driver, database, host;
        int port = -1;
        QString user, password, options;
    };
    void run(const Work &work, const Settings &settings);

    QThread *m_thread = nullptr;
    std::atomic_bool m_cancelled = false;
    bool m_ok = false;  // written by the worker, read once its thread has ended
    QString m_error;
    QMutex m_mutex;
    int m_serverPid = 0;  // the worker's server session while a statement may run, else 0
};

namespace StatPieces {

// One piece of a run: a condition on ReceiptDate of tb_ReceiptMain known as alias and its values.
struct Piece
{
    QString where;
    QVariantList values;
};

// The pieces, one per calendar month between the earliest and the latest ReceiptDate of the
// receipts that meet where (with values: a date range or nothing, so that both ends come from
// the date index), in list order (by ReceiptDate as the engine sorts it,
// nulls as it sorts them): read one after the other in that order, the pieces give the same rows
// as the whole in that order. One piece when the dates are not written yyyy-MM-dd.
QList<Piece> ByMonth(QSqlDatabase &db, const QString &alias, const QString &where, const QVariantList &values,
                     QString *error);
// The pieces of the receipts (known as "m") in the date range of conditions, or of all of them.
QList<Piece> ByMonth(QSqlDatabase &db, const StatConditions::Conditions &conditions, QString *error);

}  // namespace StatPieces
