#pragma once

#include "commons/json/json_kind.h"
#include "commons/widgets/lumo_dialog_box.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

class DevicesTreeCommon;
class DeviceTreeNotifier;
class LumoCircleCheckbox;
class LumoTextButton;
class StateContainer;

// Sets the screen resolution of the phones picked on its left to one of two sizes. The picks live in the
// picker holder of the container it is opened with; cancelling drops them.
class DeviceResolutionConfigDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    // Only to close itself; the opener does not address it.
    static inline const QString tag = QStringLiteral("deviceResolutionConfigDialog");
    static inline const QString firstLabel = QStringLiteral("720x1280");
    static inline const QString secondLabel = QStringLiteral("1080x1920");

    DeviceResolutionConfigDialog(StateContainer& container, Json dictionary, QSet<QString> preselected,
                                 QWidget* parent = nullptr);
    // Completes when the dialog has closed.
    static QCoro::Task<> show(StateContainer& container, Json dictionary, QSet<QString> preselected);

    // The code the service expects for a size: of the first entry with that label, "" when there is none or
    // it has no code. Throws when an entry is not a key-value object.
    static QString dictCodeFor(const Json& dictionary, const QString& label);

    DevicesTreeCommon* picker() const { return picker_; }
    QWidget* choiceBox(int choice) const { return choices_[choice]; }
    bool firstChosen() const { return first_; }
    LumoTextButton* cancelButton() const { return cancel_; }
    LumoTextButton* confirmButton() const { return confirm_; }
    // The opening sequence has run to its end (picks preselected or skipped).
    bool isReady() const { return ready_; }

    void _choose(bool first);
    void _cancel();
    QCoro::Task<> _confirm();

  Q_SIGNALS:
    void ready();

  private:
    QCoro::Task<> _open();
    void _refresh();

    StateContainer& container_;
    DeviceTreeNotifier& holder_;
    Json dictionary_;
    QSet<QString> preselected_;
    bool first_ = true;
    bool ready_ = false;
    DevicesTreeCommon* picker_ = nullptr;
    QWidget* choices_[2] = {nullptr, nullptr};
    LumoCircleCheckbox* marks_[2] = {nullptr, nullptr};
    LumoTextButton* cancel_ = nullptr;
    LumoTextButton* confirm_ = nullptr;
};
