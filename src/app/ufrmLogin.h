#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QAction;
class QFrame;
class QToolButton;
class QPushButton;

// The login gate: a full-screen window with a centred panel. Closes with Accepted only after a
// user name and password matched an active account; CurrentUserName, CurrentRealName and
// CurrentPower are set then.
class TfrmLogin : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmLogin(QWidget *parent = nullptr);

    static constexpr int PanelWidth = 379;
    static constexpr int PanelHeight = 277;

    QComboBox *cbUserName = nullptr;
    QLineEdit *edtPWD = nullptr;
    QPushButton *imgLogin = nullptr;
    QToolButton *imgExit = nullptr;
    QAction *actLogin = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormShow();
    void BindUserCombo();
    void actLoginExecute();
    void imgExitClick();
    void placePanel();
    void paintBackground();

    QLabel *imgBackground = nullptr;
    QFrame *spnlLoginUI = nullptr;
    QLabel *imgLoginUI = nullptr;
    QLabel *sLabel1 = nullptr;
    QLabel *sLabel2 = nullptr;
    QLabel *sLabel3 = nullptr;
};
