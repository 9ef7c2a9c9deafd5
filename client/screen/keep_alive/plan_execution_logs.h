#pragma once

#include "commons/network/model/daemon_plan_record.h"
#include "commons/widgets/lumo_dialog_box.h"

#include <QAbstractListModel>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QListView>
#include <QPointer>
#include <QString>

#include <functional>

class DaemonPlanExecutionLogsDataSource;
class LumoRotatingSvg;
class NormalLumoTextField;
class RecordTableView;
class StateContainer;

// The phones of one run, as the detail list answered them.
class DaemonPlanExecutionDetailsModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;
    void setEntries(QList<DaemonRunDetail> entries);
    const QList<DaemonRunDetail>& entries() const { return entries_; }
    // The label and value lines of an entry's card, with the colour of each value.
    struct Line {
        QString label;
        QString value;
        QColor colour;
    };
    static QList<Line> linesOf(const DaemonRunDetail& entry);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    QList<DaemonRunDetail> entries_;
};

// "明细记录": what one run did on each phone, with a search over package names and phone ids.
class DaemonPlanExecutionDetails : public LumoDialogBox {
    Q_OBJECT
  public:
    DaemonPlanExecutionDetails(std::function<void()> onClose, std::function<void(const QString&)> onSearch,
                               QWidget* parent = nullptr);

    NormalLumoTextField* searchField() const { return search_; }
    QListView* list() const { return list_; }
    DaemonPlanExecutionDetailsModel* model() const { return model_; }
    LumoRotatingSvg* spinner() const { return spinner_; }

    void setLoading(bool loading);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    NormalLumoTextField* search_ = nullptr;
    QListView* list_ = nullptr;
    DaemonPlanExecutionDetailsModel* model_ = nullptr;
    LumoRotatingSvg* spinner_ = nullptr;
};

// "运行日志" of one plan: its run logs as cards, a page at a time, and beside them the details of the
// run chosen, which the keep-alive state holds. Its close cross is its only way out.
class DaemonPlanExecutionLogs : public QWidget {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("daemonPlanExecutionLogs");
    static inline const QString searchTag = QStringLiteral("filterDevices");
    static inline const QList<int> pageSizes{5, 10, 20, 50};
    enum class CardAction { details, remove };

    DaemonPlanExecutionLogs(StateContainer& container, QString id, QWidget* parent = nullptr);
    // Completes with false once the dialog has closed.
    static QCoro::Task<bool> show(StateContainer& container, QString id);

    LumoDialogBox* logsBox() const { return logsBox_; }
    // Null while no run's details are shown.
    DaemonPlanExecutionDetails* detailsBox() const { return details_; }
    RecordTableView* table() const { return table_; }
    DaemonPlanExecutionLogsDataSource* dataSource() const { return _dataSource; }
    QString keyword() const { return keyword_; }
    // Detail answers received so far, the dropped ones included.
    int detailsAnswered() const { return detailAnswers_; }
    // Where a card's action lies, in the table's viewport coordinates.
    QRect cardActionRect(int row, CardAction action) const;

  Q_SIGNALS:
    // A detail answer has been shown (or dropped as empty).
    void detailsShown();

  private:
    void _onState();
    void _onCardAction(const Json& row, const QString& action);
    void _onSearch(const QString& text);
    QCoro::Task<> _loadDetails();
    QCoro::Task<> _deleteLog(Json row);
    void _close();

    StateContainer& container_;
    QString id_;
    DaemonPlanExecutionLogsDataSource* _dataSource = nullptr;
    LumoDialogBox* logsBox_ = nullptr;
    RecordTableView* table_ = nullptr;
    QPointer<DaemonPlanExecutionDetails> details_;
    QString keyword_;
    int detailGeneration_ = 0;
    int detailAnswers_ = 0;
};
