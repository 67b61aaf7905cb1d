/*
 * Shows the entries of the edited language file in a grid (row number, built-in text, custom text)
 * and writes each custom text back to the file as soon as it is changed. LoadData refills the grid
 * when the window is created, each time it is shown, and on Refresh. An edit or a double click
 * goes through writeRow, which saves that one key and recolours its row. m_filling is set whenever
 * the program changes cells itself, so that sgItemChanged ignores those changes instead of writing
 * them back.
 */
#include "admin/UfrmTranslate.h"

#include "text/Guard.h"
#include "text/LanguageHelper.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"
#include "ui_UfrmTranslate.h"
#include "widgets/ListGrid.h"

#include <QDir>
#include <QHeaderView>
#include <QScopedValueRollback>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

TfrmTranslate::TfrmTranslate(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TfrmTranslate)
{
    ui->setupUi(this);
    setObjectName(u"frmTranslate"_s);
    lbl1 = ui->lbl1;
    sg = ui->sg;
    btnRefresh = ui->btnRefresh;
    FormCreate();
}

TfrmTranslate::~TfrmTranslate()
{
    delete ui;
}

void TfrmTranslate::FormCreate()
{
    ListGrid::setUp(sg, RowHeight);
    sg->setSelectionBehavior(QAbstractItemView::SelectItems);  // one cell at a time is edited
    sg->setColumnWidth(ColNo, 60);
    sg->setColumnWidth(ColDefault, 300);
    sg->setColumnWidth(ColCustom, 300);

    connect(btnRefresh, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnRefreshClick(); }); });
    connect(sg, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem *item) { RunGuarded([&] { sgItemChanged(item); }); });
    connect(sg, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { RunGuarded([&] { sgCellDblClick(row, column); }); });

    // several lines: translated line by line (the window's other captions by TranslateForm)
    lbl1->setText(Tr(lbl1->text()));
    LoadData();
}

void TfrmTranslate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The language may have been switched, or its file edited, since the last showing.
    LoadData();
}

void TfrmTranslate::LoadData()
{
    // Held for the whole fill: setItem and setForeground raise itemChanged, which would otherwise
    // write every row back to the file.
    const QScopedValueRollback filling(m_filling, true);
    m_language = LanguageHelper::EditedLanguageName();
    const QList<IniFile::Entry> entries = LanguageHelper::GetTranslationEntriesOf(m_language);

    // Setting the count to 0 first drops the old items, so every row gets new ones.
    sg->setRowCount(0);
    sg->setRowCount(int(entries.size()));
    const Qt::ItemFlags readOnly = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    for (int row = 0; row < entries.size(); ++row) {
        auto *no = new QTableWidgetItem(QString::number(row + 1));
        no->setFlags(readOnly);
        no->setTextAlignment(Qt::AlignCenter);
        auto *builtIn = new QTableWidgetItem(entries.at(row).key);
        builtIn->setFlags(readOnly);
        auto *custom = new QTableWidgetItem(entries.at(row).value);
        custom->setFlags(readOnly | Qt::ItemIsEditable);
        sg->setItem(row, ColNo, no);
        sg->setItem(row, ColDefault, builtIn);
        sg->setItem(row, ColCustom, custom);
        updateRowColour(row);
    }
}

void TfrmTranslate::btnRefreshClick()
{
    LoadData();
}

void TfrmTranslate::sgItemChanged(QTableWidgetItem *item)
{
    // The program's own changes, and changes outside the custom column, are not saved.
    if (m_filling || item->column() != ColCustom)
        return;
    const int row = item->row();
    {
        // The file keeps values without surrounding blanks; show what it keeps.
        const QScopedValueRollback filling(m_filling, true);
        // The trimming is done under m_filling, so setting the trimmed text does not call this
        // handler again; the row is written once, after.
        const QString trimmed = item->text().trimmed();
        if (trimmed != item->text())
            item->setText(trimmed);
    }
    writeRow(row);
}

void TfrmTranslate::sgCellDblClick(int row, int column)
{
    // Only a double click on the number or the built-in text restores the default; a double click
    // on the custom column is left to the grid.
    if (column != ColNo && column != ColDefault)
        return;
    {
        const QScopedValueRollback filling(m_filling, true);
        // The built-in text is copied into the custom cell and then saved by writeRow, so the file
        // holds the default text as the key's value.
        sg->item(row, ColCustom)->setText(sg->item(row, ColDefault)->text());
    }
    writeRow(row);
}

void TfrmTranslate::writeRow(int row)
{
    const QString key = sg->item(row, ColDefault)->text();
    const QString value = sg->item(row, ColCustom)->text();
    // Saves the row under its built-in text as the key, in the translations section of
    // m_language's file.
    if (!LanguageHelper::WriteTranslationTo(m_language, QString::fromUtf16(LanguageHelper::TranslationsSection), key,
                                            value)) {
        const QString file = QDir::toNativeSeparators(LanguageHelper::LanguageFilePath(m_language));
        MyHelper::ShowTipMsg(Tr(u"自定义文字保存失败，请检查语言文件是否存在并可写：\r%1"_s).arg(file));
        // Reloading after a failed write makes the grid show what the file holds again.
        LoadData();
        return;
    }
    // setForeground raises itemChanged too, so the recolouring runs under m_filling.
    const QScopedValueRollback filling(m_filling, true);
    updateRowColour(row);
}

void TfrmTranslate::updateRowColour(int row)
{
    QTableWidgetItem *builtIn = sg->item(row, ColDefault);
    QTableWidgetItem *custom = sg->item(row, ColCustom);
    // Exact comparison: a change of letter case is a custom text too.
    const bool differs = builtIn->text() != custom->text();
    // A default QBrush gives back the grid's usual text colour.
    const QBrush brush = differs ? QBrush(differentTextColor()) : QBrush();
    builtIn->setForeground(brush);
    custom->setForeground(brush);
}
