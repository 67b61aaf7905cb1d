#pragma once

#include <QString>
#include <QStringList>

// The three standard message boxes (through the message sink, so tests read them).
namespace MyHelper {

void ShowDoneMsg(const QString &text);     // caption "完成", information, OK
void ShowTipMsg(const QString &text);      // caption "提示", information, OK
bool ShowConfirmMsg(const QString &text);  // caption "确认", question, Yes/No; true for Yes

}  // namespace MyHelper
