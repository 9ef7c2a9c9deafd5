#pragma once

#include "commons/json/json_kind.h"
#include "commons/widgets/lumo_dialog_box.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QScrollArea>
#include <QString>

class DeviceAppControlNotifier;
class LumoTextButton;
class NormalLumoTextField;
class QLabel;
class QTableWidget;
class StateContainer;

struct AppOperateTimings {
    // Before each query of the package task's result.
    int queryDelayMs = 5000;
};

// Starts, stops or restarts the ticked apps, and a package typed by hand, on the operable phones of the
// control selection. The app list comes from the package task the device page started; the lists and
// ticks live in DeviceAppControlNotifier.
class DeviceAppOperateDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    // Only to close itself; the opener does not address it.
    static inline const QString tag = QStringLiteral("deviceAppOperateDialog");

    // `operation`: "start", "stop" or "restart"; `taskIds`: the data of the package-task answer.
    DeviceAppOperateDialog(StateContainer& container, QString operation, Json taskIds,
                           QWidget* parent = nullptr);
    // Not awaited; a click outside closes it.
    static void open(StateContainer& container, QString operation, Json taskIds);

    QString title() const { return title_; }
    NormalLumoTextField* searchField() const { return search_; }
    QTableWidget* table() const { return table_; }
    QWidget* progress() const { return progress_; }
    QLabel* countLabel() const { return count_; }
    QWidget* chipArea() const { return chipScroll_; }
    // The chips' texts in their order, then their remove buttons in the same order.
    QStringList chipTexts() const;
    QList<QAbstractButton*> chipRemovers() const { return removers_; }
    QWidget* addCustomButton() const { return addCustom_; }
    LumoTextButton* cancelButton() const { return cancel_; }
    LumoTextButton* confirmButton() const { return confirm_; }
    bool isLoading() const { return loading_; }

  private:
    QCoro::Task<> _query(int attempt);
    QCoro::Task<> _confirm();
    void _rebuild();
    void _rebuildChips();

    StateContainer& container_;
    DeviceAppControlNotifier& holder_;
    QString operation_;
    QString title_;
    QString buttonText_;
    Json taskIds_;
    QString searchText_;
    bool loading_ = true;
    NormalLumoTextField* search_ = nullptr;
    QTableWidget* table_ = nullptr;
    QWidget* progress_ = nullptr;
    QLabel* count_ = nullptr;
    QScrollArea* chipScroll_ = nullptr;
    QWidget* chips_ = nullptr;
    QList<QAbstractButton*> removers_;
    QWidget* addCustom_ = nullptr;
    LumoTextButton* cancel_ = nullptr;
    LumoTextButton* confirm_ = nullptr;
};

// Takes a package name typed by hand; it starts empty at every opening.
class DeviceAppControlAddCustomDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceAppControlAddCustomDialog");
    explicit DeviceAppControlAddCustomDialog(StateContainer& container, QWidget* parent = nullptr);
    static void open(StateContainer& container);

    NormalLumoTextField* field() const { return field_; }
    LumoTextButton* confirmButton() const { return confirm_; }

  private:
    NormalLumoTextField* field_ = nullptr;
    LumoTextButton* confirm_ = nullptr;
};
