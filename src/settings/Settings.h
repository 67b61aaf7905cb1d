#pragma once

#include "settings/IniHelper.h"

#include <QString>

#include <functional>

// A setting of the settings file, declared once with its section, key and default. Reads and
// writes go straight to the file (IniHelper: no caching, errors swallowed), as every value of
// Config.ini does.
template <typename T>
class Setting
{
public:
    Setting(const char16_t *section, const char16_t *key, T defaultValue)
        : m_section(section)
        , m_key(key)
        , m_default([value = std::move(defaultValue)] { return value; })
    {}
    // A default worked out when it is needed (a folder in the user's home, a built-in key).
    Setting(const char16_t *section, const char16_t *key, std::function<T()> defaultValue)
        : m_section(section)
        , m_key(key)
        , m_default(std::move(defaultValue))
    {}

    QString section() const { return QString::fromUtf16(m_section); }
    QString key() const { return QString::fromUtf16(m_key); }
    T defaultValue() const { return m_default(); }

    T read() const
    {
        if constexpr (std::is_same_v<T, bool>)
            return IniHelper::ReadIniBool(section(), key(), defaultValue());
        else if constexpr (std::is_same_v<T, int>)
            return IniHelper::ReadIniInteger(section(), key(), defaultValue());
        else
            return IniHelper::ReadIniString(section(), key(), defaultValue());
    }
    bool write(const T &value) const
    {
        if constexpr (std::is_same_v<T, bool>)
            return IniHelper::WriteIniBool(section(), key(), value);
        else if constexpr (std::is_same_v<T, int>)
            return IniHelper::WriteIniInteger(section(), key(), value);
        else
            return IniHelper::WriteIniString(section(), key(), value);
    }

private:
    const char16_t *m_section;
    const char16_t *m_key;
    std::function<T()> m_default;
};

// The program's settings (section "Main" unless said otherwise).
namespace Settings {

inline constexpr char16_t Main[] = u"Main";

// Receipt numbers: prefix, date part flag ("-1"/"0", read strictly by the numbering), counter.
inline const Setting<QString> ReceiptNOPreCustom{Main, u"ReceiptNOPreCustom", QString()};
inline const Setting<QString> ReceiptNOPreDate{Main, u"ReceiptNOPreDate", QString()};
inline const Setting<QString> ReceiptNOBeginNum{Main, u"ReceiptNOBeginNum", QString()};

// The editor's clock follows the current time.
inline const Setting<bool> UpdateCurTime{Main, u"UpdateCurTime", true};

// The history list: its range (all, today, this month) and the template chosen for printing.
inline const Setting<int> ReceiptListFilter{Main, u"ReceiptListFilter", 0};
inline const Setting<int> ReceiptTemplateIndex{Main, u"ReceiptTemplateIndex", 0};

// The main window: maximised (1) or not (0), its skin and whether skins are on.
inline const Setting<int> WindowState{Main, u"WindowState", 0};
inline const Setting<QString> Skin{Main, u"Skin", QStringLiteral("Notes Sport")};
inline const Setting<bool> ActiveSkin{Main, u"ActiveSkin", true};

// The language file in use, by name.
inline const Setting<QString> CurrentLanguage{Main, u"CurrentLanguage", QStringLiteral("简体中文")};

// The statistics windows: the display mode and which conditions are ticked (default all). One set
// serves both windows, so a change made in one is what the other shows the next time it opens.
inline const Setting<int> StatShowStyle{Main, u"StatShowStyle", 0};
inline const Setting<bool> StatReceiptDate{Main, u"StatReceiptDate", true};
inline const Setting<bool> StatReceiptNO{Main, u"StatReceiptNO", true};
inline const Setting<bool> StatAccount{Main, u"StatAccount", true};
inline const Setting<bool> StatRecheck{Main, u"StatRecheck", true};
inline const Setting<bool> StatCashier{Main, u"StatCashier", true};
inline const Setting<bool> StatPayType{Main, u"StatPayType", true};
inline const Setting<bool> StatStudent{Main, u"StatStudent", true};
inline const Setting<bool> StatCourse{Main, u"StatCourse", true};

// The backup folder (by default a folder in the user's documents, DatabaseBackup::DefaultBackupDir).
inline const Setting<QString> DatabaseBackupPath{Main, u"DatabaseBackupPath", QString()};
// Which backups stay in the backup folder after a backup (DatabaseBackup::BackupsToRemove): the
// newest BackupKeepLast, then the newest of each day for BackupKeepDays days, then the newest of
// each month for BackupKeepMonths months; the older ones are removed.
inline const Setting<int> BackupKeepLast{Main, u"BackupKeepLast", 10};
inline const Setting<int> BackupKeepDays{Main, u"BackupKeepDays", 31};
inline const Setting<int> BackupKeepMonths{Main, u"BackupKeepMonths", 12};
// A second folder every backup is copied to when it is there (a USB disk, a network share);
// empty: none. Pruned with the same retention.
inline const Setting<QString> BackupSecondPath{Main, u"BackupSecondPath", QString()};

// Where the data live: "postgresql" (any letter case) is a PostgreSQL server described in the
// section postgresql; anything else, or nothing, the SQLite file Data.db of the Data folder.
inline const Setting<QString> DatabaseKind{Main, u"DatabaseKind", QStringLiteral("access")};
inline constexpr char16_t Postgresql[] = u"postgresql";
inline const Setting<QString> ServerHost{Postgresql, u"Host", QStringLiteral("127.0.0.1")};
inline const Setting<int> ServerPort{Postgresql, u"Port", 5432};
inline const Setting<QString> ServerDatabase{Postgresql, u"Database", QString()};
inline const Setting<QString> ServerUserID{Postgresql, u"UserID", QString()};
// The password of older versions, encoded as the other server sections' passwords
// (ADOHelper::EncryptString / DecryptString). Read once and moved into the password file
// (ServerLogin::MoveLegacyPassword); nothing writes it any more.
inline const Setting<QString> ServerPassword{Postgresql, u"Password", QString()};
// The libpq password file the server password lies in (owner-only): relative to the Data folder,
// or an absolute path such as the user's ~/.pgpass.
inline const Setting<QString> ServerPassFile{Postgresql, u"PassFile", QStringLiteral("pgpass.conf")};
// libpq's sslmode (disable, allow, prefer, require, verify-ca, verify-full) and the CA file
// verify-ca / verify-full check the server's certificate against (relative to the Data folder, or
// absolute; empty: libpq's ~/.postgresql/root.crt).
inline const Setting<QString> ServerSSLMode{Postgresql, u"SSLMode", QStringLiteral("prefer")};
inline const Setting<QString> ServerSSLRootCert{Postgresql, u"SSLRootCert", QString()};
// The folder of PostgreSQL's client programs (pg_dump, pg_restore) for backups of the server;
// empty: found on PATH (Debian's postgresql-client puts them in /usr/bin).
inline const Setting<QString> ServerClientDir{Postgresql, u"ClientDir", QString()};
// How long a statement on the server waits for a row another desk holds (seconds) before it is
// refused, and how long any one statement may run at most (seconds; long enough for statistics
// over years): a desk is told what happened instead of freezing.
inline const Setting<int> ServerLockTimeout{Postgresql, u"LockTimeout", 5};
inline const Setting<int> ServerStatementTimeout{Postgresql, u"StatementTimeout", 300};

// Printing: the multi-part keys, read at every print (the defaults are what a print uses without
// the key; the print settings window offers its own captions for a missing key), and the printer
// receipts go to (a queue name, or empty for the system's default printer).
inline const Setting<bool> IsOnePaperOneLian{Main, u"isOnePaperOneLian", true};
inline const Setting<bool> IsPortrait{Main, u"isPortrait", true};
inline const Setting<QString> PrintCopies{Main, u"PrintCopies", QStringLiteral("1")};
inline const Setting<bool> IsLian2{Main, u"isLian2", false};
inline const Setting<bool> IsLian3{Main, u"isLian3", false};
inline const Setting<QString> Lian1{Main, u"Lian1", QStringLiteral("① 存根联")};
inline const Setting<QString> Lian2{Main, u"Lian2", QStringLiteral("② 客户联")};
inline const Setting<QString> Lian3{Main, u"Lian3", QStringLiteral("③ 财务联")};
inline const Setting<QString> PrinterName{Main, u"PrinterName", QString()};
// The folder the preview's 快速导出 PDF writes into (empty: chosen at the first export).
inline const Setting<QString> QuickPdfFolder{Main, u"QuickPdfFolder", QString()};

// The key the stored server passwords are encoded with (ADOHelper::EncryptString); an empty value
// means the built-in one.
inline const Setting<QString> DecryptKey{Main, u"DecryptKey", QStringLiteral("QingHeReceipt")};

// The user name typed at the last login.
inline const Setting<QString> LastLogin{Main, u"LastLogin", QStringLiteral("admin")};

}  // namespace Settings
