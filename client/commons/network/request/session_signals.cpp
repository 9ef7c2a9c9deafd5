#include "commons/network/request/session_signals.h"

#include "commons/global.h"
#include "commons/log/tlr_logs.h"
#include "commons/methods.h"
#include "commons/network/request/session_notice_dialogs.h"
#include "commons/network/request/session_seams.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "provider/global_data_notifier.h"
#include "provider/user_data_notifier.h"
#include "screen/frame_seams.h"

#include <QCoro/QCoroSignal>
#include <QObject>

namespace {

session_seams::TokenReader& tokenReader() {
    static session_seams::TokenReader reader;
    return reader;
}

std::optional<qint64> integerOf(const Json* value) {
    if (value && value->is_number_integer()) return value->get<qint64>();
    if (value && value->is_number_unsigned()) return static_cast<qint64>(value->get<quint64>());
    return std::nullopt;
}

std::optional<QString> textOf(const Json* value) {
    if (value && value->is_string()) return json_kind::toQString(value->get<std::string>());
    return std::nullopt;
}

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

// The account whose stored token goes: the signed-in user's, or the last one that signed in when no user
// record is loaded.
std::optional<QString> accountToForget(StateContainer& ref) {
    const UserDataState& session = ref.get<UserDataNotifier>().state();
    if (session.data) return session.data->mobile;
    const QVariant active = Global::getPersistentData(QStringLiteral("activeUser"));
    return active.isValid() && !active.isNull() ? std::optional<QString>(active.toString()) : std::nullopt;
}

QCoro::Task<> signOut() {
    LumoDialog::showLoading(QStringLiteral("正在清理数据..."));
    try {
        if (StateContainer* ref = Global::ref) {
            const auto account = accountToForget(*ref);
            ref->get<GlobalDataNotifier>().setPersistentData(
                QStringLiteral("userToken"),
                QVariantMap{{QStringLiteral("user"), account ? QVariant(*account) : QVariant()}});
            co_await ref->get<UserDataNotifier>().switchUser();
        }
    } catch (...) {
        LumoDialog::closeLoading();
        throw;
    }
    LumoDialog::closeLoading();
    if (const auto& openLogin = frame_seams::openLoginDialog()) {
        openLogin();
    } else {
        TlrLogs::warn(QStringLiteral("Forced sign-out: the login dialog is not available yet."),
                      QStringLiteral("session"));
    }
}

// Two answers that end the session may arrive together. The second forced sign-out joins the one in
// flight instead of clearing the session again while the first is still at it.
class ForcedLogoutGate : public QObject {
    Q_OBJECT
  public:
    static ForcedLogoutGate& instance() {
        static auto* gate = new ForcedLogoutGate;
        return *gate;
    }
    bool running = false;
    int waiters = 0;

  Q_SIGNALS:
    void finished();
};

}  // namespace

namespace session_seams {

void setTokenReader(TokenReader reader) {
    tokenReader() = std::move(reader);
}

QString currentToken() {
    if (tokenReader()) return tokenReader()().value_or(QString());
    if (!Global::ref) return {};
    const auto* session = Global::ref->find<UserDataNotifier>();
    return session ? session->state().token.value_or(QString()) : QString();
}

}  // namespace session_seams

QString OfflineNotice::message() const {
    const QString device =
        deviceName.value_or(QString()) + QStringLiteral("(") + clientName + QStringLiteral(")");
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
    const auto code = integerOf(member(answer, "code"));
    if (code == 113) return banNotice(*data, "createTime");
    if (code != 401) return std::nullopt;
    const auto outType = integerOf(member(*data, "outType"));
    if (outType == 4) return banNotice(*data, "operateTime");
    return OfflineNotice{outType, textOf(member(*data, "deviceName")),
                         clientKindName(member(*data, "clientType"))};
}

QCoro::Task<> inspect(const Json& answer) {
    if (!noticeFor(answer)) co_return;
    co_await Global::forceLogout();
    // Read after the sign-out, as the notice would be built then.
    const auto notice = noticeFor(answer);
    if (!notice) co_return;
    session_notices::show(*notice);
}

int forcedLogoutWaiters() {
    return ForcedLogoutGate::instance().waiters;
}

}  // namespace session_signals

QCoro::Task<> Global::forceLogout() {
    auto& gate = ForcedLogoutGate::instance();
    if (gate.running) {
        ++gate.waiters;
        co_await qCoro(&gate, &ForcedLogoutGate::finished);
        --gate.waiters;
        co_return;
    }
    gate.running = true;
    std::exception_ptr failure;
    try {
        co_await signOut();
    } catch (...) {
        failure = std::current_exception();
    }
    gate.running = false;
    Q_EMIT gate.finished();
    if (failure) std::rethrow_exception(failure);
}

#include "session_signals.moc"
