#pragma once

#include "domain/Receipt.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <optional>

class ReceiptEditPage;
class ReceiptHistoryPage;

// The receipts' flow between the editor page, the history page and the receipt store: it runs
// the store's operations for the buttons of both pages and keeps the pages in step (a stored
// receipt clears the editor and reloads the history). Changing and deleting stored receipts is
// for administrators only.
class ReceiptController : public QObject
{
    Q_OBJECT

public:
    // Listens to the buttons of both pages, which must outlive it.
    ReceiptController(ReceiptEditPage *edit, ReceiptHistoryPage *history, QObject *parent = nullptr);

    void btnOnlyAddClick();
    void btnAddPrintClick();
    void btnEditClick();
    // Loads the stored receipt into the editor for 修改.
    void sgListDblClick(const QString &receiptNO);
    void DeleteSelectedReceipt(const QString &receiptNO);
    void DeleteAllReceipts();
    // Previews the receipt selected in the history.
    void previewFromHistory();

signals:
    // The stored receipt should be shown in the print preview with the chosen template.
    void previewRequested(const QString &receiptNO, const QString &templateName);
    // A stored receipt has been loaded into the editor for 修改.
    void receiptOpened();

private:
    // Stores the editor's receipt as a new one; returns its number, empty when nothing was stored.
    QString SaveNewReceipt();
    // The editor's receipt, read for a save: the open cell committed, numbers checked, and a
    // negative amount confirmed by the user. Empty when refused or declined.
    std::optional<Receipt> receiptToSave();
    // Runs a save with the editor's buttons disabled and further saves ignored until it ends.
    // save(bool &editEnabled) returns true when it stored the receipt (the focus then goes to
    // 学生姓名) and may switch 修改 off for when the buttons come back.
    template <typename F>
    void whileSaving(F &&save);

    ReceiptEditPage *m_edit;
    ReceiptHistoryPage *m_history;
    bool m_saving = false;
    QElapsedTimer m_lastSave;  // since the last receipt was stored
};
