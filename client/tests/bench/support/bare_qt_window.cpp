// The floor for the start-up benchmark: a bare Qt window of the client's size, started the same way.
#include "commons/startup_probe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    StartupProbe::installIfAsked(app);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(1600, 900);
    window.show();
    return app.exec();
}
