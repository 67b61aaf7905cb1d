/*
 * Builds the account window and keeps it in step with UserStore. The constructor points the public
 * members at the designer widgets, translates the role and state combo boxes while keeping their
 * stored texts as item data, and sets up the grid. Each showing reloads the list. A click or a
 * keyboard move in the list fills the fields and sets m_selectedId. 增加, 修改 and 删除 pass typedInput
 * and that ID to UserStore, and showOutcome reports the result; after a success it reloads the
 * list and returns to adding.
 */
#include "admin/ufrmUser.h"

#include "admin/UserStore.h"
#include "text/LanguageText.h"
#include "ui_ufrmUser.h"
#include "widgets/ADOHelperCombo.h"
#include "widgets/AutoHideMessage.h"
#include "widgets/ListGrid.h"
#include "widgets/WindowHelper.h"

#include <QComboBox>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidgetItem>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;
using UserStore::Outcome;

namespace {

// The grid takes ownership of the item once setItem receives it.
QTableWidgetItem *cell(const QString &text)
{
    return new QTableWidgetItem(text);
}

// A role or state: shown translated, the stored text kept as the item's data.
QTableWidgetItem *storedCell(const QString &stored)
{
    QTableWidgetItem *item = cell(Tr(stored));
    item->setData(Qt::UserRole, stored);
    return item;
}

// Chooses the item that carries stored, as SetComboBoxItemIndex chooses by text: the first item
// when none does (and stored is not empty), none when stored is empty.
void selectStored(QComboBox *combo, const QString &stored)
{
    // findData gives -1 when no item carries stored. An unknown non-empty text falls back to item
    // 0, while an empty text or an empty combo keeps -1, so nothing is shown.
    const int index = combo->findData(stored);
    combo->setCurrentIndex(index >= 0 || stored.isEmpty() || combo->count() == 0 ? index : 0);
}

}  // namespace

TfrmUser::TfrmUser(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , ui(new Ui::TfrmUser)
{
    ui->setupUi(this);
    // hints of controls the window translation leaves alone (it translates buttons' hints only)
    ui->edtPWD->setToolTip(Tr(u"修改帐号时两栏都不填写，则保留原密码"_s));
    ui->edtConfPWD->setToolTip(Tr(u"修改帐号时两栏都不填写，则保留原密码"_s));
    ui->lbl6->setText(Tr(u"用户帐号管理提示:\n\n1、admin（最高级管理员）\n可以管理所有的用户帐号\n\n2、普通管理员\n"
                         u"可以管理除 admin 外的用户帐号\n\n3、普通用户\n只能管理自己的帐号"_s));
    // Roles and states are stored as built (管理员, 有效 …): each item shows its translation and
    // carries the stored text.
    for (QComboBox *box : {ui->cbPower, ui->cbStatus}) {
        for (int i = 0; i < box->count(); ++i) {
            // The item data must be taken from the untranslated text before setItemText replaces
            // it; in the other order the stored texts would be the translations.
            box->setItemData(i, box->itemText(i));
            box->setItemText(i, Tr(box->itemText(i)));
        }
    }
    setObjectName(u"frmUser"_s);
    gbCtrl = ui->gbCtrl;
    edtUserName = ui->edtUserName;
    edtRealName = ui->edtRealName;
    edtPWD = ui->edtPWD;
    edtConfPWD = ui->edtConfPWD;
    cbStatus = ui->cbStatus;
    cbPower = ui->cbPower;
    lblMsg = ui->lblMsg;
    // the message line shows its resting text in the chosen language from the start
    lblMsg->setText(Tr(u"提示"_s));
    lbl6 = ui->lbl6;
    btnAdd = ui->btnAdd;
    btnUpdate = ui->btnUpdate;
    btnDelete = ui->btnDelete;
    btnClean = ui->btnClean;
    gbList = ui->gbList;
    sgList = ui->sgList;

    // FormCreate: the grid's headings and widths.
    ListGrid::setUp(sgList, RowHeight);
    sgList->setColumnCount(ColumnCount);
    sgList->setHorizontalHeaderLabels({u"序号"_s, u"ID"_s, u"用户名"_s, u"真实姓名"_s, u"用户权限"_s, u"状态"_s});
    sgList->setColumnWidth(ColNumber, 60);
    // The hidden ID column is never shown, but sgListClick reads the account's key from it.
    sgList->setColumnHidden(ColID, true);
    // Every column from the user name to the status is 150 wide; the row number column is 60.
    for (int c = ColUserName; c < ColumnCount; ++c)
        sgList->setColumnWidth(c, 150);
    sgList->setRowCount(0);

    tmrAutoHideMsg = AutoHideMessage::forLabel(lblMsg, Tr(u"提示"_s));

    connect(btnAdd, &QPushButton::clicked, this, &TfrmUser::btnAddClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TfrmUser::btnUpdateClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmUser::btnDeleteClick);
    connect(btnClean, &QPushButton::clicked, this, &TfrmUser::btnCleanClick);
    // cellClicked passes row and column; the lambda takes only the row.
    connect(sgList, &QTableWidget::cellClicked, this, [this](int row) { sgListClick(row); });
    // Moving through the list with the keyboard selects accounts as clicks do.
    connect(sgList, &QTableWidget::currentCellChanged, this, [this](int row) {
        // The focus test keeps current-cell changes the user did not make in the grid from
        // refilling the fields; row is -1 when no cell is current.
        if (sgList->hasFocus() && row >= 0)
            sgListClick(row);
    });

    WindowHelper::CloseOnEscape(this);
}

TfrmUser::~TfrmUser()
{
    delete ui;
}

void TfrmUser::showEvent(QShowEvent *event)
{
    // The base class runs first, then the window is centred and FormShow reloads the list on every
    // showing.
    QDialog::showEvent(event);
    WindowHelper::CentreOnOwner(this);
    FormShow();
}

void TfrmUser::FormShow()
{
    LoadList();
    btnAdd->setEnabled(UserStore::CanAdd(UserStore::SignedInActor()));
}

void TfrmUser::LoadList()
{
    const std::optional<QList<UserStore::Account>> accounts = UserStore::Accounts();
    // When the accounts cannot be read, the grid keeps its old rows.
    if (!accounts)
        return;
    // A refill is not a choice of the user: the selection handlers must not see it.
    const QSignalBlocker quiet(sgList);
    sgList->clearContents();
    // Rows are numbered from 1 in the first column: account r = 0 shows "1".
    sgList->setRowCount(int(accounts->size()));
    for (int r = 0; r < accounts->size(); ++r) {
        const UserStore::Account &a = accounts->at(r);
        sgList->setItem(r, ColNumber, cell(QString::number(r + 1)));
        sgList->setItem(r, ColID, cell(QString::number(a.id)));
        sgList->setItem(r, ColUserName, cell(a.userName));
        sgList->setItem(r, ColRealName, cell(a.realName));
        // Role and state keep their stored text in Qt::UserRole, so sgListClick can select the
        // combo items by it whatever the language.
        sgList->setItem(r, ColPower, storedCell(a.power));
        sgList->setItem(r, ColStatus, storedCell(a.status));
    }
}

void TfrmUser::ShowMsg(const QString &text)
{
    tmrAutoHideMsg->showMessage(text);
}

UserStore::Input TfrmUser::typedInput() const
{
    // The combos give their item data, which is the stored untranslated text and not the shown
    // translation. With no current item, the role or state is an empty text.
    return {edtUserName->text(),
            edtRealName->text(),
            edtPWD->text(),
            edtConfPWD->text(),
            cbPower->currentData().toString(),
            cbStatus->currentData().toString()};
}

void TfrmUser::showOutcome(Outcome outcome, const QString &action)
{
    switch (outcome) {
    case Outcome::Done:
        ShowMsg(Tr(u"提示: %1成功！"_s).arg(action));
        LoadList();
        btnCleanClick();  // also disables 修改 and 删除
        return;
    case Outcome::UserNameEmpty:
        ShowMsg(Tr(u"提示: 用户名不能为空！"_s));
        edtUserName->setFocus();
        return;
    case Outcome::RealNameEmpty:
        ShowMsg(Tr(u"提示: 真实姓名不能为空！"_s));
        edtRealName->setFocus();
        return;
    case Outcome::PasswordsDiffer: ShowMsg(Tr(u"提示: 两次输入的密码不相同！"_s)); return;
    case Outcome::UserNameTaken:
        ShowMsg(Tr(u"提示: 用户名已存在！"_s));
        edtUserName->setFocus();
        return;
    case Outcome::RealNameTaken:
        ShowMsg(Tr(u"提示: 真实姓名已存在！"_s));
        edtRealName->setFocus();
        return;
    case Outcome::LastAdministrator: ShowMsg(Tr(u"提示: 至少要保留一个有效的管理员帐号！"_s)); return;
    // These three outcomes have no message of their own and fall through to the general failure
    // line.
    case Outcome::InvalidRoleOrStatus:
    case Outcome::NotAllowed:
    case Outcome::Failed: break;
    }
    ShowMsg(Tr(u"提示: %1失败！"_s).arg(action));
}

void TfrmUser::btnAddClick()
{
    showOutcome(UserStore::AddAccount(typedInput(), UserStore::SignedInActor()), Tr(u"增加"_s));
}

void TfrmUser::btnUpdateClick()
{
    // Uses the ID last set by sgListClick; the button is disabled while that ID is 0.
    showOutcome(UserStore::UpdateAccount(m_selectedId, typedInput(), UserStore::SignedInActor()), Tr(u"修改"_s));
}

void TfrmUser::btnDeleteClick()
{
    showOutcome(UserStore::DeleteAccount(m_selectedId, UserStore::SignedInActor()), Tr(u"删除"_s));
}

void TfrmUser::btnCleanClick()
{
    // Clearing the ID returns the window to adding mode.
    m_selectedId = 0;
    btnAdd->setEnabled(UserStore::CanAdd(UserStore::SignedInActor()));
    btnUpdate->setEnabled(false);
    btnDelete->setEnabled(false);
    edtUserName->setEnabled(true);
    cbStatus->setEnabled(true);
    cbPower->setEnabled(true);
    edtUserName->clear();
    edtRealName->clear();
    edtPWD->clear();
    edtConfPWD->clear();
    // Role and state go back to their first items.
    cbPower->setCurrentIndex(0);
    cbStatus->setCurrentIndex(0);
}

void TfrmUser::sgListClick(int row)
{
    // A row without an ID item is ignored, and the fields keep what they held.
    const QTableWidgetItem *id = sgList->item(row, ColID);
    if (!id)
        return;
    auto text = [this, row](int column) {
        const QTableWidgetItem *item = sgList->item(row, column);
        return item ? item->text() : QString();
    };
    // The combos are disabled before anything else and enabled again at the end only when the
    // rights allow it.
    cbPower->setEnabled(false);
    cbStatus->setEnabled(false);
    edtUserName->setEnabled(false);  // a user name is never changed by editing

    // The account's key is read from the hidden ID text; a text that is not a number gives 0.
    m_selectedId = id->text().toLongLong();
    const QString userName = text(ColUserName);
    edtUserName->setText(userName);
    edtRealName->setText(text(ColRealName));
    auto stored = [this, row](int column) {
        const QTableWidgetItem *item = sgList->item(row, column);
        return item ? item->data(Qt::UserRole).toString() : QString();
    };
    selectStored(cbPower, stored(ColPower));
    selectStored(cbStatus, stored(ColStatus));

    btnAdd->setEnabled(false);
    // The rights are judged by the clicked account's user name, not by its ID.
    const UserStore::Rights rights = UserStore::RightsFor(UserStore::SignedInActor(), userName);
    cbPower->setEnabled(rights.roleAndStatus);
    cbStatus->setEnabled(rights.roleAndStatus);
    btnUpdate->setEnabled(rights.update);
    btnDelete->setEnabled(rights.remove);
}
