#include "app/Application.h"
#include "app/ufrmAbout.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    // Answered before the window system is touched, so they work without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", qUtf8Printable(About::versionLine()));
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("Usage: qinghe-receipts [--version | --help]\n"
                    "Fee receipts for training schools. Starts the program's windows;\n"
                    "its data live in the per-user Data folder (see qinghe-receipts(1)).\n");
        return 0;
    }
    TApplication app(argc, argv);
    Program::setUp(app);
    return Program::run(app);
}
