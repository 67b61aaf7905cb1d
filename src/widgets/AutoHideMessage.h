#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLabel;
class QTimer;
class QWidget;

// A message line that falls back to its resting text by itself: a one-second timer counts down
// from 5, and at 0 the text returns to the resting text and the count starts again from 5.
// A message shown with restart = true stays for 4 to 5 seconds; one shown without restarting
// stays until the running countdown next reaches 0.
class AutoHideMessage : public QObject
{
    Q_OBJECT

public:
    static constexpr int Countdown = 5;

    // setText shows a text wherever the window keeps its message (a label, the window caption).
    // startCounter is the count at creation; 0 means nothing falls back until the first
    // restarting message.
    AutoHideMessage(std::function<void(const QString &)> setText, QString restingText, int startCounter,
                    QObject *parent);

    static AutoHideMessage *forLabel(QLabel *label, const QString &restingText, int startCounter = Countdown);
    static AutoHideMessage *forWindowTitle(QWidget *window, const QString &restingText, int startCounter = Countdown);

    void showMessage(const QString &text, bool restartCountdown = true);
    // Shows the resting text now; the countdown goes on.
    void showResting();

    QString restingText() const { return m_resting; }
    void setRestingText(const QString &text) { m_resting = text; }
    int counter() const { return m_counter; }
    QTimer *timer() const { return m_timer; }

    // One tick of the countdown (what the timer does every second).
    void tick();

private:
    std::function<void(const QString &)> m_setText;
    QString m_resting;
    int m_counter;
    QTimer *m_timer;
};
