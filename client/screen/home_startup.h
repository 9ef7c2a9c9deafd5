#pragma once

#include "commons/state/plug_point.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>

class StateContainer;

struct HomeStartupTimings {
    // How long the automatic sign-in waits for the user record.
    std::chrono::milliseconds userInfoLimit{15000};
};

// What the home shell does once per run: checks the client's version against the service's release,
// then signs the remembered account in. Plugs itself in as the shell's start-up check.
class HomeStartup : public QObject {
    Q_OBJECT
  public:
    using Timings = HomeStartupTimings;

    explicit HomeStartup(StateContainer& container, Timings timings = {}, QObject* parent = nullptr);

    QCoro::Task<> checkVersion();
    // The automatic sign-in; does nothing while one is running.
    QCoro::Task<> getUserInfo();
    bool signInBusy() const { return signInBusy_; }

  Q_SIGNALS:
    // The automatic sign-in ended, whichever way.
    void signInFinished();

  private:
    void scheduleSignIn();
    QCoro::Task<> signIn();

    StateContainer& container_;
    Timings timings_;
    bool signInBusy_ = false;
    Registration startupCheck_;
};
