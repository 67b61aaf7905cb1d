#pragma once

#include "masterdata/LookupHelper.h"
#include "widgets/ufrmBaseForm.h"

#include <QString>

class QGroupBox;
class QShowEvent;
class QTableWidget;

namespace LookupHelper {

// Fills grid with the whole table, newest first: column 0 the running number from 1, column 1
// the ID (hidden), column 2 the name; box's title becomes "记录总数: " and the count. When the
// table cannot be read, grid and title keep what they showed.
void BindLookupGrid(const QString &table, QTableWidget *grid, QGroupBox *box);

}  // namespace LookupHelper

// The editor of one lookup list, on the base window: a name field, 增加 / 修改 / 删除 / 清空, and
// the list. The twelve lists are the subclasses below; they differ only in their member of
// LookupHelper::LookupMembers() (table, caption, whether 修改 and 删除 are disabled again after
// a successful change, whether a main-window combo box offers the list).
//
// The window is created once and shown non-modally; closing only hides it. Every showing reads
// the list afresh; the typed name, the selected row and the button states survive closing.
class TfrmLookup : public TfrmBaseForm
{
    Q_OBJECT

public:
    const LookupHelper::LookupMember &member() const { return m_member; }

    // The row last clicked: its ID and name (both empty until the first click). A successful
    // change does not clear it.
    QString selectionId() const { return m_selectionId; }
    QString selectionName() const { return m_selectionName; }

signals:
    // After a successful add, update or delete in a list that a combo box of the receipt editor
    // offers; the main window then refills that combo box from table (its 30 newest names, the
    // first selected). Emitted only by these five windows:
    //   TfrmClasstime   "tb_Classtime"   -> cbbClasstime
    //   TfrmPayType     "tb_PayType"     -> cbbPayType
    //   TfrmAccountant  "tb_Accountant"  -> cbbAccountant
    //   TfrmReCheck     "tb_ReCheck"     -> cbbRecheck
    //   TfrmCashier     "tb_Cashier"     -> cbbCashier
    // member().mainCombo holds the combo box's name.
    void lookupChanged(const QString &table);

protected:
    TfrmLookup(LookupHelper::LookupKind kind, QWidget *parent);
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void btnAddClick();
    void btnUpdateClick();
    void btnDeleteClick();
    void btnCleanClick();
    void sgListClick(int row);
    void changed(bool disableButtons);

    const LookupHelper::LookupMember &m_member;
    QString m_selectionId;
    QString m_selectionName;
};

class TfrmSchool final : public TfrmLookup
{
    Q_OBJECT

public:
    explicit TfrmSchool(QWidget *parent = nullptr);
};

class TfrmGrade final : public TfrmLookup
{
    Q_OBJECT

public:
    explicit TfrmGrade(QWidget *parent = nullptr);
};

class TfrmMajor final : public TfrmLookup
{
    Q_OBJECT

public:
    explicit TfrmMajor(QWidget *parent = nullptr);
};

class TfrmTeacher final : public TfrmLookup
{
    Q_OBJECT

public:
    explicit TfrmTeacher(QWidget *parent = nullptr);
};

class TfrmClasstime final : public TfrmLookup
{
    Q_OBJECT

public:
    explicit TfrmClasstime(QWidget *parent = nullptr);
};

class TfrmClassroom final : public TfrmLookup
{
    Q_OBJECT

public:
    explicit TfrmClassroom(QWidget *parent = nullptr);
};

class TfrmProductUnit final : public TfrmLookup
{
    Q_OBJECT

public:
    explicit TfrmProductUnit(QWidget *parent = nullptr);
};

class TfrmPayType final : public TfrmLookup
{
    Q_OBJECT

public:
    explicit TfrmPayType(QWidget *parent = nullptr);
};

class TfrmAccountant final : public TfrmLookup
{
    Q_OBJECT

public:
    explicit TfrmAccountant(QWidget *parent = nullptr);
};

class TfrmReCheck final : public TfrmLookup
{
    Q_OBJECT

public:
    explicit TfrmReCheck(QWidget *parent = nullptr);
};

class TfrmCashier final : public TfrmLookup
{
    Q_OBJECT

public:
    explicit TfrmCashier(QWidget *parent = nullptr);
};

class TfrmRemark final : public TfrmLookup
{
    Q_OBJECT

public:
    explicit TfrmRemark(QWidget *parent = nullptr);
};

// Creates the window of a member as its own class (TfrmSchool for School, ...), owned by parent.
TfrmLookup *CreateLookupWindow(LookupHelper::LookupKind kind, QWidget *parent);
