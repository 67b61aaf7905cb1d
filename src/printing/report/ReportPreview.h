#pragma once

#include "printing/report/PreparedReport.h"
#include "printing/report/ReportPrinter.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class ReportPageView;

// The preview of prepared pages, shown modally: print (system print dialog with the report's
// copies), open and save of a prepared report, export to PDF and PNG, zoom, find, outline (one
// entry per copy part, its pages below it), page setup and page navigation. When there is
// nothing to show, the page area says why (setMessage).
class ReportPreview : public QDialog
{
    Q_OBJECT

public:
    explicit ReportPreview(PreparedReport report, QWidget *parent = nullptr);
    ~ReportPreview() override;

    const PreparedReport &report() const { return m_report; }
    void setReport(PreparedReport report);

    // The text shown instead of pages when there are none (e.g. which template file could not
    // be read).
    void setMessage(const QString &message);
    QString message() const { return m_message; }
    // Problems of the template, shown in the status line.
    void setWarnings(const QStringList &warnings);
    // Name suggested for saved and exported files.
    void setDocumentName(const QString &name) { m_documentName = name; }

    int currentPage() const { return m_page; }
    void setCurrentPage(int page);
    double zoom() const { return m_zoom; }

    // Finds text after the last hit (from the current page on), wrapping around; the page of the
    // hit is shown with its hits highlighted. False when the text is nowhere.
    bool findNext(const QString &text);

    void printWithDialog();
    // Prints pages (indexes; all when empty) on a printer the caller has set up, as the print
    // button does after its dialog. True when the pages went to the printer.
    bool printOn(QPrinter &printer, QList<int> pages = {});
    // Called after pages (indexes) went to a printer from this window, in copies copies; it may
    // give the window new pages (setReport), e.g. those the next print would carry.
    void setPrintedHandler(std::function<void(const QList<int> &pages, int copies)> handler)
    {
        m_printed = std::move(handler);
    }

    // What leaves the window: a print (its pages made at the moment of printing, e.g. with the
    // reprint mark of the print count stored by then) or an export (PDF, pictures, a saved report).
    enum class Output { Print, Export };
    // The pages for an output, asked for when it happens; without a source, or when it gives
    // nothing, the pages shown go out. Opening a saved report drops the source (and the printed
    // handler): the window then shows that file, not the receipt.
    void setOutputSource(std::function<std::optional<PreparedReport>(Output)> source) { m_output = std::move(source); }

    // The printer the print dialog starts on: a queue name, or empty for the system's default.
    // A name that is not installed (any more) is said so when printing, and the dialog starts on
    // the default printer.
    void setPrinterName(const QString &name) { m_printerName = name; }
    const QString &printerName() const { return m_printerName; }
    // "设计": opens the template's designer over the preview; the pages it gives back (prepared
    // again after the designer closed) are shown. Without a handler the button is disabled.
    void setDesignHandler(std::function<std::optional<PreparedReport>(QWidget *parent)> handler);
    // "快速导出 PDF": one click writes <document name>.pdf into the remembered folder
    // (QuickPdfFolder in the settings file; asked for once when not set or gone).
    void quickExportPdf();

    // The calibration of the printer the pages go to; PDF export and the preview never use it.
    void setCalibration(std::function<ReportPrinter::Calibration(const QPrinter &)> calibration)
    {
        m_calibration = std::move(calibration);
    }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class ZoomMode { Fixed, FitWidth, WholePage };

    void buildUi();
    void rebuildOutline();
    void updateView();
    void applyZoomMode();
    void setZoom(double zoom);
    void zoomBy(double factor);
    void showStatus();
    void openPrepared();
    void savePrepared();
    void exportPdf();
    void exportPng();
    void pageSetup();
    // When page setup chose a paper smaller than the pages: asks whether to scale them to fit,
    // print them anyway or cancel. False when cancelled.
    bool confirmPaper(const PreparedReport &report, QPrinter &printer, bool *scaleToFit);
    void outlineClicked(QTreeWidgetItem *item);
    QString suggestedFile(const QString &suffix) const;
    // The file chosen in a save dialog, ending in suffix; empty when cancelled.
    QString askSaveFile(const QString &caption, const QString &suffix, const QString &filter);

    PreparedReport m_report;
    QString m_message;
    QStringList m_warnings;
    QString m_documentName;
    int m_page = 0;
    double m_zoom = 1.0;  // 1.0: true size on the screen
    ZoomMode m_zoomMode = ZoomMode::WholePage;
    QString m_findText;
    int m_findPage = -1;
    int m_findItem = -1;
    // Made on first use: setting up a printer asks the print system, which may be slow.
    QPrinter &printer();
    std::unique_ptr<QPrinter> m_printer;
    bool m_keepPrinterPaper = false;  // page setup chose the printer's paper
    QString m_printerName;
    std::function<ReportPrinter::Calibration(const QPrinter &)> m_calibration;
    std::function<std::optional<PreparedReport>(QWidget *)> m_design;
    std::function<void(const QList<int> &, int)> m_printed;
    std::function<std::optional<PreparedReport>(Output)> m_output;
    // The pages an output carries: the source's, else those shown.
    PreparedReport pagesFor(Output output) const;

    QAction *actPrint = nullptr;
    QAction *actOpen = nullptr;
    QAction *actSave = nullptr;
    QAction *actExportPdf = nullptr;
    QAction *actExportPng = nullptr;
    QAction *actQuickPdf = nullptr;
    QAction *actDesign = nullptr;
    QAction *actZoomIn = nullptr;
    QAction *actZoomOut = nullptr;
    QAction *actFitWidth = nullptr;
    QAction *actWholePage = nullptr;
    QAction *actFind = nullptr;
    QAction *actOutline = nullptr;
    QAction *actPageSetup = nullptr;
    QAction *actFirst = nullptr;
    QAction *actPrior = nullptr;
    QAction *actNext = nullptr;
    QAction *actLast = nullptr;
    QLineEdit *edtFind = nullptr;
    QSpinBox *spnPage = nullptr;
    QLabel *lblPageCount = nullptr;
    QLabel *lblStatus = nullptr;
    QLabel *lblWarnings = nullptr;
    QSplitter *splitter = nullptr;
    QTreeWidget *tvOutline = nullptr;
    QScrollArea *scrollArea = nullptr;
    ReportPageView *pageView = nullptr;
};
