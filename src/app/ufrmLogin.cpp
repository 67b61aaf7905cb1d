#include "app/ufrmLogin.h"

#include "helpers/Settings.h"
#include "helpers/ADOHelper.h"
#include "helpers/IniHelper.h"
#include "helpers/MyHelper.h"
#include "session/Login.h"
#include "session/Session.h"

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

namespace {

// The panel's card: white, rounded, a green band on top with the product title.
QPixmap panelPixmap(qreal dpr)
{
    const QSize size(TfrmLogin::PanelWidth, TfrmLogin::PanelHeight);
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 10, 10);
    p.fillPath(card, QColor(255, 255, 255));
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

} // namespace

TfrmLogin::TfrmLogin(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("登录"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    imgBackground = new QLabel(this);
    imgBackground->setObjectName(QStringLiteral("imgBackground"));
    imgBackground->setScaledContents(true);

    spnlLoginUI = new QFrame(this);
    spnlLoginUI->setObjectName(QStringLiteral("spnlLoginUI"));
    spnlLoginUI->setFixedSize(PanelWidth, PanelHeight);

    imgLoginUI = new QLabel(spnlLoginUI);
    imgLoginUI->setObjectName(QStringLiteral("imgLoginUI"));
    imgLoginUI->setGeometry(0, 0, PanelWidth, PanelHeight);
    imgLoginUI->setPixmap(panelPixmap(devicePixelRatioF()));

    auto *title = new QLabel(QStringLiteral("青禾培训收据助手"), spnlLoginUI);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setGeometry(24, 14, 300, 36);
    title->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: bold; background: transparent;"));

    imgExit = new QToolButton(spnlLoginUI);
    imgExit->setObjectName(QStringLiteral("imgExit"));
    imgExit->setText(QStringLiteral("✕"));
    imgExit->setToolTip(QStringLiteral("关闭"));
    imgExit->setAccessibleName(QStringLiteral("关闭"));
    imgExit->setCursor(Qt::PointingHandCursor);
    imgExit->setFocusPolicy(Qt::NoFocus);
    imgExit->setGeometry(PanelWidth - 40, 16, 28, 28);
    imgExit->setStyleSheet(QStringLiteral(
        "QToolButton { color: white; border: none; font-size: 16px; background: transparent; border-radius: 14px; }"
        "QToolButton:hover { background: rgba(255,255,255,60); }"));

    const QString labelStyle = QStringLiteral("color: #335; font-size: 14px; background: transparent;");
    const QString fieldStyle = QStringLiteral("font-size: 14px; padding: 2px 6px;");

    sLabel2 = new QLabel(QStringLiteral("用户名"), spnlLoginUI);
    sLabel2->setObjectName(QStringLiteral("sLabel2"));
    sLabel2->setGeometry(36, 88, 60, 32);
    sLabel2->setStyleSheet(labelStyle);

    cbUserName = new QComboBox(spnlLoginUI);
    cbUserName->setObjectName(QStringLiteral("cbUserName"));
    cbUserName->setEditable(true);
    cbUserName->setInsertPolicy(QComboBox::NoInsert);
    cbUserName->setGeometry(100, 88, 240, 32);
    cbUserName->setStyleSheet(fieldStyle);
    sLabel2->setBuddy(cbUserName);

    sLabel3 = new QLabel(QStringLiteral("密码"), spnlLoginUI);
    sLabel3->setObjectName(QStringLiteral("sLabel3"));
    sLabel3->setGeometry(36, 134, 60, 32);
    sLabel3->setStyleSheet(labelStyle);

    edtPWD = new QLineEdit(spnlLoginUI);
    edtPWD->setObjectName(QStringLiteral("edtPWD"));
    edtPWD->setEchoMode(QLineEdit::Password);
    edtPWD->setToolTip(QStringLiteral("初始密码为空"));
    edtPWD->setPlaceholderText(QStringLiteral("初始密码为空"));
    edtPWD->setGeometry(100, 134, 240, 32);
    edtPWD->setStyleSheet(fieldStyle);
    sLabel3->setBuddy(edtPWD);

    imgLogin = new QPushButton(QStringLiteral("登  录"), spnlLoginUI);
    imgLogin->setObjectName(QStringLiteral("imgLogin"));
    imgLogin->setToolTip(QStringLiteral("登录"));
    imgLogin->setAccessibleName(QStringLiteral("登录"));
    imgLogin->setCursor(Qt::PointingHandCursor);
    imgLogin->setAutoDefault(false);
    imgLogin->setGeometry(100, 184, 240, 36);
    imgLogin->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; font-size: 15px; border: none; border-radius: 4px; background: #1f8a70; }"
        "QPushButton:hover { background: #27a283; } QPushButton:pressed { background: #17684f; }"));

    sLabel1 = new QLabel(QStringLiteral("最高管理员: admin   默认无密码"), spnlLoginUI);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    sLabel1->setGeometry(24, 236, PanelWidth - 48, 24);
    sLabel1->setAlignment(Qt::AlignCenter);
    sLabel1->setStyleSheet(QStringLiteral("color: #889; font-size: 12px; background: transparent;"));

    actLogin = new QAction(QStringLiteral("登录"), this);
    actLogin->setObjectName(QStringLiteral("actLogin"));
    connect(actLogin, &QAction::triggered, this, &TfrmLogin::actLoginExecute);
    connect(imgLogin, &QPushButton::clicked, actLogin, &QAction::trigger);
    connect(imgExit, &QToolButton::clicked, this, &TfrmLogin::imgExitClick);

    setTabOrder(cbUserName, edtPWD);
    setTabOrder(edtPWD, imgLogin);

    // Keyboard preview: the window sees Enter and Esc before any of its controls.
    const auto children = findChildren<QWidget *>();
    for (QWidget *w : children)
        w->installEventFilter(this);

    // Cover the screen.
    const QScreen *screen = QGuiApplication::primaryScreen();
    setGeometry(screen ? screen->geometry() : QRect(0, 0, 1024, 768));
}

void TfrmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmLogin::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placePanel();
    paintBackground();
}

void TfrmLogin::placePanel()
{
    imgBackground->setGeometry(rect());
    spnlLoginUI->move((width() - PanelWidth) / 2, (height() - PanelHeight) / 2);
}

// A calm green wash with two soft light discs; drawn to the window's size.
void TfrmLogin::paintBackground()
{
    const QSize size = this->size();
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
    p.drawEllipse(QPointF(size.width() * 0.15, size.height() * 0.85), size.height() * 0.45, size.height() * 0.45);
    p.setBrush(QColor(255, 255, 255, 12));
    p.drawEllipse(QPointF(size.width() * 0.9, size.height() * 0.1), size.height() * 0.35, size.height() * 0.35);
    p.end();
    imgBackground->setPixmap(pixmap);
}

void TfrmLogin::FormShow()
{
    BindUserCombo();
    edtPWD->setFocus();
}

void TfrmLogin::BindUserCombo()
{
    if (!ADOHelper::TryConnect(3, ADOHelper::access())) {
        ADOHelper::ShowErrorReport(QStringLiteral("GetQuery"), QStringLiteral("ConnectionError"),
                                   ADOHelper::connectionError());
    }
    cbUserName->clear();
    cbUserName->addItems(Login::activeUserNames());
    cbUserName->setEditText(Settings::LastLogin.read());
}

void TfrmLogin::actLoginExecute()
{
    const QString typedName = cbUserName->currentText();
    const Login::Result result = Login::authenticate(typedName, edtPWD->text());
    if (result.outcome == Login::Outcome::DatabaseError) {
        ADOHelper::ShowErrorReport(QStringLiteral("GetQuery"), result.errorType, result.error);
    }
    if (result.outcome != Login::Outcome::Accepted) {
        if (result.outcome == Login::Outcome::Rejected)
            MyHelper::ShowTipMsg(QStringLiteral("登录失败，可能存在以下原因：\r\r1、用户名或密码错误；\r2、帐号失效。"));
        edtPWD->clear();
        edtPWD->setFocus();
        return;
    }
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
