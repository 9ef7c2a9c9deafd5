#pragma once

#include "commons/network/model/base_response.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/record_table.h"
#include "commons/widgets/table_records.h"
#include "screen/proxy_lines/proxy_parser.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <optional>

class LumoTextButton;
class NormalLumoTextField;
class NumericLumoTextField;
class PasswordLumoTextField;
class QComboBox;
class QPlainTextEdit;

// What the two add dialogs share: the service checks proxies, the usable ones are collected, and the
// collection is saved as new proxy lines.
namespace agent_adding {

inline const QString checkingText = QStringLiteral("正在解析并验证代理...");
inline const QString savingText = QStringLiteral("正在保存代理信息...");
inline const QString noneUsableText = QStringLiteral("所有代理均不可用");
inline const QString savedText = QStringLiteral("保存成功");

// A check entry the service marked usable (code 1).
bool isUsable(const Json& entry);

// Type, address, port, account and password all equal.
bool sameProxy(const Json& a, const Json& b);

// The usable entries (code 1) of a check answer, each proxy once. None usable throws
// AppException(-1, "所有代理均不可用").
QList<Json> usableEntries(const BaseResponse& answer);

// `listed` and after it the entries it does not hold yet.
QList<Json> appended(const QList<Json>& listed, const QList<Json>& entries);

// Checks `entries` (under the loading overlay when `loadingText` is not null) and gives the usable
// ones; none after a failure, which is shown as a failure toast.
QCoro::Task<std::optional<QList<Json>>> check(QList<ProxyEntry> entries, QString loadingText);

// Saves the entries as the check returned them; true once saved ("保存成功" shown).
QCoro::Task<bool> save(QList<Json> entries);

}  // namespace agent_adding

// A checked proxy as the list of usable ones shows it; a value the answer lacks shows as "null".
struct CheckedProxyRow {
    std::optional<QString> protocol, proxyAddress, proxyPort, proxyAccount;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("protocol", r.protocol);
        io.text("proxyAddress", r.proxyAddress);
        io.text("proxyPort", r.proxyPort);
        io.text("proxyAccount", r.proxyAccount);
    }
};

// "批量添加第三方代理": proxies pasted one a line, checked by the service, the usable ones listed on the
// right and saved together. Closes with true after a save, false when cancelled.
class BatchAddAgentServicesDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("batchAddAgentServicesDialog");

    static const QList<TableColumnConfig>& availableServicesColumns();
    static RecordCell cellOf(const CheckedProxyRow& proxy, const TableColumnConfig& column, const Json& row);

    explicit BatchAddAgentServicesDialog(QWidget* parent = nullptr);
    static QCoro::Task<std::optional<QVariant>> show();

    QPlainTextEdit* input() const { return input_; }
    LumoTextButton* checkButton() const { return check_; }
    LumoTextButton* cancelButton() const { return cancel_; }
    LumoTextButton* saveButton() const { return save_; }
    RecordTableView* listView() const { return list_; }
    const QList<Json>& usable() const { return usable_->rows(); }

    QCoro::Task<> _checkAndAdd();
    QCoro::Task<> _confirm();
    void _cancel();
    void _remove(int index);

  private:
    void _redraw();

    QString text_;
    MemoryRecordSource* usable_ = nullptr;
    QPlainTextEdit* input_ = nullptr;
    LumoTextButton* check_ = nullptr;
    LumoTextButton* cancel_ = nullptr;
    LumoTextButton* save_ = nullptr;
    RecordTableView* list_ = nullptr;
};

// "添加代理": one proxy from a form, checked and then saved with every proxy still pending from an
// earlier save that failed.
class SingleAddAgentServicesDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("singleAddAgentServicesDialog");
    static inline const QString defaultType = QStringLiteral("socks5");

    explicit SingleAddAgentServicesDialog(QWidget* parent = nullptr);
    // Completes once the dialog has closed.
    static QCoro::Task<> show();

    QComboBox* typeBox() const { return type_; }
    NormalLumoTextField* addressField() const { return address_; }
    NumericLumoTextField* portField() const { return port_; }
    NormalLumoTextField* accountField() const { return account_; }
    PasswordLumoTextField* passwordField() const { return password_; }
    LumoTextButton* cancelButton() const { return cancel_; }
    LumoTextButton* confirmButton() const { return confirm_; }
    const QString& chosenType() const { return chosenType_; }
    QStringList typeOptions() const;
    const QList<Json>& pending() const { return pending_; }
    // The type dictionary has been asked and answered.
    bool typesLoaded() const { return typesLoaded_; }

    QCoro::Task<> _checkAndAdd();
    QCoro::Task<> _confirm();
    void _cancel();

  private:
    QCoro::Task<> _loadTypes();
    void _setTypes(QStringList options, const QString& chosen);
    void _redraw();
    ProxyEntry formEntry() const;

    QString chosenType_ = defaultType;
    QList<Json> pending_;
    bool typesLoaded_ = false;
    QComboBox* type_ = nullptr;
    NormalLumoTextField* address_ = nullptr;
    NumericLumoTextField* port_ = nullptr;
    NormalLumoTextField* account_ = nullptr;
    PasswordLumoTextField* password_ = nullptr;
    LumoTextButton* cancel_ = nullptr;
    LumoTextButton* confirm_ = nullptr;
};
