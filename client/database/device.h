#pragma once

#include "commons/json/record_io.h"
#include "database/sql_session.h"

#include <QString>
#include <QStringList>
#include <QTypeInfo>

#include <optional>

// One cached phone: a row of `devices`, and the service's phone record read through its JSON form.
// Every field may be absent; a record read from the table always has its id. Built with designated
// initialisers (`Device{.id = "1024", .name = "..."}`), `fromJson`, or `Devices::map`.
struct Device {
    std::optional<QString> id{};
    std::optional<QString> userId{};
    std::optional<qint64> authorizedId{};
    std::optional<QString> name{};
    std::optional<QString> code{};
    std::optional<QString> groupId{};
    std::optional<QString> type{};
    std::optional<QString> skuId{};
    std::optional<QString> spuId{};
    std::optional<QString> cloudId{};
    std::optional<qint64> uphoneId{};
    std::optional<qint64> accessType{};
    std::optional<qint64> isAuthorizedOperate{};
    std::optional<qint64> seconds{};
    std::optional<QString> endTime{};
    std::optional<QString> mark{};
    std::optional<qint64> sort{};
    std::optional<QString> categoryCode{};
    std::optional<QString> supplierCode{};
    std::optional<QString> aliasSupplierCode{};
    std::optional<QString> orderId{};
    std::optional<qint64> orderDetailId{};
    std::optional<qint64> authType{};
    std::optional<qint64> freezeStatus{};
    std::optional<qint64> cloudStatus{};
    std::optional<QString> uuid{};
    std::optional<QString> nickName{};
    std::optional<qint64> cityId{};
    std::optional<qint64> hasRoot{};
    std::optional<QString> now{};
    std::optional<QString> categoryId{};
    std::optional<qint64> endDateSort{};
    std::optional<qint64> connect{};
    std::optional<QString> icon{};
    std::optional<QString> channel{};
    std::optional<QString> serial{};
    std::optional<QString> screen{};
    std::optional<QString> serveIp{};
    std::optional<QString> serverUrl{};
    std::optional<QString> tlrCloudPhoneDisplay{};
    std::optional<double> price{};
    std::optional<qint64> isMacro{};
    std::optional<qint64> isGuardPlan{};
    std::optional<qint64> isProxy{};
    std::optional<qint64> isBindIp{};
    std::optional<QString> shiftTime{};

    // Each field from the key of its name; absent or null gives none, a value of another kind than
    // the field's (a numeric id, say) throws JsonKindError.
    static Device fromJson(const Json& json);
    // All 46 keys in table order, absent fields as null.
    Json toJson() const;
    // `id` always (NULL when absent, so the table gives the row a new id), the rest only when present.
    SqlColumns toColumns() const;
    // "Device(id: 1024, userId: null, ...)"
    QString toString() const;
    // The names of the fields whose values differ from `other`'s, in table order.
    QStringList differingFields(const Device& other) const;

    bool operator==(const Device&) const = default;

    // In the order of the table's columns: the key first.
    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("id", r.id);
        io.text("userId", r.userId);
        io.integer("authorizedId", r.authorizedId);
        io.text("name", r.name);
        io.text("code", r.code);
        io.text("groupId", r.groupId);
        io.text("type", r.type);
        io.text("skuId", r.skuId);
        io.text("spuId", r.spuId);
        io.text("cloudId", r.cloudId);
        io.integer("uphoneId", r.uphoneId);
        io.integer("accessType", r.accessType);
        io.integer("isAuthorizedOperate", r.isAuthorizedOperate);
        io.integer("seconds", r.seconds);
        io.text("endTime", r.endTime);
        io.text("mark", r.mark);
        io.integer("sort", r.sort);
        io.text("categoryCode", r.categoryCode);
        io.text("supplierCode", r.supplierCode);
        io.text("aliasSupplierCode", r.aliasSupplierCode);
        io.text("orderId", r.orderId);
        io.integer("orderDetailId", r.orderDetailId);
        io.integer("authType", r.authType);
        io.integer("freezeStatus", r.freezeStatus);
        io.integer("cloudStatus", r.cloudStatus);
        io.text("uuid", r.uuid);
        io.text("nickName", r.nickName);
        io.integer("cityId", r.cityId);
        io.integer("hasRoot", r.hasRoot);
        io.text("now", r.now);
        io.text("categoryId", r.categoryId);
        io.integer("endDateSort", r.endDateSort);
        io.integer("connect", r.connect);
        io.text("icon", r.icon);
        io.text("channel", r.channel);
        io.text("serial", r.serial);
        io.text("screen", r.screen);
        io.text("serveIp", r.serveIp);
        io.text("serverUrl", r.serverUrl);
        io.text("tlrCloudPhoneDisplay", r.tlrCloudPhoneDisplay);
        io.number("price", r.price);
        io.integer("isMacro", r.isMacro);
        io.integer("isGuardPlan", r.isGuardPlan);
        io.integer("isProxy", r.isProxy);
        io.integer("isBindIp", r.isBindIp);
        io.text("shiftTime", r.shiftTime);
    }
};

// Its fields hold no pointers into the record itself, so lists of thousands of phones grow by
// moving memory instead of moving 46 fields one by one.
Q_DECLARE_TYPEINFO(Device, Q_RELOCATABLE_TYPE);

size_t qHash(const Device& device, size_t seed = 0) noexcept;
