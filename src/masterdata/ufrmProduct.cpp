/*
 * The course editor on the base window. The form's fields take the place of the base name field,
 * and the list grid gets ten columns with the ID hidden. Each showing fills the six lookup combo
 * boxes listed by lookupCombos and then the course list. A click or keyboard move in the grid
 * copies the row into the fields and stores its ID for update and delete. Add, update and delete
 * validate the price first through ReadFields, then refill the list and clear the fields after
 * success. Export and import go through the replaceable file-prompt members, and an accepted
 * import refills the list.
 */
#include "masterdata/ufrmProduct.h"

#include "exports/XlsxExport.h"
#include "masterdata/MasterDataHelper.h"
#include "masterdata/MasterDataImport.h"
#include "masterdata/ufrmImportPreview.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"
#include "ui_ufrmProduct.h"
#include "widgets/AutoHideMessage.h"
#include "widgets/DecimalKeyFilter.h"
#include "widgets/MyHelperWidgets.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStyle>
#include <QTableWidget>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;
using namespace ProductHelper;

TfrmProduct::TfrmProduct(QWidget *parent)
    : TfrmBaseForm(parent)
    , ui(new Ui::TfrmProduct)
{
    setObjectName(u"frmProduct"_s);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(u"课程信息"_s);
    resize(1080, 640);

    // The course fields take the place of the base window's name field, which stays hidden; the
    // base window's name label becomes the label of the course content.
    auto *fields = new QWidget(grpCtrl);
    ui->setupUi(fields);
    // The cast assumes grpCtrl's layout is a grid; the base name widgets leave it so the fields
    // widget can take row 0 across both columns.
    auto *ctrlLayout = qobject_cast<QGridLayout *>(grpCtrl->layout());
    ctrlLayout->removeWidget(lblName);
    ctrlLayout->removeWidget(edtName);
    edtName->hide();
    ctrlLayout->addWidget(fields, 0, 0, 1, 2);
    // The base label moves into the form's own grid, at row 0, column 2, next to the form's
    // fields.
    ui->layoutFields->addWidget(lblName, 0, 2);
    lblName->setText(u"上课内容"_s);

    edtCode = ui->edtCode;
    cbbMajor = ui->cbbMajor;
    cbbTeacher = ui->cbbTeacher;
    cbbClasstime = ui->cbbClasstime;
    cbbClassroom = ui->cbbClassroom;
    cbbProductUnit = ui->cbbProductUnit;
    edtPrice = ui->edtPrice;
    lblPrice = ui->lblPrice;
    cbbRemark = ui->cbbRemark;
    imgRefreshMajor = ui->imgRefreshMajor;
    imgRefreshTeacher = ui->imgRefreshTeacher;
    imgimgRefreshClasstime = ui->imgimgRefreshClasstime;
    imgimgRefreshClassroom = ui->imgimgRefreshClassroom;
    imgRefreshUnit = ui->imgRefreshUnit;
    imgRefreshRemark = ui->imgRefreshRemark;
    // The course content is stored in the major field (its column is headed 上课内容), so the label's
    // buddy is cbbMajor.
    lblName->setBuddy(cbbMajor);

    // The fields first, then the buttons and the list; the window opens in the course code.
    const QList<QWidget *> tabChain = {edtName,      edtCode,      cbbMajor, cbbProductUnit, cbbTeacher,
                                       cbbClasstime, cbbClassroom, edtPrice, cbbRemark,      btnAdd,
                                       btnUpdate,    btnDelete,    btnClean, sgList};
    // Each widget is chained to the one before it. The hidden edtName at the head is skipped by
    // focus, so tabbing effectively starts at edtCode.
    for (qsizetype i = 1; i < tabChain.size(); ++i)
        setTabOrder(tabChain.at(i - 1), tabChain.at(i));
    edtCode->setFocus();

    DecimalKeyFilter::install(edtPrice);

    const QStringList headers = {u"序号"_s, u"ID"_s,       u"课程编号"_s, u"上课内容"_s, u"单位"_s,
                                 u"单价"_s, u"上课老师"_s, u"上课时间"_s, u"上课地点"_s, u"备注"_s};
    sgList->setColumnCount(ColumnCount);
    sgList->setHorizontalHeaderLabels(headers);
    sgList->setColumnWidth(ColNumber, 60);
    sgList->setColumnHidden(ColID, true);
    // Every visible data column from the code onwards starts 120 pixels wide.
    for (int c = ColCode; c < ColumnCount; ++c)
        sgList->setColumnWidth(c, 120);
    sgList->setRowCount(0);

    const QIcon refreshIcon = style()->standardIcon(QStyle::SP_BrowserReload);
    // table and combo are copied into the lambda so that each refresh button rereads only its own
    // list into its own combo box.
    for (const LookupCombo &c : lookupCombos()) {
        c.refresh->setIcon(refreshIcon);
        c.refresh->setAccessibleName(c.refresh->toolTip());
        const QString table = c.table;
        QComboBox *combo = c.combo;
        connect(c.refresh, &QToolButton::clicked, this, [this, table, combo] {
            MyHelper::BindNameCombo(table, combo);
            ShowMsg(Tr(u"提示: 刷新成功！"_s));
        });
    }

    connect(btnAdd, &QPushButton::clicked, this, &TfrmProduct::btnAddClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TfrmProduct::btnUpdateClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmProduct::btnDeleteClick);
    connect(btnClean, &QPushButton::clicked, this, &TfrmProduct::btnCleanClick);
    connect(sgList, &QTableWidget::cellClicked, this, &TfrmProduct::sgListClick);

    // 导出Excel and 导入 after the base window's buttons
    btnExportExcel = new QPushButton(Tr(u"导出Excel"_s), grpCtrl);
    btnExportExcel->setObjectName(u"btnExportExcel"_s);
    btnImport = new QPushButton(Tr(u"导入"_s), grpCtrl);
    btnImport->setObjectName(u"btnImport"_s);
    // When no layout named layoutButtons exists, the two buttons are still created but get no
    // place in the layout.
    if (auto *buttons = grpCtrl->findChild<QHBoxLayout *>(u"layoutButtons"_s)) {
        const int after = buttons->indexOf(btnClean) + 1;
        buttons->insertWidget(after, btnExportExcel);
        buttons->insertWidget(after + 1, btnImport);
    }
    // These links put the two new buttons between 清空 and the list in the tab chain built above.
    setTabOrder(btnClean, btnExportExcel);
    setTabOrder(btnExportExcel, btnImport);
    setTabOrder(btnImport, sgList);
    connect(btnExportExcel, &QPushButton::clicked, this, &TfrmProduct::btnExportExcelClick);
    connect(btnImport, &QPushButton::clicked, this, &TfrmProduct::btnImportClick);
    // The export prompt proposes the given name plus ".xlsx" in the Documents folder; an empty
    // result means the operator cancelled.
    chooseExportFile = [this](const QString &proposed) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return QFileDialog::getSaveFileName(this, windowTitle(), QDir(dir).filePath(proposed + u".xlsx"_s),
                                            Tr(u"Excel文件 (*.xlsx)"_s));
    };
    chooseImportFile = [this] { return TfrmImportPreview::AskImportFile(this); };
    // Moving through the list with the keyboard selects courses as clicks do.
    connect(sgList, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (sgList->hasFocus())
            sgListClick(row);
    });
}

TfrmProduct::~TfrmProduct()
{
    delete ui;
}

QList<TfrmProduct::LookupCombo> TfrmProduct::lookupCombos() const
{
    // In the order the window fills them when it is shown.
    return {{cbbMajor, imgRefreshMajor, u"tb_Major"_s},
            {cbbTeacher, imgRefreshTeacher, u"tb_Teacher"_s},
            {cbbClasstime, imgimgRefreshClasstime, u"tb_Classtime"_s},
            {cbbClassroom, imgimgRefreshClassroom, u"tb_Classroom"_s},
            {cbbProductUnit, imgRefreshUnit, u"tb_ProductUnit"_s},
            {cbbRemark, imgRefreshRemark, u"tb_Remark"_s}};
}

void TfrmProduct::showEvent(QShowEvent *event)
{
    TfrmBaseForm::showEvent(event);
    FormShow();
}

void TfrmProduct::FormShow()
{
    // The combo boxes are filled before the list, in the order lookupCombos gives.
    for (const LookupCombo &c : lookupCombos())
        MyHelper::BindNameCombo(c.table, c.combo);
    FillList();
}

void TfrmProduct::FillList()
{
    const std::optional<QList<ProductRow>> rows = ProductRows();
    if (!rows)
        return;
    // A refill is not a choice of the user: the selection handlers must not see it.
    const QSignalBlocker quiet(sgList);
    sgList->clearContents();
    sgList->setRowCount(int(rows->size()));
    for (int r = 0; r < rows->size(); ++r) {
        const ProductRow &row = rows->at(r);
        // The texts are in column order, so index c here is grid column c; a new column must be
        // added to both this array and the headers.
        const QString texts[ColumnCount] = {QString::number(r + 1), QString::number(row.id), row.record.code,
                                            row.record.major,       row.record.productUnit,  row.priceText,
                                            row.record.teacher,     row.record.classtime,    row.record.classroom,
                                            row.record.remark};
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            // Prices are right-aligned and all other columns centred.
            item->setTextAlignment(Qt::AlignVCenter | (c == ColPrice ? Qt::AlignRight : Qt::AlignHCenter));
            sgList->setItem(r, c, item);
        }
    }
    gbList->setTitle(Tr(u"记录总数: %1"_s).arg(rows->size()));
}

std::optional<ProductRecord> TfrmProduct::ReadFields()
{
    // The price is checked first; on an error nothing else is read and the price field is selected
    // for retyping.
    const auto price = MasterDataHelper::ReadAmountField(lblPrice->text(), edtPrice->text());
    if (!price) {
        MyHelper::ShowTipMsg(price.error);
        edtPrice->setFocus();
        edtPrice->selectAll();
        return std::nullopt;
    }
    ProductRecord p;
    p.code = edtCode->text();
    p.major = cbbMajor->currentText();
    p.teacher = cbbTeacher->currentText();
    p.classtime = cbbClasstime->currentText();
    p.classroom = cbbClassroom->currentText();
    p.productUnit = cbbProductUnit->currentText();
    p.price = *price;
    p.remark = cbbRemark->currentText();
    return p;
}

void TfrmProduct::ClearFields()
{
    edtCode->clear();
    for (const LookupCombo &c : lookupCombos()) {
        // Index -1 removes the selection, and clearEditText empties the text that an editable
        // combo shows anyway.
        c.combo->setCurrentIndex(-1);
        c.combo->clearEditText();
    }
    // The price field is reset to 0 rather than to empty text.
    edtPrice->setText(u"0"_s);
}

void TfrmProduct::btnAddClick()
{
    const std::optional<ProductRecord> product = ReadFields();
    if (!product)
        return;
    // After an add the selection and the 修改 / 删除 states are left as they were.
    if (InsertProduct(*product)) {
        ShowMsg(Tr(u"提示: 增加成功！"_s));
        FillList();
        ClearFields();
    } else {
        ShowMsg(Tr(u"提示: 增加失败！"_s));
    }
}

void TfrmProduct::btnUpdateClick()
{
    const std::optional<ProductRecord> product = ReadFields();
    if (!product)
        return;
    bool ok = false;
    // The price is validated even before the selection is checked, so an invalid price is reported
    // first; with no selection, toLongLong fails and 修改失败 is shown.
    const qint64 id = m_selectionId.toLongLong(&ok);
    if (ok && UpdateProduct(id, *product)) {
        ShowMsg(Tr(u"提示: 修改成功！"_s));
        FillList();
        btnUpdate->setEnabled(false);
        btnDelete->setEnabled(false);
        ClearFields();
    } else {
        ShowMsg(Tr(u"提示: 修改失败！"_s));
    }
}

void TfrmProduct::btnDeleteClick()
{
    bool ok = false;
    // With no row chosen the empty ID fails to parse, so nothing is deleted and the failure
    // message is shown.
    const qint64 id = m_selectionId.toLongLong(&ok);
    if (ok && DeleteProduct(id)) {
        ShowMsg(Tr(u"提示: 删除成功！"_s));
        FillList();
        btnUpdate->setEnabled(false);
        btnDelete->setEnabled(false);
        ClearFields();
    } else {
        ShowMsg(Tr(u"提示: 删除失败！"_s));
    }
}

void TfrmProduct::btnCleanClick()
{
    ClearFields();
}

void TfrmProduct::sgListClick(int row)
{
    auto text = [this, row](int column) {
        const QTableWidgetItem *item = sgList->item(row, column);
        return item ? item->text() : QString();
    };
    // A row without an ID item, such as -1 when the current cell is cleared, changes neither the
    // fields nor the buttons.
    if (!sgList->item(row, ColID))
        return;
    m_selectionId = text(ColID);
    edtCode->setText(text(ColCode));
    // An editable combo box shows the stored text even when its list does not offer it.
    cbbMajor->setCurrentText(text(ColMajor));
    cbbProductUnit->setCurrentText(text(ColProductUnit));
    edtPrice->setText(text(ColPrice));
    cbbTeacher->setCurrentText(text(ColTeacher));
    cbbClasstime->setCurrentText(text(ColClasstime));
    cbbClassroom->setCurrentText(text(ColClassroom));
    cbbRemark->setCurrentText(text(ColRemark));
    btnUpdate->setEnabled(true);
    btnDelete->setEnabled(true);
}

void TfrmProduct::btnExportExcelClick()
{
    // The proposed name comes from the window title and today(); a blank or whitespace-only answer
    // counts as cancelled.
    const QString path = chooseExportFile(XlsxExport::ProposedFileName(windowTitle(), today()));
    if (path.trimmed().isEmpty())
        return;
    // The headers are 序号 followed by the course field captions, the same captions the import maps
    // its columns to.
    QStringList headers = {Tr(u"序号"_s)};
    for (const QString &caption : MasterDataImport::FieldCaptions(MasterDataImport::Kind::Courses))
        headers << Tr(caption);
    // The export reads the courses itself through ExportCourses instead of copying the grid, so
    // the written file does not depend on what the grid currently shows.
    const auto written = MasterDataImport::ExportCourses(path, windowTitle(), headers);
    if (written)
        MyHelper::ShowDoneMsg(Tr(u"导出成功！"_s));
    else
        MyHelper::ShowTipMsg(Tr(u"导出失败：%1"_s).arg(written.error));
}

void TfrmProduct::btnImportClick()
{
    const QString path = chooseImportFile();
    if (path.trimmed().isEmpty())
        return;
    // Since the preview deletes itself on close, this connection lasts only as long as that
    // preview; an accepted import refills the list.
    if (TfrmImportPreview *preview = TfrmImportPreview::openFor(MasterDataImport::Kind::Courses, path, this))
        connect(preview, &QDialog::accepted, this, &TfrmProduct::FillList);
}
