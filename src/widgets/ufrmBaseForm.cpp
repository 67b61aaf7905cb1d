/*
 * Builds the shared list-editor dialog from its Designer form, copies the generated controls into
 * public pointers for deriving windows, and wires the list look, the self-clearing message line
 * and Esc-to-close.
 */
#include "widgets/ufrmBaseForm.h"

#include "text/LanguageText.h"
#include "ui_ufrmBaseForm.h"
#include "widgets/AutoHideMessage.h"
#include "widgets/ListGrid.h"
#include "widgets/WindowHelper.h"

#include <QHeaderView>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

TfrmBaseForm::TfrmBaseForm(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TfrmBaseForm)
{
    ui->setupUi(this);
    setObjectName(u"frmBaseForm"_s);
    // These pointers are valid only after setupUi has created the widgets, so every copy comes
    // after it.
    grpCtrl = ui->grpCtrl;
    lblName = ui->lblName;
    edtName = ui->edtName;
    lblMsg = ui->lblMsg;
    // the message line shows its resting text in the chosen language from the start
    lblMsg->setText(Tr(u"提示"_s));
    btnAdd = ui->btnAdd;
    btnUpdate = ui->btnUpdate;
    btnDelete = ui->btnDelete;
    btnClean = ui->btnClean;
    gbList = ui->gbList;
    sgList = ui->sgList;

    ListGrid::setUp(sgList, RowHeight);
    tmrAutoHideMsg = AutoHideMessage::forLabel(lblMsg, Tr(u"提示"_s));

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
    // Done on every show, so a reopened dialog is centred on its owner again.
    WindowHelper::CentreOnOwner(this);
}
