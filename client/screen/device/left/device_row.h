#pragma once

#include "commons/methods.h"
#include "commons/widgets/lumo_desktop_menu.h"
#include "database/device.h"
#include "provider/device_item_status.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QRect>
#include <QString>

#include <optional>

class QObject;
class QPainter;
class StateContainer;

// What the row of one phone in the left list shows and does: the same for the list of all phones
// and the phones under an open group.
namespace device_row {

inline constexpr int rowHeight = 42;
inline constexpr int indent = 16;
inline constexpr int boxSize = 18;

// From the phone's `now` to its `endTime`; none when either is missing.
std::optional<methods::Duration> remainingTime(const Device& device);
// Whole days, truncated toward zero.
std::optional<qint64> daysLeft(const Device& device);
// Red below 3 days, or below 7 for a phone that was not granted to this account.
bool remainingIsUrgent(const Device& device);
// The colour of a preview state code as the tiles show it (idle for none or an unknown code).
QColor previewStateColour(std::optional<int> code);
// A group's display name: everything before its first "*".
QString groupTitle(const QString& name);

// The boxes and areas of a row inside `rect`.
struct Geometry {
    QRect box;
    QRect icon;
    QRect name;
    QRect label;  // wide list only
    QRect remaining;
    QRect dot;
    QRect handle;  // empty without drag handles
};
Geometry geometry(const QRect& rect, bool wideList, bool withHandle, int handleGap);

struct Look {
    bool selected = false;
    bool wideList = false;
    bool withHandle = false;
    int handleGap = 6;
    std::optional<int> previewState;
    bool windowOpen = false;
};
void paint(QPainter& painter, const QRect& rect, const Device& device, const Look& look);

// Puts the phone into the preview area or takes it out (`selected`: whether it is in it now).
void toggle(StateContainer& container, const Device& device, bool selected, const QObject* context);
// Double click and "打开云手机": the consent dialog when one is due, otherwise the control window.
void open(StateContainer& container, const Device& device, const QObject* context);
// Puts the phone into the group and reloads the lists.
QCoro::Task<> moveToGroup(StateContainer& container, Device device, QString groupId);
// The row menu, from the values of this moment.
QList<LumoContextMenuEntry> menuEntries(StateContainer& container, const Device& device,
                                        const QObject* context);

}  // namespace device_row

namespace device_row {
// The entries of "移动到分组": the active line's groups by their sort value, the phone's own one
// marked "(当前组)" and disabled.
QCoro::Task<QList<LumoContextMenuEntry>> groupEntries(StateContainer& container, Device device);
}  // namespace device_row
