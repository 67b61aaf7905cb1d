#pragma once

#include <QString>

#include <functional>

// Every message box of the program goes through one replaceable sink: the widgets layer installs
// a sink that shows a real box, tests install one that records the box and answers it.
namespace MessageSink {

enum class Icon { None, Information, Question, Warning, Critical };
enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

struct Message
{
    Icon icon = Icon::None;
    QString caption;
    QString text;  // exact text; "\r" line breaks are shown as line breaks by the box
    Buttons buttons = Buttons::Ok;
    // The caption of the Yes button when it must say what it does (e.g. "仍然还原"); empty: "是".
    QString yesText;
};

using Handler = std::function<Answer(const Message &)>;

// Replaces the sink; an empty handler restores the default one, which writes the message to the
// debug output and answers Ok (or No for a question).
void setHandler(Handler handler);

Answer show(const Message &message);

// The product title, the caption of error reports.
QString applicationTitle();

// The standard error box for an error no handler caught: application title, critical icon,
// the error's text.
void showGeneralError(const QString &text);

}  // namespace MessageSink
