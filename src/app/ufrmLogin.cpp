/*
 * Builds and runs the login window: a frameless, always-on-top dialog covering the primary screen,
 * with a fixed-size panel of absolutely placed controls centred in it. Each showing fills the user
 * combo from the database and puts the last login name in it. The login action can be reached from
 * the button, from Enter (caught by an event filter on every child) or from a key reaching the
 * window itself. It asks Login::authenticate, then either accepts the dialog after SignIn or
 * clears the password. Esc and the close button reject the dialog. Resizing re-centres the panel
 * and repaints the background at the new size.
 */
#include "app/ufrmLogin.h"

#include "db/ADOHelper.h"
#include "session/Login.h"
#include "session/Session.h"
#include "settings/IniHelper.h"
#include "settings/Settings.h"
#include "text/LanguageHelper.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {

// The panel's card: white, rounded, a green band on top with the product title.
QPixmap panelPixmap(qreal dpr)
{
    // The pixmap is made at the device pixel ratio so the card stays sharp. For example, a ratio
    // of 2 gives 758 x 554 physical pixels that still lay out as 379 x 277.
    const QSize size(TfrmLogin::PanelWidth, TfrmLogin::PanelHeight);
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset keeps the one-pixel outline drawn later inside the pixmap instead of
    // half cut off at its edges.
    card.addRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 10, 10);
    p.fillPath(card, QColor(255, 255, 255));
    // Clipping to the card makes the band's top corners follow the rounding. Clipping is switched
    // off again before the outline so the border is drawn whole.
    p.setClipPath(card);
    QLinearGradient band(0, 0, size.width(), 0);
    band.setColorAt(0, QColor(0x1f, 0x8a, 0x70));
    band.setColorAt(1, QColor(0x3d, 0xb0, 0x7f));
    p.fillRect(QRectF(0, 0, size.width(), 64), band);
    p.setClipping(false);
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    p.drawPath(card);
    return pixmap;
}

}  // namespace

TfrmLogin::TfrmLogin(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"frmLogin"_s);
    setWindowTitle(u"登录"_s);
    // There is no title bar, so Esc and the ✕ button are the only ways out besides logging in.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    // Created before the panel, so as an earlier sibling it stays beneath it.
    imgBackground = new QLabel(this);
    imgBackground->setObjectName(u"imgBackground"_s);
    imgBackground->setScaledContents(true);

    spnlLoginUI = new QFrame(this);
    spnlLoginUI->setObjectName(u"spnlLoginUI"_s);
    spnlLoginUI->setFixedSize(PanelWidth, PanelHeight);

    // The first child of the panel, so every control created after it lies on top of the card
    // picture.
    imgLoginUI = new QLabel(spnlLoginUI);
    imgLoginUI->setObjectName(u"imgLoginUI"_s);
    imgLoginUI->setGeometry(0, 0, PanelWidth, PanelHeight);
    imgLoginUI->setPixmap(panelPixmap(devicePixelRatioF()));

    auto *title = new QLabel(u"青禾培训收据助手"_s, spnlLoginUI);
    title->setObjectName(u"lblTitle"_s);
    title->setGeometry(24, 14, 300, 36);
    title->setStyleSheet(u"color: white; font-size: 20px; font-weight: bold; background: transparent;"_s);

    imgExit = new QToolButton(spnlLoginUI);
    imgExit->setObjectName(u"imgExit"_s);
    imgExit->setText(u"✕"_s);
    imgExit->setToolTip(u"关闭"_s);
    imgExit->setAccessibleName(u"关闭"_s);
    imgExit->setCursor(Qt::PointingHandCursor);
    // Without focus, the button stays out of the tab order set below, which runs name, then
    // password, then login.
    imgExit->setFocusPolicy(Qt::NoFocus);
    imgExit->setGeometry(PanelWidth - 40, 16, 28, 28);
    imgExit->setStyleSheet(
        u"QToolButton { color: white; border: none; font-size: 16px; background: transparent; border-radius: 14px; }"
        "QToolButton:hover { background: rgba(255,255,255,60); }"_s);

    const QString labelStyle = u"color: #335; font-size: 14px; background: transparent;"_s;
    const QString fieldStyle = u"font-size: 14px; padding: 2px 6px;"_s;

    sLabel2 = new QLabel(u"用户名"_s, spnlLoginUI);
    sLabel2->setObjectName(u"sLabel2"_s);
    sLabel2->setGeometry(36, 88, 60, 32);
    sLabel2->setStyleSheet(labelStyle);

    cbUserName = new QComboBox(spnlLoginUI);
    cbUserName->setObjectName(u"cbUserName"_s);
    // Editable with NoInsert: a typed name is not added to the list, and currentText returns
    // exactly what was typed.
    cbUserName->setEditable(true);
    cbUserName->setInsertPolicy(QComboBox::NoInsert);
    cbUserName->setGeometry(100, 88, 240, 32);
    cbUserName->setStyleSheet(fieldStyle);
    sLabel2->setBuddy(cbUserName);

    sLabel3 = new QLabel(u"密码"_s, spnlLoginUI);
    sLabel3->setObjectName(u"sLabel3"_s);
    sLabel3->setGeometry(36, 134, 60, 32);
    sLabel3->setStyleSheet(labelStyle);

    edtPWD = new QLineEdit(spnlLoginUI);
    edtPWD->setObjectName(u"edtPWD"_s);
    edtPWD->setEchoMode(QLineEdit::Password);
    edtPWD->setToolTip(Tr(u"初始密码为空"_s));
    edtPWD->setPlaceholderText(Tr(u"初始密码为空"_s));
    edtPWD->setGeometry(100, 134, 240, 32);
    edtPWD->setStyleSheet(fieldStyle);
    sLabel3->setBuddy(edtPWD);

    imgLogin = new QPushButton(u"登  录"_s, spnlLoginUI);
    imgLogin->setObjectName(u"imgLogin"_s);
    imgLogin->setToolTip(u"登录"_s);
    imgLogin->setAccessibleName(u"登录"_s);
    imgLogin->setCursor(Qt::PointingHandCursor);
    // Not auto-default: Enter is handled by the event filter and keyPressEvent, which trigger
    // actLogin directly.
    imgLogin->setAutoDefault(false);
    imgLogin->setGeometry(100, 184, 240, 36);
    imgLogin->setStyleSheet(
        u"QPushButton { color: white; font-size: 15px; border: none; border-radius: 4px; background: #1f8a70; }"
        "QPushButton:hover { background: #27a283; } QPushButton:pressed { background: #17684f; }"_s);

    sLabel1 = new QLabel(u"最高管理员: admin   默认无密码"_s, spnlLoginUI);
    sLabel1->setObjectName(u"sLabel1"_s);
    sLabel1->setGeometry(24, 236, PanelWidth - 48, 24);
    sLabel1->setAlignment(Qt::AlignCenter);
    sLabel1->setStyleSheet(u"color: #889; font-size: 12px; background: transparent;"_s);

    actLogin = new QAction(u"登录"_s, this);
    actLogin->setObjectName(u"actLogin"_s);
    connect(actLogin, &QAction::triggered, this, &TfrmLogin::actLoginExecute);
    // The button goes through the action, so clicks, Enter and keyPressEvent all end in
    // actLoginExecute.
    connect(imgLogin, &QPushButton::clicked, actLogin, &QAction::trigger);
    connect(imgExit, &QToolButton::clicked, this, &TfrmLogin::imgExitClick);

    setTabOrder(cbUserName, edtPWD);
    setTabOrder(edtPWD, imgLogin);

    // Keyboard preview: the window sees Enter and Esc before any of its controls.
    const auto children = findChildren<QWidget *>();
    // findChildren is recursive, so the panel's controls get the filter too. Only widgets that
    // exist at this point are watched.
    for (QWidget *w : children)
        w->installEventFilter(this);

    // Cover the screen.
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024 x 768 area is used instead.
    setGeometry(screen ? screen->geometry() : QRect(0, 0, 1024, 768));
    // In the language of the settings file when the program start has read it (no language yet:
    // the built-in texts).
    LanguageHelper::TranslateForm(this);
    // A translated caption longer than its place grows to the left, into the panel's margin.
    for (QLabel *label : {sLabel2, sLabel3}) {
        // With x 36 and width 60, a caption wanting 80 gives extra = min(20, 36) = 20, so the
        // label becomes x 16, width 80. A caption wanting 120 gives min(60, 36) = 36: x 0, width
        // 96, never past the panel's left edge.
        const int extra = std::min(label->sizeHint().width() - label->width(), label->x());
        if (extra > 0)
            label->setGeometry(label->geometry().adjusted(-extra, 0, 0, 0));
    }
}

void TfrmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs on every showing, so the user list and the remembered name are read again each time the
    // window appears.
    FormShow();
}

void TfrmLogin::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Both steps depend on the new window size: the background label is stretched to it and the
    // panel is centred in it.
    placePanel();
    paintBackground();
}

void TfrmLogin::placePanel()
{
    imgBackground->setGeometry(rect());
    // On a 1920 x 1080 screen this places the panel at (770, 401), with integer division dropping
    // the half pixels.
    spnlLoginUI->move((width() - PanelWidth) / 2, (height() - PanelHeight) / 2);
}

// A calm green wash with two soft light discs; drawn to the window's size.
void TfrmLogin::paintBackground()
{
    const QSize size = this->size();
    // Before the window has a size there is nothing to paint, and a pixmap of empty size would be
    // null.
    if (size.isEmpty())
        return;
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wash(0, 0, size.width(), size.height());
    wash.setColorAt(0, QColor(0x0f, 0x4c, 0x45));
    wash.setColorAt(0.55, QColor(0x1f, 0x8a, 0x70));
    wash.setColorAt(1, QColor(0x9b, 0xd7, 0xa8));
    p.fillRect(pixmap.rect(), wash);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 18));
    // Both disc radii come from the height, so the discs stay round and scale with the screen's
    // shorter side on wide screens.
    p.drawEllipse(QPointF(size.width() * 0.15, size.height() * 0.85), size.height() * 0.45, size.height() * 0.45);
    p.setBrush(QColor(255, 255, 255, 12));
    p.drawEllipse(QPointF(size.width() * 0.9, size.height() * 0.1), size.height() * 0.35, size.height() * 0.35);
    p.end();
    imgBackground->setPixmap(pixmap);
}

void TfrmLogin::FormShow()
{
    BindUserCombo();
    // The name is usually already filled from the last login, so typing starts in the password
    // field.
    edtPWD->setFocus();
}

void TfrmLogin::BindUserCombo()
{
    // A failed connection only shows the report. The combo is still cleared and filled with
    // whatever activeUserNames returns.
    if (!ADOHelper::TryConnect(3, ADOHelper::access())) {
        ADOHelper::ShowErrorReport(u"GetQuery"_s, u"ConnectionError"_s, ADOHelper::connectionError());
    }
    cbUserName->clear();
    cbUserName->addItems(Login::activeUserNames());
    // Set after addItems so the remembered name shows even when it is not among the active users.
    cbUserName->setEditText(Settings::LastLogin.read());
}

void TfrmLogin::actLoginExecute()
{
    // The edit text is used, not a list item, so any typed name can be tried.
    const QString typedName = cbUserName->currentText();
    const Login::Result result = Login::authenticate(typedName, edtPWD->text());
    // A database error shows its report and then falls into the branch below as well. The password
    // is cleared, but the failure tip is shown only for Rejected.
    if (result.outcome == Login::Outcome::DatabaseError) {
        ADOHelper::ShowErrorReport(u"GetQuery"_s, result.errorType, result.error);
    }
    if (result.outcome != Login::Outcome::Accepted) {
        if (result.outcome == Login::Outcome::Rejected)
            MyHelper::ShowTipMsg(Tr(u"登录失败，可能存在以下原因：\r\r1、用户名或密码错误；\r2、帐号失效。"_s));
        edtPWD->clear();
        edtPWD->setFocus();
        return;
    }
    // The session is set before the dialog closes. The remembered name is written only after a
    // successful login, exactly as typed.
    SignIn(result.account);
    accept();
    Settings::LastLogin.write(typedName);
}

void TfrmLogin::imgExitClick()
{
    reject();
}

void TfrmLogin::keyPressEvent(QKeyEvent *event)
{
    // Keys that reach the window itself (no control has the focus).
    if (event->key() == Qt::Key_Escape)
        imgExitClick();
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        actLogin->trigger();
    else
        QDialog::keyPressEvent(event);
}

bool TfrmLogin::eventFilter(QObject *watched, QEvent *event)
{
    // Sees the key presses of every filtered child before the child does. Enter and Esc are
    // consumed by returning true, so no control handles them as well; other keys pass on
    // unchanged.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // a popup list of the combo box takes Enter for its own choice first
            if (cbUserName->view() && cbUserName->view()->isVisible())
                return QDialog::eventFilter(watched, event);
            actLogin->trigger();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            imgExitClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
