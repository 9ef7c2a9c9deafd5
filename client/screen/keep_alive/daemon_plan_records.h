#pragma once

#include "commons/network/model/daemon_plan_record.h"
#include "screen/commons/operation_dialog.h"
#include "screen/commons/record_phones_dialog.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QListView>
#include <QPointer>
#include <QWidget>

#include <optional>

class LumoRotatingSvg;
class NormalLumoTextField;
class StateContainer;

namespace daemon_plan_records {

// What a plan row shows, from the plan record as the service lists it.
QString nameOf(const DaemonPlanRecord& plan);
// The "appName" of every target app joined by ",", an app without one as an empty text.
QString appsOf(const DaemonPlanRecord& plan);
// The number of the plan's phones; 0 without a list.
int phoneCountOf(const DaemonPlanRecord& plan);
// "应用保活" and the timed-restart line, each when the plan has that kind.
QStringList contentOf(const DaemonPlanRecord& plan);
QString idOf(const DaemonPlanRecord& plan);

// The same, read from the plan's map.
QString nameOf(const Json& plan);
QString appsOf(const Json& plan);
int phoneCountOf(const Json& plan);
QStringList contentOf(const Json& plan);
QString idOf(const Json& plan);

}  // namespace daemon_plan_records

// The plans of the account, as the service listed them last.
class DaemonPlanRecordsModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;
    void setPlans(QList<Json> plans);
    const QList<Json>& plans() const { return plans_; }
    // The plan of a row of this model; an empty map for any other index.
    static Json planAt(const QModelIndex& index);
    // The same plan read once when the plans were set; an empty record for any other index.
    static const DaemonPlanRecord& recordAt(const QModelIndex& index);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    QList<Json> plans_;
    QList<DaemonPlanRecord> records_;
};

// The plan rows under the list's heading: name, apps, phone count, content and the four actions, all
// painted by one delegate. A click on the count or an action is reported.
class DaemonPlanRecordsView : public QListView {
    Q_OBJECT
  public:
    enum class Action { logs, edit, rename, remove, phones };
    enum class Column { name, apps, phones, content, actions };

    explicit DaemonPlanRecordsView(QWidget* parent = nullptr);

    // The columns of a row (or of the heading) as wide as `row`.
    static QRect columnRect(const QRect& row, Column column);
    // Where an action or the phone count of a row lies, in viewport coordinates; empty for a count of 0.
    QRect actionRect(int row, Action action) const;

  Q_SIGNALS:
    void actionClicked(int row, DaemonPlanRecordsView::Action action);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// "查看全部计划": every keep-alive plan of the account with its actions. The list is fetched when the page
// is built and again after a rename or a delete.
class DaemonPlanRecords : public QWidget {
    Q_OBJECT
  public:
    explicit DaemonPlanRecords(StateContainer& container, QWidget* parent = nullptr);

    DaemonPlanRecordsView* view() const { return view_; }
    DaemonPlanRecordsModel* model() const { return model_; }
    LumoRotatingSvg* spinner() const { return spinner_; }
    bool isLoading() const { return loading_; }

    // Fetches the list again; an answer that is not the newest is dropped.
    void reload();

  Q_SIGNALS:
    void loaded();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QCoro::Task<> _load();
    QCoro::Task<> _rename(Json plan);
    QCoro::Task<> _remove(Json plan);
    void _onAction(int row, DaemonPlanRecordsView::Action action);
    void _placeSpinner();

    StateContainer& container_;
    DaemonPlanRecordsModel* model_ = nullptr;
    DaemonPlanRecordsView* view_ = nullptr;
    LumoRotatingSvg* spinner_ = nullptr;
    bool loading_ = false;
    int generation_ = 0;
};

// Renames a saved plan; hands back true after the service took the new name.
class DaemonPlanRename : public OperationDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("daemonPlanRename");

    DaemonPlanRename(StateContainer& container, QString planId, std::optional<QString> name,
                     QWidget* parent = nullptr);
    static QCoro::Task<bool> ask(StateContainer& container, QString planId, std::optional<QString> name);

    NormalLumoTextField* nameField() const { return field_; }

  private:
    void _refresh();

    QString planId_;
    QString name_;
    std::optional<bool> valid_;
    NormalLumoTextField* field_ = nullptr;
};

// The phones of one plan, a page at a time.
class PlanDevicesDataSource : public RecordPhonesSource {
    Q_OBJECT
  public:
    explicit PlanDevicesDataSource(QString planId, QObject* parent = nullptr);
    QString planId() const { return planId_; }

  private:
    QString planId_;
};

// "云手机列表": the phones of one plan; a click outside does not close it.
class PlanDevicesDialog : public RecordPhonesDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("planDevicesDialog");

    explicit PlanDevicesDialog(const QString& planId, QWidget* parent = nullptr);
    // Completes when it has closed.
    static QCoro::Task<> show(QString planId);
};
