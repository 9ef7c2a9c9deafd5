#pragma once

#include "commons/native/baidu_sdk_manager.h"
#include "commons/state/plug_point.h"

class StateContainer;

// Serves the native bridge's requests in the running client: the input-method switch's call to the
// service, the loading overlay and the toasts. Serves for as long as its container lives.
class NativeBridgeRequests : public BaiduSdkManager::Requests {
  public:
    explicit NativeBridgeRequests(StateContainer& container);

    std::optional<BaiduSdkManager::SelectedDevice> findSelectedDevice(const QString& deviceId) override;
    QCoro::Task<BaiduSdkManager::EnvelopeOutcome> toggleCloudPhoneIme(QStringList cloudIds,
                                                                      qint64 inputLabel) override;
    void showLoading(const QString& text) override;
    void closeLoading() override;
    void toast(const QString& text, BaiduSdkManager::ToastKind kind) override;

  private:
    StateContainer& container_;
    Registration served_;
};
