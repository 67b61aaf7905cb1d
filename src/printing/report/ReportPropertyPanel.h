#pragma once

#include "printing/report/ReportDocument.h"

#include <QChar>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <utility>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class ReportDesignCanvas;

// The report designer's property panel for the object selected on the canvas: its kind, name,
// position and size (mm), font size and bold, alignment, frame sides and text. Each edit made
// in the panel is one undo command on the document; the text is edited through the designer's
// "编辑文本" action, whose enabled state the panel's button follows. Without a selection the
// fields are empty and disabled.
class ReportPropertyPanel : public QWidget
{
    Q_OBJECT

public:
    ReportPropertyPanel(ReportDocument *document, ReportDesignCanvas *canvas, QAction *editText,
                        QWidget *parent = nullptr);

    // Shows the canvas's current selection again (after it changed, or its object did).
    void refresh();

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

signals:
    // The fields show the selection again (after every refresh).
    void refreshed();

private:
    // The frame check boxes with the side each one stands for.
    std::array<std::pair<QCheckBox *, QChar>, 4> frameSides() const;
    // The object an edit of the fields changes: the canvas's selection (its place in ref); null
    // while the fields are being filled, as their signals are then no edits, or with no selection.
    const ReportObject *editedObject(ObjectRef &ref) const;
    void applyGeometry(QDoubleSpinBox *edited);
    void applyProperty(const QString &propertyName, const std::function<void(ReportObject &)> &change);

    ReportDocument *m_document;
    ReportDesignCanvas *m_canvas;
    bool m_updating = false;  // the fields are being filled: their change signals are no edits
};
