/*
 * Draws one phone row of the left device list and supplies that row's actions: opening the control
 * window, toggling selection, moving the phone to another group, and building its context menu.
 * geometry lays the row out from the right edge inward, and paint draws into those rects using the
 * phone's checkable attribute, its remaining time and its preview state. Actions run as coroutines
 * handed to spawn or HiDefend::spawn. Menu closures hold a raw StateContainer pointer, so the
 * container has to outlive the entries they are stored in.
 */
#include "screen/device/left/device_row.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/device_list_module.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/state/throttler.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_svg.h"
#include "provider/device_data_notifier.h"
#include "provider/device_manager_notifier.h"
#include "provider/user_action.h"
#include "provider/user_data_notifier.h"
#include "screen/commons/device_palette.h"
#include "screen/commons/phone_icon_cache.h"
#include "screen/device/grid/preview_tile_model.h"
#include "screen/device_operation/device_cancel_auth_dialog.h"
#include "screen/device_operation/device_name_dialogs.h"
#include "screen/device_operation/device_power_dialogs.h"
#include "screen/device_operation/device_question_dialogs.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace device_row {

namespace {

constexpr qint64 kDayMs = 24LL * 3600 * 1000;
const QColor kUrgent = device_palette::urgent;
const QColor kGreyTime = device_palette::greyText;
const QColor kName = device_palette::text;
const QColor kBoxDisabled = device_palette::disabledBox;
constexpr int kRemainingWidth = 72;

// Icons of the cache are "assets/..." paths; the resources hold them under ":/".
QString resourceOf(const QString& asset) {
    // mid(7) drops the seven characters of "assets/", so "assets/icons/a.svg" becomes
    // ":/icons/a.svg". Other paths pass through unchanged.
    return asset.startsWith(u"assets/"_s) ? u":/"_s + asset.mid(7) : asset;
}

QString displayName(const Device& device) {
    const QString name = device.name.value_or(QString());
    return name.isEmpty() ? u"未命名设备"_s : name;
}

}  // namespace

// Returns none when either time is missing or fails to parse. When the end lies before now, the
// duration is negative.
std::optional<methods::Duration> remainingTime(const Device& device) {
    if (!device.now || !device.endTime) return std::nullopt;
    const auto start = methods::parseIso8601(*device.now);
    const auto end = methods::parseIso8601(*device.endTime);
    if (!start || !end) return std::nullopt;
    return methods::Duration(start->msecsTo(*end));
}

std::optional<qint64> daysLeft(const Device& device) {
    const auto remaining = remainingTime(device);
    if (!remaining) return std::nullopt;
    // Truncates toward zero like the tile model, so a phone expired by a few hours yields 0 days
    // rather than -1.
    return remaining->count() / kDayMs;
}

bool remainingIsUrgent(const Device& device) {
    const auto days = daysLeft(device);
    if (!days) return false;
    // Under 3 days is urgent for every phone. From 3 to 6 days it is urgent unless authType is 2,
    // so 5 days is urgent for authType 0 or 1 but not for 2.
    return *days < 3 || (device.authType.value_or(0) != 2 && *days < 7);
}

QColor previewStateColour(std::optional<int> code) {
    return cloud_phone_state::color(cloud_phone_state::fromCode(code));
}

// Keeps the text before the first '*': "Team*3" gives "Team", a name without '*' is unchanged, and
// "*x" gives an empty title.
QString groupTitle(const QString& name) {
    const qsizetype star = name.indexOf(u'*');
    return star < 0 ? name : name.left(star);
}

// The box and icon are laid out from the left; everything else is placed from rect.right() inward.
// With right 299 and handleGap 8, the handle spans 276..291, the dot 264..267, the remaining time
// 187..258, and the wide label 118..181. The name then ends at 110 and is clamped to zero width
// when the row is too narrow.
Geometry geometry(const QRect& rect, bool wideList, bool withHandle, int handleGap) {
    Geometry g;
    const int mid = rect.center().y();
    int x = rect.left() + indent;
    g.box = QRect(x, mid - boxSize / 2, boxSize, boxSize);
    x += boxSize + 8;
    g.icon = QRect(x, mid - 9, 18, 18);
    x += 18 + 8;
    int right = rect.right();
    if (withHandle) {
        g.handle = QRect(right - handleGap - 16 + 1, mid - 8, 16, 16);
        right = g.handle.left() - 4;
    }
    g.dot = QRect(right - 4 - 4, mid - 2, 4, 4);
    right = g.dot.left() - 6;
    g.remaining = QRect(right - kRemainingWidth + 1, rect.top(), kRemainingWidth, rect.height());
    right = g.remaining.left() - 6;
    if (wideList) {
        g.label = QRect(right - 64 + 1, rect.top(), 64, rect.height());
        right = g.label.left() - 8;
    }
    g.name = QRect(x, rect.top(), std::max(0, right - x + 1), rect.height());
    return g;
}

void paint(QPainter& painter, const QRect& rect, const Device& device, const Look& look) {
    const Geometry g = geometry(rect, look.wideList, look.withHandle, look.handleGap);
    const DeviceItemCheckableAttribute attribute =
        device_item_status::getDeviceItemCheckableAttribute(device);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // Non-checkable phones get a filled placeholder instead of a check box, so every row keeps its
    // box column.
    if (attribute.checkable) {
        QPainterPath box;
        box.addRoundedRect(QRectF(g.box).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        if (look.selected) {
            painter.fillPath(box, lumo_palette::accent);
            painter.setPen(QPen(lumo_palette::white, 2));
            const QPointF o = g.box.topLeft();
            painter.drawPolyline(QPolygonF{o + QPointF(4, 9), o + QPointF(8, 13), o + QPointF(14, 5)});
        } else {
            painter.setPen(QPen(lumo_palette::checkBoxOutline, 1));
            painter.drawPath(box);
        }
    } else {
        painter.fillRect(g.box, kBoxDisabled);
    }

    // Icons that are neither asset paths nor http(s) addresses draw nothing, leaving the icon rect
    // empty.
    const QString icon = device.icon.value_or(QString());
    if (icon.startsWith(u"assets/"_s)) {
        painter.drawPixmap(
            g.icon, lumo_svg::render(resourceOf(icon), g.icon.size(), painter.device()->devicePixelRatioF()));
    } else if (icon.startsWith(u"http://"_s, Qt::CaseInsensitive) ||
               icon.startsWith(u"https://"_s, Qt::CaseInsensitive)) {
        // Loaded once per address; the views repaint when it arrives. Until then, and when it cannot be
        // had, a plain square holds its place.
        const std::optional<QPixmap> picture = PhoneIconCache::instance().icon(icon);
        if (picture && !picture->isNull()) {
            painter.drawPixmap(g.icon, *picture);
        } else {
            painter.save();
            painter.setPen(Qt::NoPen);
            painter.setBrush(lumo_palette::idle);
            painter.drawRoundedRect(g.icon, 3, 3);
            painter.restore();
        }
    }

    const QString label = attribute.label.value_or(QString()).trimmed();
    QFont font = painter.font();
    font.setPixelSize(14);
    QRect nameArea = g.name;
    // In the narrow list, the label goes under the name. The name is then bottom-aligned in the
    // upper half, ending at centre+2, and the label starts at centre+4.
    const bool labelUnder = !look.wideList && !label.isEmpty();
    if (labelUnder) nameArea.setBottom(rect.center().y() + 2);
    // Long names shrink down to 12 px before they are cut.
    for (int px = 14; px >= 12; --px) {
        font.setPixelSize(px);
        if (QFontMetrics(font).horizontalAdvance(displayName(device)) <= nameArea.width()) break;
    }
    painter.setFont(font);
    painter.setPen(kName);
    const QString shownName =
        QFontMetrics(font).elidedText(displayName(device), Qt::ElideRight, nameArea.width());
    painter.drawText(nameArea, Qt::AlignLeft | (labelUnder ? Qt::AlignBottom : Qt::AlignVCenter), shownName);

    if (!label.isEmpty()) {
        QFont small = painter.font();
        small.setPixelSize(10);
        painter.setFont(small);
        painter.setPen(attribute.color.value_or(kGreyTime));
        QRect area =
            look.wideList ? g.label : QRect(g.name.left(), rect.center().y() + 4, g.name.width(), 14);
        // When the attribute has an icon, the label text starts 13 px later: 10 px for the icon
        // and 3 px of gap.
        if (attribute.iconPath) {
            const QRect iconRect(area.left(), area.center().y() - 5, 10, 10);
            painter.drawPixmap(iconRect, lumo_svg::render(resourceOf(*attribute.iconPath), iconRect.size(),
                                                          painter.device()->devicePixelRatioF()));
            area.setLeft(area.left() + 13);
        }
        painter.drawText(area, Qt::AlignLeft | (look.wideList ? Qt::AlignVCenter : Qt::AlignTop), label);
    }

    QFont timeFont = painter.font();
    timeFont.setPixelSize(12);
    painter.setFont(timeFont);
    painter.setPen(remainingIsUrgent(device) ? kUrgent : kGreyTime);
    const auto remaining = remainingTime(device);
    // A phone without parsable times shows an empty time column here, whereas the tile model shows
    // "--".
    const QString time = remaining ? methods::formatDuration(*remaining) : QString();
    painter.drawText(g.remaining, Qt::AlignRight | Qt::AlignVCenter,
                     QFontMetrics(timeFont).elidedText(time, Qt::ElideRight, g.remaining.width()));

    painter.setPen(Qt::NoPen);
    // An open control window overrides the reported preview state for the dot colour.
    painter.setBrush(previewStateColour(look.windowOpen ? std::optional<int>(3) : look.previewState));
    painter.drawEllipse(g.dot);

    if (!g.handle.isEmpty()) {
        painter.setPen(QPen(lumo_palette::secondaryText, 1.5));
        for (int i = 0; i < 3; ++i) {
            const int y = g.handle.top() + 4 + i * 4;
            painter.drawLine(g.handle.left() + 2, y, g.handle.right() - 2, y);
        }
    }
    painter.restore();
}

void toggle(StateContainer& container, const Device& device, bool selected, const QObject* context) {
    // Passes the negation of the current selection, so a selected phone is deselected and vice
    // versa.
    spawn(context, container.get<DeviceDataNotifier>().selectDevices({device}, !selected));
}

void open(StateContainer& container, const Device& device, const QObject* context) {
    const QString id = device.id.value_or(QString());
    qint64 authType = device.authType.value_or(0);
    const DeviceManagerState& manager = container.get<DeviceManagerNotifier>().state();
    // In synchronous control the window opens for the whole selection, so a granted phone in it decides.
    if (manager.isSyncOperation && manager.selectedDeviceIds.contains(id)) {
        for (const Device& shown : container.get<DeviceDataNotifier>().state().selectedDevices) {
            if (shown.authType.value_or(0) != 0 &&
                manager.selectedDeviceIds.contains(shown.id.value_or(QString()))) {
                authType = *shown.authType;
                break;
            }
        }
    }
    // Phones from one supplier code skip the authorisation check entirely.
    if (device.supplierCode.value_or(QString()) != u"huaweiyun"_s) {
        const auto& user = container.get<UserDataNotifier>().state();
        const std::optional<QString> mobile = user.data ? user.data->mobile : std::nullopt;
        // With no user data, an empty mobile is checked. A non-zero authType without authorisation
        // shows the confirmation dialog instead of opening.
        if (authType != 0 && !settings::isAuthed(mobile.value_or(QString()))) {
            spawn(context,
                  DeviceOperationConfirmationDialog::show(container, int(authType), device,
                                                          DeviceOperationConfirmationDialog::selectThenOpen));
            return;
        }
    }
    // The throttle key includes the phone id, so rapid opens of one phone are throttled while
    // different phones do not block each other.
    Throttler::instance().throttle(u"doubleSelectDevice"_s + id, 2000, [&] {
        spawn(context, container.get<DeviceDataNotifier>().doubleSelectDevice(device));
    });
}

// The coroutine takes the device and group id by value so they live in its frame across the
// suspension. The reload closure keeps a pointer to the container, so the list is resynchronised
// after the move.
QCoro::Task<> moveToGroup(StateContainer& container, Device device, QString groupId) {
    RequestMoveGroup request{{device.id.value_or(QString())}, groupId};
    StateContainer* ref = &container;
    std::function<QCoro::Task<ApiResponse<BaseResponse>>()> call = [request] {
        return device_module::moveGroup(request);
    };
    std::function<QCoro::Task<>(const BaseResponse&)> reload = [ref](const BaseResponse&) {
        return ref->get<DeviceDataNotifier>().syncDevicesData();
    };
    auto move = user_action::run<BaseResponse>(u"正在移动云机..."_s, std::move(call), std::move(reload));
    co_await std::move(move);
}

QCoro::Task<QList<LumoContextMenuEntry>> groupEntries(StateContainer& container, Device device) {
    StateContainer* ref = &container;
    auto query = container.get<DeviceDataNotifier>().state().getDeviceGroupInfoList(u"sort"_s, u"ASC"_s);
    // Groups are requested sorted ascending by "sort", and the menu keeps that order.
    const QList<DeviceGroupInfo> groups = co_await std::move(query);
    QList<LumoContextMenuEntry> entries;
    for (const DeviceGroupInfo& info : groups) {
        const QString id = info.group.id;
        const QString title = groupTitle(info.group.name.value_or(QString()));
        // The phone's current group is listed with a suffix and an empty action, so picking it
        // moves nothing.
        if (device.groupId && *device.groupId == id) {
            entries << LumoContextMenuEntry::action(
                title + u"(当前组)"_s, [] {}, true);
            continue;
        }
        entries << LumoContextMenuEntry::action(
            title, [ref, device, id] { HiDefend::spawn(moveToGroup(*ref, device, id)); });
    }
    co_return entries;
}

QList<LumoContextMenuEntry> menuEntries(StateContainer& container, const Device& device,
                                        const QObject* context) {
    const DeviceItemCheckableAttribute attribute =
        device_item_status::getDeviceItemCheckableAttribute(device);
    // Restart, reset and replace need a checkable phone whose label differs from the viewable
    // attribute's label. Opening only needs the phone to be checkable.
    const bool operable =
        attribute.checkable && attribute.label != DeviceItemCheckableAttribute::viewable().label;
    StateContainer* ref = &container;
    // The QPointer lets the open entry do nothing once the context object has been destroyed.
    QPointer<const QObject> owner(context);
    QList<LumoContextMenuEntry> entries;
    if (attribute.checkable)
        entries << LumoContextMenuEntry::action(u"打开云手机"_s, [ref, device, owner] {
            if (owner) open(*ref, device, owner);
        });
    if (operable) {
        entries << LumoContextMenuEntry::action(u"重启云手机"_s, [ref, device] {
            HiDefend::spawn(DeviceRestartConfirmationDialog::show(*ref, device));
        }) << LumoContextMenuEntry::separator();
        entries << LumoContextMenuEntry::action(u"恢复出厂"_s, [ref, device] {
            HiDefend::spawn(DeviceResetConfirmationDialog::show(*ref, device));
        }) << LumoContextMenuEntry::separator();
        entries << LumoContextMenuEntry::action(u"更换云手机"_s, [ref, device] {
            HiDefend::spawn(DeviceReplaceConfirmationDialog::show(*ref, device));
        }) << LumoContextMenuEntry::separator();
    }
    // Only phones with authType 1 get the cancel-authorisation entry.
    if (device.authType.value_or(0) == 1) {
        entries << LumoContextMenuEntry::action(u"取消授权"_s, [ref, device] {
            HiDefend::spawn(device_cancel_auth::showDeviceCancelAuthDialog(*ref, device));
        }) << LumoContextMenuEntry::separator();
    }
    entries << LumoContextMenuEntry::action(u"复制ID"_s, [device] {
        const QString code = device.code.value_or(QString());
        // A phone without a code leaves the clipboard untouched and shows no notice.
        if (code.isEmpty()) return;
        QGuiApplication::clipboard()->setText(code);
        LumoDialog::showNotify(u"复制成功"_s, NoticeType::success);
    });
    entries << LumoContextMenuEntry::action(
        u"重命名"_s, [ref, device] { HiDefend::spawn(DeviceRenameConfirmationDialog::show(*ref, device)); });
    entries << LumoContextMenuEntry::submenu(
        u"移动到分组"_s,
        {LumoContextMenuEntry::deferred([ref, device] { return groupEntries(*ref, device); })});
    return entries;
}

}  // namespace device_row
