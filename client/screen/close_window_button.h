#pragma once

#include <QCoro/QCoroTask>
#include <QToolButton>

#include <functional>

class StateContainer;

// The window's close button: asks with the close dialog, or quits or hides into the tray at once,
// as the user chose before.
class MyCloseWindowsButton : public QToolButton {
    Q_OBJECT
  public:
    explicit MyCloseWindowsButton(StateContainer& container, QWidget* parent = nullptr);

    QCoro::Task<> decide();

    // The preview host's synchronous operation, switched off before a silent quit on the line that
    // has it; the device state sets it.
    static std::function<void(bool)>& setSyncOperation();

  private:
    StateContainer& container_;
};
