#pragma once

#include "masterdata/MasterDataImport.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

// The preview of an import: every row of the file with its verdict (新增, 已登记, 拒绝 and why),
// the fields as they were found, the headings that were left aside, and the counts. 导入 writes
// the new rows at once (one transaction), 取消 writes nothing. After an import, result() is
// Accepted and written() the number of rows written.
class TfrmImportPreview : public QDialog
{
    Q_OBJECT

public:
    TfrmImportPreview(MasterDataImport::Plan plan, const QString &fileName, QWidget *parent = nullptr);

    // Columns of the preview grid before the fields.
    enum Column { ColLine, ColVerdict, ColReason, FirstFieldColumn };

    QLabel *lblSummary;
    QTableWidget *sgPreview;
    QPushButton *btnImport;
    QPushButton *btnCancel;

    int written() const { return m_written; }
    const MasterDataImport::Plan &plan() const { return m_plan; }

    // Reads the file, judges its rows and opens the preview window-modal over parent (deleted when
    // closed; accepted() after an import); tells the operator, and returns null, when the file
    // cannot be imported at all.
    static TfrmImportPreview *openFor(MasterDataImport::Kind kind, const QString &path, QWidget *parent);

    // Asks which file to import (.xlsx or .csv); empty when the operator cancels.
    static QString AskImportFile(QWidget *parent);

    // The verdict as the grid shows it.
    static QString VerdictText(MasterDataImport::Verdict verdict);

private:
    void btnImportClick();

    MasterDataImport::Plan m_plan;
    QString m_fileName;
    int m_written = 0;
};
