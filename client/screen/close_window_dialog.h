#pragma once

#include "commons/widgets/lumo_dialog_box.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class LumoCheckbox;
class QHBoxLayout;
class QVBoxLayout;
class StateContainer;

// "请选择退出选项": quit or hide into the tray, and whether to ask again. Choices are stored as they
// are ticked.
class CloseWindowDialog : public QWidget {
    Q_OBJECT
  public:
    explicit CloseWindowDialog(StateContainer& container, QWidget* parent = nullptr);

    // Opens it modally; 0 quit, 1 tray, nothing when dismissed.
    static QCoro::Task<std::optional<int>> show(StateContainer& container);
    // The frame it opens in: blue header with a white title and close cross. The caller adds onClose.
    static LumoDialogBox::Options frameOptions();

    LumoCheckbox* quitBox() const { return quit_; }
    LumoCheckbox* trayBox() const { return tray_; }
    LumoCheckbox* silentBox() const { return silent_; }
    void confirm();

    static constexpr const char* kTag = "closeWindowDialog";

  private:
    void refresh();

    StateContainer& container_;
    QVBoxLayout* choices_ = nullptr;
    QHBoxLayout* footer_ = nullptr;
    LumoCheckbox* quit_ = nullptr;
    LumoCheckbox* tray_ = nullptr;
    LumoCheckbox* silent_ = nullptr;
};
