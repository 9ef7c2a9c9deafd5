/*
 * Implements the LumoDialog facade through one process-wide OverlayLayer that owns every overlay
 * widget laid over the host window. show() asks the layer to open a MaskEntry (a dimming mask with
 * centred content) and gets back a shared DialogWaiter. The coroutine suspends on that waiter
 * through WaiterAwaitable until dismiss, a mask click, a replacement under the same tag or a host
 * change completes it. Openings and closings go through runTransition, which drives a
 * TransitionEffect on the content together with the mask's own opacity. The layer holds the
 * dialogs, the loading overlay, one notice and a toast queue, and restack() keeps them in order
 * above the host's other children.
 */
#include "commons/widgets/lumo_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/log/tlr_logs.h"
#include "commons/methods.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_palette.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <coroutine>
#include <deque>
#include <vector>

namespace {

// Dialog content starts at 80% of its size and grows to full size; at t = 0.5 the scale is 0.8 +
// 0.2 × 0.5 = 0.9.
constexpr qreal kOpeningScale = 0.8;

// The wait of one show(): completed once, by dismiss, a mask click, a takeover or a new host.
struct DialogWaiter {
    // An empty optional means the dialog closed without a result.
    std::optional<QVariant> result;
    // Set by the first complete(); later calls return early, so each waiter ends exactly once.
    bool done = false;
    // The suspended show() coroutine. It is empty while nobody waits yet, and again once a
    // resumption has been queued.
    std::coroutine_handle<> handle;

    void complete(std::optional<QVariant> value) {
        if (done) return;
        done = true;
        result = std::move(value);
        if (auto h = std::exchange(handle, {})) {
            // Resume on a later turn: the caller of dismiss (often a button of the dialog itself) must
            // finish before the opener's code runs on.
            QMetaObject::invokeMethod(
                qApp, [h] { h.resume(); }, Qt::QueuedConnection);
        }
    }
};

// Lets show() co_await a waiter. When the waiter is already done (for example, there was no host),
// the coroutine does not suspend; otherwise the handle is stored for complete() to resume.
struct WaiterAwaitable {
    std::shared_ptr<DialogWaiter> waiter;
    bool await_ready() const noexcept { return waiter->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { waiter->handle = h; }
    // Moves the result out, so each waiter can be awaited only once.
    std::optional<QVariant> await_resume() { return std::move(waiter->result); }
};

// Draws a widget (with its children) scaled about its centre and faded; used only while a
// transition runs.
class TransitionEffect : public QGraphicsEffect {
  public:
    using QGraphicsEffect::QGraphicsEffect;

    // Repaints with the new state; opacity runs from 0 to 1, and a scale of 1 is natural size.
    void setState(qreal opacity, qreal scale) {
        opacity_ = opacity;
        scale_ = scale;
        update();
    }

  protected:
    void draw(QPainter* painter) override {
        // At full opacity and natural size, the source is drawn directly and the pixmap copy is
        // skipped.
        if (opacity_ >= 1.0 && qFuzzyCompare(scale_, 1.0)) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        // Renders the source to a pixmap in logical coordinates; the offset places it where the
        // widget sits.
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
        painter->save();
        painter->setOpacity(opacity_);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // Scales about the bounding rect's centre (translate there, scale, translate back), so a
        // scale of 0.9 shrinks the content evenly toward its middle.
        painter->translate(centre);
        painter->scale(scale_, scale_);
        painter->translate(-centre);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

  private:
    qreal opacity_ = 1;
    qreal scale_ = 1;
};

// Runs a transition over `ms` (progress 0 → 1), calling `step` on each frame and `done` at the end;
// with no time it only calls `done`.
void runTransition(QObject* owner, int ms, std::function<void(qreal)> step, std::function<void()> done) {
    // With zero or negative time, the end state is applied at once, so callers see the same final
    // step as an animated run.
    if (ms <= 0) {
        step(1.0);
        if (done) done();
        return;
    }
    // Parented to the owner and connected with the owner as context, so the animation and its
    // callbacks stop if the owner is deleted.
    auto* anim = new QVariantAnimation(owner);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(ms);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(anim, &QVariantAnimation::valueChanged, owner,
                     [step](const QVariant& v) { step(v.toReal()); });
    QObject::connect(anim, &QVariantAnimation::finished, owner, [done] {
        if (done) done();
    });
    // Applies the start state before starting, so nothing is drawn in an earlier state first.
    step(0.0);
    // The animation frees itself when it finishes or is stopped, including when closeEntry stops
    // it.
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// setGraphicsEffect gives the widget ownership of the effect and deletes any effect it had before.
TransitionEffect* attachEffect(QWidget* widget) {
    auto* effect = new TransitionEffect(widget);
    widget->setGraphicsEffect(effect);
    return effect;
}

// Fades a widget in (or out, then deletes it).
void fade(QWidget* widget, bool in, int ms, std::function<void()> done = {}) {
    // A widget that is fading out stops catching clicks at once.
    if (!in) widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Holds the widget through a QPointer because it may be deleted first (for example, by
    // clear()); done still runs in that case.
    auto finish = [widget = QPointer<QWidget>(widget), in, done] {
        if (widget) {
            if (in) {
                // Once fully shown, removing the effect deletes it and the widget goes back to
                // plain drawing.
                widget->setGraphicsEffect(nullptr);
            } else {
                widget->hide();
                widget->deleteLater();
            }
        }
        if (done) done();
    };
    // With no time, the fade finishes synchronously.
    if (ms <= 0) return finish();
    QPointer<TransitionEffect> effect = attachEffect(widget);
    runTransition(
        widget, ms,
        [effect, in](qreal t) {
            if (effect) effect->setState(in ? t : 1.0 - t, 1.0);
        },
        finish);
}

// A full-window entry of the layer: the dimming mask that swallows pointer input, with one content
// widget centred on it at the content's preferred size.
class MaskEntry : public QWidget {
  public:
    // Covers the whole host; later host resizes reach it through the layer's event filter.
    MaskEntry(QWidget* host, QWidget* content, bool clickMaskDismiss) : QWidget(host) {
        setClickMaskDismiss(clickMaskDismiss);
        setGeometry(host->rect());
        setContent(content);
    }

    QWidget* content() const { return content_; }

    // Replacing the content deletes the old widget later, reparents the new one and centres it.
    void setContent(QWidget* content) {
        if (content_) {
            content_->hide();
            content_->deleteLater();
        }
        content_ = content;
        content_->setParent(this);
        relayout();
        content_->show();
    }

    void setClickMaskDismiss(bool value) { clickMaskDismiss_ = value; }
    void setOnMaskDismiss(std::function<void()> callback) { onMaskDismiss_ = std::move(callback); }

    void setMaskOpacity(qreal opacity) {
        maskOpacity_ = opacity;
        update();
    }

    void relayout() {
        if (!content_) return;
        // Uses the preferred size, cut to the entry but never below the content's minimum. A
        // 600×400 hint in a 500×700 entry gives 500×400, placed at (0, 150).
        const QSize size = content_->sizeHint().boundedTo(this->size()).expandedTo(content_->minimumSize());
        content_->setGeometry(
            QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }

  protected:
    bool event(QEvent* event) override {
        // A parent without a layout receives LayoutRequest when a child's geometry hint changes,
        // so the content is re-centred when its size changes.
        if (event->type() == QEvent::LayoutRequest) relayout();
        return QWidget::event(event);
    }

    void resizeEvent(QResizeEvent*) override { relayout(); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor mask = lumo_palette::mask;
        // The mask's alpha follows the transition: a palette alpha of 0.5 at opacity 0.4 paints at
        // 0.2.
        mask.setAlphaF(mask.alphaF() * maskOpacity_);
        painter.fillRect(rect(), mask);
    }

    void mousePressEvent(QMouseEvent* event) override {
        // Remembers whether the press began outside the content. Every press is accepted, so none
        // reaches the widgets under the mask.
        pressedOnMask_ = onMask(event->position().toPoint());
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        // Only a press and a release that both land on the mask dismiss, so a drag from the
        // content to outside it does not close the dialog.
        const bool release = pressedOnMask_ && onMask(event->position().toPoint());
        pressedOnMask_ = false;
        if (release && clickMaskDismiss_ && onMaskDismiss_) onMaskDismiss_();
    }

    // These handlers and the next two swallow the rest of the pointer input, so the page under the
    // mask stays inert.
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }

  private:
    // With no content, the whole entry counts as mask.
    bool onMask(const QPoint& pos) const { return !content_ || !content_->geometry().contains(pos); }

    QPointer<QWidget> content_;
    bool clickMaskDismiss_ = false;
    bool pressedOnMask_ = false;
    qreal maskOpacity_ = 1;
    std::function<void()> onMaskDismiss_;
};

// Opens a mask entry: the mask fades in while the content grows from the centre (dialogs) or fades
// in (the loading overlay).
void openEntry(MaskEntry* entry, bool scaleContent, int ms) {
    // Shown first so the transition starts from t = 0; with no time, the entry simply appears at
    // full opacity.
    entry->show();
    if (ms <= 0) return;
    QPointer<QWidget> content = entry->content();
    QPointer<TransitionEffect> effect = attachEffect(content);
    QPointer<MaskEntry> guard(entry);
    runTransition(
        entry, ms,
        [guard, effect, scaleContent](qreal t) {
            if (guard) guard->setMaskOpacity(t);
            if (effect) effect->setState(t, scaleContent ? kOpeningScale + (1 - kOpeningScale) * t : 1.0);
        },
        [content, effect] {
            // Drops the effect at the end so the content draws directly. This is skipped if the
            // content has gone meanwhile, for example after setContent replaced it.
            if (content && effect) content->setGraphicsEffect(nullptr);
        });
}

// Closes a mask entry: it lets input through at once, fades out and deletes itself.
void closeEntry(MaskEntry* entry, int ms) {
    // Input passes through at once, and the mask callback is cleared so a closing entry cannot be
    // dismissed again.
    entry->setAttribute(Qt::WA_TransparentForMouseEvents);
    entry->setOnMaskDismiss({});
    if (ms <= 0) {
        entry->hide();
        entry->deleteLater();
        return;
    }
    // An opening still running must not fight the closing.
    for (auto* running : entry->findChildren<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Stopping an opening animation also deletes it, because it was started with
        // DeleteWhenStopped.
        running->stop();
    }
    QPointer<MaskEntry> guard(entry);
    // The fresh effect replaces any effect left over from the opening.
    QPointer<TransitionEffect> effect = entry->content() ? attachEffect(entry->content()) : nullptr;
    runTransition(
        entry, ms,
        [guard, effect](qreal t) {
            if (guard) guard->setMaskOpacity(1 - t);
            if (effect) effect->setState(1 - t, 1.0);
        },
        [guard] {
            if (!guard) return;
            guard->hide();
            guard->deleteLater();
        });
}

// One open dialog: its tag, its entry (null once deleted) and the waiter its opener awaits.
struct DialogRecord {
    QString tag;
    QPointer<MaskEntry> entry;
    std::shared_ptr<DialogWaiter> waiter;
};

// One queued toast. An unset success shows no icon; ms is how long the toast stays on screen.
struct ToastRequest {
    QString text;
    std::optional<bool> success;
    int ms = 0;
};

class OverlayLayer : public QObject {
  public:
    static OverlayLayer& instance() {
        // Created on first use and never deleted, so it outlives every host.
        static OverlayLayer* layer = new OverlayLayer;  // lives as long as the process
        return *layer;
    }

    QWidget* host() const { return host_; }

    void setHost(QWidget* host) {
        // Setting the same host changes nothing. Otherwise everything on the old host is closed
        // before the switch, and open waiters complete without a result.
        if (host == host_) return;
        clear();
        if (host_) {
            host_->removeEventFilter(this);
            // Drops the destroyed connection to the old host, so its later destruction cannot
            // clear the new host's overlays.
            disconnect(host_, nullptr, this, nullptr);
        }
        host_ = host;
        if (host_) {
            host_->installEventFilter(this);
            // When the host is destroyed, host_ is reset and everything that was shown on it is
            // closed.
            connect(host_, &QObject::destroyed, this, [this] {
                host_ = nullptr;
                clear();
            });
        }
    }

    std::shared_ptr<DialogWaiter> open(const LumoDialog::Builder& builder, const QString& tag,
                                       bool clickMaskDismiss) {
        // The waiter is returned even on failure, already completed, so show() ends at once
        // without a result.
        auto waiter = std::make_shared<DialogWaiter>();
        if (!host_) {
            TlrLogs::warn(QStringLiteral("没有可显示对话框的窗口：") + tag, QStringLiteral("LumoDialog"));
            waiter->complete(std::nullopt);
            return waiter;
        }
        // A null builder, or a builder that returns null, yields an empty widget so the mask still
        // opens.
        QWidget* content = builder ? builder() : nullptr;
        if (!content) content = new QWidget;
        if (!host_) {  // the builder may have replaced or closed the host
            delete content;
            waiter->complete(std::nullopt);
            return waiter;
        }

        // When the tag is already open, the new content goes into the existing entry with no new
        // opening transition. The earlier opener is completed after the swap with no result, so
        // its code resumes on a later turn.
        if (DialogRecord* open = find(tag); open && open->entry) {
            auto earlier = std::exchange(open->waiter, waiter);
            open->entry->setContent(content);
            open->entry->setClickMaskDismiss(clickMaskDismiss);
            earlier->complete(std::nullopt);
            return waiter;
        }

        auto* entry = new MaskEntry(host_, content, clickMaskDismiss);
        // A mask click, when allowed, closes this dialog without a result.
        entry->setOnMaskDismiss([this, entry] { closeDialog(entry, std::nullopt); });
        // The newest dialog goes last, and restack raises dialogs in this order.
        dialogs_.push_back({tag, entry, waiter});
        restack();
        openEntry(entry, true, timings<LumoDialogTimings>().dialogOpenMs);
        return waiter;
    }

    void dismiss(const QString& tag, const QVariant& result) {
        // An invalid QVariant becomes no result.
        const std::optional<QVariant> value =
            result.isValid() ? std::optional<QVariant>(result) : std::nullopt;
        if (!tag.isEmpty()) {
            // A tagged dismiss closes the loading overlay only when no dialog or notice is shown.
            // Otherwise it closes only the dialog with that tag, and an unknown tag does nothing.
            if (loading_ && dialogs_.empty() && !notice_) return closeLoading();
            if (DialogRecord* open = find(tag)) closeDialog(open->entry, value);
            return;
        }
        // An untagged dismiss closes one thing per call: loading, then the notice, then the newest
        // dialog. With loading and two dialogs open, three calls close loading, then the second
        // dialog, then the first.
        if (loading_) return closeLoading();
        if (notice_) return closeNotice();
        if (!dialogs_.empty()) closeDialog(dialogs_.back().entry, value);
    }

    bool isAnyOpen() const { return !dialogs_.empty() || loading_; }

    void showLoading(const QString& text) {
        // Reuses the open overlay, whose content is the LumoLoadingWidget created below.
        if (loading_) {
            static_cast<LumoLoadingWidget*>(loading_->content())->setText(text);
            return;
        }
        if (!host_) return;
        // The loading overlay cannot be dismissed by a mask click.
        loading_ = new MaskEntry(host_, new LumoLoadingWidget(text), false);
        restack();
        openEntry(loading_, false, timings<LumoDialogTimings>().fadeMs);
    }

    void closeLoading() {
        // loading_ is cleared before the fade, so a showLoading during the fade opens a fresh
        // overlay.
        if (MaskEntry* entry = loading_.data()) {
            loading_ = nullptr;
            closeEntry(entry, timings<LumoDialogTimings>().fadeMs);
        }
    }

    void showToast(ToastRequest request) {
        toasts_.push_back(std::move(request));
        // A toast shows at once only when no toast is on screen or fading out; otherwise it waits
        // in the queue.
        if (!toast_ && !toastLeaving_) showNextToast();
    }

    void showNotify(const QString& text, NoticeType type) {
        if (!host_) return;
        // An existing notice just takes the new text. The timer restarts in both branches, so the
        // notice stays noticeMs after the latest call.
        if (notice_) {
            notice_->setContent(text, type);
        } else {
            notice_ = new LumoNotifyWidget(text, type, host_);
            // The timer is parented to the notice, so it dies with it; later calls find it again
            // by its object name.
            auto* timer = new QTimer(notice_);
            timer->setObjectName(QStringLiteral("lumoNoticeCloseTimer"));
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, this, [this] { closeNotice(); });
            notice_->show();
            fade(notice_, true, timings<LumoDialogTimings>().fadeMs);
        }
        placeNotice();
        restack();
        notice_->findChild<QTimer*>(QStringLiteral("lumoNoticeCloseTimer"))
            ->start(timings<LumoDialogTimings>().noticeMs);
    }

    void showProgress(double fraction) {
        // The ring lives in the untagged slot. If that slot holds some other widget, or nothing,
        // an untagged show runs, which puts a ring into the open untagged dialog (ending that
        // dialog's earlier wait) or opens a new one.
        if (DialogRecord* open = find(QString())) {
            if (auto* ring = qobject_cast<LumoProgressIndicator*>(open->entry->content())) {
                ring->setFraction(fraction);
                return;
            }
        }
        // clickMaskDismiss is true, so a mask click closes the ring.
        HiDefend::spawn(
            LumoDialog::show([fraction] { return new LumoProgressIndicator(fraction); }, {}, true));
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == host_) {
            if (event->type() == QEvent::Resize) {
                // Every entry follows the host's full rect, and the notice and toast are placed
                // again.
                for (const DialogRecord& record : dialogs_) record.entry->setGeometry(host_->rect());
                if (loading_) loading_->setGeometry(host_->rect());
                placeNotice();
                placeToast();
            } else if (event->type() == QEvent::ChildAdded && !restackPending_) {
                // Pages added to the window later must not cover the overlays.
                restackPending_ = true;
                // Deferred to the next turn and coalesced through restackPending_, so many
                // children added at once cause a single restack.
                QTimer::singleShot(0, this, [this] {
                    restackPending_ = false;
                    restack();
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    // Returns the first record with the tag; open() reuses an existing tag, so a tag appears at
    // most once.
    DialogRecord* find(const QString& tag) {
        for (DialogRecord& record : dialogs_) {
            if (record.tag == tag) return &record;
        }
        return nullptr;
    }

    // The record is copied and erased before completion, so a second close of the same entry finds
    // nothing and returns.
    void closeDialog(MaskEntry* entry, std::optional<QVariant> result) {
        const auto it = std::find_if(dialogs_.begin(), dialogs_.end(),
                                     [entry](const DialogRecord& r) { return r.entry == entry; });
        if (it == dialogs_.end()) return;
        const DialogRecord record = *it;
        dialogs_.erase(it);
        record.waiter->complete(std::move(result));
        if (record.entry) closeEntry(record.entry, timings<LumoDialogTimings>().fadeMs);
    }

    void closeNotice() {
        // notice_ is cleared first, so a showNotify during the fade builds a new notice.
        if (LumoNotifyWidget* notice = notice_.data()) {
            notice_ = nullptr;
            fade(notice, false, timings<LumoDialogTimings>().fadeMs);
        }
    }

    void showNextToast() {
        if (!host_ || toasts_.empty()) return;
        // Toasts are taken first in, first out.
        const ToastRequest request = std::move(toasts_.front());
        toasts_.pop_front();
        toast_ = new LumoToastWidget(request.text, request.success, host_);
        placeToast();
        toast_->show();
        restack();
        fade(toast_, true, timings<LumoDialogTimings>().fadeMs);
        // The toast is the timer's context, so the timer never fires after the toast is deleted.
        // The captured pointer lets toastTimeUp ignore a toast that is no longer current.
        QTimer::singleShot(request.ms, toast_, [this, toast = toast_] { toastTimeUp(toast); });
    }

    void toastTimeUp(LumoToastWidget* toast) {
        if (toast != toast_) return;
        toast_ = nullptr;
        // toastLeaving_ holds the queue during the fade-out, so two toasts never show at once; the
        // next toast starts when the fade ends.
        toastLeaving_ = true;
        fade(toast, false, timings<LumoDialogTimings>().fadeMs, [this] {
            toastLeaving_ = false;
            showNextToast();
        });
    }

    void placeToast() {
        if (!toast_ || !host_) return;
        const QSize size = toast_->sizeHint();
        // Toasts sit at the centre of the host at their preferred size.
        toast_->setGeometry(
            QRect(QPoint((host_->width() - size.width()) / 2, (host_->height() - size.height()) / 2), size));
    }

    void placeNotice() {
        if (!notice_ || !host_) return;
        const QSize size = notice_->sizeHint();
        // The notice sits at the top edge, centred horizontally.
        notice_->setGeometry(QRect(QPoint((host_->width() - size.width()) / 2, 0), size));
    }

    // Bottom to top: dialogs in the order they opened, the loading overlay, the notice, the toast.
    void restack() {
        for (const DialogRecord& record : dialogs_) {
            if (record.entry) record.entry->raise();
        }
        if (loading_) loading_->raise();
        if (notice_) notice_->raise();
        if (toast_) toast_->raise();
    }

    // Everything shown goes at once; waiting openers end without a result.
    void clear() {
        // The list is taken out first, so anything that runs during closing sees no dialogs.
        const auto dialogs = std::exchange(dialogs_, {});
        for (const DialogRecord& record : dialogs) {
            if (record.entry) closeEntry(record.entry, 0);
            record.waiter->complete(std::nullopt);
        }
        if (loading_) closeEntry(std::exchange(loading_, nullptr), 0);
        // Zero-time fades hide and delete at once.
        if (notice_) fade(std::exchange(notice_, nullptr), false, 0);
        if (toast_) fade(std::exchange(toast_, nullptr), false, 0);
        // Queued toasts are dropped, not carried over to a new host.
        toasts_.clear();
        toastLeaving_ = false;
    }

    QPointer<QWidget> host_;
    std::vector<DialogRecord> dialogs_;
    QPointer<MaskEntry> loading_;
    QPointer<LumoNotifyWidget> notice_;
    QPointer<LumoToastWidget> toast_;
    std::deque<ToastRequest> toasts_;
    bool toastLeaving_ = false;
    bool restackPending_ = false;
};

}  // namespace

void LumoDialog::setHost(QWidget* host) {
    OverlayLayer::instance().setHost(host);
}

QWidget* LumoDialog::host() {
    return OverlayLayer::instance().host();
}

QCoro::Task<std::optional<QVariant>> LumoDialog::show(Builder builder, QString tag, bool clickMaskDismiss) {
    // The layer may complete the waiter before the first suspension; in that case co_await does
    // not suspend.
    WaiterAwaitable awaiter{OverlayLayer::instance().open(builder, tag, clickMaskDismiss)};
    std::optional<QVariant> result = co_await awaiter;
    co_return result;
}

void LumoDialog::dismiss(const QString& tag, const QVariant& result) {
    OverlayLayer::instance().dismiss(tag, result);
}

bool LumoDialog::isAnyOpen() {
    return OverlayLayer::instance().isAnyOpen();
}

QWidget* LumoDialog::entryOf(const QWidget* widget) {
    // The search starts at the parent, so passing an entry itself yields its enclosing entry, not
    // the entry.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* entry = dynamic_cast<MaskEntry*>(w)) return entry;
    }
    return nullptr;
}

// Overlay texts may come from the service at any length; only their start can show.
void LumoDialog::showLoading(const QString& text) {
    OverlayLayer::instance().showLoading(methods::boundedText(text));
}

void LumoDialog::closeLoading() {
    OverlayLayer::instance().closeLoading();
}

void LumoDialog::showToast(const QString& text, std::optional<bool> success,
                           std::optional<std::chrono::milliseconds> displayTime) {
    // An explicit display time overrides the default; 500 ms gives 500.
    const int ms = displayTime ? int(displayTime->count()) : timings<LumoDialogTimings>().toastMs;
    OverlayLayer::instance().showToast({methods::boundedText(text), success, ms});
}

void LumoDialog::showNotify(const QString& text, NoticeType type) {
    OverlayLayer::instance().showNotify(methods::boundedText(text), type);
}

void LumoDialog::showProgress(double fraction) {
    OverlayLayer::instance().showProgress(fraction);
}
