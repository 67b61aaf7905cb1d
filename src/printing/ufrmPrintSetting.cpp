/*
 * Runs the print settings dialog: receipt basics (logo, QR code, title, bottom remark), the
 * MultiPartSettings options, and a printer tab with calibration offsets and scale. The constructor
 * wires the Designer widgets, builds the printer tab in code and calls FormCreate, which loads the
 * stored values through PrintSettingStore. Each save button writes only its own tab's values and
 * reports success or failure in the window title through AutoHideMessage, with the time. The
 * picture paths are remembered in m_logoPath and m_qrCodePath, so cancelling the file dialog puts
 * the last chosen or saved path back.
 */
#include "printing/ufrmPrintSetting.h"

#include "printing/PrintSettingStore.h"
#include "printing/ReceiptPrinter.h"
#include "settings/AppPaths.h"
#include "settings/Settings.h"
#include "text/LanguageHelper.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"
#include "ui_ufrmPrintSetting.h"
#include "widgets/AutoHideMessage.h"
#include "widgets/WindowHelper.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTime>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;
using namespace PrintSettingStore;

namespace {

// Shows the picture file in preview. A path that names no file, or a file that is not a
// readable picture, is said so in the preview instead of showing an older picture.
void showPicture(QLabel *preview, const QString &path)
{
    const QString file = path.trimmed();
    // The pixmap is cleared first, so a failing path never leaves the previous picture showing.
    preview->setPixmap(QPixmap());
    preview->setToolTip(QDir::toNativeSeparators(file));
    if (file.isEmpty()) {
        // An empty path shows neither a picture nor a message.
        preview->clear();
        return;
    }
    if (!QFileInfo(file).isFile()) {
        preview->setText(Tr(u"图片不存在"_s));
        return;
    }
    QImageReader reader(file);
    const QImage image = reader.read();
    // The file exists, but QImageReader could not decode it as a picture.
    if (image.isNull())
        preview->setText(Tr(u"无法读取图片"_s));
    else
        preview->setPixmap(QPixmap::fromImage(image));
}

// The memo shows each line of the stored text on a line of its own, whichever line ends it has.
QString memoText(QString text)
{
    // CRLF is replaced first; doing lone CRs afterwards keeps each CRLF one line break rather than
    // two.
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return text;
}

}  // namespace

TfrmPrintSetting::TfrmPrintSetting(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , ui(new Ui::TfrmPrintSetting)
{
    ui->setupUi(this);
    // hints of controls the window translation leaves alone (it translates buttons' hints only)
    ui->chkLian1->setToolTip(Tr(u"第一联是必须的"_s));
    ui->edtLian1->setToolTip(Tr(u"第一联是必须的"_s));
    // the pictures' empty frames, captions of two lines (which cannot be keys of their own)
    ui->lblLogoPreview->setText(Tr(u"LOGO\n预览图"_s));
    ui->lblQRCodePreview->setText(Tr(u"二维码\n预览图"_s));
    setObjectName(u"frmPrintSetting"_s);
    // The fixed size goes with the fixed-size window hint passed to QDialog.
    setFixedSize(514, 442);

    // Members alias the Designer widgets, so the rest of the code uses them by short names.
    spgcntrl1 = ui->spgcntrl1;
    imgLogo = ui->imgLogo;
    imgQRCode = ui->imgQRCode;
    edtLogo = ui->edtLogo;
    imgSelectLogo = ui->imgSelectLogo;
    edtQRCode = ui->edtQRCode;
    imgSelectQRCode = ui->imgSelectQRCode;
    edtRecepitTitle = ui->edtRecepitTitle;
    mmBottomRemark = ui->mmBottomRemark;
    btnSaveBase = ui->btnSaveBase;
    rbtnOnePaperOneLian = ui->rbtnOnePaperOneLian;
    rbtnOnePaperMuitiLian = ui->rbtnOnePaperMuitiLian;
    rbtnPortrait = ui->rbtnPortrait;
    rbtnLandscape = ui->rbtnLandscape;
    edtPrintCopies = ui->edtPrintCopies;
    chkLian1 = ui->chkLian1;
    edtLian1 = ui->edtLian1;
    chkLian2 = ui->chkLian2;
    edtLian2 = ui->edtLian2;
    chkLian3 = ui->chkLian3;
    edtLian3 = ui->edtLian3;
    btnSaveLian = ui->btnSaveLian;

    // Explicit groups: automatic exclusivity would look into grp1 from the tab page and let a
    // paper-direction button uncheck a print-method button.
    for (const auto &[first, second] :
         {std::pair{rbtnOnePaperOneLian, rbtnOnePaperMuitiLian}, std::pair{rbtnPortrait, rbtnLandscape}}) {
        // The groups are children of the dialog and are freed with it.
        auto *group = new QButtonGroup(this);
        group->addButton(first);
        group->addButton(second);
    }

    const QIcon folder = style()->standardIcon(QStyle::SP_DirOpenIcon);
    imgSelectLogo->setIcon(folder);
    imgSelectQRCode->setIcon(folder);
    edtLian1->setAccessibleName(chkLian1->text());
    edtLian2->setAccessibleName(chkLian2->text());
    edtLian3->setAccessibleName(chkLian3->text());
    rbtnLandscape->setAccessibleDescription(ui->lblOrientation->text());
    // Only digits can be typed or pasted; editing keys (Backspace, Delete) work as usual.
    edtPrintCopies->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), edtPrintCopies));
    mmBottomRemark->setPlainText(u" "_s);  // the initial text: a single blank
    // The previews say "missing" or show nothing: data, not captions.
    LanguageHelper::KeepBuiltInText(imgLogo);
    LanguageHelper::KeepBuiltInText(imgQRCode);
    // The dialog receives the mouse events of both previews; eventFilter turns a click into
    // choosing a picture.
    imgLogo->installEventFilter(this);
    imgQRCode->installEventFilter(this);

    // The caption is the message line; m_messageShown tells a message from the resting caption.
    tmrAutoHideMsg = new AutoHideMessage(
        [this](const QString &text) {
            // Compared with the resting text, so showing the caption again clears m_messageShown
            // and any other text sets it.
            m_messageShown = text != tmrAutoHideMsg->restingText();
            setWindowTitle(text);
        },
        Tr(windowTitle()), AutoHideMessage::Countdown, this);
    tmrAutoHideMsg->setObjectName(u"tmrAutoHideMsg"_s);

    // The chooser is a replaceable function member; by default it opens askPictureFile.
    choosePictureFile = [this](const QString &startPath) { return askPictureFile(startPath); };

    connect(btnSaveBase, &QPushButton::clicked, this, &TfrmPrintSetting::btnSaveBaseClick);
    connect(btnSaveLian, &QPushButton::clicked, this, &TfrmPrintSetting::btnSaveLianClick);
    connect(imgSelectLogo, &QToolButton::clicked, this, &TfrmPrintSetting::imgSelectLogoClick);
    connect(imgSelectQRCode, &QToolButton::clicked, this, &TfrmPrintSetting::imgSelectQRCodeClick);
    // chkLian1 is always checked and cannot be changed, so edtLian1 stays enabled.
    connect(chkLian2, &QCheckBox::toggled, edtLian2, &QWidget::setEnabled);
    connect(chkLian3, &QCheckBox::toggled, edtLian3, &QWidget::setEnabled);
    // A path typed by hand is previewed too, so a wrong path shows as missing before it is saved.
    connect(edtLogo, &QLineEdit::editingFinished, this, [this] { showPicture(imgLogo, edtLogo->text()); });
    connect(edtQRCode, &QLineEdit::editingFinished, this, [this] { showPicture(imgQRCode, edtQRCode->text()); });

    buildPrinterTab();
    WindowHelper::CloseOnEscape(this);
    // FormCreate runs last, after buildPrinterTab has created the combo boxes that loadPrinterTab
    // fills.
    FormCreate();
}

TfrmPrintSetting::~TfrmPrintSetting()
{
    // ui is held by a raw pointer and freed here.
    delete ui;
}

void TfrmPrintSetting::FormCreate()
{
    const MultiPartSettings s = LoadMultiPartSettings();
    (s.onePaperOneLian ? rbtnOnePaperOneLian : rbtnOnePaperMuitiLian)->setChecked(true);
    (s.portrait ? rbtnPortrait : rbtnLandscape)->setChecked(true);
    edtPrintCopies->setText(s.printCopies);
    chkLian2->setChecked(s.lian2);
    chkLian3->setChecked(s.lian3);
    edtLian1->setText(s.lian1);
    edtLian2->setText(s.lian2Caption);
    edtLian3->setText(s.lian3Caption);
    // Set explicitly because toggled fires only on a change; a box that stays unchecked would
    // otherwise leave its edit enabled.
    edtLian2->setEnabled(chkLian2->isChecked());
    edtLian3->setEnabled(chkLian3->isChecked());

    // Without row 1 the edits keep their initial texts.
    if (const std::optional<PrintSettingRow> row = LoadPrintSettingRow()) {
        // The remembered paths come from the stored row, so cancelling the chooser later returns
        // to these.
        m_logoPath = row->logo;
        edtLogo->setText(row->logo);
        showPicture(imgLogo, row->logo);
        m_qrCodePath = row->qrCode;
        edtQRCode->setText(row->qrCode);
        showPicture(imgQRCode, row->qrCode);
        edtRecepitTitle->setText(row->receiptTitle);
        mmBottomRemark->setPlainText(memoText(row->bottomRemark));
    }
    // The printer tab is loaded whether or not row 1 exists.
    loadPrinterTab();
}

void TfrmPrintSetting::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The caption may have been translated since construction; it is the resting text then.
    if (!m_messageShown)
        tmrAutoHideMsg->setRestingText(windowTitle());
    // Runs on every show, so the dialog is centred on its owner each time it opens.
    WindowHelper::CentreOnOwner(this);
}

bool TfrmPrintSetting::eventFilter(QObject *watched, QEvent *event)
{
    // Clicking a preview chooses its picture, like the small picture beside the path.
    if ((watched == imgLogo || watched == imgQRCode) && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left-button release inside the preview counts, so moving out before releasing
        // cancels the click.
        if (mouse->button() == Qt::LeftButton
            && static_cast<QWidget *>(watched)->rect().contains(mouse->position().toPoint())) {
            if (watched == imgLogo)
                imgSelectLogoClick();
            else
                imgSelectQRCodeClick();
            // The event is consumed so the label does not handle it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString TfrmPrintSetting::askPictureFile(const QString &startPath)
{
    QFileDialog dlgSelectLogo(this, Tr(u"选择 Logo 图片"_s));
    dlgSelectLogo.setObjectName(u"dlgSelectLogo"_s);
    dlgSelectLogo.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile lets the user pick only one file that exists.
    dlgSelectLogo.setFileMode(QFileDialog::ExistingFile);
    dlgSelectLogo.setNameFilters({u"jpg (*.jpg *.jpeg)"_s, u"png (*.png)"_s, u"bmp (*.bmp)"_s});
    // The dialog opens in the remembered path's folder with its file preselected; a folder that no
    // longer exists leaves the dialog's own starting directory.
    if (!startPath.isEmpty()) {
        const QFileInfo start(startPath);
        if (start.absoluteDir().exists()) {
            dlgSelectLogo.setDirectory(start.absoluteDir());
            dlgSelectLogo.selectFile(start.fileName());
        }
    }
    // Cancelling, or accepting with no file, returns an empty string, which choosePicture treats
    // as no choice.
    if (dlgSelectLogo.exec() != QDialog::Accepted || dlgSelectLogo.selectedFiles().isEmpty())
        return {};
    return dlgSelectLogo.selectedFiles().constFirst();
}

void TfrmPrintSetting::choosePicture(QString &rememberedPath, QLineEdit *edit, QLabel *preview)
{
    // Goes through choosePictureFile, the replaceable chooser, with the remembered path trimmed.
    const QString chosen = choosePictureFile(rememberedPath.trimmed());
    // The path is kept whole, apostrophes included: it is stored as a bound value.
    if (!chosen.isEmpty())
        rememberedPath = QDir::toNativeSeparators(chosen);
    // Cancelling puts the remembered path back into the edit.
    if (!rememberedPath.trimmed().isEmpty()) {
        // With nothing chosen and nothing remembered, the edit and preview keep what they show.
        edit->setText(rememberedPath);
        showPicture(preview, rememberedPath);
    }
}

void TfrmPrintSetting::imgSelectLogoClick()
{
    choosePicture(m_logoPath, edtLogo, imgLogo);
}

void TfrmPrintSetting::imgSelectQRCodeClick()
{
    choosePicture(m_qrCodePath, edtQRCode, imgQRCode);
}

void TfrmPrintSetting::btnSaveBaseClick()
{
    // All four values are trimmed before saving, and the trimmed paths become the remembered ones
    // even when saving fails.
    const PrintSettingRow row{edtLogo->text().trimmed(), edtQRCode->text().trimmed(), edtRecepitTitle->text().trimmed(),
                              mmBottomRemark->toPlainText().trimmed()};
    m_logoPath = row.logo;
    m_qrCodePath = row.qrCode;
    // The previews are refreshed before saving, so a wrong typed path shows as missing either way.
    showPicture(imgLogo, row.logo);
    showPicture(imgQRCode, row.qrCode);
    const QString error = SavePrintSettingRow(row);
    // The store returns an error text, empty on success.
    if (!error.isEmpty())
        MyHelper::ShowTipMsg(error);
    showSaveResult(error.isEmpty());
}

void TfrmPrintSetting::btnSaveLianClick()
{
    // copies tests false on failure and then carries an error text.
    const auto copies = ParsePrintCopies(edtPrintCopies->text());
    if (!copies) {
        MyHelper::ShowTipMsg(copies.error);
        // On a bad count the dialog switches to the tab holding the count and selects it for
        // retyping.
        spgcntrl1->setCurrentWidget(ui->stbsht2);
        edtPrintCopies->setFocus();
        edtPrintCopies->selectAll();
        return;
    }
    MultiPartSettings s;
    s.onePaperOneLian = rbtnOnePaperOneLian->isChecked();
    s.portrait = rbtnPortrait->isChecked();
    // The count is saved as QString::number of the parsed value, not as typed.
    s.printCopies = QString::number(*copies);
    s.lian2 = chkLian2->isChecked();
    s.lian3 = chkLian3->isChecked();
    s.lian1 = edtLian1->text();
    s.lian2Caption = edtLian2->text();
    s.lian3Caption = edtLian3->text();
    const QString error = SaveMultiPartSettings(s);
    if (!error.isEmpty()) {
        MyHelper::ShowTipMsg(error);
        showSaveResult(false);
        return;
    }
    // Only after a successful save does the edit show the saved form of the count.
    edtPrintCopies->setText(s.printCopies);
    showSaveResult(true);
}

void TfrmPrintSetting::showSaveResult(bool saved)
{
    const QString result = saved ? Tr(u" 提示: 保存成功 "_s) : Tr(u" 提示: 保存失败 "_s);
    // The message is the resting caption, then the result, then the current time as HH:mm:ss, such
    // as 14:05:09.
    tmrAutoHideMsg->showMessage(tmrAutoHideMsg->restingText() + result + QTime::currentTime().toString(u"HH:mm:ss"_s));
}

void TfrmPrintSetting::buildPrinterTab()
{
    auto *page = new QWidget(spgcntrl1);
    page->setObjectName(u"stbsht3"_s);
    // Added after the Designer pages, so it is the last tab.
    spgcntrl1->addTab(page, u"打印机"_s);

    cbbPrinter = new QComboBox(page);
    cbbPrinter->setObjectName(u"cbbPrinter"_s);
    // Creates a spin box on the page with the given object name, range, decimals, step and suffix.
    auto spin = [page](const QString &name, double min, double max, int decimals, double step, const QString &suffix) {
        auto *s = new QDoubleSpinBox(page);
        s->setObjectName(name);
        s->setRange(min, max);
        s->setDecimals(decimals);
        s->setSingleStep(step);
        s->setSuffix(suffix);
        return s;
    };
    // Offsets take one decimal and step by 0.1 within ±MaxCalibrationOffset; the scale takes three
    // decimals and steps by 0.001.
    edtOffsetX = spin(u"edtOffsetX"_s, -MaxCalibrationOffset, MaxCalibrationOffset, 1, 0.1, Tr(u" 毫米"_s));
    edtOffsetY = spin(u"edtOffsetY"_s, -MaxCalibrationOffset, MaxCalibrationOffset, 1, 0.1, Tr(u" 毫米"_s));
    edtScale = spin(u"edtScale"_s, MinCalibrationScale, MaxCalibrationScale, 3, 0.001, QString());
    edtOffsetX->setToolTip(Tr(u"正数向右移，负数向左移"_s));
    edtOffsetY->setToolTip(Tr(u"正数向下移，负数向上移"_s));
    cbbCalibrationTemplate = new QComboBox(page);
    cbbCalibrationTemplate->setObjectName(u"cbbCalibrationTemplate"_s);
    btnCalibrationPage = new QPushButton(u"打印校准页"_s, page);
    btnCalibrationPage->setObjectName(u"btnCalibrationPage"_s);
    btnSavePrinter = new QPushButton(u"保存"_s, page);
    btnSavePrinter->setObjectName(u"btnSavePrinter"_s);

    auto *group = new QGroupBox(u"打印校准（用于套打预印的收据纸，只影响打印，不影响预览和导出 PDF）"_s, page);
    group->setObjectName(u"grpCalibration"_s);
    auto *calibration = new QFormLayout(group);
    calibration->addRow(u"水平偏移"_s, edtOffsetX);
    calibration->addRow(u"垂直偏移"_s, edtOffsetY);
    calibration->addRow(u"缩放比例"_s, edtScale);
    auto *pageRow = new QHBoxLayout;
    pageRow->addWidget(cbbCalibrationTemplate, 1);
    pageRow->addWidget(btnCalibrationPage);
    calibration->addRow(u"校准页模板"_s, pageRow);

    auto *form = new QFormLayout;
    form->addRow(u"打印机"_s, cbbPrinter);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSavePrinter);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addStretch();
    layout->addLayout(buttons);

    // Choosing another printer reloads its stored calibration into the spin boxes, replacing
    // values not yet saved.
    connect(cbbPrinter, &QComboBox::currentIndexChanged, this, &TfrmPrintSetting::showCalibration);
    connect(btnSavePrinter, &QPushButton::clicked, this, &TfrmPrintSetting::btnSavePrinterClick);
    connect(btnCalibrationPage, &QPushButton::clicked, this, &TfrmPrintSetting::btnCalibrationPageClick);
}

void TfrmPrintSetting::loadPrinterTab()
{
    // Signals are blocked while the list is rebuilt, so showCalibration runs once, explicitly,
    // below.
    const QSignalBlocker block(cbbPrinter);
    cbbPrinter->clear();
    // The first entry carries empty data, which stands for the system default printer.
    cbbPrinter->addItem(Tr(u"系统默认打印机"_s), QString());
    for (const QString &name : QPrinterInfo::availablePrinterNames())
        cbbPrinter->addItem(name, name);
    const QString remembered = PrinterName.read();
    // The stored name is matched against item data, so an empty remembered name selects the
    // default entry.
    int index = cbbPrinter->findData(remembered);
    if (index < 0) {
        // A remembered printer that is gone stays visible, so the user sees why printing asks.
        cbbPrinter->addItem(Tr(u"%1（未找到）"_s).arg(remembered), remembered);
        index = cbbPrinter->count() - 1;
    }
    cbbPrinter->setCurrentIndex(index);
    showCalibration();

    cbbCalibrationTemplate->clear();
    // Template names are the .fr3 file names in the template folder without their extension.
    const QStringList templates = QDir(AppPaths::templateDir()).entryList({u"*.fr3"_s}, QDir::Files);
    for (const QString &file : templates)
        cbbCalibrationTemplate->addItem(QFileInfo(file).completeBaseName());
    const int chosen = Settings::ReceiptTemplateIndex.read();
    // The stored receipt template index is used only when it lies within the list; otherwise the
    // combo keeps its first entry.
    if (chosen >= 0 && chosen < cbbCalibrationTemplate->count())
        cbbCalibrationTemplate->setCurrentIndex(chosen);
    // Without templates no calibration page can be printed.
    btnCalibrationPage->setEnabled(cbbCalibrationTemplate->count() > 0);
}

QString TfrmPrintSetting::calibratedPrinter() const
{
    const QString name = cbbPrinter->currentData().toString();
    // The default entry resolves to the system's default printer name, which is empty when there
    // is no default printer.
    return name.isEmpty() ? QPrinterInfo::defaultPrinterName() : name;
}

void TfrmPrintSetting::showCalibration()
{
    const QString printer = calibratedPrinter();
    const PrinterCalibration c = LoadCalibration(printer);
    edtOffsetX->setValue(c.offsetX);
    edtOffsetY->setValue(c.offsetY);
    edtScale->setValue(c.scale);
    // When no printer name results, the three calibration fields are disabled.
    for (QWidget *w : std::initializer_list<QWidget *>{edtOffsetX, edtOffsetY, edtScale})
        w->setEnabled(!printer.isEmpty());
}

void TfrmPrintSetting::btnSavePrinterClick()
{
    // Two names are saved: the chosen entry's data, empty for the system default, and the resolved
    // printer the calibration belongs to.
    const QString error = SavePrinterSettings(cbbPrinter->currentData().toString(), calibratedPrinter(),
                                              {edtOffsetX->value(), edtOffsetY->value(), edtScale->value()});
    if (!error.isEmpty())
        MyHelper::ShowTipMsg(error);
    showSaveResult(error.isEmpty());
}

void TfrmPrintSetting::btnCalibrationPageClick()
{
    // Uses the values now in the spin boxes, saved or not, so a test page can be printed before
    // saving.
    ReceiptPrinter::printCalibrationPage(cbbCalibrationTemplate->currentText(), cbbPrinter->currentData().toString(),
                                         {edtOffsetX->value(), edtOffsetY->value(), edtScale->value()}, this);
}
