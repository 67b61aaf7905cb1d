#include "app/Calculator.h"

#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace Calculator {

QString program()
{
#ifdef Q_OS_WIN
    return u"calc.exe"_s;
#else
    for (const char *name : {"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "xcalc"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return QString();
#endif
}

void start()
{
    const QString calculator = program();
    if (!calculator.isEmpty())
        QProcess::startDetached(calculator, {});
}

}  // namespace Calculator
