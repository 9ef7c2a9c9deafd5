#pragma once

#include "database/device.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <array>

class QLabel;
class QVBoxLayout;
class StateContainer;

// The red banner under both trees while phones of the active line are about to expire: their
// number, and on hover how many expire within each number of days; "立即续费" opens the shop's
// renewal page with them chosen when they are of one category.
class DevicesTreeExpire : public QWidget {
    Q_OBJECT
  public:
    DevicesTreeExpire(StateContainer& container, QList<Device> devices, QWidget* parent = nullptr);
    // Keeps `banner` at the end of `content`'s layout while phones expire soon, and removes it when none do.
    static void follow(QPointer<DevicesTreeExpire>& banner, StateContainer& container,
                       const QList<Device>& expiring, QWidget* content);

    void setDevices(QList<Device> devices);
    const QList<Device>& devices() const { return devices_; }
    bool isExpanded() const { return expanded_; }

    // Phones by whole days left, 0 to 6 (0 or fewer under 0, more than 6 not counted).
    static std::array<int, 7> dayCounters(const QList<Device>& devices);

    QCoro::Task<> renew();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class ExpiringBannerTest;

    // The breakdown lines shown now, as they read.
    QStringList breakdownTexts() const;
    QString bannerText() const;
    void rebuild();

    StateContainer& container_;
    QList<Device> devices_;
    bool expanded_ = false;
    QVBoxLayout* lines_ = nullptr;
    QWidget* banner_ = nullptr;
    QLabel* count_ = nullptr;
};
