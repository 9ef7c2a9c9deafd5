#pragma once

#include <QString>

#include <optional>
#include <variant>

// The two notices that follow a session the service has ended, with the texts they show. The account
// screens draw them (BanConfirmationDialog, OfflineConfirmationDialog); the wording lives here so that
// every way of showing them says the same.
struct BanNotice {
    static constexpr const char* tag = "BanConfirmationDialog";
    std::optional<QString> reason;
    std::optional<QString> time;  // already "yyyy-MM-dd HH:mm:ss"

    static QString title() { return QStringLiteral("封禁提醒"); }
    // Followed by the link that opens the product web site.
    static QString appealText() { return QStringLiteral("如需申诉请"); }
    static QString appealLink() { return QStringLiteral("联系客服"); }

    bool operator==(const BanNotice&) const = default;
};

struct OfflineNotice {
    static constexpr const char* tag = "OfflineConfirmationDialog";
    std::optional<qint64> outType;
    std::optional<QString> deviceName;
    QString clientName;

    static QString title() { return QStringLiteral("下线通知"); }
    QString message() const;
    // The device named in the message ("Mi 11(Android客户端)"); empty for the types that name none.
    QString devicePart() const;

    bool operator==(const OfflineNotice&) const = default;
};

using SessionNotice = std::variant<BanNotice, OfflineNotice>;
