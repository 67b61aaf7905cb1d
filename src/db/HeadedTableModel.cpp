/*
 * Serves a fixed list of horizontal display headings. headerData answers from the list for valid
 * sections and passes everything else to the base class; setHeaderData replaces one entry and
 * emits headerDataChanged so attached views redraw it.
 */
#include "db/HeadedTableModel.h"

HeadedTableModel::HeadedTableModel(QStringList headers, QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers(std::move(headers))
{}

QVariant HeadedTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool HeadedTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    // Only a horizontal section inside the list, in edit or display role, is accepted; anything
    // else returns false and leaves the headings as they were.
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0
        || section >= m_headers.size())
        return false;
    m_headers[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}
