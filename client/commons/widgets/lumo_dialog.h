#pragma once

#include "commons/widgets/lumo_overlay_widgets.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

struct LumoDialogTimings {
    int toastMs = 2000;      // default time a toast stays
    int noticeMs = 2500;     // a notice closes this long after the latest showNotify
    int dialogOpenMs = 200;  // scale-from-centre opening of dialogs
    int fadeMs = 200;        // fades of the loading overlay, toasts, notices and closing dialogs
};

// The one facade for overlays: dialogs by tag over a dimming mask, the loading overlay, toasts,
// notices and the progress ring. Everything lies in an overlay layer of child widgets raised over the
// host window (installed by the main window through setHost) and runs on the UI thread.
class LumoDialog {
  public:
    // Builds the content of a dialog; the layer takes ownership of the returned widget.
    using Builder = std::function<QWidget*()>;

    // The window the overlays cover. A new host closes everything shown on the previous one, completing
    // open dialogs without a result.
    static void setHost(QWidget* host);
    static QWidget* host();

    // Opens the built content centred over a mask that takes all pointer input. One dialog per tag: a
    // show under an open tag puts the new content into that dialog, and the earlier caller's wait ends
    // without a result. An empty tag is the untagged slot. Completes with the result handed to dismiss,
    // or without one when the dialog closes otherwise (mask click when allowed, a new host).
    static QCoro::Task<std::optional<QVariant>> show(Builder builder, QString tag = {},
                                                     bool clickMaskDismiss = false);

    // With a tag: closes the loading overlay when it is the only thing open besides toasts, else the
    // dialog of that tag (an invalid result means none). Without a tag: the loading overlay, else the
    // notice, else the newest dialog.
    static void dismiss(const QString& tag = {}, const QVariant& result = {});

    // A dialog or the loading overlay is open (toasts and notices do not count).
    static bool isAnyOpen();

    // The full-window entry of the open dialog that holds `widget`; null when it lies in no dialog.
    // What a dialog shows over its own content (a drop-down list) goes in there, so that it stays
    // above that dialog and under whatever opens later.
    static QWidget* entryOf(const QWidget* widget);

    // One loading overlay at a time; a second call puts the new text into it.
    static void showLoading(const QString& text);
    static void closeLoading();

    // Toasts queue and show one after another, each for its own time (2 s by default). With success
    // set, the success or failure icon is shown.
    static void showToast(const QString& text, std::optional<bool> success = std::nullopt,
                          std::optional<std::chrono::milliseconds> displayTime = std::nullopt);

    // One notice at a time at the top centre; a newer one replaces it and restarts its 2.5 s.
    static void showNotify(const QString& text, NoticeType type);

    // A progress ring in the untagged slot: the first call opens it, later calls update it; a click on
    // the mask closes it.
    static void showProgress(double fraction);
};
