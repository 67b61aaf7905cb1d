#include "admin/ufrmDatabaseBackup.h"

#include "admin/DatabaseBackup.h"
#include "admin/ServerCopy.h"
#include "db/ADOHelper.h"
#include "session/Session.h"
#include "settings/AppPaths.h"
#include "settings/Settings.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"
#include "ui_ufrmDatabaseBackup.h"
#include "widgets/WindowHelper.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QStyle>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

void OpenBackupFolder(const std::function<bool(const QUrl &)> &openUrl)
{
    const QString folder = DatabaseBackup::CurrentBackupDir();
    if (folder.isEmpty() || !QDir(folder).exists()) {
        MyHelper::ShowTipMsg(Tr(u"尚未备份，目录不存在！"_s));
        return;
    }
    openUrl(QUrl::fromLocalFile(QDir::fromNativeSeparators(folder)));
}

TfrmDatabaseBackup::TfrmDatabaseBackup(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , ui(new Ui::TfrmDatabaseBackup)
{
    ui->setupUi(this);
    setObjectName(u"frmDatabaseBackup"_s);
    lbl1 = ui->lbl1;
    lbl1->setText(Tr(lbl1->text()));  // several lines: translated line by line
    edtPath = ui->edtPath;
    imgSelect = ui->imgSelect;
    lblMsg = ui->lblMsg;
    lblMsg->setText(Tr(u"提示"_s));  // the message line's resting text, in the chosen language
    lblRetention = ui->lblRetention;
    btnBackup = ui->btnBackup;
    btnOpen = ui->btnOpen;
    btnClose = ui->btnClose;
    btnCopyToServer = ui->btnCopyToServer;

    imgSelect->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    imgSelect->setAccessibleName(imgSelect->toolTip());

    chooseFolder = [this](const QString &start) {
        return QFileDialog::getExistingDirectory(this, Tr(u"选择备份目录"_s), start);
    };
    openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

    connect(btnBackup, &QPushButton::clicked, this, &TfrmDatabaseBackup::btnBackupClick);
    connect(imgSelect, &QToolButton::clicked, this, &TfrmDatabaseBackup::imgSelectClick);
    connect(btnOpen, &QPushButton::clicked, this, &TfrmDatabaseBackup::btnOpenClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmDatabaseBackup::btnCloseClick);
    connect(btnCopyToServer, &QPushButton::clicked, this, &TfrmDatabaseBackup::btnCopyToServerClick);

    WindowHelper::CloseOnEscape(this);
}

TfrmDatabaseBackup::~TfrmDatabaseBackup()
{
    delete ui;
}

void TfrmDatabaseBackup::showEvent(QShowEvent *event)
{
    // Fixed size, but never smaller than the texts need (a language file may lengthen them).
    setFixedSize(sizeHint().expandedTo(ClientSize));
    QDialog::showEvent(event);
    WindowHelper::CentreOnOwner(this);
    FormShow();
}

void TfrmDatabaseBackup::FormShow()
{
    ShowPath();
    btnCopyToServer->setVisible(CurrentUserIsAdministrator() && !ADOHelper::isServer());
}

void TfrmDatabaseBackup::ShowPath()
{
    // A long path shows its end in the edit; the whole of it is a hover away.
    edtPath->setText(DatabaseBackup::CurrentBackupDir());
    edtPath->setToolTip(edtPath->text());
    lblRetention->setText(DatabaseBackup::RetentionText(DatabaseBackup::CurrentRetention()));
}

void TfrmDatabaseBackup::btnBackupClick()
{
    const QDateTime when = now();
    const DatabaseBackup::Outcome outcome = DatabaseBackup::Backup(DatabaseBackup::CurrentBackupDir(), when);
    if (outcome.ok)
        DatabaseBackup::PruneBackups(DatabaseBackup::CurrentBackupDir(), when, DatabaseBackup::CurrentRetention());
    lblMsg->setText(DatabaseBackup::BackupMessage(outcome.ok, when.time()));
    // The line has room for the result only; the reason of a failure is a hover away.
    lblMsg->setToolTip(outcome.ok ? QDir::toNativeSeparators(outcome.file) : outcome.error);
}

void TfrmDatabaseBackup::imgSelectClick()
{
    const QString current = DatabaseBackup::CurrentBackupDir();
    const QString chosen = chooseFolder(QDir(current).exists() ? current : QString());
    if (chosen.isEmpty())
        return;
    const bool saved = DatabaseBackup::SetBackupDir(chosen);
    ShowPath();
    if (!saved)
        MyHelper::ShowTipMsg(Tr(u"无法保存备份目录的设置，请检查设置文件 Config.ini 是否可写。"_s));
}

void TfrmDatabaseBackup::btnOpenClick()
{
    OpenBackupFolder(openUrl);
}

void TfrmDatabaseBackup::btnCloseClick()
{
    close();
}

void TfrmDatabaseBackup::btnCopyToServerClick()
{
    // Without a server named in Config.ini there is nothing to ask about.
    if (Settings::ServerDatabase.read().trimmed().isEmpty() || Settings::ServerUserID.read().trimmed().isEmpty()) {
        MyHelper::ShowTipMsg(Tr(u"还没有设置数据库服务器：请先在 %1 的 [postgresql] 中填写 Host、Port、Database 和 "
                                u"UserID，并用 qinghe-receipts --set-server-password 写入密码，再复制到服务器。"_s)
                                 .arg(QDir::toNativeSeparators(AppPaths::configFile())));
        return;
    }
    if (!MyHelper::ShowConfirmMsg(
            Tr(u"把本机数据库的全部数据复制到数据库服务器 %1，两边核对一致后本程序改用该服务器。服务器上的数据库必须是空的。继续吗？"_s)
                .arg(ADOHelper::ServerLocation())))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ServerCopy::Report report = ServerCopy::CopyDataToServer();
    QApplication::restoreOverrideCursor();
    if (report.ok) {
        btnCopyToServer->hide();
        MyHelper::ShowDoneMsg(
            report.text() + u"\n\n"_s
            + Tr(
                u"两边一致，本程序已改用数据库服务器。其他前台在 Config.ini 中填写同样的 [postgresql] 设置即可共用。"_s));
    } else {
        MyHelper::ShowTipMsg(report.text());
    }
}
