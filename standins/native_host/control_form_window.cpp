/*
 * A top-level window for one device that paints the newest frame given to showFrame, scaled and
 * centred on black, and reports the device id through its callback once when it closes.
 */
#include "control_form_window.h"

#include <QCloseEvent>
#include <QPainter>

ControlFormWindow::ControlFormWindow(QString deviceId, QString cloudId, const QString& name,
                                     std::function<void(QString)> onClosed)
    : deviceId_(std::move(deviceId)), cloudId_(std::move(cloudId)), onClosed_(std::move(onClosed)) {
    setWindowTitle(name.isEmpty() ? deviceId_ : name);
    // The window deletes itself once it has closed, so anyone holding it needs a guarded pointer.
    setAttribute(Qt::WA_DeleteOnClose);
}

void ControlFormWindow::showFrame(const QImage& frame) {
    frame_ = frame;
    update();
}

void ControlFormWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (frame_.isNull()) {
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("未连接"));
        return;
    }
    const QSize scaled = frame_.size().scaled(size(), Qt::KeepAspectRatio);
    // A 320x180 frame in a 360x640 window scales to 360x202 and is placed at y = (640 - 202) / 2 =
    // 219.
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.drawImage(target, frame_);
}

void ControlFormWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // Emptying the callback first means a repeated close event does not report a second time.
    if (auto report = std::exchange(onClosed_, {})) report(deviceId_);
}
