/*
 * Drives the administrators' audit-log window. The filter controls build an AuditLogModel::Filter,
 * the model reloads from it and the label shows the count. Export writes the model as it stands to
 * a file chosen through chooseExportFile. The check runs AuditTrail::Check on StatWorker's thread
 * and connection while the progress bar and cancel button follow it, then selects the first bad
 * row. Every button handler tests CurrentUserIsAdministrator again, so a user who loses the right
 * after the window was shown gets nothing. Each non-spontaneous showing reloads the user list and
 * the rows.
 */
#include "audit/ufrmAuditLog.h"

#include "audit/AuditLogModel.h"

#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "exports/XlsxExport.h"
#include "session/Session.h"
#include "statistics/StatWorker.h"
#include "text/Guard.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"
#include "ui_ufrmAuditLog.h"
#include "widgets/WindowHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

// The model and the worker are parented to the dialog, so Qt deletes them with it; only ui is
// deleted by hand.
TfrmAuditLog::TfrmAuditLog(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , ui(new Ui::TfrmAuditLog)
    , m_model(new AuditLogModel(this))
    , m_checkWorker(new StatWorker(this))
{
    // setupUi must come first: the pointers copied below are null until it has built the widgets.
    ui->setupUi(this);
    setObjectName(u"frmAuditLog"_s);
    // The widgets are copied into public members so tests and callers can reach them without the
    // generated ui class.
    chkDate = ui->chkDate;
    deBegin = ui->deBegin;
    deEnd = ui->deEnd;
    cbUser = ui->cbUser;
    cbAction = ui->cbAction;
    edtReceiptNO = ui->edtReceiptNO;
    btnQuery = ui->btnQuery;
    btnExportExcel = ui->btnExportExcel;
    btnCheck = ui->btnCheck;
    pbCheck = ui->pbCheck;
    btnCancelCheck = ui->btnCancelCheck;
    sgLog = ui->sgLog;
    lblMsg = ui->lblMsg;

    sgLog->setModel(m_model);
    sgLog->verticalHeader()->hide();
    // Each row is one text line high plus 8 pixels.
    sgLog->verticalHeader()->setDefaultSectionSize(sgLog->fontMetrics().height() + 8);
    sgLog->horizontalHeader()->setStretchLastSection(true);
    // Widths are counted in widths of the digit 0, so they follow the font; the ID column, for
    // example, holds about 9 digits.
    const int digit = sgLog->fontMetrics().horizontalAdvance(u'0');
    sgLog->setColumnWidth(AuditLogModel::ColID, digit * 9);
    sgLog->setColumnWidth(AuditLogModel::ColTime, digit * 21);
    sgLog->setColumnWidth(AuditLogModel::ColUser, digit * 11);
    sgLog->setColumnWidth(AuditLogModel::ColAction, digit * 13);
    sgLog->setColumnWidth(AuditLogModel::ColReceiptNO, digit * 18);

    // An empty user box means every user: filterFromControls passes the empty text on.
    cbUser->lineEdit()->setPlaceholderText(Tr(u"全部"_s));
    // The first action item carries empty data and stands for every action; showCheck resets the
    // box to index 0 to mean that.
    cbAction->addItem(Tr(u"全部"_s), QString());
    for (const QString &action : AuditLogModel::actions())
        cbAction->addItem(Tr(action), action);
    edtReceiptNO->setPlaceholderText(Tr(u"完整的收据编号"_s));
    // the hint whole in any language (the frame and the text margins take about 2 em)
    edtReceiptNO->setMinimumWidth(std::max(
        edtReceiptNO->minimumWidth(), edtReceiptNO->fontMetrics().horizontalAdvance(edtReceiptNO->placeholderText())
                                          + 2 * edtReceiptNO->fontMetrics().horizontalAdvance(u'M')));
    // The dates start disabled and then follow chkDate; filterFromControls ignores them while the
    // box is unchecked.
    deBegin->setEnabled(false);
    deEnd->setEnabled(false);
    connect(chkDate, &QCheckBox::toggled, deBegin, &QWidget::setEnabled);
    connect(chkDate, &QCheckBox::toggled, deEnd, &QWidget::setEnabled);

    // The default asks through the save dialog; tests replace this member with their own answer.
    chooseExportFile = [this](const QString &proposed) { return askSaveFile(proposed); };
    connect(btnQuery, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnQueryClick(); }); });
    connect(edtReceiptNO, &QLineEdit::returnPressed, this, [this] { RunGuarded([this] { btnQueryClick(); }); });
    connect(btnExportExcel, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnExportExcelClick(); }); });
    connect(btnCheck, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnCheckClick(); }); });
    // Cancel is connected directly, not through RunGuarded like the other buttons.
    connect(btnCancelCheck, &QPushButton::clicked, this, [this] { btnCancelCheckClick(); });
    // The values arrive on the 0 to 1000 scale that btnCheckClick builds.
    connect(m_checkWorker, &StatWorker::progress, pbCheck, &QProgressBar::setValue);
    WindowHelper::CloseOnEscape(this);
}

TfrmAuditLog::~TfrmAuditLog()
{
    // ui is the only member that no Qt parent owns.
    delete ui;
}

void TfrmAuditLog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the system, for example a window restored after minimising. It
    // must not reset the filters or reload the list.
    if (event->spontaneous())
        return;  // the window manager restoring a minimised window is not a new showing
    WindowHelper::CentreOnOwner(this);
    FormShow();
}

void TfrmAuditLog::FormShow()
{
    // A user who is not an administrator gets a disabled filter group and grid and an empty model,
    // so rows read for an earlier administrator are not left on screen.
    const bool allowed = CurrentUserIsAdministrator();
    for (QWidget *w : {static_cast<QWidget *>(ui->gbCondition), static_cast<QWidget *>(sgLog)})
        w->setEnabled(allowed);
    if (!allowed) {
        m_model->clear();
        lblMsg->setText(Tr(u"只有管理员才能查看操作日志。"_s));
        return;
    }
    // The range resets to the 1st of the month through today only while the date filter is off, so
    // a chosen range survives a new showing. On the 15th, for example, it becomes the 1st to the
    // 15th.
    if (!chkDate->isChecked()) {
        const QDate day = today();
        deBegin->setDate(QDate(day.year(), day.month(), 1));
        deEnd->setDate(day);
    }
    // the accounts as they are now; a former user's name can be typed
    const QString typed = cbUser->currentText();
    cbUser->clear();
    cbUser->addItems(ADOHelper::GetStringList(u"select UserName from tb_User order by ID"_s));
    cbUser->setCurrentIndex(-1);
    cbUser->setEditText(typed);
    btnQueryClick();
}

AuditLogModel::Filter TfrmAuditLog::filterFromControls() const
{
    // With chkDate off, from and to keep the Filter's defaults, so the query has no date bound.
    AuditLogModel::Filter f;
    if (chkDate->isChecked()) {
        f.from = deBegin->date();
        f.to = deEnd->date();
    }
    f.userName = cbUser->currentText().trimmed();
    f.action = cbAction->currentData().toString();
    f.receiptNO = edtReceiptNO->text().trimmed();
    return f;
}

void TfrmAuditLog::showCount(int count)
{
    // Clears the colour that a finished check leaves on the label.
    lblMsg->setStyleSheet(QString());
    lblMsg->setText(Tr(u"共 %1 条记录"_s).arg(count));
}

void TfrmAuditLog::btnQueryClick()
{
    if (!CurrentUserIsAdministrator())
        return;
    m_model->setFilter(filterFromControls());
    // reload returns the number of rows, which is shown as the count. Scrolling happens only when
    // there are rows.
    showCount(m_model->reload());
    if (m_model->rowCount() > 0)
        sgLog->scrollToTop();
}

void TfrmAuditLog::btnExportExcelClick()
{
    if (!CurrentUserIsAdministrator())
        return;
    // The proposed name comes from the title and today(), so a test that fixes today gets a fixed
    // name.
    const QString path = chooseExportFile(XlsxExport::ProposedFileName(windowTitle(), today()));
    // Cancelling, or a path of only blanks, ends here with nothing written.
    if (path.trimmed().isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The write runs synchronously under the wait cursor. The result tests as a bool and carries
    // the error text.
    const auto written = GridExport::WriteXlsx(path, *m_model, windowTitle());
    QApplication::restoreOverrideCursor();
    if (written)
        MyHelper::ShowDoneMsg(Tr(u"导出成功！"_s));
    else
        MyHelper::ShowTipMsg(Tr(u"导出失败：%1"_s).arg(written.error));
}

void TfrmAuditLog::btnCheckClick()
{
    // A second click while a check runs is ignored, so only one walk ever runs on the worker.
    if (!CurrentUserIsAdministrator() || isChecking())
        return;
    // a missing guard is recreated (and recorded) on the shared connection before the walk
    AuditTrail::EnsureGuards();
    // The result is shared between the worker's lambda, which fills it on the worker thread, and
    // the finished handler, which reads it. The shared pointer keeps it alive whichever of them
    // ends last.
    auto result = std::make_shared<AuditTrail::CheckResult>();
    btnCheck->setEnabled(false);
    pbCheck->setValue(0);
    pbCheck->show();
    btnCancelCheck->show();
    btnCancelCheck->setEnabled(true);
    lblMsg->setStyleSheet(QString());
    lblMsg->setText(Tr(u"正在校验操作日志和收据…"_s));
    // A context object of its own per run. Deleting it in the handler drops the connection, so
    // each finished signal reaches only the run that started it and handlers do not pile up across
    // checks.
    QObject *context = new QObject(this);
    connect(m_checkWorker, &StatWorker::finished, context,
            [this, result, context](bool ok, bool cancelled, const QString &error) {
                context->deleteLater();
                pbCheck->hide();
                btnCancelCheck->hide();
                btnCheck->setEnabled(true);
                if (cancelled) {
                    lblMsg->setStyleSheet(QString());
                    lblMsg->setText(Tr(u"校验已取消。"_s));
                    return;
                }
                // The worker's error is used only when Check left none of its own.
                if (!ok && result->error.isEmpty())
                    result->error = error;
                showCheck(*result);
            });
    // Runs on the worker thread with the worker's own connection. It returns false on a cancel or
    // an unreadable trail, so finished reports the run as not ok.
    m_checkWorker->start([result](QSqlDatabase &db, const StatWorker::Step &step, QString *error) {
        AuditTrail::CheckOptions options;
        // deskFile is set because this is the desk's live database, so the trail is also compared
        // with the checkpoint this desk remembers.
        options.deskFile = true;
        // Work done is mapped to per-mille: 250 done of 1000 rows and receipts reports 250, and a
        // total of 0 reports 1000 at once. step's answer is returned, so a cancel reaches Check as
        // false.
        options.step = [&step](qint64 done, qint64 total) {
            return step(total > 0 ? int(done * 1000 / total) : 1000, 1000);
        };
        *result = AuditTrail::Check(db, options);
        if (result->cancelled)
            return false;
        if (!result->readable) {
            *error = result->error;
            return false;
        }
        return true;
    });
}

void TfrmAuditLog::btnCancelCheckClick()
{
    // The button is disabled at once; the finished handler hides it when the worker reports the
    // cancel.
    btnCancelCheck->setEnabled(false);
    m_checkWorker->cancel();
}

bool TfrmAuditLog::isChecking() const
{
    return m_checkWorker->isRunning();
}

void TfrmAuditLog::showCheck(const AuditTrail::CheckResult &check)
{
    if (!check.readable) {
        lblMsg->setStyleSheet(u"color: #b03a2e;"_s);
        lblMsg->setText(Tr(u"无法校验操作日志：%1"_s).arg(check.error));
        return;
    }
    if (check.whole()) {
        lblMsg->setStyleSheet(u"color: #1e7b34;"_s);
        lblMsg->setText(
            Tr(u"校验通过：记录链完整，共校验 %1 条记录、%2 张收据。"_s).arg(check.rows).arg(check.receipts));
        return;
    }
    // The row is shown: in the list as filtered, or else in the whole list.
    int row = check.badId > 0 ? m_model->rowOf(check.badId) : -1;
    // When the filters hide the bad row, every filter is cleared (action index 0 means all) and
    // the whole list is reloaded and searched again.
    if (row < 0 && check.badId > 0) {
        chkDate->setChecked(false);
        cbUser->setEditText(QString());
        cbAction->setCurrentIndex(0);
        edtReceiptNO->clear();
        m_model->setFilter(filterFromControls());
        m_model->reload();
        row = m_model->rowOf(check.badId);
    }
    if (row >= 0) {
        const QModelIndex index = m_model->index(row, AuditLogModel::ColID);
        sgLog->selectionModel()->setCurrentIndex(index,
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        sgLog->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    lblMsg->setStyleSheet(u"color: #b03a2e; font-weight: bold;"_s);
    lblMsg->setText(Tr(u"校验未通过：%1"_s).arg(check.why));
}

QString TfrmAuditLog::askSaveFile(const QString &proposedFileName)
{
    QFileDialog dialog(this, windowTitle());
    dialog.setObjectName(u"dlgSaveAuditLog"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(GridExport::DefaultSuffix(GridExport::Format::Excel));
    dialog.setNameFilter(GridExport::NameFilter(GridExport::Format::Excel));
    // The folder of the last export is remembered while the dialog lives; before any export the
    // Documents folder is offered.
    dialog.setDirectory(m_exportDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                              : m_exportDir);
    dialog.selectFile(proposedFileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    m_exportDir = QFileInfo(chosen).absolutePath();
    return chosen;
}
