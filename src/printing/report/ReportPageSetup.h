#pragma once

#include <QDialog>
#include <QPageLayout>
#include <QSizeF>

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

// Page setup of the preview: the paper the pages are printed on. It opens on the template's own
// paper (exactly its size in millimetres), whatever the printer's default paper is; choosing
// another paper prints every page on that paper.
class ReportPageSetup : public QDialog
{
    Q_OBJECT

public:
    // templatePaper: the paper of the pages as designed (orientation applied), in mm.
    // current: a paper chosen earlier, or an invalid layout for the template's paper.
    ReportPageSetup(const QSizeF &templatePaper, const QPageLayout &current, QWidget *parent = nullptr);

    // The template's paper is chosen (the pages go on their own paper sizes).
    bool usesTemplatePaper() const;
    // The chosen paper, margins 0, in millimetres.
    QPageLayout pageLayout() const;

private:
    void paperChosen();

    QSizeF m_templatePaper;
    QComboBox *cbbPaper = nullptr;
    QDoubleSpinBox *edtWidth = nullptr;
    QDoubleSpinBox *edtHeight = nullptr;
    QRadioButton *rbtnPortrait = nullptr;
    QRadioButton *rbtnLandscape = nullptr;
};
