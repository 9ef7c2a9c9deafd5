#pragma once

#include "commons/network/model/device_upgrade_info.h"
#include "commons/widgets/lumo_dialog_box.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

class DeviceUpgradeNotifier;
class LumoCheckbox;
class LumoTextButton;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTableView;

namespace upgrade_phone_lists {
class ListedModel;
}
class StateContainer;
class UpgradePhoneQuery;

// The second upgrade step: the package groups the service offered for the chosen phones, the phones it
// lists for the chosen package, the agreement, and the upgrade request for those phones.
class DeviceUpgradeConfirmationDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceUpgradeConfirmationDialog");

    DeviceUpgradeConfirmationDialog(StateContainer& container, QList<UpgradeGroup> groups, QStringList ids,
                                    QWidget* parent = nullptr);
    // Not awaited.
    static void open(StateContainer& container, QList<UpgradeGroup> groups, QStringList ids);

    // What is drawn now; a redraw replaces the rows.
    QWidget* groupRow(int index) const { return groupRows_.value(index); }
    // The package rows of the open group.
    QList<QWidget*> packageRows() const { return packageRows_; }
    upgrade_phone_lists::ListedModel* listedModel() const { return listedModel_; }
    UpgradePhoneQuery& phoneQuery() const { return *query_; }
    QStackedWidget* phoneArea() const { return phoneArea_; }
    LumoCheckbox* agreementBox() const { return agreement_; }
    QLabel* agreementLink() const { return link_; }
    LumoTextButton* cancelButton() const { return cancel_; }
    LumoTextButton* confirmButton() const { return confirm_; }

    void _cancel();
    QCoro::Task<> _confirm();

  Q_SIGNALS:
    void redrawn();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _redraw();
    void _redrawPhones();
    QWidget* groupBlock(int index);

    DeviceUpgradeNotifier& holder_;
    QList<UpgradeGroup> groups_;
    QStringList ids_;
    bool agreed_ = false;
    bool closing_ = false;
    UpgradePhoneQuery* query_ = nullptr;
    QScrollArea* groupList_ = nullptr;
    QStackedWidget* phoneArea_ = nullptr;
    QWidget* spinner_ = nullptr;
    QLabel* failure_ = nullptr;
    QWidget* listed_ = nullptr;
    QTableView* phoneList_ = nullptr;
    upgrade_phone_lists::ListedModel* listedModel_ = nullptr;
    QList<QWidget*> groupRows_, packageRows_;
    LumoCheckbox* agreement_ = nullptr;
    QLabel* link_ = nullptr;
    LumoTextButton* cancel_ = nullptr;
    LumoTextButton* confirm_ = nullptr;
};
