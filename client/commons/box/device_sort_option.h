#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The orderings of the phone and group lists. The settings record keeps an option by its name, so
// the names are part of the settings file and must not change.
class DeviceSortOption {
  public:
    enum Value : quint8 { unsorted, timeAsc, timeDesc, nameAsc, nameDesc, groupAsc, groupDesc, custom };

    constexpr DeviceSortOption(Value value = unsorted) : value_(value) {}
    constexpr operator Value() const { return value_; }

    QString name() const;
    // The sort key handed to the cache queries ("" for none) and its direction ("ASC", "DESC" or "").
    QString field() const;
    QString type() const;
    // The menu text and icon.
    QString title() const;
    QString icon() const;
    // "DeviceSortOption(field: endTime, type: ASC, title: 时间升序, icon: ...)"
    QString toString() const;

    static std::optional<DeviceSortOption> fromName(QStringView name);
    // In declaration order.
    static const std::array<DeviceSortOption, 8>& values();
    // The options of the list of all phones: every one but the group orderings, in declaration order.
    static const std::array<DeviceSortOption, 6>& devicesOfAllSortOptions();

  private:
    Value value_;
};

Q_DECLARE_METATYPE(DeviceSortOption)
