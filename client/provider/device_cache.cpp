/*
 * Supplies the AppDatabase that the holders of a container use: the one installed by handIn, or
 * else a single process-wide instance opened on first use.
 */
#include "provider/device_cache.h"

#include "commons/state/state_container.h"
#include "database/app_database.h"

#include <QCoreApplication>

DeviceCache::DeviceCache(StateContainer&) : database_(&unowned()) {}

DeviceCache::DeviceCache(StateContainer&, AppDatabase& database) : database_(&database) {}

void DeviceCache::handIn(StateContainer& container, AppDatabase& database) {
    container.addOverride<DeviceCache>(
        [&database](StateContainer& owner) { return new DeviceCache(owner, database); });
}

AppDatabase& DeviceCache::unowned() {
    static AppDatabase* instance = nullptr;
    if (!instance) {
        instance = new AppDatabase();
        // The post routine runs when the application object is destroyed. Resetting the pointer
        // lets a later call open a fresh instance.
        qAddPostRoutine([] {
            delete instance;
            instance = nullptr;
        });
    }
    return *instance;
}

AppDatabase& deviceCache(StateContainer& container) {
    return container.get<DeviceCache>().database();
}
