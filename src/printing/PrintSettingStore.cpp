/*
 * Reads and writes the print settings. The tb_PrintSetting row goes through ADOHelper, the
 * multi-part and printer keys through one IniFile rewrite of the settings file, and calibration is
 * read through IniHelper. Each save first checks the PrintSettings right and then validates every
 * value before the file is loaded, so a refusal writes nothing. All changes go into the loaded
 * IniFile and are saved once at the end. Loads clamp values or fall back to defaults instead of
 * refusing.
 */
#include "printing/PrintSettingStore.h"

#include "db/ADOHelper.h"
#include "session/Rights.h"
#include "settings/AppPaths.h"
#include "settings/IniFile.h"
#include "settings/IniHelper.h"
#include "text/LanguageText.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace PrintSettingStore {
namespace {

bool hasLineBreak(const QString &text)
{
    // Both characters are checked, so a lone carriage return is refused too.
    return text.contains(u'\n') || text.contains(u'\r');
}

// The key of one calibration value of a printer; a printer name may hold characters a key
// cannot ('=', line breaks), which become '_'.
QString calibrationKey(const QString &value, const QString &printerName)
{
    QString name = printerName;
    for (QChar &c : name) {
        if (c == u'=' || c == u'\n' || c == u'\r')
            c = u'_';
    }
    // "OffsetX" with printer "A=B" gives the key "OffsetX:A_B".
    return value + u':' + name;
}

double readNumber(const QString &key, double defaultValue)
{
    bool ok = false;
    const double v =
        IniHelper::ReadIniString(QString::fromUtf16(CalibrationSection), key, QString()).trimmed().toDouble(&ok);
    // A missing, empty, non-numeric, infinite or NaN value gives the default.
    return ok && std::isfinite(v) ? v : defaultValue;
}

QString numberText(double v, int decimals)
{
    QString s = QString::number(v, 'f', decimals);
    // Rounding a small negative value can give "-0.0", which is stored as "0.0": -0.04 at one
    // decimal shows this.
    return s.startsWith(u'-') && s.toDouble() == 0 ? s.mid(1) : s;
}

}  // namespace

PrinterCalibration LoadCalibration(const QString &printerName)
{
    PrinterCalibration c;
    // An empty printer name gives the defaults without reading the file.
    if (printerName.isEmpty())
        return c;
    // Stored values out of range are clamped, not refused: OffsetX 80 becomes 50, and Scale 3
    // becomes 1.5.
    c.offsetX = std::clamp(readNumber(calibrationKey(u"OffsetX"_s, printerName), 0), -MaxCalibrationOffset,
                           MaxCalibrationOffset);
    c.offsetY = std::clamp(readNumber(calibrationKey(u"OffsetY"_s, printerName), 0), -MaxCalibrationOffset,
                           MaxCalibrationOffset);
    c.scale =
        std::clamp(readNumber(calibrationKey(u"Scale"_s, printerName), 1), MinCalibrationScale, MaxCalibrationScale);
    return c;
}

QString SavePrinterSettings(const QString &printerName, const QString &calibratedPrinter,
                            const PrinterCalibration &calibration)
{
    if (const QString refusal = Rights::Refusal(Rights::Right::PrintSettings); !refusal.isEmpty())
        return refusal;
    if (std::abs(calibration.offsetX) > MaxCalibrationOffset || std::abs(calibration.offsetY) > MaxCalibrationOffset)
        return Tr(u"打印偏移必须在 -%1 到 %1 毫米之间。"_s).arg(MaxCalibrationOffset);
    // The range test is negated so that a NaN scale fails it and is refused.
    if (!(calibration.scale >= MinCalibrationScale && calibration.scale <= MaxCalibrationScale))
        return Tr(u"缩放比例必须在 %1 到 %2 之间。"_s).arg(MinCalibrationScale).arg(MaxCalibrationScale);
    QString error;
    std::optional<IniFile> doc = IniFile::load(AppPaths::configFile(), &error);
    if (!doc)
        return Tr(u"无法读取设置文件 Config.ini：%1"_s).arg(error);
    // The printer choice is written even when no calibration is written.
    if (!doc->setValue(PrinterName.section(), PrinterName.key(), printerName))
        return Tr(u"无法保存设置 %1。"_s).arg(PrinterName.key());
    // An empty calibratedPrinter leaves every stored calibration key as it was.
    if (!calibratedPrinter.isEmpty()) {
        const QString section = QString::fromUtf16(CalibrationSection);
        const std::pair<QString, QString> values[] = {
            {calibrationKey(u"OffsetX"_s, calibratedPrinter), numberText(calibration.offsetX, 1)},
            {calibrationKey(u"OffsetY"_s, calibratedPrinter), numberText(calibration.offsetY, 1)},
            {calibrationKey(u"Scale"_s, calibratedPrinter), numberText(calibration.scale, 3)},
        };
        for (const auto &[key, value] : values) {
            if (!doc->setValue(section, key, value))
                return Tr(u"无法保存设置 %1。"_s).arg(key);
        }
    }
    // Any earlier return leaves the file untouched, because the changes exist only in doc until
    // this save.
    if (!doc->save(&error))
        return Tr(u"无法保存设置，请检查设置文件 Config.ini 是否可写。%1"_s).arg(error);
    return {};
}

std::optional<PrintSettingRow> LoadPrintSettingRow()
{
    QSqlQuery query;
    ADOHelper::GetQuery(query, u"select Logo, QRCode, ReceiptTitle, BottomRemark from tb_PrintSetting where id = 1"_s);
    // A failed query or a missing row 1 gives nullopt.
    if (!query.isActive() || !query.next())
        return std::nullopt;
    return PrintSettingRow{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                           query.value(3).toString()};
}

QString SavePrintSettingRow(const PrintSettingRow &row)
{
    if (const QString refusal = Rights::Refusal(Rights::Right::PrintSettings); !refusal.isEmpty())
        return refusal;
    // One statement: updates row 1, or creates it when it is missing, so the settings can always
    // be saved.
    const bool saved =
        ADOHelper::ExecUpdate(u"insert into tb_PrintSetting (id, Logo, QRCode, ReceiptTitle, BottomRemark) "
                              u"values (1, ?, ?, ?, ?) "
                              u"on conflict (id) do update set Logo = excluded.Logo, QRCode = excluded.QRCode, "
                              u"ReceiptTitle = excluded.ReceiptTitle, BottomRemark = excluded.BottomRemark"_s,
                              {row.logo, row.qrCode, row.receiptTitle, row.bottomRemark});
    // An empty string means the row was saved.
    return saved ? QString() : Tr(u"数据库错误。"_s);
}

MultiPartSettings LoadMultiPartSettings()
{
    using namespace IniHelper;
    MultiPartSettings s;
    s.onePaperOneLian = IsOnePaperOneLian.read();
    s.portrait = IsPortrait.read();
    s.printCopies = PrintCopies.read();
    s.lian2 = IsLian2.read();
    s.lian3 = IsLian3.read();
    // the window's own captions for missing keys
    s.lian1 = ReadIniString(Lian1.section(), Lian1.key(), s.lian1);
    s.lian2Caption = ReadIniString(Lian2.section(), Lian2.key(), s.lian2Caption);
    s.lian3Caption = ReadIniString(Lian3.section(), Lian3.key(), s.lian3Caption);
    return s;
}

Checked<int> ParsePrintCopies(const QString &text)
{
    const QString digits = text.trimmed();
    const QString refusal = Tr(u"默认打印份数必须是 1 到 %1 之间的整数。"_s).arg(MaxPrintCopies);
    if (digits.isEmpty())
        return Checked<int>::failure(Tr(u"请填写默认打印份数（1 到 %1 之间的整数）。"_s).arg(MaxPrintCopies));
    // ASCII digits only: full-width digits or signs are not what printing reads.
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return Checked<int>::failure(refusal);
    bool ok = false;
    const qlonglong copies = digits.toLongLong(&ok);
    // "07" gives 7, while "0" and "100" are refused. A digit string too long for qlonglong makes
    // ok false.
    if (!ok || copies < 1 || copies > MaxPrintCopies)
        return Checked<int>::failure(refusal);
    return Checked<int>::success(int(copies));
}

QString SaveMultiPartSettings(const MultiPartSettings &settings)
{
    if (const QString refusal = Rights::Refusal(Rights::Right::PrintSettings); !refusal.isEmpty())
        return refusal;
    // Copies are validated before the file is loaded, so an invalid value writes nothing.
    const Checked<int> copies = ParsePrintCopies(settings.printCopies);
    if (!copies)
        return copies.error;
    const std::pair<QString, const QString *> captions[] = {{Tr(u"第一联标签"_s), &settings.lian1},
                                                            {Tr(u"第二联标签"_s), &settings.lian2Caption},
                                                            {Tr(u"第三联标签"_s), &settings.lian3Caption}};
    for (const auto &[name, text] : captions) {
        if (hasLineBreak(*text))
            return Tr(u"%1不能包含换行。"_s).arg(name);
    }

    const auto yesNo = [](bool value) { return value ? u"1"_s : u"0"_s; };
    QString error;
    std::optional<IniFile> doc = IniFile::load(AppPaths::configFile(), &error);
    if (!doc)
        return Tr(u"无法读取设置文件 Config.ini：%1"_s).arg(error);
    const std::pair<QString, QString> values[] = {
        {IsOnePaperOneLian.key(), yesNo(settings.onePaperOneLian)},
        {IsPortrait.key(), yesNo(settings.portrait)},
        {PrintCopies.key(), QString::number(*copies)},
        {IsLian2.key(), yesNo(settings.lian2)},
        {IsLian3.key(), yesNo(settings.lian3)},
        {Lian1.key(), settings.lian1},
        {Lian2.key(), settings.lian2Caption},
        {Lian3.key(), settings.lian3Caption},
    };
    for (const auto &[key, value] : values) {
        // All eight keys go into section Settings::Main of the same loaded file.
        if (!doc->setValue(QString::fromUtf16(Settings::Main), key, value))
            return Tr(u"无法保存设置 %1。"_s).arg(key);
    }
    if (!doc->save(&error))
        return Tr(u"无法保存设置，请检查设置文件 Config.ini 是否可写。%1"_s).arg(error);
    return {};
}

}  // namespace PrintSettingStore
