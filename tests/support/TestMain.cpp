#include "support/TestMain.h"
#include "support/TestSupport.h"

#include "session/Session.h"

#include <QTest>

#ifdef QINGHE_TESTS_CORE_ONLY
// The programs that link the core library alone run on a bare application object.
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#else
#include "app/Application.h"
using TestApplication = TApplication;
#endif

#include <cstring>
#include <utility>
#include <vector>

namespace {
struct Entry
{
    const char *name;
    TestMain::Factory factory;
};

std::vector<Entry> &registry()
{
    static std::vector<Entry> entries;
    return entries;
}
}  // namespace

int TestMain::registerClass(const char *name, Factory factory)
{
    registry().push_back({name, std::move(factory)});
    return int(registry().size());
}

// Usage: tst_x [ClassName] [Qt Test options and functions]
int main(int argc, char **argv)
{
    TestApplication app(argc, argv);
    TestSupport::initApplication();

    const char *only = nullptr;
    if (argc > 1 && argv[1][0] != '-') {
        for (const Entry &e : registry())
            if (std::strcmp(e.name, argv[1]) == 0)
                only = argv[1];
    }
    std::vector<char *> args(argv, argv + argc);
    if (only)
        args.erase(args.begin() + 1);

    int failures = 0;
    for (const Entry &e : registry()) {
        if (only && std::strcmp(e.name, only) != 0)
            continue;
        // Each class starts signed in as an administrator, who may do everything; a test that
        // needs an ordinary user signs one in.
        CurrentUserName.clear();
        CurrentRealName.clear();
        CurrentPower = RoleAdministrator();
        std::unique_ptr<QObject> test = e.factory();
        failures += QTest::qExec(test.get(), int(args.size()), args.data());
    }
    return failures == 0 ? 0 : 1;
}
