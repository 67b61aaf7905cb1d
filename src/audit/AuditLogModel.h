#pragma once

#include "db/HeadedTableModel.h"
#include "db/RowIdPages.h"
#include "exports/GridExport.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <QVector>

// The rows of tb_AuditLog a filter lets through, newest first, read lazily: a reload counts them;
// a page's rows are read when a view shows one of them.
class AuditLogModel : public HeadedTableModel
{
    Q_OBJECT

public:
    enum Column { ColID = 0, ColTime, ColUser, ColAction, ColReceiptNO, ColDetail, ColumnCount };

    // Each condition applies when it is not empty; from and to are whole days.
    struct Filter
    {
        QDate from;
        QDate to;
        QString userName;
        QString action;     // as stored ("保存")
        QString receiptNO;  // the whole number
    };

    explicit AuditLogModel(QObject *parent = nullptr);

    void setFilter(const Filter &filter) { m_filter = filter; }
    const Filter &filter() const { return m_filter; }
    // Reads the list again; returns the number of rows listed.
    int reload();
    // Lists nothing (until the next reload).
    void clear();
    // The position of the row with this ID in the list; -1 when the filter leaves it out.
    int rowOf(qint64 id) const;
    qint64 idAt(int row) const;

    static QStringList columnHeadings();
    // A stored detail as the list shows it. Details are stored as the program built them (in
    // Chinese), whatever the language shown, so that old rows and new rows read alike; each part
    // ("；" between parts) of a form the list knows is shown in the current language, any other
    // part as stored.
    static QString DetailText(const QString &stored);
    // The actions as stored, in the order the action filter lists them.
    static QStringList actions();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    // The where clause of the filter (empty, or starting with " where") and its values.
    QString whereClause(QVariantList *values) const;
    QVector<qint64> idsAt(int first, int count) const;

    Filter m_filter;
    RowIdPages m_rows;
    int m_count = 0;                        // rows listed at the last reload
    mutable QHash<int, qint64> m_pageEnds;  // position after a page read -> that page's last ID
};
