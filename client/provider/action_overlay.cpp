/*
 * The default overlay: each call forwards to the LumoDialog function of the same name, so holders
 * and callers without a container show the same dialogs.
 */
#include "provider/action_overlay.h"

#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_overlay_widgets.h"

void ActionOverlay::showLoading(const QString& text) {
    LumoDialog::showLoading(text);
}

void ActionOverlay::closeLoading() {
    LumoDialog::closeLoading();
}

void ActionOverlay::showToast(const QString& text, std::optional<bool> success,
                              std::optional<std::chrono::milliseconds> duration) {
    LumoDialog::showToast(text, success, duration);
}

void ActionOverlay::showNotify(const QString& text, NoticeType type) {
    LumoDialog::showNotify(text, type);
}

ActionOverlay& ActionOverlay::shared() {
    // A function-local static, built on the first call and shared by every caller that has no
    // container.
    static ActionOverlay overlay;
    return overlay;
}

// Whatever ActionOverlay the container hands out, which may be a test's replacement rather than
// this class.
ActionOverlay& actionOverlay(StateContainer& container) {
    return container.get<ActionOverlay>();
}
