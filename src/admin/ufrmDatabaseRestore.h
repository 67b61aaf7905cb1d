#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace Ui {
class TfrmDatabaseRestore;
}

// Replaces the database by a chosen backup file (administrators only, after a question).
// Created once with the main window as parent, shown non-modally, a fixed-size dialog; Esc and
// 退出 close (hide) it. The chosen path stays until another is chosen; results stay on the
// message line lblMsg until the next one.
//
// The file is checked before anything changes (DatabaseRestore::Restore): a file that is no
// database of this program, or a damaged one, is refused with a message and Data.db stays as it
// was. A backup whose audit trail does not verify is restored only after a second question that
// names the break, answered with its button 仍然还原 (No is the default); the restore is then
// recorded as forced. After a successful restore the window tells the user to start the program
// again, emits restored(), and then calls endProgram, which by default ends the application's
// event loop (QCoreApplication::quit, queued so the message box is gone first). The main window needs no
// wiring for this; it may connect restored() to skip work it would do on the replaced database.
class TfrmDatabaseRestore : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDatabaseRestore(QWidget *parent = nullptr);
    ~TfrmDatabaseRestore() override;

    QLabel *lbl1;
    QLineEdit *edtPath;
    QToolButton *imgSelect;
    QLabel *lblMsg;
    QPushButton *btnRestore;
    QPushButton *btnOpen;
    QPushButton *btnClose;

    // The client area the window keeps at least (more when its texts need it).
    static constexpr QSize ClientSize{493, 250};

    // The file dialog dlg (filter "bak|*.bak"): given the folder to start in, returns the chosen
    // file or an empty text when cancelled. A test replaces it.
    std::function<QString(const QString &start)> chooseFile;
    // Opens a folder in the system's file browser. A test replaces it.
    std::function<bool(const QUrl &)> openUrl;
    // Ends the program after a successful restore. A test replaces it.
    std::function<void()> endProgram;
    // The time shown after some messages. A test replaces it.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

signals:
    // Data.db has been replaced; the program ends next.
    void restored();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnRestoreClick();
    void imgSelectClick();
    void btnOpenClick();
    void btnCloseClick();

    Ui::TfrmDatabaseRestore *ui;
};
