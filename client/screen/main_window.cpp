#include "screen/main_window.h"

#include "commons/widgets/lumo_palette.h"
#include "screen/home_screen.h"

#include <QVBoxLayout>

MainWindow::MainWindow(StateContainer& container, QWidget* parent)
    : QWidget(parent), router_([&container](QWidget* routeParent) -> QWidget* {
          return new HomeScreen(container, routeParent);
      }) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#mainWindow { background: %1; border: 1px solid %2; }")
                      .arg(lumo_palette::white.name(), lumo_palette::accent.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    // No initial route is named, so the window starts at the default one.
    QWidget* page = router_.routeWithSetting(QStringLiteral("/"), this);
    home_ = qobject_cast<HomeScreen*>(page);
    layout->addWidget(page);
}
