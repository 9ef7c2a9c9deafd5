#pragma once

#include "provider/daemon_plan_notifier.h"

#include <QAbstractTableModel>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QMap>
#include <QTableView>
#include <QWidget>

class DaemonIconLink;
class DevicesTreeCommon;
class DeviceTreeNotifier;
class LumoPopupMenu;
class LumoTextButton;
class NumericLumoTextField;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// The apps of the plan being edited: name, package, and the row's actions.
class DaemonAppsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { nameColumn, packageColumn, actionColumn };

    using QAbstractTableModel::QAbstractTableModel;
    void setApps(const DaemonApps& apps);
    const DaemonApps& apps() const { return apps_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    DaemonApps apps_;
};

// The apps table: the action cell holds "编辑" and "删除"; a click on one of them is reported.
class DaemonAppsView : public QTableView {
    Q_OBJECT
  public:
    enum class Action { edit, remove };

    explicit DaemonAppsView(QWidget* parent = nullptr);
    // Where an action of a row sits, in viewport coordinates.
    QRect actionRect(int row, Action action) const;

  Q_SIGNALS:
    void actionClicked(int row, DaemonAppsView::Action action);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The plan editor: the kinds with their settings, the apps, and the phones picked beside them.
class DaemonPlanCreate : public QWidget {
    Q_OBJECT
  public:
    explicit DaemonPlanCreate(StateContainer& container, QWidget* parent = nullptr);

    // The kind rows in the order shown.
    QList<DaemonType> shownKinds() const { return kindOrder_; }
    QWidget* kindRow(DaemonType type) const { return kindRows_.value(type); }
    // The removal action of a kind row.
    DaemonIconLink* removeKindLink(DaemonType type) const { return kindRemoves_.value(type); }
    // The restart row's fields: times, hours, minutes, seconds; null without that kind.
    NumericLumoTextField* restartField(const char* entry) const;
    // "配置错误" of a kind whose settings have the wrong shape; null otherwise.
    QLabel* configErrorLabel(DaemonType type) const { return kindErrors_.value(type); }
    DaemonIconLink* addTypeButton() const { return addType_; }
    LumoPopupMenu* addTypeMenu() const { return addTypeMenu_; }
    DaemonIconLink* instructionsLink() const { return instructions_; }
    DaemonAppsView* appsView() const { return appsView_; }
    DaemonAppsModel* appsModel() const { return appsModel_; }
    DaemonIconLink* addAppButton() const { return addApp_; }
    DevicesTreeCommon* picker() const { return picker_; }
    LumoTextButton* saveButton() const { return save_; }

    QCoro::Task<> _save();

  private:
    void _onPlan();
    void _refreshSave();
    void _rebuildKinds();
    void _syncRestartFields();
    void _rebuildAddTypeMenu();
    QWidget* _buildKindRow(DaemonType type, const Json& settings);
    void _onRestartField(const QString& entry, const QString& text);
    void _onAppAction(int row, DaemonAppsView::Action action);

    StateContainer& container_;
    DaemonPlanNotifier& plans_;
    DeviceTreeNotifier& picks_;
    QVBoxLayout* kindsColumn_ = nullptr;
    QList<DaemonType> kindOrder_;
    // The settings the kind rows were built for, to tell a shape change from a typed value.
    QList<bool> kindShapes_;
    QMap<DaemonType, QWidget*> kindRows_;
    QMap<DaemonType, DaemonIconLink*> kindRemoves_;
    QMap<DaemonType, QLabel*> kindErrors_;
    QHash<QString, NumericLumoTextField*> restartFields_;
    DaemonIconLink* instructions_ = nullptr;
    DaemonIconLink* addType_ = nullptr;
    QWidget* addTypeHolder_ = nullptr;
    QHBoxLayout* addTypeRow_ = nullptr;
    LumoPopupMenu* addTypeMenu_ = nullptr;
    QList<DaemonType> menuTypes_;
    DaemonAppsView* appsView_ = nullptr;
    DaemonAppsModel* appsModel_ = nullptr;
    DaemonIconLink* addApp_ = nullptr;
    DevicesTreeCommon* picker_ = nullptr;
    LumoTextButton* save_ = nullptr;
};

namespace daemon_plan {

// The restart record has its four integer entries.
bool isRestartRecord(const Json& settings);
// The body of the save: the plan of the state and the picked phones.
Json saveBody(const DaemonPlanState& plan, const QStringList& phoneIds);

}  // namespace daemon_plan
