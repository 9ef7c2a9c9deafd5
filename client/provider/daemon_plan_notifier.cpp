/*
 * Holds the state of the app-daemon page: the plan being edited, its keep-alive and timed-restart
 * settings, the target apps, the active page and the run-log dialog. Every change copies the state
 * through copyWith and publishes the copy; there an empty id or log id means none, and a log type
 * fromCode does not know is stored as none. updatePlan either replaces one type's settings or
 * loads a whole saved plan record, selecting its phones in the device tree as it goes. The page
 * table is shared by the index and key lookups, so both forms of the active page agree.
 */
#include "provider/daemon_plan_notifier.h"

#include "commons/async/hi_defend.h"
#include "commons/network/model/daemon_plan_record.h"
#include "provider/device_tree_notifier.h"

namespace {

using namespace Qt::StringLiterals;

// A timer value as sent, or the fallback when there is none.
Json valueOr(const std::optional<Json>& value, Json fallback) {
    // A JSON null counts as absent too, so a null hours field becomes the fallback 0.
    return value && !value->is_null() ? *value : fallback;
}

}  // namespace

namespace daemon_type {

const QList<DaemonType>& values() {
    // The only types fromCode and availableTypes know, in this order.
    static const QList<DaemonType> all{DaemonType::daemon, DaemonType::restart};
    return all;
}

int codeOf(DaemonType type) {
    return static_cast<int>(type);
}

QString labelOf(DaemonType type) {
    switch (type) {
        case DaemonType::daemon:
            return u"应用保活"_s;
        case DaemonType::restart:
            return u"定时重启"_s;
    }
    // Reached only for a value outside the enum, which gets an empty label.
    return {};
}

// Any code not belonging to one of the two types gives nullopt, and copyWith relies on this to
// drop unknown log types.
std::optional<DaemonType> fromCode(qint64 code) {
    for (DaemonType type : values()) {
        if (codeOf(type) == code) return type;
    }
    return std::nullopt;
}

}  // namespace daemon_type

QString toText(DaemonType type) {
    return u"DaemonType(%1, %2)"_s.arg(daemon_type::codeOf(type)).arg(daemon_type::labelOf(type));
}

namespace daemon_plan {

const QList<DaemonPlanPage>& daemonPlanPages() {
    // Index 0 is the editor page and index 1 the records page; activePageIndex and activePageKey
    // translate between the two forms through this order.
    static const QList<DaemonPlanPage> pages{{editorPage, u"创建应用守护"_s},
                                             {recordsPage, u"查看全部计划"_s}};
    return pages;
}

Json defaultSettings(DaemonType type) {
    // The keep-alive plan holds only a fixed text value; a restart plan starts at zero hours,
    // minutes and seconds, run once.
    if (type == DaemonType::daemon) return json_kind::toStd(keepAliveText);
    Json record = Json::object();
    record["hours"] = 0;
    record["minutes"] = 0;
    record["seconds"] = 0;
    record["times"] = 1;
    return record;
}

}  // namespace daemon_plan

DaemonPlanState DaemonPlanState::copyWith(Changes changes) const {
    DaemonPlanState next = *this;
    // An empty string clears the id, so init and a reset can unset it through the same optional.
    if (changes.id) next.id = changes.id->isEmpty() ? std::nullopt : changes.id;
    if (changes.plans) next.plans = std::move(*changes.plans);
    if (changes.apps) next.apps = std::move(*changes.apps);
    if (changes.activePageCode) next.activePageCode = std::move(*changes.activePageCode);
    if (changes.showExecutionDetails) next.showExecutionDetails = *changes.showExecutionDetails;
    if (changes.detailLogId) {
        next.detailLogId = changes.detailLogId->isEmpty() ? std::nullopt : changes.detailLogId;
    }
    if (changes.detailLogType) {
        // A type fromCode does not know is stored as none rather than as its number.
        next.detailLogType =
            daemon_type::fromCode(*changes.detailLogType) ? changes.detailLogType : std::nullopt;
    }
    return next;
}

std::optional<QString> DaemonPlanState::activePageKey() const {
    // activePageCode holds either a key or an index; a key is returned as given, even when no page
    // has it.
    if (const auto* key = std::get_if<QString>(&activePageCode)) return *key;
    const int index = std::get<int>(activePageCode);
    const auto& pages = daemon_plan::daemonPlanPages();
    // An index outside the page table has no key: -1 or 2 both give nullopt.
    if (index < 0 || index >= pages.size()) return std::nullopt;
    return pages.at(index).key;
}

int DaemonPlanState::activePageIndex() const {
    if (const int* index = std::get_if<int>(&activePageCode)) return *index;
    const QString& key = std::get<QString>(activePageCode);
    const auto& pages = daemon_plan::daemonPlanPages();
    for (int i = 0; i < pages.size(); ++i) {
        if (pages.at(i).key == key) return i;
    }
    // -1 for a key that no page has.
    return -1;
}

DaemonPlanPage DaemonPlanState::activePage() const {
    const std::optional<QString> key = activePageKey();
    for (const DaemonPlanPage& page : daemon_plan::daemonPlanPages()) {
        if (key && page.key == *key) return page;
    }
    // A default-constructed page when the key is unknown or the index is out of range.
    return {};
}

QList<DaemonType> DaemonPlanState::availableTypes() const {
    QList<DaemonType> out;
    for (DaemonType type : daemon_type::values()) {
        // The types with no plan yet, in values() order, which are the ones that can still be
        // added.
        if (!plans.contains(type)) out << type;
    }
    return out;
}

DaemonPlanNotifier::DaemonPlanNotifier(StateContainer& container)
    : Notifier(container, DaemonPlanState{.ref = &container}) {}

void DaemonPlanNotifier::init() {
    // activePageCode is not passed, so the page shown is left as it was.
    publish(state().copyWith({.id = QString(),
                              .plans = DaemonPlans{},
                              .apps = DaemonApps{},
                              .showExecutionDetails = false,
                              .detailLogId = QString(),
                              .detailLogType = -1}));
}

void DaemonPlanNotifier::switchActivePage(DaemonPageCode page, bool reset) {
    // Asking for the page already active does nothing, even with reset set.
    if (page == state().activePageCode) return;
    // Resetting matters only while a plan is loaded: the device tree goes back to its daemon start
    // and the plan, apps and log id are cleared with the page change, while detailLogType is kept.
    if (reset && state().id) {
        container().get<DeviceTreeNotifier>().init(DeviceTreeType::daemon);
        publish(state().copyWith({.id = QString(),
                                  .plans = DaemonPlans{},
                                  .apps = DaemonApps{},
                                  .activePageCode = std::move(page),
                                  .showExecutionDetails = false,
                                  .detailLogId = QString()}));
        return;
    }
    publish(state().copyWith({.activePageCode = std::move(page)}));
}

void DaemonPlanNotifier::addPlan(DaemonType type) {
    DaemonPlans plans = state().plans;
    // Replaces any settings already held for that type.
    plans.insert(type, daemon_plan::defaultSettings(type));
    publish(state().copyWith({.plans = std::move(plans)}));
}

void DaemonPlanNotifier::removePlan(DaemonType type) {
    DaemonPlans plans = state().plans;
    plans.remove(type);
    publish(state().copyWith({.plans = std::move(plans)}));
}

void DaemonPlanNotifier::updatePlan(Json value, std::optional<DaemonType> type) {
    if (type) {
        DaemonPlans plans = state().plans;
        plans.insert(*type, std::move(value));
        publish(state().copyWith({.plans = std::move(plans)}));
        return;
    }
    // Without a type the value must be a whole plan record; anything that isn't an object is
    // ignored.
    if (!value.is_object()) return;
    const DaemonPlanRecord plan = DaemonPlanRecord::fromJson(value);

    // Built fresh, so types and apps the record doesn't switch on are dropped from the state.
    DaemonPlans plans;
    if (DaemonPlanRecord::isOn(plan.isKeepAlive))
        plans.insert(DaemonType::daemon, daemon_plan::defaultSettings(DaemonType::daemon));
    if (DaemonPlanRecord::isOn(plan.isTimedReboot)) {
        Json record = Json::object();
        // Missing timers default to 0 hours, minutes and seconds and 1 cycle, as a new restart
        // plan does.
        record["hours"] = valueOr(plan.hours, 0);
        record["minutes"] = valueOr(plan.minutes, 0);
        record["seconds"] = valueOr(plan.seconds, 0);
        record["times"] = valueOr(plan.cycleCount, 1);
        plans.insert(DaemonType::restart, std::move(record));
    }

    DaemonApps apps;
    for (const DaemonPlanApp& app : plan.targetAppsVoList.value_or(QList<DaemonPlanApp>())) {
        // An app counts only with both names given.
        const QString packageName = app.packageName.value_or(QString());
        const QString appName = app.appName.value_or(QString());
        if (!packageName.isEmpty() && !appName.isEmpty()) apps.insert(packageName, appName);
    }

    // The record's phones replace the device tree's selection without being awaited; with none
    // listed the tree is left as it is.
    const QStringList phones = plan.userProductIds.value_or(QStringList());
    if (!phones.isEmpty()) {
        DeviceTreeNotifier::SelectOptions replace;
        replace.init = true;
        spawn(this, container().get<DeviceTreeNotifier>().selectDevices(phones, replace));
    }

    // A record without an id gives an empty string, which copyWith turns into no id; the editor
    // page is then shown.
    publish(state().copyWith({.id = plan.id.value_or(QString()),
                              .plans = std::move(plans),
                              .apps = std::move(apps),
                              .activePageCode = daemon_plan::editorPage}));
}

void DaemonPlanNotifier::addApp(const QString& packageName, const QString& appName) {
    DaemonApps apps = state().apps;
    // Overwrites the name of a package already listed.
    apps.insert(packageName, appName);
    publish(state().copyWith({.apps = std::move(apps)}));
}

void DaemonPlanNotifier::updateApp(const QString& oldPackageName, const QString& packageName,
                                   const QString& appName) {
    // Rebuilt from the held entries in turn. With apps {a: A, b: B}, updateApp(a, b, X) gives {b:
    // X} whichever row comes first, since the old row and the row it ran into both end under b
    // with the new name.
    DaemonApps apps;
    for (const auto& [package, name] : state().apps.entries()) {
        if (package == oldPackageName) {
            apps.insert(packageName, appName);
        } else if (package == packageName) {
            // The row the edit ran into: the user's new name wins wherever the merged row ends up.
            apps.insertIfAbsent(package, appName);
        } else {
            apps.insert(package, name);
        }
    }
    publish(state().copyWith({.apps = std::move(apps)}));
}

void DaemonPlanNotifier::removeApp(const QString& packageName) {
    DaemonApps apps = state().apps;
    apps.remove(packageName);
    publish(state().copyWith({.apps = std::move(apps)}));
}

void DaemonPlanNotifier::setShowExecutionDetails(bool show, const QString& runId, int operationType) {
    const DaemonPlanState& held = state();
    // An empty runId matches a state with no log id, because copyWith stores an empty id as none;
    // the type is compared as given.
    const bool sameId = runId.isEmpty() ? !held.detailLogId.has_value() : held.detailLogId == runId;
    // Nothing is published when show, id and type all match what is held.
    if (show == held.showExecutionDetails && sameId && held.detailLogType == operationType) return;
    // A call that differs only in a type the state drops leaves an equal record; the run-log dialog still
    // asks for the details again, so it is published anyway.
    setState(
        held.copyWith({.showExecutionDetails = show, .detailLogId = runId, .detailLogType = operationType}),
        /*republish=*/true);
}
