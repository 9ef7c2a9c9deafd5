#include "provider/cloud_phone_state.h"

#include "commons/widgets/lumo_palette.h"

CloudPhoneState CloudPhoneState::fromCode(const QVariant& code) {
    bool isNumber = false;
    const double number = code.toDouble(&isNumber);
    // Texts and booleans convert to numbers too, but they are no state code.
    const int type = code.typeId();
    if (code.isNull() || type == QMetaType::QString || type == QMetaType::Bool || !isNumber) return idle;
    for (const CloudPhoneState& state : values())
        if (state.code() == number) return state;
    return idle;
}

const QList<CloudPhoneState>& CloudPhoneState::values() {
    static const QList<CloudPhoneState> all{expired, failed,   busying, closed,   paused,
                                            idle,    starting, success, streaming};
    return all;
}

QString CloudPhoneState::label() const {
    switch (value_) {
        case expired:
            return QStringLiteral("过期");
        case failed:
            return QStringLiteral("失败");
        case busying:
            return QStringLiteral("被占用");
        case closed:
            return QStringLiteral("已断开");
        case paused:
            return QStringLiteral("已暂停");
        case idle:
            return QStringLiteral("未连接");
        case starting:
            return QStringLiteral("加载中");
        case success:
            return QStringLiteral("正常");
        case streaming:
            return QStringLiteral("推流中");
    }
    return QStringLiteral("未连接");
}

QColor CloudPhoneState::color() const {
    switch (value_) {
        case expired:
        case failed:
        case closed:
            return lumo_palette::previewStateRed;
        case busying:
        case paused:
        case streaming:
            return lumo_palette::previewStateOrange;
        case starting:
            return lumo_palette::previewStateBlue;
        case success:
            return lumo_palette::previewStateGreen;
        case idle:
            break;
    }
    return lumo_palette::previewStateGrey;
}

int CloudPhoneState::compareTo(CloudPhoneState other) const {
    return (code() > other.code()) - (code() < other.code());
}

QString CloudPhoneState::toString() const {
    return QStringLiteral("CloudPhoneState(") + QString::number(code()) + QStringLiteral(", \"") + label() +
           QStringLiteral("\")");
}
