// Draws the uninstaller's pictures. Run at build time; the results are compiled in as resources.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include "uninstaller_palette.h"

namespace {

namespace colours = uninstaller_palette;

// The panel covers the whole 700x460 canvas of every screen picture, and kRadius rounds its
// corners.
const QRect kPanel(0, 0, 700, 460);
const int kRadius = 10;

QImage canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // The transparent fill leaves the pixels outside the rounded corners see-through.
    image.fill(Qt::transparent);
    return image;
}

QFont font(int pixelSize, bool bold = false) {
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    // A pixel size rather than a point size keeps the text the same size whatever the display's
    // DPI.
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

void setupPainter(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

QPainterPath panelShape() {
    QPainterPath path;
    // Insetting by half a pixel centres the 1px frame stroke on pixels inside the image, so it is
    // neither cut off nor smeared across two pixels.
    path.addRoundedRect(QRectF(kPanel).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    return path;
}

// The product mark: a rounded tile holding a phone outline with a cloud-like arc.
void drawLogo(QPainter& painter, const QRect& rect, bool onColour) {
    // save and restore leave the caller's pen, brush and font as they were.
    painter.save();
    QLinearGradient tile(rect.topLeft(), rect.bottomRight());
    // On a coloured background the tile turns light and the glyph blue; otherwise a blue tile
    // carries a white glyph.
    if (onColour) {
        tile.setColorAt(0, colours::white);
        tile.setColorAt(1, colours::tileLight);
    } else {
        tile.setColorAt(0, colours::blueLight);
        tile.setColorAt(1, colours::blue);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(rect, rect.width() * 0.24, rect.width() * 0.24);
    const QColor glyph = onColour ? colours::blue : colours::white;
    // Every size scales with the tile's width. For the 72px tile, the corner radius is 17.28 and
    // the phone is 25.92x43.2 at offset (23.04, 14.4). The pen is 4.32 wide, and the letter's size
    // of 18.72 is truncated to 18 pixels.
    const qreal w = rect.width();
    const QRectF phone(rect.x() + w * 0.32, rect.y() + w * 0.2, w * 0.36, w * 0.6);
    painter.setPen(QPen(glyph, w * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(phone, w * 0.07, w * 0.07);
    // A short bar 0.1 w long sits just above the phone's bottom edge.
    painter.drawLine(QPointF(phone.center().x() - w * 0.05, phone.bottom() - w * 0.08),
                     QPointF(phone.center().x() + w * 0.05, phone.bottom() - w * 0.08));
    painter.setFont(font(static_cast<int>(w * 0.26), true));
    // Shrinking the box by 0.1 w at the bottom lifts the letter clear of that bar.
    painter.drawText(phone.adjusted(0, 0, 0, -w * 0.1), Qt::AlignCenter, QStringLiteral("T"));
    painter.restore();
}

// Title text right-aligned so that the version badge of the screens (x 422) follows it.
void drawTitle(QPainter& painter, const QString& text, const QColor& colour) {
    painter.setPen(colour);
    painter.setFont(font(26, true));
    // The box spans x 60 to 414, leaving an 8-pixel gap before the badge at 422.
    painter.drawText(QRect(60, 156, 354, 36), Qt::AlignRight | Qt::AlignVCenter, text);
}

void drawLine(QPainter& painter, const QString& text, int y, const QColor& colour) {
    painter.setPen(colour);
    painter.setFont(font(18));
    // The text is centred across the full 700-pixel width.
    painter.drawText(QRect(0, y, 700, 30), Qt::AlignCenter, text);
}

QImage lightPanel() {
    QImage image = canvas(700, 460);
    QPainter painter(&image);
    setupPainter(painter);
    QLinearGradient background(0, 0, 0, 460);
    background.setColorAt(0, colours::panelLight);
    // A light tint at the top fades to white by 55% of the height, and the rest stays white.
    background.setColorAt(0.55, colours::white);
    background.setColorAt(1, colours::white);
    painter.setPen(QPen(colours::frame, 1));
    painter.setBrush(background);
    painter.drawPath(panelShape());
    return image;
}

// The light pictures of the first and the last screen: logo, title and one line.
QImage lightPicture(const QString& title, const QString& line) {
    QImage image = lightPanel();
    QPainter painter(&image);
    setupPainter(painter);
    drawLogo(painter, QRect(314, 64, 72, 72), false);
    drawTitle(painter, title, colours::ink);
    drawLine(painter, line, 222, colours::grey);
    return image;
}

QImage processPicture() {
    QImage image = canvas(700, 460);
    QPainter painter(&image);
    setupPainter(painter);
    // Clipping to the panel keeps the rectangular fills and the rings out of the rounded corners.
    // The ring at (620,60) with radius 120 reaches past the right edge and is cut off there.
    painter.setClipPath(panelShape());
    QLinearGradient upper(0, 0, 700, 370);
    upper.setColorAt(0, colours::blueLight);
    upper.setColorAt(1, colours::blue);
    painter.fillRect(QRect(0, 0, 700, 370), upper);
    // The coloured part takes 370 of the 460 rows, and white fills the last 90.
    painter.fillRect(QRect(0, 370, 700, 90), colours::white);
    // Soft rings on the coloured part.
    painter.setPen(QPen(colours::faintWhite, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPoint(620, 60), 120, 120);
    painter.drawEllipse(QPoint(70, 330), 90, 90);
    // Clipping is switched off before the frame is drawn, so the half of its stroke that falls
    // outside the panel path is not cut away.
    painter.setClipping(false);
    painter.setPen(QPen(colours::frame, 1));
    painter.drawPath(panelShape());
    drawLogo(painter, QRect(314, 64, 72, 72), true);
    drawTitle(painter, QStringLiteral("卸载Tellura云手机"), colours::white);
    return image;
}

QImage closeButton() {
    QImage image = canvas(12, 12);
    QPainter painter(&image);
    setupPainter(painter);
    painter.setPen(QPen(colours::grey, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(1.5, 1.5), QPointF(10.5, 10.5));
    painter.drawLine(QPointF(10.5, 1.5), QPointF(1.5, 10.5));
    return image;
}

QImage finishButton() {
    QImage image = canvas(220, 40);
    QPainter painter(&image);
    setupPainter(painter);
    QLinearGradient face(0, 0, 220, 0);
    face.setColorAt(0, colours::blueLight);
    face.setColorAt(1, colours::blue);
    painter.setPen(Qt::NoPen);
    painter.setBrush(face);
    // A radius of 20 is half the 40-pixel height, which gives fully round ends.
    painter.drawRoundedRect(QRectF(0, 0, 220, 40), 20, 20);
    return image;
}

QImage versionBadge() {
    QImage image = canvas(64, 25);
    QPainter painter(&image);
    setupPainter(painter);
    QLinearGradient badge(0, 0, 64, 0);
    badge.setColorAt(0, colours::badgeFrom);
    badge.setColorAt(1, colours::badgeTo);
    painter.setPen(Qt::NoPen);
    painter.setBrush(badge);
    // A speech-bubble pill: the tail at the lower left points at the title.
    painter.drawRoundedRect(QRectF(4, 0, 60, 21), 10.5, 10.5);
    // The pill starts at x 4, so the tail can reach x 0 and the bottom row of the 25-pixel image.
    QPainterPath tail;
    tail.moveTo(4, 12);
    tail.lineTo(0, 25);
    tail.lineTo(12, 19);
    painter.drawPath(tail);
    return image;
}

QImage checkBox(bool ticked) {
    QImage image = canvas(14, 14);
    QPainter painter(&image);
    setupPainter(painter);
    if (ticked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours::blue);
        painter.drawRoundedRect(QRectF(0, 0, 14, 14), 3, 3);
        painter.setPen(QPen(colours::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        // The tick runs down to (6,10) and then up to the right, and is drawn without fill.
        tick.moveTo(3.2, 7.2);
        tick.lineTo(6, 10);
        tick.lineTo(10.8, 4.2);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    } else {
        painter.setPen(QPen(colours::boxOutline, 1));
        painter.setBrush(colours::white);
        // An offset of 0.5 and a size of 13 put the 1px outline on whole pixels inside the
        // 14-pixel image.
        painter.drawRoundedRect(QRectF(0.5, 0.5, 13, 13), 3, 3);
    }
    return image;
}

bool save(const QImage& image, const QString& path, const char* format = "PNG") {
    if (image.save(path, format)) return true;
    // The failing path is reported on stderr; callers carry on and fold the result into the exit
    // code.
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    // A QGuiApplication must exist before fonts can be used to draw text.
    QGuiApplication application(argc, argv);
    // "--icon FILE" writes only the 64-pixel logo, in ICO format, and skips the other pictures.
    if (argc == 3 && QByteArray(argv[1]) == "--icon") {
        QImage icon = canvas(64, 64);
        QPainter painter(&icon);
        setupPainter(painter);
        drawLogo(painter, QRect(0, 0, 64, 64), false);
        // Ending the painter before saving makes sure all drawing has finished on the image.
        painter.end();
        return save(icon, QString::fromLocal8Bit(argv[2]), "ICO") ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR | --icon FILE.ico\n", argv[0]);
        // Exit code 2 marks wrong usage, separate from the 1 returned for a failed write.
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    // Using &= rather than && keeps writing the remaining images after one fails, and any failure
    // makes the exit code 1.
    ok &= save(lightPicture(QStringLiteral("卸载Tellura云手机"), QStringLiteral("真的，要说再见吗？")),
               out.filePath(QStringLiteral("uninstall_start.png")));
    ok &= save(processPicture(), out.filePath(QStringLiteral("uninstall_process.png")));
    ok &=
        save(lightPicture(QStringLiteral("Tellura云手机"), QStringLiteral("我们不断改进中，欢迎您再次使用")),
             out.filePath(QStringLiteral("uninstall_end.png")));
    ok &= save(closeButton(), out.filePath(QStringLiteral("button_close.png")));
    ok &= save(finishButton(), out.filePath(QStringLiteral("button_uninstall.png")));
    ok &= save(versionBadge(), out.filePath(QStringLiteral("install_version.png")));
    ok &= save(checkBox(false), out.filePath(QStringLiteral("checkbox_default.png")));
    ok &= save(checkBox(true), out.filePath(QStringLiteral("checkbox_choose.png")));
    return ok ? 0 : 1;
}
