#pragma once

#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/record_table.h"
#include "commons/widgets/table_records.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QStringList>

#include <functional>
#include <optional>

class LumoTextButton;
class NormalLumoTextField;
class StateContainer;

namespace agent_detail_dialog {

inline const QString tag = QStringLiteral("agentDetailDialog");
inline const QList<int> pageSizes{10, 20, 50, 100, 200};

// The columns of the phones bound to a proxy line.
const QList<TableColumnConfig>& devicesTransferDetailColumns();

}  // namespace agent_detail_dialog

// A phone bound to a proxy line as its row shows it.
struct BoundPhoneRow {
    QString userProductId, productName, productCode, goodsName, proxyAddress, bindCreateTime;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("userProductId", r.userProductId);
        io.text("productName", r.productName);
        io.text("productCode", r.productCode);
        io.text("goodsName", r.goodsName);
        io.text("proxyAddress", r.proxyAddress);
        io.text("bindCreateTime", r.bindCreateTime);
    }

    // The phone's id, else its code.
    QString key() const { return userProductId.isEmpty() ? productCode : userProductId; }
};

// The phones bound to one proxy line, a page at a time, narrowed by phone id and phone name. A row is
// keyed by its phone's id, else by its phone's code; only a phone id is ever sent to unbind.
class AgentDetailDataSource : public RecordTableSource {
    Q_OBJECT
  public:
    // `onChanged` runs after every unbind the service took.
    AgentDetailDataSource(QString proxyId, std::function<void()> onChanged, QObject* parent = nullptr);

    QString rowKey(const Json& row) const override;
    // The phone's id, or "" for a row that only names its code.
    static QString phoneIdOf(const Json& row);

    // Filters (with `updateFilters`, trimmed, blank as none) and the sort of the loaded page.
    void refresh(std::optional<QString> cloudPhoneId = std::nullopt,
                 std::optional<QString> name = std::nullopt, std::optional<QString> sortColumn = std::nullopt,
                 bool updateFilters = false, bool force = false);

    // The ticked phones that can be unbound, in the order they were ticked.
    QStringList selectedDeviceIds() const;
    QCoro::Task<> _unbindDevices(QStringList ids);

    const QString& proxyId() const { return proxyId_; }
    const std::optional<QString>& cloudPhoneId() const { return cloudPhoneId_; }
    const std::optional<QString>& name() const { return name_; }

  protected:
    QCoro::Task<RecordTablePage> fetchRows(int firstRow, int count) override;

  private:
    QString proxyId_;
    std::function<void()> onChanged_;
    std::optional<QString> cloudPhoneId_;
    std::optional<QString> name_;
    // Keys seen on loaded rows: true for a phone id, false for a phone code.
    QHash<QString, bool> keyIsPhoneId_;
};

// "绑定明细": the phones bound to one proxy line, searched by name and id, unbound one by one or in a
// batch. The manager's table reloads after every unbind.
class AgentDetailDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    AgentDetailDialog(StateContainer& container, QString id, QWidget* parent = nullptr);
    static QCoro::Task<std::optional<QVariant>> show(StateContainer& container, QString id,
                                                     std::function<void(AgentDetailDialog*)> built = {});

    AgentDetailDataSource* source() const { return source_; }
    RecordTableView* tableView() const { return view_; }
    NormalLumoTextField* nameField() const { return nameField_; }
    NormalLumoTextField* idField() const { return idField_; }
    LumoTextButton* searchButton() const { return search_; }
    LumoTextButton* resetButton() const { return reset_; }
    LumoTextButton* batchUnbindButton() const { return batch_; }

    void _search();
    void _resetSearch();
    QCoro::Task<> _batchUnbind();

    static RecordCell cellOf(const BoundPhoneRow& phone, const TableColumnConfig& column);

  private:
    AgentDetailDataSource* source_ = nullptr;
    RecordTableView* view_ = nullptr;
    NormalLumoTextField* nameField_ = nullptr;
    NormalLumoTextField* idField_ = nullptr;
    LumoTextButton* search_ = nullptr;
    LumoTextButton* reset_ = nullptr;
    LumoTextButton* batch_ = nullptr;
};
