#include "app/ufrmMain.h"

#include "app/Session.h"
#include "helpers/IniHelper.h"
#include "helpers/MyHelper.h"
#include "helpers/SearchFileHelper.h"
#include "receipts/ReceiptEditPage.h"
#include "receipts/ReceiptHistoryPage.h"
#include "receipts/ReceiptStore.h"
#include "receipts/ufrmReceiptNO.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>

namespace {
const QString Main = QStringLiteral("Main");

QString defaultBackupDir()
{
#ifdef Q_OS_WIN
    return QStringLiteral("D:\\青禾培训收据助手（备份目录）");
#else
    return QDir::home().filePath(QStringLiteral("青禾培训收据助手（备份目录）"));
#endif
}
} // namespace

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("青禾培训收据助手"));
    FormCreate();
}

void TfrmMain::FormCreate()
{
    pgc1 = new QTabWidget(this);
    pgc1->setObjectName(QStringLiteral("pgc1"));
    tsEdit = new ReceiptEditPage(pgc1);
    tsList = new ReceiptHistoryPage(pgc1);
    pgc1->addTab(tsEdit, QStringLiteral("【收据编辑】"));
    pgc1->addTab(tsList, QStringLiteral("【收据记录：0】"));
    setCentralWidget(pgc1);

    // The title-bar items: the calculator and the signed-in user, in the menu bar's corner.
    auto *corner = new QWidget(this);
    auto *cornerRow = new QHBoxLayout(corner);
    cornerRow->setContentsMargins(0, 0, 6, 0);
    tlbrCalculator = new QToolButton(corner);
    tlbrCalculator->setObjectName(QStringLiteral("tlbrCalculator"));
    tlbrCalculator->setText(QStringLiteral("计算器"));
    tlbrCalculator->setToolTip(QStringLiteral("打开系统计算器"));
    tlbrCalculator->setAutoRaise(true);
    tlbrCurrentUser = new QLabel(QStringLiteral("当前用户："), corner);
    tlbrCurrentUser->setObjectName(QStringLiteral("tlbrCurrentUser"));
    cornerRow->addWidget(tlbrCalculator);
    cornerRow->addSpacing(8);
    cornerRow->addWidget(tlbrCurrentUser);
    menuBar()->setCornerWidget(corner, Qt::TopRightCorner);
    connect(tlbrCalculator, &QToolButton::clicked, this, [] {
#ifdef Q_OS_WIN
        QProcess::startDetached(QStringLiteral("calc.exe"), {});
#else
        for (const char *name : {"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "xcalc"}) {
            const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (!path.isEmpty()) {
                QProcess::startDetached(path, {});
                return;
            }
        }
#endif
    });

    connect(tsEdit, &ReceiptEditPage::addRequested, this, &TfrmMain::btnOnlyAddClick);
    connect(tsEdit, &ReceiptEditPage::addPrintRequested, this, &TfrmMain::btnAddPrintClick);
    connect(tsEdit, &ReceiptEditPage::editRequested, this, &TfrmMain::btnEditClick);
    connect(tsEdit, &ReceiptEditPage::numberSettingsRequested, this, [this] {
        TfrmReceiptNO *window = frmReceiptNO();
        window->show();
        window->raise();
        window->activateWindow();
    });
    connect(tsList, &ReceiptHistoryPage::countChanged, this, &TfrmMain::updateHistoryCaption);
    connect(tsList, &ReceiptHistoryPage::editRequested, this, &TfrmMain::sgListDblClick);
    connect(tsList, &ReceiptHistoryPage::deleteSelectedRequested, this, &TfrmMain::DeleteSelectedReceipt);
    connect(tsList, &ReceiptHistoryPage::deleteAllRequested, this, &TfrmMain::DeleteAllReceipts);
    connect(tsList, &ReceiptHistoryPage::previewRequested, this, [this] { previewFromHistory(false); });
    connect(tsList, &ReceiptHistoryPage::printRequested, this, [this] { previewFromHistory(true); });

    resize(ClientWidth, ClientHeight);
    centreOnScreen();
}

TfrmReceiptNO *TfrmMain::frmReceiptNO()
{
    if (!m_frmReceiptNO) {
        m_frmReceiptNO = new TfrmReceiptNO(this);
        connect(m_frmReceiptNO, &TfrmReceiptNO::saved, tsEdit, &ReceiptEditPage::ProposeReceiptNO);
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

void TfrmMain::FormShow()
{
    pgc1->setCurrentWidget(tsEdit);
    tlbrCurrentUser->setText(QStringLiteral("当前用户：") + CurrentRealName + QStringLiteral(" [ ") + CurrentPower
                             + QStringLiteral(" ]"));
    menuBar()->cornerWidget()->adjustSize();
    tsEdit->ProposeReceiptNO();
    tsEdit->SetCurrentDateTime();
    tsEdit->chkUpdateCurTime->setChecked(IniHelper::ReadIniBool(Main, QStringLiteral("UpdateCurTime"), true));
    tsEdit->BindCombos();
    SearchFileHelper::BindTemplateCombo(tsList->cbbTemplate);
    tsEdit->LoadStudentByName();
    const int filter = IniHelper::ReadIniInteger(Main, QStringLiteral("ReceiptListFilter"), 0);
    tsList->cbbListFilter->setCurrentIndex(filter >= 0 && filter < tsList->cbbListFilter->count() ? filter : 0);
    const int templateIndex = IniHelper::ReadIniInteger(Main, QStringLiteral("ReceiptTemplateIndex"), 0);
    if (templateIndex >= 0 && templateIndex < tsList->cbbTemplate->count())
        tsList->cbbTemplate->setCurrentIndex(templateIndex);
    tsList->LoadHistory();
    BackupDir = IniHelper::ReadIniString(Main, QStringLiteral("DatabaseBackupPath"), defaultBackupDir());
}

void TfrmMain::updateHistoryCaption(int count)
{
    pgc1->setTabText(pgc1->indexOf(tsList), QStringLiteral("【收据记录：%1】").arg(count));
}

QString TfrmMain::SaveNewReceipt()
{
    const auto receipt = tsEdit->CollectReceiptValues();
    if (!receipt) {
        MyHelper::ShowTipMsg(receipt.error);
        return QString();
    }
    const ReceiptStore::Outcome outcome = ReceiptStore::SaveNewReceipt(*receipt);
    if (!outcome) {
        MyHelper::ShowTipMsg(outcome.error);
        return QString();
    }
    tsList->LoadHistory();
    tsEdit->ProposeReceiptNO();
    tsEdit->Clear();
    if (outcome.studentAdded) {
        // the new student can be picked at once; the cleared name field stays empty
        tsEdit->RefreshLookupCombo(QStringLiteral("tb_Student"));
        tsEdit->cbbStudentName->setCurrentIndex(-1);
        tsEdit->cbbStudentName->setEditText(QString());
    }
    if (!outcome.warning.isEmpty())
        MyHelper::ShowTipMsg(outcome.warning);
    return outcome.receiptNO;
}

void TfrmMain::btnOnlyAddClick()
{
    SaveNewReceipt();
}

void TfrmMain::btnAddPrintClick()
{
    const QString number = SaveNewReceipt();
    if (!number.isEmpty() && previewReceipt)
        previewReceipt(number, tsList->cbbTemplate->currentText(), false);
}

void TfrmMain::btnEditClick()
{
    const auto receipt = tsEdit->CollectReceiptValues();
    if (!receipt) {
        MyHelper::ShowTipMsg(receipt.error);
        return;
    }
    const ReceiptStore::Outcome outcome = ReceiptStore::ReplaceReceipt(tsEdit->rememberedReceiptNO(), *receipt);
    if (!outcome) {
        MyHelper::ShowTipMsg(outcome.error);
        return;
    }
    tsList->LoadHistory();
    tsEdit->ProposeReceiptNO();
    tsEdit->btnEdit->setEnabled(false);
    tsEdit->Clear();
}

void TfrmMain::sgListDblClick(const QString &receiptNO)
{
    if (!CurrentUserIsAdministrator()) {
        MyHelper::ShowTipMsg(QStringLiteral("只有管理员才能修改收据！"));
        return;
    }
    tsEdit->btnEdit->setEnabled(true);
    tsEdit->Clear();
    if (receiptNO.isEmpty())
        return;
    const auto receipt = ReceiptStore::LoadReceipt(receiptNO);
    if (!receipt) {
        MyHelper::ShowTipMsg(QStringLiteral("找不到收据“") + receiptNO + QStringLiteral("”，它可能已被删除。"));
        return;
    }
    tsEdit->LoadReceipt(*receipt);
    pgc1->setCurrentWidget(tsEdit);
}

void TfrmMain::DeleteSelectedReceipt(const QString &receiptNO)
{
    if (!CurrentUserIsAdministrator()) {
        MyHelper::ShowTipMsg(QStringLiteral("只有管理员才能删除收据！"));
        return;
    }
    if (const ReceiptStore::Outcome outcome = ReceiptStore::DeleteReceipt(receiptNO); !outcome)
        MyHelper::ShowTipMsg(outcome.error);
    tsList->LoadHistory();
}

void TfrmMain::DeleteAllReceipts()
{
    if (!CurrentUserIsAdministrator()) {
        MyHelper::ShowTipMsg(QStringLiteral("只有管理员才能删除收据！"));
        return;
    }
    if (!MyHelper::ShowConfirmMsg(QStringLiteral("将删除全部收据，删除后不能恢复！\r\r选【是】继续删除，选【否】取消操作")))
        return;
    if (const ReceiptStore::Outcome outcome = ReceiptStore::DeleteAllReceipts(); !outcome)
        MyHelper::ShowTipMsg(outcome.error);
    tsList->LoadHistory();
}

void TfrmMain::previewFromHistory(bool print)
{
    const QString number = tsList->currentReceiptNO();
    if (number.isEmpty()) {
        MyHelper::ShowTipMsg(QStringLiteral("没有可以打印的收据。"));
        return;
    }
    if (previewReceipt)
        previewReceipt(number, tsList->cbbTemplate->currentText(), print);
}

void TfrmMain::centreOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    move(available.center() - rect().center());
}
