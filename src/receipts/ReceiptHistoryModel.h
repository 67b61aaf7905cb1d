#pragma once

#include "db/RowIdPages.h"
#include "domain/StudentRecord.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

class QTimer;
class StatWorker;

// The receipt history list: one row per stored receipt header, over all time, today or the
// current month, newest number first unless the user sorts by a column; valid receipts, void
// ones ("作废", shown with who voided them, when and why as the row's tooltip) or both.
//
// The model reads lazily: a reload reads only the number of receipts listed; the row ids of a
// page, then its columns and the refunds of its receipts are read when a view asks for one of its
// rows. A sorted column orders equal values by receipt number in the same direction, so that one
// index on (column, ReceiptNO) yields both directions; the number index serves the default
// order, and today and this month are read through the date index and a sort of that day or
// month. A page in the back half of the list is read from the other end of the order and
// reversed, so no read steps over more than half the list.
//
// Over all dates the number of receipts comes from the tally the database keeps (tb_ReceiptTally),
// and a long list learns, on a thread of its own, once per sorted column, position marks: the
// key of every K-th receipt in that order, of all receipts and of the valid ones (K about a
// thousandth of the list). A page far from both ends is then read from the nearest mark through
// the sort index, stepping over fewer than K entries. The marks hold while no receipt was changed
// in a way that can move it (the tally counts such changes); receipts only added since are
// counted before a mark through their row ids. Until marks that hold are learned again, pages are
// read as without marks, so a position always shows exactly the receipts at that position.
class ReceiptHistoryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Filter { All = 0, Today = 1, ThisMonth = 2 };
    enum Column {
        ColIndex = 0,
        ColReceiptNO,
        ColReceiptDate,
        ColTotal,
        // the student's fields in field order (GlobalHelper::StudentFields()), number to tuition
        ColStudentNO,
        ColStudentName,
        ColTuition = ColStudentNO + GlobalHelper::StudentFieldCount - 1,
        ColPayType,
        ColAccountant,
        ColRecheck,
        ColCashier,
        ColRemark,
        ColStatus,
        ColumnCount
    };
    // Which receipts by their state, in the order of the page's state list.
    enum StatusFilter { ValidOnly = 0, VoidOnly = 1, AnyStatus = 2 };
    // The stored value of a cell (number, date text) rather than its display text.
    static constexpr int RawRole = Qt::UserRole + 1;

    explicit ReceiptHistoryModel(QObject *parent = nullptr);
    ~ReceiptHistoryModel() override;

    // The range of the next reloads; an index other than 0, 1 or 2 lists every receipt.
    void setFilter(int filter);
    int filter() const { return m_filter; }
    // The states of the next reloads; a value other than ValidOnly or VoidOnly lists both.
    void setStatusFilter(int filter) { m_statusFilter = filter; }
    int statusFilter() const { return m_statusFilter; }
    // The day "today" means; the current date unless a test fixes another.
    void setToday(const QDate &day) { m_today = day; }

    // Reads the list again; returns the number of receipts listed.
    int reload();

    // Lists of at least rows receipts over all dates learn position marks (20,000 unless set).
    void setMarksFrom(int rows) { m_marksFrom = rows; }
    // True when the order shown has marks that hold for the receipts as last counted.
    bool marksInUse() const;

    QString receiptNO(int row) const;
    // True when the receipt of the row is void ("作废").
    bool isVoid(int row) const;

    // The inclusive text range of ReceiptDate for a filter on a day; empty for All.
    static std::pair<QString, QString> dateRange(int filter, const QDate &today);
    static QStringList headers();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Replaces a heading (the window's translation), as shown from then on.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // The list was read again; count is the number of receipts listed.
    void reloaded(int count);
    // The position marks of the order shown were learned (or could not be, ok false).
    void marksLearned(bool ok);

private:
    QStringList m_headings = headers();

    QVector<qint64> idsAt(int first, int count) const;
    // count row ids from position first of the receipts of the state filter status (and the
    // further condition, when not empty) over all dates, ordered by column (empty: by number
    // alone) and then by number, both in one direction; size is how many such receipts there are.
    QVector<qint64> orderedIds(const QString &column, bool descending, int status, const QString &condition,
                               qint64 first, int count, qint64 size) const;
    // On a server over all dates, the receipts listed whose sorted column is null; else 0.
    qint64 nullCount() const;
    // The amount refunded of each receipt of a page read, into its refund slot.
    void fillRefunds(QHash<qint64, QVector<QVariant>> &rows) const;

    // The condition on Status of the state filter ("" for both states), for a where clause.
    QString statusCondition() const;

public:
    // A position mark: the sort key of the receipt at rank (0-based, ascending order of its list).
    struct Mark
    {
        QVariant key;
        QVariant number;
        qint64 rank = 0;
    };
    // The marks of one order, as learned.
    struct Marks
    {
        qint64 inserts = -1, changes = -1;  // the tally's counts when learned
        qint64 maxRowid = 0;                // the greatest row id then
        qint64 spacing = 1;                 // positions between two marks
        QVector<Mark> all, valid;
    };
    // What the tally holds; read false when the database has none.
    struct Tally
    {
        bool read = false;
        qint64 receipts = 0, voids = 0, inserts = 0, changes = 0;
    };

private:
    // The sorted column of the order shown over all dates ("" for the number alone); null when
    // the order has no marks.
    QString markedColumn() const;
    // Starts learning the marks of the order shown, shortly, when it has none that hold.
    void learnMarksIfNeeded();
    void learnMarks();
    // Whether the marks of column hold for the tally last read; may read the receipts added since.
    bool marksHold(const QString &column) const;
    // A page of a list part read from its nearest mark; false when no mark serves.
    bool idsFromMarks(const QString &column, bool descending, int status, qint64 first, int count, qint64 size,
                      QVector<qint64> *ids) const;
    Tally readTally() const;

    int m_filter = All;
    int m_statusFilter = AnyStatus;
    QDate m_today;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    bool m_loaded = false;
    QString m_from, m_to;  // the date range of the last reload; empty for all receipts
    // Over all dates: the number of void receipts, and on a server the receipts listed whose
    // sorted column is null (read as a part of their own).
    qint64 m_voids = 0;
    qint64 m_nulls = 0;
    RowIdPages m_rows;
    Tally m_tally;
    int m_marksFrom = 20000;
    QHash<QString, Marks> m_marks;        // by sorted column
    mutable QHash<QString, int> m_holds;  // by column: 1 the marks hold, 0 not, for m_tally
    StatWorker *m_learner = nullptr;
    QTimer *m_learnSoon = nullptr;
    struct Job
    {
        QString column;
        Marks marks;
    };
    std::shared_ptr<Job> m_job;  // the marks being learned
};
