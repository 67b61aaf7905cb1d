#pragma once

#include <QObject>

#include <functional>
#include <memory>

// Registers a Qt Test class with the test program's shared main. Put
//     QINGHE_TEST_CLASS(TestIniHelper)
// after the class in its .cpp file (and include the .moc file).
namespace TestMain {
using Factory = std::function<std::unique_ptr<QObject>()>;
int registerClass(const char *name, Factory factory);
}  // namespace TestMain

#define QINGHE_TEST_CLASS(Class)                                                                                       \
    static const int qinghe_registered_##Class =                                                                       \
        TestMain::registerClass(#Class, [] { return std::unique_ptr<QObject>(new Class); });
