#pragma once

#include "commons/money.h"
#include "commons/network/model/notice_list_response.h"
#include "commons/network/model/payment_records.h"
#include "commons/state/plug_point.h"
#include "database/device.h"
#include "provider/home_page_notifier.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <array>
#include <memory>

class QWidget;
class StateContainer;

// What the upgrade dialog offers: the newer release as the service describes it.
struct UpgradeOffer {
    QString versionName;
    QString content;
    QString url;
    QString versionCode;
    QString fileName;  // the installer's name, the part of the address after its last "/"
    qint64 status = 0;
    bool operator==(const UpgradeOffer&) const = default;
};

// What the pay-code page is paid for: after a purchase it leads to the phones, after either renewal back
// to where the user was.
enum class PayCodeKind { purchase, renewal, expiryRenewal };

// Where the home shell hands over to the areas built into it: the account dialogs, the message
// centre, the shop's sub-pages, the six pages and the start-up check. One set per state container;
// an area plugs its entry in when it is built and keeps the handle for as long as it provides it.
// Until then the shell shows an empty page and opens nothing, with a warning in the log.
class FramePlugs {
  public:
    using PageBuilder = QWidget*(QWidget* parent);

    explicit FramePlugs(StateContainer& container);
    FramePlugs(const FramePlugs&) = delete;
    FramePlugs& operator=(const FramePlugs&) = delete;

    // The login dialog on its password page, under the tag "loginDialog"; not awaited.
    PlugPoint<void()> openLoginDialog{QStringLiteral("The login dialog")};
    // The message centre, modal, on its announcements tab with these announcements; completes when it closes.
    PlugPoint<QCoro::Task<>(QList<NoticeData>)> openMessageCenter{QStringLiteral("The message centre")};
    // The shop's sub-page ("purchase", ...).
    PlugPoint<QCoro::Task<>(QString)> switchPurchaseSubPage{QStringLiteral("The shop's sub-pages")};
    // Run once when the home shell is first set up: the version check and the automatic sign-in.
    PlugPoint<QCoro::Task<>()> startupCheck{QStringLiteral("The start-up check")};
    // The upgrade dialog under the tag "upgradeDialog"; answers false when the user declines (starting
    // the upgrade ends the client instead).
    PlugPoint<QCoro::Task<bool>(UpgradeOffer)> openUpgradeDialog{QStringLiteral("The upgrade dialog")};
    // Reloads the signed-in account's phones and groups into the device cache.
    PlugPoint<QCoro::Task<>()> syncDevicesData{QStringLiteral("The device list synchronisation")};
    // Reminds the user of phones that expire soon.
    PlugPoint<QCoro::Task<>()> dealDeviceExpireConfirmation{QStringLiteral("The expiry reminder")};
    // The host's synchronous operation, switched off when the client quits from the close button.
    PlugPoint<void(bool on)> setSyncOperation{QStringLiteral("The synchronous operation")};
    // The shop's renewal selection: emptied, then these phones chosen (awaited); with a group id the
    // renewal page shows that group.
    PlugPoint<QCoro::Task<>(QList<Device>, std::optional<QString> groupId)> chooseRenewalDevices{
        QStringLiteral("The renewal selection")};

    // The pay-code page pushed in the main window: what is paid, the pay-string answer, the amount and the
    // chosen pay type code.
    PlugPoint<void(PayCodeKind kind, OrderStrResponse answer, Money amount, qint64 payTypeCode)> openPayCode{
        QStringLiteral("The pay-code page")};

    // The builder of one page; an empty one gives an empty page.
    PlugPoint<PageBuilder>& pageBuilder(HomePage page) { return *pageBuilders_.at(std::size_t(page)); }

  private:
    std::array<std::unique_ptr<PlugPoint<PageBuilder>>, kHomePageCount> pageBuilders_;
};
