#include "text/MessageBoxSink.h"

#include "text/LanguageText.h"
#include "text/MessageSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace MessageBoxSink {
namespace {

QMessageBox::Icon boxIcon(MessageSink::Icon icon)
{
    switch (icon) {
    case MessageSink::Icon::Information: return QMessageBox::Information;
    case MessageSink::Icon::Question: return QMessageBox::Question;
    case MessageSink::Icon::Warning: return QMessageBox::Warning;
    case MessageSink::Icon::Critical: return QMessageBox::Critical;
    case MessageSink::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

MessageSink::Answer showBox(const MessageSink::Message &m)
{
    using LanguageHelper::Tr;
    // The texts use "\r" (and "\r\n") as line breaks; a label breaks lines at "\n". A text the
    // caller did not translate (one of a fixed wording) is translated here, line by line.
    QString text = Tr(m.text);
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QMessageBox box(boxIcon(m.icon), Tr(m.caption), text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    if (m.buttons == MessageSink::Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(m.yesText.isEmpty() ? Tr(u"是"_s) : Tr(m.yesText));
        box.button(QMessageBox::No)->setText(Tr(u"否"_s));
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(Tr(u"确定"_s));
    }
    const int result = box.exec();
    if (m.buttons == MessageSink::Buttons::YesNo)
        return result == QMessageBox::Yes ? MessageSink::Answer::Yes : MessageSink::Answer::No;
    return MessageSink::Answer::Ok;
}

}  // namespace

void install()
{
    MessageSink::setHandler(showBox);
}

}  // namespace MessageBoxSink
