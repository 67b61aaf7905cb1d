#include "app/Application.h"

#include "app/ufrmAbout.h"
#include "app/ufrmFirstRun.h"
#include "app/ufrmLogin.h"
#include "app/ufrmMain.h"
#include "audit/AuditTrail.h"
#include "schema/DataFolder.h"
#include "settings/AppPaths.h"
#include "settings/IniHelper.h"
#include "settings/Settings.h"
#include "signing/ReceiptSignature.h"
#include "text/LanguageHelper.h"
#include "text/LanguageText.h"
#include "text/MessageBoxSink.h"
#include "text/MessageSink.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QTranslator>

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    // Last resort only: handlers guard their own bodies (RunGuarded).
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        MessageSink::showGeneralError(QString::fromUtf8(e.what()));
    } catch (...) {
        MessageSink::showGeneralError(Tr(u"未知错误"_s));
    }
    return false;
}

namespace Program {

void setUp(QApplication &app)
{
    QApplication::setApplicationName(u"qinghe-receipts"_s);
    QApplication::setApplicationDisplayName(MessageSink::applicationTitle());
    QApplication::setApplicationVersion(About::version());
    // the desktop entry qinghe-receipts.desktop and the icon it names
    QGuiApplication::setDesktopFileName(u"qinghe-receipts"_s);
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(u":/icons/qinghe-receipts-%1.png"_s.arg(size));
    QApplication::setWindowIcon(icon);
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    QFont font = app.font();
    font.setFamilies({u"Microsoft YaHei UI"_s, u"Noto Sans CJK SC"_s});
    font.setPointSize(10);
    app.setFont(font);
    MessageBoxSink::install();
}

QString qtLocaleOfLanguage(const QString &languageName)
{
    const QString name = languageName.trimmed();
    const QString lower = name.toLower();
    const auto containsAny = [&](std::initializer_list<const char16_t *> words) {
        for (const char16_t *word : words) {
            if (lower.contains(QString::fromUtf16(word)))
                return true;
        }
        return false;
    };
    if (name.isEmpty() || containsAny({u"英文", u"英语", u"英語"}))
        return {};
    const bool localeCode =
        lower.startsWith(u"zh") && (lower.size() == 2 || lower.at(2) == u'_' || lower.at(2) == u'-');
    if (localeCode
        || containsAny({u"中文", u"汉语", u"漢語", u"华语", u"華語", u"简体", u"簡體", u"繁体", u"繁體", u"chinese"})) {
        const bool traditional =
            containsAny({u"繁", u"正體", u"traditional", u"hant", u"_tw", u"-tw", u"_hk", u"-hk", u"台灣", u"香港"});
        return traditional ? u"zh_TW"_s : u"zh_CN"_s;
    }
    // Another language: named in English or in its own words, or by its code.
    QLocale::Language language = QLocale::AnyLanguage;
    for (const QLocale &locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        if (locale.language() == QLocale::C)
            continue;
        if (lower == QLocale::languageToString(locale.language()).toLower()
            || lower == locale.nativeLanguageName().toLower()) {
            language = locale.language();
            break;
        }
    }
    if (language == QLocale::AnyLanguage) {
        static const QRegularExpression code(u"^[a-z]{2,3}([_-][a-z0-9]{2,4})*$"_s);
        if (!code.match(lower).hasMatch())
            return {};
        language = QLocale(name).language();
        if (language == QLocale::C)
            return {};
    }
    if (language == QLocale::English)
        return {};
    return QLocale(language).name().section(u'_', 0, 0);
}

QTranslator *installQtTranslations(QCoreApplication &app)
{
    const QString languageName = Settings::CurrentLanguage.read();
    const QString locale =
        qtLocaleOfLanguage(languageName.trimmed().isEmpty() ? Settings::CurrentLanguage.defaultValue() : languageName);
    if (locale.isEmpty())
        return nullptr;
    const QString file = u"qtbase_"_s + locale;
    auto translator = std::make_unique<QTranslator>(&app);
    for (const QString &folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  QDir(QCoreApplication::applicationDirPath()).filePath(u"translations"_s)}) {
        if (translator->load(file, folder) && QCoreApplication::installTranslator(translator.get()))
            return translator.release();
    }
    return nullptr;
}

int run(QApplication &app)
{
    const bool firstStart = !QFileInfo::exists(AppPaths::configFile());
    if (QString error; !DataFolder::ensure(AppPaths::dataDir(), &error)) {
        MessageSink::showGeneralError(Tr(u"无法创建数据文件夹：%1"_s).arg(error));
        return 1;
    }
    // A new Data folder: the school chooses its language (and names itself) before the login.
    if (firstStart) {
        TfrmFirstRun firstRun;
        firstRun.exec();
    }
    installQtTranslations(app);
    // The login window already speaks the chosen language; the main window reads it again.
    CurrentLanguageName = Settings::CurrentLanguage.read();
    // Qt puts the display name after every window title: in the chosen language too.
    QApplication::setApplicationDisplayName(Tr(MessageSink::applicationTitle()));

    {
        TfrmLogin login;
        if (login.exec() != QDialog::Accepted)
            return 0;
    }

    // The desk's signing key, made at the first start and registered in the (now open) database.
    if (QString error; !ReceiptSignature::ensureKey(&error))
        MessageSink::showGeneralError(Tr(u"无法准备收据签名密钥：%1"_s).arg(error));
    // The audit trail's guards checked (a missing one recreated and recorded), a trail cut back
    // before this desk's last checkpoint recorded, and the desk's chain sealed when it has rows
    // since its last checkpoint (so that starts without work leave no rows).
    AuditTrail::AtStart();

    auto main = std::make_unique<TfrmMain>();
    main->show();
    return app.exec();
}

}  // namespace Program
