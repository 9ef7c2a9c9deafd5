#pragma once

#include "commons/box/device_sort_option.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// The one persisted settings record. Maps keep their insertion order: the last entry of `loginList`
// is the active account. `loginList` and `rememberList` hold the stored form of their values (the
// protected text, or a plain text kept by an earlier client); the accessors in Global unprotect them.
struct PersistentData {
    using AccountTexts = QList<QPair<QString, std::optional<QString>>>;
    using AccountMillis = QList<QPair<QString, std::optional<qint64>>>;

    bool rememberMe = false;                             // 0
    bool closeSilently = false;                          // 1
    bool quitOnClose = false;                            // 2
    bool landscapeMode = false;                          // 3
    QString zoomLevel = QStringLiteral("40%");           // 4
    QString resolutionRadio;                             // 5
    qint64 videoLevel = 4;                               // 6
    qint64 previewVideoQuality = 0;                      // 20
    AccountTexts loginList;                              // 7
    QStringList authList;                                // 8
    QStringList noWeakPasswordList;                      // 9
    bool haveNoAccessDevice = false;                     // 10
    QStringList expireWarningList;                       // 11
    bool autoLogin = false;                              // 12
    AccountTexts rememberList;                           // 13
    std::optional<QDateTime> previousActivityPopupTime;  // 14
    std::optional<QDateTime> previousCouponPopupTime;    // 15
    std::optional<DeviceSortOption> deviceSort;          // 16
    std::optional<DeviceSortOption> groupSort;           // 17
    AccountMillis previousExpirationDataTimeMap;         // 18
    bool showPreviewExpirationTime = false;              // 19

    bool operator==(const PersistentData&) const = default;
};

Q_DECLARE_METATYPE(PersistentData::AccountTexts)
