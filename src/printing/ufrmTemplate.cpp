#include "printing/ufrmTemplate.h"

#include "printing/ReceiptPrint.h"
#include "printing/ReceiptPrinter.h"
#include "printing/report/ReportDesigner.h"
#include "settings/AppPaths.h"
#include "text/LanguageText.h"
#include "ui_ufrmTemplate.h"
#include "widgets/ListGrid.h"
#include "widgets/SearchFileHelper.h"
#include "widgets/WindowHelper.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableWidget>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

void BindTemplateGrid(QTableWidget *grid)
{
    SearchFileHelper::SearchFilesToGrid(AppPaths::templateDir(), grid, true, SearchFileHelper::TemplateExtension());
}

TfrmTemplate::TfrmTemplate(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , ui(new Ui::TfrmTemplate)
{
    ui->setupUi(this);
    // hints of controls the window translation leaves alone (it translates buttons' hints only)
    ui->sg->setToolTip(Tr(u"双击修改"_s));
    setObjectName(u"frmTemplate"_s);
    lbl4 = ui->lbl4;
    lbl4->setText(Tr(lbl4->text()));  // several lines: translated line by line
    btnOpenFolder = ui->btnOpenFolder;
    btnRefresh = ui->btnRefresh;
    sg = ui->sg;

    sg->setAccessibleName(Tr(u"模板列表"_s));
    // sgGetAlignment: column 0 centred, every cell centred vertically (the shared list grid look).
    ListGrid::setUp(sg, RowHeight);
    sg->setSelectionMode(QAbstractItemView::SingleSelection);
    // Column 1's width follows the window (FormResize), not the header's stretching.
    sg->horizontalHeader()->setStretchLastSection(false);

    connect(btnOpenFolder, &QPushButton::clicked, this, &TfrmTemplate::btnOpenFolderClick);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmTemplate::btnRefreshClick);
    connect(sg, &QTableWidget::cellDoubleClicked, this, &TfrmTemplate::sgDblClick);

    WindowHelper::CloseOnEscape(this);
    FormCreate();
}

TfrmTemplate::~TfrmTemplate()
{
    delete ui;
}

QString TfrmTemplate::templateFile(const QString &templateName)
{
    return QDir(AppPaths::templateDir()).filePath(templateName + SearchFileHelper::TemplateExtension());
}

void TfrmTemplate::FormCreate()
{
    sg->setHorizontalHeaderLabels({u"序号"_s, u"模板名称"_s});
    BindTemplateGrid(sg);
    FormResize();
}

void TfrmTemplate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    WindowHelper::CentreOnOwner(this);
    FormResize();
}

void TfrmTemplate::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TfrmTemplate::FormResize()
{
    // The layout has already given the grid its new size when the window hears of its own.
    sg->setColumnWidth(0, NumberColumnWidth);
    sg->setColumnWidth(1, std::max(0, sg->width() - sg->columnWidth(0) - 30));
}

void TfrmTemplate::btnOpenFolderClick()
{
    const QString folder = AppPaths::templateDir();
    if (QFileInfo(folder).isDir())
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void TfrmTemplate::btnRefreshClick()
{
    BindTemplateGrid(sg);
}

void TfrmTemplate::sgDblClick()
{
    const int row = sg->currentRow();
    const QTableWidgetItem *item = row >= 0 ? sg->item(row, 1) : nullptr;
    if (!item)
        return;
    const QString file = templateFile(item->text());
    // A file removed since the list was made leaves the report empty: the designer opens
    // without a template and says why.
    frxRprt1.clear();
    frxRprt1.loadFromFile(file);
    ReportDesigner designer(frxRprt1, file, this);
    const ReceiptPrint::ReceiptData sample = ReceiptPrint::sampleReceipt(3);
    designer.setDataSets({sample.main, sample.detail, sample.setting});
    designer.setReceiptSource(ReceiptPrinter::storedReceipts());
    designer.exec();
}
