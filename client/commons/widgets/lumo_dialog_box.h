#pragma once

#include "commons/widgets/lumo_palette.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QPainterPath;

struct LumoCorners {
    qreal topLeft = 0;
    qreal topRight = 0;
    qreal bottomRight = 0;
    qreal bottomLeft = 0;

    static constexpr LumoCorners all(qreal r) { return {r, r, r, r}; }
    static constexpr LumoCorners rightOnly(qreal r) { return {0, r, r, 0}; }
    QPainterPath path(const QRectF& rect) const;
    bool operator==(const LumoCorners&) const = default;
};

// The standard dialog frame: a rounded panel of a wanted size (never more than the window less 80 wide
// and less 40 high, recomputed when the window changes), an optional header strip with a centred,
// elided title and a close cross, and the body below. The frame closes nothing itself; the cross runs
// the caller's onClose.
class LumoDialogBox : public QWidget {
    Q_OBJECT
  public:
    struct Options {
        QString title{};
        qreal headerHeight = lumo_palette::dialogHeaderHeight;  // 0 or less: no header at all
        QColor headerColor = lumo_palette::dialogHeader;
        std::optional<QColor> borderColor{};  // absent: the header colour
        Qt::Alignment titleAlignment = Qt::AlignHCenter;
        int titlePx = lumo_palette::dialogTitlePx;
        bool titleBold = true;
        QColor titleColor = lumo_palette::dialogTitle;
        bool showClose = true;
        QColor closeIconColor = lumo_palette::dialogCloseIcon;
        qreal closeIconSize = lumo_palette::dialogCloseIconSize;
        std::function<void()> onClose{};
        LumoCorners radius = LumoCorners::all(lumo_palette::dialogRadius);
        QColor background = lumo_palette::white;
        int width = 380;
        int height = 240;
    };

    explicit LumoDialogBox(Options options, QWidget* body = nullptr, QWidget* parent = nullptr);
    // A dialog may have held a long list: what it freed goes back to the system.
    ~LumoDialogBox() override;

    const Options& options() const { return options_; }
    // A frame whose content grows or shrinks (a row that comes and goes) asks for its new height here.
    void setWantedHeight(int height);
    QWidget* body() const { return body_; }
    // The title as it fits the header now (elided), empty when the header shows none.
    QString shownTitle() const;
    // Null when the header has no close cross.
    QAbstractButton* closeButton() const { return close_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool hasHeader() const { return options_.headerHeight > 0; }
    QRect titleRect() const;
    QFont titleFont() const;
    void clipBody();

    Options options_;
    QWidget* body_ = nullptr;
    QAbstractButton* close_ = nullptr;
    QPointer<QWidget> watchedWindow_;
};
