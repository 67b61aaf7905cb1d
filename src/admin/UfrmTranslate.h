#pragma once

#include <QColor>
#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace Ui {
class TfrmTranslate;
}

// The custom text window: lists the texts of the current language file (Main/CurrentLanguage)
// and lets the user replace them. Column 2 is the only editable one; a finished edit is written
// to the file at once, a double click on column 0 or 1 restores the default text, and rows whose
// custom text differs from the default are drawn in red. Esc closes the window (an open cell
// editor takes Esc first and cancels its edit).
class TfrmTranslate : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmTranslate(QWidget *parent = nullptr);
    ~TfrmTranslate() override;

    enum Column { ColNo = 0, ColDefault = 1, ColCustom = 2 };
    static constexpr int RowHeight = 25;
    static QColor differentTextColor() { return QColor(Qt::red); }

    QLabel *lbl1;
    QTableWidget *sg;
    QPushButton *btnRefresh;

    // The language whose file the grid shows and edits.
    QString languageName() const { return m_language; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void LoadData();
    void btnRefreshClick();
    void sgItemChanged(QTableWidgetItem *item);
    void sgCellDblClick(int row, int column);

    // Writes row's custom text; on failure tells the user and reloads the grid, so it shows
    // what the file really holds.
    void writeRow(int row);
    void updateRowColour(int row);

    Ui::TfrmTranslate *ui;
    QString m_language;
    bool m_filling = false;  // true while the program itself changes cells
};
