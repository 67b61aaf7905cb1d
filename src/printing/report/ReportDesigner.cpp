#include "printing/report/ReportDesigner.h"

#include "helpers/MyHelper.h"
#include "printing/report/ReportEngine.h"
#include "printing/report/ReportExpression.h"
#include "printing/report/ReportPreview.h"
#include "printing/report/ReportTextEditor.h"
#include "printing/report/ReportUndoCommands.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

QString unusedName(const ReportTemplate &t, const QString &stem)
{
    QSet<QString> used;
    for (const ReportPage &page : t.pages) {
        for (const ReportBand &band : page.bands) {
            for (const ReportObject &o : band.objects)
                used.insert(o.name);
        }
    }
    for (int i = 1;; ++i) {
        const QString name = stem + QString::number(i);
        if (!used.contains(name))
            return name;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ReportDesigner

ReportDesigner::ReportDesigner(ReportEngine &report, const QString &fileName, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , m_report(report)
    , m_loadError(report.loadError())
{
    setObjectName(u"frmReportDesigner"_s);
    setModal(true);
    m_document = new ReportDocument(report.reportTemplate(), fileName, this);
    buildUi();
    resize(1180, 780);

    connect(m_document, &ReportDocument::modifiedChanged, this, &ReportDesigner::updateCaption);
    connect(m_document, &ReportDocument::objectChanged, this, &ReportDesigner::objectChanged);
    connect(m_document, &ReportDocument::objectInserted, this, &ReportDesigner::objectInserted);
    connect(m_canvas, &ReportDesignCanvas::selectionChanged, this, [this](const ObjectRef &ref) {
        updatePanel();
        updateActions();
        const QRectF r = m_canvas->objectRect(ref);
        if (!r.isEmpty())
            scrollArea->ensureVisible(int(r.center().x()), int(r.center().y()), int(r.width() / 2) + 20,
                                      int(r.height() / 2) + 20);
    });
    connect(m_canvas, &ReportDesignCanvas::editTextRequested, this, [this](const ObjectRef &ref) { editText(ref); });

    if (m_document->pageCount() == 0) {
        m_canvas->setMessage(m_loadError.isEmpty() ? u"模板中没有报表页。"_s : m_loadError);
        lblStatus->setText(m_loadError.isEmpty() ? u"模板中没有报表页"_s : m_loadError);
    }
    for (int i = 0; i < m_document->pageCount(); ++i)
        tbPages->addTab(u"第 %1 页"_s.arg(i + 1));
    tbPages->setVisible(m_document->pageCount() > 0);
    connect(tbPages, &QTabBar::currentChanged, this, [this](int index) {
        m_canvas->setPage(index);
        updatePanel();
        updateActions();
    });
    m_canvas->setPage(m_document->pageCount() > 0 ? 0 : -1);
    updateCaption();
    updateActions();
    updatePanel();
}

ReportDesigner::~ReportDesigner()
{
    // The canvas draws the document: it goes first, as the document is the older child.
    delete scrollArea->takeWidget();
}

void ReportDesigner::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(u"tbDesigner"_s);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolbar->setMovable(false);
    layout->addWidget(toolbar);

    auto add = [&](QAction *&action, const QString &name, const QString &text, const QList<QKeySequence> &keys = {}) {
        if (!action)
            action = new QAction(text, this);
        action->setObjectName(name);
        if (!keys.isEmpty()) {
            action->setShortcuts(keys);
            action->setToolTip(text + u" ("_s + keys.constFirst().toString(QKeySequence::NativeText) + u')');
        }
        toolbar->addAction(action);
        return action;
    };
    add(actSave, u"actSave"_s, u"保存"_s, {QKeySequence::Save});
    connect(actSave, &QAction::triggered, this, &ReportDesigner::save);
    toolbar->addSeparator();
    actUndo = m_document->undoStack()->createUndoAction(this, u"撤销"_s);
    actUndo->setIconText(u"撤销"_s);
    add(actUndo, u"actUndo"_s, u"撤销"_s, {QKeySequence::Undo});
    actRedo = m_document->undoStack()->createRedoAction(this, u"重做"_s);
    actRedo->setIconText(u"重做"_s);
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
        redoKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Y));
    add(actRedo, u"actRedo"_s, u"重做"_s, redoKeys);
    toolbar->addSeparator();
    add(actInsertText, u"actInsertText"_s, u"插入文本"_s);
    connect(actInsertText, &QAction::triggered, this, &ReportDesigner::insertText);
    add(actEditText, u"actEditText"_s, u"编辑文本"_s);
    actEditText->setToolTip(u"编辑文本 (Enter / 双击)"_s);
    connect(actEditText, &QAction::triggered, this, [this] { editText(selectedObject()); });
    add(actDelete, u"actDelete"_s, u"删除"_s);
    actDelete->setToolTip(u"删除 (Del)"_s);
    connect(actDelete, &QAction::triggered, this, &ReportDesigner::deleteSelection);
    toolbar->addSeparator();
    add(actZoomIn, u"actZoomIn"_s, u"放大"_s, {QKeySequence::ZoomIn});
    connect(actZoomIn, &QAction::triggered, this, [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); });
    add(actZoomOut, u"actZoomOut"_s, u"缩小"_s, {QKeySequence::ZoomOut});
    connect(actZoomOut, &QAction::triggered, this, [this] { m_canvas->setZoom(m_canvas->zoom() / 1.25); });
    add(actZoom100, u"actZoom100"_s, u"100%"_s);
    connect(actZoom100, &QAction::triggered, this, [this] { m_canvas->setZoom(1); });
    toolbar->addSeparator();
    add(actPreview, u"actPreview"_s, u"预览"_s);
    actPreview->setToolTip(u"用示例数据预览"_s);
    connect(actPreview, &QAction::triggered, this, &ReportDesigner::preview);
    toolbar->addSeparator();
    QAction *close = toolbar->addAction(u"关闭"_s);
    close->setObjectName(u"actClose"_s);
    connect(close, &QAction::triggered, this, &ReportDesigner::reject);

    tbPages = new QTabBar(this);
    tbPages->setObjectName(u"tbPages"_s);
    tbPages->setAccessibleName(u"报表页"_s);
    tbPages->setExpanding(false);
    tbPages->setDrawBase(false);
    layout->addWidget(tbPages);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    scrollArea = new QScrollArea(splitter);
    scrollArea->setObjectName(u"scrollArea"_s);
    scrollArea->setWidgetResizable(true);
    scrollArea->setBackgroundRole(QPalette::Dark);
    m_canvas = new ReportDesignCanvas(m_document, scrollArea);
    scrollArea->setWidget(m_canvas);
    scrollArea->viewport()->installEventFilter(this);
    QWidget *panel = buildPropertyPanel();
    panel->setParent(splitter);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({900, 270});
    layout->addWidget(splitter, 1);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(true);
    lblStatus = new QLabel(status);
    lblStatus->setObjectName(u"lblStatus"_s);
    auto *hint = new QLabel(u"Tab 选择　Ctrl+方向键 移动 0.5 毫米　Shift+方向键 调整大小　双击 编辑文本"_s, status);
    hint->setObjectName(u"lblHint"_s);
    status->addWidget(lblStatus, 1);
    status->addPermanentWidget(hint);
    layout->addWidget(status);
}

QWidget *ReportDesigner::buildPropertyPanel()
{
    grpProperties = new QGroupBox(u"属性"_s);
    grpProperties->setObjectName(u"grpProperties"_s);
    grpProperties->setMinimumWidth(240);
    auto *form = new QFormLayout(grpProperties);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    auto row = [&](const QString &label, QWidget *field) {
        auto *caption = new QLabel(label, grpProperties);
        caption->setBuddy(field);
        field->setAccessibleName(QString(label).remove(u'&').remove(u'：'));
        form->addRow(caption, field);
    };
    lblKind = new QLabel(grpProperties);
    lblKind->setObjectName(u"lblKind"_s);
    form->addRow(u"类型："_s, lblKind);
    edtName = new QLineEdit(grpProperties);
    edtName->setObjectName(u"edtName"_s);
    row(u"名称："_s, edtName);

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
    spin(spnX, u"spnX"_s, u"左 X："_s, -2000, 2000, ReportDesignCanvas::MoveStep, u" 毫米"_s);
    spin(spnY, u"spnY"_s, u"上 Y："_s, -2000, 2000, ReportDesignCanvas::MoveStep, u" 毫米"_s);
    spin(spnW, u"spnW"_s, u"宽："_s, -2000, 2000, ReportDesignCanvas::MoveStep, u" 毫米"_s);
    spin(spnH, u"spnH"_s, u"高："_s, -2000, 2000, ReportDesignCanvas::MoveStep, u" 毫米"_s);
    spin(spnFontSize, u"spnFontSize"_s, u"字号："_s, 1, 200, 0.5, u" 磅"_s);
    spnFontSize->setDecimals(1);

    chkBold = new QCheckBox(u"粗体"_s, grpProperties);
    chkBold->setObjectName(u"chkBold"_s);
    form->addRow(QString(), chkBold);

    cbbAlign = new QComboBox(grpProperties);
    cbbAlign->setObjectName(u"cbbAlign"_s);
    cbbAlign->addItem(u"左对齐"_s, int(HAlign::Left));
    cbbAlign->addItem(u"居中"_s, int(HAlign::Center));
    cbbAlign->addItem(u"右对齐"_s, int(HAlign::Right));
    row(u"水平对齐："_s, cbbAlign);

    auto *frames = new QWidget(grpProperties);
    auto *frameLayout = new QHBoxLayout(frames);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto frameBox = [&](QCheckBox *&box, const QString &name, const QString &text) {
        box = new QCheckBox(text, frames);
        box->setObjectName(name);
        box->setAccessibleName(u"边框"_s + text);
        frameLayout->addWidget(box);
    };
    frameBox(chkFrameLeft, u"chkFrameLeft"_s, u"左"_s);
    frameBox(chkFrameTop, u"chkFrameTop"_s, u"上"_s);
    frameBox(chkFrameRight, u"chkFrameRight"_s, u"右"_s);
    frameBox(chkFrameBottom, u"chkFrameBottom"_s, u"下"_s);
    frameLayout->addStretch(1);
    form->addRow(u"边框："_s, frames);

    lblText = new QLabel(grpProperties);
    lblText->setObjectName(u"lblText"_s);
    lblText->setWordWrap(true);
    lblText->setTextFormat(Qt::PlainText);
    lblText->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    lblText->setMinimumHeight(60);
    lblText->setFrameShape(QFrame::StyledPanel);
    form->addRow(u"文本："_s, lblText);
    auto *btnEditText = new QPushButton(u"编辑文本…"_s, grpProperties);
    btnEditText->setObjectName(u"btnEditText"_s);
    btnEditText->setAutoDefault(false);
    form->addRow(QString(), btnEditText);
    connect(btnEditText, &QPushButton::clicked, this, [this] { editText(selectedObject()); });
    connect(actEditText, &QAction::changed, btnEditText, [this, btnEditText] { btnEditText->setEnabled(actEditText->isEnabled()); });

    // Edits from the panel, each one undo step.
    connect(edtName, &QLineEdit::editingFinished, this, [this] {
        const QString name = edtName->text().trimmed();
        applyProperty(u"名称"_s, [name](ReportObject &o) { o.name = name; });
    });
    for (QDoubleSpinBox *box : {spnX, spnY, spnW, spnH})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, box] { applyGeometryFromPanel(box); });
    connect(spnFontSize, &QDoubleSpinBox::valueChanged, this, [this](double size) {
        applyProperty(u"字号"_s, [size](ReportObject &o) { o.font.size = size; });
    });
    connect(chkBold, &QCheckBox::clicked, this, [this](bool bold) {
        applyProperty(u"粗体"_s, [bold](ReportObject &o) { o.font.bold = bold; });
    });
    connect(cbbAlign, &QComboBox::activated, this, [this] {
        const auto align = HAlign(cbbAlign->currentData().toInt());
        applyProperty(u"对齐"_s, [align](ReportObject &o) { o.halign = align; });
    });
    for (QCheckBox *box : {chkFrameLeft, chkFrameTop, chkFrameRight, chkFrameBottom}) {
        connect(box, &QCheckBox::clicked, this, [this](bool checked) {
            const ReportObject *o = m_document->object(selectedObject());
            if (!o)
                return;
            QString frame;
            if (o->kind == ObjectKind::Cells) {
                frame = checked ? u"1"_s : QString();  // boxes are all drawn or none
            } else {
                const std::pair<QCheckBox *, QChar> sides[] = {
                    {chkFrameLeft, u'L'}, {chkFrameTop, u'T'}, {chkFrameRight, u'R'}, {chkFrameBottom, u'B'}};
                for (const auto &[side, letter] : sides) {
                    if (side->isChecked())
                        frame += letter;
                }
            }
            applyProperty(u"边框"_s, [frame](ReportObject &o) { o.frame = frame; });
        });
    }

    auto *panel = new QWidget;
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(6, 6, 6, 6);
    panelLayout->addWidget(grpProperties);
    panelLayout->addStretch(1);
    return panel;
}

void ReportDesigner::setDataSets(QList<ReportDataSet> dataSets)
{
    m_dataSets = std::move(dataSets);
}

int ReportDesigner::currentPage() const
{
    return m_canvas->page();
}

void ReportDesigner::setCurrentPage(int page)
{
    if (page < 0 || page >= m_document->pageCount())
        return;
    if (tbPages->currentIndex() != page)
        tbPages->setCurrentIndex(page);  // the tab bar turns the canvas
    else if (m_canvas->page() != page)
        m_canvas->setPage(page);
}

void ReportDesigner::selectObject(const ObjectRef &ref)
{
    if (ref.isValid())
        setCurrentPage(ref.page);
    m_canvas->select(ref);
}

ObjectRef ReportDesigner::selectedObject() const
{
    return m_canvas->selection();
}

void ReportDesigner::updateCaption()
{
    const QString name = QFileInfo(m_document->fileName()).completeBaseName();
    setWindowTitle(name.isEmpty() ? u"报表设计器[*]"_s : u"报表设计器 - %1[*]"_s.arg(name));
    setWindowModified(m_document->isModified());
}

void ReportDesigner::updateActions()
{
    const bool pages = m_document->pageCount() > 0;
    const ReportObject *o = m_document->object(selectedObject());
    actSave->setEnabled(pages && !m_document->fileName().isEmpty());
    actInsertText->setEnabled(pages && m_document->page(currentPage()) && !m_document->page(currentPage())->bands.isEmpty());
    actDelete->setEnabled(o != nullptr);
    actEditText->setEnabled(o && o->hasText());
    actPreview->setEnabled(pages);
    for (QAction *a : {actZoomIn, actZoomOut, actZoom100})
        a->setEnabled(pages);
}

void ReportDesigner::updatePanel()
{
    m_updatingPanel = true;
    const ObjectRef ref = selectedObject();
    const ReportObject *o = m_document->object(ref);
    const QList<QWidget *> all = {edtName, spnX, spnY, spnW, spnH, spnFontSize, chkBold, cbbAlign,
                                  chkFrameLeft, chkFrameTop, chkFrameRight, chkFrameBottom};
    for (QWidget *w : all)
        w->setEnabled(o != nullptr);
    if (!o) {
        lblKind->setText(u"（未选择对象）"_s);
        edtName->clear();
        for (QDoubleSpinBox *box : {spnX, spnY, spnW, spnH, spnFontSize})
            box->setValue(box->minimum() > 0 ? box->minimum() : 0);
        chkBold->setChecked(false);
        cbbAlign->setCurrentIndex(-1);
        for (QCheckBox *box : {chkFrameLeft, chkFrameTop, chkFrameRight, chkFrameBottom})
            box->setChecked(false);
        lblText->clear();
        if (m_document->pageCount() > 0)
            lblStatus->setText(u"第 %1 页：单击或按 Tab 选择对象"_s.arg(currentPage() + 1));
        m_updatingPanel = false;
        return;
    }

    const ReportBand *band = m_document->band(ref.page, ref.band);
    lblKind->setText(ReportDesignCanvas::kindName(o->kind));
    edtName->setText(o->name);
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
    spnFontSize->setEnabled(text);
    chkBold->setEnabled(text);
    spnFontSize->setValue(o->font.size);
    chkBold->setChecked(o->font.bold);
    const bool aligned = text || o->kind == ObjectKind::Picture;
    cbbAlign->setEnabled(aligned);
    cbbAlign->setCurrentIndex(aligned ? cbbAlign->findData(int(o->halign)) : -1);
    const bool framed = text || o->kind == ObjectKind::Picture;
    const QString frame = o->frame.toUpper();
    const std::pair<QCheckBox *, QChar> sides[] = {
        {chkFrameLeft, u'L'}, {chkFrameTop, u'T'}, {chkFrameRight, u'R'}, {chkFrameBottom, u'B'}};
    for (const auto &[box, letter] : sides) {
        box->setEnabled(framed);
        box->setChecked(o->kind == ObjectKind::Cells ? !o->frame.isEmpty() : frame.contains(letter));
    }
    lblText->setText(text ? o->text : QString());

    const QRectF bounds = objectBounds(*o);
    lblStatus->setText(u"%1 %2　%3　X %4　Y %5　宽 %6　高 %7 毫米"_s.arg(ReportDesignCanvas::kindName(o->kind), o->name,
                                                                     band ? ReportDesignCanvas::bandCaption(*band).section(u'　', 0, 0) : QString())
                           .arg(bounds.x(), 0, 'g', 6)
                           .arg(bounds.y(), 0, 'g', 6)
                           .arg(bounds.width(), 0, 'g', 6)
                           .arg(bounds.height(), 0, 'g', 6));
    m_updatingPanel = false;
}

void ReportDesigner::objectChanged(const ObjectRef &ref)
{
    // Undo and redo show the object they change.
    if (ref.page != currentPage())
        setCurrentPage(ref.page);
    if (ref != selectedObject())
        m_canvas->select(ref);
    updatePanel();
}

void ReportDesigner::objectInserted(const ObjectRef &ref)
{
    if (ref.page != currentPage())
        setCurrentPage(ref.page);
    m_canvas->select(ref);
    updatePanel();
    updateActions();
}

void ReportDesigner::applyGeometryFromPanel(QDoubleSpinBox *edited)
{
    if (m_updatingPanel)
        return;
    const ObjectRef ref = selectedObject();
    const ReportObject *o = m_document->object(ref);
    if (!o)
        return;
    ObjectGeometry g = ObjectGeometry::of(*o);
    // Only the field that was edited changes, so values the panel shows rounded stay exact.
    const double v = edited->value();
    if (o->kind == ObjectKind::Line) {
        if (edited == spnX)
            g.line.translate(v - g.line.x1(), 0);
        else if (edited == spnY)
            g.line.translate(0, v - g.line.y1());
        else if (edited == spnW)
            g.line.setP2(QPointF(g.line.x1() + v, g.line.y2()));
        else if (edited == spnH)
            g.line.setP2(QPointF(g.line.x2(), g.line.y1() + v));
    } else {
        if (edited == spnX)
            g.rect.moveLeft(v);
        else if (edited == spnY)
            g.rect.moveTop(v);
        else if (edited == spnW)
            g.rect.setWidth(std::max(v, ReportDesignCanvas::MinimumSize));
        else if (edited == spnH)
            g.rect.setHeight(std::max(v, ReportDesignCanvas::MinimumSize));
    }
    if (g == ObjectGeometry::of(*o)) {
        updatePanel();
        return;
    }
    m_document->undoStack()->push(new ChangeObjectGeometry(m_document, ref, g));
}

void ReportDesigner::applyProperty(const QString &propertyName, const std::function<void(ReportObject &)> &change)
{
    if (m_updatingPanel)
        return;
    const ObjectRef ref = selectedObject();
    const ReportObject *o = m_document->object(ref);
    if (!o)
        return;
    ReportObject changed = *o;
    change(changed);
    if (changed.name == o->name && changed.font == o->font && changed.halign == o->halign && changed.frame == o->frame)
        return;
    m_document->undoStack()->push(new ChangeObjectProperties(m_document, ref, changed, propertyName));
}

bool ReportDesigner::editText(const ObjectRef &ref)
{
    const ReportObject *current = m_document->object(ref);
    if (!current || !current->hasText())
        return false;
    const ReportObject o = *current;
    ReportTextEditor editor(o, pickerFields(), this);
    if (editor.exec() != QDialog::Accepted)
        return false;
    if (editor.text() == o.text && editor.format() == o.format)
        return false;
    m_document->undoStack()->push(new ChangeObjectText(m_document, ref, editor.text(), editor.format()));
    return true;
}

QList<DataSetFields> ReportDesigner::pickerFields() const
{
    QList<DataSetFields> result;
    if (!m_dataSets.isEmpty()) {
        for (const ReportDataSet &ds : m_dataSets)
            result.append({ds.name(), ds.fields()});
        return result;
    }
    // Without data: the data sets the data page declares, with the fields the texts use.
    auto entry = [&result](const QString &name) -> DataSetFields & {
        for (DataSetFields &ds : result) {
            if (ds.dataSet.compare(name, Qt::CaseInsensitive) == 0)
                return ds;
        }
        result.append({name, {}});
        return result.last();
    };
    for (const XmlNode &child : m_document->reportTemplate().dataPage.children) {
        const QString name = child.attributes.value(u"name"_s).toString();
        if (child.name == u"DataSet"_s && !name.isEmpty())
            entry(name);
    }
    for (const ReportPage &page : m_document->reportTemplate().pages) {
        for (const ReportBand &band : page.bands) {
            for (const ReportObject &o : band.objects) {
                auto it = ReportExpression::expressionPattern().globalMatch(o.text);
                while (it.hasNext()) {
                    const QRegularExpressionMatch m = it.next();
                    if (!m.hasCaptured(2))
                        continue;
                    DataSetFields &ds = entry(m.captured(2));
                    const QString field = m.hasCaptured(3) ? m.captured(3) : m.captured(4);
                    if (!ds.fields.contains(field))
                        ds.fields.append(field);
                }
            }
        }
    }
    return result;
}

void ReportDesigner::insertText()
{
    const ReportPage *page = m_document->page(currentPage());
    if (!page || page->bands.isEmpty())
        return;
    const ObjectRef selected = selectedObject();
    const int band = selected.isValid() ? selected.band : 0;
    ReportObject memo;
    memo.kind = ObjectKind::Memo;
    memo.name = unusedName(m_document->reportTemplate(), u"Memo"_s);
    memo.rect = QRectF(0, 0, 30, 6);
    memo.text = u"文本"_s;
    const int at = int(page->bands.at(band).objects.size());
    m_document->undoStack()->push(new InsertObject(m_document, {currentPage(), band, at}, memo));
}

void ReportDesigner::deleteSelection()
{
    const ObjectRef ref = selectedObject();
    if (m_document->object(ref))
        m_document->undoStack()->push(new RemoveObject(m_document, ref));
}

void ReportDesigner::preview()
{
    if (m_document->pageCount() == 0)
        return;
    ReportEngine engine;
    engine.setTemplate(m_document->reportTemplate());
    for (const ReportDataSet &ds : std::as_const(m_dataSets))
        engine.addDataSet(ds);
    const QString name = QFileInfo(m_document->fileName()).completeBaseName();
    engine.prepare(PrepareMode::Discard, name);
    ReportPreview preview(engine.prepared(), this);
    preview.setWarnings(engine.warnings());
    preview.setDocumentName(name);
    preview.exec();
}

void ReportDesigner::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_zoomFitted)
        return;
    m_zoomFitted = true;
    const ReportPage *page = m_document->page(currentPage());
    if (!page)
        return;
    // A wide page fits the width of the design area; a narrow one is shown at true size or a
    // little larger, so small print stays readable.
    layout()->activate();
    const double base = logicalDpiX() / 25.4;
    const double scrollBar = scrollArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const double fit = (scrollArea->maximumViewportSize().width() - 2 * ReportDesignCanvas::PageMargin - scrollBar) / (page->width * base);
    m_canvas->setZoom(std::clamp(fit, 0.5, 1.5));
}

bool ReportDesigner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == scrollArea->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            m_canvas->setZoom(m_canvas->zoom() * (wheel->angleDelta().y() > 0 ? 1.1 : 1 / 1.1));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool ReportDesigner::save()
{
    QString error;
    if (!m_document->save(&error)) {
        MyHelper::ShowTipMsg(error);
        return false;
    }
    m_report.setTemplate(m_document->reportTemplate());
    lblStatus->setText(u"已保存：%1"_s.arg(QFileInfo(m_document->fileName()).fileName()));
    return true;
}

void ReportDesigner::reject()
{
    if (m_document->isModified()) {
        const QString name = QFileInfo(m_document->fileName()).completeBaseName();
        if (MyHelper::ShowConfirmMsg(u"模板“%1”已修改，是否保存？"_s.arg(name)) && !save())
            return;
    }
    QDialog::reject();
}
