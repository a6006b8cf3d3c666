// The start-up benchmark's anchor: a bare Qt Quick window in a program of its own that links Qt
// Quick alone. bench_terminal_startup starts it beside the terminal (`--child bare`).

#include "e2e/startup_probe.h"

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    return quorvale::test::runStartupWindow(app, quorvale::test::bareQuickWindowQml);
}
