/*
 * A base dialog with a name edit, add, update, delete and clean buttons, and a list grid, built
 * from its Ui form. The constructor copies the form's widgets into members so derived windows
 * reach them directly. showEvent centres the dialog on its owner each time it is shown.
 */
#include "helpers/ufrmBaseForm.h"

#include "helpers/AutoHideMessage.h"
#include "helpers/ListGrid.h"
#include "helpers/WindowHelper.h"
#include "ui_ufrmBaseForm.h"

#include <QHeaderView>

TfrmBaseForm::TfrmBaseForm(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TfrmBaseForm)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmBaseForm"));
    // These members point into the Ui object. They stay valid until the destructor deletes ui.
    grpCtrl = ui->grpCtrl;
    lblName = ui->lblName;
    edtName = ui->edtName;
    lblMsg = ui->lblMsg;
    btnAdd = ui->btnAdd;
    btnUpdate = ui->btnUpdate;
    btnDelete = ui->btnDelete;
    btnClean = ui->btnClean;
    gbList = ui->gbList;
    sgList = ui->sgList;

    ListGrid::setUp(sgList, RowHeight);
    // Messages on lblMsg hide again on their own; ShowMsg passes its text through this object.
    tmrAutoHideMsg = AutoHideMessage::forLabel(lblMsg, QStringLiteral("提示"));

    WindowHelper::CloseOnEscape(this);
}

TfrmBaseForm::~TfrmBaseForm()
{
    delete ui;
}

void TfrmBaseForm::ShowMsg(const QString &text)
{
    tmrAutoHideMsg->showMessage(text);
}

void TfrmBaseForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centring follows the base showEvent and runs on every show, not only the first.
    WindowHelper::CentreOnOwner(this);
}
