/*
 * A dialog offering the template's own paper, four standard sizes and a custom size. The combo
 * box's first entry is the template paper and its last is Custom, and each standard entry carries
 * its QPageSize id as item data. paperChosen() keeps the width, height and orientation controls in
 * step with the chosen entry. pageLayout() builds the result from the entry's id or from the spin
 * boxes.
 */
#include "printing/report/ReportPageSetup.h"
#include "text/LanguageText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPageSize>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {

// Index of the template paper entry in cbbPaper; the Custom entry is the last index.
constexpr int TemplatePaper = 0;
constexpr QPageSize::PageSizeId StandardPapers[] = {QPageSize::A4, QPageSize::A5, QPageSize::B5, QPageSize::Letter};

// Millimetres with up to 5 significant digits, so 210.0 shows as "210" and 148.5 as "148.5".
QString mm(double v)
{
    return QString::number(v, 'g', 5);
}

}  // namespace

ReportPageSetup::ReportPageSetup(const QSizeF &templatePaper, const QPageLayout &current, QWidget *parent)
    : QDialog(parent)
    , m_templatePaper(templatePaper)
{
    setObjectName(u"frmPageSetup"_s);
    setWindowTitle(Tr(u"页面设置"_s));

    cbbPaper = new QComboBox(this);
    cbbPaper->setObjectName(u"cbbPaper"_s);
    cbbPaper->addItem(Tr(u"模板纸张（%1 × %2 毫米）"_s).arg(mm(templatePaper.width()), mm(templatePaper.height())));
    for (const QPageSize::PageSizeId id : StandardPapers) {
        const QSizeF size = QPageSize::size(id, QPageSize::Millimeter);
        cbbPaper->addItem(Tr(u"%1（%2 × %3 毫米）"_s).arg(QPageSize::name(id), mm(size.width()), mm(size.height())),
                          int(id));
    }
    // Custom is added last, which paperChosen() and pageLayout() rely on to recognise it by index.
    cbbPaper->addItem(Tr(u"自定义"_s), int(QPageSize::Custom));

    auto spin = [this](const QString &name) {
        auto *s = new QDoubleSpinBox(this);
        s->setObjectName(name);
        // Sizes are limited to 10–2000 mm, and values outside that range are clamped by the spin
        // box.
        s->setRange(10, 2000);
        s->setDecimals(1);
        s->setSingleStep(0.1);
        s->setSuffix(Tr(u" 毫米"_s));
        return s;
    };
    edtWidth = spin(u"edtWidth"_s);
    edtHeight = spin(u"edtHeight"_s);
    rbtnPortrait = new QRadioButton(Tr(u"纵向"_s), this);
    rbtnPortrait->setObjectName(u"rbtnPortrait"_s);
    rbtnLandscape = new QRadioButton(Tr(u"横向"_s), this);
    rbtnLandscape->setObjectName(u"rbtnLandscape"_s);
    auto *orientation = new QHBoxLayout;
    orientation->addWidget(rbtnPortrait);
    orientation->addWidget(rbtnLandscape);
    orientation->addStretch();
    auto *group = new QButtonGroup(this);
    group->addButton(rbtnPortrait);
    group->addButton(rbtnLandscape);

    auto *form = new QFormLayout;
    form->addRow(Tr(u"纸张"_s), cbbPaper);
    form->addRow(Tr(u"宽度"_s), edtWidth);
    form->addRow(Tr(u"高度"_s), edtHeight);
    form->addRow(Tr(u"方向"_s), orientation);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    rbtnPortrait->setChecked(true);
    // With no earlier layout, the dialog opens on the template paper. An earlier layout selects
    // the entry with its page size id; an id not in the list (findData gives -1) selects Custom,
    // and the spin boxes show its size.
    int index = TemplatePaper;
    if (current.isValid()) {
        const QSizeF size = current.pageSize().size(QPageSize::Millimeter);
        index = cbbPaper->findData(int(current.pageSize().id()));
        if (index < 0)
            index = cbbPaper->count() - 1;
        edtWidth->setValue(size.width());
        edtHeight->setValue(size.height());
        rbtnLandscape->setChecked(current.orientation() == QPageLayout::Landscape);
    }
    cbbPaper->setCurrentIndex(index);
    // Run once directly so the controls match the initial entry; it is connected only afterwards,
    // so the setCurrentIndex above does not run it.
    paperChosen();
    connect(cbbPaper, &QComboBox::currentIndexChanged, this, &ReportPageSetup::paperChosen);
}

// Only Custom enables the size boxes. The template paper disables the orientation buttons and
// forces portrait, because its size already has the designed orientation. A standard paper fills
// the boxes with its size, and Custom keeps whatever the boxes held.
void ReportPageSetup::paperChosen()
{
    const int index = cbbPaper->currentIndex();
    const bool custom = index == cbbPaper->count() - 1;
    edtWidth->setEnabled(custom);
    edtHeight->setEnabled(custom);
    rbtnPortrait->setEnabled(index != TemplatePaper);
    rbtnLandscape->setEnabled(index != TemplatePaper);
    if (index == TemplatePaper) {
        edtWidth->setValue(m_templatePaper.width());
        edtHeight->setValue(m_templatePaper.height());
        rbtnPortrait->setChecked(true);
    } else if (!custom) {
        const QSizeF size =
            QPageSize::size(QPageSize::PageSizeId(cbbPaper->currentData().toInt()), QPageSize::Millimeter);
        edtWidth->setValue(size.width());
        edtHeight->setValue(size.height());
    }
}

bool ReportPageSetup::usesTemplatePaper() const
{
    return cbbPaper->currentIndex() == TemplatePaper;
}

// A standard entry uses its id. The template paper and Custom both use the spin box values as an
// exact size, so the template paper comes out at exactly its millimetres.
QPageLayout ReportPageSetup::pageLayout() const
{
    const int index = cbbPaper->currentIndex();
    QPageSize size;
    if (index > TemplatePaper && index < cbbPaper->count() - 1)
        size = QPageSize(QPageSize::PageSizeId(cbbPaper->currentData().toInt()));
    else
        size = QPageSize(QSizeF(edtWidth->value(), edtHeight->value()), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    // The template paper is always portrait, whatever the buttons show.
    const auto orientation =
        index != TemplatePaper && rbtnLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    // Zero margins in full page mode let the whole sheet be painted.
    QPageLayout layout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}
