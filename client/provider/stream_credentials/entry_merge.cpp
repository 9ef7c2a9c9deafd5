/*
 * Turns a phone's credential answer and its previous stream entry into the entry after a load,
 * line by line. mergeEntry takes the line from the phone's own supplier code, or the load's line
 * when that code is missing or unknown, and hands off to one builder per line. Each builder
 * prefers a usable answer, then a previous entry that is still usable, and otherwise returns an
 * entry that holds nothing but the failed state. answerKey uses the same choice of line, so a
 * phone is looked up under the key its answers are held by.
 */
#include "provider/stream_credentials/entry_merge.h"

#include "provider/cloud_phone_state.h"
#include "provider/device_rights.h"

using cloud_phone_state::code;

namespace stream_credentials {

namespace {

// A missing or unknown code gives no line, so the load's line counts; for example, a phone coded
// "aliyun" in a baiduyun load is merged and keyed as aliyun.
SupplierLine effectiveLine(SupplierLine line, const Device& phone) {
    return supplierLineOf(phone.supplierCode.value_or(QString())).value_or(line);
}

// Takes the entry by value, so a caller can pass an answer or a previous entry without changing
// it.
StreamEntry withState(StreamEntry entry, CloudPhoneState state) {
    entry.state = code(state);
    return entry;
}

// Only the five huaweiyun credentials of an answer.
StreamEntry huaweiyunCredentials(const StreamEntry& answer) {
    // Starts from an empty entry, so nothing else the answer carried survives, such as podId,
    // textureId or a state.
    StreamEntry entry;
    entry.ip = answer.ip;
    entry.port = answer.port;
    entry.aesKey = answer.aesKey;
    entry.sessionId = answer.sessionId;
    entry.token = answer.token;
    return entry;
}

// baiduyun and zebyun: an answer counts only for the cloud id the phone has now.
StreamEntry streamEntry(const Device& phone, const std::optional<StreamEntry>& answer,
                        const std::optional<StreamEntry>& previous) {
    // A phone without a cloud id compares against the empty text, so only an answer or entry whose
    // podId is also missing or empty matches it.
    const QString cloudId = phone.cloudId.value_or(QString());
    if (answer && answer->podId.value_or(QString()) == cloudId)
        return withState(*answer, CloudPhoneState::paused);
    // A previous entry is kept only when it is for the same cloud id and still has a connect URL
    // or token. An entry for an earlier pod is dropped however complete it is.
    if (previous && previous->podId.value_or(QString()) == cloudId &&
        (!previous->connectUrl.value_or(QString()).isEmpty() ||
         !previous->connectToken.value_or(QString()).isEmpty()))
        return withState(*previous, CloudPhoneState::paused);
    return StreamEntry{.state = code(CloudPhoneState::failed)};
}

StreamEntry huaweiyunEntry(const std::optional<StreamEntry>& answer,
                           const std::optional<StreamEntry>& previous) {
    // Only the answer is cut down to its five credentials; a usable previous entry is kept whole.
    if (answer && answer->holdsHuaweiyunCredentials())
        return withState(huaweiyunCredentials(*answer), CloudPhoneState::starting);
    if (previous && previous->holdsHuaweiyunCredentials())
        return withState(*previous, CloudPhoneState::starting);
    return StreamEntry{.state = code(CloudPhoneState::failed)};
}

StreamEntry aliyunEntry(const std::optional<StreamEntry>& answer,
                        const std::optional<StreamEntry>& previous) {
    if (answer && answer->holdsAliyunCredentials()) {
        // A new ticket builds a fresh entry, which drops every other field, with reconnect 1.
        return StreamEntry{.state = code(CloudPhoneState::starting),
                           .instanceId = answer->instanceId,
                           .ticket = answer->ticket,
                           .reconnect = 1};
    }
    if (previous && previous->holdsAliyunCredentials()) {
        StreamEntry entry = withState(*previous, CloudPhoneState::starting);
        // A reused ticket keeps the rest of the previous entry but has its reconnect set to 0.
        entry.reconnect = 0;
        return entry;
    }
    return StreamEntry{.state = code(CloudPhoneState::failed)};
}

// No answer is read here. The previous entry, or an empty one, gets controllable worked out anew
// from isOperable, and owner is false only for authType 2.
StreamEntry zijieyunEntry(const Device& phone, const std::optional<StreamEntry>& previous) {
    StreamEntry entry = previous.value_or(StreamEntry());
    entry.controllable = isOperable(phone);
    entry.owner = phone.authType != 2;
    return withState(entry, CloudPhoneState::starting);
}

}  // namespace

QString answerKey(SupplierLine line, const Device& phone) {
    return effectiveLine(line, phone) == SupplierLine::aliyun ? phone.cloudId.value_or(QString())
                                                              : phone.id.value_or(QString());
}

StreamEntry mergeEntry(SupplierLine line, const Device& phone, const std::optional<StreamEntry>& answer,
                       const std::optional<StreamEntry>& previous) {
    // Dispatches on the effective line, not on the load's line.
    switch (effectiveLine(line, phone)) {
        case SupplierLine::baiduyun:
        case SupplierLine::zebyun:
            return streamEntry(phone, answer, previous);
        case SupplierLine::huaweiyun:
            return huaweiyunEntry(answer, previous);
        case SupplierLine::aliyun:
            return aliyunEntry(answer, previous);
        case SupplierLine::zijieyun:
            return zijieyunEntry(phone, previous);
    }
    // Reached only for a line value outside the five the enum names.
    return StreamEntry{.state = code(CloudPhoneState::failed)};
}

}  // namespace stream_credentials
