#pragma once

#include "settings/Settings.h"
#include "statistics/StatConditions.h"

#include <QDate>
#include <QGroupBox>
#include <QList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace Ui {
class TStatConditionPanel;
}

// The condition panel "统计条件" both statistics windows share: the eight conditions with their
// inputs, the four refresh icons, the display-mode list and the 统计 / export buttons.
//
// The ticks and the display mode are remembered in the shared settings keys the moment they
// change and read back by FormShow, so each window opens with what was last set in either.
// A condition's inputs are enabled exactly when it is ticked. The panel does not run anything:
// the window connects btnStat and the export buttons and listens to showStyleChanged.
class TStatConditionPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit TStatConditionPanel(QWidget *parent = nullptr);
    ~TStatConditionPanel() override;

    QCheckBox *chkReceiptDate;
    QDateEdit *deBegein;
    QDateEdit *deEnd;
    QCheckBox *chkReceiptNO;
    QLineEdit *edtReceiptNO;
    QCheckBox *chkPayType;
    QComboBox *cbPayType;
    QToolButton *imgRefreshPayType;
    QCheckBox *chkAccountant;
    QComboBox *cbAccountant;
    QToolButton *imgRefreshAccountant;
    QCheckBox *chkRecheck;
    QComboBox *cbRecheck;
    QToolButton *imgRefreshRecheck;
    QCheckBox *chkCashier;
    QComboBox *cbCashier;
    QToolButton *imgRefreshCashier;
    QCheckBox *chkStudent;
    QLineEdit *edtStudent;
    QCheckBox *chkCourse;
    QLineEdit *edtCourse;
    QComboBox *cbShowStyle;
    QPushButton *btnStat;
    QPushButton *btnExportExcel;
    QPushButton *btnExportDoc;
    QPushButton *btnExportHtml;

    // Every showing of the window: the remembered display mode, the dates reset to the first of
    // today's month and today, each condition ticked from its key (inputs enabled to match), and
    // the four lists refilled with the newest names of their lookup tables.
    void FormShow(const QDate &today);

    // The selection the ticked conditions describe; unticked conditions are left empty.
    StatConditions::Conditions conditions() const;
    int showStyle() const;

signals:
    // The display mode changed (by the operator or by FormShow); the export buttons already follow it.
    void showStyleChanged(int style);

private:
    struct Condition
    {
        QCheckBox *check;
        QList<QWidget *> inputs;
        const Setting<bool> *setting;  // remembers the tick
        QComboBox *list = nullptr;
        QToolButton *refresh = nullptr;
        QString table;
    };
    // In the order FormShow takes them: date, receipt number, payment type, accountant,
    // rechecker, cashier.
    QList<Condition> allConditions() const;

    void conditionClick(const Condition &condition, bool ticked);
    void cbShowStyleChange(int index);

    Ui::TStatConditionPanel *ui;
    bool m_loading = false;  // FormShow is setting controls from the settings: nothing to write back
};
