#include "app/Application.h"

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    Program::setUp(app);
    return Program::run(app);
}
