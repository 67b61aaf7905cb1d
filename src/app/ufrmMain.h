#pragma once

#include "app/WindowRegistry.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;
class ReceiptController;
class ReceiptEditPage;
class ReceiptHistoryPage;
class ServerWatch;
class TfrmReceiptNO;

// The main window: the menus, the title-bar items, and the receipt editor and the receipt history
// on two pages, whose buttons its ReceiptController runs.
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
    ReceiptController *receipts = nullptr;  // runs the buttons of both pages
    QToolButton *tlbrCalculator = nullptr;
    QLabel *tlbrCurrentUser = nullptr;
    // On a database server: the status bar's line saying whether the server can be reached, kept
    // up to date by serverWatch off the window's thread.
    QLabel *lblServerState = nullptr;
    ServerWatch *serverWatch = nullptr;

    // Main menu (each item's tag is its QAction::data()).
    QMenu *mniSystem = nullptr;
    QMenu *mniBaseData = nullptr;
    QAction *mniTemplate = nullptr;
    QAction *mniPrintSetting = nullptr;
    QMenu *mniStat = nullptr;
    QMenu *mniSkin = nullptr;
    QAction *mniActiveSkin = nullptr;
    QMenu *mniLanguage = nullptr;
    QMenu *mniHelper = nullptr;

    // The windows the menus open, by class name ("TfrmStudent"); null when there is none.
    QWidget *windowNamed(const QString &className) const;

    // Opens the print preview of a stored receipt with the chosen template. Tests replace it to
    // see what would be printed without a modal window.
    std::function<void(const QString &receiptNO, const QString &templateName)> previewReceipt;

    // The numbering window, created on first use.
    TfrmReceiptNO *frmReceiptNO();

    // The history page's double click and delete buttons, as the ReceiptController runs them.
    void sgListDblClick(const QString &receiptNO);
    void DeleteSelectedReceipt(const QString &receiptNO);
    void DeleteAllReceipts();
    // What other desks stored meanwhile: the proposed number follows the counter, and the history
    // (its count in the page's caption) is read again.
    void ShowOtherDesksWork();

    void mniSystemClick(QAction *item);
    void mniBaseDataClick(QAction *item);
    void mniStatClick(QAction *item);
    void mniSkinClick(QAction *item);
    void mniHelperClick(QAction *item);
    void LoadSkin();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void CreateWindows();
    void buildMenus();
    void writeWindowState();
    void FormShow();
    // Draws the items the signed-in user may not use disabled, with the reason as tooltip.
    void OfferRights();
    void centreOnScreen();
    void updateHistoryCaption(int count);
    void showServerState(bool reachable, const QString &reason);
    bool m_serverWasAway = false;
    bool m_closing = false;  // the backup on closing runs

    TfrmReceiptNO *m_frmReceiptNO = nullptr;
    WindowRegistry m_windows;
    bool m_shownOnce = false;
};
