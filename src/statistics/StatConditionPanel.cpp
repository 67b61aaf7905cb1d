/*
 * Builds the shared condition panel from its designer form. Each condition's tick, inputs,
 * remembered setting and optional name list sit together in one Condition record, so construction,
 * FormShow and the toggled handler all walk the same list. FormShow sets everything from the
 * settings with m_loading raised, so the toggled and index-changed handlers it triggers enable
 * inputs without writing the values back. Outside it, every tick and display-mode change is
 * written to its setting at once. The display mode also drives the export buttons and the
 * showStyleChanged signal.
 */
#include "statistics/StatConditionPanel.h"

#include "text/LanguageText.h"
#include "ui_StatConditionPanel.h"
#include "widgets/MyHelperWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

TStatConditionPanel::TStatConditionPanel(QWidget *parent)
    : QGroupBox(parent)
    , ui(new Ui::TStatConditionPanel)
{
    ui->setupUi(this);
    // hints of controls the window translation leaves alone (it translates buttons' hints only)
    ui->edtReceiptNO->setToolTip(Tr(u"收据编号中包含的文字"_s));
    ui->edtStudent->setToolTip(Tr(u"学号或姓名中包含的文字"_s));
    ui->edtCourse->setToolTip(Tr(u"课程编号或内容中包含的文字"_s));
    // The form's widgets are copied into public members so the windows reach them without the
    // generated form class.
    chkReceiptDate = ui->chkReceiptDate;
    deBegein = ui->deBegein;
    deEnd = ui->deEnd;
    chkReceiptNO = ui->chkReceiptNO;
    edtReceiptNO = ui->edtReceiptNO;
    chkPayType = ui->chkPayType;
    cbPayType = ui->cbPayType;
    imgRefreshPayType = ui->imgRefreshPayType;
    chkAccountant = ui->chkAccountant;
    cbAccountant = ui->cbAccountant;
    imgRefreshAccountant = ui->imgRefreshAccountant;
    chkRecheck = ui->chkRecheck;
    cbRecheck = ui->cbRecheck;
    imgRefreshRecheck = ui->imgRefreshRecheck;
    chkCashier = ui->chkCashier;
    cbCashier = ui->cbCashier;
    imgRefreshCashier = ui->imgRefreshCashier;
    chkStudent = ui->chkStudent;
    edtStudent = ui->edtStudent;
    chkCourse = ui->chkCourse;
    edtCourse = ui->edtCourse;
    cbShowStyle = ui->cbShowStyle;
    btnStat = ui->btnStat;
    btnExportExcel = ui->btnExportExcel;
    btnExportDoc = ui->btnExportDoc;
    btnExportHtml = ui->btnExportHtml;

    // The captions are added in ShowStyle order, so a list index is a ShowStyle value.
    cbShowStyle->addItems(StatConditions::showStyleCaptions());
    // Inputs wait for FormShow, which ticks the conditions and enables them.
    for (const Condition &c : allConditions())
        for (QWidget *input : c.inputs)
            input->setEnabled(false);

    // One reload icon serves all four refresh buttons. Conditions without a list have no refresh
    // button and skip the rest of the loop.
    const QIcon refreshIcon = style()->standardIcon(QStyle::SP_BrowserReload);
    for (const Condition &c : allConditions()) {
        // c is captured by value: allConditions returns a temporary list, so a reference would
        // dangle once the constructor ends.
        connect(c.check, &QCheckBox::toggled, this, [this, c](bool ticked) { conditionClick(c, ticked); });
        if (!c.refresh)
            continue;
        c.refresh->setIcon(refreshIcon);
        // A refresh refills the list from its table on demand, without waiting for the next
        // FormShow.
        connect(c.refresh, &QToolButton::clicked, this, [c] { MyHelper::BindNameCombo(c.table, c.list); });
    }
    // Connected last, so the index change that addItems causes above is not handled and writes no
    // setting.
    connect(cbShowStyle, &QComboBox::currentIndexChanged, this, &TStatConditionPanel::cbShowStyleChange);
}

TStatConditionPanel::~TStatConditionPanel()
{
    delete ui;
}

QList<TStatConditionPanel::Condition> TStatConditionPanel::allConditions() const
{
    // Date, receipt number, student and course have no list: list and refresh stay null and table
    // stays empty, which is how the loops tell them apart.
    return {{chkReceiptDate, {deBegein, deEnd}, &Settings::StatReceiptDate},
            {chkReceiptNO, {edtReceiptNO}, &Settings::StatReceiptNO},
            {chkPayType,
             {cbPayType, imgRefreshPayType},
             &Settings::StatPayType,
             cbPayType,
             imgRefreshPayType,
             u"tb_PayType"_s},
            {chkAccountant,
             {cbAccountant, imgRefreshAccountant},
             &Settings::StatAccount,
             cbAccountant,
             imgRefreshAccountant,
             u"tb_Accountant"_s},
            {chkRecheck,
             {cbRecheck, imgRefreshRecheck},
             &Settings::StatRecheck,
             cbRecheck,
             imgRefreshRecheck,
             u"tb_Recheck"_s},
            {chkCashier,
             {cbCashier, imgRefreshCashier},
             &Settings::StatCashier,
             cbCashier,
             imgRefreshCashier,
             u"tb_Cashier"_s},
            {chkStudent, {edtStudent}, &Settings::StatStudent},
            {chkCourse, {edtCourse}, &Settings::StatCourse}};
}

void TStatConditionPanel::FormShow(const QDate &today)
{
    // Raised until the end, so the handlers that the setters below fire do not write back to the
    // settings what was just read from them.
    m_loading = true;
    const int style = StatConditions::ReadShowStyle();
    if (cbShowStyle->currentIndex() == style)
        cbShowStyleChange(style);  // no change signal, but the buttons and the view must follow
    else
        cbShowStyle->setCurrentIndex(style);

    // The date range is not remembered; each showing covers the current month up to today.
    deBegein->setDate(QDate(today.year(), today.month(), 1));
    deEnd->setDate(today);

    for (const Condition &c : allConditions()) {
        const bool ticked = c.setting->read();
        // setChecked fires toggled only when the tick changes; conditionClick then enables the
        // inputs too, and m_loading keeps the setting unwritten.
        c.check->setChecked(ticked);
        for (QWidget *input : c.inputs)
            input->setEnabled(ticked);  // also when the tick did not change
        if (c.list)
            MyHelper::BindNameCombo(c.table, c.list);
    }
    m_loading = false;
}

void TStatConditionPanel::conditionClick(const Condition &condition, bool ticked)
{
    for (QWidget *input : condition.inputs)
        input->setEnabled(ticked);
    // Only an operator's click is remembered; FormShow's own setChecked calls leave the settings
    // as they were read.
    if (!m_loading)
        condition.setting->write(ticked);
}

void TStatConditionPanel::cbShowStyleChange(int index)
{
    // A combo with no current item reports -1; nothing is written or emitted then.
    if (index < 0)
        return;
    if (!m_loading)
        StatConditions::WriteShowStyle(index);
    // The exports write the figures grid; a chart mode has nothing to export.
    const bool figures = index == StatConditions::Figures;
    btnExportExcel->setEnabled(figures);
    btnExportDoc->setEnabled(figures);
    btnExportHtml->setEnabled(figures);
    emit showStyleChanged(index);
}

int TStatConditionPanel::showStyle() const
{
    // Also -1 when the list has no item; the windows compare it against StatConditions values.
    return cbShowStyle->currentIndex();
}

StatConditions::Conditions TStatConditionPanel::conditions() const
{
    StatConditions::Conditions c;
    // The dates are read only when the box is ticked. Otherwise from and to stay invalid QDate
    // values, which Check never looks at because byDate is false.
    c.byDate = chkReceiptDate->isChecked();
    if (c.byDate) {
        c.from = deBegein->date();
        c.to = deEnd->date();
    }
    // The texts are trimmed here, and Check and ReceiptFilter trim them again. List names are
    // taken as the combo shows them, and are empty when the list is empty.
    if (chkReceiptNO->isChecked())
        c.receiptNO = edtReceiptNO->text().trimmed();
    if (chkPayType->isChecked())
        c.payType = cbPayType->currentText();
    if (chkAccountant->isChecked())
        c.accountant = cbAccountant->currentText();
    if (chkRecheck->isChecked())
        c.recheck = cbRecheck->currentText();
    if (chkCashier->isChecked())
        c.cashier = cbCashier->currentText();
    if (chkStudent->isChecked())
        c.student = edtStudent->text().trimmed();
    if (chkCourse->isChecked())
        c.course = edtCourse->text().trimmed();
    return c;
}
