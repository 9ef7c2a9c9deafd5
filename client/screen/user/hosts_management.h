#pragma once

#include "commons/json/json_kind.h"
#include "commons/widgets/lumo_dialog_box.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;
class StateContainer;

namespace hosts_management {

// "iOS客户端" ... "PC客户端"; anything else "未知客户端".
QString clientTypeLabel(const Json& clientType);
// "未知设备" without a name; a Base64 name decoded.
QString displayName(const Json& device);
// The relative time of a device entry (mode 1) or of a history row (mode 2).
QString timeText(int mode, const QString& time, const QDateTime& now = QDateTime::currentDateTime());
// This PC's entry first (the first whose deviceNo is `deviceId`), the others in the service's order.
QList<Json> thisPcFirst(QList<Json> devices, const QString& deviceId);

}  // namespace hosts_management

// One entry of the device list.
class HostRow : public QWidget {
    Q_OBJECT
  public:
    HostRow(const Json& device, bool thisPc, bool selected, QWidget* parent = nullptr);

    QString name() const;
    // "当前设备", shown only on this PC's entry.
    QLabel* badge() const { return badge_; }
    // "移除", on every other entry.
    QLabel* removeLink() const { return remove_; }
    bool isSelected() const { return selected_; }

  Q_SIGNALS:
    void tapped();
    void removeTapped();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* name_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* remove_ = nullptr;
    bool selected_;
};

// The devices the account is signed in on, with the details and recent logins of the selected one; a
// device other than this PC can be removed, which signs the account out there.
class HostsManagement : public QWidget {
    Q_OBJECT
  public:
    explicit HostsManagement(StateContainer& container, QWidget* parent = nullptr);

    QCoro::Task<> _getUserClientList();
    QCoro::Task<> _getSelectedLoginInfo(QString id);
    QCoro::Task<> _removeTrustedDevice(QString id);

    const QList<Json>& devices() const { return devices_; }
    const QList<Json>& history() const { return history_; }
    int selectedIndex() const { return selected_; }
    QList<HostRow*> rows() const;
    // The history rows as shown: time text and place.
    QList<QPair<QString, QString>> shownHistory() const;
    // The name line of "设备信息" (name, and "当前设备" when the selected entry is this PC).
    QString shownDetailName() const;

    void select(int index);
    void askRemoval(int index);

  Q_SIGNALS:
    // Each history answer, whether it was taken or dropped as stale.
    void historyAnswered();

  private:
    void rebuild();
    bool isThisPc(const Json& device) const;

    StateContainer& container_;
    QList<Json> devices_;
    QList<Json> history_;
    int selected_ = 0;
    QVBoxLayout* list_ = nullptr;
    QWidget* detail_ = nullptr;
    QVBoxLayout* detailColumn_ = nullptr;
    QVBoxLayout* historyColumn_ = nullptr;
    QLabel* detailName_ = nullptr;
    QLabel* detailBadge_ = nullptr;
};

// Asks before a device is removed; "移除" closes it and then runs the callback.
class RemoveTrustHostConfirmationDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("RemoveTrustHostConfirmationDialog");

    explicit RemoveTrustHostConfirmationDialog(std::function<void()> callback, QWidget* parent = nullptr);

    void _confirm();

  private:
    std::function<void()> callback_;
};
