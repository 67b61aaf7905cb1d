#pragma once

#include <QApplication>

// The application object: an exception that escapes an event handler is shown in the standard
// error box and the program goes on.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

namespace Program {

// Names, style and fonts of the application; installs the message-box sink.
void setUp(QApplication &app);

// The start sequence: make the Data folder on first start, run the login, and only after a
// good login create the main window and run the message loop until it closes.
int run(QApplication &app);

} // namespace Program
