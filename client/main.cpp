#include "commons/async/hi_defend.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    HiDefend::installTerminateHandler();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tellura云手机"));
    window.resize(1600, 900);
    window.show();
    return app.exec();
}
