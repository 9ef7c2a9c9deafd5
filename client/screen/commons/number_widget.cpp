/*
 * Builds a bounded integer spinner: a rounded white box holding a minus button, a centred text
 * field and a plus button. Clicks and accepted edits all go through accept, which clamps to the
 * minimum and maximum, rewrites the field and emits changed. setValue updates value_ and current_
 * without emitting. parseInteger is the shared parser used by both edit handlers.
 */
#include "screen/commons/number_widget.h"

#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// A 48-pixel minus sign, with a vertical stroke added for plus; the buttons show it at 24.
QIcon signIcon(bool plus) {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(lumo_palette::normalLabel, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 24), QPointF(34, 24));
    if (plus) p.drawLine(QPointF(24, 14), QPointF(24, 34));
    return QIcon(pixmap);
}

// Clips the box's content to its rounded outline.
class RoundedBox : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(lumo_palette::hairLine, 1));
        p.setBrush(lumo_palette::white);
        // Inset by half a pixel so the one-pixel border lands on whole pixels instead of being
        // smeared over two.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    void resizeEvent(QResizeEvent*) override {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        // The mask clips the square corners of the child buttons to the rounded outline; it is
        // rebuilt from the current rect on each resize.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

}  // namespace

NumberWidget::NumberWidget(int value, int minimum, int maximum, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), value_(value), current_(value) {
    setFixedSize(150, 36);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new RoundedBox(this);
    outer->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const QString buttonStyle =
        QStringLiteral(
            "QToolButton { background: %1; border: none; border-radius: 8px; }"
            "QToolButton:hover { background: %2; } QToolButton:pressed { background: %3; }")
            .arg(lumo_palette::highlight.name(), lumo_palette::numberButtonHover.name(),
                 lumo_palette::numberButtonPressed.name());
    minus_ = new QToolButton(box);
    plus_ = new QToolButton(box);
    for (auto [button, isPlus] : {std::pair{minus_, false}, std::pair{plus_, true}}) {
        button->setFixedSize(36, 36);
        button->setIcon(signIcon(isPlus));
        button->setIconSize(QSize(24, 24));
        button->setStyleSheet(buttonStyle);
        button->setCursor(Qt::PointingHandCursor);
    }
    minus_->setObjectName(QStringLiteral("numberMinus"));
    plus_->setObjectName(QStringLiteral("numberPlus"));
    field_ = new QLineEdit(QString::number(value), box);
    field_->setAlignment(Qt::AlignCenter);
    field_->setFrame(false);
    field_->setInputMethodHints(Qt::ImhDigitsOnly);
    field_->setFont(lumo_theme::font(14));
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                              .arg(lumo_palette::normalLabel.name()));
    row->addWidget(minus_);
    row->addWidget(field_, 1);
    row->addWidget(plus_);

    // Widened to qint64 before stepping so current_ at an int limit cannot overflow; accept clamps
    // the result back.
    connect(minus_, &QToolButton::clicked, this, [this] { accept(qint64(current_) - 1); });
    connect(plus_, &QToolButton::clicked, this, [this] { accept(qint64(current_) + 1); });
    connect(field_, &QLineEdit::textEdited, this, &NumberWidget::onEdited);
    connect(field_, &QLineEdit::editingFinished, this, &NumberWidget::onEditingFinished);
}

std::optional<qint64> NumberWidget::parseInteger(const QString& text) {
    QString t = text.trimmed();
    bool negative = false;
    // Only one leading sign is stripped; a second one fails the digit check below.
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    // Text left empty after stripping, as with "-" or "0x", is not a number.
    if (t.isEmpty()) return std::nullopt;
    for (const QChar c : t) {
        // Restricted to ASCII, since QChar::isDigit alone also accepts digits of other scripts.
        const bool digit =
            base == 10 ? c.isDigit() && c.unicode() < 128 : isxdigit(c.unicode()) && c.unicode() < 128;
        if (!digit) return std::nullopt;
    }
    bool ok = false;
    const qint64 n = t.toLongLong(&ok, base);
    // toLongLong fails past the qint64 range, so "9223372036854775808" gives nothing, and so does
    // "-9223372036854775808" because the sign was stripped first.
    if (!ok) return std::nullopt;
    return negative ? -n : n;
}

void NumberWidget::accept(qint64 n) {
    if (n < minimum_) n = minimum_;
    if (n > maximum_) n = maximum_;
    // The cast is lossless because n has just been clamped into the int bounds.
    current_ = int(n);
    // Normalises the field, so "007" shows as "7" and "0x10" as "16"; setText does not emit
    // textEdited, so this does not re-enter onEdited.
    field_->setText(QString::number(current_));
    Q_EMIT changed(current_);
}

// An empty field, or a number below the minimum, is what the user passes through on the way to another
// number ("1" → "" → "5"): rewriting it at once would turn that 5 into 15. It waits for the end of editing.
void NumberWidget::onEdited(const QString& text) {
    if (text.trimmed().isEmpty()) return;
    if (const auto n = parseInteger(text)) {
        // A number at or above the minimum is taken at once and clamped above, so typing "123456"
        // with the default maximum shows 99999.
        if (*n >= minimum_) accept(*n);
        return;
    }
    // Text that is not a number is replaced by the last accepted value.
    field_->setText(QString::number(current_));
}

void NumberWidget::onEditingFinished() {
    const QString text = field_->text();
    // An empty field at the end of editing settles at the minimum.
    if (text.trimmed().isEmpty()) return accept(minimum_);
    // Only the below-minimum case is left for here: numbers in range were accepted while typing,
    // and non-numbers were already reverted.
    if (const auto n = parseInteger(text); n && *n < minimum_) accept(*n);
}

void NumberWidget::setValue(int value) {
    // Compared with value_, the last value the owner set, not current_: after the user changed the
    // number, setting the owner's same value again leaves the field alone.
    if (value == value_) return;
    value_ = value;
    current_ = value;
    field_->setText(QString::number(value));
}
