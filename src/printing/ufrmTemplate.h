#pragma once

#include "printing/report/ReportEngine.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTableWidget;

namespace Ui {
class TfrmTemplate;
}

// Cuts the grid back to its header row, then adds one row per template of the template folder:
// column 0 the running number from 1, column 1 the template name (the file name without ".fr3").
void BindTemplateGrid(QTableWidget *grid);

// The template window: lists the print templates and opens one in the report engine's designer
// by a double-click. Created once and shown non-modally; closing (close box or Esc) only hides
// it. The list is made at creation and again by "刷新模板列表", never behind the user's back.
class TfrmTemplate : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmTemplate(QWidget *parent = nullptr);
    ~TfrmTemplate() override;

    static constexpr int RowHeight = 30;
    static constexpr int NumberColumnWidth = 60;

    QLabel *lbl4;
    QPushButton *btnOpenFolder;
    QPushButton *btnRefresh;
    QTableWidget *sg;
    // The report the designer works on: holds the template last opened.
    ReportEngine frxRprt1;

    // The template file of a template name in the template folder.
    static QString templateFile(const QString &templateName);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormCreate();
    void FormResize();
    void btnOpenFolderClick();
    void btnRefreshClick();
    void sgDblClick();

    Ui::TfrmTemplate *ui;
};
