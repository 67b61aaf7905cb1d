#pragma once

#include <QMainWindow>

#include <functional>

class QLabel;
class QTabWidget;
class QToolButton;
class ReceiptEditPage;
class ReceiptHistoryPage;
class TfrmReceiptNO;

// The main window: the receipt editor and the receipt history on two pages. It runs the store's
// operations for the buttons of both pages and keeps them in step.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget *parent = nullptr);

    static constexpr int ClientWidth = 1004;
    static constexpr int ClientHeight = 641;

    QTabWidget *pgc1 = nullptr;
    ReceiptEditPage *tsEdit = nullptr;
    ReceiptHistoryPage *tsList = nullptr;
    QToolButton *tlbrCalculator = nullptr;
    QLabel *tlbrCurrentUser = nullptr;

    // Opens the print preview of a stored receipt (print = true: the print button of the history
    // page). Set by the printing module; without it the buttons only save.
    std::function<void(const QString &receiptNO, const QString &templateName, bool print)> previewReceipt;

    // The numbering window, created on first use.
    TfrmReceiptNO *frmReceiptNO();

    void btnOnlyAddClick();
    void btnAddPrintClick();
    void btnEditClick();
    void sgListDblClick(const QString &receiptNO);
    void DeleteSelectedReceipt(const QString &receiptNO);
    void DeleteAllReceipts();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void centreOnScreen();
    // Stores the editor's receipt as a new one; returns its number, empty when nothing was stored.
    QString SaveNewReceipt();
    void previewFromHistory(bool print);
    void updateHistoryCaption(int count);

    TfrmReceiptNO *m_frmReceiptNO = nullptr;
    bool m_shownOnce = false;
};
