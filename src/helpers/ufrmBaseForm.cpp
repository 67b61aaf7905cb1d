#include "helpers/ufrmBaseForm.h"

#include "helpers/AutoHideMessage.h"
#include "helpers/ListGrid.h"
#include "ui_ufrmBaseForm.h"

#include <QHeaderView>
#include <QShortcut>

TfrmBaseForm::TfrmBaseForm(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TfrmBaseForm)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmBaseForm"));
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
    tmrAutoHideMsg = AutoHideMessage::forLabel(lblMsg, QStringLiteral("提示"));

    // The window sees Esc before its controls.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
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
    if (parentWidget()) {
        const QRect outer = parentWidget()->window()->frameGeometry();
        move(outer.center() - rect().center());
    }
}
