#include "admin/ServerCopy.h"
#include "app/Application.h"
#include "app/ufrmAbout.h"
#include "db/ADOHelper.h"
#include "schema/DataFolder.h"
#include "settings/AppPaths.h"
#include "settings/Settings.h"
#include "signing/ReceiptSignature.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// The commands that work on the Data folder without a window. argv[2], when given, names the
// Data folder instead of the per-user one.
int runCommand(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"qinghe-receipts"_s);
    const QStringList args = app.arguments();
    if (args.size() > 2)
        AppPaths::setDataDir(args.at(2));
    if (QString error; !DataFolder::ensure(AppPaths::dataDir(), &error)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(u"无法创建数据文件夹："_s + error));
        return 1;
    }
    if (args.at(1) == u"--set-server-password") {
        // read from the standard input, so the password shows in no process list or shell history
        std::fprintf(stderr, "%s\n", qUtf8Printable(u"请输入数据库服务器的密码（一行）："_s));
        const QString password = QTextStream(stdin).readLine();
        const QString encoded = ADOHelper::EncryptString(password, ADOHelper::DecryptKey());
        if (encoded.isEmpty() && !password.isEmpty()) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(u"密码中含有无法保存的字符。"_s));
            return 1;
        }
        if (!Settings::ServerPassword.write(encoded)) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(u"无法写入 "_s + AppPaths::configFile()));
            return 1;
        }
        std::printf("%s\n", qUtf8Printable(u"已把加密后的密码写入 "_s + AppPaths::configFile()
                                           + u" 的 [postgresql] Password。"_s));
        return 0;
    }
    const ServerCopy::Report report = ServerCopy::CopyDataToServer();
    std::printf("%s\n", qUtf8Printable(report.text()));
    if (report.ok)
        std::printf(
            "%s\n",
            qUtf8Printable(u"两边一致；本程序从现在起使用数据库服务器（Config.ini 的 DatabaseKind=postgresql）。"_s));
    return report.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    // Answered before the window system is touched, so they work without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", qUtf8Printable(About::versionLine()));
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("Usage: qinghe-receipts [--version | --help]\n"
                    "       qinghe-receipts --copy-data-to-server [DATA_FOLDER]\n"
                    "       qinghe-receipts --set-server-password [DATA_FOLDER]\n"
                    "       qinghe-receipts --verify TEXT [DATA_FOLDER]\n"
                    "Fee receipts for training schools. Starts the program's windows;\n"
                    "its data live in the per-user Data folder (see qinghe-receipts(1)).\n"
                    "--copy-data-to-server copies Data.db into the empty PostgreSQL database that\n"
                    "Config.ini's [postgresql] section names and switches to it when both sides match.\n"
                    "--set-server-password reads the server's password from the standard input and\n"
                    "writes it, encoded, into Config.ini.\n"
                    "--verify checks the text of a receipt's QR code; exit status 0 when it is\n"
                    "genuine and matches the stored receipt, 1 void, 2 differs, 3 not ours.\n");
        return 0;
    }
    if ((argc == 2 || argc == 3)
        && (std::strcmp(argv[1], "--copy-data-to-server") == 0 || std::strcmp(argv[1], "--set-server-password") == 0))
        return runCommand(argc, argv);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--verify") == 0)
        return ReceiptSignature::runVerifyCommand(argc, argv);
    TApplication app(argc, argv);
    Program::setUp(app);
    return Program::run(app);
}
