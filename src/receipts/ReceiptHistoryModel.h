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
};
