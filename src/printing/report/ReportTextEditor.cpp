/*
 * Builds the modal dialog that edits an object's text and field display format, with a tree of
 * dataset fields and page variables beside the text. The constructor fills the text edit, the
 * editable format combo and the tree from the object and the field list. Double-clicking a tree
 * item or pressing the insert button both go through insertCurrentField, which tells variables
 * from fields by the item data roles set while the tree is filled. Callers read text() and
 * format() after the dialog closes; the dialog only reads the object it is given.
 */
#include "printing/report/ReportTextEditor.h"
#include "text/LanguageText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

ReportTextEditor::ReportTextEditor(const ReportObject &object, const QList<DataSetFields> &fields, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"frmTextEditor"_s);
    setWindowTitle(object.name.isEmpty() ? Tr(u"编辑文本"_s) : Tr(u"编辑文本 - %1"_s).arg(object.name));
    setModal(true);
    resize(720, 420);

    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter, 1);

    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *lblText = new QLabel(Tr(u"文本（可混排字段，如 [Main.\"ReceiptNO\"]）："_s), left);
    edtText = new QPlainTextEdit(left);
    edtText->setObjectName(u"edtText"_s);
    edtText->setPlainText(object.text);
    // Tab moves focus out of the edit instead of typing a tab character, so the keyboard can reach
    // the format box and the tree.
    edtText->setTabChangesFocus(true);
    lblText->setBuddy(edtText);
    edtText->setAccessibleName(Tr(u"文本"_s));
    leftLayout->addWidget(lblText);
    leftLayout->addWidget(edtText, 1);
    auto *formatRow = new QHBoxLayout;
    auto *lblFormat = new QLabel(Tr(u"字段显示格式："_s), left);
    cbbFormat = new QComboBox(left);
    cbbFormat->setObjectName(u"cbbFormat"_s);
    // The combo is editable so any format string can be typed; NoInsert keeps typed text out of
    // the list, so the list holds only the presets below.
    cbbFormat->setEditable(true);
    cbbFormat->setInsertPolicy(QComboBox::NoInsert);
    // Each preset pairs the stored format string with its translated meaning; the first, empty
    // string means values are shown unchanged.
    const std::pair<QString, QString> formats[] = {
        {QString(), Tr(u"原样显示"_s)},        {u"money"_s, Tr(u"金额：两位小数"_s)},
        {u"number:0"_s, Tr(u"整数"_s)},        {u"number:2"_s, Tr(u"两位小数"_s)},
        {u"date:yyyy-MM-dd"_s, Tr(u"日期"_s)}, {u"date:yyyy-MM-dd HH:mm"_s, Tr(u"日期和时间"_s)},
    };
    for (const auto &[format, meaning] : formats) {
        cbbFormat->addItem(format);
        // The meaning goes into the tooltip role of the item just added (count() - 1), so the list
        // itself shows the bare format strings.
        cbbFormat->setItemData(cbbFormat->count() - 1, meaning, Qt::ToolTipRole);
    }
    // An object format that matches no preset still appears, as typed text, because the combo is
    // editable.
    cbbFormat->setCurrentText(object.format);
    lblFormat->setBuddy(cbbFormat);
    formatRow->addWidget(lblFormat);
    formatRow->addWidget(cbbFormat, 1);
    leftLayout->addLayout(formatRow);

    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *lblFields = new QLabel(Tr(u"字段（双击插入）："_s), right);
    tvFields = new QTreeWidget(right);
    tvFields->setObjectName(u"tvFields"_s);
    tvFields->setHeaderHidden(true);
    lblFields->setBuddy(tvFields);
    tvFields->setAccessibleName(Tr(u"字段"_s));
    // One top-level item per dataset, with its fields as children; each child carries the dataset
    // name in Qt::UserRole, which insertCurrentField uses to build [DataSet."Field"]. Top-level
    // items carry no role data, so they insert nothing.
    for (const DataSetFields &ds : fields) {
        auto *top = new QTreeWidgetItem(tvFields, {ds.dataSet});
        for (const QString &field : ds.fields) {
            auto *item = new QTreeWidgetItem(top, {field});
            item->setData(0, Qt::UserRole, ds.dataSet);
        }
    }
    auto *variables = new QTreeWidgetItem(tvFields, {Tr(u"变量"_s)});
    for (const auto &[variable, meaning] :
         {std::pair{u"[Line#]"_s, Tr(u"行号"_s)}, std::pair{u"[Page#]"_s, Tr(u"页码"_s)},
          std::pair{u"[TotalPages#]"_s, Tr(u"总页数"_s)}}) {
        // The shown text joins the variable and its meaning with a full-width space, so it cannot
        // be inserted as is; the bare variable goes into Qt::UserRole + 1.
        auto *item = new QTreeWidgetItem(variables, {variable + u"　"_s + meaning});
        item->setData(0, Qt::UserRole + 1, variable);
    }
    // With no datasets the first top-level item is the variables group, so that group is expanded
    // instead.
    if (tvFields->topLevelItemCount() > 0)
        tvFields->topLevelItem(0)->setExpanded(true);
    btnInsertField = new QPushButton(Tr(u"插入字段"_s), right);
    btnInsertField->setObjectName(u"btnInsertField"_s);
    // Keeps this button from becoming the default when it has focus, so Enter still reaches the
    // dialog's OK button.
    btnInsertField->setAutoDefault(false);
    rightLayout->addWidget(lblFields);
    rightLayout->addWidget(tvFields, 1);
    rightLayout->addWidget(btnInsertField);
    // The text side gets three parts of the width for every two of the field side.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    connect(tvFields, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { insertCurrentField(item); });
    // The tree's current item may be null when nothing is selected; insertCurrentField returns at
    // once for null.
    connect(btnInsertField, &QPushButton::clicked, this, [this] { insertCurrentField(tvFields->currentItem()); });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Tr(u"确定"_s));
    buttons->button(QDialogButtonBox::Cancel)->setText(Tr(u"取消"_s));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    edtText->setFocus();
}

QString ReportTextEditor::text() const
{
    return edtText->toPlainText();
}

QString ReportTextEditor::format() const
{
    // Blanks typed around the format are dropped; an empty result means values are shown as they
    // are.
    return cbbFormat->currentText().trimmed();
}

void ReportTextEditor::insertField(const QString &dataSet, const QString &field)
{
    // For example dataSet Main and field ReceiptNO insert [Main."ReceiptNO"]; focus returns to the
    // edit so typing can go on after a button click.
    edtText->insertPlainText(u"[%1.\"%2\"]"_s.arg(dataSet, field));
    edtText->setFocus();
}

void ReportTextEditor::insertCurrentField(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Variables are checked first, through the role that only variable items carry.
    const QString variable = item->data(0, Qt::UserRole + 1).toString();
    if (!variable.isEmpty()) {
        edtText->insertPlainText(variable);
        edtText->setFocus();
        return;
    }
    // Field items carry their dataset in Qt::UserRole; group items carry neither role, so nothing
    // is inserted for them.
    const QString dataSet = item->data(0, Qt::UserRole).toString();
    if (!dataSet.isEmpty())
        insertField(dataSet, item->text(0));
}
