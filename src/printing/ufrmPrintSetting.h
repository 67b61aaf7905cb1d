#pragma once

#include <QDialog>

#include <functional>

class AutoHideMessage;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace Ui {
class TfrmPrintSetting;
}

// The print settings window: what the receipt templates show (logo, QR code, title, bottom
// remark; tb_PrintSetting row 1, tab "基本信息") and how receipts are printed (parts, orientation,
// copies, part captions; section "Main" of the settings file, tab "多联打印"). Each tab's "保存"
// writes only its own tab.
//
// The values are loaded once, at construction; showing the window again keeps what was typed.
// Results are shown in the window caption ("打印设置 提示: 保存成功 12:34:56"), which returns to
// the plain caption after five ticks of tmrAutoHideMsg. Invalid values are refused with a
// message box before anything is written.
class TfrmPrintSetting : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmPrintSetting(QWidget *parent = nullptr);
    ~TfrmPrintSetting() override;

    QTabWidget *spgcntrl1;
    // Tab "基本信息"
    QLabel *imgLogo;
    QLabel *imgQRCode;
    QLineEdit *edtLogo;
    QToolButton *imgSelectLogo;
    QLineEdit *edtQRCode;
    QToolButton *imgSelectQRCode;
    QLineEdit *edtRecepitTitle;
    QPlainTextEdit *mmBottomRemark;
    QPushButton *btnSaveBase;
    // Tab "多联打印"
    QRadioButton *rbtnOnePaperOneLian;
    QRadioButton *rbtnOnePaperMuitiLian;
    QRadioButton *rbtnPortrait;
    QRadioButton *rbtnLandscape;
    QLineEdit *edtPrintCopies;
    QCheckBox *chkLian1;
    QLineEdit *edtLian1;
    QCheckBox *chkLian2;
    QLineEdit *edtLian2;
    QCheckBox *chkLian3;
    QLineEdit *edtLian3;
    QPushButton *btnSaveLian;
    // Tab "打印机": the printer receipts go to and its calibration for pre-printed forms
    QComboBox *cbbPrinter;       // "系统默认打印机" (empty name) or a queue
    QDoubleSpinBox *edtOffsetX;  // mm, right when positive
    QDoubleSpinBox *edtOffsetY;  // mm, down when positive
    QDoubleSpinBox *edtScale;
    QComboBox *cbbCalibrationTemplate;  // the template whose digit boxes the calibration page shows
    QPushButton *btnCalibrationPage;    // "打印校准页"
    QPushButton *btnSavePrinter;
    AutoHideMessage *tmrAutoHideMsg;

    // Asks for a picture file (dialog dlgSelectLogo), starting at startPath; empty when cancelled.
    // Tests replace it.
    std::function<QString(const QString &startPath)> choosePictureFile;

    // The picture path that "选择图片" falls back to when the dialog is cancelled: the path last
    // loaded, chosen or saved.
    QString rememberedLogo() const { return m_logoPath; }
    QString rememberedQRCode() const { return m_qrCodePath; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void btnSaveBaseClick();
    void btnSaveLianClick();
    void imgSelectLogoClick();
    void imgSelectQRCodeClick();
    void choosePicture(QString &rememberedPath, QLineEdit *edit, QLabel *preview);
    QString askPictureFile(const QString &startPath);
    void showSaveResult(bool saved);
    void buildPrinterTab();
    void loadPrinterTab();
    // The printer whose calibration the tab shows: the chosen queue, or the default printer's.
    QString calibratedPrinter() const;
    void showCalibration();
    void btnSavePrinterClick();
    void btnCalibrationPageClick();

    Ui::TfrmPrintSetting *ui;
    QString m_logoPath;
    QString m_qrCodePath;
    bool m_messageShown = false;
};
