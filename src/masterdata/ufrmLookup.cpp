/*
 * One editor window serves any of the lookup lists, set up entirely by the LookupMember that
 * LookupHelper::Member returns for its kind: table, caption, object name, initial message, main
 * combo and whether the buttons are disabled again. Each showing, and each successful add, update
 * or delete, refills the grid through BindLookupGrid. Clicking a row, or moving to it with the
 * keyboard, copies its ID and name into the selection, which update and delete parse as an integer
 * ID. The subclasses only pass their kind, and CreateLookupWindow maps each kind to its class.
 */
#include "masterdata/ufrmLookup.h"

#include "text/LanguageText.h"
#include "widgets/AutoHideMessage.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;
using LookupHelper::LookupKind;

namespace LookupHelper {

void BindLookupGrid(const QString &table, QTableWidget *grid, QGroupBox *box)
{
    const std::optional<QList<LookupRow>> rows = LookupRows(table);
    // Returning before the signal blocker and the clear is what keeps the old rows and title after
    // a failed read.
    if (!rows)
        return;
    // A refill is not a choice of the user: the selection handlers must not see it.
    const QSignalBlocker quiet(grid);
    // clearContents drops the items but keeps the row count; setRowCount then sizes the grid to
    // the new list.
    grid->clearContents();
    grid->setRowCount(int(rows->size()));
    for (int r = 0; r < rows->size(); ++r) {
        const LookupRow &row = rows->at(r);
        grid->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        grid->setItem(r, 1, new QTableWidgetItem(QString::number(row.id)));
        grid->setItem(r, 2, new QTableWidgetItem(row.name));
    }
    box->setTitle(Tr(u"记录总数: %1"_s).arg(rows->size()));
}

}  // namespace LookupHelper

TfrmLookup::TfrmLookup(LookupKind kind, QWidget *parent)
    : TfrmBaseForm(parent)
    , m_member(LookupHelper::Member(kind))
{
    // The object name is "frm" followed by className without its first character; for example,
    // "Tx" gives "frmx".
    setObjectName(u"frm"_s + m_member.className.mid(1));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(m_member.caption);
    resize(820, 600);

    sgList->setColumnCount(3);
    sgList->setHorizontalHeaderLabels({u"序号"_s, u"ID"_s, m_member.caption});
    sgList->setColumnWidth(0, 60);
    // The hidden column still holds the ID that sgListClick reads for update and delete.
    sgList->setColumnHidden(1, true);
    sgList->setColumnWidth(2, 700);
    sgList->setRowCount(0);

    if (!m_member.initialMessage.isEmpty())
        lblMsg->setText(m_member.initialMessage);  // the running countdown puts the resting text back

    connect(btnAdd, &QPushButton::clicked, this, &TfrmLookup::btnAddClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TfrmLookup::btnUpdateClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmLookup::btnDeleteClick);
    connect(btnClean, &QPushButton::clicked, this, &TfrmLookup::btnCleanClick);
    connect(sgList, &QTableWidget::cellClicked, this, &TfrmLookup::sgListClick);
    // Moving through the list with the keyboard selects rows as clicks do.
    connect(sgList, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (sgList->hasFocus())
            sgListClick(row);
    });
}

void TfrmLookup::showEvent(QShowEvent *event)
{
    TfrmBaseForm::showEvent(event);
    // Every showing reads the table again, so changes made elsewhere appear when the window is
    // reopened.
    FormShow();
}

void TfrmLookup::FormShow()
{
    LookupHelper::BindLookupGrid(m_member.table, sgList, gbList);
}

void TfrmLookup::changed(bool disableButtons)
{
    LookupHelper::BindLookupGrid(m_member.table, sgList, gbList);
    // Only members that name a main combo emit, so the main window refills just the combo boxes
    // that offer this list.
    if (!m_member.mainCombo.isEmpty())
        emit lookupChanged(m_member.table);
    // Update and delete pass true; add passes false, since adding does not depend on a selected
    // row.
    if (disableButtons && m_member.disableAfterChange) {
        btnUpdate->setEnabled(false);
        btnDelete->setEnabled(false);
    }
    // The name field is cleared after every successful change, but the stored selection stays.
    edtName->clear();
}

void TfrmLookup::btnAddClick()
{
    if (LookupHelper::InsertLookupName(m_member.table, edtName->text())) {
        ShowMsg(Tr(u"提示: 增加成功！"_s));
        changed(false);
    } else {
        ShowMsg(Tr(u"提示: 增加失败！"_s));
    }
}

void TfrmLookup::btnUpdateClick()
{
    bool ok = false;
    // Before any row is clicked the ID is empty, toLongLong fails, and the failure message appears
    // without a database call.
    const qint64 id = m_selectionId.toLongLong(&ok);
    if (ok && LookupHelper::UpdateLookupName(m_member.table, id, edtName->text())) {
        ShowMsg(Tr(u"提示: 修改成功！"_s));
        changed(true);
    } else {
        ShowMsg(Tr(u"提示: 修改失败！"_s));
    }
}

void TfrmLookup::btnDeleteClick()
{
    bool ok = false;
    const qint64 id = m_selectionId.toLongLong(&ok);
    if (ok && LookupHelper::DeleteLookupName(m_member.table, id)) {
        ShowMsg(Tr(u"提示: 删除成功！"_s));
        changed(true);
    } else {
        ShowMsg(Tr(u"提示: 删除失败！"_s));
    }
}

void TfrmLookup::btnCleanClick()
{
    edtName->clear();
}

void TfrmLookup::sgListClick(int row)
{
    // The ID item is missing for a row outside the grid, such as -1 when the current cell is
    // cleared, and then nothing changes.
    const QTableWidgetItem *id = sgList->item(row, 1);
    if (!id)
        return;
    m_selectionId = id->text();
    const QTableWidgetItem *name = sgList->item(row, 2);
    m_selectionName = name ? name->text() : QString();
    edtName->setText(m_selectionName);
    btnUpdate->setEnabled(true);
    btnDelete->setEnabled(true);
}

TfrmSchool::TfrmSchool(QWidget *parent)
    : TfrmLookup(LookupKind::School, parent)
{}

TfrmGrade::TfrmGrade(QWidget *parent)
    : TfrmLookup(LookupKind::Grade, parent)
{}

TfrmMajor::TfrmMajor(QWidget *parent)
    : TfrmLookup(LookupKind::Major, parent)
{}

TfrmTeacher::TfrmTeacher(QWidget *parent)
    : TfrmLookup(LookupKind::Teacher, parent)
{}

TfrmClasstime::TfrmClasstime(QWidget *parent)
    : TfrmLookup(LookupKind::Classtime, parent)
{}

TfrmClassroom::TfrmClassroom(QWidget *parent)
    : TfrmLookup(LookupKind::Classroom, parent)
{}

TfrmProductUnit::TfrmProductUnit(QWidget *parent)
    : TfrmLookup(LookupKind::ProductUnit, parent)
{}

TfrmPayType::TfrmPayType(QWidget *parent)
    : TfrmLookup(LookupKind::PayType, parent)
{}

TfrmAccountant::TfrmAccountant(QWidget *parent)
    : TfrmLookup(LookupKind::Accountant, parent)
{}

TfrmReCheck::TfrmReCheck(QWidget *parent)
    : TfrmLookup(LookupKind::ReCheck, parent)
{}

TfrmCashier::TfrmCashier(QWidget *parent)
    : TfrmLookup(LookupKind::Cashier, parent)
{}

TfrmRemark::TfrmRemark(QWidget *parent)
    : TfrmLookup(LookupKind::Remark, parent)
{}

TfrmLookup *CreateLookupWindow(LookupKind kind, QWidget *parent)
{
    switch (kind) {
    case LookupKind::School: return new TfrmSchool(parent);
    case LookupKind::Grade: return new TfrmGrade(parent);
    case LookupKind::Major: return new TfrmMajor(parent);
    case LookupKind::Teacher: return new TfrmTeacher(parent);
    case LookupKind::Classtime: return new TfrmClasstime(parent);
    case LookupKind::Classroom: return new TfrmClassroom(parent);
    case LookupKind::ProductUnit: return new TfrmProductUnit(parent);
    case LookupKind::PayType: return new TfrmPayType(parent);
    case LookupKind::Accountant: return new TfrmAccountant(parent);
    case LookupKind::ReCheck: return new TfrmReCheck(parent);
    case LookupKind::Cashier: return new TfrmCashier(parent);
    case LookupKind::Remark: return new TfrmRemark(parent);
    }
    // Reached only for a kind outside the listed enumerators; no window is created.
    return nullptr;
}
