#pragma once

#include "provider/supplier_line.h"
#include "screen/proxy_lines/agent_picker_dialog.h"

#include <QSet>

class AgentServicesTablePanel;

namespace agent_unbinding {

inline const QString unbindingText = QStringLiteral("正在解绑设备代理...");
inline const QString unboundText = QStringLiteral("解绑成功");

}  // namespace agent_unbinding

// "批量解绑": the picked phones lose their proxy lines. It runs in a scope of its own, with a fresh
// picker and a fresh proxy table that end with it; the table only shows the account's lines once a
// phone is picked, and its ticks take no part in the request.
class UnbindAgentsFromDevicesDialog : public AgentPickerDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("unbindAgentsFromDevicesDialog");

    UnbindAgentsFromDevicesDialog(StateContainer& container, std::unique_ptr<StateContainer> scope,
                                  SupplierLine supplierCode, QSet<QString> deviceIds,
                                  QWidget* parent = nullptr);
    // The dialog's own scope over `parent`: a fresh picker and a fresh proxy table.
    static std::unique_ptr<StateContainer> createScope(StateContainer& parent);
    // Opens it in a new scope; true after an unbind, false when cancelled.
    static QCoro::Task<std::optional<bool>> show(StateContainer& container, SupplierLine supplierCode,
                                                 QSet<QString> deviceIds);

    // The dialog's scope, which holds its picker and its table.
    StateContainer& scope() const { return container_; }
    AgentServicesTablePanel* table() const { return table_; }

    QCoro::Task<> _confirm() override;

  protected:
    QCoro::Task<> _open() override;
    void onClosing() override;

  private:
    SupplierLine supplierCode_;
    QSet<QString> deviceIds_;
    AgentServicesTablePanel* table_ = nullptr;
};

// "云机列表": unbinds the phones picked here, whichever lines they are bound to.
class UnbindAgentFromDevicesDialog : public AgentPickerDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("unbindAgentFromDevicesDialog");

    explicit UnbindAgentFromDevicesDialog(StateContainer& container, QWidget* parent = nullptr);
    static QCoro::Task<std::optional<bool>> show(StateContainer& container);

    QCoro::Task<> _confirm() override;

  protected:
    QCoro::Task<> _open() override;
};
