#pragma once

#include <QCoro/QCoroTask>
#include <QToolButton>

class StateContainer;

// The window's close button: asks with the close dialog, or quits or hides into the tray at once,
// as the user chose before.
class MyCloseWindowsButton : public QToolButton {
    Q_OBJECT
  public:
    explicit MyCloseWindowsButton(StateContainer& container, QWidget* parent = nullptr);

    // A silent quit on the line that has the host's synchronous operation switches it off first,
    // through FramePlugs::setSyncOperation.
    QCoro::Task<> decide();

  private:
    StateContainer& container_;
};
