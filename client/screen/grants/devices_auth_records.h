#pragma once

#include "commons/widgets/record_table.h"
#include "screen/grants/devices_auth_records_data_source.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class LumoTextButton;
class NormalLumoTextField;
class QLabel;
class StateContainer;

// One of the two direction tabs over the records: bold blue with a short bar under it while shown.
class AuthDirectionTab : public QAbstractButton {
    Q_OBJECT
  public:
    AuthDirectionTab(const QString& text, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    bool selected_ = false;
};

// The grant records of the authorisation dialog: the two directions, the search, the batch buttons on
// current grants, the paged table with its row actions and the pager. The source belongs to the
// dialog and outlives the page.
class DevicesAuthRecords : public QWidget {
    Q_OBJECT
  public:
    static inline const QList<int> pageSizes{10, 20, 50, 100, 200};
    static inline const QString historyHint =
        QStringLiteral("提示：授权历史记录仅保存一年时间，到期自动清除");
    static inline const QString filterTag = QStringLiteral("dataSource.filterKey");

    DevicesAuthRecords(StateContainer& container, DevicesAuthRecordsDataSource* source,
                       QWidget* parent = nullptr);

    // "请输入" + the direction's word + "或云手机名称".
    static QString searchHint(int authType);
    // What a row shows in a column.
    static RecordCell cellOf(const devices_auth_records_data_source::GrantRow& row,
                             const TableColumnConfig& column, int authType);

    DevicesAuthRecordsDataSource* dataSource() const { return source_; }
    RecordTableView* tableView() const { return view_; }
    AuthDirectionTab* directionTab(int authType) const { return tabs_.value(authType); }
    NormalLumoTextField* searchField() const { return search_; }
    // The red button ("全部…") and the blue one ("批量…"); hidden on ended grants.
    LumoTextButton* allButton() const { return all_; }
    LumoTextButton* batchButton() const { return batch_; }

  private:
    void redraw();
    QCoro::Task<> onAction(Json row, QString action);
    QCoro::Task<> endGrants(int mode, QStringList ids, std::optional<QString> rowKey);

    StateContainer& container_;
    QPointer<DevicesAuthRecordsDataSource> source_;
    QList<AuthDirectionTab*> tabs_;
    NormalLumoTextField* search_ = nullptr;
    LumoTextButton* all_ = nullptr;
    LumoTextButton* batch_ = nullptr;
    QLabel* hint_ = nullptr;
    RecordTableView* view_ = nullptr;
    int shownRecordType_ = 0;
    int shownAuthType_ = -1;
};
