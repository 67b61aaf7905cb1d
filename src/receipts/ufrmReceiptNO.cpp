/*
 * Dialog that sets how receipt numbers are formed: an optional custom prefix, an optional date
 * part and the counter they start from. On every show it reloads the saved settings and the
 * counter stored in the database for the saved prefix. Each checkbox click or text edit rebuilds
 * the preview, which is prefix, then date, then counter. Saving validates the counter, stores it
 * in the database with an audit note of the other changes, then writes the three settings and
 * emits saved.
 */
#include "receipts/ufrmReceiptNO.h"

#include "receipts/ReceiptNOHelper.h"
#include "settings/Settings.h"
#include "text/LanguageHelper.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"
#include "ui_ufrmReceiptNO.h"
#include "widgets/AutoHideMessage.h"
#include "widgets/WindowHelper.h"

#include <QRegularExpressionValidator>
#include <QStringList>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

TfrmReceiptNO::TfrmReceiptNO(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , ui(new Ui::TfrmReceiptNO)
{
    ui->setupUi(this);
    setObjectName(u"frmReceiptNO"_s);
    chkPreCustom = ui->chkPreCustom;
    edtPreCustom = ui->edtPreCustom;
    chkPreDate = ui->chkPreDate;
    edtPreDate = ui->edtPreDate;
    edtBeginNum = ui->edtBeginNum;
    lblPreview = ui->lblPreview;
    lblMsg = ui->lblMsg;
    // the message line shows its resting text in the chosen language from the start
    lblMsg->setText(Tr(u"提示"_s));
    btnSave = ui->btnSave;

    edtPreCustom->setAccessibleName(chkPreCustom->text());
    edtPreDate->setAccessibleName(chkPreDate->text());
    // Digits only, typed or pasted.
    edtBeginNum->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), edtBeginNum));

    tmrAutoHideMsg = AutoHideMessage::forLabel(lblMsg, Tr(u"提示:"_s));
    LanguageHelper::KeepBuiltInText(lblPreview);  // shows a number, not a caption

    // The checkboxes use clicked, not toggled, so the setChecked calls in FormShow do not fire
    // UpdatePreview; FormShow calls it itself afterwards.
    connect(chkPreCustom, &QCheckBox::clicked, this, &TfrmReceiptNO::UpdatePreview);
    connect(chkPreDate, &QCheckBox::clicked, this, &TfrmReceiptNO::UpdatePreview);
    connect(edtPreCustom, &QLineEdit::textChanged, this, &TfrmReceiptNO::UpdatePreview);
    connect(edtPreDate, &QLineEdit::textChanged, this, &TfrmReceiptNO::UpdatePreview);
    connect(edtBeginNum, &QLineEdit::textChanged, this, &TfrmReceiptNO::UpdatePreview);
    connect(btnSave, &QPushButton::clicked, this, &TfrmReceiptNO::btnSaveClick);

    WindowHelper::CloseOnEscape(this);
}

TfrmReceiptNO::~TfrmReceiptNO()
{
    delete ui;
}

void TfrmReceiptNO::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs on every show, so edits left unsaved when the dialog closed are replaced by
    // the saved values.
    WindowHelper::CentreOnOwner(this);
    FormShow();
}

void TfrmReceiptNO::FormShow()
{
    // Today's date part fills the field only for the preview; the settings keep just whether the
    // date part is used.
    edtPreDate->setText(ReceiptNOHelper::DatePart(today()));
    const QString prefix = Settings::ReceiptNOPreCustom.read();
    edtPreCustom->setText(prefix);
    chkPreCustom->setChecked(!prefix.isEmpty());
    const auto preDate = ReceiptNOHelper::ParsePreDate(Settings::ReceiptNOPreDate.read());
    // A date setting that cannot be parsed leaves the box unticked; the message below asks the
    // user to save again.
    chkPreDate->setChecked(preDate.ok() && *preDate);
    // the counter the next receipt of this prefix draws from
    const auto counter = ReceiptNOHelper::StoredCounter(prefix);
    // The database counter wins; the setting's start number is used only when no counter is stored
    // for this prefix.
    edtBeginNum->setText(counter ? *counter : Settings::ReceiptNOBeginNum.read());
    UpdatePreview();
    if (!preDate)
        tmrAutoHideMsg->showMessage(Tr(u"提示: 日期前缀设置无法识别，请重新保存。"_s));
}

void TfrmReceiptNO::UpdatePreview()
{
    edtPreCustom->setEnabled(chkPreCustom->isChecked());
    edtPreDate->setEnabled(chkPreDate->isChecked());
    // The enabled state follows the boxes, and unticked parts are left out: prefix "SF", date
    // unticked and counter "0001" preview as "SF0001".
    lblPreview->setText((chkPreCustom->isChecked() ? edtPreCustom->text().trimmed() : QString())
                        + (chkPreDate->isChecked() ? edtPreDate->text().trimmed() : QString())
                        + edtBeginNum->text().trimmed());
}

void TfrmReceiptNO::btnSaveClick()
{
    const QString counter = edtBeginNum->text().trimmed();
    if (const auto parsed = ReceiptNOHelper::ParseCounter(counter); !parsed) {
        MyHelper::ShowTipMsg(parsed.error);
        edtBeginNum->setFocus();
        return;
    }
    // An unticked prefix box saves an empty prefix, even if text is still in the field.
    const QString prefix = chkPreCustom->isChecked() ? edtPreCustom->text().trimmed() : QString();
    // What changes besides the counter, for the audit row of the counter's change.
    QStringList changes;
    if (const QString before = Settings::ReceiptNOPreCustom.read(); before != prefix)
        changes << u"前缀：“%1” → “%2”"_s.arg(before, prefix);
    const auto dateBefore = ReceiptNOHelper::ParsePreDate(Settings::ReceiptNOPreDate.read());
    // A date setting that could not be read counts as changed, so the audit note always records
    // the choice made now.
    if (!dateBefore || *dateBefore != chkPreDate->isChecked()) {
        auto yesNo = [](bool on) { return on ? u"加"_s : u"不加"_s; };
        changes << u"日期前缀：%1 → %2"_s.arg(dateBefore ? yesNo(*dateBefore) : u"（无法识别）"_s,
                                              yesNo(chkPreDate->isChecked()));
    }
    // The counter goes to the database first: the settings then name the prefix it belongs to.
    // The setting keeps the value too, as the start of any prefix used later.
    if (const auto stored = ReceiptNOHelper::StoreCounter(prefix, counter, changes.join(u"；"_s)); !stored) {
        MyHelper::ShowTipMsg(Tr(u"无法保存收据编号的起始数：%1"_s).arg(stored.error));
        return;
    }
    // The writes stop at the first failure because of &&, and the database counter has already
    // been stored by then; the date choice is written as "-1" or "0".
    const bool ok = Settings::ReceiptNOPreCustom.write(prefix)
                    && Settings::ReceiptNOPreDate.write(chkPreDate->isChecked() ? u"-1"_s : u"0"_s)
                    && Settings::ReceiptNOBeginNum.write(counter);
    if (!ok) {
        MyHelper::ShowTipMsg(Tr(u"无法保存设置，请检查设置文件 Config.ini 是否可写。"_s));
        return;
    }
    // Emitted only after the counter and all three settings are stored.
    emit saved();
    // The countdown runs on as it was: the message stays up to five seconds.
    tmrAutoHideMsg->showMessage(Tr(u"提示: 保存成功！"_s), false);
}
