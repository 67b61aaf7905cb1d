/*
 * Runs the backup window and three free helpers: opening the backup folder, backing up the local
 * database on a worker thread under a polled progress window, and turning a QProgressDialog into a
 * done/total callback for server dumps and restores. Each time the window is shown, ShowPath reads
 * the backup folder, retention and second folder from the settings, and every change the user
 * makes is written back and then shown again. 备份 takes the server path (pg_dump, administrators
 * only) or the local one, depending on ADOHelper::isServer(). The result goes on lblMsg, with file
 * names or the error in its tooltip.
 */
#include "admin/ufrmDatabaseBackup.h"

#include "admin/DatabaseBackup.h"
#include "admin/ServerBackup.h"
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
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSpinBox>
#include <QStyle>
#include <QThread>
#include <QTimer>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

void OpenBackupFolder(const std::function<bool(const QUrl &)> &openUrl)
{
    const QString folder = DatabaseBackup::CurrentBackupDir();
    // An empty folder setting and a missing folder both give the same tip, and openUrl is then not
    // called; its return value is ignored either way.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        MyHelper::ShowTipMsg(Tr(u"尚未备份，目录不存在！"_s));
        return;
    }
    openUrl(QUrl::fromLocalFile(QDir::fromNativeSeparators(folder)));
}

namespace {

// The size of the partial backup being written in folder (the newest ".Data_….part"); -1 when none.
qint64 partialSize(const QString &folder)
{
    // QDir::Hidden is needed to list names that begin with a dot, and QDir::Time puts the newest
    // file first, so constFirst is the one being written.
    const QFileInfoList parts = QDir(folder).entryInfoList({u".Data_*.part"_s}, QDir::Files | QDir::Hidden, QDir::Time);
    return parts.isEmpty() ? -1 : parts.constFirst().size();
}

}  // namespace

DatabaseBackup::Outcome BackupWithProgress(QWidget *parent, const QString &caption, const QDateTime &when)
{
    const QString folder = DatabaseBackup::CurrentBackupDir();
    const QString second = DatabaseBackup::SecondBackupDir();
    const DatabaseBackup::Retention retention = DatabaseBackup::CurrentRetention();
    // Clamped to at least 1, so the division in the poll never divides by zero when the database
    // file is empty or cannot be found.
    const qint64 live = std::max<qint64>(1, QFileInfo(AppPaths::databaseFile()).size());

    QProgressDialog dialog(caption, Tr(u"取消"_s), 0, 100, parent);
    dialog.setObjectName(u"frmBackupProgress"_s);
    dialog.setWindowTitle(Tr(u"备份数据"_s));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    // With auto close and auto reset off, reaching the maximum neither hides nor resets the
    // window; it stays until this function returns and destroys it.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setValue(0);
    dialog.show();  // at once: the wait is what the window says while it closes

    DatabaseBackup::Progress progress;
    DatabaseBackup::Outcome outcome;
    // The worker writes outcome, which is read only after wait(); progress is shared by reference,
    // with its counters read by the timer and cancel set by the slot below.
    QThread *worker =
        QThread::create([&] { outcome = DatabaseBackup::BackupAndKeep(folder, second, when, retention, &progress); });
    // A local event loop, rather than a plain wait on the thread, keeps the progress window
    // painting and its cancel button answering; it is connected before start so finished cannot be
    // missed.
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    // 取消 stops the copy of the database at its next step (nothing stays in the folder); the copy
    // into the second folder, once begun, is short and runs to its end
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
        progress.cancel = true;
        dialog.setLabelText(Tr(u"正在取消备份…"_s));
    });
    // how far: the pages copied, then the copy in the second folder against the live database
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        // Page copy fills 0–90: 250 of 1000 pages gives 250*90/1000 = 22. After that, the partial
        // file in the second folder against the live size fills 90–99: 20 MB of 50 MB gives 90 + 4
        // = 94. When neither applies, the value stays where it was.
        if (const qint64 pages = progress.pages.load(); pages > 0 && progress.done.load() < pages)
            dialog.setValue(int(progress.done.load() * 90 / pages));
        else if (const qint64 other = second.isEmpty() ? -1 : partialSize(second); other >= 0)
            dialog.setValue(90 + int(std::min<qint64>(9, other * 10 / live)));
    });
    poll.start(200);
    worker->start();
    loop.exec();
    // The loop has already quit on finished; wait() makes sure the thread has fully ended before
    // it is deleted.
    worker->wait();
    delete worker;
    poll.stop();
    // Set to 100 whatever the outcome, including a cancelled backup.
    dialog.setValue(100);
    return outcome;
}

// The callback keeps a reference to dialog, so the dialog must outlive every call. It returns
// false once 取消 was pressed, telling the caller to stop. processEvents keeps the window live while
// the caller blocks the GUI thread.
std::function<bool(int done, int total)> ProgressIn(QProgressDialog &dialog)
{
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setValue(0);
    return [&dialog](int done, int total) {
        // The maximum changes only when total does: 0 shows a busy bar until the caller learns,
        // say, 12 tables.
        if (dialog.maximum() != total)
            dialog.setMaximum(total);  // 0: busy until the tables are known
        // done is capped at total, so an overshoot never exceeds the maximum.
        dialog.setValue(std::min(done, total));
        QCoreApplication::processEvents();
        return !dialog.wasCanceled();
    };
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
    spnKeepLast = ui->spnKeepLast;
    spnKeepDays = ui->spnKeepDays;
    spnKeepMonths = ui->spnKeepMonths;
    edtSecondPath = ui->edtSecondPath;
    imgSelectSecond = ui->imgSelectSecond;
    imgClearSecond = ui->imgClearSecond;
    btnBackup = ui->btnBackup;
    btnOpen = ui->btnOpen;
    btnClose = ui->btnClose;
    btnCopyToServer = ui->btnCopyToServer;

    // The folder buttons show only an icon, so their tooltip doubles as the name read by screen
    // readers.
    imgSelect->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    imgSelect->setAccessibleName(imgSelect->toolTip());
    imgSelectSecond->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    imgSelectSecond->setAccessibleName(imgSelectSecond->toolTip());
    imgClearSecond->setAccessibleName(imgClearSecond->toolTip());
    edtSecondPath->setPlaceholderText(Tr(u"（不用）U 盘或网络共享文件夹：插着时每次备份也复制一份到这里"_s));

    chooseFolder = [this](const QString &start) {
        return QFileDialog::getExistingDirectory(this, Tr(u"选择备份目录"_s), start);
    };
    openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

    connect(btnBackup, &QPushButton::clicked, this, &TfrmDatabaseBackup::btnBackupClick);
    connect(imgSelect, &QToolButton::clicked, this, &TfrmDatabaseBackup::imgSelectClick);
    connect(btnOpen, &QPushButton::clicked, this, &TfrmDatabaseBackup::btnOpenClick);
    connect(imgSelectSecond, &QToolButton::clicked, this, &TfrmDatabaseBackup::imgSelectSecondClick);
    connect(imgClearSecond, &QToolButton::clicked, this, &TfrmDatabaseBackup::imgClearSecondClick);
    // Any one of the three boxes changing saves all three values together.
    for (QSpinBox *box : {spnKeepLast, spnKeepDays, spnKeepMonths})
        connect(box, &QSpinBox::valueChanged, this, &TfrmDatabaseBackup::retentionChanged);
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
    // Centred after the base showEvent, once the fixed size is set.
    WindowHelper::CentreOnOwner(this);
    FormShow();
}

void TfrmDatabaseBackup::FormShow()
{
    ShowPath();
    // Re-checked on every show, so the button text and the copy button follow a switch to the
    // server made while the window was hidden.
    btnBackup->setText(ADOHelper::isServer() ? Tr(u"备份服务器"_s) : Tr(u"备份"_s));
    btnCopyToServer->setVisible(CurrentUserIsAdministrator() && !ADOHelper::isServer());
}

void TfrmDatabaseBackup::ShowPath()
{
    // A long path shows its end in the edit; the whole of it is a hover away.
    edtPath->setText(DatabaseBackup::CurrentBackupDir());
    edtPath->setToolTip(edtPath->text());
    const DatabaseBackup::Retention retention = DatabaseBackup::CurrentRetention();
    // setValue emits valueChanged; without this flag retentionChanged would write the shown values
    // straight back to the settings.
    m_showingRetention = true;  // the settings shown, not changed
    spnKeepLast->setValue(retention.keepLast);
    spnKeepDays->setValue(retention.keepDays);
    spnKeepMonths->setValue(retention.keepMonths);
    m_showingRetention = false;
    lblRetention->setText(DatabaseBackup::RetentionText(retention));
    edtSecondPath->setText(QDir::toNativeSeparators(DatabaseBackup::SecondBackupDir()));
    edtSecondPath->setToolTip(edtSecondPath->text());
}

void TfrmDatabaseBackup::retentionChanged()
{
    if (m_showingRetention)
        return;
    // The writes short-circuit: once one fails, the later ones are not tried.
    const bool saved = Settings::BackupKeepLast.write(spnKeepLast->value())
                       && Settings::BackupKeepDays.write(spnKeepDays->value())
                       && Settings::BackupKeepMonths.write(spnKeepMonths->value());
    // Re-read from the settings, so the label shows what is stored even when a write failed.
    lblRetention->setText(DatabaseBackup::RetentionText(DatabaseBackup::CurrentRetention()));
    if (!saved)
        MyHelper::ShowTipMsg(Tr(u"无法保存备份保留份数的设置，请检查设置文件 Config.ini 是否可写。"_s));
}

void TfrmDatabaseBackup::imgSelectSecondClick()
{
    const QString current = DatabaseBackup::SecondBackupDir();
    // The picker starts in the current second folder only when it is set and exists; otherwise it
    // is given an empty start.
    const QString chosen = chooseFolder(!current.isEmpty() && QDir(current).exists() ? current : QString());
    if (chosen.isEmpty())
        return;
    const bool saved = Settings::BackupSecondPath.write(QDir::toNativeSeparators(chosen));
    ShowPath();
    if (!saved)
        MyHelper::ShowTipMsg(Tr(u"无法保存备份目录的设置，请检查设置文件 Config.ini 是否可写。"_s));
}

void TfrmDatabaseBackup::imgClearSecondClick()
{
    // An empty setting turns the second folder off and brings back the placeholder; a failed write
    // is not reported here.
    Settings::BackupSecondPath.write(QString());
    ShowPath();
}

void TfrmDatabaseBackup::btnBackupClick()
{
    // Taken once, so the backup's file name and the message show the same time.
    const QDateTime when = now();
    if (ADOHelper::isServer()) {
        // the school's data on the server: pg_dump, by an administrator, with its progress shown
        if (!CurrentUserIsAdministrator()) {
            lblMsg->setText(Tr(u"提示：只有管理员才能备份服务器 %1"_s).arg(DatabaseBackup::LongTimeText(when.time())));
            return;
        }
        // A 0–0 range shows a busy bar until ProgressIn's callback sets the real total.
        QProgressDialog progress(Tr(u"正在备份数据库服务器…"_s), Tr(u"取消"_s), 0, 0, this);
        const ServerBackup::Outcome outcome =
            ServerBackup::Dump(DatabaseBackup::CurrentBackupDir(), when, ProgressIn(progress));
        progress.close();
        lblMsg->setText(DatabaseBackup::BackupMessage(outcome.ok, when.time()));
        lblMsg->setToolTip(outcome.ok ? QDir::toNativeSeparators(outcome.file) : outcome.error);
        // A cancelled dump is reported on the message line only, without a message box.
        if (!outcome.ok && !outcome.cancelled)
            MyHelper::ShowTipMsg(outcome.error);
        return;
    }
    const DatabaseBackup::Outcome outcome = BackupWithProgress(this, Tr(u"正在备份数据，请稍候…"_s), when);
    // A cancel replaces the message with the cancel text and clears the old tooltip.
    if (outcome.cancelled) {
        lblMsg->setText(outcome.error);
        lblMsg->setToolTip(QString());
        return;
    }
    lblMsg->setText(DatabaseBackup::BackupMessage(outcome.ok, when.time()));
    // The line has room for the result only; the reason of a failure is a hover away.
    lblMsg->setToolTip(
        outcome.ok
            ? QDir::toNativeSeparators(outcome.file)
                  + (outcome.secondFile.isEmpty() ? QString() : u"\n"_s + QDir::toNativeSeparators(outcome.secondFile))
            : outcome.error);
    // A failed copy to the second folder is shown in a box even when the main backup succeeded.
    if (!outcome.secondError.isEmpty())
        MyHelper::ShowTipMsg(outcome.secondError);
}

void TfrmDatabaseBackup::imgSelectClick()
{
    const QString current = DatabaseBackup::CurrentBackupDir();
    const QString chosen = chooseFolder(QDir(current).exists() ? current : QString());
    if (chosen.isEmpty())
        return;
    // SetBackupDir reports whether the setting was saved; the path is shown again either way.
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
    // The copy runs on this thread; the wait cursor is restored before any message box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ServerCopy::Report report = ServerCopy::CopyDataToServer();
    QApplication::restoreOverrideCursor();
    if (report.ok) {
        // Hidden at once after success; FormShow shows it only to administrators while
        // ADOHelper::isServer() is false.
        btnCopyToServer->hide();
        MyHelper::ShowDoneMsg(
            report.text() + u"\n\n"_s
            + Tr(
                u"两边一致，本程序已改用数据库服务器。其他前台在 Config.ini 中填写同样的 [postgresql] 设置即可共用。"_s));
    } else {
        MyHelper::ShowTipMsg(report.text());
    }
}
