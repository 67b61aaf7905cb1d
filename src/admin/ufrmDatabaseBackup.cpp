#include "admin/ufrmDatabaseBackup.h"

#include "admin/DatabaseBackup.h"
#include "helpers/MyHelper.h"
#include "helpers/WindowHelper.h"
#include "ui_ufrmDatabaseBackup.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QStyle>

using namespace Qt::StringLiterals;

void OpenBackupFolder(const std::function<bool(const QUrl &)> &openUrl)
{
    const QString folder = DatabaseBackup::CurrentBackupDir();
    if (folder.isEmpty() || !QDir(folder).exists()) {
        MyHelper::ShowTipMsg(u"尚未备份，目录不存在！"_s);
        return;
    }
    openUrl(QUrl::fromLocalFile(QDir::fromNativeSeparators(folder)));
}

TfrmDatabaseBackup::TfrmDatabaseBackup(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , ui(new Ui::TfrmDatabaseBackup)
{
    ui->setupUi(this);
    setObjectName(u"frmDatabaseBackup"_s);
    lbl1 = ui->lbl1;
    edtPath = ui->edtPath;
    imgSelect = ui->imgSelect;
    lblMsg = ui->lblMsg;
    btnBackup = ui->btnBackup;
    btnOpen = ui->btnOpen;
    btnClose = ui->btnClose;

    imgSelect->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    imgSelect->setAccessibleName(imgSelect->toolTip());

    chooseFolder = [this](const QString &start) {
        return QFileDialog::getExistingDirectory(this, u"选择备份目录"_s, start);
    };
    openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

    connect(btnBackup, &QPushButton::clicked, this, &TfrmDatabaseBackup::btnBackupClick);
    connect(imgSelect, &QToolButton::clicked, this, &TfrmDatabaseBackup::imgSelectClick);
    connect(btnOpen, &QPushButton::clicked, this, &TfrmDatabaseBackup::btnOpenClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmDatabaseBackup::btnCloseClick);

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
}

void TfrmDatabaseBackup::ShowPath()
{
    // A long path shows its end in the edit; the whole of it is a hover away.
    edtPath->setText(DatabaseBackup::CurrentBackupDir());
    edtPath->setToolTip(edtPath->text());
}

void TfrmDatabaseBackup::btnBackupClick()
{
    const QDateTime when = now();
    const DatabaseBackup::Outcome outcome = DatabaseBackup::Backup(DatabaseBackup::CurrentBackupDir(), when);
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
        MyHelper::ShowTipMsg(u"无法保存备份目录的设置，请检查设置文件 Config.ini 是否可写。"_s);
}

void TfrmDatabaseBackup::btnOpenClick()
{
    OpenBackupFolder(openUrl);
}

void TfrmDatabaseBackup::btnCloseClick()
{
    close();
}
