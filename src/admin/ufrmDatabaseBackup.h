#pragma once

#include "admin/DatabaseBackup.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace Ui {
class TfrmDatabaseBackup;
}

// Opens the backup folder of this run in the system's file browser through openUrl; when the
// folder does not exist, tells the user "尚未备份，目录不存在！" instead. The backup window, the
// restore window and the main window's "备份目录" share it.
void OpenBackupFolder(const std::function<bool(const QUrl &)> &openUrl);

// Backs the SQLite database up as a backup on closing does (DatabaseBackup::BackupAndKeep into
// the backup folder and the second one, pruned) on a thread of its own, while a window-modal
// progress window over parent shows caption and how far the copy got; the window keeps handling
// its events. Returns when the backup is done.
DatabaseBackup::Outcome BackupWithProgress(QWidget *parent, const QString &caption, const QDateTime &when);

// The progress of a server backup or restore shown in dialog (window-modal, with its cancel
// button); the dialog's owner keeps handling its events meanwhile.
std::function<bool(int done, int total)> ProgressIn(QProgressDialog &dialog);

// Backs the database up into the backup folder on request (备份) and changes that folder (the
// picture beside the path). Created once with the main window as parent, shown non-modally, a
// fixed-size dialog; Esc and 退出 close (hide) it. Results stay on the message line lblMsg until
// the next one.
//
// The backup the main window makes when it closes is DatabaseBackup::BackupOnClose(): the same
// operation without this window.
class TfrmDatabaseBackup : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDatabaseBackup(QWidget *parent = nullptr);
    ~TfrmDatabaseBackup() override;

    QLabel *lbl1;
    QLineEdit *edtPath;
    QToolButton *imgSelect;
    QLabel *lblMsg;
    QLabel *lblRetention;  // which backups the folder keeps
    // The retention (Settings::BackupKeepLast, BackupKeepDays, BackupKeepMonths), written as changed.
    QSpinBox *spnKeepLast;
    QSpinBox *spnKeepDays;
    QSpinBox *spnKeepMonths;
    // The second backup folder (Settings::BackupSecondPath), its picker and the button that stops
    // using it.
    QLineEdit *edtSecondPath;
    QToolButton *imgSelectSecond;
    QToolButton *imgClearSecond;
    QPushButton *btnBackup;
    QPushButton *btnOpen;
    QPushButton *btnClose;
    // Administrators of a school still on its local Data.db: copy everything to the server of
    // the [postgresql] settings and use it from then on (ServerCopy).
    QPushButton *btnCopyToServer;

    // The client area the window keeps at least (more when its texts need it).
    static constexpr QSize ClientSize{493, 257};

    // The folder picker: given the folder to start in (empty when none), returns the chosen folder
    // or an empty text when cancelled. A test replaces it.
    std::function<QString(const QString &start)> chooseFolder;
    // Opens a folder in the system's file browser. A test replaces it.
    std::function<bool(const QUrl &)> openUrl;
    // The time of a backup, for its file name and message. A test replaces it.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void ShowPath();
    void btnBackupClick();
    void imgSelectClick();
    void imgSelectSecondClick();
    void imgClearSecondClick();
    void retentionChanged();
    void btnOpenClick();
    void btnCloseClick();
    void btnCopyToServerClick();

    Ui::TfrmDatabaseBackup *ui;
    bool m_showingRetention = false;
};
