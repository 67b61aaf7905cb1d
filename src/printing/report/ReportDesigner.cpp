/*
 * Edits a report template in a window of its own. The engine's template goes into a
 * ReportDocument, which the design canvas (in a scroll area) and the property panel both work on.
 * Every edit is pushed on the document's undo stack as a command. The document's objectChanged and
 * objectInserted signals bring the touched object onto the canvas and select it, so undo and redo
 * show what they change. The page tab bar turns the canvas, and each selection change refreshes
 * the panel, the actions and the scroll position. Saving hands the template back to the engine;
 * closing a modified template first asks whether to save it.
 */
#include "printing/report/ReportDesigner.h"

#include "printing/report/ReportEngine.h"
#include "printing/report/ReportExpression.h"
#include "printing/report/ReportPreview.h"
#include "printing/report/ReportPropertyPanel.h"
#include "printing/report/ReportTextEditor.h"
#include "printing/report/ReportUndoCommands.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"

#include <QAction>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QPainter>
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

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {

// A status line that never makes its window wider: a text longer than the room is cut with "…"
// and shown whole in the tooltip; text() keeps the whole text.
class ElidingLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // The text is cut here, at paint time, because only now is the real width of the contents
    // known.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect r = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
        // The tooltip is cleared when the whole text fits, so it only appears when something is
        // hidden.
        setToolTip(shown == text() ? QString() : text());
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(r, int(alignment()) | Qt::TextSingleLine, shown);
    }
    // A minimum width of 0 lets the status bar shrink below the text, while the height still comes
    // from QLabel so one line stays visible.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
};

// Collects the names of all objects on all pages and bands, then returns the stem followed by the
// first number from 1 that is not taken. For example, with Memo1 and Memo3 in use the result is
// Memo2. The match is case-sensitive, and the loop always ends because the set of names is finite.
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

}  // namespace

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
    // The document is a child of the dialog, and it is created before buildUi because the canvas,
    // the panel and the undo and redo actions all need it.
    m_document = new ReportDocument(report.reportTemplate(), fileName, this);
    buildUi();
    resize(1180, 780);

    connect(m_document, &ReportDocument::modifiedChanged, this, &ReportDesigner::updateCaption);
    connect(m_document, &ReportDocument::objectChanged, this, &ReportDesigner::objectChanged);
    connect(m_document, &ReportDocument::objectInserted, this, &ReportDesigner::objectInserted);
    // The margins are half the object's size plus 20 px, so the whole object and a little room
    // around it scroll into view when it fits.
    connect(m_canvas, &ReportDesignCanvas::selectionChanged, this, [this](const ObjectRef &ref) {
        m_panel->refresh();
        updateActions();
        const QRectF r = m_canvas->objectRect(ref);
        if (!r.isEmpty())
            scrollArea->ensureVisible(int(r.center().x()), int(r.center().y()), int(r.width() / 2) + 20,
                                      int(r.height() / 2) + 20);
    });
    connect(m_canvas, &ReportDesignCanvas::editTextRequested, this, [this](const ObjectRef &ref) { editText(ref); });

    // Without pages, both the canvas and the status line show the load error if there is one, or a
    // generic message otherwise.
    if (m_document->pageCount() == 0) {
        m_canvas->setMessage(m_loadError.isEmpty() ? Tr(u"模板中没有报表页。"_s) : m_loadError);
        lblStatus->setText(m_loadError.isEmpty() ? Tr(u"模板中没有报表页"_s) : m_loadError);
    }
    for (int i = 0; i < m_document->pageCount(); ++i)
        tbPages->addTab(Tr(u"第 %1 页"_s).arg(i + 1));
    tbPages->setVisible(m_document->pageCount() > 0);
    // This is connected only after the tabs are added, because adding the first tab already emits
    // currentChanged; the first page is set explicitly below instead.
    connect(tbPages, &QTabBar::currentChanged, this, [this](int index) {
        m_canvas->setPage(index);
        m_panel->refresh();
        updateActions();
    });
    // Page -1 means no page, which makes the canvas show its message.
    m_canvas->setPage(m_document->pageCount() > 0 ? 0 : -1);
    updateCaption();
    updateActions();
    m_panel->refresh();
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

    // The action is created only when the member is still null. The undo and redo actions come
    // from the stack and only get their name, shortcuts and toolbar place here. The tooltip names
    // the first shortcut in the platform's notation.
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
    add(actSave, u"actSave"_s, Tr(u"保存"_s), {QKeySequence::Save});
    connect(actSave, &QAction::triggered, this, &ReportDesigner::save);
    toolbar->addSeparator();
    // The stack's action text follows the command on top of the stack, so the icon text is fixed
    // to keep the text-only button short.
    actUndo = m_document->undoStack()->createUndoAction(this, Tr(u"撤销"_s));
    actUndo->setIconText(Tr(u"撤销"_s));
    add(actUndo, u"actUndo"_s, Tr(u"撤销"_s), {QKeySequence::Undo});
    actRedo = m_document->undoStack()->createRedoAction(this, Tr(u"重做"_s));
    actRedo->setIconText(Tr(u"重做"_s));
    // The platform's redo keys are used, with Ctrl+Y added when it is not already among them.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
        redoKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Y));
    add(actRedo, u"actRedo"_s, Tr(u"重做"_s), redoKeys);
    toolbar->addSeparator();
    add(actInsertText, u"actInsertText"_s, Tr(u"插入文本"_s));
    connect(actInsertText, &QAction::triggered, this, &ReportDesigner::insertText);
    add(actInsertQRCode, u"actInsertQRCode"_s, Tr(u"插入二维码"_s));
    connect(actInsertQRCode, &QAction::triggered, this, &ReportDesigner::insertQRCode);
    add(actEditText, u"actEditText"_s, Tr(u"编辑文本"_s));
    // These tooltips name keys that the canvas handles itself, so the actions get no shortcuts of
    // their own.
    actEditText->setToolTip(Tr(u"编辑文本 (Enter / 双击)"_s));
    connect(actEditText, &QAction::triggered, this, [this] { editText(selectedObject()); });
    add(actDelete, u"actDelete"_s, Tr(u"删除"_s));
    actDelete->setToolTip(Tr(u"删除 (Del)"_s));
    connect(actDelete, &QAction::triggered, this, &ReportDesigner::deleteSelection);
    toolbar->addSeparator();
    add(actZoomIn, u"actZoomIn"_s, Tr(u"放大"_s), {QKeySequence::ZoomIn});
    // Zooming in and out use the same factor of 1.25, so one step in followed by one step out
    // returns to the same zoom.
    connect(actZoomIn, &QAction::triggered, this, [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); });
    add(actZoomOut, u"actZoomOut"_s, Tr(u"缩小"_s), {QKeySequence::ZoomOut});
    connect(actZoomOut, &QAction::triggered, this, [this] { m_canvas->setZoom(m_canvas->zoom() / 1.25); });
    add(actZoom100, u"actZoom100"_s, u"100%"_s);
    connect(actZoom100, &QAction::triggered, this, [this] { m_canvas->setZoom(1); });
    toolbar->addSeparator();
    add(actPreview, u"actPreview"_s, Tr(u"预览"_s));
    actPreview->setToolTip(Tr(u"用示例数据预览"_s));
    connect(actPreview, &QAction::triggered, this, &ReportDesigner::preview);
    toolbar->addSeparator();
    // Close goes through reject, so a modified template is offered for saving, just as with Escape
    // or the window's close button.
    QAction *close = toolbar->addAction(Tr(u"关闭"_s));
    close->setObjectName(u"actClose"_s);
    connect(close, &QAction::triggered, this, &ReportDesigner::reject);

    tbPages = new QTabBar(this);
    tbPages->setObjectName(u"tbPages"_s);
    tbPages->setAccessibleName(Tr(u"报表页"_s));
    tbPages->setExpanding(false);
    tbPages->setDrawBase(false);
    layout->addWidget(tbPages);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    scrollArea = new QScrollArea(splitter);
    scrollArea->setObjectName(u"scrollArea"_s);
    // The canvas is stretched to fill the viewport, and its sizeHint decides when scroll bars
    // appear.
    scrollArea->setWidgetResizable(true);
    scrollArea->setBackgroundRole(QPalette::Dark);
    m_canvas = new ReportDesignCanvas(m_document, scrollArea);
    scrollArea->setWidget(m_canvas);
    // The filter on the viewport catches Ctrl+wheel for zooming; see eventFilter.
    scrollArea->viewport()->installEventFilter(this);
    m_panel = new ReportPropertyPanel(m_document, m_canvas, actEditText, splitter);
    // The status line is rewritten each time the panel refreshes, which covers selection, page and
    // object changes.
    connect(m_panel, &ReportPropertyPanel::refreshed, this, &ReportDesigner::updateStatus);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({900, 270});
    layout->addWidget(splitter, 1);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(true);
    lblStatus = new ElidingLabel(status);
    lblStatus->setObjectName(u"lblStatus"_s);
    // The Ignored horizontal policy, together with ElidingLabel, keeps a long status text from
    // widening the window.
    lblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *hint = new QLabel(Tr(u"Tab 选择　Ctrl+方向键 移动 0.5 毫米　Shift+方向键 调整大小　双击 编辑文本"_s), status);
    hint->setObjectName(u"lblHint"_s);
    status->addWidget(lblStatus, 1);
    status->addPermanentWidget(hint);
    layout->addWidget(status);
}

// When data sets are given, they feed both the field picker and the preview; an empty list makes
// the picker read the template instead.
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
    // Pages outside the document are ignored.
    if (page < 0 || page >= m_document->pageCount())
        return;
    // Changing the tab emits currentChanged, whose handler turns the canvas. When the tab is
    // already right, the canvas is set directly in case it is out of step.
    if (tbPages->currentIndex() != page)
        tbPages->setCurrentIndex(page);  // the tab bar turns the canvas
    else if (m_canvas->page() != page)
        m_canvas->setPage(page);
}

void ReportDesigner::selectObject(const ObjectRef &ref)
{
    // An invalid ref leaves the page as it is and is still handed to the canvas.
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
    // completeBaseName drops only the last suffix, so "a.b.xml" gives "a.b". The "[*]" marks where
    // the modified star shows once setWindowModified is called.
    const QString name = QFileInfo(m_document->fileName()).completeBaseName();
    setWindowTitle(name.isEmpty() ? Tr(u"报表设计器[*]"_s) : Tr(u"报表设计器 - %1[*]"_s).arg(name));
    setWindowModified(m_document->isModified());
}

void ReportDesigner::updateActions()
{
    const bool pages = m_document->pageCount() > 0;
    const ReportObject *o = m_document->object(selectedObject());
    // Saving needs a file name, because there is no way here to pick one.
    actSave->setEnabled(pages && !m_document->fileName().isEmpty());
    // Inserting needs a band on the current page, since new objects always go into a band.
    actInsertText->setEnabled(pages && m_document->page(currentPage())
                              && !m_document->page(currentPage())->bands.isEmpty());
    actInsertQRCode->setEnabled(actInsertText->isEnabled());
    actDelete->setEnabled(o != nullptr);
    actEditText->setEnabled(o && o->hasText());
    actPreview->setEnabled(pages);
    for (QAction *a : {actZoomIn, actZoomOut, actZoom100})
        a->setEnabled(pages);
}

void ReportDesigner::updateStatus()
{
    const ObjectRef ref = selectedObject();
    const ReportObject *o = m_document->object(ref);
    // Without a selection, the status line shows the page hint. With no pages at all, the text is
    // left unchanged so the load error stays visible.
    if (!o) {
        if (m_document->pageCount() > 0)
            lblStatus->setText(Tr(u"第 %1 页：单击或按 Tab 选择对象"_s).arg(currentPage() + 1));
        return;
    }
    const ReportBand *band = m_document->band(ref.page, ref.band);
    const QRectF bounds = objectBounds(*o);
    // Only the first part of the band caption, up to the first full-width space, is shown. Numbers
    // use 'g' with 6 significant digits, so 12.5 shows as "12.5" and 1/3 as "0.333333".
    lblStatus->setText(Tr(u"%1 %2　%3　X %4　Y %5　宽 %6　高 %7 毫米"_s)
                           .arg(ReportDesignCanvas::kindName(o->kind), o->name,
                                band ? ReportDesignCanvas::bandCaption(*band).section(u'　', 0, 0) : QString())
                           .arg(bounds.x(), 0, 'g', 6)
                           .arg(bounds.y(), 0, 'g', 6)
                           .arg(bounds.width(), 0, 'g', 6)
                           .arg(bounds.height(), 0, 'g', 6));
}

void ReportDesigner::objectChanged(const ObjectRef &ref)
{
    // Undo and redo show the object they change.
    if (ref.page != currentPage())
        setCurrentPage(ref.page);
    if (ref != selectedObject())
        m_canvas->select(ref);
    // The panel is refreshed even when the selection did not change, because the object's
    // properties did.
    m_panel->refresh();
}

void ReportDesigner::objectInserted(const ObjectRef &ref)
{
    if (ref.page != currentPage())
        setCurrentPage(ref.page);
    // The new object is always selected. updateActions follows because Delete and Edit depend on
    // the selection.
    m_canvas->select(ref);
    m_panel->refresh();
    updateActions();
}

// Returns true only when a change was pushed. Works on a copy of the object. When text and format
// come back unchanged, nothing is pushed, so no empty undo step and no modified mark appear.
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

// With data sets given, returns their names and fields in their own order. Otherwise the entries
// are the DataSet children of the data page, followed by data sets and fields found in the texts
// by the expression pattern. Data set names match case-insensitively and keep their first
// spelling; for example, a declared "Main" also collects fields written under "main". Fields are
// kept once each, in order of first use.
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
                    // Matches without a data set (group 2) add nothing.
                    if (!m.hasCaptured(2))
                        continue;
                    DataSetFields &ds = entry(m.captured(2));
                    // The field comes from group 3 when that group took part in the match, and
                    // from group 4 otherwise.
                    const QString field = m.hasCaptured(3) ? m.captured(3) : m.captured(4);
                    if (!ds.fields.contains(field))
                        ds.fields.append(field);
                }
            }
        }
    }
    return result;
}

// The new text goes into the band of the current selection, or into band 0 when nothing is
// selected. It is added at the end of the band's objects, at 0,0 with a size of 30 x 6 mm. Pushing
// the command runs its redo at once.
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

// The same as insertText, but a 20 x 20 mm QR code with a default expression as its text.
void ReportDesigner::insertQRCode()
{
    const ReportPage *page = m_document->page(currentPage());
    if (!page || page->bands.isEmpty())
        return;
    const ObjectRef selected = selectedObject();
    const int band = selected.isValid() ? selected.band : 0;
    ReportObject code;
    code.kind = ObjectKind::QRCode;
    code.name = unusedName(m_document->reportTemplate(), u"QRCode"_s);
    code.rect = QRectF(0, 0, 20, 20);
    code.text = u"[Main.\"ReceiptQR\"]"_s;
    const int at = int(page->bands.at(band).objects.size());
    m_document->undoStack()->push(new InsertObject(m_document, {currentPage(), band, at}, code));
}

// Does nothing when the selection does not resolve to an object.
void ReportDesigner::deleteSelection()
{
    const ObjectRef ref = selectedObject();
    if (m_document->object(ref))
        m_document->undoStack()->push(new RemoveObject(m_document, ref));
}

// Builds a separate engine from the current template, so previewing never touches the caller's
// engine. When stored receipts are available and the list is not empty, the chosen receipt's data
// replaces the given data sets. Cancelling that choice cancels the preview; an empty list falls
// back to the given data.
void ReportDesigner::preview()
{
    if (m_document->pageCount() == 0)
        return;
    ReportEngine engine;
    engine.setTemplate(m_document->reportTemplate());
    QList<ReportDataSet> dataSets = m_dataSets;
    // A stored receipt, chosen from the list (the newest first), rather than the sample data.
    if (m_receipts) {
        const QStringList numbers = m_receipts->list();
        if (!numbers.isEmpty()) {
            bool ok = false;
            const QString chosen =
                QInputDialog::getItem(this, Tr(u"预览"_s), Tr(u"用哪张收据预览："_s), numbers, 0, false, &ok);
            if (!ok)
                return;
            dataSets = m_receipts->load(chosen);
        }
    }
    for (const ReportDataSet &ds : std::as_const(dataSets))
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
    // The fitting runs only on the first show, so the zoom the user picks later is kept.
    if (m_zoomFitted)
        return;
    m_zoomFitted = true;
    const ReportPage *page = m_document->page(currentPage());
    if (!page)
        return;
    // A wide page fits the width of the design area; a narrow one is shown at true size or a
    // little larger, so small print stays readable.
    layout()->activate();
    // Pixels per mm at zoom 1. For example, at 96 dpi this is 3.78, so a 210 mm page is 794 px
    // wide. With a viewport 900 px wide, the margins (32) and a scroll bar (16) leave 852 px, so
    // the zoom is 852 / 794 = 1.07. An 80 mm page would give 2.8, which is clamped to 1.5.
    const double base = logicalDpiX() / 25.4;
    const double scrollBar = scrollArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The scroll bar width is subtracted so the page still fits once a vertical scroll bar
    // appears.
    const double fit = (scrollArea->maximumViewportSize().width() - 2 * ReportDesignCanvas::PageMargin - scrollBar)
                       / (page->width * base);
    m_canvas->setZoom(std::clamp(fit, 0.5, 1.5));
}

bool ReportDesigner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == scrollArea->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // Each wheel event zooms by 1.1, whatever its angle. The event is consumed so it does
            // not also scroll; wheel events without Ctrl scroll as usual.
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
    // After a successful save, the engine gets the saved template, so whoever opened the designer
    // sees the change.
    m_report.setTemplate(m_document->reportTemplate());
    lblStatus->setText(Tr(u"已保存：%1"_s).arg(QFileInfo(m_document->fileName()).fileName()));
    return true;
}

void ReportDesigner::reject()
{
    if (m_document->isModified()) {
        const QString name = QFileInfo(m_document->fileName()).completeBaseName();
        // When the user agrees to save but the save fails, the dialog stays open. When the user
        // declines, the changes are dropped.
        if (MyHelper::ShowConfirmMsg(Tr(u"模板“%1”已修改，是否保存？"_s).arg(name)) && !save())
            return;
    }
    QDialog::reject();
}
