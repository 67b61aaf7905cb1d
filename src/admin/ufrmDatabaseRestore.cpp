#include "admin/ufrmDatabaseRestore.h"

#include "admin/DatabaseBackup.h"
#include "admin/DatabaseRestore.h"
#include "admin/ServerBackup.h"
#include "admin/ufrmDatabaseBackup.h"
#include "db/ADOHelper.h"
#include "session/Session.h"
#include "signing/SigningKeyTransfer.h"
#include "text/LanguageText.h"
#include "text/MessageSink.h"
#include "text/MyHelper.h"
#include "ui_ufrmDatabaseRestore.h"
#include "widgets/WindowHelper.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

#include <QFileInfo>
#include <QProgressDialog>
#include <QStyle>
#include <algorithm>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

TfrmDatabaseRestore::TfrmDatabaseRestore(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , ui(new Ui::TfrmDatabaseRestore)
{
    ui->setupUi(this);
    setObjectName(u"frmDatabaseRestore"_s);
    lbl1 = ui->lbl1;
    lbl1->setText(Tr(lbl1->text()));  // several lines: translated line by line
    edtPath = ui->edtPath;
    imgSelect = ui->imgSelect;
    lblMsg = ui->lblMsg;
    // the message line shows its resting text in the chosen language from the start
    lblMsg->setText(Tr(u"提示"_s));
    btnRestore = ui->btnRestore;
    btnOpen = ui->btnOpen;
    btnClose = ui->btnClose;

    imgSelect->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    imgSelect->setAccessibleName(imgSelect->toolTip());

    chooseFile = [this](const QString &start) {
        // a server is restored from its dumps, the local database from its copies
        QFileDialog dialog(this, Tr(u"选择备份文件"_s), start,
                           ADOHelper::isServer() ? u"dump (*.dump)"_s : u"bak (*.bak)"_s);
        dialog.setObjectName(u"dlgChooseBackup"_s);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setViewMode(QFileDialog::Detail);
        // Qt's own dialog (where the desktop offers none): wide enough for a backup's whole name
        // ("Data_2026_12_13_12-07-26_还原前.bak") and its date in either language, newest first
        dialog.resize(std::max(dialog.width(), 900), std::max(dialog.height(), 480));
        if (auto *view = dialog.findChild<QTreeView *>()) {
            view->header()->resizeSection(0, 420);
            view->sortByColumn(3, Qt::DescendingOrder);
        }
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    endProgram = [] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    };

    connect(btnRestore, &QPushButton::clicked, this, &TfrmDatabaseRestore::btnRestoreClick);
    connect(imgSelect, &QToolButton::clicked, this, &TfrmDatabaseRestore::imgSelectClick);
    connect(btnOpen, &QPushButton::clicked, this, &TfrmDatabaseRestore::btnOpenClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmDatabaseRestore::btnCloseClick);

    WindowHelper::CloseOnEscape(this);
}

TfrmDatabaseRestore::~TfrmDatabaseRestore()
{
    delete ui;
}

void TfrmDatabaseRestore::showEvent(QShowEvent *event)
{
    btnRestore->setText(ADOHelper::isServer() ? Tr(u"还原服务器"_s) : Tr(u"还原"_s));
    // Fixed size, but never smaller than the texts need (a language file may lengthen them).
    setFixedSize(sizeHint().expandedTo(ClientSize));
    QDialog::showEvent(event);
    WindowHelper::CentreOnOwner(this);
}

void TfrmDatabaseRestore::btnRestoreClick()
{
    // Refused before any question is asked.
    if (!CurrentUserIsAdministrator()) {
        lblMsg->setText(Tr(u"提示：只有管理员才能还原数据 %1"_s).arg(DatabaseBackup::LongTimeText(now().time())));
        return;
    }
    if (!MyHelper::ShowConfirmMsg(Tr(
            u"还原数据会将当前软件中所有的数据恢复到备份时的状态，且不能恢复！\r\r选【是】执行操作，选【否】取消操作"_s)))
        return;
    const QString path = edtPath->text().trimmed();
    const QFileInfo chosen(path);
    // nothing there, or a folder: no file was chosen; a device or a link is told what it is
    if (path.isEmpty() || (!chosen.exists() && !chosen.isSymLink()) || (chosen.isDir() && !chosen.isSymLink())) {
        lblMsg->setText(Tr(u"提示：请选择备份文件进行还原 %1"_s).arg(DatabaseBackup::LongTimeText(now().time())));
        return;
    }
    const bool server = ADOHelper::isServer();
    if (const QString question = server ? ServerBackup::SizeQuestion(path) : DatabaseRestore::SizeQuestion(path);
        !question.isEmpty() && !MyHelper::ShowConfirmMsg(question))
        return;
    DatabaseRestore::Outcome outcome;
    QString warning;  // told with the success
    if (server) {
        // pg_restore works in a process of its own; the window shows how far it got
        QProgressDialog progress(Tr(u"正在还原数据库服务器（先备份服务器当前的数据）…"_s), Tr(u"取消"_s), 0, 0, this);
        const ServerBackup::Outcome restored = ServerBackup::Restore(path, ProgressIn(progress));
        outcome.ok = restored.ok;
        outcome.error = restored.error;
        // the server's trail can only be checked once restored: told, with the way back
        if (restored.ok && restored.trailBadId != 0)
            warning = Tr(u"注意：还原后的操作日志记录链不完整：\r%1\r还原前的数据保存在 %2，可以用它再还原。"_s)
                          .arg(restored.trailBreak, QDir::toNativeSeparators(restored.file));
        if (restored.ok && !restored.auditError.isEmpty())
            warning += (warning.isEmpty() ? QString() : u"\r"_s) + restored.auditError;
        if (restored.ok)
            outcome.keyNote = SigningKeyTransfer::AfterRestoreNote();
    } else {
        outcome = DatabaseRestore::Restore(path);
        // A backup whose audit trail does not verify is restored only when an administrator
        // confirms it again, with the break in front of him; the restore is recorded as forced.
        if (!outcome.ok && outcome.trailBadId != 0) {
            MessageSink::Message forced{
                MessageSink::Icon::Warning, Tr(u"确认"_s),
                Tr(u"所选备份的操作日志记录链不完整：\r%1\r\r还原后，这些在本程序之外改动过的记录会被当作真实记录。"
                   u"这次还原会作为“强制还原”记入操作日志。\r\r选【仍然还原】执行还原，选【否】取消还原"_s)
                    .arg(outcome.trailBreak),
                MessageSink::Buttons::YesNo, Tr(u"仍然还原"_s)};
            if (MessageSink::show(forced) != MessageSink::Answer::Yes) {
                lblMsg->setText(Tr(u"提示：没有还原：所选备份的操作日志记录链不完整 %1"_s)
                                    .arg(DatabaseBackup::LongTimeText(now().time())));
                return;
            }
            outcome = DatabaseRestore::Restore(path, DatabaseRestore::BrokenTrail::Force);
        }
    }
    if (!outcome.ok) {
        lblMsg->setText(Tr(u"提示：还原数据失败！"_s));
        MyHelper::ShowTipMsg(outcome.error);
        return;
    }
    // Nothing more may be done on the replaced database from this run.
    btnRestore->setEnabled(false);
    const QString done = server ? Tr(u"提示：还原数据成功，请重新运行程序！其他前台也请重新运行程序。"_s)
                                : Tr(u"提示：还原数据成功，请重新运行程序！"_s);
    QString note = warning;
    if (!outcome.keyNote.isEmpty())
        note += (note.isEmpty() ? QString() : u"\r\r"_s) + outcome.keyNote;
    MyHelper::ShowTipMsg(note.isEmpty() ? done : done + u"\r\r"_s + note);
    emit restored();
    endProgram();
}

void TfrmDatabaseRestore::imgSelectClick()
{
    const QString folder = DatabaseBackup::CurrentBackupDir();
    const QString chosen = chooseFile(QDir(folder).exists() ? folder : QString());
    if (!chosen.isEmpty())
        edtPath->setText(QDir::toNativeSeparators(chosen.trimmed()));
}

void TfrmDatabaseRestore::btnOpenClick()
{
    OpenBackupFolder(openUrl);
}

void TfrmDatabaseRestore::btnCloseClick()
{
    close();
}
