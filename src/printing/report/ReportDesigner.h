#pragma once

#include "printing/report/PreparedReport.h"
#include "printing/report/ReportDataSet.h"
#include "printing/report/ReportDocument.h"
#include "printing/report/ReportTextEditor.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabBar;
class ReportEngine;

// One report page drawn for designing: the paper at a zoom with its margins, the bands stacked
// from the top margin down, each under a caption strip, and the objects drawn by the same painter
// as printing (texts show their field expressions as written). Selection, handles and dragging
// are drawn over it.
//
// Keys: Tab / Shift+Tab select the next / previous object (after the last one the focus moves
// on); Ctrl+arrows move the selection by MoveStep mm, Shift+arrows make it wider / narrower /
// taller / shorter by as much (a run of such keys is one undo step); Delete removes it;
// Enter or F2 edits its text. The mouse selects, drags objects and their handles (in steps of
// MoveStep mm, or 0.1 mm with Shift) and double-click edits a text.
class ReportDesignCanvas : public QWidget
{
    Q_OBJECT

public:
    static constexpr double MoveStep = 0.5;     // mm
    static constexpr double CaptionHeight = 5;  // mm of the band caption strips

    explicit ReportDesignCanvas(ReportDocument *document, QWidget *parent = nullptr);

    int page() const { return m_page; }
    void setPage(int page);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);  // 1: true size on the screen

    ObjectRef selection() const { return m_selection; }
    void select(const ObjectRef &ref);

    // Shown instead of a page when there is none (e.g. why the template could not be read).
    void setMessage(const QString &message);

    // Where an object of the current page is drawn, in widget pixels (empty when it is not on it).
    QRectF objectRect(const ObjectRef &ref) const;
    // The object under a widget position on the current page (the smallest one when several
    // overlap, so a text inside a frame can be picked); invalid for none.
    ObjectRef objectAt(const QPointF &pos) const;

    // The design view of the current page as prepared for the painter; null without a page.
    const PreparedPage *designPage();

    QSize sizeHint() const override;

signals:
    void selectionChanged(const ObjectRef &ref);
    void editTextRequested(const ObjectRef &ref);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    enum class Drag { None, Pending, Move, Handle };

    void invalidate();
    void rebuild();
    double pixelsPerMm() const;
    QPointF origin() const;  // the paper's top-left corner in widget pixels
    QPointF toPixels(QPointF mm) const;
    QRectF toPixels(const QRectF &mm) const;
    // Top of a band's content on the design page, mm.
    double bandTop(int band) const;
    // An object's outline on the design page, mm.
    QRectF pageArea(const ObjectRef &ref, const ReportObject &o) const;
    QList<QRectF> handleRects(const ObjectRef &ref) const;
    int handleAt(const QPointF &pos) const;
    ReportObject dragged(const ReportObject &o, QPointF deltaMm) const;
    void pushGeometry(const ReportObject &changed, int burst);
    void stepSelection(Qt::Key key, bool resize);

    ReportDocument *m_document;
    int m_page = -1;
    double m_zoom = 1;
    ObjectRef m_selection;
    QString m_message;

    // Rebuilt when the page changes; the image when the zoom or the screen changes as well.
    bool m_dirty = true;
    std::optional<PreparedPage> m_designPage;
    QList<double> m_bandTops;
    double m_designHeight = 0;
    QImage m_image;

    Drag m_drag = Drag::None;
    int m_handle = -1;
    QPointF m_pressPos;
    std::optional<ReportObject> m_ghost;  // the selection as it is being dragged
};

// The report engine's designer, modal over one template: page tabs for the report pages (the
// data page is left alone), the design canvas, a property panel for the selected object, undo
// and redo, inserting texts and deleting objects, a preview with the data sets given, and
// saving to the template file (atomically; whatever the engine does not know is written back
// as it was read).
// The caption carries an asterisk while there are unsaved changes; closing then asks whether to
// save them (Yes saves and closes, No closes without saving).
class ReportDesigner : public QDialog
{
    Q_OBJECT

public:
    // Designs the template loaded in report, saving to fileName; each save also gives report
    // the saved template. When report holds no page (its file is missing or unreadable), the
    // designer opens empty, shows the load error and saves nothing.
    ReportDesigner(ReportEngine &report, const QString &fileName, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // The data the field picker lists and the preview shows. Without any, the picker lists the
    // fields the template already uses.
    void setDataSets(QList<ReportDataSet> dataSets);

    ReportDocument *document() const { return m_document; }
    ReportDesignCanvas *canvas() const { return m_canvas; }

    int currentPage() const;
    void setCurrentPage(int page);
    void selectObject(const ObjectRef &ref);
    ObjectRef selectedObject() const;

    // Saves; on failure tells the user why and returns false.
    bool save();
    // Opens the text editor on an object modally; true when the text or format changed.
    bool editText(const ObjectRef &ref);

    QAction *actSave = nullptr;
    QAction *actUndo = nullptr;
    QAction *actRedo = nullptr;
    QAction *actInsertText = nullptr;
    QAction *actDelete = nullptr;
    QAction *actEditText = nullptr;
    QAction *actZoomIn = nullptr;
    QAction *actZoomOut = nullptr;
    QAction *actZoom100 = nullptr;
    QAction *actPreview = nullptr;
    QTabBar *tbPages = nullptr;
    QScrollArea *scrollArea = nullptr;
    QGroupBox *grpProperties = nullptr;
    QLabel *lblKind = nullptr;
    QLineEdit *edtName = nullptr;
    QDoubleSpinBox *spnX = nullptr;
    QDoubleSpinBox *spnY = nullptr;
    QDoubleSpinBox *spnW = nullptr;
    QDoubleSpinBox *spnH = nullptr;
    QDoubleSpinBox *spnFontSize = nullptr;
    QCheckBox *chkBold = nullptr;
    QComboBox *cbbAlign = nullptr;
    QCheckBox *chkFrameLeft = nullptr;
    QCheckBox *chkFrameTop = nullptr;
    QCheckBox *chkFrameRight = nullptr;
    QCheckBox *chkFrameBottom = nullptr;
    QLabel *lblText = nullptr;
    QLabel *lblStatus = nullptr;

public slots:
    // Asks about unsaved changes first; stays open when saving fails.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    QWidget *buildPropertyPanel();
    void updateCaption();
    void updateActions();
    void updatePanel();
    void objectChanged(const ObjectRef &ref);
    void objectInserted(const ObjectRef &ref);
    void applyGeometryFromPanel(QDoubleSpinBox *edited);
    void applyProperty(const QString &propertyName, const std::function<void(ReportObject &)> &change);
    void insertText();
    void deleteSelection();
    void preview();
    QList<DataSetFields> pickerFields() const;

    ReportEngine &m_report;
    ReportDocument *m_document = nullptr;
    ReportDesignCanvas *m_canvas = nullptr;
    QList<ReportDataSet> m_dataSets;
    QString m_loadError;
    bool m_updatingPanel = false;
    bool m_zoomFitted = false;  // the first showing fits the page width
};
