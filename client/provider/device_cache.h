#pragma once

class AppDatabase;
class StateContainer;

// The phone cache the holders read and write. The app root opens it and hands it to its container; a
// container that no app root set up (a test's, a tool's) shares one opened at the usual place instead.
class DeviceCache {
  public:
    explicit DeviceCache(StateContainer& container);
    DeviceCache(StateContainer& container, AppDatabase& database);

    AppDatabase& database() { return *database_; }

    // Hands `database` to every holder of `container` that asks for the cache.
    static void handIn(StateContainer& container, AppDatabase& database);
    // The cache of containers without one of their own, opened on first use and closed with the
    // application object, while Qt can still end the database thread cleanly.
    static AppDatabase& unowned();

  private:
    AppDatabase* database_;
};

// The cache of the holders of this container.
AppDatabase& deviceCache(StateContainer& container);
