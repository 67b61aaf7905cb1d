#include "app/Application.h"

#include "app/ufrmLogin.h"
#include "app/ufrmMain.h"
#include "helpers/MessageBoxSink.h"
#include "helpers/MessageSink.h"
#include "schema/DataFolder.h"

#include <QFont>
#include <QStyleFactory>

#include <exception>
#include <memory>

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    // Last resort only: handlers guard their own bodies (RunGuarded).
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        MessageSink::showGeneralError(QString::fromUtf8(e.what()));
    } catch (...) {
        MessageSink::showGeneralError(QStringLiteral("未知错误"));
    }
    return false;
}

namespace Program {

void setUp(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("qinghe-receipts"));
    QApplication::setApplicationDisplayName(MessageSink::applicationTitle());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font = app.font();
    font.setFamilies({QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(10);
    app.setFont(font);
    MessageBoxSink::install();
}

int run(QApplication &app)
{
    if (QString error; !DataFolder::ensure(&error)) {
        MessageSink::showGeneralError(QStringLiteral("无法创建数据文件夹：") + error);
        return 1;
    }

    {
        TfrmLogin login;
        if (login.exec() != QDialog::Accepted)
            return 0;
    }

    auto main = std::make_unique<TfrmMain>();
    main->show();
    return app.exec();
}

} // namespace Program
