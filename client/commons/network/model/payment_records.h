#pragma once

#include "commons/json/json_kind.h"
#include "commons/json/record_io.h"
#include "commons/money.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Orders, pay strings and pay types: what the shop sends when it orders and pays, and what comes back.

// ---- answers ----

// The new order of a purchase or renewal.
struct OrderData {
    std::optional<QString> orderNo;  // a text here; passed on unchanged to the pay-string routines
    std::optional<QString> orderId;
    std::optional<Money> price;  // the amount to pay
    std::optional<double> timout;

    TLR_RECORD_IO_MEMBERS(OrderData)
};

// The answer of both order submissions: 200 success, 700 (purchase) short of stock.
struct OrderSubmitResponse {
    std::optional<QString> msg;
    EnvelopeCode code;
    std::optional<OrderData> data;

    bool isSuccess() const { return code.succeeded(); }

    TLR_RECORD_IO_MEMBERS(OrderSubmitResponse)
};

// The answer of both pay-string routines.
struct OrderStrResponse {
    struct Data {
        std::optional<double> orderStatus;
        std::optional<QString> url;     // the pay string shown as a QR code
        std::optional<qint64> orderNo;  // a number here, read exactly

        TLR_RECORD_IO_MEMBERS(Data)
    };

    std::optional<QString> msg;
    EnvelopeCode code;
    std::optional<Data> data;

    bool isSuccess() const { return code.succeeded(); }

    TLR_RECORD_IO_MEMBERS(OrderStrResponse)
};

struct PayTypeData {
    std::optional<QString> createTime, updateTime, id, payName;
    std::optional<qint64> payType;  // the code sent as payType; choosing an entry without one chooses 1
    std::optional<Json> alias;
    std::optional<qint64> sort;
    std::optional<QString> appIcon;
    std::optional<QString> pcIcon;  // the picture the pay-type list shows
    std::optional<QString> showTerminal;
    std::optional<qint64> isStart, delFlag;
    std::optional<Json> createId, updateId;

    TLR_RECORD_IO_MEMBERS(PayTypeData)
};

struct PayTypeResponseData {
    std::optional<QString> msg;
    EnvelopeCode code;
    std::optional<QList<PayTypeData>> data;  // none or empty: pay through the order channel instead

    bool isSuccess() const { return code.succeeded(); }

    TLR_RECORD_IO_MEMBERS(PayTypeResponseData)
};

// ---- requests: every key is written, in this order, null included ----

// A purchase (single or bulk).
struct RequestNewOrderCommit {
    std::optional<QString> skuId;
    std::optional<QString> collectId;   // the chosen coupon; none for no coupon
    std::optional<QString> activityId;  // the offer's gift offer
    std::optional<QString> ladderId;    // the quantity step of a bulk purchase; none for a single one
    QString cloudDeviceCategoryId;
    qint64 amount = 0;  // number of phones
    bool isBuyAccelerator = false;

    // isApp is always 2, buyMachineOrSeconds and activityAmount always null.
    template <class Self, class Io>
    static void fields(Self& r, Io& io);
    Json toJson() const;
};

// A renewal (single, bulk, or from the expiry reminder).
struct RequestOrderRenew {
    std::optional<QString> skuId;
    std::optional<QString> expirationReminderId;
    std::optional<QString> activityId;
    std::optional<QString> collectId;
    std::optional<QString> ladderId;
    QStringList userProductIds;
    bool isBuyAccelerator = false;

    // The renewal an expiry reminder offers: its one phone, with the accelerator.
    static RequestOrderRenew forExpiryReminder(QString skuId, QString expirationReminderId,
                                               QString userProductId);

    // renewalSeconds is always null.
    template <class Self, class Io>
    static void fields(Self& r, Io& io);
    Json toJson() const;
};

// The query of the order-channel pay string.
struct RequestOrderStr {
    std::optional<QString> orderNo;
    qint64 payType = 0;

    // source is always "pc".
    template <class Self, class Io>
    static void fields(Self& r, Io& io);
    Json toJson() const;
};

// The query of the payment-state check: the order number as a decimal integer.
struct RequestOrderState {
    qint64 orderNo = 0;

    // The order number of an order record: only ASCII digits, within 64 bits. None for anything else, so
    // a malformed or oversized number is never sent as some other order's number.
    static std::optional<RequestOrderState> fromOrderNo(const QString& orderNo);

    template <class Self, class Io>
    static void fields(Self& r, Io& io);
    Json toJson() const;
};
