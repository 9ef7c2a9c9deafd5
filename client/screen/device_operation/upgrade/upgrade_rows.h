#pragma once

#include "commons/json/json_kind.h"
#include "commons/widgets/lumo_dialog_box.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class LumoCheckbox;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The pieces both upgrade steps build their lists from.
namespace upgrade_rows {

// The frame of an upgrade step: 1000 × 600 with its title and close icon.
LumoDialogBox::Options stepFrame(const QString& title, std::function<void()> onClose);

// A list row that runs its action on a left click anywhere outside the controls it holds.
class TapRow : public QFrame {
  public:
    TapRow(int height, int indent, bool highlighted, std::function<void()> onTap, QWidget* parent = nullptr);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::function<void()> onTap_;
};

// A check box beside a label of its own (none for a bare box); the service's texts go in plain labels.
LumoCheckbox* box(std::optional<bool> value, QWidget* label, bool tristate, QWidget* parent = nullptr);
// The open/closed arrow at the right of a header row.
QLabel* arrow(bool open, QWidget* parent = nullptr);
// The arrow at the right of an entry row.
QLabel* rightArrow(QWidget* parent = nullptr);
// An 18 × 18 picture from the service, blank until it has loaded and when it cannot be.
QLabel* picture(const std::optional<Json>& url, QWidget* parent = nullptr);
QLabel* text(const QString& text, int px, bool bold, const QString& colour, QWidget* parent = nullptr);
// The text, or "未命名" when it is missing or empty.
QString named(const std::optional<QString>& text);
// A thin grey line between blocks and rows.
QFrame* line(QWidget* parent = nullptr);
// A box with a thin rounded border around a column (reached through its layout) that holds a step's list.
QFrame* bordered(QWidget* parent);
// The 30-high grey heading row on top of a bordered table; the caller adds the column titles to the row.
QHBoxLayout* tableHeading(QFrame* table, int rightMargin);
// A borderless vertical scroll area whose content is replaced on each redraw.
QScrollArea* scroller(QWidget* parent = nullptr);
// Puts fresh content into the area, keeping its scroll position; the old content goes once the event that
// led here has been handled, as it may be the sender.
void replaceContent(QScrollArea* area, QWidget* content);

}  // namespace upgrade_rows
