#pragma once

#include "commons/widgets/lumo_dialog_box.h"
#include "database/device.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

class DeviceUpgradeNotifier;
class LumoCheckbox;
class LumoTextButton;
class QLabel;
class QScrollArea;
class QTableView;

namespace upgrade_phone_lists {
class ChoiceModel;
}
class StateContainer;

// The first upgrade step: the cached phones grouped by the catalogue's provider entries and SPUs, ticked
// into the upgrade holder; "下一步" asks which packages they can move to and hands over to the second step.
class DeviceUpgradeSelectDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceUpgradeSelectDialog");

    explicit DeviceUpgradeSelectDialog(StateContainer& container, QWidget* parent = nullptr);
    // Completes when the dialog has closed.
    static QCoro::Task<> show(StateContainer& container);

    // What is drawn now; a redraw replaces the rows and their boxes.
    QWidget* entryRow(int index) const { return entryRows_.value(index); }
    LumoCheckbox* entryBox(int index) const { return entryBoxes_.value(index); }
    QLabel* entryCount(int index) const { return entryCounts_.value(index); }
    QWidget* spuRow(int index) const { return spuRows_.value(index); }
    LumoCheckbox* spuBox(int index) const { return spuBoxes_.value(index); }
    // The phones of the open SPU; a click on a row ticks or unticks it.
    QTableView* phoneList() const { return phoneList_; }
    upgrade_phone_lists::ChoiceModel* phoneModel() const { return phoneModel_; }
    QLabel* instructionsLink() const { return instructions_; }
    LumoTextButton* cancelButton() const { return cancel_; }
    LumoTextButton* nextButton() const { return next_; }
    // The cached phones have been read once.
    bool isLoaded() const { return loaded_; }

    void _cancel();
    QCoro::Task<> _next();

  Q_SIGNALS:
    void redrawn();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QList<Device> phonesOfEntry(int index) const;
    QList<Device> phonesOfSpu(const QString& spuId) const;
    QCoro::Task<> _readPhones();
    void _redraw();
    QWidget* entryBlock(int index);

    StateContainer& container_;
    DeviceUpgradeNotifier& holder_;
    QHash<QString, QList<Device>> phones_;
    bool loaded_ = false;
    int reads_ = 0;
    QScrollArea* entries_ = nullptr;
    QTableView* phoneList_ = nullptr;
    upgrade_phone_lists::ChoiceModel* phoneModel_ = nullptr;
    QList<QWidget*> entryRows_, spuRows_;
    QList<LumoCheckbox*> entryBoxes_, spuBoxes_;
    QList<QLabel*> entryCounts_;
    QLabel* instructions_ = nullptr;
    LumoTextButton* cancel_ = nullptr;
    LumoTextButton* next_ = nullptr;
};
