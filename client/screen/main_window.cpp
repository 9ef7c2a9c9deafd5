#include "screen/main_window.h"

#include "commons/widgets/lumo_palette.h"
#include "screen/home_screen.h"

#include <QVBoxLayout>

MainWindow::MainWindow(StateContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#mainWindow { background: %1; border: 1px solid %2; }")
                      .arg(lumo_palette::white.name(), lumo_palette::accent.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    home_ = new HomeScreen(container, this);
    layout->addWidget(home_);
}
