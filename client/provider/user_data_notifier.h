#pragma once

#include "commons/network/model/user_info_data.h"
#include "commons/state/notifier.h"
#include "commons/state/plug_point.h"

#include <QCoro/QCoroTask>

#include <array>
#include <functional>
#include <optional>
#include <vector>

struct UserDataState {
    std::optional<QString> token;
    std::optional<UserInfoData> data;
    int deviceListWidthStatus = 0;
    qint64 messageUnreadNum = 0;

    bool isLoggedIn() const { return token && !token->isEmpty() && data && data->mobile.has_value(); }
    double deviceListWidth() const;
    bool operator==(const UserDataState&) const = default;
};

// The user id that the native host gets with a connection's credentials: the service's connection user
// id, else the signed-in account's mobile, else the empty text. The session token is never an id.
QString nativeUserId(const UserDataState& session, const std::optional<QString>& connectUserId);

// The per-user state of other areas that a user switch or a sign-out clears, in the order it is cleared.
enum class UserCleanUp {
    renewalSelection,   // the shop's renewal selection
    deviceData,         // the device data and the preview state
    cloudSelection,     // the cloud-disk file selection
    controlSelection,   // the selected cloud ids of the control selection
    exchangeSelection,  // the exchange-code page's selection (a user switch only)
};

// Who is signed in. Areas that keep per-user state add their clean-up under its place in the order;
// a step leaves with its handle.
class UserDataNotifier : public Notifier<UserDataState> {
  public:
    explicit UserDataNotifier(StateContainer& container);

    void login(std::optional<QString> token = std::nullopt, std::optional<UserInfoData> data = std::nullopt);
    QCoro::Task<> switchUser();
    // The user's own sign-out: the sign-out request goes out with the current token before anything
    // is cleared; the account's stored token is dropped and the session emptied.
    QCoro::Task<> logoutAndClean();
    void updateUserData(const Json& map);
    void expandDeviceList(bool widen);
    void setMessageUnreadNum(qint64 count);
    // Asks the service for the unread count and stores it when it arrives; returns at once.
    void getMessageUnreadNum();
    QCoro::Task<> refreshMessageUnreadNum();

    using CleanUpStep = std::function<QCoro::Task<>()>;
    [[nodiscard]] Registration addCleanUp(UserCleanUp place, CleanUpStep step) {
        return cleanUps_.at(std::size_t(place)).add(std::move(step));
    }
    // The pop-up poller of the shop, once it exists: started afresh on login, stopped on switch.
    PlugPoint<void(bool start)>& popupPoller() { return popupPoller_; }

  private:
    QCoro::Task<bool> runCleanUp(UserCleanUp place);

    std::array<PlugList<QCoro::Task<>()>, 5> cleanUps_;
    PlugPoint<void(bool start)> popupPoller_{QStringLiteral("The pop-up poller")};
    Registration accountReader_;
};
