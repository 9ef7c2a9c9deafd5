#pragma once

#include "commons/state/plug_point.h"
#include "provider/supplier_line.h"
#include "screen/proxy_lines/agent_picker_dialog.h"

#include <QSet>
#include <QStringList>

class AgentServicesTablePanel;
class LumoPopupMenu;

namespace agent_binding {

inline const QString bindingText = QStringLiteral("正在绑定设备代理...");
inline const QString allFailedText = QStringLiteral("绑定失败，请检查设备或代理是否异常");
inline const QString someFailedText = QStringLiteral("部分设备绑定失败，请检查设备或代理是否异常");
inline const QString boundText = QStringLiteral("绑定成功");

// Binds the lines to the phones in one request.
QCoro::Task<ApiResponse<BaseResponse>> bind(QStringList phoneIds, QStringList proxyIds);
// How a refused bind of `phones` phones is taken. A 1002 answer lists the bindings that failed: when
// there are at least as many as phones sent, nothing was bound and it fails with allFailedText; fewer is
// a partial bind, told with someFailedText. A `data` that is no list counts as no failure.
user_action::PartialSuccess<BaseResponse> partialBind(qsizetype phones);

}  // namespace agent_binding

// "批量绑定": phones picked on the left, proxy lines ticked on the right, bound in one request. Opened
// from the device page with its line and the phones selected there, or with neither.
class BindAgentsToDevicesDialog : public AgentPickerDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("bindAgentsToDevicesDialog");

    BindAgentsToDevicesDialog(StateContainer& container, std::optional<SupplierLine> supplierCode,
                              QSet<QString> deviceIds, QWidget* parent = nullptr);
    // Completes with true after a bind, false when cancelled.
    static QCoro::Task<std::optional<bool>> show(StateContainer& container,
                                                 std::optional<SupplierLine> supplierCode = std::nullopt,
                                                 QSet<QString> deviceIds = {});

    AgentServicesTablePanel* table() const { return table_; }
    QWidget* addButton() const { return addButton_; }
    LumoPopupMenu* addMenu() const { return addMenu_; }
    const QStringList& selectedProxyIds() const { return selectedProxyIds_; }

    QCoro::Task<> _confirm() override;

  protected:
    QCoro::Task<> _open() override;
    bool canConfirm() const override;
    void onClosing() override;

  private:
    QCoro::Task<> _addLines(bool batch);

    std::optional<SupplierLine> supplierCode_;
    QSet<QString> deviceIds_;
    AgentServicesTablePanel* table_ = nullptr;
    QWidget* addButton_ = nullptr;
    LumoPopupMenu* addMenu_ = nullptr;
    QStringList selectedProxyIds_;
    Registration listener_;
};

// "云机列表": binds one proxy line to the phones picked here, bound ones included (under "已绑定").
class BindAgentToDevicesDialog : public AgentPickerDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("bindAgentToDevicesDialog");

    BindAgentToDevicesDialog(StateContainer& container, QString id, QWidget* parent = nullptr);
    static QCoro::Task<std::optional<bool>> show(StateContainer& container, QString id);

    QCoro::Task<> _confirm() override;

  protected:
    QCoro::Task<> _open() override;

  private:
    QString id_;
};
