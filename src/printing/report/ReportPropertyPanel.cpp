/*
 * Builds the property form and keeps it in step with the canvas selection. refresh fills the
 * fields from the selected object with m_updating set, so editedObject returns null for the change
 * signals this filling sends, and they are not taken as edits. Edits go through applyGeometry or
 * applyProperty: each copies the object's state, changes one thing and pushes one undo command,
 * but only when something differs. The text itself is edited through the given action, which the
 * panel's button triggers and whose enabled state it follows.
 */
#include "printing/report/ReportPropertyPanel.h"

#include "printing/report/ReportDesignCanvas.h"
#include "printing/report/ReportUndoCommands.h"
#include "text/LanguageText.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

ReportPropertyPanel::ReportPropertyPanel(ReportDocument *document, ReportDesignCanvas *canvas, QAction *editText,
                                         QWidget *parent)
    : QWidget(parent)
    , m_document(document)
    , m_canvas(canvas)
{
    auto *panelLayout = new QVBoxLayout(this);
    panelLayout->setContentsMargins(6, 6, 6, 6);
    grpProperties = new QGroupBox(Tr(u"属性"_s), this);
    grpProperties->setObjectName(u"grpProperties"_s);
    grpProperties->setMinimumWidth(240);
    auto *form = new QFormLayout(grpProperties);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    // Adds a captioned row. The field's accessible name is the label without '&' and the
    // full-width colon, so "名称：" becomes "名称".
    auto row = [&](const QString &label, QWidget *field) {
        auto *caption = new QLabel(label, grpProperties);
        caption->setBuddy(field);
        field->setAccessibleName(QString(label).remove(u'&').remove(u'：'));
        form->addRow(caption, field);
    };
    lblKind = new QLabel(grpProperties);
    lblKind->setObjectName(u"lblKind"_s);
    form->addRow(Tr(u"类型："_s), lblKind);
    edtName = new QLineEdit(grpProperties);
    edtName->setObjectName(u"edtName"_s);
    row(Tr(u"名称："_s), edtName);

    // Turning keyboard tracking off makes valueChanged fire only when typing ends, not on every
    // keystroke, so one typed value becomes one undo step.
    auto spin = [&](QDoubleSpinBox *&box, const QString &name, const QString &label, double minimum, double maximum,
                    double step, const QString &suffix) {
        box = new QDoubleSpinBox(grpProperties);
        box->setObjectName(name);
        box->setRange(minimum, maximum);
        box->setDecimals(3);
        box->setSingleStep(step);
        box->setSuffix(suffix);
        box->setKeyboardTracking(false);
        row(label, box);
    };
    // W and H may go negative because a line shows its dx and dy there. For other objects
    // applyGeometry raises them to MinimumSize.
    spin(spnX, u"spnX"_s, Tr(u"左 X："_s), -2000, 2000, ReportDesignCanvas::MoveStep, Tr(u" 毫米"_s));
    spin(spnY, u"spnY"_s, Tr(u"上 Y："_s), -2000, 2000, ReportDesignCanvas::MoveStep, Tr(u" 毫米"_s));
    spin(spnW, u"spnW"_s, Tr(u"宽："_s), -2000, 2000, ReportDesignCanvas::MoveStep, Tr(u" 毫米"_s));
    spin(spnH, u"spnH"_s, Tr(u"高："_s), -2000, 2000, ReportDesignCanvas::MoveStep, Tr(u" 毫米"_s));
    // Font size runs from 1 to 200 points in half-point steps, shown with one decimal.
    spin(spnFontSize, u"spnFontSize"_s, Tr(u"字号："_s), 1, 200, 0.5, Tr(u" 磅"_s));
    spnFontSize->setDecimals(1);

    chkBold = new QCheckBox(Tr(u"粗体"_s), grpProperties);
    chkBold->setObjectName(u"chkBold"_s);
    form->addRow(QString(), chkBold);

    cbbAlign = new QComboBox(grpProperties);
    cbbAlign->setObjectName(u"cbbAlign"_s);
    // Each item carries its HAlign as int data. The alignment lambda and refresh read and find it
    // through that data, not through the row index.
    cbbAlign->addItem(Tr(u"左对齐"_s), int(HAlign::Left));
    cbbAlign->addItem(Tr(u"居中"_s), int(HAlign::Center));
    cbbAlign->addItem(Tr(u"右对齐"_s), int(HAlign::Right));
    row(Tr(u"水平对齐："_s), cbbAlign);

    auto *frames = new QWidget(grpProperties);
    // two sides a row: the panel is narrow, and "Bottom" is longer than "下"
    auto *frameLayout = new QGridLayout(frames);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto frameBox = [&](QCheckBox *&box, const QString &name, const QString &text, int row, int column) {
        box = new QCheckBox(text, frames);
        box->setObjectName(name);
        // The accessible name joins "边框" with the side, since the visible text is a single
        // character.
        box->setAccessibleName(Tr(u"边框"_s) + text);
        frameLayout->addWidget(box, row, column);
    };
    frameBox(chkFrameLeft, u"chkFrameLeft"_s, Tr(u"左"_s), 0, 0);
    frameBox(chkFrameTop, u"chkFrameTop"_s, Tr(u"上"_s), 0, 1);
    frameBox(chkFrameRight, u"chkFrameRight"_s, Tr(u"右"_s), 1, 0);
    frameBox(chkFrameBottom, u"chkFrameBottom"_s, Tr(u"下"_s), 1, 1);
    frameLayout->setColumnStretch(2, 1);
    form->addRow(Tr(u"边框："_s), frames);

    lblText = new QLabel(grpProperties);
    lblText->setObjectName(u"lblText"_s);
    lblText->setWordWrap(true);
    lblText->setTextFormat(Qt::PlainText);
    lblText->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    lblText->setMinimumHeight(60);
    lblText->setFrameShape(QFrame::StyledPanel);
    form->addRow(Tr(u"文本："_s), lblText);
    auto *btnEditText = new QPushButton(Tr(u"编辑文本…"_s), grpProperties);
    btnEditText->setObjectName(u"btnEditText"_s);
    btnEditText->setAutoDefault(false);
    form->addRow(QString(), btnEditText);
    connect(btnEditText, &QPushButton::clicked, editText, &QAction::trigger);
    // The button's enabled state is updated each time the action reports a change.
    connect(editText, &QAction::changed, btnEditText,
            [editText, btnEditText] { btnEditText->setEnabled(editText->isEnabled()); });

    // Edits from the panel, each one undo step.
    connect(edtName, &QLineEdit::editingFinished, this, [this] {
        // Trimmed. A name that is equal after trimming makes applyProperty push nothing.
        const QString name = edtName->text().trimmed();
        applyProperty(Tr(u"名称"_s), [name](ReportObject &o) { o.name = name; });
    });
    for (QDoubleSpinBox *box : {spnX, spnY, spnW, spnH})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, box] { applyGeometry(box); });
    connect(spnFontSize, &QDoubleSpinBox::valueChanged, this,
            [this](double size) { applyProperty(Tr(u"字号"_s), [size](ReportObject &o) { o.font.size = size; }); });
    // clicked and activated fire only on user interaction, not on setChecked or setCurrentIndex
    // from refresh.
    connect(chkBold, &QCheckBox::clicked, this,
            [this](bool bold) { applyProperty(Tr(u"粗体"_s), [bold](ReportObject &o) { o.font.bold = bold; }); });
    connect(cbbAlign, &QComboBox::activated, this, [this] {
        const auto align = HAlign(cbbAlign->currentData().toInt());
        applyProperty(Tr(u"对齐"_s), [align](ReportObject &o) { o.halign = align; });
    });
    for (QCheckBox *box : {chkFrameLeft, chkFrameTop, chkFrameRight, chkFrameBottom}) {
        connect(box, &QCheckBox::clicked, this, [this](bool checked) {
            // The whole frame string is rebuilt from every box, not only the one that was clicked.
            ObjectRef ref;
            const ReportObject *o = editedObject(ref);
            if (!o)
                return;
            QString frame;
            if (o->kind == ObjectKind::Cells) {
                // A Cells object keeps "1" or an empty string, so each click sets or clears all
                // sides together.
                frame = checked ? u"1"_s : QString();  // boxes are all drawn or none
            } else {
                // Letters come in the order L, T, R, B. Example: left and bottom checked gives
                // "LB".
                for (const auto &[side, letter] : frameSides()) {
                    if (side->isChecked())
                        frame += letter;
                }
            }
            applyProperty(Tr(u"边框"_s), [frame](ReportObject &o) { o.frame = frame; });
        });
    }

    panelLayout->addWidget(grpProperties);
    panelLayout->addStretch(1);
}

void ReportPropertyPanel::refresh()
{
    // Stays set until every field has been filled, so the signals sent meanwhile are not turned
    // into edits.
    m_updating = true;
    const ObjectRef ref = m_canvas->selection();
    const ReportObject *o = m_document->object(ref);
    const QList<QWidget *> all = {edtName, spnX,     spnY,         spnW,        spnH,          spnFontSize,
                                  chkBold, cbbAlign, chkFrameLeft, chkFrameTop, chkFrameRight, chkFrameBottom};
    for (QWidget *w : all)
        w->setEnabled(o != nullptr);
    if (!o) {
        lblKind->setText(Tr(u"（未选择对象）"_s));
        edtName->clear();
        for (QDoubleSpinBox *box : {spnX, spnY, spnW, spnH, spnFontSize})
            box->setValue(box->minimum() > 0 ? box->minimum() : 0);
        chkBold->setChecked(false);
        // Index -1 shows no alignment at all.
        cbbAlign->setCurrentIndex(-1);
        for (QCheckBox *box : {chkFrameLeft, chkFrameTop, chkFrameRight, chkFrameBottom})
            box->setChecked(false);
        lblText->clear();
        m_updating = false;
        emit refreshed();
        return;
    }

    lblKind->setText(ReportDesignCanvas::kindName(o->kind));
    edtName->setText(o->name);
    // For a line, X and Y are its start point and W and H its dx and dy. Example: a line from
    // (10,20) to (5,20) shows W as -5.
    if (o->kind == ObjectKind::Line) {
        spnX->setValue(o->line.x1());
        spnY->setValue(o->line.y1());
        spnW->setValue(o->line.dx());
        spnH->setValue(o->line.dy());
    } else {
        spnX->setValue(o->rect.x());
        spnY->setValue(o->rect.y());
        spnW->setValue(o->rect.width());
        spnH->setValue(o->rect.height());
    }
    const bool text = o->hasText();
    spnFontSize->setEnabled(o->hasFont());
    chkBold->setEnabled(o->hasFont());
    // Values are filled even when the fields are disabled.
    spnFontSize->setValue(o->font.size);
    chkBold->setChecked(o->font.bold);
    // Alignment applies to objects with a font and to pictures. Other objects show an empty combo
    // box.
    const bool aligned = o->hasFont() || o->kind == ObjectKind::Picture;
    cbbAlign->setEnabled(aligned);
    cbbAlign->setCurrentIndex(aligned ? cbbAlign->findData(int(o->halign)) : -1);
    const bool framed = text || o->kind == ObjectKind::Picture;
    // Compared in upper case, so a stored "lb" checks left and bottom.
    const QString frame = o->frame.toUpper();
    for (const auto &[box, letter] : frameSides()) {
        box->setEnabled(framed);
        // For Cells any non-empty frame checks all four boxes.
        box->setChecked(o->kind == ObjectKind::Cells ? !o->frame.isEmpty() : frame.contains(letter));
    }
    lblText->setText(text ? o->text : QString());

    m_updating = false;
    emit refreshed();
}

std::array<std::pair<QCheckBox *, QChar>, 4> ReportPropertyPanel::frameSides() const
{
    return {{{chkFrameLeft, u'L'}, {chkFrameTop, u'T'}, {chkFrameRight, u'R'}, {chkFrameBottom, u'B'}}};
}

const ReportObject *ReportPropertyPanel::editedObject(ObjectRef &ref) const
{
    // Null while refresh fills the fields, as described above.
    if (m_updating)
        return nullptr;
    ref = m_canvas->selection();
    return m_document->object(ref);
}

void ReportPropertyPanel::applyGeometry(QDoubleSpinBox *edited)
{
    ObjectRef ref;
    const ReportObject *o = editedObject(ref);
    if (!o)
        return;
    ObjectGeometry g = ObjectGeometry::of(*o);
    // Only the field that was edited changes, so values the panel shows rounded stay exact.
    const double v = edited->value();
    if (o->kind == ObjectKind::Line) {
        // X and Y move the whole line and keep its dx and dy. W and H move only the end point: a
        // line from (10,0) to (50,0) with W set to 20 ends at (30,0).
        if (edited == spnX)
            g.line.translate(v - g.line.x1(), 0);
        else if (edited == spnY)
            g.line.translate(0, v - g.line.y1());
        else if (edited == spnW)
            g.line.setP2(QPointF(g.line.x1() + v, g.line.y2()));
        else if (edited == spnH)
            g.line.setP2(QPointF(g.line.x2(), g.line.y1() + v));
    } else {
        // moveLeft and moveTop keep the size. Width and height are raised to at least MinimumSize.
        if (edited == spnX)
            g.rect.moveLeft(v);
        else if (edited == spnY)
            g.rect.moveTop(v);
        else if (edited == spnW)
            g.rect.setWidth(std::max(v, ReportDesignCanvas::MinimumSize));
        else if (edited == spnH)
            g.rect.setHeight(std::max(v, ReportDesignCanvas::MinimumSize));
    }
    // Example: typing a width below the minimum for an object already at the minimum yields the
    // same geometry. No command is pushed, and refresh shows the clamped value again.
    if (g == ObjectGeometry::of(*o)) {
        refresh();
        return;
    }
    m_document->undoStack()->push(new ChangeObjectGeometry(m_document, ref, g));
}

void ReportPropertyPanel::applyProperty(const QString &propertyName, const std::function<void(ReportObject &)> &change)
{
    ObjectRef ref;
    const ReportObject *o = editedObject(ref);
    if (!o)
        return;
    // Compares only the four properties the panel edits, so a change elsewhere in the copy never
    // leads to a push.
    ReportObject changed = *o;
    change(changed);
    if (changed.name == o->name && changed.font == o->font && changed.halign == o->halign && changed.frame == o->frame)
        return;
    m_document->undoStack()->push(new ChangeObjectProperties(m_document, ref, changed, propertyName));
}
