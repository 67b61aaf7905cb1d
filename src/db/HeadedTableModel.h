#pragma once

#include <QAbstractTableModel>
#include <QStringList>

// A table model whose column headings are a list of texts that can be replaced after creation
// (a window's texts are translated once it exists): setHeaderData changes one heading and tells
// the views.
class HeadedTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit HeadedTableModel(QStringList headers, QObject *parent = nullptr);

    QStringList headers() const { return m_headers; }

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

private:
    QStringList m_headers;
};
