/*
 * Starts the uninstaller with admin setup, then the startup check, whose non-zero code ends the
 * process before any window is shown.
 */
#include <QApplication>

#include "admin.h"
#include "my_graphics_view.h"
#include "startup.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    admin::instance()->init();
    if (const int refused = startup::checkStartUp()) return refused;
    MyGraphicsView view(nullptr);
    view.show();
    return application.exec();
}
