#include "admin/ServerCopy.h"
#include "admin/TrailCheck.h"
#include "app/Application.h"
#include "app/ufrmAbout.h"
#include "db/ADOHelper.h"
#include "db/ServerLogin.h"
#include "schema/DataFolder.h"
#include "settings/AppPaths.h"
#include "settings/Settings.h"
#include "signing/ReceiptSignature.h"
#include "text/LanguageText.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {

void printLine(FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", qUtf8Printable(text));
}

QString usageText()
{
    return Tr(u"用法：qinghe-receipts [--version | --help]\n"
              u"      qinghe-receipts --copy-data-to-server [数据文件夹]\n"
              u"      qinghe-receipts --set-server-password [数据文件夹]\n"
              u"      qinghe-receipts --verify 文字 [数据文件夹]\n"
              u"      qinghe-receipts --check-trail [数据文件夹]"_s);
}

QString helpText()
{
    return usageText() + u"\n"_s
           + Tr(u"为培训学校开具收费收据。不带选项时打开程序窗口；数据在每个用户自己的 Data 文件夹（见 "
                u"qinghe-receipts(1)）。\n"
                u"--copy-data-to-server 把 Data.db 复制到 Config.ini 的 [postgresql] 指定的空 PostgreSQL "
                u"数据库，两边一致时改用服务器。\n"
                u"--set-server-password 从标准输入读取数据库服务器的密码，写入 Data "
                u"文件夹中只有本用户可读的密码文件（pgpass.conf）。\n"
                u"--verify 检验收据二维码的文字；退出状态 0 真实且与存档一致，1 已作废，2 不一致，3 非本校开具，"
                u"4 无法打开数据库（数据文件夹或其中的数据库不存在）。\n"
                u"--check-trail 校验操作日志的记录链（与操作日志窗口的“校验”相同）；退出状态 0 完整，"
                u"1 有记录在本程序之外被改动、插入或删除，4 无法打开数据库。\n"
                u"选项用错时显示用法，退出状态 2。"_s);
}

// The commands that work on the Data folder without a window. argv[2], when given, names the
// Data folder instead of the per-user one.
int runCommand(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"qinghe-receipts"_s);
    const QStringList args = app.arguments();
    if (args.size() > 2)
        AppPaths::setDataDir(args.at(2));
    LanguageHelper::UseCommandLineLanguage();
    if (QString error; !DataFolder::ensure(AppPaths::dataDir(), &error)) {
        printLine(stderr, Tr(u"无法创建数据文件夹：%1"_s).arg(error));
        return 1;
    }
    LanguageHelper::UseCommandLineLanguage();  // the new folder's language from here on
    if (args.at(1) == u"--set-server-password") {
        // read from the standard input, so the password shows in no process list or shell history
        printLine(stderr, Tr(u"请输入数据库服务器的密码（一行）："_s));
        const QString password = QTextStream(stdin).readLine();
        QString error;
        if (!ServerLogin::StorePassword(password, &error)) {
            printLine(stderr, error);
            return 1;
        }
        // an old encoded password would only be moved over this one at the next connection
        Settings::ServerPassword.write(QString());
        printLine(stdout, Tr(u"已把密码写入密码文件 %1（只有本用户可读）。"_s)
                              .arg(QDir::toNativeSeparators(ServerLogin::PassFilePath())));
        return 0;
    }
    const ServerCopy::Report report = ServerCopy::CopyDataToServer();
    printLine(stdout, report.text());
    if (report.ok)
        printLine(stdout,
                  Tr(u"两边一致；本程序从现在起使用数据库服务器（Config.ini 的 DatabaseKind 为 postgresql）。"_s));
    return report.ok ? 0 : 1;
}

// --check-trail: the audit trail's check for a scheduled job. Only reads: a mistyped folder is
// told (exit status 4), never made.
int runCheckTrail(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"qinghe-receipts"_s);
    const QStringList args = app.arguments();
    if (args.size() > 2)
        AppPaths::setDataDir(args.at(2));
    LanguageHelper::UseCommandLineLanguage();
    const TrailCheck::Verdict verdict = TrailCheck::Run();
    ADOHelper::closeDatabase();
    printLine(verdict.exitCode == TrailCheck::ExitNoDatabase ? stderr : stdout, verdict.text);
    return verdict.exitCode;
}

// What the command line asks for. Qt's own options (-platform, -style …) are left to Qt for the
// window; any other option, a missing or surplus argument is a usage error.
enum class Request { Window, Version, Help, DataCommand, Verify, CheckTrail, UsageError };

// Qt's options that take a value, as QGuiApplication and QApplication read them.
bool takesValue(std::string_view option)
{
    static constexpr std::array<std::string_view, 14> withValue = {
        "-platform",    "-platformpluginpath", "-platformtheme", "-plugin",     "-qwindowgeometry",
        "-qwindowicon", "-qwindowtitle",       "-style",         "-stylesheet", "-session",
        "-display",     "-geometry",           "-title",         "-name"};
    return std::find(withValue.begin(), withValue.end(), option) != withValue.end();
}

bool isQtFlag(std::string_view option)
{
    static constexpr std::array<std::string_view, 6> flags = {"-reverse", "-widgetcount", "-nograb",
                                                              "-dograb",  "-sync",        "-testability"};
    if (std::find(flags.begin(), flags.end(), option) != flags.end())
        return true;
    // -style=fusion, -stylesheet=file.qss, -qmljsdebugger=…
    const std::size_t equals = option.find('=');
    return equals != std::string_view::npos
           && (takesValue(option.substr(0, equals)) || option.substr(0, equals) == "-qmljsdebugger");
}

Request request(int argc, char **argv)
{
    if (argc < 2)
        return Request::Window;
    const std::string_view first = argv[1];
    if (first == "--version")
        return argc == 2 ? Request::Version : Request::UsageError;
    if (first == "--help" || first == "-h")
        return argc == 2 ? Request::Help : Request::UsageError;
    if (first == "--copy-data-to-server" || first == "--set-server-password")
        return argc <= 3 && (argc == 2 || argv[2][0] != '-') ? Request::DataCommand : Request::UsageError;
    if (first == "--check-trail")
        return argc == 2 || (argc == 3 && argv[2][0] != '-' && argv[2][0] != '\0') ? Request::CheckTrail
                                                                                   : Request::UsageError;
    if (first == "--verify")
        return (argc == 3 || argc == 4) && argv[2][0] != '\0' && (argc == 3 || argv[3][0] != '-') ? Request::Verify
                                                                                                  : Request::UsageError;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (takesValue(argument) && i + 1 < argc)
            ++i;
        else if (!isQtFlag(argument))
            return Request::UsageError;
    }
    return Request::Window;
}

// Usage errors and --help are answered before any application object exists, so they need no
// display; the language is the Data folder's when there is one.
int answerWithoutWindow(Request what, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"qinghe-receipts"_s);
    LanguageHelper::UseCommandLineLanguage();
    if (what == Request::Help) {
        printLine(stdout, helpText());
        return 0;
    }
    printLine(stderr, Tr(u"qinghe-receipts：无法识别的参数或缺少参数。"_s));
    printLine(stderr, usageText());
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    // Answered before the window system is touched, so they work without a display.
    switch (request(argc, argv)) {
    case Request::Version: std::printf("%s\n", qUtf8Printable(About::versionLine())); return 0;
    case Request::Help: return answerWithoutWindow(Request::Help, argc, argv);
    case Request::UsageError: return answerWithoutWindow(Request::UsageError, argc, argv);
    case Request::DataCommand: return runCommand(argc, argv);
    case Request::Verify: return ReceiptSignature::runVerifyCommand(argc, argv);
    case Request::CheckTrail: return runCheckTrail(argc, argv);
    case Request::Window: break;
    }
    TApplication app(argc, argv);
    Program::setUp(app);
    return Program::run(app);
}
