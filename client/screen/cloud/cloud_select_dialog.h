#pragma once

#include "commons/widgets/lumo_dialog_box.h"

class DevicesTreeCommon;
class LumoTextButton;
class StateContainer;

// The phones a push (mode 0) or an uninstall (mode 1) of the chosen disk files goes to. The picks live in
// the shared device picker; the close icon resets it, a click outside leaves it as it is.
class CloudSelectDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("cloudSelectDialog");
    enum Mode { pushMode = 0, uninstallMode = 1 };

    CloudSelectDialog(StateContainer& container, int mode, QWidget* parent = nullptr);
    // Not awaited; a click outside closes it.
    static void open(StateContainer& container, int mode);

    DevicesTreeCommon* picker() const { return picker_; }
    LumoTextButton* confirmButton() const { return confirm_; }

  private:
    void _confirm();

    StateContainer& container_;
    int mode_;
    DevicesTreeCommon* picker_ = nullptr;
    LumoTextButton* confirm_ = nullptr;
};

// The question before the chosen files leave the disk.
class DeleteFileDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deleteFileDialog");

    explicit DeleteFileDialog(StateContainer& container, QWidget* parent = nullptr);
    static void open(StateContainer& container);

    LumoTextButton* cancelButton() const { return cancel_; }
    LumoTextButton* confirmButton() const { return confirm_; }

  private:
    void _confirm();

    StateContainer& container_;
    LumoTextButton* cancel_ = nullptr;
    LumoTextButton* confirm_ = nullptr;
};
