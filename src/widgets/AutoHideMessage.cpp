/*
 * Shows a message through a setter callback and puts back the resting text after a countdown of
 * one-second timer ticks. Each factory parents the object to the label or window it writes to, and
 * a QPointer makes a write to a destroyed target do nothing.
 */
#include "widgets/AutoHideMessage.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

AutoHideMessage::AutoHideMessage(std::function<void(const QString &)> setText, QString restingText, int startCounter,
                                 QObject *parent)
    : QObject(parent)
    , m_setText(std::move(setText))
    , m_resting(std::move(restingText))
    , m_counter(startCounter)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &AutoHideMessage::tick);
    m_timer->start();
}

AutoHideMessage *AutoHideMessage::forLabel(QLabel *label, const QString &restingText, int startCounter)
{
    QPointer<QLabel> guarded(label);
    return new AutoHideMessage(
        [guarded](const QString &text) {
            if (guarded)
                guarded->setText(text);
        },
        restingText, startCounter, label);
}

AutoHideMessage *AutoHideMessage::forWindowTitle(QWidget *window, const QString &restingText, int startCounter)
{
    QPointer<QWidget> guarded(window);
    return new AutoHideMessage(
        [guarded](const QString &text) {
            if (guarded)
                guarded->setWindowTitle(text);
        },
        restingText, startCounter, window);
}

void AutoHideMessage::showMessage(const QString &text, bool restartCountdown)
{
    m_setText(text);
    // With restartCountdown false the running count goes on, so the message may be replaced sooner
    // than a full countdown.
    if (restartCountdown)
        m_counter = Countdown;
}

void AutoHideMessage::showResting()
{
    m_setText(m_resting);
}

void AutoHideMessage::tick()
{
    // A count of 0 at creation means "idle until a message restarts it".
    if (m_counter <= 0)
        return;
    // A counter of 3 restores the resting text on the third tick. The count then restarts at
    // Countdown, so the resting text is written again every Countdown ticks.
    if (--m_counter == 0) {
        m_setText(m_resting);
        m_counter = Countdown;
    }
}
