#include "audit/ufrmAuditLog.h"

#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "exports/XlsxExport.h"
#include "session/Session.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"
#include "ui_ufrmAuditLog.h"
#include "widgets/Guard.h"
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
#include <QPushButton>
#include <QShowEvent>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>

#include <algorithm>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {

// The select list of a page: the ID as "rowid" first (what RowIdPages reads pages by), then the
// columns in the order of the list. The table is a subquery so that the same text serves a server,
// whose tb_AuditLog has no rowid.
const QString pageTable = u"(select ID as rowid, ID, Time, UserName, Action, ReceiptNO, Detail from tb_AuditLog) a"_s;
const QString pageColumns = u"rowid, ID, Time, UserName, Action, ReceiptNO, Detail"_s;

// The actions as stored, in the order of the action list.
QStringList auditActions()
{
    using namespace AuditTrail;
    return {ActionSave(),    ActionEdit(),     ActionVoid(),   ActionDelete(), ActionDeleteAll(),
            ActionPrint(),   ActionReprint(),  ActionRefund(), ActionUser(),   ActionRestore(),
            ActionCounter(), ActionDayClose(), ActionImport()};
}

}  // namespace

// ---- The list ----

AuditLogModel::AuditLogModel(QObject *parent)
    : HeadedTableModel(columnHeadings(), parent)
    , m_rows(pageTable, pageColumns, ColumnCount + 1)
{}

QStringList AuditLogModel::columnHeadings()
{
    return {u"记录号"_s, u"时间"_s, u"用户"_s, u"操作"_s, u"收据编号"_s, u"内容"_s};
}

QString AuditLogModel::whereClause(QVariantList *values) const
{
    QStringList terms;
    if (m_filter.from.isValid()) {
        terms << u"Time >= ?"_s;
        *values << QString(m_filter.from.toString(u"yyyy-MM-dd"_s) + u" 00:00:00"_s);
    }
    if (m_filter.to.isValid()) {
        terms << u"Time <= ?"_s;
        *values << QString(m_filter.to.toString(u"yyyy-MM-dd"_s) + u" 23:59:59"_s);
    }
    if (!m_filter.userName.isEmpty()) {
        terms << u"UserName = ?"_s;
        *values << m_filter.userName;
    }
    if (!m_filter.action.isEmpty()) {
        terms << u"Action = ?"_s;
        *values << m_filter.action;
    }
    if (!m_filter.receiptNO.isEmpty()) {
        terms << u"ReceiptNO = ?"_s;
        *values << m_filter.receiptNO;
    }
    return terms.isEmpty() ? QString() : u" where "_s + terms.join(u" and "_s);
}

int AuditLogModel::reload()
{
    QVariantList values;
    QSqlQuery q;
    ADOHelper::GetQuery(q, u"select count(*) from tb_AuditLog"_s + whereClause(&values), values);
    const int count = q.isActive() && q.next() ? q.value(0).toInt() : 0;
    q.finish();
    beginResetModel();
    m_count = count;
    m_pageEnds.clear();
    m_rows.reset(count, [this](int first, int n) { return idsAt(first, n); });
    endResetModel();
    return count;
}

QVector<qint64> AuditLogModel::idsAt(int first, int count) const
{
    // Newest first. A page right after one already read goes on from that page's last ID; a page
    // in the older half is counted from the oldest row; only a jump into the newer half skips rows
    // by an offset, so no page skips more than half the list.
    QVariantList values;
    const QString where = whereClause(&values);
    const QString and_ = where.isEmpty() ? u" where "_s : u" and "_s;
    QString sql = u"select ID from tb_AuditLog"_s + where;
    bool ascending = false;
    if (const auto end = m_pageEnds.constFind(first); end != m_pageEnds.cend()) {
        sql += and_ + u"ID < ? order by ID desc limit ?"_s;
        values << end.value() << count;
    } else if (first > m_count / 2 && m_count - first - count >= 0) {
        ascending = true;
        sql += u" order by ID asc limit ? offset ?"_s;
        values << count << m_count - first - count;
    } else {
        sql += u" order by ID desc limit ? offset ?"_s;
        values << count << first;
    }
    QVector<qint64> ids;
    QSqlQuery *q = nullptr;
    if (ADOHelper::selectPrepared(q, sql, values)) {
        while (q->next())
            ids.append(q->value(0).toLongLong());
        q->finish();
    }
    if (ascending)
        std::reverse(ids.begin(), ids.end());
    if (ids.size() == count)
        m_pageEnds.insert(first + count, ids.last());
    return ids;
}

int AuditLogModel::rowOf(qint64 id) const
{
    QVariantList values;
    const QString where = whereClause(&values);
    const QString and_ = where.isEmpty() ? u" where "_s : u" and "_s;
    QSqlQuery q;
    if (!ADOHelper::select(q, u"select count(*) from tb_AuditLog"_s + where + and_ + u"ID = ?"_s,
                           values + QVariantList{id})
        || !q.next() || q.value(0).toLongLong() == 0)
        return -1;
    q.finish();
    // newest first: the row stands after every listed row with a greater ID
    if (!ADOHelper::select(q, u"select count(*) from tb_AuditLog"_s + where + and_ + u"ID > ?"_s,
                           values + QVariantList{id})
        || !q.next())
        return -1;
    return q.value(0).toInt();
}

void AuditLogModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

qint64 AuditLogModel::idAt(int row) const
{
    return m_rows.value(row, ColID + 1).toLongLong();
}

int AuditLogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int AuditLogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AuditLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int((index.column() == ColDetail ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != GridExport::NumberRole)
        return {};
    const QVector<QVariant> *v = m_rows.row(index.row());
    if (!v)
        return {};
    const QVariant value = v->at(index.column() + 1);
    if (role == GridExport::NumberRole)
        return index.column() == ColID ? QVariant(value.toLongLong()) : QVariant();
    if (role == Qt::ToolTipRole)
        return index.column() == ColDetail ? value : QVariant();
    if (index.column() == ColAction)
        return Tr(value.toString());
    return value.toString();
}

// ---- The window ----

TfrmAuditLog::TfrmAuditLog(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , ui(new Ui::TfrmAuditLog)
    , m_model(new AuditLogModel(this))
{
    ui->setupUi(this);
    setObjectName(u"frmAuditLog"_s);
    chkDate = ui->chkDate;
    deBegin = ui->deBegin;
    deEnd = ui->deEnd;
    cbUser = ui->cbUser;
    cbAction = ui->cbAction;
    edtReceiptNO = ui->edtReceiptNO;
    btnQuery = ui->btnQuery;
    btnExportExcel = ui->btnExportExcel;
    btnCheck = ui->btnCheck;
    sgLog = ui->sgLog;
    lblMsg = ui->lblMsg;

    sgLog->setModel(m_model);
    sgLog->verticalHeader()->hide();
    sgLog->verticalHeader()->setDefaultSectionSize(sgLog->fontMetrics().height() + 8);
    sgLog->horizontalHeader()->setStretchLastSection(true);
    const int digit = sgLog->fontMetrics().horizontalAdvance(u'0');
    sgLog->setColumnWidth(AuditLogModel::ColID, digit * 9);
    sgLog->setColumnWidth(AuditLogModel::ColTime, digit * 21);
    sgLog->setColumnWidth(AuditLogModel::ColUser, digit * 11);
    sgLog->setColumnWidth(AuditLogModel::ColAction, digit * 13);
    sgLog->setColumnWidth(AuditLogModel::ColReceiptNO, digit * 18);

    cbUser->lineEdit()->setPlaceholderText(Tr(u"全部"_s));
    cbAction->addItem(Tr(u"全部"_s), QString());
    for (const QString &action : auditActions())
        cbAction->addItem(Tr(action), action);
    edtReceiptNO->setPlaceholderText(Tr(u"完整的收据编号"_s));
    deBegin->setEnabled(false);
    deEnd->setEnabled(false);
    connect(chkDate, &QCheckBox::toggled, deBegin, &QWidget::setEnabled);
    connect(chkDate, &QCheckBox::toggled, deEnd, &QWidget::setEnabled);

    chooseExportFile = [this](const QString &proposed) { return askSaveFile(proposed); };
    connect(btnQuery, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnQueryClick(); }); });
    connect(edtReceiptNO, &QLineEdit::returnPressed, this, [this] { RunGuarded([this] { btnQueryClick(); }); });
    connect(btnExportExcel, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnExportExcelClick(); }); });
    connect(btnCheck, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnCheckClick(); }); });
    WindowHelper::CloseOnEscape(this);
}

TfrmAuditLog::~TfrmAuditLog()
{
    delete ui;
}

void TfrmAuditLog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;  // the window manager restoring a minimised window is not a new showing
    WindowHelper::CentreOnOwner(this);
    FormShow();
}

void TfrmAuditLog::FormShow()
{
    const bool allowed = CurrentUserIsAdministrator();
    for (QWidget *w : {static_cast<QWidget *>(ui->gbCondition), static_cast<QWidget *>(sgLog)})
        w->setEnabled(allowed);
    if (!allowed) {
        m_model->clear();
        lblMsg->setText(Tr(u"只有管理员才能查看操作日志。"_s));
        return;
    }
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
    lblMsg->setStyleSheet(QString());
    lblMsg->setText(Tr(u"共 %1 条记录"_s).arg(count));
}

void TfrmAuditLog::btnQueryClick()
{
    if (!CurrentUserIsAdministrator())
        return;
    m_model->setFilter(filterFromControls());
    showCount(m_model->reload());
    if (m_model->rowCount() > 0)
        sgLog->scrollToTop();
}

void TfrmAuditLog::btnExportExcelClick()
{
    if (!CurrentUserIsAdministrator())
        return;
    const QString path = chooseExportFile(XlsxExport::ProposedFileName(windowTitle(), today()));
    if (path.trimmed().isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto written = GridExport::WriteXlsx(path, *m_model, windowTitle());
    QApplication::restoreOverrideCursor();
    if (written)
        MyHelper::ShowDoneMsg(Tr(u"导出成功！"_s));
    else
        MyHelper::ShowTipMsg(Tr(u"导出失败：%1"_s).arg(written.error));
}

void TfrmAuditLog::btnCheckClick()
{
    if (!CurrentUserIsAdministrator())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const AuditTrail::CheckResult check = AuditTrail::Check();
    QApplication::restoreOverrideCursor();
    if (!check.readable) {
        lblMsg->setStyleSheet(u"color: #b03a2e;"_s);
        lblMsg->setText(Tr(u"无法校验操作日志：%1"_s).arg(check.error));
        return;
    }
    if (check.whole()) {
        lblMsg->setStyleSheet(u"color: #1e7b34;"_s);
        lblMsg->setText(Tr(u"校验通过：记录链完整，共校验 %1 条记录。"_s).arg(check.rows));
        return;
    }
    // The row is shown: in the list as filtered, or else in the whole list.
    int row = m_model->rowOf(check.badId);
    if (row < 0) {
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
    dialog.setDirectory(m_exportDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                              : m_exportDir);
    dialog.selectFile(proposedFileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    m_exportDir = QFileInfo(chosen).absolutePath();
    return chosen;
}
