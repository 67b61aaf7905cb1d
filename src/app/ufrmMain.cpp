#include "app/ufrmMain.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("青禾培训收据助手"));
    FormCreate();
}

void TfrmMain::FormCreate()
{
    pgc1 = new QTabWidget(this);
    pgc1->setObjectName(QStringLiteral("pgc1"));
    pgc1->setDocumentMode(true);
    setCentralWidget(pgc1);
    resize(ClientWidth, ClientHeight);
    centreOnScreen();
}

void TfrmMain::FormShow()
{
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    FormShow();
}

void TfrmMain::centreOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    move(available.center() - rect().center());
}
