#pragma once

#include <QWidget>

class DevicesTreeCommon;
class DeviceTreeNotifier;
class QPushButton;
class StateContainer;

// The phone picker of the renewal tab: the account's phones of one line, grouped, to tick the phones
// that the typed codes renew. The ticks live in the picker state (mode exchangeCode); the page reads
// them there when the user submits. Phone rows show the rule's label or the time left, and the
// phone's nickname.
class ExchangeDevicesTree : public QWidget {
    Q_OBJECT
  public:
    explicit ExchangeDevicesTree(StateContainer& container, QWidget* parent = nullptr);

    QPushButton* refreshButton() const { return refresh_; }
    DevicesTreeCommon* picker() const { return picker_; }

    // Opens the picker state afresh for exchange codes (no ticks, no keyword) and reloads the phones.
    static void restart(DeviceTreeNotifier& holder, QObject* context);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    StateContainer& container_;
    QPushButton* refresh_ = nullptr;
    DevicesTreeCommon* picker_ = nullptr;
    bool started_ = false;
};
