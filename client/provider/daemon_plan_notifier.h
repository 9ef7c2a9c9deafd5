#pragma once

#include "commons/json/json_kind.h"
#include "commons/state/notifier.h"
#include "commons/state/state_container.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

// The kinds a keep-alive plan can hold; the numbers are the service's codes (also the operation types of
// its run logs), so the enum orders by code.
enum class DaemonType : int { daemon = 1, restart = 2 };

namespace daemon_type {

// In declaration order.
const QList<DaemonType>& values();
int codeOf(DaemonType type);
QString labelOf(DaemonType type);
std::optional<DaemonType> fromCode(qint64 code);

}  // namespace daemon_type

// "DaemonType(1, 应用保活)"
QString toText(DaemonType type);

// What a removal confirmation is about: a kind row, an app row, or a whole saved plan.
enum class DaemonPlanRemoveType { plan, app, all };

// A map that keeps its keys in the order they were first written; writing an existing key replaces its
// value in place.
template <class K, class V>
class InsertionOrderedMap {
  public:
    using Entry = std::pair<K, V>;

    void insert(const K& key, V value) {
        for (Entry& entry : entries_) {
            if (entry.first == key) {
                entry.second = std::move(value);
                return;
            }
        }
        entries_.append({key, std::move(value)});
    }
    // Writes only a key that is not there yet.
    void insertIfAbsent(const K& key, V value) {
        if (!contains(key)) entries_.append({key, std::move(value)});
    }
    void remove(const K& key) {
        entries_.removeIf([&](const Entry& entry) { return entry.first == key; });
    }
    bool contains(const K& key) const { return find(key) != nullptr; }
    const V* find(const K& key) const {
        for (const Entry& entry : entries_) {
            if (entry.first == key) return &entry.second;
        }
        return nullptr;
    }
    QList<K> keys() const {
        QList<K> out;
        for (const Entry& entry : entries_) out << entry.first;
        return out;
    }
    const QList<Entry>& entries() const { return entries_; }
    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }

    bool operator==(const InsertionOrderedMap&) const = default;

  private:
    QList<Entry> entries_;
};

// Kind → its settings: the keep-alive text, or the restart record {hours, minutes, seconds, times}.
using DaemonPlans = InsertionOrderedMap<DaemonType, Json>;
// Package name → app name.
using DaemonApps = InsertionOrderedMap<QString, QString>;
// A page of the keep-alive dialog by its key or by its index in the page table.
using DaemonPageCode = std::variant<QString, int>;

struct DaemonPlanPage {
    QString key;
    QString title;
    bool operator==(const DaemonPlanPage&) const = default;
};

namespace daemon_plan {

inline const QString keepAliveText = QStringLiteral("确保应用在后台持续运行，避免被系统自动清理或进程终止");
inline const QString editorPage = QStringLiteral("saveDaemonPlan");
inline const QString recordsPage = QStringLiteral("daemonPlanRecords");

// The pages of the keep-alive dialog in tab order: the editor, then the plan list.
const QList<DaemonPlanPage>& daemonPlanPages();
// The settings a newly added kind starts with.
Json defaultSettings(DaemonType type);

}  // namespace daemon_plan

// The keep-alive dialog's state: its page, the plan being edited and the run-log detail pane. The plan's
// phones are the picker's selection in its keep-alive mode.
struct DaemonPlanState {
    StateContainer* ref = nullptr;
    std::optional<QString> id{};  // the plan loaded for editing; none for a new one
    DaemonPlans plans{};
    DaemonApps apps{};
    DaemonPageCode activePageCode = -1;
    bool showExecutionDetails = false;
    std::optional<QString> detailLogId{};
    std::optional<int> detailLogType{};  // always a DaemonType code

    // Absent fields keep the held value.
    struct Changes {
        std::optional<QString> id{};  // empty clears
        std::optional<DaemonPlans> plans{};
        std::optional<DaemonApps> apps{};
        std::optional<DaemonPageCode> activePageCode{};
        std::optional<bool> showExecutionDetails{};
        std::optional<QString> detailLogId{};  // empty clears
        std::optional<int> detailLogType{};    // anything but a kind code clears
    };
    DaemonPlanState copyWith(Changes changes) const;

    // The key of the page shown; none for an index outside the page table.
    std::optional<QString> activePageKey() const;
    // -1 for a key that names no page.
    int activePageIndex() const;
    // The entry of the page shown; an empty entry when none is.
    DaemonPlanPage activePage() const;
    // The kinds the plan does not hold yet, in declaration order.
    QList<DaemonType> availableTypes() const;

    bool operator==(const DaemonPlanState&) const = default;
};

class DaemonPlanNotifier : public Notifier<DaemonPlanState> {
  public:
    explicit DaemonPlanNotifier(StateContainer& container);

    // Clears the plan and the detail pane; the page stays.
    void init();
    // Nothing when `page` is the page shown. With `reset` a loaded plan is dropped and the picker emptied;
    // a new plan survives.
    void switchActivePage(DaemonPageCode page, bool reset = false);
    void addPlan(DaemonType type);
    void removePlan(DaemonType type);
    // With `type`: that kind's settings. Without: loads a plan record of the service into the editor and
    // hands its phones to the picker (not awaited).
    void updatePlan(Json value, std::optional<DaemonType> type = std::nullopt);
    // A known package keeps its place and takes the new name.
    void addApp(const QString& packageName, const QString& appName);
    // Edits the row of `oldPackageName` in place. Given the package of another row, the two become one row
    // at the earlier place with the edited name.
    void updateApp(const QString& oldPackageName, const QString& packageName, const QString& appName);
    void removeApp(const QString& packageName);
    void setShowExecutionDetails(bool show, const QString& runId = {}, int operationType = -1);

  private:
    void publish(DaemonPlanState next) { setState(std::move(next)); }
};

namespace daemon_plan {

inline DaemonPlanNotifier& daemonPlanProvider(StateContainer& container) {
    return container.get<DaemonPlanNotifier>();
}

}  // namespace daemon_plan
