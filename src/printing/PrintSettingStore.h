#pragma once

#include "money/GlobalHelper.h"
#include "settings/Settings.h"

#include <QString>

#include <optional>

// The print settings, without widgets: what the templates show (row id = 1 of tb_PrintSetting)
// and how a receipt is printed (keys of section "Main" of the settings file, read by
// ReceiptPrint::PrintOptions::fromSettings at every print).
namespace PrintSettingStore {

using GlobalHelper::Checked;

// ---- tb_PrintSetting, row id = 1 ----

struct PrintSettingRow
{
    QString logo;          // Logo: full path of the logo picture file (only the path is stored)
    QString qrCode;        // QRCode: full path of the QR-code picture file
    QString receiptTitle;  // ReceiptTitle
    QString bottomRemark;  // BottomRemark: several lines allowed
};

// Reads row 1. Empty when there is no such row or the query failed (the database layer has then
// shown its error report).
std::optional<PrintSettingRow> LoadPrintSettingRow();

// Writes the four columns of row 1, values bound, as given (the caller trims). A missing row 1
// is created (its RightRemark empty). Empty when saved; otherwise the reason for the user (the
// signed-in user is no administrator, or the statement failed: the database layer has then shown
// its error report too).
QString SavePrintSettingRow(const PrintSettingRow &row);

// ---- Section "Main" of the settings file ----

// The multi-part keys (declared in Settings.h), read at every print.
using Settings::IsLian2;
using Settings::IsLian3;
using Settings::IsOnePaperOneLian;
using Settings::IsPortrait;
using Settings::Lian1;
using Settings::Lian2;
using Settings::Lian3;
using Settings::PrintCopies;

// The captions the print settings window offers for a missing key (without the blank).
inline constexpr char16_t DefaultLian1[] = u"①存根联";
inline constexpr char16_t DefaultLian2[] = u"②客户联";
inline constexpr char16_t DefaultLian3[] = u"③财务联";
inline constexpr char16_t DefaultPrintCopies[] = u"1";

// The largest PrintCopies the window accepts: a typo must not send hundreds of sheets.
inline constexpr int MaxPrintCopies = 99;

// The keys as the print settings window shows them; the member defaults are the window's
// defaults for missing keys (the captions without a blank after the circled digit).
struct MultiPartSettings
{
    bool onePaperOneLian = true;                                   // isOnePaperOneLian
    bool portrait = true;                                          // isPortrait
    QString printCopies = QString::fromUtf16(DefaultPrintCopies);  // PrintCopies, as stored
    bool lian2 = false;                                            // isLian2
    bool lian3 = false;                                            // isLian3
    QString lian1 = QString::fromUtf16(DefaultLian1);              // Lian1
    QString lian2Caption = QString::fromUtf16(DefaultLian2);       // Lian2
    QString lian3Caption = QString::fromUtf16(DefaultLian3);       // Lian3
};

// Reads the keys afresh; a missing key gives the member default. PrintCopies comes as stored,
// even when it is not a valid number (the window shows it so the user can correct it).
MultiPartSettings LoadMultiPartSettings();

// A number of copies as typed: a whole number of ASCII digits from 1 to MaxPrintCopies, blanks
// around it ignored. Refused with a sentence for the user otherwise.
Checked<int> ParsePrintCopies(const QString &text);

// Checks every value first, then writes all eight keys in one rewrite of the settings file, so
// either all are stored or none is: yes/no as "1"/"0", PrintCopies as the plain number, the
// captions as given. Empty when saved, otherwise the reason for the user (copies not valid, a
// caption holding a line break, the settings file not readable or writable, the signed-in user
// no administrator).
QString SaveMultiPartSettings(const MultiPartSettings &settings);

// ---- The printer and its calibration (settings file) ----

using Settings::PrinterName;

// Section of the per-printer calibration keys "OffsetX:<printer>", "OffsetY:<printer>",
// "Scale:<printer>" (numbers with a "." decimal point).
inline constexpr char16_t CalibrationSection[] = u"PrinterCalibration";

// How a printer's output is moved and scaled so it meets a pre-printed form: offsets in mm
// (right and down when positive, 0.1 mm steps), scale around the paper's corner.
struct PrinterCalibration
{
    double offsetX = 0;
    double offsetY = 0;
    double scale = 1;

    friend bool operator==(const PrinterCalibration &, const PrinterCalibration &) = default;
};

inline constexpr double MaxCalibrationOffset = 50;  // mm, either way
inline constexpr double MinCalibrationScale = 0.5;
inline constexpr double MaxCalibrationScale = 1.5;

// The calibration stored for a printer (by its queue name); none stored: no change.
PrinterCalibration LoadCalibration(const QString &printerName);

// Stores the printer choice and the calibration of calibratedPrinter in one rewrite of the
// settings file. Offsets are kept to 0.1 mm and scales to 0.001. Empty when saved, otherwise the
// reason for the user (a value out of range, the settings file not readable or writable, the
// signed-in user no administrator).
QString SavePrinterSettings(const QString &printerName, const QString &calibratedPrinter,
                            const PrinterCalibration &calibration);

}  // namespace PrintSettingStore
