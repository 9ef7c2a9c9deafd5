/*
 * Reads an answer of the service into the session notice it calls for, and builds the texts those
 * notices show. noticeFor first requires the answer and its data to be objects, then chooses on
 * the envelope code: 113 gives a ban notice timed by createTime, 401 with outType 4 a ban notice
 * timed by operateTime, and any other 401 an offline notice whose client name comes from
 * clientKindName. The readers in the anonymous namespace give nullopt for a member that is missing
 * or of the wrong JSON type, so no field is guessed.
 */
#include "commons/network/request/session_signals.h"

#include "commons/json/envelope_code.h"
#include "commons/methods.h"

namespace {

// Signed and unsigned JSON integers both count; a float or a numeric string such as "1" gives
// nullopt rather than a parsed number.
std::optional<qint64> integerOf(const Json* value) {
    if (value && value->is_number_integer()) return value->get<qint64>();
    if (value && value->is_number_unsigned()) return static_cast<qint64>(value->get<quint64>());
    return std::nullopt;
}

std::optional<QString> textOf(const Json* value) {
    if (value && value->is_string()) return json_kind::toQString(value->get<std::string>());
    return std::nullopt;
}

// Null when the key is absent; every caller passes an object, as noticeFor checks is_object before
// reading.
const Json* member(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() ? &*it : nullptr;
}

// A ban time the service sent in some other shape than a text is left out rather than guessed at.
std::optional<QString> banTime(const Json& data, const char* key) {
    const auto text = textOf(member(data, key));
    return text ? methods::formatDateTime(*text) : std::nullopt;
}

BanNotice banNotice(const Json& data, const char* timeKey) {
    return BanNotice{textOf(member(data, "remark")), banTime(data, timeKey)};
}

}  // namespace

// Types 1 and 2 give, for example, "Mi 11(Android客户端)"; a missing device name still leaves
// "(Android客户端)".
QString OfflineNotice::devicePart() const {
    const qint64 type = outType.value_or(0);
    if (type != 1 && type != 2) return {};
    return deviceName.value_or(QString()) + QStringLiteral("(") + clientName + QStringLiteral(")");
}

// A missing outType counts as 0 and takes the default text, as do 4 and any other value.
QString OfflineNotice::message() const {
    const QString device = devicePart();
    switch (outType.value_or(0)) {
        case 1:
            return QStringLiteral("本设备登录的账号已被下线，如不是您在常用设备") + device +
                   QStringLiteral("上对本设备操作下线，请尽快修改密码以保证您账号的安全。");
        case 2:
            return QStringLiteral("您的密码在设备") + device + QStringLiteral("上被修改，请重新登录。");
        case 3:
            return QStringLiteral("您的密码已被管理员修改，请重新登录。");
        default:
            return QStringLiteral("本设备登录的账号已被下线，请重新登录。");
    }
}

namespace session_signals {

QString clientKindName(const Json* clientType) {
    switch (integerOf(clientType).value_or(0)) {
        case 1:
            return QStringLiteral("iOS客户端");
        case 2:
            return QStringLiteral("Android客户端");
        case 3:
            return QStringLiteral("小程序客户端");
        case 4:
            return QStringLiteral("H5版客户端");
        case 5:
            return QStringLiteral("PC客户端");
        default:
            return QStringLiteral("未知客户端");
    }
}

std::optional<SessionNotice> noticeFor(const Json& answer) {
    if (!answer.is_object()) return std::nullopt;
    const Json* data = member(answer, "data");
    if (!data || !data->is_object()) return std::nullopt;
    // Read only after data is known to be an object, so an answer without object data never yields
    // a notice, even with code 113.
    const EnvelopeCode code = EnvelopeCode::read(member(answer, "code"));
    if (code == 113) return banNotice(*data, "createTime");
    if (code != 401) return std::nullopt;
    const auto outType = integerOf(member(*data, "outType"));
    // On a 401, outType 4 means a ban, timed by operateTime rather than by the createTime a 113
    // uses.
    if (outType == 4) return banNotice(*data, "operateTime");
    return OfflineNotice{outType, textOf(member(*data, "deviceName")),
                         clientKindName(member(*data, "clientType"))};
}

}  // namespace session_signals
