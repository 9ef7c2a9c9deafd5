/*
 * Encodes a text once at construction with libqrencode, then paints it as a scaled grid of dark
 * squares on white.
 */
#include "screen/shop_kit/qr_code_view.h"

#include "screen/shop_kit/payment_palette.h"

#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

namespace {

constexpr int kQuietModules = 2;

}  // namespace

QrCodeView::QrCodeView(const QString& text, QWidget* parent)
    : QWidget(parent), text_(text), dark_(payment_palette::qrDark) {
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that fits, at error correction level M;
    // bit 0 of each byte marks a dark module. If encoding fails, width_ stays 0 and the widget
    // paints only white.
    QRcode* code = QRcode_encodeData(
        int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_M);
    if (code) {
        width_ = code->width;
        modules_.resize(std::size_t(width_ * width_));
        for (int i = 0; i < width_ * width_; ++i) modules_[std::size_t(i)] = code->data[i] & 1;
        QRcode_free(code);
    }
}

void QrCodeView::setDarkColour(const QColor& colour) {
    dark_ = colour;
    update();
}

void QrCodeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), lumo_palette::white);
    if (width_ == 0) return;
    const qreal side = qMin(width(), height());
    // The square side is split into the code's modules plus two quiet modules on each side. A
    // 21-module code in a 250 px square gets 250 / 25 = 10 px modules, starting 20 px in.
    const qreal module = side / (width_ + 2 * kQuietModules);
    const QPointF origin((width() - side) / 2 + kQuietModules * module,
                         (height() - side) / 2 + kQuietModules * module);
    QPainterPath dark;
    for (int y = 0; y < width_; ++y)
        for (int x = 0; x < width_; ++x)
            if (isDark(x, y))
                dark.addRect(QRectF(origin.x() + x * module, origin.y() + y * module, module, module));
    // All dark modules are merged into one simplified path and filled without antialiasing, so
    // neighbouring squares show no seams.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(dark.simplified(), dark_);
}
