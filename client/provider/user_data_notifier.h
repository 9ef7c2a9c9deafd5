#pragma once

#include "commons/network/model/user_info_data.h"
#include "commons/state/notifier.h"
#include "commons/state/plug_point.h"

#include <QCoro/QCoroTask>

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

// Who is signed in. Areas that keep per-user state add a clean-up step, run in the order they were
// added by switchUser before the session is emptied; a step leaves with its handle.
class UserDataNotifier : public Notifier<UserDataState> {
  public:
    explicit UserDataNotifier(StateContainer& container);

    void login(std::optional<QString> token = std::nullopt, std::optional<UserInfoData> data = std::nullopt);
    QCoro::Task<> switchUser();
    void updateUserData(const Json& map);
    void expandDeviceList(bool widen);
    void setMessageUnreadNum(qint64 count);
    // Asks the service for the unread count and stores it when it arrives; returns at once.
    void getMessageUnreadNum();
    QCoro::Task<> refreshMessageUnreadNum();

    using CleanUpStep = std::function<QCoro::Task<>()>;
    [[nodiscard]] Registration addSwitchUserStep(CleanUpStep step) {
        return switchUserSteps_.add(std::move(step));
    }
    // The pop-up poller of the shop, once it exists: started afresh on login, stopped on switch.
    PlugPoint<void(bool start)>& popupPoller() { return popupPoller_; }

  private:
    PlugList<QCoro::Task<>()> switchUserSteps_;
    PlugPoint<void(bool start)> popupPoller_{QStringLiteral("The pop-up poller")};
    Registration accountReader_;
};
