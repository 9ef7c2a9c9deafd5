#pragma once

#include "commons/state/state_container.h"
#include "provider/action_overlay.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace test_support {

// Takes the place of a container's overlay and remembers what its holders asked it to show, with no
// window anywhere.
class RecordingOverlay : public ActionOverlay {
  public:
    using ActionOverlay::ActionOverlay;

    // Put in place before any holder of `container` asks for its overlay.
    static RecordingOverlay& into(StateContainer& container) {
        container.addOverride<ActionOverlay>(
            [](StateContainer& owner) { return new RecordingOverlay(owner); });
        return static_cast<RecordingOverlay&>(actionOverlay(container));
    }

    void showLoading(const QString& text) override {
        loadings << text;
        loadingOpen = true;
    }
    void closeLoading() override { loadingOpen = false; }
    void showToast(const QString& text, std::optional<bool> success,
                   std::optional<std::chrono::milliseconds> = std::nullopt) override {
        toasts << text;
        toastSuccess << success;
    }
    void showNotify(const QString& text, NoticeType) override { notices << text; }

    QStringList loadings;  // every loading text, in the order shown
    bool loadingOpen = false;
    QStringList toasts;
    QList<std::optional<bool>> toastSuccess;
    QStringList notices;
};

}  // namespace test_support
