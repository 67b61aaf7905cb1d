#pragma once

#include <QMainWindow>

class QTabWidget;

// The main window: its centre holds the receipt editor and the receipt history.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget *parent = nullptr);

    static constexpr int ClientWidth = 1004;
    static constexpr int ClientHeight = 641;

    QTabWidget *pgc1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void centreOnScreen();
};
