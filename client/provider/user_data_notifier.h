#pragma once

#include "commons/network/model/user_info_data.h"
#include "commons/state/notifier.h"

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

// Who is signed in. Areas that keep per-user state register a clean-up step, run in registration
// order by switchUser before the session is emptied.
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
    static void addSwitchUserStep(CleanUpStep step);
    // The pop-up poller of the shop, once it exists: started afresh on login, stopped on switch.
    static std::function<void(bool start)>& popupPoller();

  private:
    static std::vector<CleanUpStep>& switchUserSteps();
};
