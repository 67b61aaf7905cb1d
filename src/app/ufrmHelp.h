#pragma once

#include <QDialog>

class QLabel;

// The usage help: who may do what. Esc or a click anywhere closes it.
class TfrmHelp : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmHelp(QWidget *parent = nullptr);

    static constexpr int ClientWidth = 352;
    static constexpr int ClientHeight = 213;

    QLabel *lblMsg;

    // The seven lines of the help text, joined by CR LF.
    static QString HelpText();

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
