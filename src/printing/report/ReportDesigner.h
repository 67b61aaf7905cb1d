#pragma once

#include "printing/report/ReportDataSet.h"
#include "printing/report/ReportDesignCanvas.h"
#include "printing/report/ReportDocument.h"
#include "printing/report/ReportTextEditor.h"

#include <QDialog>
#include <QStringList>

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QScrollArea;
class QTabBar;
class ReportEngine;
class ReportPropertyPanel;

// The report engine's designer, modal over one template: page tabs for the report pages (the
// data page is left alone), the design canvas, a property panel for the selected object, undo
// and redo, inserting texts and QR codes and deleting objects, a preview with the data sets given, and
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
    // Stored receipts for the preview: list() gives their numbers, newest first; load(number) the
    // data sets of one. The preview asks which one (the newest preselected); with none stored it
    // uses the data sets of setDataSets.
    struct ReceiptSource
    {
        std::function<QStringList()> list;
        std::function<QList<ReportDataSet>(const QString &)> load;
    };
    void setReceiptSource(ReceiptSource source) { m_receipts = std::move(source); }

    ReportDocument *document() const { return m_document; }
    ReportDesignCanvas *canvas() const { return m_canvas; }
    ReportPropertyPanel *propertyPanel() const { return m_panel; }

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
    QAction *actInsertQRCode = nullptr;
    QAction *actDelete = nullptr;
    QAction *actEditText = nullptr;
    QAction *actZoomIn = nullptr;
    QAction *actZoomOut = nullptr;
    QAction *actZoom100 = nullptr;
    QAction *actPreview = nullptr;
    QTabBar *tbPages = nullptr;
    QScrollArea *scrollArea = nullptr;
    QLabel *lblStatus = nullptr;

public slots:
    // Asks about unsaved changes first; stays open when saving fails.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void updateCaption();
    void updateActions();
    // The status line: what is selected, where, how large.
    void updateStatus();
    void objectChanged(const ObjectRef &ref);
    void objectInserted(const ObjectRef &ref);
    void insertText();
    // A QR code of the receipt's signed text ([Main."ReceiptQR"]), its content edited like a text.
    void insertQRCode();
    void deleteSelection();
    void preview();
    QList<DataSetFields> pickerFields() const;

    ReportEngine &m_report;
    ReportDocument *m_document = nullptr;
    ReportDesignCanvas *m_canvas = nullptr;
    ReportPropertyPanel *m_panel = nullptr;
    QList<ReportDataSet> m_dataSets;
    std::optional<ReceiptSource> m_receipts;
    QString m_loadError;
    bool m_zoomFitted = false;  // the first showing fits the page width
};
