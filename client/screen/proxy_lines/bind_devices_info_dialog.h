#pragma once

#include "commons/json/json_kind.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/record_table.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AgentInfoRows;
class AgentInfoSource;
class LumoPopupMenu;
class LumoTextButton;
class NormalLumoTextField;
class QComboBox;
class QLabel;
class StateContainer;

// "IP列表": the account's proxy lines in the table of the app-wide source, searched by binding, address,
// phone name, phone id and remark; lines are added here, and the ticked ones unbound or deleted.
// Closes with false.
class BindDevicesInfoDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("bindDevicesInfoDialog");
    static inline const QList<int> pageSizes{10, 20, 50, 100, 200};

    explicit BindDevicesInfoDialog(StateContainer& container, QWidget* parent = nullptr);
    static QCoro::Task<std::optional<bool>> show(StateContainer& container);

    AgentInfoSource* source() const { return source_; }
    RecordTableView* tableView() const { return view_; }
    AgentInfoRows* rows() const { return rows_; }
    QComboBox* bindBox() const { return bind_; }
    NormalLumoTextField* hostField() const { return host_; }
    NormalLumoTextField* nameField() const { return name_; }
    NormalLumoTextField* remarkField() const { return remark_; }
    LumoTextButton* searchButton() const { return search_; }
    LumoTextButton* resetButton() const { return reset_; }
    LumoTextButton* addButton() const { return add_; }
    LumoPopupMenu* addMenu() const { return addMenu_; }
    LumoTextButton* bindButton() const { return bindAll_; }
    LumoTextButton* unbindButton() const { return unbindAll_; }
    LumoTextButton* deleteButton() const { return deleteAll_; }
    // The binding choice: null all, 0 bound, 1 not bound.
    Json bindChoice() const;

    void _search();
    void _resetSearch();
    void _showBindDialog();
    QCoro::Task<> _showUnbindDialog();
    QCoro::Task<> _showDeleteDialog();
    void _cancel();

  private:
    QLabel* _buildSearchLabel();
    LumoTextButton* _buildActionButton(const QString& icon, const QString& text);
    NormalLumoTextField* filterField(const QString& hint, int width);
    void _open();
    QCoro::Task<> _addLines(bool batch);
    // The ticked lines handed to a confirmation; once it reports a change, the ticks go and the page
    // reloads. Nothing ticked only shows `noneTicked`.
    QCoro::Task<> confirmTicked(QString noneTicked,
                                std::function<QCoro::Task<std::optional<QVariant>>(QStringList)> confirm);
    // Hands the filters to the source and shows its first page, nothing ticked.
    void searchBy(std::optional<Json> bindStatus, std::optional<QString> host, std::optional<QString> name,
                  std::optional<QString> cloudPhoneId, std::optional<QString> remark);

    StateContainer& container_;
    AgentInfoSource* source_ = nullptr;
    RecordTableView* view_ = nullptr;
    AgentInfoRows* rows_ = nullptr;
    QComboBox* bind_ = nullptr;
    NormalLumoTextField* host_ = nullptr;
    NormalLumoTextField* name_ = nullptr;
    NormalLumoTextField* phoneId_ = nullptr;
    NormalLumoTextField* remark_ = nullptr;
    LumoTextButton* search_ = nullptr;
    LumoTextButton* reset_ = nullptr;
    LumoTextButton* add_ = nullptr;
    LumoPopupMenu* addMenu_ = nullptr;
    LumoTextButton* bindAll_ = nullptr;
    LumoTextButton* unbindAll_ = nullptr;
    LumoTextButton* deleteAll_ = nullptr;
};
