/*
 * Builds the small widgets the user pages share: plain and link labels sized in pixels, one-pixel
 * divider lines, transparent scroll areas and painted dots. Each builder returns a new widget and
 * leaves ownership to the given parent or to the caller.
 */
#include "screen/user/user_pages_style.h"
#include "commons/widgets/lumo_sheet.h"

#include <QPainter>

namespace user_pages_style {

namespace {

// A fixed square widget that paints a filled circle in one colour.
class Dot : public QWidget {
  public:
    Dot(QColor color, int diameter, QWidget* parent) : QWidget(parent), color_(color) {
        setFixedSize(diameter, diameter);
    }

  protected:
    // Fills an antialiased circle across the whole widget with no outline.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(rect());
    }

  private:
    QColor color_;
};

}  // namespace

QLabel* label(const QString& text, int px, bool bold, QColor color, QWidget* parent) {
    auto* shown = new QLabel(text, parent);
    shown->setTextFormat(Qt::PlainText);
    QFont font = shown->font();
    // Sizes are set in pixels, not points, and the colour comes from a style sheet rather than the
    // palette.
    font.setPixelSize(px);
    font.setBold(bold);
    shown->setFont(font);
    shown->setStyleSheet(lumo_sheet::text(color));
    return shown;
}

QLabel* linkLabel(const QString& text, const QString& target, int px, QColor color, QWidget* parent) {
    auto* shown = new QLabel(parent);
    shown->setTextFormat(Qt::RichText);
    // Both target and text are HTML-escaped, so quotes or angle brackets in them cannot break the
    // anchor markup; the link colour is set inline and the underline is turned off.
    shown->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none;\">%3</a>")
                       .arg(target.toHtmlEscaped(), color.name(), text.toHtmlEscaped()));
    shown->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Activation never opens a browser; it only emits linkActivated with the target.
    shown->setOpenExternalLinks(false);
    shown->setCursor(Qt::PointingHandCursor);
    QFont font = shown->font();
    font.setPixelSize(px);
    shown->setFont(font);
    return shown;
}

QWidget* line(bool vertical, QWidget* parent) {
    auto* shown = new QWidget(parent);
    if (vertical) {
        shown->setFixedWidth(1);
    } else {
        shown->setFixedHeight(1);
    }
    // The line is painted by filling its background with the divider colour; it is one pixel thick
    // across and stretches along the other direction.
    shown->setAutoFillBackground(true);
    QPalette palette = shown->palette();
    palette.setColor(QPalette::Window, divider);
    shown->setPalette(palette);
    return shown;
}

QScrollArea* scrollArea(QWidget* content, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width. Transparency is set on the area, on its viewport
    // and, through the scrolledContent object name, on the content, which replaces any name the
    // content had before.
    area->setWidgetResizable(true);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    content->setObjectName(QStringLiteral("scrolledContent"));
    area->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; } "
                       "QWidget#scrolledContent { background: transparent; }"));
    area->setWidget(content);
    return area;
}

QWidget* dot(QColor color, int diameter, QWidget* parent) {
    return new Dot(color, diameter, parent);
}

}  // namespace user_pages_style
