#pragma once

#include "commons/state/plug_point.h"

#include <QWidget>

class DevicesControl;
class QVariantAnimation;
class StateContainer;

// The device page: the phone list in a column whose width follows the list's width step (animated),
// a divider, and the preview area. The page lives as long as the home shell, so switching to another
// page and back keeps the grid as it was.
class DeviceScreen : public QWidget {
    Q_OBJECT
  public:
    // Widths of the list column by width step (-1, 0, 1); other steps count as 0.
    static int listWidthFor(int step);
    static constexpr int animationMs = 300;

    explicit DeviceScreen(StateContainer& container, QWidget* parent = nullptr);
    // The page's lists may have held many phones: what they freed goes back to the system.
    ~DeviceScreen() override;

    QWidget* listColumn() const { return column_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class DevicePageLayoutTest;

    // The list itself is shown only once the column is as wide as step 0.
    bool listShown() const;
    void followWidthStep();
    void setColumnWidth(int width);

    StateContainer& container_;
    QWidget* column_ = nullptr;
    QWidget* list_ = nullptr;
    DevicesControl* control_ = nullptr;
    QVariantAnimation* animation_ = nullptr;
    int targetWidth_ = -1;
};

namespace device_page {
// Builds the device page as the home shell's page 0 for as long as the handle lives.
[[nodiscard]] Registration install(StateContainer& container);
}  // namespace device_page
