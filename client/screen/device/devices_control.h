#pragma once

#include "commons/box/device_sort_option.h"
#include "commons/state/plug_point.h"
#include "database/device.h"
#include "provider/supplier_line.h"
#include "screen/device/grid/preview_grid_geometry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class AnnouncementStrip;
class BannerCarousel;
class DeviceToolbar;
class PreviewGridView;
class PreviewTileActions;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class StateContainer;

// Runs its action at most once per `delay` while it is asked again and again: the first call arms
// the timer, later calls ride along until it fires (coalescing, not a debounce).
class PreviewScrollScheduler : public QObject {
  public:
    PreviewScrollScheduler(int delayMs, std::function<void()> action, QObject* parent = nullptr);
    void schedule();
    void dispose();
    bool isPending() const { return timer_.isActive(); }

  private:
    void flush();
    QTimer timer_;
    std::function<void()> action_;
};

// The preview area of the device page: the toolbar row, the width arrows of the phone list, the grid
// of the previewed phones (or the hint to tick some), and the count of the phones chosen for control.
// It decides which previews play (handed over only once two computations in a row agree) and applies
// the rubber band to the control selection, telling the host's group control first.
class DevicesControl : public QWidget {
    Q_OBJECT
  public:
    static inline const QString viewportRecalcTag = QStringLiteral("devices_control_preview_viewport_recalc");
    static constexpr int scrollCoalesceMs = 40;
    static constexpr int confirmMs = 50;
    static constexpr int layoutSettleMs = 180;
    // After the last hand-over of a scroll the stopped previews' memory goes back to the system.
    static constexpr int memoryReleaseMs = 1000;
    static constexpr int expirationBadgeSide = 80;
    static constexpr int expirationBadgeMargin = 10;

    explicit DevicesControl(StateContainer& container, QWidget* parent = nullptr);
    ~DevicesControl() override;

    // The control selection as texts, for the toolbar's actions.
    QSet<QString> previewSelectedDeviceIds() const;

    // Hands the confirmed visible phones to the preview scheduling of the device manager; `force`
    // empties the visible set even while previews exist (used when the area goes away).
    PlugPoint<void(QSet<QString> visibleIds, bool force)> visiblePreviewHandOver{
        QStringLiteral("The visible-preview hand-over")};

    PreviewGridView* grid() const { return grid_; }
    DeviceToolbar* toolbar() const { return toolbar_; }
    AnnouncementStrip* announcements() const { return announcements_; }
    BannerCarousel* banners() const { return banners_; }
    PreviewTileActions* tileActions() const { return tileActions_; }
    const QList<Device>& orderedDevices() const { return orderedDevices_; }
    bool isLandscape() const { return isLandscape_; }
    // Ordered queries started since the area was made.
    quint64 orderedQueries() const { return orderedQueries_; }
    // Stops the scheduling and every preview it started; the area shows nothing live afterwards.
    void dispose();

  Q_SIGNALS:
    // One visible-preview computation reached its set; `handedOver` when it confirmed the previous one.
    void visiblePreviewsComputed(const QSet<QString>& ids, bool handedOver);
    // The ordered query delivered and the grid shows its phones.
    void orderedDevicesDelivered();
    // A band's toggles are stored as the control selection.
    void bandApplied();
    // One run of the expiry renewal ended, whatever its outcome.
    void expirationHandled();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    friend class DeviceGridPageTest;
    friend class DevicePageLayoutTest;
    friend class PreviewRecoveryTest;

    // No computation is waiting on a timer or a debounce.
    bool schedulingIdle() const;

    // What the ordered query reads: it runs again only when one of them changed.
    struct OrderedQueryInputs {
        SupplierLine line = SupplierLine::baiduyun;
        int tab = 0;
        DeviceSortOption deviceSort;
        DeviceSortOption groupSort;
        bool groupReordered = false;
        bool deviceReordered = false;
        QString keyword;
        QList<Device> previewed;
        QSet<QString> controlSelection;
        bool syncOperation = false;
        bool operator==(const OrderedQueryInputs&) const = default;
    };

    void buildLayout();
    void rebuild();
    OrderedQueryInputs orderedQueryInputs() const;
    QCoro::Task<> loadOrderedDevices(quint64 generation);
    QString computeLayoutSignature() const;

    void onScroll();
    void scheduleVisiblePreviewSync();
    void schedulePreviewViewportRecalc();
    void syncVisiblePreviewDevices();
    void onGridResized(QSize size);

    void showExpirationState();
    void placeExpirationBadge();
    // The badge's tap and the poller's payment trigger: a quick renewal of the reminded phone.
    QCoro::Task<> handleExpirationFloatingTap();

    void onBandReleased(const QRectF& rect);
    QCoro::Task<> applyBands();
    QCoro::Task<> applyBand(QRectF rect);

    StateContainer& container_;
    bool disposed_ = false;
    bool isLandscape_ = false;
    int listWidthStatus_ = 0;
    QList<Device> orderedDevices_;
    quint64 orderedGeneration_ = 0;
    quint64 orderedQueries_ = 0;
    std::optional<OrderedQueryInputs> orderedInputs_;
    QSet<QString> builtSelection_;
    bool builtSyncOperation_ = false;
    PreviewGridGeometry gridGeometry_;
    std::optional<QSize> lastGridSize_;
    std::optional<QString> layoutSignature_;

    PreviewScrollScheduler* previewScrollScheduler_ = nullptr;
    QTimer visibleSyncTimer_;
    QTimer visibleConfirmTimer_;
    QTimer memoryReleaseTimer_;
    std::optional<QSet<QString>> pendingVisibleIds_;

    QList<QRectF> pendingBands_;
    bool applyingBands_ = false;

    DeviceToolbar* toolbar_ = nullptr;
    QToolButton* widenArrow_ = nullptr;
    QToolButton* narrowArrow_ = nullptr;
    QWidget* arrowGap_ = nullptr;
    AnnouncementStrip* announcements_ = nullptr;
    BannerCarousel* banners_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QWidget* emptyHint_ = nullptr;
    PreviewGridView* grid_ = nullptr;
    PreviewTileActions* tileActions_ = nullptr;
    QLabel* selectedCount_ = nullptr;
    QPushButton* expirationBadge_ = nullptr;
    bool expirationTriggerPending_ = false;
    Registration handOverPlug_;
    Registration expirationImagePlug_;
};
