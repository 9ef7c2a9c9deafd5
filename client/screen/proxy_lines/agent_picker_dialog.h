#pragma once

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "provider/device_tree_notifier.h"
#include "provider/user_action.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class AgentServicesDataSource;
class DevicesTreeCommon;
class LumoTextButton;
class QBoxLayout;
class StateContainer;

// What the four binding and unbinding dialogs share: the picker state of their scope, a footer with
// "取消" and the dialog's primary button (enabled only while the dialog can act), the opening sequence
// after the first frame, and closing under their own tag with true or false. A click outside closes
// none of them.
class AgentPickerDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    ~AgentPickerDialog() override;

    const QString& tag() const { return tag_; }
    DevicesTreeCommon* picker() const { return picker_; }
    LumoTextButton* cancelButton() const { return cancel_; }
    LumoTextButton* confirmButton() const { return confirm_; }
    // The opening sequence has run to its end.
    bool isReady() const { return ready_; }

    // "取消" and the close icon: closes with false.
    void _cancel();

  Q_SIGNALS:
    void ready();

  protected:
    struct Frame {
        QString tag;
        QString title;
        int width = 340;
        int height = 600;
    };
    // `scope`, when given, is the dialog's own and ends with it; otherwise the dialog uses `container`.
    AgentPickerDialog(StateContainer& container, Frame frame, std::unique_ptr<StateContainer> scope = {},
                      QWidget* parent = nullptr);

    // Opens a dialog of this kind under its tag; completes with its result, none when it went otherwise.
    static QCoro::Task<std::optional<bool>> showBuilt(std::function<AgentPickerDialog*()> build, QString tag);

    // The batch dialogs: the picker (300 wide, without filter tabs) beside `table`, on its left or its
    // right, and the footer at the right end.
    void layOutBeside(QWidget* table, bool pickerFirst, const QString& confirmText);
    // The single dialogs: only the picker, the footer centred.
    void layOutAlone(bool showAgentFilter, const QString& confirmText);
    // Starts the opening sequence after the first frame.
    void startOpening();
    // Each step checks `stillShown` before it touches the picker or the table.
    virtual QCoro::Task<> _open() = 0;
    // The first opening steps: the picker into `mode`, then the phones reloaded. False when the dialog
    // is gone or hidden by then.
    QCoro::Task<bool> startPicker(DeviceTreeType mode, AgentBindFilterType filter = AgentBindFilterType::all,
                                  bool allowAgentBoundSelection = false);
    // The picker on `line` (when given) with the phones of `ids` that the mode lets pick. False when the
    // dialog is gone or hidden by then.
    QCoro::Task<bool> pickHandedOver(std::optional<SupplierLine> line, QSet<QString> ids);
    // The single dialogs' opening: the picker in `mode` over the phones reloaded, nothing preselected.
    QCoro::Task<> openOnItsLines(DeviceTreeType mode, AgentBindFilterType filter = AgentBindFilterType::all,
                                 bool allowAgentBoundSelection = false);
    virtual bool canConfirm() const { return hasPicks(); }
    bool hasPicks() const;
    // Runs before the dialog closes, whatever its result.
    virtual void onClosing() {}
    void _redraw();
    bool stillShown() const { return isVisible(); }
    void _finish(bool result);

    // The one sequence of a bind or an unbind: the loading overlay, `call`, on success the table's ticks
    // cleared and its page reloaded (when a table is given), the phones reloaded, `doneText` and the
    // dialog closed with true. A failure shows its toast and leaves picks and ticks as they are. A partial
    // success (when `partial` tells one) is toasted and then taken as done.
    QCoro::Task<> runChange(QString loadingText, std::function<QCoro::Task<ApiResponse<BaseResponse>>()> call,
                            QString doneText, QPointer<AgentServicesDataSource> table,
                            user_action::PartialSuccess<BaseResponse> partial = {});

    StateContainer& container_;
    DeviceTreeNotifier& holder_;

  private:
    DevicesTreeCommon* makePicker(bool showAgentFilter);
    // "取消" (normal) and the primary button, centred or at the right end; the primary one runs _confirm.
    QBoxLayout* makeFooter(const QString& confirmText, bool centred);
    virtual QCoro::Task<> _confirm() = 0;

    std::unique_ptr<StateContainer> scope_;
    QString tag_;
    DevicesTreeCommon* picker_ = nullptr;
    LumoTextButton* cancel_ = nullptr;
    LumoTextButton* confirm_ = nullptr;
    bool ready_ = false;
    bool closing_ = false;
};
