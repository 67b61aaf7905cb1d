/*
 * Builds the main window and ties the program's parts to it. Menu actions open windows registered
 * in m_windows; the receipt editor and history pages sit in a tab widget with a ReceiptController
 * between them; and a status bar watches a database server. FormCreate builds menus, pages and
 * signal links, restores skin, size and maximized state, translates, and then creates the child
 * windows hidden. The first showing runs FormShow, which fills the pages for the signed-in user
 * and applies their rights. Later activations and tab changes reload what other desks have stored.
 * Closing backs up a local database first.
 */
#include "app/ufrmMain.h"

#include "admin/DatabaseBackup.h"
#include "admin/UfrmTranslate.h"
#include "admin/ufrmDatabaseBackup.h"
#include "admin/ufrmDatabaseRestore.h"
#include "admin/ufrmUser.h"
#include "app/Calculator.h"
#include "app/ReceiptController.h"
#include "app/Skins.h"
#include "app/ufrmAbout.h"
#include "app/ufrmHelp.h"
#include "audit/ufrmAuditLog.h"
#include "dayclose/ufrmDayClose.h"
#include "db/ADOHelper.h"
#include "db/ServerWatch.h"
#include "masterdata/ufrmLookup.h"
#include "masterdata/ufrmProduct.h"
#include "masterdata/ufrmStudent.h"
#include "printing/ReceiptPrinter.h"
#include "printing/ufrmPrintSetting.h"
#include "printing/ufrmTemplate.h"
#include "receipts/ReceiptEditPage.h"
#include "receipts/ReceiptHistoryPage.h"
#include "receipts/ufrmReceiptNO.h"
#include "session/Rights.h"
#include "session/Session.h"
#include "settings/Settings.h"
#include "signing/ufrmSigningKey.h"
#include "signing/ufrmVerifyReceipt.h"
#include "statistics/ufrmStatReceipt.h"
#include "statistics/ufrmStatSale.h"
#include "text/LanguageHelper.h"
#include "text/LanguageText.h"
#include "widgets/SearchFileHelper.h"
#include "widgets/ufrmBaseForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QTime>
#include <QToolButton>
#include <QUrl>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {}  // namespace

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(u"frmMain"_s);
    setWindowTitle(u"青禾培训收据助手"_s);
    FormCreate();
}

namespace {

// One row of a menu table. The tag goes into the action's data, where the click handlers switch on
// it. A negative tag makes a separator, and the row's other fields are then not read.
struct MenuItem
{
    const char *objectName;
    int tag;
    const char16_t *caption;
    const QMetaObject *window;  // the class of the window it opens; null for other actions
};

}  // namespace

void TfrmMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(u"mm1"_s);
    // Each item gets its caption from the UTF-16 literal and its tag as data. When a window class
    // is given, it is bound in m_windows so showFor can open that window.
    auto addItems = [this](QMenu *menu, std::initializer_list<MenuItem> items) {
        for (const MenuItem &item : items) {
            if (item.tag < 0) {
                menu->addSeparator();
                continue;
            }
            QAction *action = menu->addAction(QString::fromUtf16(item.caption));
            action->setObjectName(QString::fromLatin1(item.objectName));
            action->setData(item.tag);
            if (item.window)
                m_windows.bind(action, *item.window);
        }
    };
    // The tag is stored on the menu's own action, not on its items.
    auto topMenu = [bar](const char *name, const QString &caption, int tag) {
        QMenu *menu = bar->addMenu(caption);
        menu->setObjectName(QString::fromLatin1(name));
        menu->menuAction()->setData(tag);
        return menu;
    };

    mniSystem = topMenu("mniSystem", u"系统功能"_s, 0);
    // The tags are not in list order (7 and 8 come before 5 and 6). The click handler switches on
    // the tag, so the position in the menu does not matter.
    addItems(mniSystem, {{"mniUserMgr", 1, u"用户管理", &TfrmUser::staticMetaObject},
                         {"mniBackupDatabase", 2, u"备份数据", &TfrmDatabaseBackup::staticMetaObject},
                         {"mniRestoreDatabase", 3, u"还原数据", &TfrmDatabaseRestore::staticMetaObject},
                         {"mniOpenBackupFolder", 4, u"备份目录", nullptr},
                         {"mniExportSigningKey", 7, u"导出签名密钥", nullptr},
                         {"mniImportSigningKey", 8, u"导入签名密钥", nullptr},
                         {"mniTranslate", 5, u"自定义文字", &TfrmTranslate::staticMetaObject},
                         {"mniAuditLog", 6, u"操作日志", &TfrmAuditLog::staticMetaObject}});
    connect(mniSystem, &QMenu::triggered, this, &TfrmMain::mniSystemClick);

    mniBaseData = topMenu("mniBaseData", u"基础资料"_s, 0);
    // The {nullptr, -1, ...} rows become separators through the negative tag.
    addItems(mniBaseData, {{"mniReceiptNO", 2, u"收据编号", &TfrmReceiptNO::staticMetaObject},
                           {nullptr, -1, nullptr, nullptr},
                           {"mniStudent", 3, u"学生信息", &TfrmStudent::staticMetaObject},
                           {"mniSchool", 4, u"学校信息", &TfrmSchool::staticMetaObject},
                           {"mniGrade", 5, u"班级信息", &TfrmGrade::staticMetaObject},
                           {"mniProduct", 6, u"课程信息", &TfrmProduct::staticMetaObject},
                           {nullptr, -1, nullptr, nullptr},
                           {"mniMajor", 7, u"上课内容", &TfrmMajor::staticMetaObject},
                           {"mniTeacher", 8, u"上课老师", &TfrmTeacher::staticMetaObject},
                           {"mniN8", 9, u"上课时间", &TfrmClasstime::staticMetaObject},
                           {"mniN9", 10, u"上课地点", &TfrmClassroom::staticMetaObject},
                           {"mniProductUnit", 11, u"课程单位", &TfrmProductUnit::staticMetaObject},
                           {nullptr, -1, nullptr, nullptr},
                           {"mniPayType", 12, u"付款方式", &TfrmPayType::staticMetaObject},
                           {"mniAccountant", 13, u"会计老师", &TfrmAccountant::staticMetaObject},
                           {"mniRecheck", 14, u"复核老师", &TfrmReCheck::staticMetaObject},
                           {"mniCashieer", 15, u"出纳老师", &TfrmCashier::staticMetaObject},
                           {"mniRemark", 16, u"备注", &TfrmRemark::staticMetaObject}});
    connect(mniBaseData, &QMenu::triggered, this, &TfrmMain::mniBaseDataClick);

    // These three are actions placed directly on the menu bar, not menus, so each is connected to
    // showFor on its own.
    mniTemplate = bar->addAction(u"设计打印模板"_s);
    mniTemplate->setObjectName(u"mniTemplate"_s);
    m_windows.bind(mniTemplate, TfrmTemplate::staticMetaObject);
    connect(mniTemplate, &QAction::triggered, this, [this] { m_windows.showFor(mniTemplate); });
    mniPrintSetting = bar->addAction(u"打印设置"_s);
    mniPrintSetting->setObjectName(u"mniPrintSetting"_s);
    m_windows.bind(mniPrintSetting, TfrmPrintSetting::staticMetaObject);
    connect(mniPrintSetting, &QAction::triggered, this, [this] { m_windows.showFor(mniPrintSetting); });
    QAction *mniVerifyReceipt = bar->addAction(u"验证收据"_s);
    mniVerifyReceipt->setObjectName(u"mniVerifyReceipt"_s);
    m_windows.bind(mniVerifyReceipt, TfrmVerifyReceipt::staticMetaObject);
    // The local pointer is captured because this action is not kept in a member.
    connect(mniVerifyReceipt, &QAction::triggered, this,
            [this, mniVerifyReceipt] { m_windows.showFor(mniVerifyReceipt); });

    mniStat = topMenu("mniStat", u"销售统计"_s, 0);
    addItems(mniStat, {{"mniStatDelivery", 1, u"收据统计", &TfrmStatReceipt::staticMetaObject},
                       {"mniStatSale", 2, u"销量统计", &TfrmStatSale::staticMetaObject},
                       {"mniDayClose", 3, u"日结", &TfrmDayClose::staticMetaObject}});
    connect(mniStat, &QMenu::triggered, this, &TfrmMain::mniStatClick);

    mniSkin = topMenu("mniSkin", u"界面样式"_s, 99999);
    mniActiveSkin = mniSkin->addAction(u"美化界面"_s);
    mniActiveSkin->setObjectName(u"mniActiveSkin"_s);
    // Data 1 marks the on/off toggle and 0 marks a skin choice; mniSkinClick tells the two apart
    // by these values.
    mniActiveSkin->setData(1);
    mniActiveSkin->setCheckable(true);
    QAction *separator = mniSkin->addSeparator();
    separator->setObjectName(u"mniN6"_s);
    separator->setData(88888);
    for (const QString &name : Skins::names()) {
        QAction *skin = mniSkin->addAction(name);
        // The object name drops spaces; for example, a skin named "Dark Blue" gets the object name
        // "mniSkinDarkBlue".
        skin->setObjectName(u"mniSkin"_s + QString(name).remove(QLatin1Char(' ')));
        skin->setData(0);
        // the caption may be customised; the skin is chosen by its own name
        skin->setProperty("skinName", name);
        skin->setCheckable(true);
    }
    connect(mniSkin, &QMenu::triggered, this, &TfrmMain::mniSkinClick);

    // in both languages, so whoever cannot read the current one still finds the switch
    mniLanguage = topMenu("mniLanguage", u"切换语言 Language"_s, 0);

    mniHelper = topMenu("mniHelper", u"帮助"_s, 0);
    addItems(mniHelper, {{"mniHelp", 1, u"帮助", &TfrmHelp::staticMetaObject},
                         {"mniAbout", 2, u"关于", &TfrmAbout::staticMetaObject}});
    connect(mniHelper, &QMenu::triggered, this, &TfrmMain::mniHelperClick);
}

QWidget *TfrmMain::windowNamed(const QString &className) const
{
    return m_windows.named(className);
}

void TfrmMain::mniSystemClick(QAction *item)
{
    switch (item->data().toInt()) {
    case 4: OpenBackupFolder(&QDesktopServices::openUrl); break;  // 备份目录 opens a folder, not a window
    case 7: SigningKeyWindows::ExportKey(this); break;
    case 8: SigningKeyWindows::ImportKey(this); break;
    // Every other tag in this menu has a window bound to it, and showFor opens that window.
    default: m_windows.showFor(item); break;
    }
}

void TfrmMain::mniBaseDataClick(QAction *item)
{
    m_windows.showFor(item);
}

void TfrmMain::mniStatClick(QAction *item)
{
    m_windows.showFor(item);
}

void TfrmMain::mniHelperClick(QAction *item)
{
    m_windows.showFor(item);
}

void TfrmMain::LoadSkin()
{
    // Both settings are read and applied once. Then only the item whose skinName equals the stored
    // name is checked; when no name matches, no skin item is checked.
    const bool on = Settings::ActiveSkin.read();
    mniActiveSkin->setChecked(on);
    const QString name = Settings::Skin.read();
    Skins::apply(name, on);
    for (QAction *item : mniSkin->actions())
        if (item != mniActiveSkin && !item->isSeparator())
            item->setChecked(item->property("skinName").toString() == name);
}

void TfrmMain::mniSkinClick(QAction *item)
{
    // Only data 1 and 0 act; any other value is ignored.
    switch (item->data().toInt()) {
    case 1: {
        // the item has toggled its own check mark
        const bool on = item->isChecked();
        Skins::apply(Settings::Skin.read(), on);
        Settings::ActiveSkin.write(on);
        break;
    }
    case 0:
        // The skin items are unchecked by hand so that only one stays checked. Clicking an already
        // checked item has just unchecked it, which is why it is checked again at the end.
        for (QAction *other : mniSkin->actions())
            if (other != mniActiveSkin && !other->isSeparator())
                other->setChecked(false);
        // The skin is stored by its skinName, not by the caption, which may be translated or
        // customised.
        Settings::Skin.write(item->property("skinName").toString());
        Skins::apply(item->property("skinName").toString(), mniActiveSkin->isChecked());
        item->setChecked(true);
        break;
    default: break;
    }
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // One backup copy of the database on the way out, as the backup window's button makes it;
    // its result is not shown (the program is ending).
    serverWatch->stop();
    // m_closing is true only while BackupWithProgress runs, so a close request arriving meanwhile
    // is ignored.
    if (m_closing) {
        event->ignore();  // the backup on the way out is running already
        return;
    }
    // The backup of a large database takes seconds: made on a thread of its own while the window
    // shows that it waits for it. On a server nothing is copied (its dumps are the administrators').
    if (!ADOHelper::isServer()) {
        m_closing = true;
        BackupWithProgress(this, Tr(u"正在备份数据，完成后程序自动退出，请稍候…"_s), QDateTime::currentDateTime());
        m_closing = false;
    }
    // Reached after the backup returns, or at once on a server; the base class then lets the
    // window close.
    QMainWindow::closeEvent(event);
}

void TfrmMain::writeWindowState()
{
    // A minimized window is not recorded, so the stored value stays what it was before minimizing:
    // 1 for maximized, 0 otherwise.
    if (isMinimized())
        return;
    Settings::WindowState.write(isMaximized() ? 1 : 0);
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The guard stops the resize and maximizing done in FormCreate from writing the setting before
    // the window has been shown.
    if (m_shownOnce)
        writeWindowState();
}

void TfrmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // back at the desk: what other desks stored meanwhile shows
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_shownOnce)
        ShowOtherDesksWork();
    if (event->type() == QEvent::WindowStateChange && m_shownOnce)
        writeWindowState();
}

void TfrmMain::FormCreate()
{
    // The language name is read before any menu is built or any form is translated.
    CurrentLanguageName = Settings::CurrentLanguage.read();
    buildMenus();
    LanguageHelper::BuildLanguageMenu(mniLanguage, this);
    pgc1 = new QTabWidget(this);
    pgc1->setObjectName(u"pgc1"_s);
    tsEdit = new ReceiptEditPage(pgc1);
    tsList = new ReceiptHistoryPage(pgc1);
    pgc1->addTab(tsEdit, u"【收据编辑】"_s);
    // The count starts at 0 until the history page reports its count through countChanged.
    pgc1->addTab(tsList, u"【收据记录：0】"_s);
    setCentralWidget(pgc1);

    // The title-bar items: the calculator and the signed-in user, in the corner of the page tabs,
    // where they leave the whole menu bar to the menus (in English the menus alone take most of it).
    auto *corner = new QWidget(pgc1);
    auto *cornerRow = new QHBoxLayout(corner);
    cornerRow->setContentsMargins(0, 0, 6, 0);
    tlbrCalculator = new QToolButton(corner);
    tlbrCalculator->setObjectName(u"tlbrCalculator"_s);
    tlbrCalculator->setText(Tr(u"计算器"_s));
    tlbrCalculator->setToolTip(Tr(u"打开系统计算器"_s));
    tlbrCalculator->setAutoRaise(true);
    tlbrCurrentUser = new QLabel(Tr(u"当前用户："_s), corner);
    tlbrCurrentUser->setObjectName(u"tlbrCurrentUser"_s);
    cornerRow->addWidget(tlbrCalculator);
    cornerRow->addSpacing(8);
    cornerRow->addWidget(tlbrCurrentUser);
    pgc1->setCornerWidget(corner, Qt::TopRightCorner);
    connect(tlbrCalculator, &QToolButton::clicked, this, [this] { Calculator::start(this); });

    // the server's state, on a server only (FormShow shows the bar)
    lblServerState = new QLabel(this);
    lblServerState->setObjectName(u"lblServerState"_s);
    lblServerState->setAccessibleName(Tr(u"数据库服务器状态"_s));
    statusBar()->setObjectName(u"stbMain"_s);
    statusBar()->addWidget(lblServerState, 1);
    statusBar()->setSizeGripEnabled(false);
    statusBar()->hide();
    // The watch is created here but started only in FormShow, and only on a server.
    serverWatch = new ServerWatch(this);
    connect(serverWatch, &ServerWatch::reachabilityChanged, this, &TfrmMain::showServerState);

    receipts = new ReceiptController(tsEdit, tsList, this);
    connect(receipts, &ReceiptController::receiptOpened, this, [this] { pgc1->setCurrentWidget(tsEdit); });
    connect(receipts, &ReceiptController::previewRequested, this,
            [this](const QString &receiptNO, const QString &templateName) {
                // previewReceipt is assigned near the end of FormCreate; while it is empty, a
                // request does nothing.
                if (previewReceipt)
                    previewReceipt(receiptNO, templateName);
            });
    connect(tsEdit, &ReceiptEditPage::numberSettingsRequested, this, [this] {
        // frmReceiptNO() creates the window on first use, so this works even before CreateWindows
        // has run.
        TfrmReceiptNO *window = frmReceiptNO();
        window->show();
        window->raise();
        window->activateWindow();
    });
    connect(tsList, &ReceiptHistoryPage::countChanged, this, &TfrmMain::updateHistoryCaption);
    // each page shows the database as it is when it is opened (other desks save meanwhile)
    connect(pgc1, &QTabWidget::currentChanged, this, [this](int) {
        // addTab emits currentChanged while the window is being built. FormShow loads both pages
        // itself at the first showing, so nothing is loaded before then.
        if (!m_shownOnce)
            return;
        if (pgc1->currentWidget() == tsList)
            tsList->LoadHistory();
        else
            tsEdit->RefreshProposedNO();
    });
    // F3 from anywhere in the window: back to 学生姓名 on the editor page, the form kept
    auto *toStudentName = new QShortcut(QKeySequence(Qt::Key_F3), this);
    toStudentName->setObjectName(u"scStudentName"_s);
    connect(toStudentName, &QShortcut::activated, this, [this] {
        pgc1->setCurrentWidget(tsEdit);
        tsEdit->FocusStudentName();
    });
    // The controller's preview requests reach ReceiptPrinter through this member, with the main
    // window as parent.
    previewReceipt = [this](const QString &receiptNO, const QString &templateName) {
        ReceiptPrinter::preview(receiptNO, templateName, this);
    };

    LoadSkin();
    // The client area below the menu bar is 1004 x 641.
    resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    // Centred before maximizing, so leaving the maximized state returns to a centred window.
    centreOnScreen();
    if (Settings::WindowState.read() != 0)
        setWindowState(windowState() | Qt::WindowMaximized);
    // Translation runs after every text of the main window and its pages has been set.
    LanguageHelper::TranslateForm(this);
    CreateWindows();
}

void TfrmMain::CreateWindows()
{
    // Each window is created once, hidden, in this order, and translated after its own texts
    // are set.
    auto add = [this](QWidget *window) {
        LanguageHelper::TranslateForm(window);
        m_windows.add(window);
    };
    // Lookup windows also tell the editor to reload its combos whenever their lists change.
    auto addLookup = [this, &add](TfrmLookup *window) {
        add(window);
        connect(window, &TfrmLookup::lookupChanged, tsEdit, &ReceiptEditPage::RefreshLookupCombo);
    };
    add(new TfrmBaseForm(this));
    add(new TfrmStudent(this));
    add(new TfrmProduct(this));
    addLookup(new TfrmProductUnit(this));
    addLookup(new TfrmPayType(this));
    addLookup(new TfrmAccountant(this));
    addLookup(new TfrmReCheck(this));
    addLookup(new TfrmRemark(this));
    add(new TfrmPrintSetting(this));
    add(new TfrmUser(this));
    add(new TfrmStatSale(this));
    add(new TfrmStatReceipt(this));
    add(new TfrmDayClose(this));
    add(new TfrmTemplate(this));
    addLookup(new TfrmCashier(this));
    addLookup(new TfrmSchool(this));
    addLookup(new TfrmGrade(this));
    addLookup(new TfrmMajor(this));
    addLookup(new TfrmTeacher(this));
    addLookup(new TfrmClasstime(this));
    addLookup(new TfrmClassroom(this));
    add(new TfrmDatabaseBackup(this));
    add(new TfrmDatabaseRestore(this));
    add(new TfrmAuditLog(this));
    add(new TfrmHelp(this));
    add(new TfrmAbout(this));
    add(new TfrmVerifyReceipt(this));
    add(new TfrmTranslate(this));
    // This call creates the receipt-number window if it does not exist yet and registers it, and
    // that window is translated last.
    LanguageHelper::TranslateForm(frmReceiptNO());
}

TfrmReceiptNO *TfrmMain::frmReceiptNO()
{
    // Created only on the first call. Its saved signal makes the editor propose a receipt number
    // again.
    if (!m_frmReceiptNO) {
        m_frmReceiptNO = new TfrmReceiptNO(this);
        connect(m_frmReceiptNO, &TfrmReceiptNO::saved, tsEdit, &ReceiptEditPage::ProposeReceiptNO);
        m_windows.add(m_frmReceiptNO);
    }
    return m_frmReceiptNO;
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Restoring a minimized window is not a new showing.
    if (!event->spontaneous() || !m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TfrmMain::OfferRights()
{
    // What the signed-in user may not do is shown disabled, with the reason; the stores refuse it
    // as well.
    using Rights::Right;
    // Actions are found by object name; an action that is not found comes back null and is skipped
    // in the loop.
    const std::pair<QAction *, Right> items[] = {
        {mniSystem->findChild<QAction *>(u"mniRestoreDatabase"_s), Right::Restore},
        {mniSystem->findChild<QAction *>(u"mniAuditLog"_s), Right::AuditLog},
        {mniSystem->findChild<QAction *>(u"mniExportSigningKey"_s), Right::SigningKey},
        {mniSystem->findChild<QAction *>(u"mniImportSigningKey"_s), Right::SigningKey},
        {mniBaseData->findChild<QAction *>(u"mniReceiptNO"_s), Right::Numbering},
        {mniTemplate, Right::Templates},
        {mniPrintSetting, Right::PrintSettings},
    };
    for (const auto &[action, right] : items) {
        if (!action)
            continue;
        // An empty refusal means the right is granted, so the action is enabled and its tooltip is
        // just its caption.
        const QString refusal = Rights::Refusal(right);
        action->setEnabled(refusal.isEmpty());
        action->setToolTip(refusal.isEmpty() ? action->text() : refusal);
    }
    // Menus hide action tooltips unless told otherwise, and the refusal reasons are shown there.
    for (QMenu *menu : {mniSystem, mniBaseData})
        menu->setToolTipsVisible(true);
    tsList->OfferRights();
}

void TfrmMain::FormShow()
{
    pgc1->setCurrentWidget(tsEdit);
    // The two known roles are shown translated; any other CurrentPower value is shown as stored.
    const QString role = CurrentPower == RoleAdministrator() ? Tr(u"管理员"_s)
                         : CurrentPower == RoleOrdinary()    ? Tr(u"普通用户"_s)
                                                             : CurrentPower;
    tlbrCurrentUser->setText(Tr(u"当前用户：%1 [ %2 ]"_s).arg(CurrentRealName, role));
    OfferRights();
    // the tabs size their corner when the corner is set: set it again for the new text
    QWidget *corner = pgc1->cornerWidget(Qt::TopRightCorner);
    // The corner is resized for the new user text before it is set again.
    corner->adjustSize();
    pgc1->setCornerWidget(corner, Qt::TopRightCorner);
    corner->show();  // setting the same corner again hides it first
    tsEdit->ProposeReceiptNO();
    tsEdit->SetCurrentDateTime();
    tsEdit->chkUpdateCurTime->setChecked(Settings::UpdateCurTime.read());
    tsEdit->BindCombos();
    SearchFileHelper::BindTemplateCombo(tsList->cbbTemplate);
    // A new day at the desk starts with an empty form: a receipt saved at once must not go to the
    // student of the last run.
    tsEdit->ClearStudentSection();
    tsEdit->FocusStudentName();
    const int filter = Settings::ReceiptListFilter.read();
    // A stored filter index outside the combo's range falls back to 0. An out-of-range template
    // index below leaves the current template as it is.
    tsList->cbbListFilter->setCurrentIndex(filter >= 0 && filter < tsList->cbbListFilter->count() ? filter : 0);
    const int templateIndex = Settings::ReceiptTemplateIndex.read();
    if (templateIndex >= 0 && templateIndex < tsList->cbbTemplate->count())
        tsList->cbbTemplate->setCurrentIndex(templateIndex);
    tsList->LoadHistory();
    // The folder value is cleared so CurrentBackupDir works it out again instead of keeping an
    // earlier value.
    DatabaseBackup::BackupDir.clear();
    DatabaseBackup::CurrentBackupDir();  // the setting, or the default folder
    if (ADOHelper::isServer()) {
        // The current state is shown before the watch starts, so the bar has text before the first
        // change is reported.
        showServerState(serverWatch->reachable(), serverWatch->reason());
        statusBar()->show();
        serverWatch->start();
    }
}

void TfrmMain::showServerState(bool reachable, const QString &reason)
{
    const QString where = ADOHelper::ServerLocation();
    if (!reachable) {
        // m_serverWasAway makes the next reachable report say "reconnected" with the time; reports
        // after that say only "connected".
        m_serverWasAway = true;
        lblServerState->setText(
            Tr(u"⚠ 连接不上数据库服务器 %1，程序每隔几秒自动重试；在此期间不能保存收据。"_s).arg(where));
        lblServerState->setToolTip(reason);
        lblServerState->setStyleSheet(u"color: #b00020; font-weight: bold;"_s);
        return;
    }
    lblServerState->setToolTip(QString());
    lblServerState->setStyleSheet(QString());
    if (m_serverWasAway) {
        m_serverWasAway = false;
        lblServerState->setText(Tr(u"已重新连接数据库服务器 %1（%2），可以继续操作。"_s)
                                    .arg(where, QTime::currentTime().toString(u"HH:mm:ss"_s)));
    } else {
        lblServerState->setText(Tr(u"数据库服务器 %1：已连接"_s).arg(where));
    }
}

void TfrmMain::ShowOtherDesksWork()
{
    tsEdit->RefreshProposedNO();
    // the history is reloaded while it is not in view, so a selection in it is never moved under
    // the operator's eyes (it is reloaded when its page is opened)
    if (pgc1->currentWidget() == tsEdit)
        tsList->LoadHistory();
}

void TfrmMain::updateHistoryCaption(int count)
{
    // The tab is found by its page, not by a fixed index.
    pgc1->setTabText(pgc1->indexOf(tsList), Tr(u"【收据记录：%1】"_s).arg(count));
}

void TfrmMain::sgListDblClick(const QString &receiptNO)
{
    // This method and the two below it only forward to the ReceiptController.
    receipts->sgListDblClick(receiptNO);
}

void TfrmMain::DeleteSelectedReceipt(const QString &receiptNO)
{
    receipts->DeleteSelectedReceipt(receiptNO);
}

void TfrmMain::DeleteAllReceipts()
{
    receipts->DeleteAllReceipts();
}

void TfrmMain::centreOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // For an available area of 1920 x 1040 at (0, 0), the centre is (959, 519). A 1004 x 665
    // window has its centre at (501, 332), so it moves to (458, 187).
    move(available.center() - rect().center());
}
