/*
 * A modal dialog that shows a prepared report one page at a time and lets the operator page, zoom,
 * search text, print and export it. setReport stores the pages, clears the find state, enables the
 * page-dependent actions and rebuilds the outline, then applyZoomMode runs setZoom and updateView,
 * which hands the page and its highlights to the page view and refreshes the status line. Printing
 * and every export go through pagesFor, which may ask the m_output callback for freshly generated
 * pages. Print jobs reuse one lazily created QPrinter. m_page, m_zoom with m_zoomMode, the m_find*
 * fields and m_keepPrinterPaper are the state these methods share.
 */
#include "printing/report/ReportPreview.h"

#include "printing/report/ReportPageSetup.h"
#include "printing/report/ReportPageView.h"
#include "printing/report/ReportPainter.h"
#include "printing/report/ReportPrinter.h"
#include "settings/Settings.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {
using Settings::QuickPdfFolder;
// Every zoom is clamped into this range by setZoom, including the fitted ones, so a tiny window or
// a narrow strip of paper cannot drive the scale to zero or to huge sizes.
constexpr double MinZoom = 0.25;
constexpr double MaxZoom = 5.0;
// Resolution handed to writePng for image export; preview and printing do not use it.
constexpr double PngDpi = 200;

// A text matches across its line breaks: joined as they are (a caption broken into one
// character per line) or with a blank (words wrapped at the end of a line).
bool matches(const DrawItem &item, const QString &text)
{
    // Only text items take part in finding and highlighting; every other kind never matches.
    if (item.kind != DrawItem::Text)
        return false;
    // Two tests on a case-insensitive basis: "a\nb\nc" matches "abc" once the breaks are removed,
    // and "end of\nline" matches "of line" once each break becomes a blank.
    const QString lines = item.plainText();
    return QString(lines).remove(u'\n').contains(text, Qt::CaseInsensitive)
           || QString(lines).replace(u'\n', u' ').contains(text, Qt::CaseInsensitive);
}
}  // namespace

// buildUi must run before setReport, because setReport enables actions and sets up widgets that
// only exist after buildUi.
ReportPreview::ReportPreview(PreparedReport report, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"frmPreview"_s);
    setWindowTitle(Tr(u"打印预览"_s));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setModal(true);
    resize(1100, 760);
    buildUi();
    setReport(std::move(report));
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(u"tbPreview"_s);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolbar->setMovable(false);
    layout->addWidget(toolbar);

    // Helper that creates a toolbar action on whichever toolbar `toolbar` points to at the time of
    // the call; the shortcut is only shown in the tooltip when a key is given.
    auto add = [&](QAction *&action, const QString &name, const QString &text, const QKeySequence &key = {}) {
        action = toolbar->addAction(text);
        action->setObjectName(name);
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setToolTip(text + u" ("_s + key.toString(QKeySequence::NativeText) + u')');
        }
        return action;
    };
    add(actPrint, u"actPrint"_s, Tr(u"打印"_s), QKeySequence::Print);
    connect(actPrint, &QAction::triggered, this, &ReportPreview::printWithDialog);
    add(actOpen, u"actOpen"_s, Tr(u"打开"_s), QKeySequence::Open);
    connect(actOpen, &QAction::triggered, this, &ReportPreview::openPrepared);
    add(actSave, u"actSave"_s, Tr(u"保存"_s), QKeySequence::Save);
    connect(actSave, &QAction::triggered, this, &ReportPreview::savePrepared);
    add(actExportPdf, u"actExportPdf"_s, Tr(u"导出PDF"_s));
    connect(actExportPdf, &QAction::triggered, this, &ReportPreview::exportPdf);
    add(actExportPng, u"actExportPng"_s, Tr(u"导出图片"_s));
    connect(actExportPng, &QAction::triggered, this, &ReportPreview::exportPng);
    add(actQuickPdf, u"actQuickPdf"_s, Tr(u"快速导出 PDF"_s));
    connect(actQuickPdf, &QAction::triggered, this, &ReportPreview::quickExportPdf);
    add(actDesign, u"actDesign"_s, Tr(u"设计"_s));
    // Stays disabled until setDesignHandler supplies a handler.
    actDesign->setEnabled(false);
    // The handler may return a rebuilt report; setReport resets the page to 0, so the page number
    // is saved first and restored afterwards, clamped by setCurrentPage if the new report is
    // shorter. If the handler returns nothing, the preview is left as it was.
    connect(actDesign, &QAction::triggered, this, [this] {
        if (!m_design)
            return;
        const int page = m_page;
        if (std::optional<PreparedReport> again = m_design(this)) {
            setReport(std::move(*again));
            setCurrentPage(page);
        }
    });
    toolbar->addSeparator();
    add(actZoomIn, u"actZoomIn"_s, Tr(u"放大"_s), QKeySequence::ZoomIn);
    // 1.25 and 0.8 are inverse factors, so zooming in and then out returns to the same zoom unless
    // the clamp intervened.
    connect(actZoomIn, &QAction::triggered, this, [this] { zoomBy(1.25); });
    add(actZoomOut, u"actZoomOut"_s, Tr(u"缩小"_s), QKeySequence::ZoomOut);
    connect(actZoomOut, &QAction::triggered, this, [this] { zoomBy(0.8); });
    add(actFitWidth, u"actFitWidth"_s, Tr(u"适合宽度"_s));
    connect(actFitWidth, &QAction::triggered, this, [this] {
        m_zoomMode = ZoomMode::FitWidth;
        applyZoomMode();
    });
    add(actWholePage, u"actWholePage"_s, Tr(u"整页"_s));
    connect(actWholePage, &QAction::triggered, this, [this] {
        m_zoomMode = ZoomMode::WholePage;
        applyZoomMode();
    });
    // The finding, the page and the navigation on a second row: one row is wider than the
    // window in a language with longer words than Chinese.
    toolbar = new QToolBar(this);
    toolbar->setObjectName(u"tbPreviewPages"_s);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolbar->setMovable(false);
    layout->addWidget(toolbar);
    edtFind = new QLineEdit(toolbar);
    edtFind->setObjectName(u"edtFind"_s);
    edtFind->setPlaceholderText(Tr(u"查找文字"_s));
    edtFind->setAccessibleName(Tr(u"查找文字"_s));
    edtFind->setClearButtonEnabled(true);
    edtFind->setMaximumWidth(160);
    toolbar->addWidget(edtFind);
    add(actFind, u"actFind"_s, Tr(u"查找"_s), QKeySequence::FindNext);
    // The button and Enter in the field both call findNext with the field text, so pressing either
    // again steps on to the next match.
    connect(actFind, &QAction::triggered, this, [this] { findNext(edtFind->text()); });
    connect(edtFind, &QLineEdit::returnPressed, this, [this] { findNext(edtFind->text()); });
    auto *focusFind = new QShortcut(QKeySequence::Find, this);
    connect(focusFind, &QShortcut::activated, this, [this] {
        edtFind->setFocus();
        edtFind->selectAll();
    });
    add(actOutline, u"actOutline"_s, Tr(u"大纲"_s));
    // Checkable: its toggled signal shows or hides the outline tree (connected below).
    actOutline->setCheckable(true);
    add(actPageSetup, u"actPageSetup"_s, Tr(u"页面设置"_s));
    connect(actPageSetup, &QAction::triggered, this, &ReportPreview::pageSetup);
    toolbar->addSeparator();
    add(actFirst, u"actFirst"_s, Tr(u"首页"_s), QKeySequence(Qt::CTRL | Qt::Key_Home));
    connect(actFirst, &QAction::triggered, this, [this] { setCurrentPage(0); });
    add(actPrior, u"actPrior"_s, Tr(u"上一页"_s), QKeySequence(Qt::Key_PageUp));
    connect(actPrior, &QAction::triggered, this, [this] { setCurrentPage(m_page - 1); });
    spnPage = new QSpinBox(toolbar);
    spnPage->setObjectName(u"spnPage"_s);
    spnPage->setAccessibleName(Tr(u"页码"_s));
    // valueChanged fires only when editing finishes, so typing "12" does not first jump to page 1.
    spnPage->setKeyboardTracking(false);
    toolbar->addWidget(spnPage);
    lblPageCount = new QLabel(toolbar);
    lblPageCount->setObjectName(u"lblPageCount"_s);
    toolbar->addWidget(lblPageCount);
    // The spin box counts from 1, pages are indexed from 0.
    connect(spnPage, &QSpinBox::valueChanged, this, [this](int value) { setCurrentPage(value - 1); });
    add(actNext, u"actNext"_s, Tr(u"下一页"_s), QKeySequence(Qt::Key_PageDown));
    connect(actNext, &QAction::triggered, this, [this] { setCurrentPage(m_page + 1); });
    add(actLast, u"actLast"_s, Tr(u"末页"_s), QKeySequence(Qt::CTRL | Qt::Key_End));
    // With no pages this passes -1, but setCurrentPage returns at once on an empty report.
    connect(actLast, &QAction::triggered, this, [this] { setCurrentPage(int(m_report.pages.size()) - 1); });
    toolbar->addSeparator();
    QAction *close = toolbar->addAction(Tr(u"关闭"_s));
    close->setObjectName(u"actClose"_s);
    connect(close, &QAction::triggered, this, &QDialog::reject);

    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    tvOutline = new QTreeWidget(splitter);
    tvOutline->setObjectName(u"tvOutline"_s);
    tvOutline->setAccessibleName(Tr(u"大纲"_s));
    tvOutline->setHeaderHidden(true);
    tvOutline->setMinimumWidth(140);
    connect(tvOutline, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { outlineClicked(item); });
    connect(actOutline, &QAction::toggled, tvOutline, &QWidget::setVisible);
    scrollArea = new QScrollArea(splitter);
    scrollArea->setObjectName(u"scrollArea"_s);
    scrollArea->setWidgetResizable(true);
    scrollArea->setAlignment(Qt::AlignCenter);
    scrollArea->setBackgroundRole(QPalette::Dark);
    pageView = new ReportPageView(scrollArea);
    scrollArea->setWidget(pageView);
    // Lets eventFilter catch Ctrl+wheel on the page area before the scroll area scrolls.
    scrollArea->viewport()->installEventFilter(this);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 900});
    layout->addWidget(splitter, 1);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(true);
    lblStatus = new QLabel(status);
    lblStatus->setObjectName(u"lblStatus"_s);
    lblWarnings = new QLabel(status);
    lblWarnings->setObjectName(u"lblWarnings"_s);
    lblWarnings->setStyleSheet(u"color: #b00000;"_s);
    status->addWidget(lblStatus, 1);
    status->addPermanentWidget(lblWarnings);
    layout->addWidget(status);
}

void ReportPreview::setReport(PreparedReport report)
{
    m_report = std::move(report);
    // The find state holds item indexes into the old pages, so it cannot carry over to a new
    // report.
    m_findText.clear();
    m_findPage = m_findItem = -1;
    const bool any = !m_report.pages.isEmpty();
    // Every action that needs a page is disabled on an empty report; Open, Design and Close stay
    // as they are.
    for (QAction *a : {actPrint, actSave, actExportPdf, actExportPng, actQuickPdf, actZoomIn, actZoomOut, actFitWidth,
                       actWholePage, actOutline, actFind, actPageSetup, actFirst, actPrior, actNext, actLast})
        a->setEnabled(any);
    edtFind->setEnabled(any);
    spnPage->setEnabled(any);
    {
        // Blocked so that a value change caused by setRange does not reach setCurrentPage while
        // the report is half set up.
        const QSignalBlocker block(spnPage);
        // With three pages the range is 1 to 3; with none it is 0 to 1, and the box is disabled.
        spnPage->setRange(any ? 1 : 0, std::max<int>(1, int(m_report.pages.size())));
    }
    lblPageCount->setText(u" / %1 "_s.arg(m_report.pages.size()));
    rebuildOutline();
    // The outline opens by itself only when it has more than one entry.
    const bool showOutline = m_report.outline.size() > 1;
    actOutline->setChecked(showOutline);
    tvOutline->setVisible(showOutline);
    // Set directly rather than through setCurrentPage, so the find page stays at -1 and the first
    // search starts from the current page.
    m_page = 0;
    // Ends in updateView in every mode, which redraws the page, sets the spin box and the status
    // line.
    applyZoomMode();
}

void ReportPreview::setMessage(const QString &message)
{
    m_message = message;
    // The message appears on the page view and, when there are no pages, in the status line.
    pageView->setMessage(message);
    showStatus();
}

void ReportPreview::setWarnings(const QStringList &warnings)
{
    m_warnings = warnings;
    // With three warnings the label shows the first one followed by the "等 3 项" count; the tooltip
    // lists them all, one per line.
    lblWarnings->setText(warnings.isEmpty()
                             ? QString()
                             : Tr(u"模板问题：%1"_s).arg(warnings.constFirst())
                                   + (warnings.size() > 1 ? Tr(u" 等 %1 项"_s).arg(warnings.size()) : QString()));
    lblWarnings->setToolTip(warnings.join(u'\n'));
}

void ReportPreview::rebuildOutline()
{
    // Each outline entry becomes a parent node holding its first page index, with one child per
    // page holding firstPage + i; child numbering starts again at 1 under each entry.
    tvOutline->clear();
    for (const OutlineEntry &entry : std::as_const(m_report.outline)) {
        auto *part = new QTreeWidgetItem(tvOutline, {entry.title});
        part->setData(0, Qt::UserRole, entry.firstPage);
        for (int i = 0; i < entry.pageCount; ++i) {
            auto *page = new QTreeWidgetItem(part, {Tr(u"第 %1 页"_s).arg(i + 1)});
            page->setData(0, Qt::UserRole, entry.firstPage + i);
        }
    }
    tvOutline->expandAll();
}

void ReportPreview::outlineClicked(QTreeWidgetItem *item)
{
    // Clicking a parent node jumps to the first page of its entry.
    if (item)
        setCurrentPage(item->data(0, Qt::UserRole).toInt());
}

void ReportPreview::setCurrentPage(int page)
{
    if (m_report.pages.isEmpty())
        return;
    // Clamping keeps Prior on the first page and Next on the last page from leaving the report.
    m_page = std::clamp(page, 0, int(m_report.pages.size()) - 1);
    // Finding goes on from the page the operator turned to.
    if (m_findPage != m_page) {
        m_findPage = m_page;
        m_findItem = -1;
    }
    updateView();
    // Each page change starts at the top of the page.
    scrollArea->verticalScrollBar()->setValue(0);
}

void ReportPreview::updateView()
{
    // m_page is kept a valid index whenever pages exist, by the clamp in setCurrentPage and the
    // reset in setReport.
    const PreparedPage *page = m_report.pages.isEmpty() ? nullptr : &m_report.pages.at(m_page);
    QList<int> highlights;
    // Every matching item on the shown page is highlighted, not only the one findNext stopped at.
    if (page && !m_findText.isEmpty()) {
        for (int i = 0; i < page->items.size(); ++i) {
            if (matches(page->items.at(i), m_findText))
                highlights << i;
        }
    }
    // Device pixels per millimetre: at zoom 1 on a 96 dpi screen this is 96 / 25.4, about 3.78.
    pageView->setPage(page, m_zoom * logicalDpiX() / 25.4, highlights);
    if (page) {
        // Blocked so that showing the page number does not call setCurrentPage again.
        const QSignalBlocker block(spnPage);
        spnPage->setValue(m_page + 1);
    }
    // First and Prior go dark on the first page, Next and Last on the last; all four go dark with
    // no page.
    actFirst->setEnabled(page && m_page > 0);
    actPrior->setEnabled(page && m_page > 0);
    actNext->setEnabled(page && m_page + 1 < m_report.pages.size());
    actLast->setEnabled(page && m_page + 1 < m_report.pages.size());
    showStatus();
}

void ReportPreview::showStatus()
{
    if (m_report.pages.isEmpty()) {
        lblStatus->setText(m_message.isEmpty() ? Tr(u"没有可显示的页面"_s) : m_message);
        return;
    }
    const PreparedPage &page = m_report.pages.at(m_page);
    const QSizeF paper = page.paperSize();
    // Page 2 of 5 on 80 × 200 mm paper at zoom 1.25 gives "第 2 页，共 5 页 … 80 × 200 毫米 … 125%"; the
    // 'g', 4 format prints at most four significant digits, so 210.0 shows as 210.
    QString text = Tr(u"第 %1 页，共 %2 页　　纸张 %3 × %4 毫米%5　　%6%"_s)
                       .arg(m_page + 1)
                       .arg(m_report.pages.size())
                       .arg(paper.width(), 0, 'g', 4)
                       .arg(paper.height(), 0, 'g', 4)
                       .arg(page.turned ? Tr(u"（横向）"_s) : QString())
                       .arg(std::lround(m_zoom * 100));
    if (m_report.copies > 1)
        text += Tr(u"　　打印份数 %1"_s).arg(m_report.copies);
    // m_keepPrinterPaper only becomes true in pageSetup, which creates the printer through
    // printer(), so m_printer exists here.
    if (m_keepPrinterPaper)
        text += Tr(u"　　打印纸张：%1"_s).arg(m_printer->pageLayout().pageSize().name());
    lblStatus->setText(text);
}

void ReportPreview::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, MinZoom, MaxZoom);
    updateView();
}

void ReportPreview::zoomBy(double factor)
{
    // A manual zoom leaves the fitting modes, so later resizes no longer change the scale.
    m_zoomMode = ZoomMode::Fixed;
    setZoom(m_zoom * factor);
}

void ReportPreview::applyZoomMode()
{
    // Fixed zoom or no page: only redraw.
    if (m_report.pages.isEmpty() || m_zoomMode == ZoomMode::Fixed) {
        updateView();
        return;
    }
    const QSizeF paper = m_report.pages.at(m_page).paperSize();
    // Pixels per millimetre at zoom 1, so the quotients below are zoom factors.
    const double base = logicalDpiX() / 25.4;
    const QSize viewport = scrollArea->maximumViewportSize();
    const double scrollBar = scrollArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The width fit leaves room for the page margin on both sides and for a vertical scroll bar;
    // with 800 px left over and 80 mm paper at 96 dpi, 800 / (80 × 3.78) gives a zoom of about
    // 2.65.
    const double byWidth = (viewport.width() - 2 * ReportPageView::PageMargin - scrollBar) / (paper.width() * base);
    const double byHeight = (viewport.height() - 2 * ReportPageView::PageMargin) / (paper.height() * base);
    // Whole page takes the smaller factor, so both width and height fit in the viewport.
    setZoom(m_zoomMode == ZoomMode::FitWidth ? byWidth : std::min(byWidth, byHeight));
}

void ReportPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // the keys go to the pages (paging, Ctrl+P), not into the find field
    if (!event->spontaneous())
        scrollArea->setFocus(Qt::OtherFocusReason);
    // The fitting zooms need the laid-out size of the page area.
    layout()->activate();
    applyZoomMode();
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // A resize refits the page only in the fitting modes; a fixed zoom is kept.
    if (m_zoomMode != ZoomMode::Fixed)
        applyZoomMode();
}

bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == scrollArea->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // Each Ctrl+wheel step zooms by 10 percent in or out and the event is consumed, so the
        // page does not scroll; without Ctrl the wheel scrolls as usual.
        if (wheel->modifiers() & Qt::ControlModifier) {
            zoomBy(wheel->angleDelta().y() > 0 ? 1.1 : 1 / 1.1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool ReportPreview::findNext(const QString &text)
{
    if (text.isEmpty() || m_report.pages.isEmpty())
        return false;
    // A new search text starts over from the page now shown, before its first item.
    if (text != m_findText) {
        m_findText = text;
        m_findPage = m_page;
        m_findItem = -1;
    }
    const int pageCount = int(m_report.pages.size());
    // A negative find page means no search position yet, so the current page is used.
    int page = m_findPage < 0 ? m_page : m_findPage;
    int item = m_findItem + 1;
    // pageCount + 1 rounds visit the starting page twice: first from after the last hit, finally
    // from item 0, so earlier matches on that page are found after wrapping. Starting on page 1 of
    // 3 after item 4, the order is page 1 from item 5, then pages 2, 0 and 1 again from item 0.
    for (int step = 0; step <= pageCount; ++step) {
        const QList<DrawItem> &items = m_report.pages.at(page).items;
        for (; item < items.size(); ++item) {
            if (matches(items.at(item), text)) {
                m_findPage = page;
                m_findItem = item;
                // m_page is set directly instead of through setCurrentPage, which would reset
                // m_findItem.
                m_page = page;
                updateView();
                // Appended after updateView, because updateView rewrites the status line.
                lblStatus->setText(lblStatus->text() + Tr(u"　　找到“%1”"_s).arg(text));
                return true;
            }
        }
        page = (page + 1) % pageCount;
        item = 0;
    }
    // Clearing the text removes the highlights, and the next search starts from the current page.
    m_findText.clear();
    updateView();
    lblStatus->setText(lblStatus->text() + Tr(u"　　未找到“%1”"_s).arg(text));
    return false;
}

QString ReportPreview::suggestedFile(const QString &suffix) const
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The default name and Documents folder are only a suggestion shown in the file dialog.
    const QString name = m_documentName.isEmpty() ? Tr(u"收据"_s) : m_documentName;
    return QDir(dir).filePath(name + suffix);
}

QPrinter &ReportPreview::printer()
{
    // Created once and kept, so choices made in the print dialog apply to later prints too.
    if (!m_printer) {
        const QPrinterInfo chosen = QPrinterInfo::printerInfo(m_printerName);
        // A named printer that cannot be found is reported and the default printer object is used
        // instead.
        if (!m_printerName.isEmpty() && chosen.isNull())
            MyHelper::ShowTipMsg(Tr(u"找不到打印机“%1”，请在打印对话框中选择打印机。"_s).arg(m_printerName));
        m_printer = chosen.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                                    : std::make_unique<QPrinter>(chosen, QPrinter::HighResolution);
    }
    return *m_printer;
}

void ReportPreview::printWithDialog()
{
    if (m_report.pages.isEmpty())
        return;
    QPrinter &printer = this->printer();
    // Copies and document name are set from the report before every dialog, overriding what the
    // previous print left in the printer.
    printer.setCopyCount(m_report.copies);
    printer.setDocName(m_documentName.isEmpty() ? Tr(u"收据"_s) : m_documentName);
    // Unless the operator chose to keep the printer's paper, the paper is set to the exact size of
    // the shown page.
    if (!m_keepPrinterPaper)
        printer.setPageLayout(ReportPainter::pageLayout(m_report.pages.at(m_page)));
    QPrintDialog dialog(&printer, this);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage
                      | QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintToFile
                      | QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, int(m_report.pages.size()));
    if (dialog.exec() != QDialog::Accepted)
        return;

    QList<int> pages;
    // Current page prints the shown page; a range is clamped to the report and turned into 0-based
    // indexes, with a To of 0 meaning the last page; any other choice leaves the list empty, which
    // printOn reads as every page.
    if (dialog.printRange() == QAbstractPrintDialog::CurrentPage) {
        pages = {m_page};
    } else if (dialog.printRange() == QAbstractPrintDialog::PageRange) {
        const int from = std::max(1, printer.fromPage());
        const int to =
            std::min(int(m_report.pages.size()), printer.toPage() > 0 ? printer.toPage() : int(m_report.pages.size()));
        for (int p = from; p <= to; ++p)
            pages << p - 1;
    }
    printOn(printer, pages);
}

PreparedReport ReportPreview::pagesFor(Output output) const
{
    // The callback may rebuild the pages for printing or export; when it returns nothing or no
    // pages, the pages on screen are used.
    if (m_output) {
        if (std::optional<PreparedReport> fresh = m_output(output); fresh && !fresh->pages.isEmpty())
            return std::move(*fresh);
    }
    return m_report;
}

bool ReportPreview::printOn(QPrinter &printer, QList<int> pages)
{
    if (m_report.pages.isEmpty())
        return false;
    // Page indexes from the dialog are applied to these pages, which may differ from the ones on
    // screen; indexes outside them are dropped.
    const PreparedReport now = pagesFor(Output::Print);
    if (pages.isEmpty()) {
        for (int p = 0; p < now.pages.size(); ++p)
            pages << p;
    }
    // Copying keeps the report's other fields for the printer; only the page list is replaced.
    PreparedReport chosen = now;
    chosen.pages.clear();
    for (int p : std::as_const(pages)) {
        if (p >= 0 && p < now.pages.size())
            chosen.pages << now.pages.at(p);
    }
    if (chosen.pages.isEmpty())
        return false;
    ReportPrinter::Options options;
    options.keepPrinterPaper = m_keepPrinterPaper;
    // Cancelling the paper question cancels the whole print.
    if (!confirmPaper(chosen, printer, &options.scaleToFit))
        return false;
    if (m_calibration)
        options.calibration = m_calibration(printer);
    QStringList warnings;
    QString error;
    const int copies = std::max(1, printer.copyCount());  // printing a PDF file sets it back to one
    if (!ReportPrinter::print(chosen, printer, options, &warnings, &error)) {
        MyHelper::ShowTipMsg(error);
        return false;
    }
    if (!warnings.isEmpty())
        setWarnings(m_warnings + warnings);
    // The callback gets the page indexes asked for (all pages when none were given) and the copy
    // count read before printing.
    if (m_printed)
        m_printed(pages, copies);
    return true;
}

void ReportPreview::pageSetup()
{
    if (m_report.pages.isEmpty())
        return;
    ReportPageSetup dialog(m_report.pages.at(m_page).paperSize(),
                           m_keepPrinterPaper ? printer().pageLayout() : QPageLayout(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Choosing the template paper switches back to printing on each page's own paper size.
    m_keepPrinterPaper = !dialog.usesTemplatePaper();
    if (m_keepPrinterPaper)
        printer().setPageLayout(dialog.pageLayout());
    showStatus();
}

bool ReportPreview::confirmPaper(const PreparedReport &report, QPrinter &printer, bool *scaleToFit)
{
    *scaleToFit = false;
    // Asks only when the printer's own paper is kept and some page does not fit on it; otherwise
    // printing goes on unscaled.
    if (!m_keepPrinterPaper || !ReportPrinter::pagesLargerThanPaper(report, printer))
        return true;
    const QSizeF paper = ReportPrinter::printerPaper(printer);
    // The message quotes the first page's size as the size of the report.
    const QSizeF page = report.pages.constFirst().paperSize();
    QMessageBox box(QMessageBox::Question, Tr(u"确认"_s),
                    Tr(u"所选纸张（%1 × %2 毫米）小于收据（%3 × %4 毫米），直接打印会裁掉部分内容。"_s)
                        .arg(paper.width(), 0, 'g', 4)
                        .arg(paper.height(), 0, 'g', 4)
                        .arg(page.width(), 0, 'g', 4)
                        .arg(page.height(), 0, 'g', 4),
                    QMessageBox::NoButton, this);
    box.setObjectName(u"msgPaperTooSmall"_s);
    QPushButton *fit = box.addButton(Tr(u"缩放以适合"_s), QMessageBox::AcceptRole);
    fit->setObjectName(u"btnScaleToFit"_s);
    QPushButton *anyway = box.addButton(Tr(u"仍然打印"_s), QMessageBox::DestructiveRole);
    anyway->setObjectName(u"btnPrintAnyway"_s);
    QPushButton *cancel = box.addButton(Tr(u"取消"_s), QMessageBox::RejectRole);
    box.setDefaultButton(fit);
    box.setEscapeButton(cancel);
    box.exec();
    *scaleToFit = box.clickedButton() == fit;
    // Only Scale to fit and Print anyway go on; Cancel, Escape or closing the box returns false.
    return box.clickedButton() == fit || box.clickedButton() == anyway;
}

void ReportPreview::openPrepared()
{
    const QString file =
        QFileDialog::getOpenFileName(this, Tr(u"打开报表"_s), suggestedFile(QString()), Tr(u"已准备的报表 (*.fp3)"_s));
    if (file.isEmpty())
        return;
    PreparedReport loaded;
    QString error;
    if (!PreparedReport::load(file, loaded, &error)) {
        MyHelper::ShowTipMsg(error);
        return;
    }
    // A loaded file stands alone: the message, warnings and both callbacks belonging to the
    // previous report are dropped, so neither regeneration nor print reporting applies to it.
    m_message.clear();
    setWarnings({});
    m_output = {};
    m_printed = {};
    setReport(std::move(loaded));
}

QString ReportPreview::askSaveFile(const QString &caption, const QString &suffix, const QString &filter)
{
    QString file = QFileDialog::getSaveFileName(this, caption, suggestedFile(suffix), filter);
    // The suffix is added only when missing, compared without case, so "bill.PDF" is kept as it
    // is.
    if (!file.isEmpty() && !file.endsWith(suffix, Qt::CaseInsensitive))
        file += suffix;
    return file;
}

void ReportPreview::savePrepared()
{
    const QString file = askSaveFile(Tr(u"保存报表"_s), u".fp3"_s, Tr(u"已准备的报表 (*.fp3)"_s));
    if (file.isEmpty())
        return;
    QString error;
    // Saved pages come from pagesFor, so they may be freshly generated rather than the ones on
    // screen.
    if (!pagesFor(Output::Export).save(file, &error))
        MyHelper::ShowTipMsg(error);
    else
        MyHelper::ShowDoneMsg(Tr(u"已保存到：%1"_s).arg(QDir::toNativeSeparators(file)));
}

void ReportPreview::exportPdf()
{
    const QString file = askSaveFile(Tr(u"导出 PDF"_s), u".pdf"_s, Tr(u"PDF 文件 (*.pdf)"_s));
    if (file.isEmpty())
        return;
    QString error;
    if (!ReportPainter::writePdf(pagesFor(Output::Export), file, &error))
        MyHelper::ShowTipMsg(error);
    else
        MyHelper::ShowDoneMsg(Tr(u"已导出到：%1"_s).arg(QDir::toNativeSeparators(file)));
}

void ReportPreview::exportPng()
{
    // The suffix is not enforced here; writePng builds the file names from this name itself.
    QString file =
        QFileDialog::getSaveFileName(this, Tr(u"导出图片"_s), suggestedFile(u".png"_s), Tr(u"PNG 图片 (*.png)"_s));
    if (file.isEmpty())
        return;
    QStringList written;
    QString error;
    if (!ReportPainter::writePng(pagesFor(Output::Export), file, PngDpi, &written, &error))
        MyHelper::ShowTipMsg(error);
    else
        MyHelper::ShowDoneMsg(
            Tr(u"已导出 %1 张图片，第一张：%2"_s).arg(written.size()).arg(QDir::toNativeSeparators(written.value(0))));
}

void ReportPreview::setDesignHandler(std::function<std::optional<PreparedReport>(QWidget *)> handler)
{
    m_design = std::move(handler);
    // The Design button works only while a handler is set.
    actDesign->setEnabled(bool(m_design));
}

void ReportPreview::quickExportPdf()
{
    if (m_report.pages.isEmpty())
        return;
    QString folder = QuickPdfFolder.read();
    // The folder is asked for only when none is stored or it no longer exists; the choice is saved
    // for next time.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QFileDialog::getExistingDirectory(this, Tr(u"快速导出 PDF 的文件夹"_s),
                                                   QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        if (folder.isEmpty())
            return;
        QuickPdfFolder.write(folder);
    }
    // The file name depends only on the document name, so repeated quick exports of the same
    // document use the same path.
    const QString file = QDir(folder).filePath((m_documentName.isEmpty() ? Tr(u"收据"_s) : m_documentName) + u".pdf"_s);
    QString error;
    if (!ReportPainter::writePdf(pagesFor(Output::Export), file, &error)) {
        MyHelper::ShowTipMsg(error);
        return;
    }
    // showStatus rebuilds the status text first, so the path is appended to fresh text and not to
    // an earlier export note.
    showStatus();
    lblStatus->setText(lblStatus->text() + Tr(u"　　已导出到：%1"_s).arg(QDir::toNativeSeparators(file)));
}
