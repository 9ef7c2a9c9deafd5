// Development aid, not shipped: shows the uninstaller's window on the present screen and saves what the
// screen shows at each state (first screen, removal under way, finished), so that the looks can be checked
// under Xvfb. The removal runs against whatever the stand-in locations and launcher.ini in APP_DIR name.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "admin.h"
#include "my_graphics_view.h"
#include "uninstall_widget.h"
#include "uninstalling_widget.h"
#include "widget.h"

namespace {

void grab(const QString& path) {
    QApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("saved %s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s APP_DIR OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    admin::instance()->init(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    MyGraphicsView view(nullptr);
    UninstallWidget* first = view.panelWidget()->firstScreen();
    QTimer::singleShot(1000, [&] {
        grab(out.filePath(QStringLiteral("1_first.png")));
        first->findChild<QCheckBox*>(QStringLiteral("checkBoxSave"))->setChecked(true);
    });
    QTimer::singleShot(1500, [&] {
        grab(out.filePath(QStringLiteral("1_first_ticked.png")));
        QTimer::singleShot(600, [&] { grab(out.filePath(QStringLiteral("2_progress.png"))); });
        first->findChild<QAbstractButton*>(QStringLiteral("pushButtonUninstall"))->click();
        QTimer::singleShot(500, [&] {
            std::printf("finished: %d\n", first->progressScreen()->isFinished());
            grab(out.filePath(QStringLiteral("3_end.png")));
            application.quit();
        });
    });
    return application.exec();
}
