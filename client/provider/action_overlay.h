#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class StateContainer;
enum class NoticeType;

// How holders and user actions show the loading overlay, toasts and notices. Holders take theirs from
// their container, which by default shows them through LumoDialog; a test can put a recording one in
// its place (StateContainer::addOverride), so holder tests need no window.
class ActionOverlay : public QObject {
  public:
    ActionOverlay() = default;
    explicit ActionOverlay(StateContainer&) {}

    virtual void showLoading(const QString& text);
    virtual void closeLoading();
    virtual void showToast(const QString& text, std::optional<bool> success = std::nullopt,
                           std::optional<std::chrono::milliseconds> duration = std::nullopt);
    virtual void showNotify(const QString& text, NoticeType type);

    // The LumoDialog one, for callers without a container.
    static ActionOverlay& shared();
    // `overlay` while it lives; once its container is gone (an action outlived its holder), the shared one.
    static ActionOverlay& orShared(const QPointer<ActionOverlay>& overlay) {
        return overlay ? *overlay : shared();
    }
};

// The overlay of the holders of this container.
ActionOverlay& actionOverlay(StateContainer& container);

// A holder's overlay held for a whole action: once the container is gone (the action outlived its
// holder), LumoDialog's.
class OverlayHandle {
  public:
    explicit OverlayHandle(StateContainer& container) : overlay_(&actionOverlay(container)) {}
    ActionOverlay* operator->() const { return &ActionOverlay::orShared(overlay_); }
    ActionOverlay& operator*() const { return ActionOverlay::orShared(overlay_); }

  private:
    QPointer<ActionOverlay> overlay_;
};
