/*
 * Builds the fixed-size help dialog. The constructor puts the help text into one label and
 * enlarges the window when that text needs more room than the default size. It also hooks Esc
 * through WindowHelper. A mouse press closes the dialog: mousePressEvent handles presses on the
 * dialog itself, and the event filter handles presses on the label. showEvent centres the dialog
 * on its owner each time it is shown.
 */
#include "app/ufrmHelp.h"

#include "text/LanguageText.h"
#include "widgets/WindowHelper.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

TfrmHelp::TfrmHelp(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"frmHelp"_s);
    setWindowTitle(u"使用说明"_s);
    // This first fixed size gives the layout the default client area to measure against; the
    // second setFixedSize below may only enlarge it.
    setFixedSize(ClientWidth, ClientHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    // A label breaks lines at LF; the CR of each break is left out of what it shows.
    lblMsg = new QLabel(QString(HelpText()).remove(QLatin1Char('\r')), this);
    lblMsg->setObjectName(u"lblMsg"_s);
    lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblMsg->installEventFilter(this);
    layout->addWidget(lblMsg);
    // A text wider or taller than the window (a translation with longer lines) widens it.
    const QSize wanted = layout->totalSizeHint();
    setFixedSize(std::max(ClientWidth, wanted.width()), std::max(ClientHeight, wanted.height()));

    WindowHelper::CloseOnEscape(this);
}

QString TfrmHelp::HelpText()
{
    // Each line goes through Tr on its own, so a translation replaces the text line by line. The
    // bare QString() entries become the blank lines between sections.
    return QStringList{
        Tr(u"1、普通用户"_s),
        Tr(u"     只能添加收据，不能修改和删除"_s),
        QString(),
        Tr(u"2、管理员用户"_s),
        Tr(u"   （1）拥有管理用户帐号的权限"_s),
        Tr(u"   （2）可以进行还原数据库操作  "_s),
        Tr(u"   （3）可以添加、修改、删除收据 "_s),
        QString(),
        Tr(u"3、收据编辑的快捷键"_s),
        Tr(u"   F2 或 Ctrl+S：新增    Ctrl+P：新增并打印    Ctrl+N：清空"_s),
        Tr(u"   明细表格：Tab 到下一格，Ctrl+Delete 删除当前行，Esc 取消正在输入的内容"_s),
        Tr(u"   F3：从任何地方回到学生姓名    Ctrl+N 清空后、保存后光标也在学生姓名"_s),
        QString(),
        Tr(u"4、只用键盘开一张收据"_s),
        Tr(u"   学生姓名 → Enter：带出登记的学生资料，跳到第一行的课程编号（Tab 仍可逐项填写学生资料）"_s),
        Tr(u"   课程编号 → Enter：选中弹出列表的课程（完全相同的编号排在最前），光标到数量"_s),
        Tr(u"   数量（或单价）→ Enter：到下一行的课程编号    F2：保存"_s)}
        .join(u"\r\n"_s);
}

void TfrmHelp::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    WindowHelper::CentreOnOwner(this);
}

void TfrmHelp::mousePressEvent(QMouseEvent *event)
{
    QDialog::mousePressEvent(event);
    close();
}

bool TfrmHelp::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the press, so the label never handles it after the dialog has been
    // asked to close.
    if (watched == lblMsg && event->type() == QEvent::MouseButtonPress) {
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
